// The request object: creation and state errors.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/WinHttpRequestFixture.h"

namespace kelvaro::platform::testing {
namespace {

TEST_F(WinHttpRequestTest, CreatedByItsProgIdInAnyLetterCase) {
  const ObjectRef other = CreateObjectByProgId("winhttp.winhttprequest.5.1");
  ASSERT_FALSE(other.IsEmpty());
  EXPECT_NE(other, request_);
  EXPECT_NE(other.As<WinHttpRequest>(), nullptr);
}

TEST_F(WinHttpRequestTest, ErrorNumbersTakeTheHResultFormOfThePlatform) {
  EXPECT_EQ(winhttp::HResultOf(winhttp::kCannotCallBeforeOpen),
            static_cast<std::int32_t>(0x80072F44));
  EXPECT_EQ(winhttp::HResultOf(winhttp::kCannotConnect), static_cast<std::int32_t>(0x80072EFD));
  EXPECT_EQ(winhttp::HResultOf(winhttp::kInvalidParameter), static_cast<std::int32_t>(0x80070057));
  EXPECT_EQ(winhttp::HResultOf(winhttp::kPending), winhttp::kPending);
  EXPECT_EQ(winhttp::HResultOf(0), 0);
}

// The object, its options and the stream it hands out refuse an argument with one and the same
// error: number, message and HRESULT form.
TEST_F(WinHttpRequestTest, EveryRefusedArgumentRaisesTheSameInvalidParameterError) {
  const ExceptionInfo invalidParameter{winhttp::kInvalidParameter, u"The parameter is incorrect.",
                                       static_cast<std::int32_t>(0x80070057)};
  CallMethod(request_, "SetAutoLogonPolicy", {3});
  EXPECT_EQ(LastCallException(), invalidParameter);
  PutProperty(request_, "Option", {kRequestOptionCount}, 1);
  EXPECT_EQ(LastCallException(), invalidParameter);

  RawServer server(AnswerWith(kOkResponse));
  Fetch(Text(server.Url("/")));
  const Variant stream = GetVariant(request_, "ResponseStream");
  ASSERT_NE(stream.IfObject(), nullptr);
  PutProperty(*stream.IfObject(), "Position", 3);  // past the two bytes of the body
  EXPECT_EQ(LastCallException(), invalidParameter);
}

TEST_F(WinHttpRequestTest, StateErrorsCarryTheirMessages) {
  CallMethod(request_, "SetRequestHeader", {"Accept", "*/*"});
  EXPECT_EQ(LastCallException().description,
            u"The operation cannot be carried out before the Open method is called");
  EXPECT_EQ(GetInt32(request_, "Status"), 0);
  EXPECT_EQ(LastCallException().description,
            u"The operation cannot be carried out before the Send method is called");
}

TEST_F(WinHttpRequestTest, CallsBeforeOpenRaiseCannotCallBeforeOpenAndYieldEmptyValues) {
  CallMethod(request_, "SetRequestHeader", {"Accept", "*/*"});
  ExpectRaised(winhttp::kCannotCallBeforeOpen);
  EXPECT_EQ(LastCallException().hresult, static_cast<std::int32_t>(0x80072F44));
  Send();
  ExpectRaised(winhttp::kCannotCallBeforeOpen);
  CallMethod(request_, "SetCredentials", {"u", "p", 0});
  ExpectRaised(winhttp::kCannotCallBeforeOpen);
  // Without Open there was no Send either: what needs a response says so.
  EXPECT_FALSE(CallBool(request_, "WaitForResponse", {1}));
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_EQ(GetInt32(request_, "Status"), 0);
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_EQ(LastCallException().hresult, static_cast<std::int32_t>(0x80072F45));
}

TEST_F(WinHttpRequestTest, ReadsAfterAFailedRequestRaiseInvalidStateUntilTheNextOpen) {
  Open(Text("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/"));
  Send();
  ExpectRaised(winhttp::kCannotConnect);
  EXPECT_EQ(LastCallException().hresult, static_cast<std::int32_t>(0x80072EFD));
  EXPECT_EQ(GetInt32(request_, "Status"), 0);  // the failure was raised already
  ExpectRaised(winhttp::kIncorrectHandleState);
  // A new Open forgets the failed request: nothing has been sent since.
  Open(Text("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/"));
  EXPECT_EQ(GetInt32(request_, "Status"), 0);
  ExpectRaised(winhttp::kCannotCallBeforeSend);
}

TEST_F(WinHttpRequestTest, ResponseReadsBeforeSendRaiseCannotCallBeforeSend) {
  Open("http://127.0.0.1:1/");
  EXPECT_EQ(GetInt32(request_, "Status"), 0);
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_EQ(GetText(request_, "StatusText"), Text());
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_EQ(GetText(request_, "ResponseText"), Text());
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_TRUE(GetVariant(request_, "ResponseBody").IsEmpty());
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_TRUE(GetVariant(request_, "ResponseStream").IsEmpty());
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_EQ(CallText(request_, "GetResponseHeader", {"Server"}), Text());
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_EQ(CallText(request_, "GetAllResponseHeaders"), Text());
  ExpectRaised(winhttp::kCannotCallBeforeSend);
  EXPECT_FALSE(CallBool(request_, "WaitForResponse", {0}));
  ExpectRaised(winhttp::kCannotCallBeforeSend);
}

TEST_F(WinHttpRequestTest, OpenRefusesWhatIsNoHttpRequest) {
  struct Case {
    const char* method;
    const char* url;
    std::int32_t error;
  };
  const Case cases[] = {
      {"GET", "ftp://example.com/", winhttp::kUnrecognisedScheme},
      {"GET", "example.com/path", winhttp::kUnrecognisedScheme},
      {"GET", "", winhttp::kUnrecognisedScheme},
      {"GET", "http://", winhttp::kInvalidUrl},
      {"GET", "http://host:99999/", winhttp::kInvalidUrl},
      {"GE T", "http://example.com/", winhttp::kInvalidParameter},
      {"GET\r\nX", "http://example.com/", winhttp::kInvalidParameter},
      {"", "http://example.com/", winhttp::kInvalidParameter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.url);
    CallMethod(request_, "Open", {c.method, c.url});
    ExpectRaised(c.error);
    Send();  // a failed Open leaves nothing to send
    ExpectRaised(winhttp::kCannotCallBeforeOpen);
  }
}

TEST_F(WinHttpRequestTest, ArgumentsOutOfRangeRaiseInvalidParameter) {
  Open("http://127.0.0.1:1/");
  const std::pair<const char*, ArgumentList> calls[] = {
      {"SetTimeouts", {0, -2, 0, 0}},    {"SetProxy", {3}},           {"SetProxy", {-1}},
      {"SetCredentials", {"u", "p", 2}}, {"SetAutoLogonPolicy", {3}}, {"WaitForResponse", {-2}},
  };
  for (const auto& [name, arguments] : calls) {
    SCOPED_TRACE(name);
    CallMethod(request_, name, arguments);
    ExpectRaised(winhttp::kInvalidParameter);
  }
  for (const auto& [name, arguments] : std::initializer_list<std::pair<const char*, ArgumentList>>{
           {"SetTimeouts", {-1, 0, 1, 100}},
           {"SetProxy", {2, "proxy:1", kOmitted}},
           {"SetCredentials", {"u", "p", 1}},
           {"SetAutoLogonPolicy", {2}},
           {"SetClientCertificate", {""}},
       }) {
    SCOPED_TRACE(name);
    CallMethod(request_, name, arguments);
    ExpectSuccess();
  }
}

}  // namespace
}  // namespace kelvaro::platform::testing
