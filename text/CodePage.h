// The system's one boundary between code page 936 (GBK, the bytes of every Text) and Unicode.
// The GUI, the automation call boundary and the charset stream all convert through here.
//
// Code page 936 is GBK with 0x80 as the euro sign: ICU's "windows-936" on Linux, the platform's
// own code page 936 on Windows (named explicitly, never the process's ANSI code page). Both
// platforms give the same results:
//  - Text -> Unicode: a byte sequence that is not a character of the code page becomes U+FFFD:
//    a lead byte whose second byte does not complete a character gives U+FFFD for the lead byte
//    alone, and the second byte is read again as the start of the next character (so an ASCII
//    byte after it survives); an incomplete last character gives U+FFFD. Everything else
//    converts exactly.
//  - Unicode -> Text: every character the code page lacks becomes one "?": a surrogate pair, an
//    unpaired surrogate, and default-ignorable characters such as U+200B and U+FEFF alike (no
//    best-fit look-alikes). The result ends before the first U+0000, since a Text holds no zero
//    byte. Invalid UTF-8 sequences count as characters the code page lacks, one "?" for each
//    maximal invalid part.
// Every function is safe to call from any thread (each thread keeps its own converters).
#pragma once

#include <string>
#include <string_view>

#include "text/Text.h"

namespace kelvaro {

std::u16string ToUtf16(const Text& text);
Text FromUtf16(std::u16string_view utf16);
// As above, taking the text over and leaving it empty: a large text (from 4 MiB of UTF-16) is
// given back piece by piece as it is converted, so that the text and its result are not held
// whole at once.
Text FromUtf16(std::u16string&& utf16);

std::string ToUtf8(const Text& text);
Text FromUtf8(std::string_view utf8);

}  // namespace kelvaro
