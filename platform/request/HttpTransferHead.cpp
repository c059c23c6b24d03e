#include "platform/request/HttpTransferHead.h"

#include <algorithm>

#include "text/AsciiCase.h"

namespace kelvaro::platform {

namespace {

bool StartsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         EqualsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

std::string_view Trimmed(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

constexpr std::string_view kContentLength = "Content-Length:";
constexpr std::string_view kTransferEncoding = "Transfer-Encoding:";

}  // namespace

bool IsStatusLine(std::string_view line) {
  return StartsWithIgnoringAsciiCase(line, "HTTP/");
}

HeaderFraming ReadFramingHeader(std::string_view line) {
  if (StartsWithIgnoringAsciiCase(line, kContentLength)) {
    const std::string_view value = Trimmed(line.substr(kContentLength.size()), " \t");
    const bool decimal = !value.empty() && std::all_of(value.begin(), value.end(),
                                                       [](char c) { return c >= '0' && c <= '9'; });
    return decimal ? HeaderFraming::kOther : HeaderFraming::kMalformedLength;
  }
  if (StartsWithIgnoringAsciiCase(line, kTransferEncoding)) {
    std::string_view list = line.substr(kTransferEncoding.size());
    while (!list.empty()) {
      const std::size_t comma = list.find(',');
      const std::string_view coding = Trimmed(list.substr(0, comma), " \t\r\n\v\f");
      if (EqualsIgnoringAsciiCase(coding, "chunked")) return HeaderFraming::kChunked;
      if (comma == std::string_view::npos) break;
      list.remove_prefix(comma + 1);
    }
  }
  return HeaderFraming::kOther;
}

}  // namespace kelvaro::platform
