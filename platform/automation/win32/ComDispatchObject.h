// Internal to the Windows automation layer: a COM object as an automation object of the call
// boundary (CallBoundary.h). The member table is read from the object's type information
// (IDispatch::GetTypeInfo), with each parameter's declared type; Invoke passes the coerced
// arguments on through IDispatch::Invoke, each changed to its exact declared type
// (VariantChangeType), and turns the DISP_E_* results into call outcomes.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "platform/automation/AutomationObject.h"
#include "platform/automation/win32/ComHandles.h"

namespace kelvaro::platform::win32 {

class ComDispatchObject final : public AutomationObject {
 public:
  // Holds one reference to the object for as long as this lives.
  explicit ComDispatchObject(ComRef<IUnknown> object);

  std::span<const Member> Members() const override { return members_; }
  Variant Invoke(const Member& member, const Arguments& arguments) override;
  bool OffersDispatch() const override { return static_cast<bool>(dispatch_); }
  bool OffersTypeInfo() const override { return hasTypeInfo_; }
  bool KnowsName(std::string_view name) const override;

  IUnknown* unknown() const { return object_.get(); }
  // Null when the object has no dispatch interface.
  IDispatch* dispatch() const { return dispatch_.get(); }

 private:
  // How to call one member of the table (Member::id indexes this).
  struct Binding {
    DISPID id = DISPID_UNKNOWN;
    WORD flags = DISPATCH_METHOD;
    std::vector<VARTYPE> exactTypes;  // per parameter; VT_EMPTY: passed as it is
  };

  void ReadTypeInfo(ITypeInfo* info);

  ComRef<IUnknown> object_;
  ComRef<IDispatch> dispatch_;
  bool hasTypeInfo_ = false;
  std::vector<Member> members_;
  std::vector<Binding> bindings_;
};

}  // namespace kelvaro::platform::win32
