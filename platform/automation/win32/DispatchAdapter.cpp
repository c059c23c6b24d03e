#include "platform/automation/win32/DispatchAdapter.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>

#include "platform/automation/AutomationObject.h"
#include "platform/automation/CallBoundary.h"
#include "platform/automation/CallOutcome.h"
#include "platform/automation/win32/AdapterTypeInfo.h"
#include "platform/automation/win32/ComValues.h"
#include "platform/automation/win32/DispatchMemberNames.h"

// COM interfaces have no virtual destructors; these objects delete themselves in Release().
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace kelvaro::platform::win32 {
namespace {

std::atomic<long> liveAdapters{0};

// Answered only by our own adapters: {6E0C53A4-8B1F-4C2E-9A57-3D1B7F40C2A9}.
constexpr IID kAdapterIid = {
    0x6e0c53a4, 0x8b1f, 0x4c2e, {0x9a, 0x57, 0x3d, 0x1b, 0x7f, 0x40, 0xc2, 0xa9}};

HRESULT HresultOf(CallOutcome outcome) {
  switch (outcome) {
    case CallOutcome::Success:
      return S_OK;
    case CallOutcome::NameNotFound:
    case CallOutcome::MemberNotFound:
      return DISP_E_MEMBERNOTFOUND;
    case CallOutcome::TooManyArguments:
    case CallOutcome::BadParamCount:
      return DISP_E_BADPARAMCOUNT;
    case CallOutcome::BadArgumentKind:
    case CallOutcome::BadVarType:
      return DISP_E_BADVARTYPE;
    case CallOutcome::Exception:
      return DISP_E_EXCEPTION;
    case CallOutcome::NoNamedArgs:
      return DISP_E_NONAMEDARGS;
    case CallOutcome::Overflow:
      return DISP_E_OVERFLOW;
    case CallOutcome::ParamNotFound:
      return DISP_E_PARAMNOTFOUND;
    case CallOutcome::TypeMismatch:
    case CallOutcome::ResultNotConvertible:
      return DISP_E_TYPEMISMATCH;
    case CallOutcome::ParamNotOptional:
      return DISP_E_PARAMNOTOPTIONAL;
    default:
      return E_FAIL;
  }
}

class DispatchAdapter final : public IDispatch, public IRunnableObject {
 public:
  explicit DispatchAdapter(ObjectRef object)
      : object_(std::move(object)), names_(std::make_shared<MemberNames>(*object_.get())) {
    ++liveAdapters;
  }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kAdapterIid) ||
        (IsEqualIID(iid, IID_IDispatch) && object_.get()->OffersDispatch())) {
      *out = static_cast<IDispatch*>(this);
    } else if (IsEqualIID(iid, IID_IRunnableObject)) {
      *out = static_cast<IRunnableObject*>(this);
    } else {
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_INVALIDARG;
    *count = object_.get()->OffersTypeInfo() ? 1 : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** out) override {
    if (out == nullptr) return E_INVALIDARG;
    *out = nullptr;
    if (!object_.get()->OffersTypeInfo()) return E_NOTIMPL;
    if (index != 0) return DISP_E_BADINDEX;
    *out = MakeAdapterTypeInfo(names_);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
    ids[0] = names_->IdOf(names[0]);
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argumentError) override;

  AutomationObject* object() const { return object_.get(); }

  // IRunnableObject: OleRun puts the object into its running state.
  HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* clsid) override {
    if (clsid == nullptr) return E_INVALIDARG;
    *clsid = CLSID_NULL;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Run(LPBINDCTX) override {
    try {
      if (running_ || object_.get()->Run()) {
        running_ = true;
        return S_OK;
      }
    } catch (...) {
    }
    return E_FAIL;
  }
  BOOL STDMETHODCALLTYPE IsRunning() override { return running_ ? TRUE : FALSE; }
  HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

 private:
  ~DispatchAdapter() { --liveAdapters; }

  std::atomic<ULONG> references_{1};
  ObjectRef object_;
  std::shared_ptr<const MemberNames> names_;
  bool running_ = false;
};

