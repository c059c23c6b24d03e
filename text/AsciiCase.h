// ASCII-only letter case for protocol texts (scheme and host names, header names, methods,
// charset labels, proxy bypass patterns): A-Z and a-z fold, every other byte, including every byte
// of a multi-byte character, stays as it is.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kelvaro {

// `c` with A-Z turned into a-z.
[[nodiscard]] constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `c` with A-Z turned into a-z, for texts held as UTF-16.
[[nodiscard]] constexpr char16_t AsciiLower(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// A copy of `text` with A-Z turned into a-z.
[[nodiscard]] inline std::string AsciiLowered(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

// True when both hold the same bytes, A-Z and a-z counting as equal; texts of different lengths
// are never equal.
[[nodiscard]] constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}
[[nodiscard]] constexpr bool EqualsIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace kelvaro
