// Internal to the Windows automation layer: the type information a dispatch adapter
// (DispatchAdapter.h) hands out through IDispatch::GetTypeInfo.
#pragma once

#include "platform/automation/win32/ComHandles.h"

#include <memory>

#include "platform/automation/win32/DispatchMemberNames.h"

namespace kelvaro::platform::win32 {

// A new ITypeInfo over an object's member table (one reference, owned by the caller), or nullptr
// when memory runs out. One FUNCDESC per member, parameters with their declared types and
// PARAMFLAG_FOPT for optional ones; only what late binding reads is implemented, the rest answers
// E_NOTIMPL.
ITypeInfo* MakeAdapterTypeInfo(std::shared_ptr<const MemberNames> names);

}  // namespace kelvaro::platform::win32
