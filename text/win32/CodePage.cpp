// The code page boundary over the Win32 conversion functions, with code page 936 named explicitly
// and best-fit mapping off. The platform's converter is asked one character at a time and the
// answers are kept in per-thread tables, so that both directions follow the rules of CodePage.h
// exactly where the converter's whole-text conversion differs (a surrogate pair becomes two "?",
// an invalid pair swallows its ASCII second byte).
#include "text/CodePage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <utility>

#include "text/win32/Win32Headers.h"

namespace kelvaro {

namespace {

constexpr char16_t kReplacement = u'\uFFFD';

bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}
bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The code page bytes of the characters of the Basic Multilingual Plane outside ASCII and the
// surrogates: a value below 0x100 is one byte (the euro sign 0x80, "?" for a character the code
// page lacks), any other value two bytes, high byte first. Pages of 256 characters are filled when
// a text first needs them.
class EncodePages {
 public:
  std::uint16_t BytesOf(char16_t character) {
    std::unique_ptr<Page>& page = pages_[character >> 8];
    if (!page) page = MakePage(character >> 8);
    return (*page)[character & 0xFF];
  }

 private:
  using Page = std::array<std::uint16_t, 256>;

  static std::unique_ptr<Page> MakePage(unsigned number) {
    auto page = std::make_unique<Page>();
    for (unsigned low = 0; low < 256; ++low) {
      const auto character = static_cast<wchar_t>(number << 8 | low);
      if (character < 0x80 || IsSurrogate(static_cast<char16_t>(character))) continue;
      char bytes[2] = {};
      // WC_NO_BEST_FIT_CHARS: a character the code page lacks becomes the default character "?",
      // never a look-alike.
      const int written = WideCharToMultiByte(win32::kCodePage936, WC_NO_BEST_FIT_CHARS, &character,
                                              1, bytes, 2, "?", nullptr);
      const auto first = static_cast<std::uint8_t>(bytes[0]);
      const auto second = static_cast<std::uint8_t>(bytes[1]);
      (*page)[low] = written == 2   ? static_cast<std::uint16_t>(first << 8 | second)
                     : written == 1 ? first
                                    : std::uint16_t{'?'};
    }
    return page;
  }

  std::array<std::unique_ptr<Page>, 256> pages_;
};

// The characters of the bytes 0x80-0xFF: alone (0 when the byte alone is no character) and as the
// lead byte of a pair (per lead byte, 0 for a second byte that does not complete a character).
class DecodePages {
 public:
  DecodePages() {
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
      const char single = static_cast<char>(byte);
      wchar_t unit = 0;
      const int written = MultiByteToWideChar(win32::kCodePage936, 0, &single, 1, &unit, 1);
      // The converter gives its default character "?" (or fails) for a lead byte alone.
      singles_[byte - 0x80] = written == 1 && unit != L'?' ? static_cast<char16_t>(unit) : 0;
    }
  }

  char16_t Single(unsigned char byte) const { return singles_[byte - 0x80]; }

  char16_t Pair(unsigned char lead, unsigned char second) {
    std::unique_ptr<Page>& page = pairs_[lead - 0x80];
    if (!page) page = MakePage(lead);
    return (*page)[second];
  }

 private:
  using Page = std::array<char16_t, 256>;

  static std::unique_ptr<Page> MakePage(unsigned char lead) {
    auto page = std::make_unique<Page>();
    for (unsigned second = 1; second < 256; ++second) {
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(second)};
      wchar_t units[2] = {};
      const int written =
          MultiByteToWideChar(win32::kCodePage936, MB_ERR_INVALID_CHARS, pair, 2, units, 2);
      // Two units: two one-byte characters (the euro sign 0x80 and another), not a pair.
      if (written == 1) (*page)[second] = static_cast<char16_t>(units[0]);
    }
    return page;
  }

  std::array<char16_t, 128> singles_{};
  std::array<std::unique_ptr<Page>, 128> pairs_;
};

