// Comparing texts, changing their case and trimming their blanks.
#include "text/TextOps.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "text/tests/TextTestSupport.h"

namespace kelvaro {
namespace {

using testing::Show;

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// kUnequal: the texts differ, and which sorts first is not part of the contract.
enum class Order { kLess, kEqual, kGreater, kUnequal };

TEST(CompareTextTest, OrdersCharactersAndFoldsCaseOnRequest) {
  const struct {
    const char* label;
    const char* a;
    const char* b;
    bool caseSensitive;
    Order expected;
  } cases[] = {
      {"equal", "abc", "abc", true, Order::kEqual},
      {"ASCII case differs", "abc", "ABC", true, Order::kGreater},
      {"ASCII case folded", "abc", "ABC", false, Order::kEqual},
      {"mixed case folded", "Set-Cookie", "set-cOOKIE", false, Order::kEqual},
      {"letter order", "abc", "abd", true, Order::kLess},
      {"letter order folded", "ABC", "abd", false, Order::kLess},
      {"prefix sorts first", "abc", "abcd", false, Order::kLess},
      {"empty texts", "", "", true, Order::kEqual},
      {"empty sorts first", "", "a", false, Order::kLess},
      {"non-letters do not fold", "[", "{", false, Order::kUnequal},
      {"full-width a and A differ", "\xA3\xE1", "\xA3\xC1", true, Order::kUnequal},
      {"full-width a equals A", "\xA3\xE1", "\xA3\xC1", false, Order::kEqual},
      {"Greek alpha equals Alpha", "\xA6\xC1", "\xA6\xA1", false, Order::kEqual},
      {"Greek alpha and Alpha differ", "\xA6\xC1", "\xA6\xA1", true, Order::kUnequal},
      {"Cyrillic a equals A", "\xA7\xD1", "\xA7\xA1", false, Order::kEqual},
      {"different Chinese characters", "\xD6\xD0", "\xCE\xC4", false, Order::kUnequal},
      {"second bytes 'A'/'a' are different characters", "\x81\x41", "\x81\x61", false,
       Order::kUnequal},
      {"ASCII A is not full-width A", "A", "\xA3\xC1", false, Order::kUnequal},
      {"pair the code page lacks, same bytes", "\xFF\x41", "\xFF\x41", false, Order::kEqual},
      {"pairs the code page lacks do not fold", "\xFF\x41", "\xFF\x61", false, Order::kUnequal},
      {"incomplete last character", "a\xB0", "A\xB0", false, Order::kEqual},
      {"incomplete against complete", "a\xB0", "a\xB0\xA1", false, Order::kUnequal},
      {"folded text then Chinese", "ID=\xD6\xD0", "id=\xD6\xD0", false, Order::kEqual},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.label << ": " << Show(c.a) << " vs " << Show(c.b)
                                      << (c.caseSensitive ? " case-sensitive" : " ignoring case"));
    const int forward = CompareText(c.a, c.b, c.caseSensitive);
    switch (c.expected) {
      case Order::kLess:
        EXPECT_LT(forward, 0);
        break;
      case Order::kEqual:
        EXPECT_EQ(forward, 0);
        break;
      case Order::kGreater:
        EXPECT_GT(forward, 0);
        break;
      case Order::kUnequal:
        EXPECT_NE(forward, 0);
        break;
    }
    // Swapping the arguments flips the sign.
    EXPECT_EQ(Sign(CompareText(c.b, c.a, c.caseSensitive)), -Sign(forward));
  }
}

TEST(CompareTextTest, OrderIsTransitiveAcrossCharacterKinds) {
  const Text texts[] = {"",         "a",        "B",        "\xA3\xC1", "\xA3\xE1", "\xD6\xD0",
                        "\x81\x41", "\x81\x61", "\xFF\x41", "a\xB0",    "ab",       "\xA6\xC1"};
  for (const bool caseSensitive : {true, false}) {
    for (const Text& x : texts) {
      for (const Text& y : texts) {
        for (const Text& z : texts) {
          if (CompareText(x, y, caseSensitive) <= 0 && CompareText(y, z, caseSensitive) <= 0) {
            EXPECT_LE(CompareText(x, z, caseSensitive), 0)
                << Show(x) << " " << Show(y) << " " << Show(z) << " " << caseSensitive;
          }
        }
      }
    }
  }
}

TEST(ToUpperLowerTest, ChangeSingleByteLettersOnly) {
  const struct {
    const char* label;
    const char* text;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"letters and digits", "abcXYZ-019", "ABCXYZ-019", "abcxyz-019"},
      {"empty", "", "", ""},
      {"second byte 'a' unchanged", "\x81\x61", "\x81\x61", "\x81\x61"},
      {"second byte 'A' unchanged", "\x81\x41", "\x81\x41", "\x81\x41"},
      {"full-width letters unchanged", "\xA3\xE1\xA3\xC1", "\xA3\xE1\xA3\xC1", "\xA3\xE1\xA3\xC1"},
      {"lead byte takes a letter along", "a\x81zB", "A\x81zB", "a\x81zb"},
      {"incomplete last character dropped", "aB\xB0", "AB", "ab"},
      {"only an incomplete character", "\xB0", "", ""},
      {"Chinese between letters", "x\xD6\xD0y", "X\xD6\xD0Y", "x\xD6\xD0y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.label << ": " << Show(c.text));
    EXPECT_EQ(ToUpper(c.text).bytes(), c.upper);
    EXPECT_EQ(ToLower(c.text).bytes(), c.lower);
  }
}

TEST(TrimTest, RemovesBlankRuns) {
  const struct {
    const char* label;
    const char* text;
    const char* trimStart;
    const char* trimBoth;
  } cases[] = {
      {"spaces both sides", "  a b  ", "a b  ", "a b"},
      {"full-width spaces",
       "\xA1\xA1"
       "a\xA1\xA1",
       "a\xA1\xA1", "a"},
      {"mixed blanks", " \xA1\xA1 a \xA1\xA1 ", "a \xA1\xA1 ", "a"},
      {"tabs and line breaks stay", "\ta\r\n", "\ta\r\n", "\ta\r\n"},
      {"blanks inside tabs", " \t a \n ", "\t a \n ", "\t a \n"},
      {"blanks only", "  \xA1\xA1 ", "", ""},
      {"empty", "", "", ""},
      {"no blanks", "abc", "abc", "abc"},
      {"Chinese kept", " \xD6\xD0 ", "\xD6\xD0 ", "\xD6\xD0"},
      {"A1 A1 across characters is no blank", "\xB0\xA1\xA1\xA1", "\xB0\xA1\xA1\xA1", "\xB0\xA1"},
      {"A1 as second byte before a space", " \xB0\xA1 ", "\xB0\xA1 ", "\xB0\xA1"},
      {"incomplete last character: blanks before it stay", "a  \xB0", "a  \xB0", "a  "},
      {"incomplete last character, leading blanks go", " a \xB0", "a \xB0", "a "},
      {"incomplete after blanks only", "  \xB0", "\xB0", ""},
      {"incomplete character alone", "\xB0", "\xB0", ""},
      {"incomplete A1 after a full-width space", "x\xA1\xA1\xA1", "x\xA1\xA1\xA1", "x\xA1\xA1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.label << ": " << Show(c.text));
    EXPECT_EQ(TrimStart(c.text).bytes(), c.trimStart);
    EXPECT_EQ(TrimBoth(c.text).bytes(), c.trimBoth);
  }
}

}  // namespace
}  // namespace kelvaro
