// Text mode, on handles and streams alike: LF is written as CR LF, and CR LF is read as LF.
#pragma once

constexpr char kCtrlZ = 26;

// The first CR or LF in [text, end), or `end`.
const char* find_line_end(const char* text, const char* end);

// Turns each CR LF into LF, in place. Gives the new length.
size_t collapse_line_ends(char* text, size_t length);

// Copies from [data, end) to `out`, turning each CR LF into LF, until the data or the room runs out or a CR
// is the last byte of the data, which is left where it is: what it stands for depends on what follows.
// Gives the number of bytes stored.
size_t copy_collapsing(const char*& data, const char* end, char* out, size_t room);

// Copies from [data, end) to `out`, writing each LF as CR LF, until the data or the room runs out.
// `owes_lf` carries a pair that was cut in two over to the next call. Gives the number of bytes stored.
size_t expand_line_ends(const char*& data, const char* end, char* out, size_t room, bool& owes_lf);
