// The basic text operations: length, equality, joining, ranges, prefixes, lists, bytes.
#include "text/TextOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "text/tests/TextTestSupport.h"

namespace kelvaro {
namespace {

using testing::kMax;
using testing::kMin;
using testing::Show;

TEST(TextLengthTest, CountsBytes) {
  EXPECT_EQ(TextLength(""), 0);
  EXPECT_EQ(TextLength("abc"), 3);
  EXPECT_EQ(TextLength("\xD6\xD0\xCE\xC4"), 4);
  EXPECT_EQ(TextLength("a\xB0"), 2);
}

TEST(TextEqualsTest, ComparesBytesExactly) {
  const struct {
    Text a, b;
    bool equal;
  } cases[] = {
      {"abc", "abc", true},
      {"abc", "ABC", false},
      {"abc", "abcd", false},
      {Text(), "", true},
      {"", "a", false},
      {"\xD6\xD0", "\xD6\xD0", true},
      {"\xD6\xD0", "\xD6\xD1", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.a) + " vs " + Show(c.b));
    EXPECT_EQ(TextEquals(c.a, c.b), c.equal);
    EXPECT_EQ(TextEquals(c.b, c.a), c.equal);
  }
}

TEST(JoinTextsTest, ConcatenatesInArgumentOrder) {
  EXPECT_EQ(JoinTexts({"a", "", "bc", Text(), "\xD6\xD0"}).bytes(), "abc\xD6\xD0");
  EXPECT_EQ(JoinTexts({"only"}).bytes(), "only");
  EXPECT_EQ(JoinTexts({"", ""}).bytes(), "");
}

struct RangeCase {
  const char* text;
  std::int32_t position;  // TextMid only
  std::int32_t n;
  const char* expected;
};

TEST(TextLeftTest, TakesFirstBytes) {
  const RangeCase cases[] = {
      {"abc", 0, 0, ""},           {"abc", 0, -1, ""},
      {"abc", 0, kMin, ""},        {"abc", 0, 2, "ab"},
      {"abc", 0, 3, "abc"},        {"abc", 0, 10, "abc"},
      {"abc", 0, kMax, "abc"},     {"", 0, 3, ""},
      {"\xD6\xD0x", 0, 1, "\xD6"},  // cuts a two-byte character in half
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << Show(c.text) << " n=" << c.n);
    EXPECT_EQ(TextLeft(c.text, c.n).bytes(), c.expected);
  }
}

TEST(TextRightTest, TakesLastBytes) {
  const RangeCase cases[] = {
      {"abc", 0, 0, ""},       {"abc", 0, -2, ""},   {"abc", 0, kMin, ""},
      {"abc", 0, 2, "bc"},     {"abc", 0, 3, "abc"}, {"abc", 0, 5, "abc"},
      {"abc", 0, kMax, "abc"}, {"", 0, 1, ""},       {"x\xD6\xD0", 0, 1, "\xD0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << Show(c.text) << " n=" << c.n);
    EXPECT_EQ(TextRight(c.text, c.n).bytes(), c.expected);
  }
}

TEST(TextMidTest, TakesBytesFromAPosition) {
  const RangeCase cases[] = {
      {"abcdef", 0, 2, ""},
      {"abcdef", -1, 3, ""},
      {"abcdef", kMin, 3, ""},
      {"abcdef", 1, 2, "ab"},
      {"abcdef", 3, 10, "cdef"},
      {"abcdef", 2, kMax, "bcdef"},
      {"abcdef", 6, 1, "f"},
      {"abcdef", 7, 1, ""},
      {"abcdef", kMax, kMax, ""},
      {"abcdef", 2, 0, ""},
      {"abcdef", 2, -1, ""},
      {"", 1, 1, ""},
      {"\xD6\xD0\xCE\xC4", 2, 2, "\xD0\xCE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << Show(c.text) << " position=" << c.position << " n=" << c.n);
    EXPECT_EQ(TextMid(c.text, c.position, c.n).bytes(), c.expected);
  }
}

TEST(StartsWithTest, IsExactAndCaseSensitive) {
  const struct {
    const char* text;
    const char* prefix;
    bool expected;
  } cases[] = {
      {"ABCdef", "abc", false},    {"ABCdef", "ABC", true},
      {"abc", "", true},           {"", "", true},
      {"ab", "abc", false},        {"", "a", false},
      {"\xD6\xD0x", "\xD6", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.text) + " / " + Show(c.prefix));
    EXPECT_EQ(StartsWith(c.text, c.prefix), c.expected);
  }
}

TEST(CountOfTest, CountsElements) {
  EXPECT_EQ(CountOf({}), 0);
  EXPECT_EQ(CountOf({Text(), Text("a")}), 2);
}

TEST(TextFromBytesTest, StopsAtTheFirstZeroWithoutConversion) {
  const struct {
    std::vector<std::uint8_t> bytes;
    const char* expected;
  } cases[] = {
      {{}, ""},
      {{0x61, 0x62}, "ab"},
      {{0x61, 0x00, 0x62}, "a"},
      {{0x00}, ""},
      {{0xD6, 0xD0, 0xE4, 0xB8, 0xAD}, "\xD6\xD0\xE4\xB8\xAD"},  // no charset conversion
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.expected));
    EXPECT_EQ(TextFromBytes(c.bytes).bytes(), c.expected);
  }
}

}  // namespace
}  // namespace kelvaro
