// The code page boundary against the platform's own whole-text conversion of code page 936.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/CodePage.h"
#include "text/tests/TextTestSupport.h"
#include "text/win32/Win32Headers.h"

namespace kelvaro {
namespace {

// What the platform's converter makes of a whole text at once, best-fit mapping off.
std::string ConverterOutput(std::u16string_view utf16) {
  std::wstring wide(utf16.begin(), utf16.end());
  const int size = static_cast<int>(wide.size());
  std::string out(wide.size() * 2, '\0');
  const int written =
      WideCharToMultiByte(win32::kCodePage936, WC_NO_BEST_FIT_CHARS, wide.data(), size, out.data(),
                          static_cast<int>(out.size()), "?", nullptr);
  EXPECT_GT(written, 0);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

TEST(CodePageWin32Test, EveryCharacterConvertsAsTheConverterConvertsWholeTexts) {
  // Every character of the Basic Multilingual Plane but U+0000 and the surrogates (where the
  // boundary deliberately differs: one "?" per pair), alone and among ASCII.
  const testing::BmpTexts bmp = testing::EveryBmpCharacter();
  const std::u16string& all = bmp.all;
  const std::u16string& amongAscii = bmp.amongAscii;
  const struct {
    const char* label;
    const std::u16string& text;
  } cases[] = {{"alone", all}, {"among ASCII", amongAscii}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string expected = ConverterOutput(c.text);
    const Text converted = FromUtf16(c.text);
    ASSERT_EQ(converted.size(), expected.size());
    EXPECT_EQ(testing::FirstDifference(converted.bytes(), expected), expected.size());
  }
}

TEST(CodePageWin32Test, TheProcessCodePageDoesNotMatter) {
  // Meaningful where the ANSI code page is another one, as in a fresh Wine prefix.
  if (GetACP() == 936) GTEST_SKIP() << "the process's ANSI code page is 936";
  EXPECT_EQ(FromUtf8("\xE4\xB8\xAD").bytes(), "\xD6\xD0");
  EXPECT_EQ(ToUtf16("\xD6\xD0"), std::u16string(u"\u4E2D"));
}

}  // namespace
}  // namespace kelvaro
