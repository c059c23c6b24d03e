// Replacing within a text and splitting it at delimiters.
#include "text/TextOps.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/tests/TextTestSupport.h"

namespace kelvaro {
namespace {

using testing::kMax;
using testing::kMin;
using testing::Show;

TEST(ReplaceTextTest, ReplacesWithinLimits) {
  const struct {
    const char* label;
    const char* text;
    const char* sought;
    std::optional<Text> replacement;
    std::optional<std::int32_t> start;
    std::optional<std::int32_t> count;
    bool caseSensitive;
    const char* expected;
  } cases[] = {
      {"every occurrence", "a,b,c", ",", ";", {}, {}, true, "a;b;c"},
      {"replacement not given deletes", "a,b,c", ",", {}, {}, {}, true, "abc"},
      {"replacement given empty deletes", "a,b,c", ",", Text(), {}, {}, true, "abc"},
      {"count 0 changes nothing", "a,b,c", ",", ";", {}, 0, true, "a,b,c"},
      {"count 1", "a,b,c", ",", ";", {}, 1, true, "a;b,c"},
      {"count above the occurrences", "a,b,c", ",", ";", {}, 9, true, "a;b;c"},
      {"negative count: no limit", "a,b,c", ",", ";", {}, -1, true, "a;b;c"},
      {"start past the end", "a,b,c", ",", ";", 6, {}, true, "a,b,c"},
      {"highest start", "a,b,c", ",", ";", kMax, {}, true, "a,b,c"},
      {"start on the last byte", "a,b,c", "c", "C", 5, {}, true, "a,b,C"},
      {"start after the first occurrence", "a,b,c", ",", ";", 3, {}, true, "a,b;c"},
      {"start and count 1", "a,b,c,d", ",", ";", 3, 1, true, "a,b;c,d"},
      {"start 0", "a,b,c", ",", ";", 0, {}, true, "a;b;c"},
      {"negative start", "a,b,c", ",", ";", -10, {}, true, "a;b;c"},
      {"lowest start", "a,b,c", ",", ";", kMin, {}, true, "a;b;c"},
      {"start mid-character shifts the walk",
       "\xD6\xD0\xCE\xC4",
       "\xD0\xCE",
       "-",
       2,
       {},
       true,
       "\xD6-\xC4"},
      {"case-sensitive", "Path=/; path=/x", "PATH", "P", {}, {}, true, "Path=/; path=/x"},
      {"case-insensitive", "Path=/; path=/x", "PATH", "P", {}, {}, false, "P=/; P=/x"},
      {"case-insensitive second byte", "\x81\x41", "\x81\x61", "X", {}, {}, false, "X"},
      {"second byte is not a match",
       "\x81\x41"
       "A",
       "A",
       "b",
       {},
       {},
       true,
       "\x81\x41"
       "b"},
      {"occurrences never overlap", "aaa", "aa", "b", {}, {}, true, "ba"},
      {"replacement not searched again", "aa", "a", "aa", {}, {}, true, "aaaa"},
      {"empty text", "", "a", "b", {}, {}, true, ""},
      {"empty sought", "abc", "", "x", {}, {}, true, "abc"},
      {"Chinese replaced", "\xD6\xD0\xCE\xC4\xD6\xD0", "\xD6\xD0", "Z", {}, {}, true, "Z\xCE\xC4Z"},
      {"incomplete last character met by the walk is dropped",
       "ab\xB0",
       "x",
       "y",
       {},
       {},
       true,
       "ab"},
      {"incomplete last character matched is replaced", "ab\xB0", "\xB0", "!", {}, {}, true, "ab!"},
      {"walk ends before an incomplete last character", "ab\xB0", "ab", "z", {}, {}, true, "z\xB0"},
      {"incomplete last character kept once the limit is reached",
       "a,\xB0",
       ",",
       ";",
       {},
       1,
       true,
       "a;\xB0"},
      {"incomplete second byte of a shifted walk", "x\xD6\xD0", "y", "z", 3, {}, true, "x\xD6"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.label << ": " << Show(c.text));
    EXPECT_EQ(
        ReplaceText(c.text, c.sought, c.replacement, c.start, c.count, c.caseSensitive).bytes(),
        c.expected);
  }
}

TEST(SplitTextTest, CutsAtDelimiters) {
  using List = std::vector<std::string>;
  const struct {
    const char* label;
    const char* text;
    std::optional<Text> delimiter;
    std::optional<std::int32_t> maxCount;
    List expected;
  } cases[] = {
      {"a;b", "a;b", ";", {}, {"a", "b"}},
      {"no empty last element", "a;b;", ";", {}, {"a", "b"}},
      {"empty first element", ";a", ";", {}, {"", "a"}},
      {"empty middle element", "a;;b", ";", {}, {"a", "", "b"}},
      {"delimiter alone", ";", ";", {}, {""}},
      {"two delimiters only", ";;", ";", {}, {"", ""}},
      {"default delimiter is a comma", "a,b;c", {}, {}, {"a", "b;c"}},
      {"maximum 2 drops the rest", "a;b;c", ";", 2, {"a", "b"}},
      {"maximum -1 gives nothing", "a;b;c", ";", -1, {}},
      {"maximum 0 gives nothing", "a;b;c", ";", 0, {}},
      {"maximum 1 without delimiter", "ab", ";", 1, {"ab"}},
      {"maximum 1 stops at the first delimiter", "a;b", ";", 1, {"a"}},
      {"maximum above the count", "a;b", ";", 5, {"a", "b"}},
      {"empty text", "", ";", {}, {}},
      {"empty delimiter: whole text", "a;b", Text(), {}, {"a;b"}},
      {"no delimiter present", "abc", ";", {}, {"abc"}},
      {"longer delimiter", "a; b; c", "; ", {}, {"a", "b", "c"}},
      {"delimiter longer than the rest", "a;", ";;", {}, {"a;"}},
      {"letter case matters", "aXbxc", "x", {}, {"aXb", "c"}},
      {"delimiter byte as a second byte", "\x81;;x", ";", {}, {"\x81;", "x"}},
      {"Chinese pieces", "\xD6\xD0;\xCE\xC4", ";", {}, {"\xD6\xD0", "\xCE\xC4"}},
      {"incomplete last character kept", "a;\xB0", ";", {}, {"a", "\xB0"}},
      {"cookie text", "a=1; b=2", ";", {}, {"a=1", " b=2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.label << ": " << Show(c.text));
    const TextList pieces = SplitText(c.text, c.delimiter, c.maxCount);
    List got;
    for (const Text& piece : pieces) got.emplace_back(piece.bytes());
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(CountOf(pieces), static_cast<std::int32_t>(c.expected.size()));
  }
}

}  // namespace
}  // namespace kelvaro
