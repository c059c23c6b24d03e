// Internal to the Windows automation layer: automation values (Variant.h) as VARIANTs and back.
#pragma once

#include "platform/automation/CallOutcome.h"
#include "platform/automation/Variant.h"
#include "platform/automation/win32/ComHandles.h"

namespace kelvaro::platform::win32 {

// `value` as a VARIANT: Empty -> VT_EMPTY, Int32 -> VT_I4, Double -> VT_R8, Bool -> VT_BOOL,
// String -> VT_BSTR, bytes -> a one-dimensional VT_UI1 SAFEARRAY (VT_ARRAY | VT_UI1), an object ->
// VT_DISPATCH (an object of our own is handed out through a dispatch adapter; an empty reference
// is a null VT_DISPATCH). Returns E_OUTOFMEMORY when an allocation fails.
HRESULT ToComVariant(const Variant& value, ComVariant& out);

// A VARIANT as a value: every integer type -> Int32 (Double when it does not fit), floating point,
// currency, date and decimal -> Double, VT_BOOL -> Bool, VT_BSTR -> String, a one-dimensional
// array of bytes -> bytes, VT_DISPATCH / VT_UNKNOWN -> an object reference (a null pointer gives an
// empty reference), VT_EMPTY, VT_NULL and a missing argument -> Empty; references are followed;
// anything else is converted to a string by the system (VariantChangeType) or fails with
// TypeMismatch.
CallOutcome FromComVariant(const VARIANT& value, Variant& out);

// A new object reference to the COM object `unknown` (ComDispatchObject.h); null gives the empty
// reference.
ObjectRef ObjectFromUnknown(IUnknown* unknown);

}  // namespace kelvaro::platform::win32
