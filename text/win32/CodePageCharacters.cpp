#include "text/CodePageCharacters.h"

#include "text/win32/Win32Headers.h"

namespace kelvaro {

std::int32_t DecodeTwoByteCharacter(char lead, char trail) {
  const char pair[2] = {lead, trail};
  wchar_t units[2] = {};
  // MB_ERR_INVALID_CHARS: an invalid pair fails instead of becoming the default character.
  const int written =
      MultiByteToWideChar(win32::kCodePage936, MB_ERR_INVALID_CHARS, pair, 2, units, 2);
  // Two units: the pair is not one character of the code page (0x80 alone is the euro sign).
  // Code page 936 has no character outside the Basic Multilingual Plane.
  return written == 1 ? static_cast<std::int32_t>(units[0]) : -1;
}

std::int32_t UpperCaseCharacter(std::int32_t character) {
  if (character < 0 || character > 0xFFFF || (character >= 0xD800 && character <= 0xDFFF)) {
    return character;
  }
  wchar_t unit = static_cast<wchar_t>(character);
  CharUpperBuffW(&unit, 1);
  return static_cast<std::int32_t>(unit);
}

}  // namespace kelvaro
