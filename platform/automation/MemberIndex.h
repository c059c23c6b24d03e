// MemberIndex: an object's member table hashed by name, built once per class so that the call
// boundary compares a name with the one or two members that can match instead of walking the
// whole table on every late-bound call.
//
// Names match without regard to ASCII letter case (A-Z and a-z fold; every other byte, including
// the bytes of a multi-byte character, compares as it is), exactly as the call boundary's own walk
// of Members() does. Among members of the same name the table's order is kept, so Find picks the
// same member the walk would.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/automation/AutomationObject.h"

namespace kelvaro::platform {

// What a name binds to in a member table.
struct MemberMatch {
  bool nameKnown = false;          // some member has that name, of whatever kind
  const Member* member = nullptr;  // the first member of that name and kind; null when none
};

// The walk through a table, entry by entry; what MemberIndex::Find answers too.
MemberMatch FindMemberInTable(std::span<const Member> members, std::string_view name,
                              MemberKind kind);

class MemberIndex {
 public:
  // Indexes `members`, which must stay valid and unchanged for as long as the index is used (an
  // object's static table and a static index of it, usually).
  explicit MemberIndex(std::span<const Member> members);

  // The member named `name` of kind `kind`; nameKnown false when no member has the name at all.
  MemberMatch Find(std::string_view name, MemberKind kind) const;

  // The table indexed.
  std::span<const Member> members() const { return members_; }

 private:
  std::size_t SlotOf(std::string_view name) const;

  std::span<const Member> members_;
  // Chains of the members whose names fall into the same slot, each in table order: slots_ holds
  // the first position + 1 of a chain (0: empty), next_ the following one for each member.
  std::vector<std::uint32_t> slots_;
  std::vector<std::uint32_t> next_;
};

}  // namespace kelvaro::platform
