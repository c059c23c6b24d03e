// The options of the request object's indexed Option property, named and numbered as the platform
// documents its WinHttpRequestOption enumeration, and the one table that says of each its kind,
// its default and what it does here. The object (RequestOptions.h), the HTTP client and the tests
// all read it. Header only: a caller that sets an option needs no link to the request object.
//
// Quotations are from the platform's documentation of the enumeration. Where it is silent the
// behaviour stays as it was and is stated below: the "stored only" options, the ranges refused,
// what a false EscapePercentInURL does, what reading SelectCertificate gives, and the refusal of
// unknown bits in SslErrorIgnoreFlags and SecureProtocols. The same holds for the rest of the
// object (WinHttpRequest.h): 12019 for calls while an asynchronous request runs and for response
// reads after an aborted request or a failure already raised; request header values other than
// Referer go out as UTF-8 (RequestHeaderValue.h); a byte order mark still decides ResponseText's
// charset before Content-Type does (Charsets.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kelvaro::platform {

enum class RequestOption : std::int32_t {
  UserAgentString = 0,
  URL = 1,
  URLCodePage = 2,
  EscapePercentInURL = 3,
  SslErrorIgnoreFlags = 4,
  SelectCertificate = 5,
  EnableRedirects = 6,
  UrlEscapeDisable = 7,
  UrlEscapeDisableQuery = 8,
  SecureProtocols = 9,
  EnableTracing = 10,
  RevertImpersonationOverSsl = 11,
  EnableHttpsToHttpRedirects = 12,
  EnablePassportAuthentication = 13,
  MaxAutomaticRedirects = 14,
  MaxResponseHeaderSize = 15,
  MaxResponseDrainSize = 16,
  EnableHttp1_1 = 17,
  EnableCertificateRevocationCheck = 18,
};

inline constexpr std::int32_t kRequestOptionCount = 19;

// The number a caller passes to the Option property.
constexpr std::int32_t OptionIndex(RequestOption option) {
  return static_cast<std::int32_t>(option);
}

// SslErrorIgnoreFlags flags, named as the platform names them.
inline constexpr std::int32_t kSslErrorFlagUnknownCA = 0x0100;
inline constexpr std::int32_t kSslErrorFlagCertWrongUsage = 0x0200;
inline constexpr std::int32_t kSslErrorFlagCertCNInvalid = 0x1000;
inline constexpr std::int32_t kSslErrorFlagCertDateInvalid = 0x2000;

// SecureProtocols flags, named as the platform names them (version numbers as written there).
// NOLINTBEGIN(readability-identifier-naming)
inline constexpr std::int32_t kSecureProtocolSsl2 = 0x0008;
inline constexpr std::int32_t kSecureProtocolSsl3 = 0x0020;
inline constexpr std::int32_t kSecureProtocolTls1 = 0x0080;
inline constexpr std::int32_t kSecureProtocolTls1_1 = 0x0200;
inline constexpr std::int32_t kSecureProtocolTls1_2 = 0x0800;
inline constexpr std::int32_t kSecureProtocolTls1_3 = 0x2000;
// NOLINTEND(readability-identifier-naming)

inline constexpr char16_t kDefaultUserAgent[] =
    u"Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";

// Reading gives an Int32, Bool or String variant by the kind. Writing coerces the value to the
// kind (a value that does not convert fails with the TypeMismatch outcome); an unknown index, a
// write to a ReadOnlyString, an out-of-range value or an unknown code page fails with error
// kInvalidParameter, leaving the option unchanged.
enum class OptionKind { String, ReadOnlyString, Int32, Bool };

struct RequestOptionInfo {
  RequestOption option;
  std::string_view name;
  OptionKind kind;
  std::int32_t defaultNumber;       // Int32 and Bool (0 or 1) options
  std::u16string_view defaultText;  // String options
  std::string_view effect;          // what the option does here, in short
};