HRESULT STDMETHODCALLTYPE DispatchAdapter::Invoke(DISPID id, REFIID, LCID, WORD flags,
                                                  DISPPARAMS* parameters, VARIANT* result,
                                                  EXCEPINFO* exception, UINT* argumentError) {
  const std::string* name = names_->NameOf(id);
  if (name == nullptr) return DISP_E_MEMBERNOTFOUND;
  if (parameters == nullptr) return E_INVALIDARG;
  const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
  if (parameters->cNamedArgs > (put ? 1u : 0u) ||
      (put &&
       (parameters->cNamedArgs != 1 || parameters->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT))) {
    return DISP_E_NONAMEDARGS;
  }
  // The arguments in call order (DISPPARAMS lists them last to first).
  ArgumentList arguments;
  arguments.reserve(parameters->cArgs);
  for (UINT i = parameters->cArgs; i > 0; --i) {
    const VARIANT& given = parameters->rgvarg[i - 1];
    if (given.vt == VT_ERROR && given.scode == DISP_E_PARAMNOTFOUND) {
      arguments.emplace_back(kOmitted);
      continue;
    }
    Variant value;
    if (FromComVariant(given, value) != CallOutcome::Success) {
      if (argumentError != nullptr) *argumentError = i - 1;
      return DISP_E_TYPEMISMATCH;
    }
    arguments.emplace_back(std::move(value));
  }
  // Through the call boundary to the object itself: the same checks, coercion and outcomes.
  Variant value;
  if (put) {
    if (arguments.empty()) return DISP_E_PARAMNOTOPTIONAL;
    const Argument written = arguments.back();
    arguments.pop_back();
    PutProperty(object_, *name, arguments, written);
  } else if ((flags & DISPATCH_METHOD) != 0 && names_->HasKind(id, MemberKind::Method)) {
    value = CallVariant(object_, *name, arguments);
  } else if ((flags & DISPATCH_PROPERTYGET) != 0) {
    value = GetVariant(object_, *name, arguments);
  } else {
    return DISP_E_MEMBERNOTFOUND;
  }
  const CallOutcome outcome = LastCallOutcome();
  if (outcome == CallOutcome::Exception) {
    if (exception != nullptr) {
      const ExceptionInfo raised = LastCallException();
      *exception = EXCEPINFO{};
      exception->scode = raised.code > 0 && raised.code <= 0xFFFF
                             ? HRESULT_FROM_WIN32(static_cast<unsigned long>(raised.code))
                             : static_cast<SCODE>(raised.code);
      exception->bstrDescription = ComBstr(raised.description).Detach();
    }
    return DISP_E_EXCEPTION;
  }
  if (outcome != CallOutcome::Success) return HresultOf(outcome);
  if (result != nullptr) {
    ComVariant out;
    const HRESULT converted = ToComVariant(value, out);
    if (FAILED(converted)) return converted;
    *result = *out.get();
    VariantInit(out.get());  // handed over to the caller
  }
  return S_OK;
}

}  // namespace

ComRef<IUnknown> MakeDispatchAdapter(const ObjectRef& object) {
  if (object.IsEmpty()) return ComRef<IUnknown>();
  auto* adapter = new (std::nothrow) DispatchAdapter(object);
  return ComRef<IUnknown>(adapter == nullptr ? nullptr : static_cast<IDispatch*>(adapter));
}

AutomationObject* ObjectBehindAdapter(IUnknown* unknown) {
  if (unknown == nullptr) return nullptr;
  IDispatch* adapter = nullptr;
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): COM's out-parameter.
  if (FAILED(unknown->QueryInterface(kAdapterIid, reinterpret_cast<void**>(&adapter)))) {
    return nullptr;
  }
  // The adapter stays alive through the reference the caller's object holds.
  AutomationObject* object = static_cast<DispatchAdapter*>(adapter)->object();
  adapter->Release();
  return object;
}

long LiveDispatchAdapters() {
  return liveAdapters.load();
}

}  // namespace kelvaro::platform::win32
