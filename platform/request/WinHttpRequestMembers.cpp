// The request object's members by name, and each call routed to the operation it names.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/MemberIndex.h"
#include "platform/request/Charsets.h"
#include "platform/request/RaiseWinHttpError.h"
#include "platform/request/ResponseBodyStream.h"
#include "platform/request/ResponseHeaders.h"
#include "platform/request/WinHttpErrors.h"
#include "platform/request/WinHttpRequest.h"

namespace kelvaro::platform {

namespace {

enum MemberId {
  kOpen,
  kSetRequestHeader,
  kSend,
  kWaitForResponse,
  kAbort,
  kSetTimeouts,
  kSetProxy,
  kSetCredentials,
  kSetClientCertificate,
  kSetAutoLogonPolicy,
  kGetResponseHeader,
  kGetAllResponseHeaders,
  kStatus,
  kStatusText,
  kResponseText,
  kResponseBody,
  kResponseStream,
  kOptionGet,
  kOptionPut,
};

using winhttp::Raise;

// The text GetAllResponseHeaders gives: the header lines as received, each ending in CR LF, and
// then one more CR LF. "The individual headers are delimited by a carriage return and line feed
// combination (ASCII 13 and 10). The last entry is followed by two delimiters (13, 10, 13, 10)."
// (GetAllResponseHeaders method, Remarks.) A response without header lines gives "".
std::string AllHeadersText(const std::string& headerLines) {
  return headerLines.empty() ? std::string() : headerLines + "\r\n";
}

}  // namespace

std::span<const Member> WinHttpRequest::Members() const {
  using K = ValueKind;
  static const std::vector<Member> members = {
      {"Open", MemberKind::Method, {{K::String}, {K::String}, {K::Variant, true}}, K::Void, kOpen},
      {"SetRequestHeader",
       MemberKind::Method,
       {{K::String}, {K::String}},
       K::Void,
       kSetRequestHeader},
      {"Send", MemberKind::Method, {{K::Variant, true}}, K::Void, kSend},
      {"WaitForResponse", MemberKind::Method, {{K::Variant, true}}, K::Bool, kWaitForResponse},
      {"Abort", MemberKind::Method, {}, K::Void, kAbort},
      {"SetTimeouts",
       MemberKind::Method,
       {{K::Int32}, {K::Int32}, {K::Int32}, {K::Int32}},
       K::Void,
       kSetTimeouts},
      {"SetProxy",
       MemberKind::Method,
       {{K::Int32}, {K::Variant, true}, {K::Variant, true}},
       K::Void,
       kSetProxy},
      {"SetCredentials",
       MemberKind::Method,
       {{K::String}, {K::String}, {K::Int32}},
       K::Void,
       kSetCredentials},
      {"SetClientCertificate", MemberKind::Method, {{K::String}}, K::Void, kSetClientCertificate},
      {"SetAutoLogonPolicy", MemberKind::Method, {{K::Int32}}, K::Void, kSetAutoLogonPolicy},
      {"GetResponseHeader", MemberKind::Method, {{K::String}}, K::String, kGetResponseHeader},
      {"GetAllResponseHeaders", MemberKind::Method, {}, K::String, kGetAllResponseHeaders},
      {"Status", MemberKind::PropertyGet, {}, K::Int32, kStatus},
      {"StatusText", MemberKind::PropertyGet, {}, K::String, kStatusText},
      {"ResponseText", MemberKind::PropertyGet, {}, K::String, kResponseText},
      {"ResponseBody", MemberKind::PropertyGet, {}, K::Variant, kResponseBody},
      {"ResponseStream", MemberKind::PropertyGet, {}, K::Variant, kResponseStream},
      {"Option", MemberKind::PropertyGet, {{K::Int32}}, K::Variant, kOptionGet},
      {"Option", MemberKind::PropertyPut, {{K::Int32}, {K::Variant}}, K::Void, kOptionPut},
  };
  return members;
}

const MemberIndex* WinHttpRequest::Index() const {
  static const MemberIndex index(Members());
  return &index;
}

Variant WinHttpRequest::Invoke(const Member& member, const Arguments& arguments) {
  if (member.id != kOpen && member.id != kAbort) Advance(TransferClock::now());
  switch (member.id) {
    case kOpen:
      Open(arguments);
      return {};
    case kSetRequestHeader:
      SetRequestHeader(arguments);
      return {};
    case kSend:
      Send(arguments);
      return {};
    case kWaitForResponse:
      return Variant(WaitForResponse(arguments));
    case kAbort:
      Abort();
      return {};
    case kSetTimeouts:
      SetTimeouts(arguments);
      return {};
    case kSetProxy:
      SetProxy(arguments);
      return {};
    case kSetCredentials:
      SetCredentials(arguments);
      return {};
    case kSetClientCertificate:
      clientCertificate_ = ToUtf8(arguments.String(0));
      return {};
    case kSetAutoLogonPolicy: {
      const std::int32_t policy = arguments.Int32(0);
      if (policy < 0 || policy > 2) Raise(winhttp::kInvalidParameter);
      autoLogonPolicy_ = policy;
      return {};
    }
    case kGetResponseHeader:
      return Variant(GetResponseHeader(arguments));
    case kGetAllResponseHeaders:
      return Variant(DecodeHeaderText(AllHeadersText(RequireResponse().headers)));
    case kStatus:
      return Variant(static_cast<std::int32_t>(RequireResponse().status));
    case kStatusText:
      return Variant(DecodeHeaderText(RequireResponse().statusText));
    case kResponseText: {
      const TransferResponse& response = RequireResponse();
      const Bytes& bytes = body_.get();
      // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the body's bytes as char.
      const std::string_view body(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      return Variant(
          DecodeResponseText(body, FindHeaderValue(response.headers, "Content-Type").value_or("")));
    }
    case kResponseBody:
      RequireResponse();
      if (body_.empty()) return Variant();
      // The caller's array shares the body's bytes, which neither side can change.
      return Variant(body_);
    case kResponseStream:
      RequireResponse();
      return Variant(ObjectRef(std::make_shared<ResponseBodyStream>(body_)));
    case kOptionGet: {
      std::string url;
      if (state_ == State::Completed) {
        url = response_.url;
      } else if (state_ != State::Created) {
        url = url_.url;
      }
      return options_.Get(arguments.Int32(0), url);
    }
    case kOptionPut:
      options_.Put(arguments.Int32(0), arguments.Value(1));
      return {};
    default:
      break;
  }
  throw AutomationError::WithOutcome(CallOutcome::MemberNotFound);
}

}  // namespace kelvaro::platform