inline constexpr std::array<RequestOptionInfo, kRequestOptionCount> kRequestOptions = {{
    // Sent as User-Agent unless a User-Agent request header is set. A text holding a control
    // character is refused.
    {RequestOption::UserAgentString, "UserAgentString", OptionKind::String, 0, kDefaultUserAgent,
     "the User-Agent sent"},
    // The URL of the final response, else the URL of Open, else "".
    {RequestOption::URL, "URL", OptionKind::ReadOnlyString, 0, u"", "the URL, read only"},
    // The code page the next Open converts the URL to; only code pages the converter knows are
    // accepted.
    {RequestOption::URLCodePage, "URLCodePage", OptionKind::Int32, 65001, u"",
     "the code page of the URL"},
    // "The default value of this option is VARIANT_TRUE which specifies all unsafe American
    // National Standards Institute (ANSI) characters except the percent symbol are converted to
    // an escape sequence." True: every "%" of path and query is kept as written; false: every
    // "%" is escaped as %25 as well (next Open).
    {RequestOption::EscapePercentInURL, "EscapePercentInURL", OptionKind::Bool, 1, u"",
     "false escapes every % of the URL"},
    // The server certificate errors let pass, each flag waiving its own check only
    // (CertificateChecks.h): 0x0100 "Unknown certification authority (CA) or untrusted root",
    // 0x0200 "Wrong usage", 0x1000 "Invalid common name (CN)" (the host name check; no other flag
    // turns it off), 0x2000 "Invalid date or certificate expired" (expired or not yet valid).
    // Other bits are refused.
    {RequestOption::SslErrorIgnoreFlags, "SslErrorIgnoreFlags", OptionKind::Int32, 0, u"",
     "the certificate errors let pass"},
    // "the location, certificate store, and subject of a client certificate delimited with
    // backslashes", e.g. "CURRENT_USER\MY\Kelvaro Client". Any text is accepted and read back as
    // written. There is no certificate store here to look it up in, so the text selects nothing:
    // the client certificate sent is the PEM file named by SetClientCertificate, whatever this
    // option holds.
    {RequestOption::SelectCertificate, "SelectCertificate", OptionKind::String, 0, u"",
     "stored only"},
    // Redirects are followed.
    {RequestOption::EnableRedirects, "EnableRedirects", OptionKind::Bool, 1, u"",
     "redirects are followed"},
    // "The default value of this option is VARIANT_TRUE, which specifies that characters in the
    // path and query are converted." True: bytes above 0x7F and " < > in path and query are
    // escaped; false: path and query keep them (next Open); libcurl still escapes bytes above
    // 0x7F in the path, as %xx in lower case.
    {RequestOption::UrlEscapeDisable, "UrlEscapeDisable", OptionKind::Bool, 1, u"",
     "path and query are escaped"},
    // The same for the query alone ("VARIANT_TRUE, which specifies that characters in the query
    // are converted"); false keeps them in the query.
    {RequestOption::UrlEscapeDisableQuery, "UrlEscapeDisableQuery", OptionKind::Bool, 1, u"",
     "the query is escaped"},
    // The TLS versions allowed, as the platform's flags above; every version from the lowest to
    // the highest set bit is allowed. The value read back by default, 0x2A80, stands for TLS 1.0,
    // 1.1, 1.2 and 1.3, the versions this object asks the TLS library for. (The platform documents
    // 0x0028, SSL 2.0 and SSL 3.0, as its default; neither is offered here.) The TLS library may
    // still refuse versions its own configuration forbids (OpenSSL 3 at its default security
    // level refuses TLS 1.0 and 1.1), so a server that speaks only those fails with 12175. SSL 2
    // and SSL 3 are accepted but never offered; with no TLS bit, every https request fails. Other
    // bits are refused.
    {RequestOption::SecureProtocols, "SecureProtocols", OptionKind::Int32,
     kSecureProtocolTls1 | kSecureProtocolTls1_1 | kSecureProtocolTls1_2 | kSecureProtocolTls1_3,
     u"", "the TLS versions allowed"},
    {RequestOption::EnableTracing, "EnableTracing", OptionKind::Bool, 0, u"", "stored only"},
    // There is no impersonation here.
    {RequestOption::RevertImpersonationOverSsl, "RevertImpersonationOverSsl", OptionKind::Bool, 1,
     u"", "stored only"},
    // A redirect from https to http is followed; when false, its 3xx answer is the final
    // response.
    {RequestOption::EnableHttpsToHttpRedirects, "EnableHttpsToHttpRedirects", OptionKind::Bool, 0,
     u"", "redirects from https to http are followed"},
    {RequestOption::EnablePassportAuthentication, "EnablePassportAuthentication", OptionKind::Bool,
     0, u"", "stored only"},
    // Redirects followed at most; 0 or more.
    {RequestOption::MaxAutomaticRedirects, "MaxAutomaticRedirects", OptionKind::Int32, 10, u"",
     "redirects followed at most"},
    // Bytes one response's header section may hold; above 0.
    {RequestOption::MaxResponseHeaderSize, "MaxResponseHeaderSize", OptionKind::Int32, 64 * 1024,
     u"", "bytes of one response header section at most"},
    // Above 0; the bodies of redirect answers are read under the response body cap instead.
    {RequestOption::MaxResponseDrainSize, "MaxResponseDrainSize", OptionKind::Int32, 1024 * 1024,
     u"", "stored only"},
    // HTTP/1.1, else HTTP/1.0.
    {RequestOption::EnableHttp1_1, "EnableHttp1_1", OptionKind::Bool, 1, u"",
     "HTTP/1.1, else HTTP/1.0"},
    // The TLS library checks no revocation lists here.
    {RequestOption::EnableCertificateRevocationCheck, "EnableCertificateRevocationCheck",
     OptionKind::Bool, 0, u"", "stored only"},
}};

// The row of `option`.
constexpr const RequestOptionInfo& InfoOf(RequestOption option) {
  return kRequestOptions[static_cast<std::size_t>(option)];
}

// The row of option number `index`; nullptr for an index that names no option.
constexpr const RequestOptionInfo* FindRequestOption(std::int32_t index) {
  if (index < 0 || index >= kRequestOptionCount) return nullptr;
  return &kRequestOptions[static_cast<std::size_t>(index)];
}

namespace request_option_detail {
constexpr bool RowsInOptionOrder() {
  for (std::size_t i = 0; i < kRequestOptions.size(); ++i) {
    if (static_cast<std::size_t>(kRequestOptions[i].option) != i) return false;
  }
  return true;
}
}  // namespace request_option_detail
static_assert(request_option_detail::RowsInOptionOrder(), "kRequestOptions is indexed by option");

}  // namespace kelvaro::platform
