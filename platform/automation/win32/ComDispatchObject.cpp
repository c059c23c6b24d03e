#include "platform/automation/win32/ComDispatchObject.h"

#include <string>
#include <utility>

#include "platform/automation/win32/ComValues.h"

namespace kelvaro::platform::win32 {
namespace {

// Releases what ITypeInfo::GetTypeAttr / GetFuncDesc hand out.
class TypeAttr {
 public:
  explicit TypeAttr(ITypeInfo* info) : info_(info) {
    if (FAILED(info_->GetTypeAttr(&attr_))) attr_ = nullptr;
  }
  TypeAttr(const TypeAttr&) = delete;
  TypeAttr& operator=(const TypeAttr&) = delete;
  ~TypeAttr() {
    if (attr_ != nullptr) info_->ReleaseTypeAttr(attr_);
  }
  const TYPEATTR* get() const { return attr_; }

 private:
  ITypeInfo* info_;
  TYPEATTR* attr_ = nullptr;
};

class FuncDesc {
 public:
  FuncDesc(ITypeInfo* info, UINT index) : info_(info) {
    if (FAILED(info_->GetFuncDesc(index, &desc_))) desc_ = nullptr;
  }
  FuncDesc(const FuncDesc&) = delete;
  FuncDesc& operator=(const FuncDesc&) = delete;
  ~FuncDesc() {
    if (desc_ != nullptr) info_->ReleaseFuncDesc(desc_);
  }
  const FUNCDESC* get() const { return desc_; }

 private:
  ITypeInfo* info_;
  FUNCDESC* desc_ = nullptr;
};

struct DeclaredType {
  ValueKind kind = ValueKind::Variant;
  VARTYPE exact = VT_EMPTY;
};

DeclaredType TypeOf(ITypeInfo* info, const TYPEDESC& desc, int depth = 0) {
  switch (desc.vt) {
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
      return {ValueKind::Int32, desc.vt};
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_DECIMAL:
      return {ValueKind::Double, desc.vt};
    case VT_BOOL:
      return {ValueKind::Bool, VT_BOOL};
    case VT_BSTR:
    case VT_LPSTR:
    case VT_LPWSTR:
      return {ValueKind::String, VT_BSTR};
    case VT_DISPATCH:
    case VT_UNKNOWN:
      return {ValueKind::Object, VT_EMPTY};
    case VT_VOID:
    case VT_HRESULT:
      return {ValueKind::Void, VT_EMPTY};
    case VT_SAFEARRAY:
      if (desc.lptdesc != nullptr && desc.lptdesc->vt == VT_UI1) {
        return {ValueKind::ByteArray, VT_EMPTY};
      }
      return {};
    case VT_PTR:
      if (desc.lptdesc != nullptr && depth < 4) return TypeOf(info, *desc.lptdesc, depth + 1);
      return {};
    case VT_USERDEFINED: {
      ComRef<ITypeInfo> referenced;
      if (depth >= 4 || FAILED(info->GetRefTypeInfo(desc.hreftype, referenced.Receive()))) {
        return {};
      }
      const TypeAttr attr(referenced.get());
      if (attr.get() == nullptr) return {};
      if (attr.get()->typekind == TKIND_ENUM) return {ValueKind::Int32, VT_I4};
      if (attr.get()->typekind == TKIND_ALIAS) {
        return TypeOf(referenced.get(), attr.get()->tdescAlias, depth + 1);
      }
      if (attr.get()->typekind == TKIND_DISPATCH || attr.get()->typekind == TKIND_INTERFACE) {
        return {ValueKind::Object, VT_EMPTY};
      }
      return {};
    }
    default:
      return {};
  }
}

std::string AsciiName(BSTR name) {
  std::string out;
  for (const char16_t unit : FromBstr(name))
    out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  return out;
}

CallOutcome OutcomeOf(HRESULT result) {
  switch (result) {
    case DISP_E_BADPARAMCOUNT:
      return CallOutcome::BadParamCount;
    case DISP_E_BADVARTYPE:
      return CallOutcome::BadVarType;
    case DISP_E_EXCEPTION:
      return CallOutcome::Exception;
    case DISP_E_MEMBERNOTFOUND:
      return CallOutcome::MemberNotFound;
    case DISP_E_NONAMEDARGS:
      return CallOutcome::NoNamedArgs;
    case DISP_E_OVERFLOW:
      return CallOutcome::Overflow;
    case DISP_E_PARAMNOTFOUND:
      return CallOutcome::ParamNotFound;
    case DISP_E_TYPEMISMATCH:
      return CallOutcome::TypeMismatch;
    case DISP_E_PARAMNOTOPTIONAL:
      return CallOutcome::ParamNotOptional;
    case DISP_E_UNKNOWNNAME:
      return CallOutcome::NameNotFound;
    default:
      return CallOutcome::Other;
  }
}

// The error an object raised, from its EXCEPINFO; a Win32 error wrapped in an HRESULT (as the
// HTTP request object raises its WinHTTP errors) gives the bare error number.
AutomationError RaisedError(EXCEPINFO& info) {
  if (info.pfnDeferredFillIn != nullptr) info.pfnDeferredFillIn(&info);
  const ComBstr source = ComBstr::Adopt(info.bstrSource);
  const ComBstr description = ComBstr::Adopt(info.bstrDescription);
  const ComBstr helpFile = ComBstr::Adopt(info.bstrHelpFile);
  const HRESULT code = info.scode != 0 ? info.scode : static_cast<HRESULT>(info.wCode);
  const std::int32_t number = HRESULT_FACILITY(code) == FACILITY_WIN32
                                  ? HRESULT_CODE(code)
                                  : static_cast<std::int32_t>(code);
  return AutomationError(number, FromBstr(description.get()));
}

}  // namespace

ComDispatchObject::ComDispatchObject(ComRef<IUnknown> object) : object_(std::move(object)) {
  if (!object_) return;
  if (FAILED(
          // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): COM's out-parameter.
          object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(dispatch_.Receive())))) {
    dispatch_.Reset();
    return;
  }
  UINT count = 0;
  ComRef<ITypeInfo> info;
  if (SUCCEEDED(dispatch_->GetTypeInfoCount(&count)) && count > 0 &&
      SUCCEEDED(dispatch_->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Receive())) && info) {
    hasTypeInfo_ = true;
    ReadTypeInfo(info.get());
  }
}

