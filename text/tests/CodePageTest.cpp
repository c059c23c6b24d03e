#include "text/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/tests/TextTestSupport.h"

namespace kelvaro {
namespace {

using testing::Show;

TEST(CodePageTest, RoundTripsThroughUtf8AndUtf16) {
  const struct {
    const char* label;
    const char* utf8;
    const char* gbk;
  } cases[] = {
      {"ASCII", "phone 138", "phone 138"},
      {"Chinese", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},       // zhong wen
      {"query button", "\xE6\x9F\xA5\xE8\xAF\xA2", "\xB2\xE9\xD1\xAF"},  // cha xun
      {"full-width space", "\xE3\x80\x80", "\xA1\xA1"},                  // U+3000
      {"full-width A", "\xEF\xBC\xA1", "\xA3\xC1"},                      // U+FF21
      {"Greek alpha", "\xCE\xB1", "\xA6\xC1"},                           // U+03B1
      {"GBK extension, second byte 0x40", "\xE4\xB8\x82", "\x81\x40"},   // U+4E02
      {"euro sign is one byte", "\xE2\x82\xAC", "\x80"},                 // U+20AC
      {"mixed", "a=\xE5\x8C\x97\xE4\xBA\xAC;", "a=\xB1\xB1\xBE\xA9;"},   // bei jing
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Text text = FromUtf8(c.utf8);
    EXPECT_EQ(Show(text), Show(c.gbk));
    EXPECT_EQ(ToUtf8(text), c.utf8);
    EXPECT_EQ(FromUtf16(ToUtf16(text)), text);
  }
}

TEST(CodePageTest, CharactersMissingFromTheCodePageBecomeQuestionMarks) {
  const struct {
    const char* label;
    std::u16string utf16;
    const char* gbk;
  } cases[] = {
      {"emoji", u"a\U0001F600b", "a?b"},
      {"unpaired high surrogate", std::u16string{u'a', char16_t{0xD800}, u'b'}, "a?b"},
      {"unpaired low surrogate", std::u16string{char16_t{0xDC00}}, "?"},
      {"with Chinese", u"\u4E2D\U0001F600", "\xD6\xD0?"},
      {"ignorable characters it lacks", u"a\u200Bb\u00AD\uFEFFc", "a?b??c"},
      {"byte-order mark first", u"\uFEFF\u4E2D", "?\xD6\xD0"},
      {"pair between Chinese", u"\u4E2D\U0001F600\u6587", "\xD6\xD0?\xCE\xC4"},
      {"two pairs", u"\U0001F600\U00020000", "??"},
      {"high, then a pair", std::u16string{char16_t{0xD800}, char16_t{0xD800}, char16_t{0xDC00}},
       "??"},
      {"low, then high at the end", std::u16string{u'\u4E2D', char16_t{0xDC00}, char16_t{0xD800}},
       "\xD6\xD0??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Show(FromUtf16(c.utf16)), Show(c.gbk));
  }
  EXPECT_EQ(Show(FromUtf8("\xF0\x9F\x98\x80")), Show("?"));
}

// A large text taken over is converted a piece at a time; the result must be the one the whole
// text gives, whatever falls where it is cut (features are placed around every multiple of
// 4 Ki units, so that any cut at such a multiple meets one).
TEST(CodePageTest, ATextTakenOverConvertsAsTheWholeText) {
  constexpr std::size_t kUnits = std::size_t{5} * 512 * 1024 + 123;
  constexpr std::size_t kEvery = std::size_t{4} * 1024;
  struct Case {
    const char* label;
    char16_t fill;
    std::u16string feature;  // put at every multiple of kEvery units, shifted by `shift`
    std::ptrdiff_t shift;
  };
  const Case cases[] = {
      {"ASCII only", u'a', u"", 0},
      {"Chinese and ASCII", u'\u4E2D', u"ab", 0},
      {"a surrogate pair across a cut", u'a', u"\U0001F600", -1},
      {"a surrogate pair before a cut", u'\u6587', u"\U0001F600", -2},
      {"an unpaired high surrogate at a cut", u'a',
       u"\xD83D"
       u"b",
       -1},
      {"an unpaired low surrogate after a cut", u'a',
       u"\xDE00"
       u"c",
       0},
      {"a run of surrogates across a cut", u'a', u"\U0001F600\U0001F601\xD83D\U0001F602", -3},
      {"replacement characters", u'\uFFFD', u"x\u20AC", -1},
      {"characters the code page lacks", u'\u0E01', u"\u200B", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::u16string text(kUnits, c.fill);
    for (std::size_t at = kEvery; at + 16 < kUnits; at += kEvery) {
      text.replace(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + c.shift),
                   c.feature.size(), c.feature);
    }
    const Text whole = FromUtf16(std::u16string_view(text));
    std::u16string taken = text;
    const Text converted = FromUtf16(std::move(taken));
    EXPECT_EQ(converted.size(), whole.size());
    EXPECT_TRUE(converted == whole);
    EXPECT_TRUE(taken.empty());  // NOLINT(bugprone-use-after-move): left empty, as documented
  }
  // The first U+0000 ends the text here too, wherever it is.
  for (const std::size_t nul : {std::size_t{0}, std::size_t{512} * 1024 - 1, kUnits - 1}) {
    std::u16string text(kUnits, u'\u4E2D');
    text[nul] = u'\0';
    const Text converted = FromUtf16(std::move(text));
    EXPECT_EQ(converted.size(), 2 * nul);
    EXPECT_TRUE(converted.bytes().find_first_not_of("\xD6\xD0") == std::string_view::npos);
  }
}

TEST(CodePageTest, TextEndsAtTheFirstNul) {
  EXPECT_EQ(FromUtf16(std::u16string(u"ab\0cd", 5)).bytes(), "ab");
  EXPECT_EQ(FromUtf16(std::u16string(u"\u4E2D\0\u6587", 3)).bytes(), "\xD6\xD0");
  EXPECT_EQ(FromUtf8(std::string("ab\0cd", 5)).bytes(), "ab");
  EXPECT_EQ(FromUtf8(std::string("\xE4\xB8\xAD\0\xE6\x96\x87", 7)).bytes(), "\xD6\xD0");
  EXPECT_EQ(FromUtf16(std::u16string(1, u'\0')).bytes(), "");
  // Past whole blocks of 64 units, with and without characters above ASCII before the NUL.
  std::u16string longText(200, u'a');
  longText[150] = u'\0';
  EXPECT_EQ(FromUtf16(longText).bytes(), std::string(150, 'a'));
  longText[10] = u'\u4E2D';
  EXPECT_EQ(FromUtf16(longText).bytes(), std::string(10, 'a') + "\xD6\xD0" + std::string(139, 'a'));
}

TEST(CodePageTest, InvalidUtf8BecomesQuestionMarks) {
  const struct {
    const char* label;
    const char* utf8;
    const char* gbk;
  } cases[] = {
      {"stray byte",
       "a\xFF"
       "b",
       "a?b"},
      {"truncated sequence", "a\xE4\xB8", "a?"},
      {"lead byte before ASCII", "a\xC3(b", "a?(b"},
      {"overlong slash", "\xC0\xAF", "??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Show(FromUtf8(c.utf8)), Show(c.gbk));
  }
}

TEST(CodePageTest, BytesTheCodePageLacksBecomeReplacementCharacters) {
  const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD
  EXPECT_EQ(ToUtf8("a\xB0"), "a" + replacement) << "incomplete last character";
  EXPECT_EQ(ToUtf16("a\xB0"), std::u16string(u"a\uFFFD"));
  EXPECT_EQ(ToUtf8("\x81\x30"
                   "b"),
            replacement + "0b")
      << "lead byte with a second byte it lacks";
}

// Every pair of a lead byte 0x81-0xFE with a second byte 0x40-0x7E or 0x80-0xFE is one character
// of the code page (user-defined areas included); any other second byte leaves the lead byte alone
// as U+FFFD and starts the next character itself. 0x80 is the euro sign and 0xFF U+F8F5, each one
// byte.
TEST(CodePageTest, EveryLeadByteAndSecondByteDecodeAlike) {
  std::size_t characters = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned second = 0x01; second <= 0xFF; ++second) {
      const std::string bytes{static_cast<char>(lead), static_cast<char>(second), 'z'};
      const std::u16string units = ToUtf16(Text(bytes));
      const bool pair = (second >= 0x40 && second <= 0x7E) || (second >= 0x80 && second <= 0xFE);
      if (pair) {
        ASSERT_EQ(units.size(), 2u) << std::hex << lead << " " << second;
        EXPECT_NE(units[0], u'\uFFFD') << std::hex << lead << " " << second;
        EXPECT_EQ(FromUtf16(units).bytes(), bytes) << std::hex << lead << " " << second;
        ++characters;
      } else {
        const std::u16string second16 =
            second == 0xFF ? u"\uF8F5" : std::u16string(1, static_cast<char16_t>(second));
        EXPECT_EQ(units, u"\uFFFD" + second16 + u"z") << std::hex << lead << " " << second;
      }
    }
  }
  EXPECT_EQ(characters, 126u * 190u);
  EXPECT_EQ(ToUtf16("\x80\xFF"), std::u16string(u"\u20AC\uF8F5"));
  EXPECT_EQ(ToUtf16("\xFF\x80"), std::u16string(u"\uF8F5\u20AC"));
  EXPECT_EQ(ToUtf16("a\xFF"), std::u16string(u"a\uF8F5"));
}

}  // namespace
}  // namespace kelvaro
