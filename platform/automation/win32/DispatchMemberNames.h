// Internal to the Windows automation layer: the DISPIDs a dispatch adapter (DispatchAdapter.h)
// gives an object's members.
#pragma once

#include "platform/automation/win32/ComHandles.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/AutomationObject.h"

namespace kelvaro::platform::win32 {

// The member table of an object, grouped by name: every member of one name shares one DISPID
// (its name's index + 1), as a property's get and put do in COM. Names match with ASCII letters
// folded. The object's member table must outlive this.
class MemberNames {
 public:
  explicit MemberNames(const AutomationObject& object);

  // The DISPID of a name, or DISPID_UNKNOWN for none of the object's.
  DISPID IdOf(std::string_view name) const;
  DISPID IdOf(const OLECHAR* wide) const;
  // The name of a DISPID as the member table spells it first; nullptr for an unknown DISPID.
  const std::string* NameOf(DISPID id) const;
  // A member of this kind has the DISPID's name; false for an unknown DISPID.
  bool HasKind(DISPID id, MemberKind kind) const;
  std::span<const Member> members() const { return members_; }

 private:
  std::span<const Member> members_;
  std::vector<std::string> names_;
};

}  // namespace kelvaro::platform::win32
