// One HTTP exchange: time-outs, and driving it step by step.
#include "platform/request/HttpTransfer.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "platform/request/WinHttpErrors.h"
#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/TransferTestSupport.h"
#include "platform/request/tests/UnacceptingServer.h"

namespace kelvaro::platform::testing {
namespace {

// ---- Time-outs ----------------------------------------------------------------------------------

TEST(HttpTransferTimeoutTest, ConnectTimeoutEndsAConnectionThatIsNeverAccepted) {
  const UnacceptingServer server;
  TransferRequest request = DirectRequest(server.Url("/"));
  request.timeouts = {Ms(0), Ms(200), Ms(0), Ms(0)};
  EXPECT_EQ(RunToEnd(std::move(request))->error(), winhttp::kTimeout);
}

TEST(HttpTransferTimeoutTest, ReceiveTimeoutEndsAStalledAnswer) {
  RawServer server([](int socket, RawServer& s) {
    ReadRequest(socket);
    WriteAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial");
    s.WaitUntilStopping();
  });
  TransferRequest request = DirectRequest(server.Url("/"));
  request.timeouts = {Ms(0), Ms(0), Ms(0), Ms(200)};
  EXPECT_EQ(RunToEnd(std::move(request))->error(), winhttp::kTimeout);
}

TEST(HttpTransferTimeoutTest, ReceiveTimeoutCountsStallsNotTheWholeTransfer) {
  RawServer server([](int socket, RawServer&) {
    ReadRequest(socket);
    WriteAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
    for (int i = 0; i < 10; ++i) {
      std::this_thread::sleep_for(Ms(50));
      WriteAll(socket, "x");
    }
  });
  TransferRequest request = DirectRequest(server.Url("/"));
  request.timeouts = {Ms(0), Ms(0), Ms(0), Ms(300)};  // shorter than the whole answer
  const auto transfer = RunToEnd(std::move(request));
  ASSERT_EQ(transfer->error(), 0);
  EXPECT_EQ(BodyText(*transfer), "xxxxxxxxxx");
}

TEST(HttpTransferTimeoutTest, SendTimeoutEndsAnUploadTheServerNeverReads) {
  RawServer server([](int socket, RawServer& s) {
    ReadRequestHead(socket);
    s.WaitUntilStopping();
  });
  TransferRequest request = DirectRequest(server.Url("/"), "POST");
  request.body.assign(std::size_t{48} * 1024 * 1024, 'u');
  request.timeouts = {Ms(0), Ms(0), Ms(300), Ms(0)};
  EXPECT_EQ(RunToEnd(std::move(request))->error(), winhttp::kTimeout);
}

// ---- Driving step by step -----------------------------------------------------------------------

TEST(HttpTransferDriveTest, ProgressesOnlyWhenDrivenAndFinishesLater) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  RawServer server([released](int socket, RawServer& s) {
    s.Record(ReadRequest(socket));
    released.wait();
    WriteAll(socket, kOkResponse);
  });
  HttpTransfer transfer(DirectRequest(server.Url("/")));
  EXPECT_FALSE(transfer.Drive(TransferClock::now()));
  EXPECT_FALSE(transfer.Drive(TransferClock::now() + Ms(50)));
  EXPECT_FALSE(transfer.Finished());
  EXPECT_EQ(server.WaitForRecords(1).size(), 1u);  // the request went out meanwhile
  release.set_value();
  EXPECT_TRUE(transfer.Drive(std::nullopt));
  EXPECT_EQ(transfer.error(), 0);
  EXPECT_EQ(BodyText(transfer), "ok");
}

TEST(HttpTransferDriveTest, DestroyingATransferClosesItsConnection) {
  RawServer server([](int socket, RawServer& s) {
    ReadRequest(socket);
    s.Record("request");
    s.Record("closed after " + std::to_string(ReadUntilClosed(socket).size()) + " bytes");
  });
  {
    HttpTransfer transfer(DirectRequest(server.Url("/")));
    while (server.Recorded().empty()) transfer.Drive(TransferClock::now() + Ms(10));
    EXPECT_FALSE(transfer.Finished());
  }
  EXPECT_EQ(server.WaitForRecords(2).at(1), "closed after 0 bytes");
}

}  // namespace
}  // namespace kelvaro::platform::testing
