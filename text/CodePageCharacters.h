// Internal to the text toolkit: single characters of code page 936, from the platform's converter
// (ICU on Linux, the Win32 conversion functions on Windows).
#pragma once

#include <cstdint>

namespace kelvaro {

// The Unicode code point of the two-byte character `lead` `trail`, or -1 when the code page maps
// the pair to no single character (an invalid pair, or two one-byte characters such as the euro
// sign 0x80 followed by another byte).
std::int32_t DecodeTwoByteCharacter(char lead, char trail);

// The simple upper-case mapping of a code point (the code point itself when it has none).
std::int32_t UpperCaseCharacter(std::int32_t character);

}  // namespace kelvaro
