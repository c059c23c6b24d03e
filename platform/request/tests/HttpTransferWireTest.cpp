// One HTTP exchange: what goes on the wire and the response kept.
#include "platform/request/HttpTransfer.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/request/tests/LoopbackHttpServer.h"
#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/TransferTestSupport.h"

namespace kelvaro::platform::testing {
namespace {

// ---- What goes on the wire ----------------------------------------------------------------------

TEST(HttpTransferWireTest, SendsHostThenTheCallersHeadersInOrderAndNothingUnasked) {
  RawServer server(AnswerWith(kOkResponse));
  TransferRequest request = DirectRequest(server.Url("/p/a?q=1"));
  request.headers = {{"X-First", "1"}, {"accept", "text/x"}, {"X-Empty", ""}, {"X-Last", "z"}};
  request.userAgent = "Agent/1.0";
  const auto transfer = RunToEnd(std::move(request));
  ASSERT_EQ(transfer->error(), 0);
  const auto recorded = server.Recorded();
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0],
            "GET /p/a?q=1 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.port()) +
                "\r\n"
                "X-First: 1\r\n"
                "accept: text/x\r\n"
                "X-Empty:\r\n"
                "X-Last: z\r\n"
                "User-Agent: Agent/1.0\r\n"
                "\r\n");
}

TEST(HttpTransferWireTest, CallersUserAgentAndHostReplaceTheDefaults) {
  RawServer server(AnswerWith(kOkResponse));
  TransferRequest request = DirectRequest(server.Url("/"));
  request.headers = {{"Host", "virtual.example"}, {"User-Agent", "Mine"}};
  request.userAgent = "Default";
  ASSERT_EQ(RunToEnd(std::move(request))->error(), 0);
  EXPECT_EQ(server.Recorded().at(0),
            "GET / HTTP/1.1\r\nHost: virtual.example\r\nUser-Agent: Mine\r\n\r\n");
}

TEST(HttpTransferWireTest, MethodDecidesWhetherABodyGoesOut) {
  struct Case {
    const char* method;
    std::string body;
    std::string expected;  // the whole request after the request line's method
  };
  const Case cases[] = {
      {"POST", "hello", "POST / HTTP/1.1\r\nHost: H\r\nContent-Length: 5\r\n\r\nhello"},
      {"POST", "", "POST / HTTP/1.1\r\nHost: H\r\nContent-Length: 0\r\n\r\n"},
      {"PUT", "", "PUT / HTTP/1.1\r\nHost: H\r\nContent-Length: 0\r\n\r\n"},
      {"PATCH", "x", "PATCH / HTTP/1.1\r\nHost: H\r\nContent-Length: 1\r\n\r\nx"},
      {"GET", "", "GET / HTTP/1.1\r\nHost: H\r\n\r\n"},
      {"GET", "q", "GET / HTTP/1.1\r\nHost: H\r\nContent-Length: 1\r\n\r\nq"},
      {"DELETE", "", "DELETE / HTTP/1.1\r\nHost: H\r\n\r\n"},
      {"post", "lower", "post / HTTP/1.1\r\nHost: H\r\nContent-Length: 5\r\n\r\nlower"},
      {"HEAD", "ignored", "HEAD / HTTP/1.1\r\nHost: H\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " with body \"" + c.body + "\"");
    RawServer server(AnswerWith(kOkResponse));
    TransferRequest request = DirectRequest(server.Url("/"), c.method);
    request.headers = {{"Host", "H"}};
    request.body.assign(c.body.begin(), c.body.end());
    ASSERT_EQ(RunToEnd(std::move(request))->error(), 0);
    EXPECT_EQ(server.Recorded().at(0), c.expected);
  }
}

TEST(HttpTransferWireTest, LargeBodyGoesWithoutExpectAndCallersContentLengthIsIgnored) {
  RawServer server(AnswerWith(kOkResponse));
  TransferRequest request = DirectRequest(server.Url("/upload"), "POST");
  request.headers = {{"Content-Length", "3"}, {"Content-Type", "application/octet-stream"}};
  request.body.assign(std::size_t{3} * 1024 * 1024, 'b');
  ASSERT_EQ(RunToEnd(std::move(request))->error(), 0);
  const std::string received = server.Recorded().at(0);
  const std::string head = received.substr(0, received.find("\r\n\r\n") + 4);
  EXPECT_EQ(head, "POST /upload HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                      "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                      "3145728\r\n\r\n");
  EXPECT_EQ(received.size(), head.size() + std::size_t{3} * 1024 * 1024);
}

