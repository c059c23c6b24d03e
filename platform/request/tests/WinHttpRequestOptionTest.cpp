// The request object: redirects and options.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/request/tests/LoopbackHttpServer.h"
#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/WinHttpRequestFixture.h"

namespace kelvaro::platform::testing {
namespace {

using enum RequestOption;

class WinHttpRequestRedirectTest : public WinHttpRequestTest {
 protected:
  LoopbackHttpServer server_{[](httplib::Server& s) {
    s.Get("/one", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("X-Hop", "one");
      response.set_redirect("/two", 302);
    });
    s.Get("/two", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/final", 301);
    });
    s.Get("/final", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("X-Final", "1");
      response.set_content("arrived", "text/plain");
    });
  }};
};

TEST_F(WinHttpRequestRedirectTest, FollowedByDefaultWithOnlyTheFinalHeaders) {
  Fetch(Text(server_.Url("/one")));
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
  EXPECT_EQ(GetText(request_, "ResponseText"), Text("arrived"));
  const Text headers = CallText(request_, "GetAllResponseHeaders");
  EXPECT_NE(headers.bytes().find("X-Final: 1\r\n"), std::string::npos);
  EXPECT_EQ(headers.bytes().find("X-Hop"), std::string::npos);
  EXPECT_EQ(GetText(request_, "Option", {OptionIndex(URL)}), Text(server_.Url("/final")));
}

TEST_F(WinHttpRequestRedirectTest, EnableRedirectsFalseSwitchesRedirectsOff) {
  PutProperty(request_, "Option", {OptionIndex(EnableRedirects)}, false);
  Fetch(Text(server_.Url("/one")));
  EXPECT_EQ(GetInt32(request_, "Status"), 302);
  EXPECT_EQ(CallText(request_, "GetResponseHeader", {"Location"}), Text("/two"));
  PutProperty(request_, "Option", {OptionIndex(EnableRedirects)}, true);
  Fetch(Text(server_.Url("/one")));
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
}

TEST_F(WinHttpRequestRedirectTest, MaxAutomaticRedirectsLimitsTheChain) {
  PutProperty(request_, "Option", {OptionIndex(MaxAutomaticRedirects)}, 1);
  Open(Text(server_.Url("/one")));
  Send();
  ExpectRaised(winhttp::kRedirectFailed);
  PutProperty(request_, "Option", {OptionIndex(MaxAutomaticRedirects)}, 2);
  Fetch(Text(server_.Url("/one")));
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
}

TEST_F(WinHttpRequestTest, OptionsReadTheirDefaults) {
  const std::pair<RequestOption, Variant> defaults[] = {
      {UserAgentString, Variant(u"Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)")},
      {URL, Variant(u"")},
      {URLCodePage, Variant(65001)},
      {EscapePercentInURL, Variant(true)},
      {SslErrorIgnoreFlags, Variant(0)},
      {SelectCertificate, Variant(u"")},
      {EnableRedirects, Variant(true)},
      {UrlEscapeDisable, Variant(true)},
      {UrlEscapeDisableQuery, Variant(true)},
      {SecureProtocols, Variant(0x2A80)},
      {EnableTracing, Variant(false)},
      {RevertImpersonationOverSsl, Variant(true)},
      {EnableHttpsToHttpRedirects, Variant(false)},
      {EnablePassportAuthentication, Variant(false)},
      {MaxAutomaticRedirects, Variant(10)},
      {MaxResponseHeaderSize, Variant(65536)},
      {MaxResponseDrainSize, Variant(1048576)},
      {EnableHttp1_1, Variant(true)},
      {EnableCertificateRevocationCheck, Variant(false)},
  };
  static_assert(std::size(defaults) == kRequestOptions.size(), "one default per option");
  for (const auto& [option, value] : defaults) {
    SCOPED_TRACE(InfoOf(option).name);
    EXPECT_EQ(GetVariant(request_, "Option", {OptionIndex(option)}), value);
    ExpectSuccess();
  }
}

