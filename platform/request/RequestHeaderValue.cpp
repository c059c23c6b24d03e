#include "platform/request/RequestHeaderValue.h"

#include <optional>

#include "platform/request/Charsets.h"
#include "text/AsciiCase.h"

namespace kelvaro::platform {

namespace {

bool NeedsUriEscape(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '<' || byte == '>';
}

// The bytes between two escaped ones go over in one piece.
std::string UriEscaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  std::size_t kept = 0;  // start of the bytes not yet appended
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!NeedsUriEscape(byte)) continue;
    out.append(bytes.substr(kept, i - kept));
    const char escaped[] = {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
    out.append(escaped, sizeof escaped);
    kept = i + 1;
  }
  out.append(bytes.substr(kept));
  return out;
}

}  // namespace

std::string RequestHeaderValueBytes(std::string_view name, std::u16string_view value,
                                    const std::string& urlCharset) {
  if (!EqualsIgnoringAsciiCase(name, "Referer")) return ToUtf8(value);
  const std::optional<std::string> bytes = EncodeCharset(value, urlCharset);
  return UriEscaped(bytes ? *bytes : ToUtf8(value));
}

}  // namespace kelvaro::platform
