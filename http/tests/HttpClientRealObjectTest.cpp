// HttpClient over the real request object where the object's own texts matter to it: the
// all-headers text the cookie operations read, and the Referer a strict server has to accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "http/HttpClient.h"
#include "platform/PlatformClasses.h"
#include "platform/request/tests/RawServer.h"

namespace kelvaro {
namespace {

using platform::testing::AnswerWith;
using platform::testing::RawServer;
using platform::testing::ReadRequest;
using platform::testing::WriteAll;

class HttpClientRealObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterPlatformClasses();
    ::unsetenv("http_proxy");
    ::unsetenv("HTTP_PROXY");
  }
};

TEST_F(HttpClientRealObjectTest, CookieOperationsReadTheObjectsHeaderTextAsBefore) {
  RawServer server(
      AnswerWith("HTTP/1.1 200 OK\r\n"
                 "Content-Type: text/html; charset=utf-8\r\n"
                 "Set-Cookie: sid=ab12; path=/\r\n"
                 "set-cookie: lang=zh; path=/\r\n"
                 "Set-Cookie: old=deleted; path=/\r\n"
                 "Set-Cookie:uid=77; HttpOnly\r\n"
                 "Set-Cookie: tmp=1\r\n"
                 "Cache-Control: no-cache\r\n"
                 "Content-Length: 0\r\n\r\n"));
  HttpClient client;
  Text url(server.Url("/"));
  client.Open(std::nullopt, url);
  client.Send();
  ASSERT_EQ(client.Status(), 200);
  EXPECT_EQ(client.CollectSetCookies(), Text("sid=ab12; lang=zh; uid=77"));
  const std::pair<const char*, const char*> values[] = {
      {"sid", "ab12"}, {"uid", "77"}, {"old", "deleted"}, {"lang", ""},
      {"tmp", ""},     {"id", ""},    {"path", ""},
  };
  for (const auto& [name, value] : values) {
    SCOPED_TRACE(name);
    EXPECT_EQ(client.CookieValue(Text(name)), Text(value));
  }
}

// Answers 400 to a request head holding a byte outside visible ASCII, space and tab, or a Referer
// that is no URI (a space in it), as a strict server does; else 200.
void StrictServer(int socket, RawServer& server) {
  const std::string head = ReadRequest(socket);
  server.Record(head);
  const bool plainAscii = std::all_of(head.begin(), head.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\r' || byte == '\n' || byte == '\t' || (byte >= 0x20 && byte < 0x7F);
  });
  const std::size_t referer = head.find("\r\nReferer: ");
  const std::size_t end = head.find("\r\n", referer + 2);
  const std::string value =
      referer == std::string::npos ? "" : head.substr(referer + 11, end - referer - 11);
  const bool uri = !value.empty() && value.find(' ') == std::string::npos;
  WriteAll(socket, plainAscii && uri ? "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"
                                     : "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
}

TEST_F(HttpClientRealObjectTest, UbInfoRequestWithChineseProvinceAndCityPassesAStrictServer) {
  RawServer server(StrictServer);
  HttpClient client;
  // Province "广东", city "广 州" (a space in it), as code page 936 texts.
  Text url(
      server.Url("/web/phone/ubInfo?type=3&number=13800138000&province=\xB9\xE3\xB6\xAB"
                 "&city=\xB9\xE3 \xD6\xDD&p_type=1"));
  client.Open(std::nullopt, url);
  client.Send();
  EXPECT_EQ(client.Status(), 200) << server.Recorded().at(0);
  const std::string head = server.Recorded().at(0);
  const std::string target =
      "/web/phone/ubInfo?type=3&number=13800138000&province=%E5%B9%BF%E4%B8%9C"
      "&city=%E5%B9%BF%20%E5%B7%9E&p_type=1";
  EXPECT_NE(
      head.find("\r\nReferer: http://127.0.0.1:" + std::to_string(server.port()) + target + "\r\n"),
      std::string::npos)
      << head;
}

}  // namespace
}  // namespace kelvaro
