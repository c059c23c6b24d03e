// One HTTP exchange: broken connections and answers, caps, and the error numbers.
#include "platform/request/HttpTransfer.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>

#include "platform/request/WinHttpErrors.h"
#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/TransferTestSupport.h"

namespace kelvaro::platform::testing {
namespace {

// ---- Broken connections and answers -------------------------------------------------------------

TEST(HttpTransferFailureTest, ConnectionRefused) {
  const int port = UnusedLoopbackPort();
  EXPECT_EQ(RunToEnd(DirectRequest("http://127.0.0.1:" + std::to_string(port) + "/"))->error(),
            winhttp::kCannotConnect);
}

TEST(HttpTransferFailureTest, BrokenAnswersMapToTheirErrors) {
  struct Case {
    const char* name;
    RawServer::Handler handler;
    std::int32_t error;
  };
  const Case cases[] = {
      {"reset in the middle of the body",
       [](int socket, RawServer&) {
         ReadRequest(socket);
         WriteAll(socket,
                  "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(1000, 'b'));
         std::this_thread::sleep_for(Ms(20));
         ResetConnection(socket);
       },
       winhttp::kConnectionError},
      {"closed before the announced length",
       [](int socket, RawServer&) {
         ReadRequest(socket);
         WriteAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten..");
       },
       winhttp::kConnectionError},
      {"closed without a reply", [](int socket, RawServer&) { ReadRequest(socket); },
       winhttp::kConnectionError},
      // The status line came, the end of the header section never did: no complete answer.
      {"closed inside a header line",
       [](int socket, RawServer&) {
         ReadRequest(socket);
         WriteAll(socket, "HTTP/1.1 200 OK\r\nContent-Le");
       },
       winhttp::kConnectionError},
      {"closed after the status line",
       [](int socket, RawServer&) {
         ReadRequest(socket);
         WriteAll(socket, "HTTP/1.1 200 OK\r\n");
       },
       winhttp::kConnectionError},
      {"not an HTTP answer",
       [](int socket, RawServer&) {
         ReadRequest(socket);
         WriteAll(socket, "SSH-2.0-Something\r\nmore text that is no header\r\n\r\n");
       },
       winhttp::kInvalidServerResponse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(c.handler);
    EXPECT_EQ(RunToEnd(DirectRequest(server.Url("/")))->error(), c.error);
  }
}

TEST(HttpTransferErrorMapTest, LibcurlResultsMapToWinHttpNumbers) {
  const std::pair<CURLcode, std::int32_t> cases[] = {
      {CURLE_OK, 0},
      {CURLE_COULDNT_RESOLVE_HOST, winhttp::kNameNotResolved},
      {CURLE_COULDNT_RESOLVE_PROXY, winhttp::kNameNotResolved},
      {CURLE_COULDNT_CONNECT, winhttp::kCannotConnect},
      {CURLE_OPERATION_TIMEDOUT, winhttp::kTimeout},
      {CURLE_RECV_ERROR, winhttp::kConnectionError},
      {CURLE_SEND_ERROR, winhttp::kConnectionError},
      {CURLE_PEER_FAILED_VERIFICATION, winhttp::kSecureFailure},
      {CURLE_SSL_CONNECT_ERROR, winhttp::kSecureFailure},
      {CURLE_FILESIZE_EXCEEDED, winhttp::kResponseOverflow},
      {CURLE_OUT_OF_MEMORY, winhttp::kInternalError},
  };
  for (const auto& [code, error] : cases) {
    SCOPED_TRACE(curl_easy_strerror(code));
    EXPECT_EQ(WinHttpErrorForCurl(code), error);
  }
}

// ---- Caps ---------------------------------------------------------------------------------------

TEST(HttpTransferCapTest, HeaderSectionMayReachTheCapButNotPassIt) {
  // Status line, one padding header, blank line: exactly `size` bytes.
  auto answerOfHeaderSize = [](std::size_t size) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    const std::string prefix = "X-Pad: ";
    const std::size_t padding = size - status.size() - prefix.size() - 2 - 2;
    return status + prefix + std::string(padding, 'p') + "\r\n\r\n";
  };
  for (const std::size_t size : {std::size_t{1024}, std::size_t{1025}}) {
    SCOPED_TRACE(size);
    RawServer server(AnswerWith(answerOfHeaderSize(size)));
    TransferRequest request = DirectRequest(server.Url("/"));
    request.maxHeaderBytes = 1024;
    EXPECT_EQ(RunToEnd(std::move(request))->error(),
              size <= 1024 ? 0 : winhttp::kHeaderSizeOverflow);
  }
}

TEST(HttpTransferCapTest, EndlessHeadersFailAtTheCap) {
  RawServer server([](int socket, RawServer&) {
    ReadRequest(socket);
    WriteAll(socket, "HTTP/1.1 200 OK\r\n");
    for (int i = 0; i < 100000; ++i) {
      if (!WriteAll(socket, "X-More: " + std::string(100, 'm') + "\r\n")) return;
    }
  });
  EXPECT_EQ(RunToEnd(DirectRequest(server.Url("/")))->error(), winhttp::kHeaderSizeOverflow);
}

// One line that never ends, where a status line or a header line should be.
TEST(HttpTransferCapTest, EndlessHeaderLineFailsAtTheCap) {
  for (const char* start : {"HTTP/1.1 200 OK\r\nX-More: ", "HTTP/1.1 200 "}) {
    SCOPED_TRACE(start);
    RawServer server([start](int socket, RawServer&) {
      ReadRequest(socket);
      if (!WriteAll(socket, start)) return;
      const std::string more(4096, 'm');
      for (int i = 0; i < 10000; ++i) {
        if (!WriteAll(socket, more)) return;
      }
    });
    EXPECT_EQ(RunToEnd(DirectRequest(server.Url("/")))->error(), winhttp::kHeaderSizeOverflow);
  }
}

// libcurl builds a request head of at most 1 MiB; a bigger one is refused before it goes out,
// and that is no fault of the answer.
TEST(HttpTransferCapTest, RequestHeadTooBigForLibcurlIsAnInternalError) {
  RawServer server(AnswerWith(kOkResponse));
  TransferRequest request = DirectRequest(server.Url("/"));
  request.headers = {{"X-Big", std::string(std::size_t{2} * 1024 * 1024, 'b')}};
  EXPECT_EQ(RunToEnd(std::move(request))->error(), winhttp::kInternalError);
  for (const std::string& received : server.Recorded()) EXPECT_EQ(received, "") << "nothing sent";
}

TEST(HttpTransferCapTest, BodyMayReachTheCapButNotPassIt) {
  struct Case {
    const char* name;
    std::string answer;
    std::int32_t error;
  };
  auto chunked = [](std::size_t size) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%zx", size);
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(hex) + "\r\n" +
           std::string(size, 'c') + "\r\n0\r\n\r\n";
  };
  const Case cases[] = {
      {"chunked at the cap", chunked(1000), 0},
      {"chunked past the cap", chunked(1001), winhttp::kResponseOverflow},
      {"announced past the cap",
       "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n" + std::string(1001, 'l'),
       winhttp::kResponseOverflow},
      {"unannounced until close past the cap",
       "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'u'),
       winhttp::kResponseOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(AnswerWith(c.answer));
    TransferRequest request = DirectRequest(server.Url("/"));
    request.maxBodyBytes = 1000;
    const auto transfer = RunToEnd(std::move(request));
    EXPECT_EQ(transfer->error(), c.error);
    if (c.error == 0) {
      EXPECT_EQ(transfer->response().body.size(), 1000u);
    }
  }
}

}  // namespace
}  // namespace kelvaro::platform::testing
