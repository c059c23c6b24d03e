#include "platform/request/RequestHeaderValue.h"

#include <optional>

#include "platform/request/Charsets.h"
#include "text/AsciiCase.h"

namespace kelvaro::platform {

namespace {

bool NeedsUriEscape(unsigned char byte) {
  return byte <= 0x20 || byte >= 0x7F || byte == '"' || byte == '<' || byte == '>';
}

std::string UriEscaped(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (NeedsUriEscape(byte)) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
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
