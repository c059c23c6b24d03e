// What the transfer makes of answers whose framing is odd or hostile: status lines in another
// letter case, malformed lengths and chunk lines, trailers, interim answers without end, transfer
// codings other than chunked, and header lines that arrive a byte at a time.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/request/HttpTransfer.h"
#include "platform/request/WinHttpErrors.h"
#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/TransferTestSupport.h"

namespace kelvaro::platform::testing {
namespace {

const char kChunkedHead[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Writes `head`, then `piece` again and again (at most `limit` bytes in all), then closes.
RawServer::Handler Repeating(std::string head, std::string piece, std::size_t limit) {
  return [head = std::move(head), piece = std::move(piece), limit](int socket, RawServer&) {
    ReadRequest(socket);
    if (!WriteAll(socket, head)) return;
    for (std::size_t sent = 0; sent < limit; sent += piece.size()) {
      if (!WriteAll(socket, piece)) return;
    }
  };
}

TEST(HttpTransferFramingTest, MalformedAnswersFailAsNotHttp) {
  struct Case {
    const char* name;
    std::string answer;
  };
  const Case cases[] = {
      {"chunk size written as 0x", std::string(kChunkedHead) + "0x5\r\nhello\r\n0\r\n\r\n"},
      {"chunk size that is no number", std::string(kChunkedHead) + "zz\r\nhello\r\n0\r\n\r\n"},
      {"CR padding after chunk data",
       std::string(kChunkedHead) + "5\r\nhello\r\r\r\r\r\n0\r\n\r\n"},
      {"trailer without a colon", std::string(kChunkedHead) + "5\r\nhello\r\n0\r\nnocolon\r\n\r\n"},
      {"trailer that begins like a status line",
       std::string(kChunkedHead) + "5\r\nhello\r\n0\r\nHTTP/1.1 200 OK: yes\r\n\r\n"},
      {"Content-Length in hex",
       "HTTP/1.1 200 OK\r\nContent-Length: 0x94\r\n\r\n" + std::string(0x94, 'a')},
      {"negative Content-Length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\nbody"},
      {"empty Content-Length", "HTTP/1.1 200 OK\r\ncontent-length:\r\n\r\nbody"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(AnswerWith(c.answer));
    EXPECT_EQ(RunToEnd(DirectRequest(server.Url("/")))->error(), winhttp::kInvalidServerResponse);
  }
}

TEST(HttpTransferFramingTest, SoundLengthsAndTrailersPass) {
  struct Case {
    const char* name;
    std::string answer;
    std::string body;
  };
  const Case cases[] = {
      {"length with blanks around it", "HTTP/1.1 200 OK\r\nContent-Length: \t 4 \r\n\r\nbody",
       "body"},
      {"trailers",
       std::string(kChunkedHead) + "5\r\nhello\r\n0\r\nX-Sum: 5\r\nHTTP-Note: x\r\n\r\n", "hello"},
      {"chunk extensions", std::string(kChunkedHead) + "5;a=1\r\nhello\r\n0;end\r\n\r\n", "hello"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(AnswerWith(c.answer));
    const auto transfer = RunToEnd(DirectRequest(server.Url("/")));
    ASSERT_EQ(transfer->error(), 0);
    EXPECT_EQ(transfer->response().headers.find("X-Sum"), std::string::npos)
        << "trailers are not kept";
    EXPECT_EQ(BodyText(*transfer), c.body);
  }
}

// libcurl takes "http/" in any letter case for the start of a head, and reads such a status line
// as HTTP/1.0 with status 200; the transfer reads it the same way.
TEST(HttpTransferFramingTest, LowerCaseStatusLineIsAHeadAsLibcurlReadsIt) {
  RawServer complete(AnswerWith("http/1.1 404 Not Found\r\nContent-Length: 2\r\nX-A: b\r\n\r\nok"));
  const auto transfer = RunToEnd(DirectRequest(complete.Url("/")));
  ASSERT_EQ(transfer->error(), 0);
  EXPECT_EQ(transfer->response().status, 200);
  EXPECT_EQ(transfer->response().statusText, "Not Found");
  EXPECT_EQ(transfer->response().headers, "Content-Length: 2\r\nX-A: b\r\n");
  EXPECT_EQ(BodyText(*transfer), "ok");

  RawServer cut(AnswerWith("http/1.1 200 OK\r\nContent-Le"));
  EXPECT_EQ(RunToEnd(DirectRequest(cut.Url("/")))->error(), winhttp::kConnectionError);
}

// Only the chunked coding is undone; the body of any other coding comes back as sent (and, with
// no chunked coding last, runs until the connection closes).
TEST(HttpTransferFramingTest, TransferCodingsOtherThanChunkedComeBackAsSent) {
  using namespace std::string_literals;
  const std::string coded = "\x78\x9c not really deflate \xff\x00 bytes"s;
  struct Case {
    const char* name;
    std::string answer;
  };
  const Case cases[] = {
      {"deflate", "HTTP/1.1 200 OK\r\nTransfer-Encoding: deflate\r\n\r\n" + coded},
      {"gzip, length ignored",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\nContent-Length: 3\r\n\r\n" + coded},
      {"unknown coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: x-custom\r\n\r\n" + coded},
      {"deflate, then chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: deflate, chunked\r\n\r\n" +
                                    std::string("7\r\n") + coded.substr(0, 7) + "\r\n" + "17\r\n" +
                                    coded.substr(7) + "\r\n0\r\n\r\n"},
      {"content coding", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                             std::to_string(coded.size()) + "\r\n\r\n" + coded},
  };
  ASSERT_EQ(coded.size(), 30u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawServer server(AnswerWith(c.answer));
    const auto transfer = RunToEnd(DirectRequest(server.Url("/")));
    ASSERT_EQ(transfer->error(), 0);
    EXPECT_EQ(BodyText(*transfer), coded);
  }
}

TEST(HttpTransferFramingTest, InterimAnswersWithoutEndMeetTheHeaderCap) {
  RawServer server(Repeating("", "HTTP/1.1 100 Continue\r\n\r\n", std::size_t{4} * 1024 * 1024));
  TransferRequest request = DirectRequest(server.Url("/"));
  request.maxHeaderBytes = 1024;
  EXPECT_EQ(RunToEnd(std::move(request))->error(), winhttp::kHeaderSizeOverflow);
}

// Chunk lines and trailers count toward a bound even where libcurl would take them forever.
TEST(HttpTransferFramingTest, FramingWithoutEndMeetsItsBound) {
  struct Case {
    const char* name;
    std::string head;
    std::string piece;
    std::int32_t error;
  };
  const Case cases[] = {
      {"endless chunk extension", std::string(kChunkedHead) + "5;", "eeeeeeee",
       winhttp::kResponseOverflow},
      {"endless blanks after a chunk size", std::string(kChunkedHead) + "5", "        ",
       winhttp::kResponseOverflow},
      {"endless one-byte chunks", kChunkedHead, "1\r\nx\r\n", winhttp::kResponseOverflow},
      {"endless trailer lines", std::string(kChunkedHead) + "5\r\nhello\r\n0\r\n",
       "X-Trailer: tttttttttt\r\n", winhttp::kChunkedEncodingHeaderSizeOverflow},
      {"endless trailer line", std::string(kChunkedHead) + "5\r\nhello\r\n0\r\nX-T: ", "tttttttt",
       winhttp::kChunkedEncodingHeaderSizeOverflow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Far more than any bound; the old transfer read all of it.
    RawServer server(Repeating(c.head, c.piece, std::size_t{64} * 1024 * 1024));
    TransferRequest request = DirectRequest(server.Url("/"));
    request.maxHeaderBytes = 4096;
    request.maxBodyBytes = std::size_t{1024} * 1024;
    EXPECT_EQ(RunToEnd(std::move(request))->error(), c.error);
  }
}

// The receive time-out limits the time without any byte moving, inside a header line as much as
// inside the body; libcurl hands a header line over only once it is complete.
TEST(HttpTransferFramingTest, HeaderLineTrickledSlowerThanTheTimeOutIsNoStall) {
  auto trickle = [](int socket, RawServer&) {
    ReadRequest(socket);
    WriteAll(socket, "HTTP/1.1 200 OK\r\n");
    for (const char c : std::string("X-Slow: 0123456789\r\n")) {
      std::this_thread::sleep_for(Ms(100));
      if (!WriteAll(socket, std::string(1, c))) return;
    }
    WriteAll(socket, "Content-Length: 2\r\n\r\nok");
  };
  {
    SCOPED_TRACE("driven to the end");
    RawServer server(trickle);
    TransferRequest request = DirectRequest(server.Url("/"));
    request.timeouts.receive = Ms(400);  // the whole line takes 2 s
    const auto transfer = RunToEnd(std::move(request));
    ASSERT_EQ(transfer->error(), 0);
    EXPECT_EQ(transfer->response().headers, "X-Slow: 0123456789\r\nContent-Length: 2\r\n");
  }
  {
    SCOPED_TRACE("driven a step at a time");
    RawServer server(trickle);
    TransferRequest request = DirectRequest(server.Url("/"));
    request.timeouts.receive = Ms(400);
    HttpTransfer transfer(std::move(request));
    while (!transfer.Drive(TransferClock::now())) std::this_thread::sleep_for(Ms(30));
    EXPECT_EQ(transfer.error(), 0);
  }
}

}  // namespace
}  // namespace kelvaro::platform::testing
