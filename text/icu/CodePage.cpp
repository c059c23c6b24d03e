#include "text/CodePage.h"

#include <sys/mman.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

#include "text/IcuConverter.h"

namespace kelvaro {

IcuConverter OpenIcuConverter(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  IcuConverter converter(ucnv_open(name, &status));
  if (U_FAILURE(status)) converter.reset();
  return converter;
}

namespace {

// Writes "?" for every character the code page lacks. ICU's own substitution skips the
// default-ignorable ones (U+200B, U+FEFF, U+00AD...) instead, which would make them vanish from a
// text; the code page's rule, and the Windows converter, give "?" for them too.
void SubstituteEveryMissingCharacter(const void* /*context*/, UConverterFromUnicodeArgs* args,
                                     const UChar* /*units*/, int32_t /*length*/,
                                     UChar32 /*character*/, UConverterCallbackReason reason,
                                     UErrorCode* status) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to write
  *status = U_ZERO_ERROR;
  ucnv_cbFromUWriteSub(args, 0, status);
}

}  // namespace

IcuConverter OpenCodePageConverter() {
  IcuConverter opened = OpenIcuConverter("windows-936");
  if (!opened) std::abort();  // ICU's data always holds this table; without it nothing works.
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setSubstChars(opened.get(), "?", 1, &status);
  ucnv_setFromUCallBack(opened.get(), SubstituteEveryMissingCharacter, nullptr, nullptr, nullptr,
                        &status);
  return opened;
}

