#include "platform/automation/ComInitState.h"

namespace kelvaro::platform {

ThreadInit& CurrentThreadInit() {
  thread_local ThreadInit current;
  return current;
}

int ComInitCount() {
  return CurrentThreadInit().com;
}
int OleInitCount() {
  return CurrentThreadInit().ole;
}
bool IsComInitialized() {
  return CurrentThreadInit().com > 0;
}

std::vector<InitCall> InitJournal() {
  return CurrentThreadInit().journal;
}
void ClearInitJournal() {
  CurrentThreadInit().journal.clear();
}

}  // namespace kelvaro::platform
