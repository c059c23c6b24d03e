#include "platform/automation/ComInit.h"

#include "platform/automation/ComInitState.h"

namespace kelvaro::platform {

InitResult CoInitialize() {
  ThreadInit& init = CurrentThreadInit();
  init.journal.push_back(InitCall::CoInitialize);
  return init.com++ == 0 ? InitResult::Ok : InitResult::AlreadyInitialized;
}

void CoUninitialize() {
  ThreadInit& init = CurrentThreadInit();
  init.journal.push_back(InitCall::CoUninitialize);
  if (init.com > 0) --init.com;
}

InitResult OleInitialize() {
  ThreadInit& init = CurrentThreadInit();
  init.journal.push_back(InitCall::OleInitialize);
  ++init.com;
  return init.ole++ == 0 ? InitResult::Ok : InitResult::AlreadyInitialized;
}

void OleUninitialize() {
  ThreadInit& init = CurrentThreadInit();
  init.journal.push_back(InitCall::OleUninitialize);
  if (init.ole == 0) return;
  --init.ole;
  // The OLE count never exceeds the COM count unless CoUninitialize was over-called; stay at 0.
  if (init.com > 0) --init.com;
}

}  // namespace kelvaro::platform
