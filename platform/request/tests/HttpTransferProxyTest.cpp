// One HTTP exchange: proxies.
#include "platform/request/HttpTransfer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/TransferTestSupport.h"

namespace kelvaro::platform::testing {
namespace {

class HttpTransferProxyTest : public ::testing::Test {
 protected:
  RawServer proxy_{AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nproxy")};
  RawServer origin_{AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\norigin")};

  std::string ProxyAddress() const { return "127.0.0.1:" + std::to_string(proxy_.port()); }

  std::string Fetch(std::string_view url, ProxySettings proxy,
                    std::map<std::string, std::string> environment = {}) {
    TransferRequest request = DirectRequest(url);
    request.proxy = std::move(proxy);
    request.environment = [environment = std::move(environment)](const char* name) -> const char* {
      const auto found = environment.find(name);
      return found == environment.end() ? nullptr : found->second.c_str();
    };
    const auto transfer = RunToEnd(std::move(request));
    EXPECT_EQ(transfer->error(), 0);
    return BodyText(*transfer);
  }
};

TEST_F(HttpTransferProxyTest, NamedProxyGetsTheAbsoluteFormRequestLine) {
  EXPECT_EQ(Fetch("http://lookup.kelvaro.invalid/path?q=1", ProxySettings{2, ProxyAddress(), ""}),
            "proxy");
  const std::string received = proxy_.Recorded().at(0);
  EXPECT_EQ(received.substr(0, received.find("\r\n")),
            "GET http://lookup.kelvaro.invalid/path?q=1 HTTP/1.1");
  EXPECT_NE(received.find("\r\nHost: lookup.kelvaro.invalid\r\n"), std::string::npos);
}

TEST_F(HttpTransferProxyTest, BypassListGoesDirect) {
  EXPECT_EQ(Fetch(origin_.Url("/"), ProxySettings{2, ProxyAddress(), "127.0.0.*"}), "origin");
  EXPECT_EQ(proxy_.Accepted(), 0);
}

TEST_F(HttpTransferProxyTest, PreconfiguredSettingHonoursHttpProxy) {
  EXPECT_EQ(Fetch("http://lookup.kelvaro.invalid/x", ProxySettings{0, "", ""},
                  {{"http_proxy", "http://" + ProxyAddress()}}),
            "proxy");
  const std::string received = proxy_.Recorded().at(0);
  EXPECT_EQ(received.substr(0, received.find("\r\n")),
            "GET http://lookup.kelvaro.invalid/x HTTP/1.1");
}

TEST_F(HttpTransferProxyTest, PreconfiguredSettingHonoursNoProxy) {
  EXPECT_EQ(Fetch(origin_.Url("/"), ProxySettings{0, "", ""},
                  {{"http_proxy", ProxyAddress()}, {"no_proxy", "localhost,127.0.0.1"}}),
            "origin");
  EXPECT_EQ(proxy_.Accepted(), 0);
}

TEST_F(HttpTransferProxyTest, DirectSettingIgnoresHttpProxy) {
  EXPECT_EQ(Fetch(origin_.Url("/"), ProxySettings{1, ProxyAddress(), ""},
                  {{"http_proxy", ProxyAddress()}, {"HTTP_PROXY", ProxyAddress()}}),
            "origin");
  EXPECT_EQ(proxy_.Accepted(), 0);
}

}  // namespace
}  // namespace kelvaro::platform::testing
