// Call stacks: arrays of return addresses, the most recent first, padded with nulls.
#pragma once

// Gives `address`, or null when it is null or the bytes cannot all be read.
const void* _probe_read(const void* address, size_t length);

// Follows the saved frame pointers from `frame` for as long as they make sense.
void _capture_stack(int depth, void** addresses, const void* frame);

// A line for each address, or one entry for the debugger.
void _print_traceback(int depth, void* const* addresses);