TEST_F(WinHttpRequestTest, OptionsWriteAndReadBack) {
  const std::pair<RequestOption, Argument> writes[] = {
      {UserAgentString, "Agent"},
      {URLCodePage, 936},
      {EscapePercentInURL, false},
      {SslErrorIgnoreFlags, 0x3300},
      {SelectCertificate, Text("CURRENT_USER\\MY\\Kelvaro Client")},
      {EnableRedirects, false},
      {UrlEscapeDisable, false},
      {UrlEscapeDisableQuery, false},
      {SecureProtocols, 0x0800},
      {EnableTracing, true},
      {RevertImpersonationOverSsl, false},
      {EnableHttpsToHttpRedirects, true},
      {EnablePassportAuthentication, true},
      {MaxAutomaticRedirects, 0},
      {MaxResponseHeaderSize, 1024},
      {MaxResponseDrainSize, 4096},
      {EnableHttp1_1, false},
      {EnableCertificateRevocationCheck, true},
  };
  const std::pair<RequestOption, Variant> expected[] = {
      {UserAgentString, Variant(u"Agent")},
      {URLCodePage, Variant(936)},
      {EscapePercentInURL, Variant(false)},
      {SslErrorIgnoreFlags, Variant(0x3300)},
      {SelectCertificate, Variant(u"CURRENT_USER\\MY\\Kelvaro Client")},
      {EnableRedirects, Variant(false)},
      {UrlEscapeDisable, Variant(false)},
      {UrlEscapeDisableQuery, Variant(false)},
      {SecureProtocols, Variant(0x0800)},
      {EnableTracing, Variant(true)},
      {RevertImpersonationOverSsl, Variant(false)},
      {EnableHttpsToHttpRedirects, Variant(true)},
      {EnablePassportAuthentication, Variant(true)},
      {MaxAutomaticRedirects, Variant(0)},
      {MaxResponseHeaderSize, Variant(1024)},
      {MaxResponseDrainSize, Variant(4096)},
      {EnableHttp1_1, Variant(false)},
      {EnableCertificateRevocationCheck, Variant(true)},
  };
  for (const auto& [option, value] : writes) {
    SCOPED_TRACE(InfoOf(option).name);
    PutProperty(request_, "Option", {OptionIndex(option)}, value);
    ExpectSuccess();
  }
  for (const auto& [option, value] : expected) {
    SCOPED_TRACE(InfoOf(option).name);
    EXPECT_EQ(GetVariant(request_, "Option", {OptionIndex(option)}), value);
  }
  // Numbers and texts convert to the option's kind.
  PutProperty(request_, "Option", {OptionIndex(EnableRedirects)}, Text("True"));
  EXPECT_EQ(GetVariant(request_, "Option", {OptionIndex(EnableRedirects)}), Variant(true));
  PutProperty(request_, "Option", {OptionIndex(MaxAutomaticRedirects)}, Text("7"));
  EXPECT_EQ(GetVariant(request_, "Option", {OptionIndex(MaxAutomaticRedirects)}), Variant(7));
}

TEST_F(WinHttpRequestTest, OptionsRefuseUnknownIndexesReadOnlyUrlAndBadValues) {
  EXPECT_TRUE(GetVariant(request_, "Option", {19}).IsEmpty());
  ExpectRaised(winhttp::kInvalidParameter);
  EXPECT_TRUE(GetVariant(request_, "Option", {-1}).IsEmpty());
  ExpectRaised(winhttp::kInvalidParameter);
  const std::pair<int, Argument> refused[] = {
      {kRequestOptionCount, 1},
      {OptionIndex(URL), "http://example.com/"},
      {OptionIndex(URLCodePage), 123456},
      {OptionIndex(SslErrorIgnoreFlags), 0x0001},
      {OptionIndex(SecureProtocols), 0x0001},
      {OptionIndex(MaxAutomaticRedirects), -1},
      {OptionIndex(MaxResponseHeaderSize), 0},
      {OptionIndex(MaxResponseDrainSize), -5},
      {OptionIndex(UserAgentString), "a\r\nb"},
  };
  for (const auto& [index, value] : refused) {
    SCOPED_TRACE(index);
    PutProperty(request_, "Option", {index}, value);
    ExpectRaised(winhttp::kInvalidParameter);
  }
  PutProperty(request_, "Option", {OptionIndex(EnableRedirects)}, Text("maybe"));
  EXPECT_EQ(LastCallOutcome(), CallOutcome::TypeMismatch);
  EXPECT_EQ(GetVariant(request_, "Option", {OptionIndex(EnableRedirects)}),
            Variant(true));  // unchanged
  EXPECT_EQ(GetVariant(request_, "Option", {OptionIndex(URLCodePage)}), Variant(65001));
}

TEST_F(WinHttpRequestTest, UrlOptionShowsTheUrlOfOpen) {
  Open("http://Example.com/a b#frag");
  EXPECT_EQ(GetText(request_, "Option", {OptionIndex(URL)}), Text("http://example.com/a%20b"));
}

TEST_F(WinHttpRequestTest, MaxResponseHeaderSizeCapsTheHeaderSection) {
  RawServer server(AnswerWith("HTTP/1.1 200 OK\r\nX-Pad: " + std::string(2000, 'p') +
                              "\r\nContent-Length: 0\r\n\r\n"));
  PutProperty(request_, "Option", {OptionIndex(MaxResponseHeaderSize)}, 1024);
  Open(Text(server.Url("/")));
  Send();
  ExpectRaised(winhttp::kHeaderSizeOverflow);
  PutProperty(request_, "Option", {OptionIndex(MaxResponseHeaderSize)}, 4096);
  Fetch(Text(server.Url("/")));
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
}

}  // namespace
}  // namespace kelvaro::platform::testing
