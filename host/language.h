// The code page of the process.
#pragma once

#pragma GCC visibility push(hidden)

// Whether `byte` begins a pair under `ranges`, the lead-byte ranges that HostQueryDbcsEnv stores.
bool in_lead_ranges(const unsigned char* ranges, unsigned char byte);

#pragma GCC visibility pop
