// The run-time's environment: an array of pointers, at first into the host's environment block.
#pragma once

int environment_init();  // 0 for success
void environment_term();

// For a caller that holds the environment lock, or cannot afford to ask for it.
char* getenv_unlocked(const char* name);
