#include "text/CodePageCharacters.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>

#include <cstdlib>

#include "text/IcuConverter.h"

namespace kelvaro {

namespace {

// The code page converter of the calling thread, set to fail on bytes it cannot map (the shared
// one in CodePage.cpp substitutes instead, which would make unmapped pairs look alike).
UConverter* StrictCodePageConverter() {
  thread_local IcuConverter converter = [] {
    IcuConverter opened = OpenIcuConverter("windows-936");
    if (!opened) std::abort();  // ICU's data always holds this table; without it nothing works.
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(opened.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    return opened;
  }();
  return converter.get();
}

}  // namespace

std::int32_t DecodeTwoByteCharacter(char lead, char trail) {
  UConverter* converter = StrictCodePageConverter();
  ucnv_resetToUnicode(converter);
  const char pair[2] = {lead, trail};
  UChar units[4];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t written = ucnv_toUChars(converter, units, 4, pair, 2, &status);
  if (U_FAILURE(status) || written <= 0) return -1;
  UChar32 character = units[0];
  int32_t used = 1;
  if (units[0] >= 0xD800 && units[0] <= 0xDBFF && written >= 2 && units[1] >= 0xDC00 &&
      units[1] <= 0xDFFF) {
    character = 0x10000 + ((units[0] - 0xD800) << 10) + (units[1] - 0xDC00);
    used = 2;
  }
  // Two characters: the pair is not one character of the code page (0x80 alone is the euro sign).
  return used == written ? character : -1;
}

std::int32_t UpperCaseCharacter(std::int32_t character) {
  return u_toupper(character);
}

}  // namespace kelvaro
