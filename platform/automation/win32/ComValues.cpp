#include "platform/automation/win32/ComValues.h"

#include <cstring>
#include <memory>
#include <utility>

#include "platform/automation/AutomationObject.h"
#include "platform/automation/win32/ComDispatchObject.h"
#include "platform/automation/win32/DispatchAdapter.h"

namespace kelvaro::platform::win32 {
namespace {

HRESULT BytesToSafeArray(const Bytes& bytes, ComVariant& out) {
  ComSafeArray array(SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size())));
  if (!array.get()) return E_OUTOFMEMORY;
  if (!bytes.empty()) {
    void* data = nullptr;
    const HRESULT access = SafeArrayAccessData(array.get(), &data);
    if (FAILED(access)) return access;
    std::memcpy(data, bytes.data(), bytes.size());
    SafeArrayUnaccessData(array.get());
  }
  out.get()->vt = VT_ARRAY | VT_UI1;
  out.get()->parray = array.Detach();
  return S_OK;
}

CallOutcome BytesFromSafeArray(SAFEARRAY* array, Variant& out) {
  if (array == nullptr) {
    out = Variant(Bytes{});
    return CallOutcome::Success;
  }
  if (SafeArrayGetDim(array) != 1 || SafeArrayGetElemsize(array) != 1) {
    return CallOutcome::TypeMismatch;
  }
  LONG lower = 0;
  LONG upper = -1;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  Bytes bytes(upper >= lower ? static_cast<std::size_t>(upper - lower + 1) : 0);
  if (!bytes.empty()) {
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data))) return CallOutcome::TypeMismatch;
    std::memcpy(bytes.data(), data, bytes.size());
    SafeArrayUnaccessData(array);
  }
  out = Variant(std::move(bytes));
  return CallOutcome::Success;
}

bool IsIntegerType(VARTYPE type) {
  switch (type) {
    case VT_I1:
    case VT_UI1:
    case VT_I2:
    case VT_UI2:
    case VT_I4:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
      return true;
    default:
      return false;
  }
}

}  // namespace

HRESULT ToComVariant(const Variant& value, ComVariant& out) {
  VariantClear(out.get());
  VARIANT& v = *out.get();
  if (const auto* number = value.IfInt32()) {
    v.vt = VT_I4;
    v.lVal = *number;
  } else if (const auto* real = value.IfDouble()) {
    v.vt = VT_R8;
    v.dblVal = *real;
  } else if (const auto* flag = value.IfBool()) {
    v.vt = VT_BOOL;
    v.boolVal = *flag ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (const auto* text = value.IfString()) {
    ComBstr bstr(*text);
    if (bstr.get() == nullptr) return E_OUTOFMEMORY;
    v.vt = VT_BSTR;
    v.bstrVal = bstr.Detach();
  } else if (const auto* bytes = value.IfBytes()) {
    return BytesToSafeArray(*bytes, out);
  } else if (const auto* object = value.IfObject()) {
    v.vt = VT_DISPATCH;
    v.pdispVal = nullptr;
    if (object->IsEmpty()) return S_OK;
    if (const auto* com = object->As<ComDispatchObject>()) {
      // The COM object itself, as its dispatch interface when it has one.
      if (IDispatch* dispatch = com->dispatch()) {
        dispatch->AddRef();
        v.pdispVal = dispatch;
      } else {
        v.vt = VT_UNKNOWN;
        com->unknown()->AddRef();
        v.punkVal = com->unknown();
      }
      return S_OK;
    }
    // An object of our own goes out as a COM object of its own.
    ComRef<IUnknown> adapter = MakeDispatchAdapter(*object);
    if (!adapter) return E_OUTOFMEMORY;
    IDispatch* dispatch = nullptr;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): COM's out-parameter.
    if (SUCCEEDED(adapter->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)))) {
      v.pdispVal = dispatch;
    } else {
      v.vt = VT_UNKNOWN;
      v.punkVal = adapter.Detach();
    }
  } else {
    v.vt = VT_EMPTY;
  }
  return S_OK;
}

CallOutcome FromComVariant(const VARIANT& value, Variant& out) {
  if ((value.vt & VT_BYREF) != 0) {
    ComVariant direct;
    if (FAILED(VariantCopyInd(direct.get(), const_cast<VARIANT*>(&value))))
      return CallOutcome::TypeMismatch;
    return FromComVariant(*direct.get(), out);
  }
  const VARTYPE type = value.vt;
  if (type == VT_EMPTY || type == VT_NULL ||
      (type == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND)) {
    out = Variant();
    return CallOutcome::Success;
  }
  if (type == (VT_ARRAY | VT_UI1) || type == (VT_ARRAY | VT_I1)) {
    return BytesFromSafeArray(value.parray, out);
  }
  if (type == VT_BSTR) {
    out = Variant(FromBstr(value.bstrVal));
    return CallOutcome::Success;
  }
  if (type == VT_BOOL) {
    out = Variant(value.boolVal != VARIANT_FALSE);
    return CallOutcome::Success;
  }
  if (type == VT_DISPATCH || type == VT_UNKNOWN) {
    IUnknown* unknown = type == VT_DISPATCH ? value.pdispVal : value.punkVal;
    out = Variant(ObjectFromUnknown(unknown));
    return CallOutcome::Success;
  }
  ComVariant converted;
  if (IsIntegerType(type) &&
      SUCCEEDED(VariantChangeType(converted.get(), const_cast<VARIANT*>(&value), 0, VT_I4))) {
    out = Variant(static_cast<std::int32_t>(converted.get()->lVal));
    return CallOutcome::Success;
  }
  if (IsIntegerType(type) || type == VT_R4 || type == VT_R8 || type == VT_CY || type == VT_DATE ||
      type == VT_DECIMAL) {
    if (FAILED(VariantChangeType(converted.get(), const_cast<VARIANT*>(&value), 0, VT_R8))) {
      return CallOutcome::Overflow;
    }
    out = Variant(converted.get()->dblVal);
    return CallOutcome::Success;
  }
  if (SUCCEEDED(VariantChangeType(converted.get(), const_cast<VARIANT*>(&value), 0, VT_BSTR))) {
    out = Variant(FromBstr(converted.get()->bstrVal));
    return CallOutcome::Success;
  }
  return CallOutcome::TypeMismatch;
}

ObjectRef ObjectFromUnknown(IUnknown* unknown) {
  if (unknown == nullptr) return ObjectRef();
  return ObjectRef(std::make_shared<ComDispatchObject>(ComRef<IUnknown>::Share(unknown)));
}

}  // namespace kelvaro::platform::win32
