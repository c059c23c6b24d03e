#include "platform/automation/MemberIndex.h"

#include "text/AsciiCase.h"

namespace kelvaro::platform {
namespace {

// A slot number from what the name's letter case does not change: its length and its first and
// last bytes, folded. Names of one table rarely share all three.
std::size_t NameHash(std::string_view name) {
  if (name.empty()) return 0;
  const auto first = static_cast<unsigned char>(AsciiLower(name.front()));
  const auto last = static_cast<unsigned char>(AsciiLower(name.back()));
  return (name.size() * 0x9E3779B1U) ^ (std::size_t{first} << 5) ^ (std::size_t{last} * 0x45D9F3BU);
}

}  // namespace

MemberMatch FindMemberInTable(std::span<const Member> members, std::string_view name,
                              MemberKind kind) {
  MemberMatch match;
  for (const Member& member : members) {
    if (!EqualsIgnoringAsciiCase(member.name, name)) continue;
    match.nameKnown = true;
    if (member.kind == kind) {
      match.member = &member;
      break;
    }
  }
  return match;
}

MemberIndex::MemberIndex(std::span<const Member> members)
    : members_(members), next_(members.size(), 0) {
  std::size_t slots = 4;
  while (slots < 2 * members.size()) slots *= 2;
  slots_.assign(slots, 0);
  std::vector<std::uint32_t> lastInSlot(slots, 0);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::size_t slot = SlotOf(members[i].name);
    const auto position = static_cast<std::uint32_t>(i + 1);
    if (lastInSlot[slot] == 0) {
      slots_[slot] = position;
    } else {
      next_[lastInSlot[slot] - 1] = position;
    }
    lastInSlot[slot] = position;
  }
}

std::size_t MemberIndex::SlotOf(std::string_view name) const {
  return NameHash(name) & (slots_.size() - 1);
}

MemberMatch MemberIndex::Find(std::string_view name, MemberKind kind) const {
  MemberMatch match;
  for (std::uint32_t at = slots_[SlotOf(name)]; at != 0; at = next_[at - 1]) {
    const Member& member = members_[at - 1];
    // Callers mostly spell a name as published: the plain comparison settles those at once.
    if (member.name != name && !EqualsIgnoringAsciiCase(member.name, name)) continue;
    match.nameKnown = true;
    if (member.kind == kind) {
      match.member = &member;
      break;
    }
  }
  return match;
}

}  // namespace kelvaro::platform
