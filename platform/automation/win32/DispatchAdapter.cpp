#include "platform/automation/win32/DispatchAdapter.h"

#include <atomic>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/automation/AutomationObject.h"
#include "platform/automation/CallBoundary.h"
#include "platform/automation/CallOutcome.h"
#include "platform/automation/win32/ComValues.h"
#include "text/AsciiCase.h"

// COM interfaces have no virtual destructors; these objects delete themselves in Release().
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace kelvaro::platform::win32 {
namespace {

std::atomic<long> liveAdapters{0};

// Answered only by our own adapters: {6E0C53A4-8B1F-4C2E-9A57-3D1B7F40C2A9}.
constexpr IID kAdapterIid = {
    0x6e0c53a4, 0x8b1f, 0x4c2e, {0x9a, 0x57, 0x3d, 0x1b, 0x7f, 0x40, 0xc2, 0xa9}};

char FoldAscii(char16_t c) {
  return static_cast<char>(AsciiLower(c));
}

bool SameName(std::string_view ascii, const OLECHAR* wide) {
  std::size_t i = 0;
  for (; wide[i] != 0; ++i) {
    if (i >= ascii.size() ||
        FoldAscii(static_cast<char16_t>(wide[i])) != FoldAscii(static_cast<char16_t>(ascii[i]))) {
      return false;
    }
  }
  return i == ascii.size();
}

VARTYPE VarTypeOf(ValueKind kind) {
  switch (kind) {
    case ValueKind::Void:
      return VT_VOID;
    case ValueKind::Int32:
      return VT_I4;
    case ValueKind::Double:
      return VT_R8;
    case ValueKind::Bool:
      return VT_BOOL;
    case ValueKind::String:
      return VT_BSTR;
    case ValueKind::Object:
      return VT_DISPATCH;
    case ValueKind::ByteArray:
    case ValueKind::Variant:
      return VT_VARIANT;
  }
  return VT_VARIANT;
}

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

// The member table of an object, grouped by name: every member of one name shares one DISPID
// (its name's index + 1), as a property's get and put do in COM.
class MemberNames {
 public:
  explicit MemberNames(const AutomationObject& object) : members_(object.Members()) {
    for (const Member& member : members_) {
      if (IdOf(member.name) == DISPID_UNKNOWN) names_.push_back(member.name);
    }
  }

  DISPID IdOf(std::string_view name) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (names_[i].size() == name.size()) {
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k) {
          same = FoldAscii(static_cast<char16_t>(names_[i][k])) ==
                 FoldAscii(static_cast<char16_t>(name[k]));
        }
        if (same) return static_cast<DISPID>(i + 1);
      }
    }
    return DISPID_UNKNOWN;
  }
  DISPID IdOf(const OLECHAR* wide) const {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (SameName(names_[i], wide)) return static_cast<DISPID>(i + 1);
    }
    return DISPID_UNKNOWN;
  }
  const std::string* NameOf(DISPID id) const {
    if (id < 1 || static_cast<std::size_t>(id) > names_.size()) return nullptr;
    return &names_[static_cast<std::size_t>(id - 1)];
  }
  bool HasKind(DISPID id, MemberKind kind) const {
    const std::string* name = NameOf(id);
    for (const Member& member : members_) {
      if (member.kind == kind && name != nullptr && IdOf(member.name) == id) return true;
    }
    return false;
  }
  std::span<const Member> members() const { return members_; }

 private:
  std::span<const Member> members_;
  std::vector<std::string> names_;
};

// The type information of an adapter: one FUNCDESC per member, parameters with their declared
// types and PARAMFLAG_FOPT for optional ones. Only what late binding reads is implemented.
class AdapterTypeInfo final : public SingleInterfaceObject<ITypeInfo, IID_ITypeInfo> {
  // What GetFuncDesc hands out: the FUNCDESC first, then its parameters' ELEMDESCs.
  struct FuncBlock {
    FUNCDESC desc;
    std::vector<ELEMDESC> parameters;
  };

 public:
  explicit AdapterTypeInfo(std::shared_ptr<const MemberNames> names) : names_(std::move(names)) {}

  HRESULT STDMETHODCALLTYPE GetTypeAttr(TYPEATTR** out) override {
    if (out == nullptr) return E_INVALIDARG;
    auto* attr = new (std::nothrow) TYPEATTR{};
    if (attr == nullptr) return E_OUTOFMEMORY;
    attr->typekind = TKIND_DISPATCH;
    attr->cFuncs = static_cast<WORD>(names_->members().size());
    attr->cbSizeVft = 7 * sizeof(void*);
    attr->memidConstructor = MEMBERID_NIL;
    attr->memidDestructor = MEMBERID_NIL;
    attr->wTypeFlags = TYPEFLAG_FDISPATCHABLE;
    *out = attr;
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }

  HRESULT STDMETHODCALLTYPE GetFuncDesc(UINT index, FUNCDESC** out) override {
    if (out == nullptr) return E_INVALIDARG;
    const std::span<const Member> members = names_->members();
    if (index >= members.size()) return TYPE_E_ELEMENTNOTFOUND;
    const Member& member = members[index];
    auto* block = new (std::nothrow) FuncBlock{};
    if (block == nullptr) return E_OUTOFMEMORY;
    block->parameters.resize(member.parameters.size());
    short optional = 0;
    for (std::size_t p = 0; p < member.parameters.size(); ++p) {
      ELEMDESC& element = block->parameters[p];
      element.tdesc.vt = VarTypeOf(member.parameters[p].kind);
      element.paramdesc.wParamFlags = PARAMFLAG_FIN;
      if (member.parameters[p].optional) {
        element.paramdesc.wParamFlags |= PARAMFLAG_FOPT;
        ++optional;
      }
    }
    FUNCDESC& desc = block->desc;
    desc.memid = names_->IdOf(member.name);
    desc.funckind = FUNC_DISPATCH;
    desc.invkind = member.kind == MemberKind::PropertyGet   ? INVOKE_PROPERTYGET
                   : member.kind == MemberKind::PropertyPut ? INVOKE_PROPERTYPUT
                                                            : INVOKE_FUNC;
    desc.callconv = CC_STDCALL;
    desc.cParams = static_cast<SHORT>(member.parameters.size());
    desc.cParamsOpt = optional;
    desc.lprgelemdescParam = block->parameters.empty() ? nullptr : block->parameters.data();
    desc.elemdescFunc.tdesc.vt = VarTypeOf(member.result);
    *out = &block->desc;
    return S_OK;
  }
  void STDMETHODCALLTYPE ReleaseFuncDesc(FUNCDESC* desc) override {
    // `desc` is the first member of the FuncBlock that GetFuncDesc made.
    delete reinterpret_cast<FuncBlock*>(desc);
  }

  HRESULT STDMETHODCALLTYPE GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (names == nullptr || count == nullptr) return E_INVALIDARG;
    *count = 0;
    const std::string* name = names_->NameOf(id);
    if (name == nullptr) return TYPE_E_ELEMENTNOTFOUND;
    if (max == 0) return S_OK;
    names[0] = ComBstr(std::u16string(name->begin(), name->end())).Detach();
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    if (names == nullptr || ids == nullptr || count == 0) return E_INVALIDARG;
    ids[0] = names_->IdOf(names[0]);
    for (UINT i = 1; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    return ids[0] == DISPID_UNKNOWN || count > 1 ? DISP_E_UNKNOWNNAME : S_OK;
  }

  // Not needed for late binding.
  HRESULT STDMETHODCALLTYPE GetTypeComp(ITypeComp**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetVarDesc(UINT, VARDESC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetRefTypeOfImplType(UINT, HREFTYPE*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetImplTypeFlags(UINT, INT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDocumentation(MEMBERID, BSTR*, BSTR*, DWORD*, BSTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetRefTypeInfo(HREFTYPE, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AddressOfMember(MEMBERID, INVOKEKIND, PVOID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID, PVOID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetMops(MEMBERID, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetContainingTypeLib(ITypeLib**, UINT*) override { return E_NOTIMPL; }
  void STDMETHODCALLTYPE ReleaseVarDesc(VARDESC*) override {}

 private:
  ~AdapterTypeInfo() override = default;
  std::shared_ptr<const MemberNames> names_;
};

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
    if (IsEqualIID(iid, IID_IUnknown)) {
      *out = static_cast<IDispatch*>(this);
    } else if (IsEqualIID(iid, IID_IDispatch) && object_.get()->OffersDispatch()) {
      *out = static_cast<IDispatch*>(this);
    } else if (IsEqualIID(iid, IID_IRunnableObject)) {
      *out = static_cast<IRunnableObject*>(this);
    } else if (IsEqualIID(iid, kAdapterIid)) {
      *out = static_cast<IDispatch*>(this);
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
    *out = new (std::nothrow) AdapterTypeInfo(names_);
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