namespace {

// The code page converter of the calling thread.
UConverter* CodePageConverter() {
  thread_local IcuConverter converter = OpenCodePageConverter();
  return converter.get();
}

bool IsSurrogate(char32_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// The code page bytes of the characters of the Basic Multilingual Plane outside ASCII and the
// surrogates, exactly as the converter gives them: a value below 0x100 is one byte (the euro sign
// is 0x80, any character the code page lacks "?"), any other value two bytes, high byte first.
//
// The converter keeps no state from one character to the next, so looking characters up one by
// one gives what converting the whole text gives, several times faster: most of the converter's
// time per character goes to its general machinery, not to its table. The characters are kept in
// pages of 256, each made by one conversion when a text first needs it (some 20 microseconds and
// 512 bytes), so a program that meets a few Chinese names holds a few pages, not 128 KiB. Each
// thread keeps its own pages, as it keeps its own converter.
class BmpCodePage {
 public:
  std::uint16_t BytesOf(char16_t character) {
    std::unique_ptr<Page>& page = pages_[character >> 8];
    if (!page) page = MakePage(character >> 8);
    return (*page)[character & 0xFF];
  }

 private:
  using Page = std::array<std::uint16_t, 256>;

  static std::unique_ptr<Page> MakePage(unsigned number) {
    auto page = std::make_unique<Page>();  // a character that gives no byte keeps 0
    std::array<char16_t, 256> characters{};
    std::size_t count = 0;
    for (char32_t c = number << 8; c < (number + 1) << 8; ++c) {
      if (c >= 0x80 && !IsSurrogate(c)) characters[count++] = static_cast<char16_t>(c);
    }
    // At most two bytes per character; offsets tell which character each byte came from.
    std::array<char, 512> bytes{};
    std::array<int32_t, 512> offsets{};
    UConverter* converter = CodePageConverter();
    ucnv_resetFromUnicode(converter);
    char* target = bytes.data();
    const UChar* source = characters.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(converter, &target, bytes.data() + bytes.size(), &source,
                     characters.data() + count, offsets.data(), true, &status);
    if (U_FAILURE(status)) std::abort();  // the buffer always suffices
    const auto written = static_cast<std::size_t>(target - bytes.data());
    for (std::size_t i = 0; i < written;) {
      const int32_t from = offsets[i];
      std::size_t end = i + 1;
      while (end < written && offsets[end] == from) ++end;
      const auto first = static_cast<std::uint8_t>(bytes[i]);
      const auto second = end - i > 1 ? static_cast<std::uint8_t>(bytes[i + 1]) : std::uint8_t{0};
      (*page)[characters[static_cast<std::size_t>(from)] & 0xFF] =
          end - i > 1 ? static_cast<std::uint16_t>(first << 8 | second) : first;
      i = end;
    }
    return page;
  }

  std::array<std::unique_ptr<Page>, 256> pages_;
};

BmpCodePage& ThreadBmpCodePage() {
  thread_local BmpCodePage codePage;
  return codePage;
}

// Converts a run of surrogates (paired or not) through the converter itself into [target, end);
// returns the new end of the output, or nullptr on failure.
char* ConvertSurrogates(std::u16string_view run, char* target, char* end) {
  UConverter* converter = CodePageConverter();
  ucnv_resetFromUnicode(converter);
  const UChar* source = run.data();
  UErrorCode status = U_ZERO_ERROR;
  ucnv_fromUnicode(converter, &target, end, &source, run.data() + run.size(), nullptr, true,
                   &status);
  return U_FAILURE(status) ? nullptr : target;
}

// Where a UTF-16 text ends for the code page (before its first U+0000), how many of its units
// lie above ASCII and how many of those are U+FFFD (what a decoder puts for bytes it could not
// read: a whole text of them is not unusual).
struct Extent {
  std::size_t length = 0;
  std::size_t nonAscii = 0;
  std::size_t replacements = 0;
};

constexpr char16_t kReplacementCharacter = 0xFFFD;

// One pass over the units. Whole blocks are checked without an early exit, as plain reductions
// (any U+0000, count above ASCII, count of U+FFFD) that the compiler turns into vector code; the
// block that holds the first U+0000 is walked unit by unit.
Extent Measure(std::u16string_view units) {
  constexpr std::size_t kBlock = 64;
  Extent extent;
  std::size_t i = 0;
  for (; i + kBlock <= units.size(); i += kBlock) {
    // Counts of at most kBlock each; written with equality tests only, which every x86-64
    // processor's vector unit has for 16-bit units.
    std::uint16_t zeros = 0;
    std::uint16_t above = 0;
    std::uint16_t replaced = 0;
    for (std::size_t j = 0; j < kBlock; ++j) {
      const std::uint16_t unit = units[i + j];
      zeros = static_cast<std::uint16_t>(zeros + (unit == 0 ? 1 : 0));
      above = static_cast<std::uint16_t>(above + ((unit & 0xFF80) != 0 ? 1 : 0));
      replaced = static_cast<std::uint16_t>(replaced + (unit == kReplacementCharacter ? 1 : 0));
    }
    if (zeros != 0) break;
    extent.nonAscii += above;
    extent.replacements += replaced;
  }
  for (; i < units.size() && units[i] != u'\0'; ++i) {
    extent.nonAscii += units[i] > 0x7F ? 1u : 0u;
    extent.replacements += units[i] == kReplacementCharacter ? 1u : 0u;
  }
  extent.length = i;
  return extent;
}

constexpr std::size_t kAsciiBlock = 8;

// Whether the kAsciiBlock units from `units` are all ASCII.
bool IsAsciiBlock(const char16_t* units) {
  char16_t any = 0;
  for (std::size_t j = 0; j < kAsciiBlock; ++j) any = static_cast<char16_t>(any | units[j]);
  return any < 0x80;
}

bool IsAscii(std::string_view bytes) {
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::u16string ToUtf16(const Text& text) {
  const std::string_view bytes = text.bytes();
  if (IsAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  UConverter* converter = CodePageConverter();
  ucnv_resetToUnicode(converter);
  // Every byte gives at most one UTF-16 unit.
  std::u16string out(bytes.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t written = ucnv_toUChars(converter, out.data(), static_cast<int32_t>(out.size()),
                                        bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
}

namespace {

// Converts `utf16` into [target, end), which has room for it (a U+0000 becomes a zero byte);
// returns the new end of the output, or nullptr on failure.
char* ConvertUnits(std::u16string_view utf16, BmpCodePage& codePage, char* target, char* end) {
  for (std::size_t i = 0; i < utf16.size();) {
    // Runs of ASCII, most of an answer, eight units at a time (as vector code).
    while (i + kAsciiBlock <= utf16.size() && IsAsciiBlock(utf16.data() + i)) {
      for (std::size_t j = 0; j < kAsciiBlock; ++j) target[j] = static_cast<char>(utf16[i + j]);
      target += kAsciiBlock;
      i += kAsciiBlock;
    }
    if (i == utf16.size()) break;
    const char16_t unit = utf16[i];
    if (unit < 0x80) {
      *target++ = static_cast<char>(unit);
      ++i;
    } else if (!IsSurrogate(unit)) {
      const std::uint16_t bytes = codePage.BytesOf(unit);
      if (bytes > 0xFF) *target++ = static_cast<char>(bytes >> 8);
      if (bytes != 0) *target++ = static_cast<char>(bytes & 0xFF);
      ++i;
    } else {
      std::size_t runEnd = i + 1;
      while (runEnd < utf16.size() && IsSurrogate(utf16[runEnd])) ++runEnd;
      target = ConvertSurrogates(utf16.substr(i, runEnd - i), target, end);
      if (target == nullptr) return nullptr;
      i = runEnd;
    }
  }
  return target;
}

// Room for the code page bytes of a text so measured: an ASCII unit gives one byte, any other
// unit at most two (a surrogate pair gives one "?"); what the code page drops or shortens is cut
// off at the end. U+FFFD gives one byte when the code page lacks it (as "?"), which leaves a text
// of unreadable bytes no room it does not fill.
std::size_t RoomFor(const Extent& extent, BmpCodePage& codePage) {
  const std::size_t replacementBytes = codePage.BytesOf(kReplacementCharacter) > 0xFF ? 2 : 1;
  return extent.length + extent.nonAscii - (2 - replacementBytes) * extent.replacements;
}

// Units converted at a time when a text is converted in pieces (256 KiB of UTF-16). The first
// piece is smaller and each next one twice as large up to that: while nothing of the text has
// been given back yet, the result's room for a piece is memory on top of the whole text.
constexpr std::size_t kPieceUnits = std::size_t{128} * 1024;
constexpr std::size_t kFirstPieceUnits = std::size_t{4} * 1024;

// Texts from this many units (4 MiB of UTF-16) are converted in pieces and given back. A smaller
// text is converted whole: holding it and its result at once costs at most a few MiB, while its
// block is one the allocator keeps and hands to the next text of that size, whose every page
// would fault in anew had it been given back (measured at 1 MiB: 400 page faults a call, which
// made the conversion a third slower).
constexpr std::size_t kGiveBackFromUnits = std::size_t{2} * 1024 * 1024;

// Gives the memory of a buffer being consumed from the front back to the system, a whole page at
// a time: a page given back reads as zeros and costs no resident memory until written again.
class PagesGivenBack {
 public:
  explicit PagesGivenBack(const void* buffer) : mark_(RoundUp(Address(buffer))) {}

  // Gives back the whole pages before `consumed` that were not given back yet.
  void Upto(const void* consumed) {
    const std::uintptr_t last = Address(consumed) & ~(PageSize() - 1);
    if (last <= mark_) return;
    // madvise takes the page-aligned addresses inside the buffer as a pointer.
    // NOLINTNEXTLINE(performance-no-int-to-ptr,cppcoreguidelines-pro-type-reinterpret-cast)
    madvise(reinterpret_cast<void*>(mark_), last - mark_, MADV_DONTNEED);
    mark_ = last;
  }

 private:
  static std::uintptr_t PageSize() {
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
  }
  static std::uintptr_t Address(const void* p) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): page arithmetic on an address.
    return reinterpret_cast<std::uintptr_t>(p);
  }
  static std::uintptr_t RoundUp(std::uintptr_t a) {
    return (a + PageSize() - 1) & ~(PageSize() - 1);
  }

  std::uintptr_t mark_;  // the first page not given back
};

}  // namespace

Text FromUtf16(std::u16string_view utf16) {
  const Extent extent = Measure(utf16);
  utf16 = utf16.substr(0, extent.length);
  if (extent.nonAscii == 0) return Text(std::string(utf16.begin(), utf16.end()));

  BmpCodePage& codePage = ThreadBmpCodePage();
  std::string out(RoomFor(extent, codePage), '\0');
  char* const target = ConvertUnits(utf16, codePage, out.data(), out.data() + out.size());
  if (target == nullptr) return {};
  out.resize(static_cast<std::size_t>(target - out.data()));
  return Text(std::move(out));
}

Text FromUtf16(std::u16string&& utf16) {
  if (utf16.size() < kGiveBackFromUnits) {
    Text text = FromUtf16(std::u16string_view(utf16));
    std::u16string().swap(utf16);
    return text;
  }
  // A large text is converted a piece at a time into room that is reserved but written only as
  // the pieces fill it, and each piece's units are given back once converted: the text and its
  // result together hold little more memory than the text alone did. Each piece is read twice
  // while it is in the cache, the text never as a whole. The room is what any unit can take (two
  // bytes), which costs nothing where it is not written; a U+0000 gives a zero byte, where the
  // text ends (Text cuts it there).
  const std::u16string_view units(utf16);
  BmpCodePage& codePage = ThreadBmpCodePage();
  const std::size_t room = 2 * units.size();
  std::string out;
  out.reserve(room);
  PagesGivenBack givenBack(units.data());
  std::size_t pieceUnits = kFirstPieceUnits;
  for (std::size_t start = 0; start < units.size();) {
    std::size_t stop = std::min(units.size(), start + pieceUnits);
    pieceUnits = std::min(kPieceUnits, 2 * pieceUnits);
    // A surrogate pair is one character: a piece never ends between its two units.
    while (stop < units.size() && IsSurrogate(units[stop - 1])) ++stop;
    const std::u16string_view piece = units.substr(start, stop - start);
    const std::size_t written = out.size();
    // Room for the piece only; it is within what was reserved, so the result never moves.
    out.resize(written + 2 * piece.size());
    char* const target =
        ConvertUnits(piece, codePage, out.data() + written, out.data() + out.size());
    if (target == nullptr) {
      std::u16string().swap(utf16);
      return {};
    }
    out.resize(static_cast<std::size_t>(target - out.data()));
    if (std::string_view(out).find('\0', written) != std::string_view::npos) break;
    givenBack.Upto(piece.data() + piece.size());
    start = stop;
  }
  std::u16string().swap(utf16);
  return Text(std::move(out));
}

std::string ToUtf8(const Text& text) {
  if (IsAscii(text.bytes())) return std::string(text.bytes());
  const std::u16string utf16 = ToUtf16(text);
  std::string out(utf16.size() * 3, '\0');
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written, utf16.data(),
                     static_cast<int32_t>(utf16.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  out.resize(static_cast<std::size_t>(written));
  return out;
}

Text FromUtf8(std::string_view utf8) {
  if (IsAscii(utf8)) return Text(utf8);
  // Every UTF-8 byte gives at most one UTF-16 unit; invalid sequences become U+FFFD, then "?".
  std::u16string utf16(utf8.size(), u'\0');
  int32_t written = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &written, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) return {};
  utf16.resize(static_cast<std::size_t>(written));
  return FromUtf16(utf16);
}

}  // namespace kelvaro
