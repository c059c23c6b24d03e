// The ProgIDs the system creates the platform's automation objects by; the class registry matches
// them without regard to letter case. Header only, so that code creating or standing in for an
// object needs no link to the library that implements it.
#pragma once

#include <string_view>

namespace kelvaro::platform {

// The HTTP request object (platform/request/WinHttpRequest.h).
inline constexpr std::string_view kWinHttpRequestProgId = "WinHttp.WinHttpRequest.5.1";

// The charset stream (platform/stream/CharsetStream.h).
inline constexpr std::string_view kCharsetStreamProgId = "adodb.stream";

}  // namespace kelvaro::platform
