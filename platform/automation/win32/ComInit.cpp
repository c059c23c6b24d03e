// COM and OLE initialisation over the system's own functions. The per-thread counts and journal of
// ComInit.h are kept beside the system's state; an unbalanced uninitialisation is not passed on,
// so the system never sees more uninitialisations than initialisations that succeeded.
#include "platform/automation/ComInit.h"

#include "platform/automation/ComInitState.h"
#include "platform/automation/win32/ComHandles.h"

namespace kelvaro::platform {

InitResult CoInitialize() {
  ThreadInit& init = CurrentThreadInit();
  init.journal.push_back(InitCall::CoInitialize);
  // A single-threaded apartment, as the GUI thread needs. S_FALSE: already initialised on this
  // thread, still to be balanced. A failure (another apartment model) is not counted.
  const HRESULT result = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(result)) return InitResult::AlreadyInitialized;
  ++init.com;
  return result == S_OK ? InitResult::Ok : InitResult::AlreadyInitialized;
}

void CoUninitialize() {
  ThreadInit& init = CurrentThreadInit();
  init.journal.push_back(InitCall::CoUninitialize);
  if (init.com == 0) return;
  --init.com;
  ::CoUninitialize();
}

InitResult OleInitialize() {
  ThreadInit& init = CurrentThreadInit();
  init.journal.push_back(InitCall::OleInitialize);
  const HRESULT result = ::OleInitialize(nullptr);
  if (FAILED(result)) return InitResult::AlreadyInitialized;
  ++init.com;
  return init.ole++ == 0 ? InitResult::Ok : InitResult::AlreadyInitialized;
}

void OleUninitialize() {
  ThreadInit& init = CurrentThreadInit();
  init.journal.push_back(InitCall::OleUninitialize);
  if (init.ole == 0) return;
  --init.ole;
  if (init.com > 0) --init.com;
  ::OleUninitialize();
}

}  // namespace kelvaro::platform
