// The request object: proxies.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/WinHttpRequestFixture.h"

namespace kelvaro::platform::testing {
namespace {

class WinHttpRequestProxyTest : public WinHttpRequestTest {
 protected:
  void TearDown() override {
    unsetenv("http_proxy");
    unsetenv("HTTP_PROXY");
    WinHttpRequestTest::TearDown();
  }
  std::string ProxyAddress() const { return "127.0.0.1:" + std::to_string(proxy_.port()); }

  RawServer proxy_{AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nproxy")};
  RawServer origin_{AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\norigin")};
};

TEST_F(WinHttpRequestProxyTest, NamedProxyReceivesTheAbsoluteForm) {
  CallMethod(request_, "SetProxy", {2, Text(ProxyAddress()), ""});
  Fetch("http://lookup.kelvaro.invalid/api/baseInfo?mobile=13800138000");
  EXPECT_EQ(GetText(request_, "ResponseText"), Text("proxy"));
  EXPECT_EQ(RequestLine(proxy_.Recorded().at(0)),
            "GET http://lookup.kelvaro.invalid/api/baseInfo?mobile=13800138000 HTTP/1.1");
}

TEST_F(WinHttpRequestProxyTest, HttpProxyVariableIsHonouredOnlyBySettingZero) {
  setenv("http_proxy", ("http://" + ProxyAddress()).c_str(), 1);
  CallMethod(request_, "SetProxy", {0});
  Fetch(Text(origin_.Url("/x")));
  EXPECT_EQ(GetText(request_, "ResponseText"), Text("proxy"));
  EXPECT_EQ(RequestLine(proxy_.Recorded().at(0)), "GET " + origin_.Url("/x") + " HTTP/1.1");

  CallMethod(request_, "SetProxy", {1});
  Fetch(Text(origin_.Url("/x")));
  EXPECT_EQ(GetText(request_, "ResponseText"), Text("origin"));
  EXPECT_EQ(proxy_.Accepted(), 1);
}

}  // namespace
}  // namespace kelvaro::platform::testing
