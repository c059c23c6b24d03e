// The code page boundary against ICU's own converter, set up as the boundary sets it up.
#include <gtest/gtest.h>

#include <unicode/ucnv.h>

#include <string>
#include <string_view>

#include "text/CodePage.h"
#include "text/IcuConverter.h"
#include "text/tests/TextTestSupport.h"

namespace kelvaro {
namespace {

// What ICU's converter makes of a whole text at once, set up as the code page boundary sets it up.
std::string ConverterOutput(std::u16string_view utf16) {
  UErrorCode status = U_ZERO_ERROR;
  IcuConverter converter = OpenCodePageConverter();
  std::string out(utf16.size() * 2, '\0');
  const int32_t written =
      ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), utf16.data(),
                      static_cast<int32_t>(utf16.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

TEST(CodePageTest, EveryCharacterConvertsAsTheConverterConvertsWholeTexts) {
  // Every character of the Basic Multilingual Plane but U+0000 and the surrogates, alone, among
  // ASCII, and backwards: the code page has characters of one and of two bytes and lacks many.
  const testing::BmpTexts bmp = testing::EveryBmpCharacter();
  const std::u16string& all = bmp.all;
  const std::u16string& amongAscii = bmp.amongAscii;
  const std::u16string backwards(all.rbegin(), all.rend());
  const struct {
    const char* label;
    const std::u16string& text;
  } cases[] = {{"alone", all}, {"among ASCII", amongAscii}, {"backwards", backwards}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string expected = ConverterOutput(c.text);
    const Text converted = FromUtf16(c.text);
    ASSERT_EQ(converted.size(), expected.size());
    EXPECT_EQ(testing::FirstDifference(converted.bytes(), expected), expected.size());
  }
}

// What a decoder makes of unreadable bytes (U+FFFD, one "?" each here), alone, in long runs that
// fill whole blocks, and among Chinese and ASCII: the result is sized for one byte per U+FFFD.
TEST(CodePageTest, RunsOfReplacementCharactersConvertAsTheConverterConverts) {
  const std::u16string run(300, u'\uFFFD');
  const struct {
    const char* label;
    std::u16string text;
  } cases[] = {
      {"one", u"\uFFFD"},
      {"a long run", run},
      {"among Chinese", u"\u4E2D" + run + u"\u6587\uFFFD\u4E2D"},
      {"among ASCII and a pair", u"a" + run + u"\U0001F600b\uFFFD" + run},
      {"before a NUL", run + std::u16string(1, u'\0') + run},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::u16string_view whole(c.text);
    const std::u16string_view text = whole.substr(0, whole.find(u'\0'));
    EXPECT_EQ(testing::Show(FromUtf16(c.text)), testing::Show(ConverterOutput(text)));
  }
}

}  // namespace
}  // namespace kelvaro