void ComDispatchObject::ReadTypeInfo(ITypeInfo* info) {
  const TypeAttr attr(info);
  if (attr.get() == nullptr) return;
  for (UINT i = 0; i < attr.get()->cFuncs; ++i) {
    const FuncDesc desc(info, i);
    const FUNCDESC* f = desc.get();
    if (f == nullptr || (f->wFuncFlags & FUNCFLAG_FRESTRICTED) != 0) continue;
    ComBstr name;
    UINT names = 0;
    if (FAILED(info->GetNames(f->memid, name.Receive(), 1, &names)) || names == 0) continue;

    Member member;
    member.name = AsciiName(name.get());
    Binding binding;
    binding.id = f->memid;
    switch (f->invkind) {
      case INVOKE_PROPERTYGET:
        member.kind = MemberKind::PropertyGet;
        binding.flags = DISPATCH_PROPERTYGET;
        break;
      case INVOKE_PROPERTYPUT:
        member.kind = MemberKind::PropertyPut;
        binding.flags = DISPATCH_PROPERTYPUT;
        break;
      case INVOKE_PROPERTYPUTREF:
        member.kind = MemberKind::PropertyPut;
        binding.flags = DISPATCH_PROPERTYPUTREF;
        break;
      default:
        member.kind = MemberKind::Method;
        binding.flags = DISPATCH_METHOD;
        break;
    }
    member.result = TypeOf(info, f->elemdescFunc.tdesc).kind;
    const int count = f->cParams;
    const int firstOptional = f->cParamsOpt >= 0 ? count - f->cParamsOpt : count;
    for (int p = 0; p < count; ++p) {
      const ELEMDESC& element = f->lprgelemdescParam[p];
      const USHORT flags = element.paramdesc.wParamFlags;
      const DeclaredType type = TypeOf(info, element.tdesc);
      if ((flags & PARAMFLAG_FRETVAL) != 0) {
        // The result of a dual interface's function, as its dispatch view gives it back.
        member.result = type.kind;
        continue;
      }
      Parameter parameter;
      parameter.kind = type.kind == ValueKind::Void ? ValueKind::Variant : type.kind;
      parameter.optional = (flags & PARAMFLAG_FOPT) != 0 || p >= firstOptional;
      member.parameters.push_back(parameter);
      binding.exactTypes.push_back(type.exact);
    }
    member.id = static_cast<int>(bindings_.size());
    members_.push_back(std::move(member));
    bindings_.push_back(std::move(binding));
  }
}

