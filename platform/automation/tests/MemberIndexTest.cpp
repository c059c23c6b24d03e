/*
 * Checks MemberIndex against FindMemberInTable, the linear walk through a member table, using
 * names chosen to stress letter-case folding. The first test asks both for many names under each
 * member kind and requires the same nameKnown flag and the same Member pointer. The other tests
 * pin down specific results. Only A-Z and a-z fold. A name known under another kind binds without
 * a member. The first matching row wins. An empty table knows no name.
 */
#include "platform/automation/MemberIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvaro::platform {
namespace {

using K = ValueKind;

// Names that share beginnings, differ only in letter case or in the bytes between "Z" and "a"
// ("[", "_"), carry bytes above 0x7F, and one name published twice for the same kind (the first
// must win, as in the walk).
const std::vector<Member>& Table() {
  // Every row carries a distinct id, so a found member's id shows exactly which row was chosen;
  // the empty name is a row of its own.
  static const std::vector<Member> members = {
      {"Open", MemberKind::Method, {}, K::Void, 1},
      {"Option", MemberKind::PropertyGet, {{K::Int32}}, K::Variant, 2},
      {"Option", MemberKind::PropertyPut, {{K::Int32}, {K::Variant}}, K::Void, 3},
      {"Opt", MemberKind::Method, {}, K::Void, 4},
      {"OPTIONS", MemberKind::PropertyGet, {}, K::Int32, 5},
      {"A_b", MemberKind::Method, {}, K::Void, 6},
      {"A[b", MemberKind::Method, {}, K::Void, 7},
      {"aXb", MemberKind::Method, {}, K::Void, 8},
      {"Twice", MemberKind::Method, {}, K::Void, 9},
      {"twice", MemberKind::Method, {}, K::Void, 10},
      {"Twice", MemberKind::PropertyGet, {}, K::Int32, 11},
      {"\xC3\x84nderung", MemberKind::Method, {}, K::Void, 12},
      {"Z", MemberKind::Method, {}, K::Void, 13},
      {"", MemberKind::Method, {}, K::Void, 14},
  };
  return members;
}

TEST(MemberIndexTest, FindsWhatTheWalkThroughTheTableFinds) {
  const MemberIndex index(Table());
  // The list mixes each table name with case variants, prefixes, extensions, names one byte off
  // around "Z" and "a", and names sorting before or after everything. Any disagreement between the
  // index and the walk then shows up somewhere.
  const std::vector<std::string> sought = {"Open",
                                           "open",
                                           "OPEN",
                                           "Ope",
                                           "Opens",
                                           "Option",
                                           "oPTION",
                                           "Opt",
                                           "OPT",
                                           "Options",
                                           "options",
                                           "A_b",
                                           "a_B",
                                           "A[b",
                                           "a[B",
                                           "A{b",
                                           "aXb",
                                           "AxB",
                                           "A^b",
                                           "Twice",
                                           "TWICE",
                                           "twice",
                                           "z",
                                           "Z",
                                           "",
                                           "Zz",
                                           "\xC3\x84nderung",
                                           "\xC3\xA4nderung",
                                           "\xC3\x84NDERUNG",
                                           "Unknown",
                                           "\x80",
                                           "aaaa",
                                           "zzzz"};
  for (const std::string& name : sought) {
    for (const MemberKind kind :
         {MemberKind::Method, MemberKind::PropertyGet, MemberKind::PropertyPut}) {
      // The walk is the reference. The index must agree on both fields for every name and kind,
      // including misses where member is null.
      const MemberMatch walked = FindMemberInTable(Table(), name, kind);
      const MemberMatch found = index.Find(name, kind);
      EXPECT_EQ(found.nameKnown, walked.nameKnown) << name << " kind " << static_cast<int>(kind);
      EXPECT_EQ(found.member, walked.member) << name << " kind " << static_cast<int>(kind);
    }
  }
}

TEST(MemberIndexTest, KindAndLetterCaseDecideTheMember) {
  const MemberIndex index(Table());
  // Both Option rows are reached through a different letter case than the table's; the kind alone
  // selects id 2 or id 3.
  EXPECT_EQ(index.Find("OPTION", MemberKind::PropertyGet).member->id, 2);
  EXPECT_EQ(index.Find("option", MemberKind::PropertyPut).member->id, 3);
  // Known under another kind only: the name binds, the member does not.
  const MemberMatch method = index.Find("Option", MemberKind::Method);
  EXPECT_TRUE(method.nameKnown);
  EXPECT_EQ(method.member, nullptr);
  // The first of the table's entries of that name and kind, whatever their letter case.
  EXPECT_EQ(index.Find("TWICE", MemberKind::Method).member->id, 9);
  EXPECT_EQ(index.Find("TWICE", MemberKind::PropertyGet).member->id, 11);
  // Bytes other than A-Z and a-z never fold.
  EXPECT_FALSE(index.Find("\xC3\xA4nderung", MemberKind::Method).nameKnown);
  EXPECT_FALSE(index.Find("A{b", MemberKind::Method).nameKnown);
  // A strict prefix of a known name is not itself known.
  EXPECT_FALSE(index.Find("Optio", MemberKind::PropertyGet).nameKnown);
}

TEST(MemberIndexTest, AnEmptyTableKnowsNoName) {
  // Built over an empty span, the index must report a miss with nameKnown false rather than fail.
  const MemberIndex index(std::span<const Member>{});
  const MemberMatch match = index.Find("Open", MemberKind::Method);
  EXPECT_FALSE(match.nameKnown);
  EXPECT_EQ(match.member, nullptr);
}

}  // namespace
}  // namespace kelvaro::platform
