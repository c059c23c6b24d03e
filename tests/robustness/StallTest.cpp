// A lookup service that stops moving: it accepts and then says nothing, stops inside the status
// line, the header section or the body, or never accepts the connection at all. The request
// object's stall time-outs (SetTimeouts, here a few hundred milliseconds instead of the defaults'
// 30 and 60 seconds) end each request with the time-out error; the query still writes its line,
// and the window works afterwards. How long each took is printed, not checked.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "app/SharedClient.h"
#include "lookup/LookupProtocol.h"
#include "platform/automation/CallOutcome.h"
#include "platform/request/WinHttpErrors.h"
#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/UnacceptingServer.h"
#include "tests/robustness/ProcessMemory.h"
#include "tests/robustness/ProgramFixture.h"

namespace kelvaro::robustness {

using platform::Bytes;
namespace {

namespace winhttp = platform::winhttp;
using Clock = std::chrono::steady_clock;

constexpr std::int32_t kShort = 300;  // ms

long long MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// The request object's outcome for the last call: 0 for success, else the raised error number.
std::int32_t LastError() {
  return platform::LastCallOutcome() == platform::CallOutcome::Success
             ? 0
             : platform::LastCallException().code;
}

// Open and Send of a baseInfo request on SharedClient; returns the outcome.
std::int32_t SendBaseInfoRequest() {
  Text url = BaseInfoUrl(Text("13800138000"));
  SharedClient().Open(Text("GET"), url);
  SharedClient().Send();
  return LastError();
}

struct StallCase {
  const char* name;
  std::string sentBeforeTheStall;
};

// Names the case in test listings.
void PrintTo(const StallCase& c, std::ostream* out) {
  *out << c.name;
}

class StallTest : public ProgramFixture, public ::testing::WithParamInterface<StallCase> {
 protected:
  void SetUp() override {
    ProgramFixture::SetUp();
    // Every stall limit short; the request object keeps them across Open.
    SharedClient().SetTimeouts(kShort, kShort, kShort, kShort);
  }

  // Clicks 按钮1 and prints how long the query took and its resident peak over the size before
  // it; returns 标签3's text.
  std::string TimedQuery(const char* name) {
    const std::size_t baseline = ResidentKiB();
    ResetPeakResident();
    const Clock::time_point start = Clock::now();
    std::string line = ClickQuery();
    const std::size_t peak = PeakResidentKiB();
    std::printf("[figure] %s: query took %lld ms, peak +%zu KiB\n", name, MsSince(start),
                peak > baseline ? peak - baseline : 0);
    return line;
  }
};

TEST_P(StallTest, TheTimeOutEndsTheRequestAndTheQueryWritesItsLine) {
  const StallCase& c = GetParam();
  service_.ScriptQuery(StallAfter(c.sentBeforeTheStall), StallAfter(c.sentBeforeTheStall));

  Clock::time_point start = Clock::now();
  EXPECT_EQ(SendBaseInfoRequest(), winhttp::kTimeout);
  std::printf("[figure] %s: Send returned after %lld ms (receive time-out %d ms)\n", c.name,
              MsSince(start), kShort);

  SetNumber("13800138000");
  start = Clock::now();
  EXPECT_EQ(ClickQuery(), kEmptyLine);
  std::printf("[figure] %s: query took %lld ms\n", c.name, MsSince(start));

  ExpectGoodQueryStillWorks();
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, StallTest,
    ::testing::Values(
        StallCase{"NoAnswerAtAll", ""}, StallCase{"InsideTheStatusLine", "HTTP/1.1 2"},
        StallCase{"InsideTheHeaderSection", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"},
        StallCase{"InTheMiddleOfTheBody",
                  "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n" + GoodBaseInfoJson()}),
    [](const ::testing::TestParamInfo<StallCase>& param) { return std::string(param.param.name); });

// A header line that arrives a byte at a time, each byte within the receive time-out: bytes keep
// moving, so this is no stall, inside the head as much as inside the body.
TEST_F(StallTest, HeaderLineTrickledByteByByteIsNoStall) {
  const auto trickled = [](const std::string& json) -> Reply {
    return [json](Connection& connection) {
      platform::testing::WriteAll(connection.socket, "HTTP/1.1 200 OK\r\n");
      for (const char c : std::string("X-Slow: abc\r\n")) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kShort / 3));
        if (!platform::testing::WriteAll(connection.socket, std::string(1, c))) return;
      }
      platform::testing::WriteAll(
          connection.socket, "Content-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json);
    };
  };
  service_.ScriptQuery(trickled(GoodBaseInfoJson()), trickled(GoodUbInfoJson()));

