// The lines of a response head as libcurl reads them, so that the transfer and libcurl agree on
// what an answer says: which line starts a head, and where its body ends.
#pragma once

#include <string_view>

namespace kelvaro::platform {

// True when `line` starts a response head as libcurl takes it to: "HTTP/" in any letter case.
// (libcurl reads a status line that is not upper case as HTTP/1.0 with status 200.)
bool IsStatusLine(std::string_view line);

enum class HeaderFraming {
  kOther,            // says nothing about where the body ends, or says it soundly
  kChunked,          // a Transfer-Encoding line whose list names "chunked"
  kMalformedLength,  // a Content-Length line whose value is not a decimal number
};

// What one header line (its line end removed) says about where the body ends. Both names are
// matched in any letter case and only with the colon right after them, as libcurl matches them;
// a Content-Length value may have spaces and tabs around its digits, nothing else ("0x94", "-1",
// "5, 5" and "" are malformed: libcurl would read the first as 0).
HeaderFraming ReadFramingHeader(std::string_view line);

}  // namespace kelvaro::platform