// ---- The response -------------------------------------------------------------------------------

TEST(HttpTransferResponseTest, KeepsStatusReasonHeaderLinesAndBodyAsReceived) {
  using namespace std::string_literals;
  RawServer server(AnswerWith(
      "HTTP/1.1 404 Not  Found Here\r\nX-One: 1\r\nx-two:  spaced \r\nSet-Cookie: a=1; path=/\n"
      "Transfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\n\0d\r\n0\r\nX-Trailer: t\r\n\r\n"s));
  const auto transfer = RunToEnd(DirectRequest(server.Url("/")));
  ASSERT_EQ(transfer->error(), 0);
  const TransferResponse& response = transfer->response();
  EXPECT_EQ(response.status, 404);
  EXPECT_EQ(response.statusText, "Not  Found Here");
  EXPECT_EQ(response.headers,
            "X-One: 1\r\nx-two:  spaced \r\nSet-Cookie: a=1; path=/\r\nTransfer-Encoding: "
            "chunked\r\n");
  EXPECT_EQ(BodyText(*transfer), std::string("abc\0d", 5));
}

TEST(HttpTransferResponseTest, InterimAnswerIsReplacedByTheFinalOne) {
  RawServer server(
      AnswerWith("HTTP/1.1 100 Continue\r\nX-Interim: 1\r\n\r\n"
                 "HTTP/1.1 201 Created\r\nContent-Length: 4\r\n\r\ndone"));
  const auto transfer = RunToEnd(DirectRequest(server.Url("/"), "POST"));
  ASSERT_EQ(transfer->error(), 0);
  EXPECT_EQ(transfer->response().status, 201);
  EXPECT_EQ(transfer->response().statusText, "Created");
  EXPECT_EQ(transfer->response().headers, "Content-Length: 4\r\n");
  EXPECT_EQ(BodyText(*transfer), "done");
}

TEST(HttpTransferResponseTest, StatusLineWithoutReasonGivesAnEmptyStatusText) {
  RawServer server(AnswerWith("HTTP/1.1 204\r\n\r\n"));
  const auto transfer = RunToEnd(DirectRequest(server.Url("/")));
  ASSERT_EQ(transfer->error(), 0);
  EXPECT_EQ(transfer->response().status, 204);
  EXPECT_EQ(transfer->response().statusText, "");
  EXPECT_TRUE(transfer->response().body.empty());
}

TEST(HttpTransferResponseTest, HeadAnswerHasNoBodyWhateverItsContentLength) {
  RawServer server(AnswerWith("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n"));
  const auto transfer = RunToEnd(DirectRequest(server.Url("/"), "head"));
  ASSERT_EQ(transfer->error(), 0);
  EXPECT_EQ(server.Recorded().at(0).substr(0, 17), "head / HTTP/1.1\r\n");
  EXPECT_TRUE(transfer->response().body.empty());
}

TEST(HttpTransferResponseTest, ServerCredentialsAnswerAChallenge) {
  LoopbackHttpServer server([](httplib::Server& s) {
    s.Get("/secret", [](const httplib::Request& request, httplib::Response& response) {
      // "user:pass" in base 64
      if (request.get_header_value("Authorization") == "Basic dXNlcjpwYXNz") {
        response.set_content("welcome", "text/plain");
      } else {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"r\"");
      }
    });
  });
  EXPECT_EQ(RunToEnd(DirectRequest(server.Url("/secret")))->response().status, 401);
  TransferRequest request = DirectRequest(server.Url("/secret"));
  request.serverCredentials = TransferCredentials{"user", "pass"};
  const auto transfer = RunToEnd(std::move(request));
  ASSERT_EQ(transfer->error(), 0);
  EXPECT_EQ(transfer->response().status, 200);
  EXPECT_EQ(BodyText(*transfer), "welcome");
}

}  // namespace
}  // namespace kelvaro::platform::testing
