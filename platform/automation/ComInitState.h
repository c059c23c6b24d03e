// The per-thread counts and journal behind ComInit.h, shared by both platforms' implementations:
// they differ only in whether the system's own functions are called as well.
#pragma once

#include <vector>

#include "platform/automation/ComInit.h"

namespace kelvaro::platform {

struct ThreadInit {
  int com = 0;  // CoInitialize and OleInitialize calls not yet balanced
  int ole = 0;  // OleInitialize calls not yet balanced
  std::vector<InitCall> journal;
};

// The calling thread's state.
ThreadInit& CurrentThreadInit();

}  // namespace kelvaro::platform
