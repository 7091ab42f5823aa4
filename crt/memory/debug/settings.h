// What the environment, as the process started with it, asks of the debug layer.
#pragma once

constexpr int kMostStackFrames = 1024;

struct DebugSettings {
  bool debugger;    // reports are queued, not printed
  bool copy_names;  // file names are kept in the heap, and no call stacks
  int stack_depth;
  unsigned check_interval;  // of the automatic checks; 0: all of them run
  unsigned checks_skipped;  // before the first interval begins
};

const DebugSettings& debug_settings();