bool ComDispatchObject::KnowsName(std::string_view name) const {
  if (!dispatch_) return false;
  std::wstring wide = Wide(name);
  LPOLESTR names[] = {wide.data()};
  DISPID id = DISPID_UNKNOWN;
  return SUCCEEDED(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
}

Variant ComDispatchObject::Invoke(const Member& member, const Arguments& arguments) {
  const Binding& binding = bindings_.at(static_cast<std::size_t>(member.id));
  // Trailing omitted arguments are left out; one omitted before a given one goes as a missing
  // argument (VT_ERROR, DISP_E_PARAMNOTFOUND).
  std::size_t count = arguments.size();
  while (count > 0 && !arguments.Given(count - 1)) --count;
  // DISPPARAMS lists the arguments last to first.
  std::vector<ComVariant> reversed(count);
  for (std::size_t i = 0; i < count; ++i) {
    ComVariant& slot = reversed[count - 1 - i];
    if (!arguments.Given(i)) {
      slot.get()->vt = VT_ERROR;
      slot.get()->scode = DISP_E_PARAMNOTFOUND;
      continue;
    }
    if (FAILED(ToComVariant(arguments.Value(i), slot))) {
      throw AutomationError::WithOutcome(CallOutcome::Other);
    }
    const VARTYPE exact = i < binding.exactTypes.size() ? binding.exactTypes[i] : VARTYPE{VT_EMPTY};
    if (exact != VT_EMPTY && slot.type() != exact) {
      const HRESULT changed = VariantChangeType(slot.get(), slot.get(), 0, exact);
      if (FAILED(changed)) {
        throw AutomationError::WithOutcome(changed == DISP_E_OVERFLOW ? CallOutcome::Overflow
                                                                      : CallOutcome::TypeMismatch);
      }
    }
  }
  static_assert(sizeof(ComVariant) == sizeof(VARIANT));
  DISPPARAMS parameters{};
  parameters.cArgs = static_cast<UINT>(count);
  parameters.rgvarg = count > 0 ? reversed.front().get() : nullptr;
  DISPID putId = DISPID_PROPERTYPUT;
  const bool put =
      binding.flags == DISPATCH_PROPERTYPUT || binding.flags == DISPATCH_PROPERTYPUTREF;
  if (put) {
    parameters.cNamedArgs = 1;
    parameters.rgdispidNamedArgs = &putId;
  }
  ComVariant result;
  EXCEPINFO exception{};
  UINT argumentError = 0;
  const HRESULT invoked =
      dispatch_->Invoke(binding.id, IID_NULL, LOCALE_USER_DEFAULT, binding.flags, &parameters,
                        put ? nullptr : result.get(), &exception, &argumentError);
  if (invoked == DISP_E_EXCEPTION) throw RaisedError(exception);
  if (FAILED(invoked)) throw AutomationError::WithOutcome(OutcomeOf(invoked));
  Variant value;
  if (FromComVariant(*result.get(), value) != CallOutcome::Success) {
    throw AutomationError::WithOutcome(CallOutcome::ResultNotConvertible);
  }
  return value;
}

}  // namespace kelvaro::platform::win32
