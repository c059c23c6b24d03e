// The request object: the request on the wire.
#include <gtest/gtest.h>

#include <string>

#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/WinHttpRequestFixture.h"

namespace kelvaro::platform::testing {
namespace {

using enum RequestOption;

TEST_F(WinHttpRequestTest, SendsSetHeadersInOrderThenTheDefaultUserAgent) {
  RawServer server(AnswerWith(kOkResponse));
  Open(Text(server.Url("/path?x=1")));
  CallMethod(request_, "SetRequestHeader", {"Accept", "*/*"});
  CallMethod(request_, "SetRequestHeader", {"Accept-Language", "zh-cn"});
  CallMethod(request_, "SetRequestHeader", {"Referer", Text(server.Url("/path?x=1"))});
  CallMethod(request_, "SetRequestHeader", {"ACCEPT", "text/html"});  // replaces in place
  CallMethod(request_, "SetRequestHeader", {"X-Zero", 0});            // a number, as text
  CallMethod(request_, "SetRequestHeader", {"X-Gone", "soon"});
  CallMethod(request_, "SetRequestHeader", {"x-gone", ""});  // an empty value removes it
  ExpectSuccess();
  Send();
  ExpectSuccess();
  const std::string received = server.Recorded().at(0);
  EXPECT_EQ(RequestLine(received), "GET /path?x=1 HTTP/1.1");
  EXPECT_EQ(HeaderLines(received),
            "Host: 127.0.0.1:" + std::to_string(server.port()) +
                "\r\n"
                "Accept: text/html\r\n"
                "Accept-Language: zh-cn\r\n"
                "Referer: " +
                server.Url("/path?x=1") +
                "\r\n"
                "X-Zero: 0\r\n"
                "User-Agent: Mozilla/4.0 (compatible; Win32; WinHttp.WinHttpRequest.5)\r\n"
                "\r\n");
}

TEST_F(WinHttpRequestTest, RefererHoldingChineseTextGoesOutEscapedLikeTheRequestLine) {
  RawServer server(AnswerWith(kOkResponse));
  // The ubInfo request for province "广东" and city "广 州" (with a space), code page 936 texts.
  const std::string url =
      server.Url("/web/phone/ubInfo?type=3&province=\xB9\xE3\xB6\xAB&city=\xB9\xE3 \xD6\xDD");
  Open(Text(url));
  CallMethod(request_, "SetRequestHeader", {"referer", Text(url)});
  CallMethod(request_, "SetRequestHeader", {"X-Place", "\xB9\xE3\xB6\xAB"});
  ExpectSuccess();
  Send();
  ExpectSuccess();
  const std::string received = server.Recorded().at(0);
  const std::string target =
      "/web/phone/ubInfo?type=3&province=%E5%B9%BF%E4%B8%9C&city=%E5%B9%BF%20%E5%B7%9E";
  EXPECT_EQ(RequestLine(received), "GET " + target + " HTTP/1.1");
  const std::string referer =
      "\r\nreferer: http://127.0.0.1:" + std::to_string(server.port()) + target + "\r\n";
  EXPECT_NE(received.find(referer), std::string::npos) << received;
  // Other headers keep their UTF-8 bytes.
  EXPECT_NE(received.find("\r\nX-Place: \xE5\xB9\xBF\xE4\xB8\x9C\r\n"), std::string::npos);
}

TEST_F(WinHttpRequestTest, HeadersThatWouldBreakTheRequestAreRefused) {
  RawServer server(AnswerWith(kOkResponse));
  Open(Text(server.Url("/")));
  struct Case {
    Text name;
    Text value;
  };
  const Case cases[] = {
      {"X-Split", "a\r\nX-Injected: 1"},
      {"X-Cr", "a\rb"},
      {"X-Lf", "a\nb"},
      {"X-Control", "a\x01"},
      {"X-Bad Name", "v"},
      {"X-Colon:", "v"},
      {"X-Injected: 1\r\nX-Other", "v"},
      {"", "v"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name.bytes()) + " / " + std::string(c.value.bytes()));
    CallMethod(request_, "SetRequestHeader", {c.name, c.value});
    ExpectRaised(winhttp::kInvalidHeader);
  }
  // A NUL cannot travel inside a Text; it can inside the UTF-16 string of a Variant.
  CallMethod(request_, "SetRequestHeader",
             {"X-Nul", Variant(std::u16string(u"a\0X-Injected: 1", 15))});
  ExpectRaised(winhttp::kInvalidHeader);
  Send();
  ExpectSuccess();
  const std::string received = server.Recorded().at(0);
  EXPECT_EQ(received.find("Injected"), std::string::npos);
  EXPECT_EQ(received.find("X-Split"), std::string::npos);
}

TEST_F(WinHttpRequestTest, UrlIsConvertedToUtf8AndEscaped) {
  RawServer server(AnswerWith(kOkResponse));
  struct Case {
    const char* name;
    std::string pathAndQuery;  // code page 936 bytes, as the system holds its texts
    const char* requestLine;
  };
  const Case cases[] = {
      // "中 国" with a space, and "国" in the query
      {"chinese and space", "/\xD6\xD0 \xB9\xFA?q=\xB9\xFA",
       "GET /%E4%B8%AD%20%E5%9B%BD?q=%E5%9B%BD HTTP/1.1"},
      {"cr lf", "/a\r\nX-Injected: 1", "GET /a%0D%0AX-Injected:%201 HTTP/1.1"},
      {"percent kept", "/%41%?a=%7e+b", "GET /%41%?a=%7e+b HTTP/1.1"},
      {"fragment not sent", "/a?b=c#d e\r\n", "GET /a?b=c HTTP/1.1"},
      {"quotes and angles", "/\"<>\"", "GET /%22%3C%3E%22 HTTP/1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fetch(Text("http://127.0.0.1:" + std::to_string(server.port()) + c.pathAndQuery));
    const auto recorded = server.Recorded();
    EXPECT_EQ(RequestLine(recorded.back()), c.requestLine);
    EXPECT_EQ(recorded.back().find("\r\nX-Injected"), std::string::npos);
  }
}

TEST_F(WinHttpRequestTest, UrlOptionsChangeTheConversionAndEscaping) {
  RawServer server(AnswerWith(kOkResponse));
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  struct Case {
    const char* name;
    RequestOption option;
    Variant value;
    std::string pathAndQuery;
    std::string requestLine;
  };
  const Case cases[] = {
      // "中" in code page 936 goes out as its GBK bytes
      {"code page 936", URLCodePage, Variant(936), "/\xD6\xD0", "GET /%D6%D0 HTTP/1.1"},
      // The escaping options at true, their default, are the escaping done without options.
      {"percent kept", EscapePercentInURL, Variant(true), "/%41?p=5%", "GET /%41?p=5% HTTP/1.1"},
      {"escaping on", UrlEscapeDisable, Variant(true), "/\xD6\xD0\"?q=\xD6\xD0",
       "GET /%E4%B8%AD%22?q=%E4%B8%AD HTTP/1.1"},
      {"query escaping on", UrlEscapeDisableQuery, Variant(true), "/a?q=\xD6\xD0",
       "GET /a?q=%E4%B8%AD HTTP/1.1"},
      {"escape percent", EscapePercentInURL, Variant(false), "/%41?p=5%",
       "GET /%2541?p=5%25 HTTP/1.1"},
      // libcurl itself escapes bytes above 0x7F in the path (in lower-case hex), not in the query
      {"escaping off", UrlEscapeDisable, Variant(false), "/\xD6\xD0 x\"?q=\"\xD6\xD0",
       "GET /%e4%b8%ad%20x\"?q=\"\xE4\xB8\xAD HTTP/1.1"},
      {"query escaping off", UrlEscapeDisableQuery, Variant(false), "/\xD6\xD0?q=\xD6\xD0",
       "GET /%E4%B8%AD?q=\xE4\xB8\xAD HTTP/1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ObjectRef request = CreateObjectByProgId(kWinHttpRequestProgId);
    CallMethod(request, "SetProxy", {1});
    PutProperty(request, "Option", {OptionIndex(c.option)}, c.value);
    ExpectSuccess();
    CallMethod(request, "Open", {"GET", Text(base + c.pathAndQuery)});
    CallMethod(request, "Send");
    ExpectSuccess();
    EXPECT_EQ(RequestLine(server.Recorded().back()), c.requestLine);
  }
}

TEST_F(WinHttpRequestTest, BodyIsSentAsUtf8TextOrAsBytes) {
  RawServer server(AnswerWith(kOkResponse));
  struct Case {
    const char* name;
    Argument body;
    std::string sent;
  };
  const Case cases[] = {
      {"text", Text("a=\xD6\xD0&b=1"), "a=\xE4\xB8\xAD&b=1"},  // "中"
      {"bytes", Variant(Bytes{0x00, 0xFF, 0x0D, 0x0A}), std::string("\0\xFF\r\n", 4)},
      {"number", 42, "42"},
      {"nothing", kOmitted, ""},
      {"empty variant", Variant(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(Text(server.Url("/form")), "POST");
    Send(c.body);
    ExpectSuccess();
    const std::string received = server.Recorded().back();
    EXPECT_NE(received.find("\r\nContent-Length: " + std::to_string(c.sent.size()) + "\r\n"),
              std::string::npos);
    EXPECT_EQ(received.substr(received.find("\r\n\r\n") + 4), c.sent);
    EXPECT_EQ(received.find("Content-Type"), std::string::npos);
  }
  Open(Text(server.Url("/form")), "POST");
  Send(Variant(ObjectRef(request_)));
  EXPECT_EQ(LastCallOutcome(), CallOutcome::TypeMismatch);
}

TEST_F(WinHttpRequestTest, GetAndHeadGoOutWithoutTheBodyGiven) {
  RawServer server(AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"));
  struct Case {
    const char* method;
    Argument body;
  };
  const Case cases[] = {
      {"GET", Text("a=1")},  {"GET", Variant(Bytes{'a', '=', '1'})}, {"get", Text("a=1")},
      {"HEAD", Text("a=1")}, {"HEAD", Variant(Bytes{0x00, 0x01})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    Open(Text(server.Url("/q")), c.method);
    Send(c.body);
    ExpectSuccess();
    const std::string received = server.Recorded().back();
    EXPECT_EQ(RequestLine(received), std::string(c.method) + " /q HTTP/1.1");
    EXPECT_EQ(received.find("Content-Length"), std::string::npos);
    EXPECT_EQ(received.size(), received.find("\r\n\r\n") + 4) << "nothing after the head";
  }
  // Other methods still send what they are given.
  Open(Text(server.Url("/q")), "PUT");
  Send(Text("a=1"));
  ExpectSuccess();
  EXPECT_NE(server.Recorded().back().find("\r\nContent-Length: 3\r\n\r\na=1"), std::string::npos);
}

TEST_F(WinHttpRequestTest, UserAgentStringAndEnableHttp1_1ShowOnTheWire) {
  RawServer server(AnswerWith("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  PutProperty(request_, "Option", {OptionIndex(UserAgentString)}, Text("Kelvaro/1.0"));
  PutProperty(request_, "Option", {OptionIndex(EnableHttp1_1)}, false);
  ExpectSuccess();
  Fetch(Text(server.Url("/")));
  const std::string received = server.Recorded().at(0);
  EXPECT_EQ(RequestLine(received), "GET / HTTP/1.0");
  EXPECT_NE(received.find("\r\nUser-Agent: Kelvaro/1.0\r\n"), std::string::npos);
  // A User-Agent header of the request wins over the option.
  Open(Text(server.Url("/")));
  CallMethod(request_, "SetRequestHeader", {"User-Agent", "Header/2.0"});
  Send();
  ExpectSuccess();
  EXPECT_NE(server.Recorded().at(1).find("\r\nUser-Agent: Header/2.0\r\n"), std::string::npos);
  EXPECT_EQ(server.Recorded().at(1).find("Kelvaro"), std::string::npos);
}

}  // namespace
}  // namespace kelvaro::platform::testing
