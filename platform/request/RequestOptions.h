// The settings behind the request object's indexed Option property: one value per option of
// RequestOption.h, which states each option's kind, default and effect.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/automation/Variant.h"
#include "platform/request/HttpTransfer.h"
#include "platform/request/RequestOption.h"

namespace kelvaro::platform {

class RequestOptions {
 public:
  // Every option at its default.
  RequestOptions();

  // Option number `index` as a variant of its kind; `url` is the value URL shows. Throws
  // AutomationError (kInvalidParameter) for an index that names no option.
  Variant Get(std::int32_t index, const std::string& url) const;
  // Writes option number `index` by the rules of RequestOption.h; throws AutomationError on
  // refusal, leaving the option unchanged.
  void Put(std::int32_t index, const Variant& value);

  // The value of an Int32, Bool or String option.
  std::int32_t Number(RequestOption option) const;
  bool Flag(RequestOption option) const;
  const std::u16string& String(RequestOption option) const;

  const std::u16string& userAgent() const { return String(RequestOption::UserAgentString); }
  std::int32_t urlCodePage() const { return Number(RequestOption::URLCodePage); }
  // True when every "%" of the URL is escaped: EscapePercentInURL false.
  bool escapePercent() const { return !Flag(RequestOption::EscapePercentInURL); }
  bool redirects() const { return Flag(RequestOption::EnableRedirects); }
  bool escapePath() const { return Flag(RequestOption::UrlEscapeDisable); }
  bool escapeQuery() const { return Flag(RequestOption::UrlEscapeDisableQuery); }
  bool httpsToHttpRedirects() const { return Flag(RequestOption::EnableHttpsToHttpRedirects); }
  std::int32_t maxRedirects() const { return Number(RequestOption::MaxAutomaticRedirects); }
  std::int32_t maxHeaderSize() const { return Number(RequestOption::MaxResponseHeaderSize); }
  bool http11() const { return Flag(RequestOption::EnableHttp1_1); }
  // SslErrorIgnoreFlags as the waivers of CertificateChecks.h (without authorities).
  CertificateChecks certificateChecks() const;
  // False when SslErrorIgnoreFlags waives the name check (kSslErrorFlagCertCNInvalid).
  bool verifyHost() const {
    return (Number(RequestOption::SslErrorIgnoreFlags) & kSslErrorFlagCertCNInvalid) == 0;
  }
  TlsVersions tlsVersions() const;

 private:
  // Indexed by option; each holds a value of its option's kind (URL's is unused).
  std::array<Variant, kRequestOptionCount> values_;
};

}  // namespace kelvaro::platform
