// One HTTP exchange: redirects.
#include "platform/request/HttpTransfer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/request/WinHttpErrors.h"
#include "platform/request/tests/LoopbackHttpServer.h"
#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/TransferTestSupport.h"

namespace kelvaro::platform::testing {
namespace {

class HttpTransferRedirectTest : public ::testing::Test {
 protected:
  HttpTransferRedirectTest()
      : server_([this](httplib::Server& s) {
          s.Get("/start", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/middle", 302);
            response.set_header("X-Hop", "start");
          });
          s.Get("/middle", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/final", 301);
          });
          s.Get("/final", [](const httplib::Request&, httplib::Response& response) {
            response.set_header("X-Final", "yes");
            response.set_content("final body", "text/plain");
          });
          s.Get("/loop", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/loop", 302);
          });
          s.Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("ftp://example.com/file", 302);
          });
          // /to/<status> answers that redirect status towards /record.
          s.Post(R"(/to/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
            response.set_redirect("/record", std::stoi(request.matches[1]));
          });
          auto record = [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard lock(mutex_);
            seen_ = request.method + " " + request.body;
            response.set_content("recorded", "text/plain");
          };
          s.Get("/record", record);
          s.Post("/record", record);
        }) {}

  std::string Seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  std::mutex mutex_;
  std::string seen_;
  LoopbackHttpServer server_;
};

TEST_F(HttpTransferRedirectTest, FollowsAChainAndKeepsOnlyTheFinalHeaders) {
  const auto transfer = RunToEnd(DirectRequest(server_.Url("/start")));
  ASSERT_EQ(transfer->error(), 0);
  const TransferResponse& response = transfer->response();
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(BodyText(*transfer), "final body");
  EXPECT_NE(response.headers.find("X-Final: yes\r\n"), std::string::npos);
  EXPECT_EQ(response.headers.find("X-Hop"), std::string::npos);
  EXPECT_EQ(response.headers.find("Location"), std::string::npos);
  EXPECT_EQ(response.url, server_.Url("/final"));
}

TEST_F(HttpTransferRedirectTest, WithRedirectsOffTheFirstAnswerIsFinal) {
  TransferRequest request = DirectRequest(server_.Url("/start"));
  request.followRedirects = false;
  const auto transfer = RunToEnd(std::move(request));
  ASSERT_EQ(transfer->error(), 0);
  EXPECT_EQ(transfer->response().status, 302);
  EXPECT_NE(transfer->response().headers.find("Location: /middle\r\n"), std::string::npos);
  EXPECT_NE(transfer->response().headers.find("X-Hop: start\r\n"), std::string::npos);
}

TEST_F(HttpTransferRedirectTest, LimitCountsRedirectsFollowed) {
  TransferRequest enough = DirectRequest(server_.Url("/start"));
  enough.maxRedirects = 2;
  EXPECT_EQ(RunToEnd(std::move(enough))->error(), 0);
  TransferRequest tooFew = DirectRequest(server_.Url("/start"));
  tooFew.maxRedirects = 1;
  EXPECT_EQ(RunToEnd(std::move(tooFew))->error(), winhttp::kRedirectFailed);
  EXPECT_EQ(RunToEnd(DirectRequest(server_.Url("/loop")))->error(), winhttp::kRedirectFailed);
}

TEST_F(HttpTransferRedirectTest, RedirectToAnotherSchemeFails) {
  EXPECT_EQ(RunToEnd(DirectRequest(server_.Url("/elsewhere")))->error(), winhttp::kRedirectFailed);
}

TEST_F(HttpTransferRedirectTest, StatusDecidesWhetherPostStaysPost) {
  struct Case {
    int status;
    const char* seen;
  };
  const Case cases[] = {
      {301, "GET "}, {302, "GET "}, {303, "GET "}, {307, "POST payload"}, {308, "POST payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    TransferRequest request = DirectRequest(server_.Url("/to/" + std::to_string(c.status)), "POST");
    request.headers = {{"Content-Type", "text/plain"}};
    const std::string payload = "payload";
    request.body.assign(payload.begin(), payload.end());
    const auto transfer = RunToEnd(std::move(request));
    ASSERT_EQ(transfer->error(), 0);
    EXPECT_EQ(BodyText(*transfer), "recorded");
    EXPECT_EQ(Seen(), c.seen);
  }
}

}  // namespace
}  // namespace kelvaro::platform::testing
