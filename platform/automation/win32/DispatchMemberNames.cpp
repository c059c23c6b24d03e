#include "platform/automation/win32/DispatchMemberNames.h"

#include "text/AsciiCase.h"

namespace kelvaro::platform::win32 {
namespace {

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

}  // namespace

MemberNames::MemberNames(const AutomationObject& object) : members_(object.Members()) {
  for (const Member& member : members_) {
    if (IdOf(member.name) == DISPID_UNKNOWN) names_.push_back(member.name);
  }
}

DISPID MemberNames::IdOf(std::string_view name) const {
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

DISPID MemberNames::IdOf(const OLECHAR* wide) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (SameName(names_[i], wide)) return static_cast<DISPID>(i + 1);
  }
  return DISPID_UNKNOWN;
}

const std::string* MemberNames::NameOf(DISPID id) const {
  if (id < 1 || static_cast<std::size_t>(id) > names_.size()) return nullptr;
  return &names_[static_cast<std::size_t>(id - 1)];
}

bool MemberNames::HasKind(DISPID id, MemberKind kind) const {
  const std::string* name = NameOf(id);
  for (const Member& member : members_) {
    if (member.kind == kind && name != nullptr && IdOf(member.name) == id) return true;
  }
  return false;
}

}  // namespace kelvaro::platform::win32