EncodePages& ThreadEncodePages() {
  thread_local EncodePages pages;
  return pages;
}

DecodePages& ThreadDecodePages() {
  thread_local DecodePages pages;
  return pages;
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | c >> 6));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | c >> 12));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | c >> 18));
    out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Decodes one UTF-8 character at `bytes[i]`; returns the code point and sets `length` to the bytes
// it took. An invalid sequence gives U+FFFD for its maximal valid beginning (at least one byte),
// as the Unicode standard recommends and ICU does.
char32_t DecodeUtf8(std::string_view bytes, std::size_t i, std::size_t& length) {
  const auto lead = static_cast<unsigned char>(bytes[i]);
  length = 1;
  if (lead < 0x80) return lead;
  std::size_t trailing = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // the range of the first trailing byte
  char32_t c = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
    c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    trailing = 2;
    c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    trailing = 3;
    c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return kReplacement;
  }
  for (std::size_t k = 1; k <= trailing; ++k) {
    if (i + k >= bytes.size()) return kReplacement;
    const auto byte = static_cast<unsigned char>(bytes[i + k]);
    if (byte < low || byte > high) return kReplacement;
    low = 0x80;
    high = 0xBF;
    c = c << 6 | (byte & 0x3Fu);
    length = k + 1;
  }
  return c;
}

}  // namespace

std::u16string ToUtf16(const Text& text) {
  const std::string_view bytes = text.bytes();
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  DecodePages& pages = ThreadDecodePages();
  std::u16string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte < 0x80) {
      out.push_back(byte);
      ++i;
      continue;
    }
    if (i + 1 < bytes.size()) {
      const char16_t pair = pages.Pair(byte, static_cast<unsigned char>(bytes[i + 1]));
      if (pair != 0) {
        out.push_back(pair);
        i += 2;
        continue;
      }
    }
    // Not the start of a pair: a one-byte character, or U+FFFD for the lead byte alone (the byte
    // after it starts the next character).
    const char16_t single = pages.Single(byte);
    out.push_back(single != 0 ? single : kReplacement);
    ++i;
  }
  return out;
}

Text FromUtf16(std::u16string_view utf16) {
  const std::size_t nul = utf16.find(u'\0');
  if (nul != std::u16string_view::npos) utf16 = utf16.substr(0, nul);
  EncodePages& pages = ThreadEncodePages();
  std::string out;
  out.reserve(utf16.size() * 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t unit = utf16[i];
    if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else if (IsSurrogate(unit)) {
      // Code page 936 has no character outside the Basic Multilingual Plane: a pair is one
      // missing character, an unpaired surrogate another.
      if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) ++i;
      out.push_back('?');
    } else {
      const std::uint16_t bytes = pages.BytesOf(unit);
      if (bytes > 0xFF) out.push_back(static_cast<char>(bytes >> 8));
      out.push_back(static_cast<char>(bytes & 0xFF));
    }
  }
  return Text(std::move(out));
}

Text FromUtf16(std::u16string&& utf16) {
  Text text = FromUtf16(std::u16string_view(utf16));
  std::u16string().swap(utf16);
  return text;
}

std::string ToUtf8(const Text& text) {
  if (IsAscii(text.bytes())) return std::string(text.bytes());
  const std::u16string utf16 = ToUtf16(text);
  std::string out;
  out.reserve(utf16.size() * 3);
  // The decoded units are never surrogates: the code page's characters all lie in the Basic
  // Multilingual Plane.
  for (const char16_t unit : utf16) AppendUtf8(unit, out);
  return out;
}

Text FromUtf8(std::string_view utf8) {
  if (IsAscii(utf8)) return Text(utf8);
  std::u16string utf16;
  utf16.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 1;
    const char32_t c = DecodeUtf8(utf8, i, length);
    if (c == 0) break;  // a Text ends at its first zero byte
    if (c >= 0x10000) {
      utf16.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      utf16.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      utf16.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return FromUtf16(utf16);
}

}  // namespace kelvaro
