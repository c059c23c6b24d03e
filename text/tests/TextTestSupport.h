// Helpers shared by the text toolkit's tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>

#include "text/Text.h"

namespace kelvaro::testing {

// The ends of the 32-bit range, for positions and counts that overflow when added to.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// Bytes as readable ASCII for failure traces: printable ASCII as is, everything else as \xHH.
inline std::string Show(std::string_view bytes) {
  std::string shown = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      shown += escaped;
    }
  }
  return shown + "\"";
}

inline std::string Show(const Text& text) {
  return Show(text.bytes());
}
inline std::string Show(const char* bytes) {
  return Show(std::string_view(bytes));
}

// Position of the first byte where two byte strings differ (their common length if one is a
// prefix of the other), for a readable failure when comparing long conversions.
inline std::size_t FirstDifference(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return i;
}

// Every character of the Basic Multilingual Plane but U+0000 and the surrogates, in order: the
// code page has characters of one and of two bytes and lacks many.
struct BmpTexts {
  std::u16string all;
  std::u16string amongAscii;  // each character followed by "x"
};
inline BmpTexts EveryBmpCharacter() {
  BmpTexts texts;
  for (char32_t c = 1; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    texts.all.push_back(static_cast<char16_t>(c));
    texts.amongAscii.push_back(static_cast<char16_t>(c));
    texts.amongAscii.push_back(u'x');
  }
  return texts;
}

}  // namespace kelvaro::testing
