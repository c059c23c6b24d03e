#include "platform/request/WinHttpRequest.h"

#include <algorithm>
#include <chrono>
#include <string_view>

#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Coercion.h"
#include "platform/request/Charsets.h"
#include "platform/request/RaiseWinHttpError.h"
#include "platform/request/RequestHeaderValue.h"
#include "platform/request/ResponseHeaders.h"
#include "platform/request/WinHttpErrors.h"
#include "text/AsciiCase.h"

namespace kelvaro::platform {

namespace {

using winhttp::Raise;

// tchar of HTTP: the characters a method or header name may consist of.
bool IsTokenChar(char16_t c) {
  if (c >= u'0' && c <= u'9') return true;
  if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) return true;
  return std::u16string_view(u"!#$%&'*+-.^_`|~").find(c) != std::u16string_view::npos;
}

bool IsToken(std::u16string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

std::u16string_view TrimmedSpaces(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u" \t");
  if (first == std::u16string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(u" \t") - first + 1);
}

// A String argument, read in place.
std::u16string_view StringArgument(const Arguments& arguments, std::size_t index) {
  const std::u16string* text = arguments.Value(index).IfString();
  return text != nullptr ? std::u16string_view(*text) : std::u16string_view();
}

// The content of `value` (known to be of type T), or T's empty value.
template <typename T>
T ContentOr(const T* content) {
  return content != nullptr ? *content : T{};
}

// The content of an optional Variant argument converted to `kind`; std::nullopt when it was not
// given or is empty. A content that does not convert fails the call with its outcome.
std::optional<Variant> OptionalAs(const Arguments& arguments, std::size_t index, ValueKind kind) {
  if (!arguments.Given(index) || arguments.Value(index).IsEmpty()) return std::nullopt;
  Variant out;
  const CallOutcome outcome = ConvertVariant(arguments.Value(index), kind, out);
  if (outcome != CallOutcome::Success) throw AutomationError::WithOutcome(outcome);
  return out;
}

std::string OptionalUtf8(const Arguments& arguments, std::size_t index) {
  const std::optional<Variant> text = OptionalAs(arguments, index, ValueKind::String);
  return text ? ToUtf8(ContentOr(text->IfString())) : std::string();
}

// GET and HEAD (any letter case) never carry a request body.
bool MethodTakesBody(std::string_view method) {
  return !EqualsIgnoringAsciiCase(method, "GET") && !EqualsIgnoringAsciiCase(method, "HEAD");
}

std::chrono::milliseconds TimeoutSetting(std::int32_t value) {
  return std::chrono::milliseconds(value <= 0 ? 0 : value);
}

}  // namespace

void WinHttpRequest::Open(const Arguments& arguments) {
  const std::u16string_view method = StringArgument(arguments, 0);
  const std::u16string_view url = StringArgument(arguments, 1);
  const std::optional<Variant> async = OptionalAs(arguments, 2, ValueKind::Bool);

  // Whatever happens below, the previous request is over.
  transfer_.reset();
  response_ = TransferResponse{};
  body_ = SharedBytes();
  failedError_ = 0;
  headers_.clear();
  serverCredentials_.reset();
  proxyCredentials_.reset();
  state_ = State::Created;
  sent_ = false;

  if (!IsToken(method)) Raise(winhttp::kInvalidParameter);
  const std::optional<std::string> codePage = IcuNameForCodePage(options_.urlCodePage());
  const std::optional<std::string> urlBytes =
      codePage ? EncodeCharset(url, *codePage) : std::nullopt;
  if (!urlBytes) Raise(winhttp::kInvalidUrl);
  const UrlEscaping escaping{options_.escapePath(), options_.escapeQuery(),
                             options_.escapePercent()};
  RequestUrlResult prepared = PrepareRequestUrl(*urlBytes, escaping);
  if (prepared.error != 0) Raise(prepared.error);

  method_ = ToUtf8(method);
  url_ = std::move(prepared.url);
  async_ = async && ContentOr(async->IfBool());
  state_ = State::Opened;
}

