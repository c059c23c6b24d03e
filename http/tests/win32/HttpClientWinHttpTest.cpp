// HttpClient driving the system's own request object ("WinHttp.WinHttpRequest.5.1") against a
// loopback server: what the defaults put on the wire, in their order, and how answers come back.
// The system writes its own request head around our headers (its Host and Connection headers, in
// its own places), so the defaults are checked in their order among themselves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "http/HttpClient.h"
#include "platform/request/tests/RawServer.h"
#include "text/CodePage.h"

namespace kelvaro {
namespace {

using platform::testing::AnswerWith;
using platform::testing::RawServer;

// The header lines of a request head, in order, without the request line.
std::vector<std::string> HeaderLines(const std::string& head) {
  std::vector<std::string> lines;
  std::size_t at = head.find("\r\n");
  while (at != std::string::npos) {
    const std::size_t next = head.find("\r\n", at + 2);
    if (next == std::string::npos || next == at + 2) break;
    lines.push_back(head.substr(at + 2, next - at - 2));
    at = next;
  }
  return lines;
}

// The lines of the headers the client itself adds, in the order they went out.
std::vector<std::string> DefaultHeaderLines(const std::string& head) {
  std::vector<std::string> ours;
  for (const std::string& line : HeaderLines(head)) {
    const std::string name = line.substr(0, line.find(':'));
    for (const char* own : {"Accept", "Accept-Language", "Referer", "User-Agent", "Content-Type"}) {
      if (name == own) ours.push_back(line);
    }
  }
  return ours;
}

std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

std::string Answer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

const std::string kUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";

class HttpClientWinHttpTest : public ::testing::Test {
 protected:
  // Straight to the loopback server, not through a proxy of the environment.
  void SetUp() override {
    _putenv_s("http_proxy", "");
    _putenv_s("HTTP_PROXY", "");
  }
};

TEST_F(HttpClientWinHttpTest, GetCarriesTheDefaultHeadersInOrderWithItsOwnUrlAsReferer) {
  RawServer server(AnswerWith(Answer("{}")));
  HttpClient client;
  Text url(server.Url("/web/phone/baseInfo?type=3&number=13800138000"));
  client.Open(std::nullopt, url);
  client.Send();
  ASSERT_EQ(client.Status(), 200) << ToUtf8(client.LastError());

  const std::string request = server.WaitForRecords(1).at(0);
  EXPECT_EQ(RequestLine(request), "GET /web/phone/baseInfo?type=3&number=13800138000 HTTP/1.1");
  const std::vector<std::string> expected = {
      "Accept: */*",
      "Accept-Language: zh-cn",
      "Referer: " + std::string(url.bytes()),
      kUserAgent,
  };
  EXPECT_EQ(DefaultHeaderLines(request), expected);
}

TEST_F(HttpClientWinHttpTest, PostAddsContentTypeAfterUserAgentAndSendsTheBody) {
  RawServer server(AnswerWith(Answer("ok")));
  HttpClient client;
  Text url(server.Url("/form"));
  client.Open(Text("post"), url);
  client.Send(Text("a=1&b=2"));
  ASSERT_EQ(client.Status(), 200) << ToUtf8(client.LastError());

  const std::string request = server.WaitForRecords(1).at(0);
  const std::vector<std::string> expected = {
      "Accept: */*",
      "Accept-Language: zh-cn",
      "Referer: " + std::string(url.bytes()),
      kUserAgent,
      "Content-Type: application/x-www-form-urlencoded",
  };
  EXPECT_EQ(DefaultHeaderLines(request), expected);
  EXPECT_EQ(request.substr(request.size() - 7), "a=1&b=2");
}

TEST_F(HttpClientWinHttpTest, ResponseBodyUtf8DecodesAChineseAnswer) {
  const std::string body = "{\"message\":\"查询成功\",\"result\":\"0\",\"city\":\"深圳\"}";
  RawServer server(AnswerWith(Answer(body)));
  HttpClient client;
  Text url(server.Url("/web/phone/ubInfo"));
  client.Open(Text("GET"), url);
  client.Send();
  ASSERT_EQ(client.Status(), 200) << ToUtf8(client.LastError());
  EXPECT_EQ(client.ResponseBodyUtf8(), FromUtf8(body));
  EXPECT_EQ(client.GetResponseHeader(Text("Content-Type")).bytes(),
            "application/json;charset=UTF-8");
}

TEST_F(HttpClientWinHttpTest, ARefusedConnectionIsReportedAndLeavesNoBody) {
  HttpClient client;
  Text url("http://127.0.0.1:" + std::to_string(platform::testing::UnusedLoopbackPort()) + "/");
  client.Open(std::nullopt, url);
  client.Send();
  EXPECT_FALSE(client.LastError().empty()) << "the refused connection";
  EXPECT_EQ(client.Status(), 0);
  EXPECT_EQ(client.ResponseBodyUtf8(), Text());
}

}  // namespace
}  // namespace kelvaro
