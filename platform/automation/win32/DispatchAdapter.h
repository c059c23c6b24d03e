// Internal to the Windows automation layer: an object of our own (AutomationObject.h) as a real
// COM object. The adapter implements IDispatch (names, type information built from the member
// table, Invoke through the call boundary) and IRunnableObject (OleRun runs the object). It holds
// one share of the object; the object lives while any COM reference to the adapter does.
#pragma once

#include "platform/automation/ObjectRef.h"
#include "platform/automation/win32/ComHandles.h"

namespace kelvaro::platform {
class AutomationObject;
}

namespace kelvaro::platform::win32 {

// A new adapter over `object` (one reference, owned by the result), or empty for an empty
// reference. An object that offers no dispatch interface gives an adapter that answers only
// IUnknown; one that offers no type information answers GetTypeInfoCount with 0.
ComRef<IUnknown> MakeDispatchAdapter(const ObjectRef& object);

// The object an adapter serves, when `unknown` is one of our adapters; nullptr otherwise.
AutomationObject* ObjectBehindAdapter(IUnknown* unknown);

// The number of adapters alive in the process; for tests that check that none leaks.
long LiveDispatchAdapters();

}  // namespace kelvaro::platform::win32
