// Message catalogues.
#pragma once

// Their lock: made at start-up, while there is one thread, and closed at the end.
void catalogues_init();
void catalogues_term();