void WinHttpRequest::SetRequestHeader(const Arguments& arguments) {
  RequireOpenAndIdle();
  const std::u16string_view name = StringArgument(arguments, 0);
  const std::u16string_view value = TrimmedSpaces(StringArgument(arguments, 1));
  const bool controlInValue = std::any_of(
      value.begin(), value.end(), [](char16_t c) { return (c < 0x20 && c != u'\t') || c == 0x7F; });
  if (!IsToken(name) || controlInValue) Raise(winhttp::kInvalidHeader);

  std::string nameBytes = ToUtf8(name);
  std::string valueBytes = RequestHeaderValueBytes(
      nameBytes, value, IcuNameForCodePage(options_.urlCodePage()).value_or("UTF-8"));
  const auto existing = std::find_if(headers_.begin(), headers_.end(), [&](const auto& header) {
    return EqualsIgnoringAsciiCase(header.first, nameBytes);
  });
  if (existing == headers_.end()) {
    if (!valueBytes.empty()) headers_.emplace_back(std::move(nameBytes), std::move(valueBytes));
  } else if (valueBytes.empty()) {
    headers_.erase(existing);
  } else {
    existing->second = std::move(valueBytes);
  }
}

void WinHttpRequest::Send(const Arguments& arguments) {
  RequireOpenAndIdle();
  std::vector<std::uint8_t> body;
  const Variant& given = arguments.Value(0);
  if (!MethodTakesBody(method_)) {
    // "If the HTTP verb of the object's Open is "GET", this method sends the request without
    // Body, even if it is provided by the calling application." (Send method, Remarks.) A body
    // given for HEAD is dropped the same way. Whatever was given is not even converted.
  } else if (const Bytes* bytes = given.IfBytes()) {
    body = *bytes;
  } else if (const std::optional<Variant> text = OptionalAs(arguments, 0, ValueKind::String)) {
    const std::string utf8 = ToUtf8(ContentOr(text->IfString()));
    body.assign(utf8.begin(), utf8.end());
  }

  response_ = TransferResponse{};
  body_ = SharedBytes();
  failedError_ = 0;
  state_ = State::Opened;
  sent_ = true;
  TransferRequest request = BuildTransferRequest();
  request.body = std::move(body);
  if (!connections_.multi || !connections_.easy) {
    connections_ = {CurlMulti::Create(), CurlEasy::Create()};
  }
  // Without handles (out of memory) the transfer tries to make its own.
  const bool kept = connections_.multi && connections_.easy;
  transfer_ = std::make_unique<HttpTransfer>(std::move(request), kept ? &connections_ : nullptr);
  state_ = State::Sending;
  if (async_) {
    Advance(TransferClock::now());
    return;
  }
  Advance(std::nullopt);
  if (failedError_ != 0) {
    const std::int32_t error = failedError_;
    failedError_ = 0;
    Raise(error);
  }
}

bool WinHttpRequest::WaitForResponse(const Arguments& arguments) {
  std::optional<TransferClock::time_point> until;
  if (const std::optional<Variant> timeout = OptionalAs(arguments, 0, ValueKind::Double)) {
    const double seconds = ContentOr(timeout->IfDouble());
    if (seconds < 0 && seconds != -1) Raise(winhttp::kInvalidParameter);
    // Beyond about three years a limit means as little as none.
    if (seconds >= 0 && seconds < 1e8) {
      until = TransferClock::now() + std::chrono::duration_cast<TransferClock::duration>(
                                         std::chrono::duration<double>(seconds));
    }
  }
  Advance(until);
  if (state_ == State::Sending) return false;
  RequireResponse();
  return true;
}

void WinHttpRequest::Abort() {
  if (state_ != State::Sending) return;
  transfer_.reset();
  state_ = State::Opened;
}

void WinHttpRequest::SetTimeouts(const Arguments& arguments) {
  for (std::size_t i = 0; i < 4; ++i) {
    if (arguments.Int32(i) < -1) Raise(winhttp::kInvalidParameter);
  }
  timeouts_ =
      TransferTimeouts{TimeoutSetting(arguments.Int32(0)), TimeoutSetting(arguments.Int32(1)),
                       TimeoutSetting(arguments.Int32(2)), TimeoutSetting(arguments.Int32(3))};
}

