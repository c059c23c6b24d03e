// The settings behind the request object's indexed Option property, by option number.
// Each entry: number, name (kind, default): what it does here. Quotations are from the platform's
// documentation of its WinHttpRequestOption enumeration.
//
//  0 UserAgentString (string, kDefaultUserAgent): sent as User-Agent unless a User-Agent request
//    header is set.
//  1 URL (string, read only): the URL of the final response, else the URL of Open, else "".
//  2 URLCodePage (int, 65001): the code page the next Open converts the URL to; only code pages
//    the converter knows are accepted.
//  3 EscapePercentInURL (bool, true): "The default value of this option is VARIANT_TRUE which
//    specifies all unsafe American National Standards Institute (ANSI) characters except the
//    percent symbol are converted to an escape sequence." True: every "%" of path and query is
//    kept as written; false: every "%" is escaped as %25 as well (next Open).
//  4 SslErrorIgnoreFlags (int, 0): the server certificate errors let pass, each flag waiving its
//    own check only (CertificateChecks.h): 0x0100 "Unknown certification authority (CA) or
//    untrusted root", 0x0200 "Wrong usage", 0x1000 "Invalid common name (CN)" (the host name
//    check; no other flag turns it off), 0x2000 "Invalid date or certificate expired" (expired
//    or not yet valid). Other bits are refused.
//  5 SelectCertificate (string, ""): "the location, certificate store, and subject of a client
//    certificate delimited with backslashes", e.g. "CURRENT_USER\MY\Kelvaro Client". Any text
//    is accepted and read back as written. There is no certificate store here to look it up
//    in, so the text selects nothing: the client certificate sent is the PEM file named by
//    SetClientCertificate, whatever this option holds.
//  6 EnableRedirects (bool, true): redirects are followed.
//  7 UrlEscapeDisable (bool, true): "The default value of this option is VARIANT_TRUE, which
//    specifies that characters in the path and query are converted." True: bytes above 0x7F
//    and " < > in path and query are escaped; false: path and query keep them (next Open);
//    libcurl still escapes bytes above 0x7F in the path, as %xx in lower case.
//  8 UrlEscapeDisableQuery (bool, true): the same for the query alone ("VARIANT_TRUE, which
//    specifies that characters in the query are converted"); false keeps them in the query.
//  9 SecureProtocols (int, 0x2A80): the TLS versions allowed, as the platform's flags 0x0080
//    TLS 1.0, 0x0200 TLS 1.1, 0x0800 TLS 1.2, 0x2000 TLS 1.3; every version from the lowest to
//    the highest set bit is allowed. The value read back by default, 0x2A80, stands for TLS 1.0,
//    1.1, 1.2 and 1.3, the versions this object asks the TLS library for. (The platform
//    documents 0x0028, SSL 2.0 and SSL 3.0, as its default; neither is offered here.) The TLS
//    library may still refuse versions its own configuration forbids (OpenSSL 3 at its default
//    security level refuses TLS 1.0 and 1.1), so a server that speaks only those fails with
//    12175. 0x0008 SSL 2 and 0x0020 SSL 3 are accepted but never offered; with no TLS bit,
//    every https request fails. Other bits are refused.
// 10 EnableTracing (bool, false): stored only.
// 11 RevertImpersonationOverSsl (bool, true): stored only (there is no impersonation here).
// 12 EnableHttpsToHttpRedirects (bool, false): a redirect from https to http is followed; when
//    false, its 3xx answer is the final response.
// 13 EnablePassportAuthentication (bool, false): stored only.
// 14 MaxAutomaticRedirects (int, 10): redirects followed at most; 0 or more.
// 15 MaxResponseHeaderSize (int, 65536): bytes one response's header section may hold; above 0.
// 16 MaxResponseDrainSize (int, 1048576): stored only, above 0; the bodies of redirect answers
//    are read under the response body cap instead.
// 17 EnableHttp1_1 (bool, true): HTTP/1.1, else HTTP/1.0.
// 18 EnableCertificateRevocationCheck (bool, false): stored only; the TLS library checks no
//    revocation lists here.
//
// Reading gives an Int32, Bool or String variant as listed. Writing coerces the value to the
// option's kind (a value that does not convert fails with the TypeMismatch outcome); an unknown
// index, a write to option 1, an out-of-range value or an unknown code page fails with error
// kInvalidParameter. A user agent holding a control character is refused the same way.
//
// Where the documentation is silent the behaviour stays as it was and is stated above: the
// "stored only" options, the ranges refused, what a false option 3 does, what reading option 5
// gives, and the refusal of unknown bits in options 4 and 9. The same holds for the rest of the
// object (WinHttpRequest.h): 12019 for calls while an asynchronous request runs and for response
// reads after an aborted request or a failure already raised; request header values other than
// Referer go out as UTF-8 (RequestHeaderValue.h); a byte order mark still decides ResponseText's
// charset before Content-Type does (Charsets.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/automation/Variant.h"
#include "platform/request/HttpTransfer.h"

namespace kelvaro::platform {

// Option 4 (SslErrorIgnoreFlags) flags, named as the platform names them.
inline constexpr std::int32_t kSslErrorFlagUnknownCA = 0x0100;
inline constexpr std::int32_t kSslErrorFlagCertWrongUsage = 0x0200;
inline constexpr std::int32_t kSslErrorFlagCertCNInvalid = 0x1000;
inline constexpr std::int32_t kSslErrorFlagCertDateInvalid = 0x2000;

inline constexpr char16_t kDefaultUserAgent[] =
    u"Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)";

class RequestOptions {
 public:
  static constexpr std::int32_t kCount = 19;

  RequestOptions();

  // Option `index` as a variant; `url` is the value option 1 shows. Throws AutomationError
  // (kInvalidParameter) for an unknown index.
  Variant Get(std::int32_t index, const std::string& url) const;
  // Writes option `index` by the rules above; throws AutomationError on refusal, leaving the
  // option unchanged.
  void Put(std::int32_t index, const Variant& value);

  const std::u16string& userAgent() const { return userAgent_; }
  std::int32_t urlCodePage() const { return ints_[2]; }
  bool escapePercent() const { return !bools_[3]; }
  bool redirects() const { return bools_[6]; }
  bool escapePath() const { return bools_[7]; }
  bool escapeQuery() const { return bools_[8]; }
  bool httpsToHttpRedirects() const { return bools_[12]; }
  std::int32_t maxRedirects() const { return ints_[14]; }
  std::int32_t maxHeaderSize() const { return ints_[15]; }
  bool http11() const { return bools_[17]; }
  // Option 4 as the waivers of CertificateChecks.h (without authorities).
  CertificateChecks certificateChecks() const;
  // False when option 4 waives the name check (0x1000).
  bool verifyHost() const { return (ints_[4] & kSslErrorFlagCertCNInvalid) == 0; }
  TlsVersions tlsVersions() const;

 private:
  std::u16string userAgent_;
  std::u16string certificateSelector_;  // option 5
  // Indexed by option number; only the entries of each option's own kind are used.
  std::array<std::int32_t, kCount> ints_{};
  std::array<bool, kCount> bools_{};
};

}  // namespace kelvaro::platform
