#pragma once

// Who called a debug function. The exported function itself makes this, as `{file, line}`, so that call
// stacks begin with its caller however many of the layer's own frames lie above.
struct Caller {
  Caller(const char* file = nullptr, size_t line = 0, const void* frame = __builtin_frame_address(0))
      : file(file), line(line), frame(frame) {}

  const char* file;
  size_t line;
  const void* frame;
};