void WinHttpRequest::SetProxy(const Arguments& arguments) {
  const std::int32_t setting = arguments.Int32(0);
  if (setting < 0 || setting > 2) Raise(winhttp::kInvalidParameter);
  ProxySettings settings{setting, OptionalUtf8(arguments, 1), OptionalUtf8(arguments, 2)};
  proxy_ = std::move(settings);
}

void WinHttpRequest::SetCredentials(const Arguments& arguments) {
  RequireOpenAndIdle();
  const std::int32_t flags = arguments.Int32(2);
  if (flags != 0 && flags != 1) Raise(winhttp::kInvalidParameter);
  TransferCredentials credentials{ToUtf8(arguments.String(0)), ToUtf8(arguments.String(1))};
  (flags == 0 ? serverCredentials_ : proxyCredentials_) = std::move(credentials);
}

std::u16string WinHttpRequest::GetResponseHeader(const Arguments& arguments) {
  const TransferResponse& response = RequireResponse();
  const std::optional<std::string_view> value =
      FindHeaderValue(response.headers, ToUtf8(arguments.String(0)));
  if (!value) Raise(winhttp::kHeaderNotFound);
  return DecodeHeaderText(*value);
}

TransferRequest WinHttpRequest::BuildTransferRequest() const {
  TransferRequest request;
  request.method = method_;
  request.url = url_;
  request.headers = headers_;
  request.userAgent = ToUtf8(options_.userAgent());
  request.timeouts = timeouts_;
  request.proxy = proxy_;
  request.followRedirects = options_.redirects();
  request.maxRedirects = options_.maxRedirects();
  request.allowHttpsToHttpRedirects = options_.httpsToHttpRedirects();
  request.maxHeaderBytes = static_cast<std::size_t>(options_.maxHeaderSize());
  request.maxBodyBytes = kMaxResponseBodyBytes;
  request.serverCredentials = serverCredentials_;
  request.proxyCredentials = proxyCredentials_;
  request.clientCertificateFile = clientCertificate_;
  request.verifyPeer = true;
  request.verifyHost = options_.verifyHost();
  request.certificateChecks = options_.certificateChecks();
  request.certificateChecks.authoritiesFile = certificateAuthorities_;
  request.tls = options_.tlsVersions();
  request.http11 = options_.http11();
  return request;
}

void WinHttpRequest::Advance(std::optional<TransferClock::time_point> until) {
  if (state_ != State::Sending || !transfer_) return;
  if (!transfer_->Drive(until)) return;
  if (transfer_->error() == 0) {
    response_ = transfer_->TakeResponse();
    body_ = SharedBytes(std::move(response_.body));
    state_ = State::Completed;
  } else {
    failedError_ = transfer_->error();
    state_ = State::Opened;
  }
  transfer_.reset();
}

void WinHttpRequest::RequireOpenAndIdle() const {
  if (state_ == State::Created) Raise(winhttp::kCannotCallBeforeOpen);
  if (state_ == State::Sending) Raise(winhttp::kIncorrectHandleState);
}

const TransferResponse& WinHttpRequest::RequireResponse() {
  if (state_ == State::Sending) Raise(winhttp::kPending);
  if (failedError_ != 0) {
    const std::int32_t error = failedError_;
    failedError_ = 0;
    Raise(error);
  }
  if (state_ == State::Completed) return response_;
  // Nothing sent since the last Open (or no Open at all); otherwise the request was aborted or
  // its failure has been raised already.
  Raise(sent_ ? winhttp::kIncorrectHandleState : winhttp::kCannotCallBeforeSend);
}

void RegisterWinHttpRequestClass() {
  RegisterClass(kWinHttpRequestProgId, [] { return std::make_shared<WinHttpRequest>(); });
}

}  // namespace kelvaro::platform
