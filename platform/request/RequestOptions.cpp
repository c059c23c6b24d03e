#include "platform/request/RequestOptions.h"

#include <algorithm>

#include "platform/automation/AutomationObject.h"
#include "platform/automation/Coercion.h"
#include "platform/request/Charsets.h"
#include "platform/request/RaiseWinHttpError.h"
#include "platform/request/WinHttpErrors.h"

namespace kelvaro::platform {

namespace {

constexpr std::int32_t kIgnorableSslErrors = kSslErrorFlagUnknownCA | kSslErrorFlagCertWrongUsage |
                                             kSslErrorFlagCertCNInvalid |
                                             kSslErrorFlagCertDateInvalid;
constexpr std::int32_t kKnownProtocols = kSecureProtocolSsl2 | kSecureProtocolSsl3 |
                                         kSecureProtocolTls1 | kSecureProtocolTls1_1 |
                                         kSecureProtocolTls1_2 | kSecureProtocolTls1_3;

// The content of `value` (known to be of type T), or T's empty value.
template <typename T>
T ContentOr(const T* content) {
  return content != nullptr ? *content : T{};
}

Variant Converted(const Variant& value, ValueKind kind) {
  Variant out;
  const CallOutcome outcome = ConvertVariant(value, kind, out);
  if (outcome != CallOutcome::Success) throw AutomationError::WithOutcome(outcome);
  return out;
}

const RequestOptionInfo& InfoOrRefuse(std::int32_t index) {
  const RequestOptionInfo* info = FindRequestOption(index);
  if (info == nullptr) winhttp::Raise(winhttp::kInvalidParameter);
  return *info;
}

bool ValidNumber(RequestOption option, std::int32_t value) {
  switch (option) {
    case RequestOption::URLCodePage:
      return IcuNameForCodePage(value).has_value();
    case RequestOption::SslErrorIgnoreFlags:
      return (value & ~kIgnorableSslErrors) == 0;
    case RequestOption::SecureProtocols:
      return (value & ~kKnownProtocols) == 0;
    case RequestOption::MaxAutomaticRedirects:
      return value >= 0;
    case RequestOption::MaxResponseHeaderSize:
    case RequestOption::MaxResponseDrainSize:
      return value > 0;
    default:
      return true;
  }
}

bool ValidString(RequestOption option, const std::u16string& value) {
  if (option != RequestOption::UserAgentString) return true;
  return std::none_of(value.begin(), value.end(), [](char16_t c) { return c < 0x20 || c == 0x7F; });
}

Variant DefaultValue(const RequestOptionInfo& info) {
  switch (info.kind) {
    case OptionKind::String:
      return Variant(std::u16string(info.defaultText));
    case OptionKind::Int32:
      return Variant(info.defaultNumber);
    case OptionKind::Bool:
      return Variant(info.defaultNumber != 0);
    case OptionKind::ReadOnlyString:
      break;
  }
  return Variant();
}

}  // namespace

RequestOptions::RequestOptions() {
  for (const RequestOptionInfo& info : kRequestOptions) {
    values_[static_cast<std::size_t>(info.option)] = DefaultValue(info);
  }
}

std::int32_t RequestOptions::Number(RequestOption option) const {
  return ContentOr(values_[static_cast<std::size_t>(option)].IfInt32());
}

bool RequestOptions::Flag(RequestOption option) const {
  return ContentOr(values_[static_cast<std::size_t>(option)].IfBool());
}

const std::u16string& RequestOptions::String(RequestOption option) const {
  static const std::u16string kNone;
  const std::u16string* text = values_[static_cast<std::size_t>(option)].IfString();
  return text != nullptr ? *text : kNone;
}

Variant RequestOptions::Get(std::int32_t index, const std::string& url) const {
  const RequestOptionInfo& info = InfoOrRefuse(index);
  if (info.kind == OptionKind::ReadOnlyString) return Variant(DecodeHeaderText(url));
  return values_[static_cast<std::size_t>(index)];
}

void RequestOptions::Put(std::int32_t index, const Variant& value) {
  const RequestOptionInfo& info = InfoOrRefuse(index);
  Variant converted;
  switch (info.kind) {
    case OptionKind::ReadOnlyString:
      winhttp::Raise(winhttp::kInvalidParameter);
    case OptionKind::String: {
      std::u16string text = ContentOr(Converted(value, ValueKind::String).IfString());
      if (!ValidString(info.option, text)) winhttp::Raise(winhttp::kInvalidParameter);
      converted = Variant(std::move(text));
      break;
    }
    case OptionKind::Int32: {
      const std::int32_t number = ContentOr(Converted(value, ValueKind::Int32).IfInt32());
      if (!ValidNumber(info.option, number)) winhttp::Raise(winhttp::kInvalidParameter);
      converted = Variant(number);
      break;
    }
    case OptionKind::Bool:
      converted = Variant(ContentOr(Converted(value, ValueKind::Bool).IfBool()));
      break;
  }
  values_[static_cast<std::size_t>(index)] = std::move(converted);
}

CertificateChecks RequestOptions::certificateChecks() const {
  const std::int32_t flags = Number(RequestOption::SslErrorIgnoreFlags);
  CertificateChecks checks;
  checks.ignoreUnknownAuthority = (flags & kSslErrorFlagUnknownCA) != 0;
  checks.ignoreWrongUsage = (flags & kSslErrorFlagCertWrongUsage) != 0;
  checks.ignoreInvalidName = (flags & kSslErrorFlagCertCNInvalid) != 0;
  checks.ignoreInvalidDate = (flags & kSslErrorFlagCertDateInvalid) != 0;
  return checks;
}

TlsVersions RequestOptions::tlsVersions() const {
  const std::int32_t flags = Number(RequestOption::SecureProtocols);
  TlsVersions versions{14, 9};  // none allowed unless a TLS bit is set
  const std::pair<std::int32_t, int> bits[] = {{kSecureProtocolTls1, 10},
                                               {kSecureProtocolTls1_1, 11},
                                               {kSecureProtocolTls1_2, 12},
                                               {kSecureProtocolTls1_3, 13}};
  for (const auto& [bit, version] : bits) {
    if ((flags & bit) == 0) continue;
    versions.lowest = std::min(versions.lowest, version);
    versions.highest = std::max(versions.highest, version);
  }
  return versions;
}

}  // namespace kelvaro::platform
