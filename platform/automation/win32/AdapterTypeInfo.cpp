#include "platform/automation/win32/AdapterTypeInfo.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

namespace kelvaro::platform::win32 {
namespace {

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
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): see above.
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

}  // namespace

ITypeInfo* MakeAdapterTypeInfo(std::shared_ptr<const MemberNames> names) {
  return new (std::nothrow) AdapterTypeInfo(std::move(names));
}

}  // namespace kelvaro::platform::win32
