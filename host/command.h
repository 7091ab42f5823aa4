// From the host's argument and environment blocks to what execve takes. Used inside a SystemScope.
#pragma once

#include "path.h"

#pragma GCC visibility push(hidden)

// An array of copied strings that ends in a null pointer.
class StringArray {
 public:
  StringArray() = default;
  StringArray(const StringArray&) = delete;
  ~StringArray();

  void add(const char* text);
  // Takes over a string from malloc; a null one stands for a lack of memory.
  void adopt(char* text);

  // Null when memory ran out on the way.
  char* const* get() const;

 private:
  char** strings_ = nullptr;
  size_t count_ = 0;
  bool failed_ = false;
};

// Adds the arguments that follow the program's name.
void add_arguments(StringArray& argv, const char* program, const char* tail);
void add_environment(StringArray& envp, const char* block);

enum class ProgramKind { kUnreadable, kInvalid, kI386, kOther };
ProgramKind classify_program(const char* path);

// For a kernel that starts no i386 programs.
bool find_emulator(LinuxPath& emulator);

#pragma GCC visibility pop
