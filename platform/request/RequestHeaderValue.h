// The bytes a request header's value goes out as, for the request object's SetRequestHeader.
//
// The object's documentation says of SetRequestHeader: "The name and value of request headers
// added with this method are validated. Headers must be well formed. For more information about
// valid HTTP headers, see RFC 2616." RFC 2616 defines the Referer value as a URI
// (Referer = "Referer" ":" ( absoluteURI | relativeURI ), section 14.36), and a URI holds ASCII
// only: a character outside it, and the space, travel as "%" and two hex digits of each of its
// bytes (RFC 2396, section 2.4). So:
//  - Referer: the value is converted to the URL code page (URLCodePage, as Open converts the URL)
//    and escaped the way Open escapes path and query by default: control bytes, the space, bytes
//    above 0x7F and  " < >  become %XX (upper-case hex); everything else, "%" included, is kept.
//    A URL holding Chinese text thus goes out in the same bytes as in the request line, and a
//    strict server accepts it.
//  - Every other header: the value's UTF-8 bytes, as before (the documentation does not say how
//    other values outside ASCII are sent).
// The caller has already refused values holding control characters other than tab.
#pragma once

#include <string>
#include <string_view>

namespace kelvaro::platform {

// `urlCharset`: the ICU name of the URL code page; when ICU cannot convert to it, UTF-8 is used.
std::string RequestHeaderValueBytes(std::string_view name, std::u16string_view value,
                                    const std::string& urlCharset);

}  // namespace kelvaro::platform