  Clock::time_point start = Clock::now();
  EXPECT_EQ(SendBaseInfoRequest(), 0);
  EXPECT_EQ(SharedClient().GetResponseHeader(Text("X-Slow")), Text("abc"));
  std::printf(
      "[figure] trickled header line: Send returned after %lld ms (receive time-out %d ms)\n",
      MsSince(start), kShort);
  SetNumber("13800138000");
  EXPECT_EQ(TimedQuery("trickled header line"), kGoodLine);
}

// Chunk extension bytes at 20 KB/s: every block moves bytes, so no stall time-out ends it; the
// bound on the answer's framing does, after 64 KiB.
TEST_F(StallTest, ChunkExtensionTrickledEndsAtTheFramingBound) {
  const auto trickled = [](const std::string& json) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", json.size());
    // 1000 bytes every 50 ms, for 20 s at most (the service then stalls).
    return Trickled("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) +
                        json + "\r\n5;",
                    std::string(1000, 'e'), std::chrono::milliseconds(50), 400);
  };
  service_.ScriptQuery(trickled(GoodBaseInfoJson()), trickled(GoodUbInfoJson()));

  Clock::time_point start = Clock::now();
  EXPECT_EQ(SendBaseInfoRequest(), winhttp::kResponseOverflow);
  std::printf("[figure] trickled chunk extension: Send returned after %lld ms\n", MsSince(start));
  SetNumber("13800138000");
  EXPECT_EQ(TimedQuery("trickled chunk extension"), kEmptyLine);

  ExpectGoodQueryStillWorks();
}

// The service's port takes no connection: its listening queue is full and nothing accepts.
TEST_F(StallTest, ConnectTimeOutEndsAConnectionThatIsNeverAccepted) {
  {
    const platform::testing::UnacceptingServer silent;
    SetProxy("http://127.0.0.1:" + std::to_string(silent.port()));

    Clock::time_point start = Clock::now();
    EXPECT_EQ(SendBaseInfoRequest(), winhttp::kTimeout);
    std::printf("[figure] connect stall: Send returned after %lld ms (connect time-out %d ms)\n",
                MsSince(start), kShort);
    SetNumber("13800138000");
    start = Clock::now();
    EXPECT_EQ(ClickQuery(), kEmptyLine);
    std::printf("[figure] connect stall: query took %lld ms\n", MsSince(start));
  }
  SetProxy(service_.ProxyUrl());
  ExpectGoodQueryStillWorks();
}

// A request body the server never reads: the send time-out ends it. The query itself sends no
// body; this is the request object's own guard, on a client of its own that goes direct.
TEST_F(StallTest, SendTimeOutEndsAnUploadTheServerNeverReads) {
  platform::testing::RawServer notReading(
      [](int, platform::testing::RawServer& server) { server.WaitUntilStopping(); });
  HttpClient client;
  client.SetProxy(1, Text());
  client.SetTimeouts(kShort, kShort, kShort, kShort);
  Text url = Text(notReading.Url("/upload").c_str());
  client.Open(Text("POST"), url);
  const Clock::time_point start = Clock::now();
  client.SendBytes(Bytes(std::size_t{32} * 1024 * 1024, 'u'));
  EXPECT_EQ(LastError(), winhttp::kTimeout);
  std::printf("[figure] send stall: SendBytes returned after %lld ms (send time-out %d ms)\n",
              MsSince(start), kShort);
  ExpectGoodQueryStillWorks();
}

}  // namespace
}  // namespace kelvaro::robustness
