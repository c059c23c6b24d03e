#include "platform/request/HttpTransferChunks.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaro::platform {
namespace {

using Fault = ChunkedBodyCheck::Fault;

struct ChunkCase {
  const char* name;
  std::string bytes;
  Fault fault;
  bool ended;
};

// Generous bounds, so that only the syntax decides.
constexpr std::size_t kRoomy = 1 << 20;

TEST(ChunkedBodyCheckTest, SyntaxAsLibcurlDecodesItAndNoMore) {
  const ChunkCase cases[] = {
      {"two chunks, no trailer", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", Fault::kNone, true},
      {"upper-case hex, leading zeros", "000A\r\n0123456789\r\n00\r\n\r\n", Fault::kNone, true},
      {"bare LF line ends", "5\nhello\n0\n\n", Fault::kNone, true},
      {"extension and blanks", "5 \t;name=\"value\"\r\nhello\r\n0;last\r\n\r\n", Fault::kNone,
       true},
      {"trailers", "5\r\nhello\r\n0\r\nX-Sum: 1\r\nX-Empty:\r\n\r\n", Fault::kNone, true},
      {"not yet ended", "5\r\nhel", Fault::kNone, false},
      {"bytes after the end are not looked at", "0\r\n\r\nHTTP/1.1 \x01 junk", Fault::kNone, true},
      {"no digit", "zz\r\nhello\r\n", Fault::kMalformed, false},
      {"0x size", "0x5\r\nhello\r\n0\r\n\r\n", Fault::kMalformed, false},
      {"garbage after the size", "5 x\r\nhello\r\n", Fault::kMalformed, false},
      {"17 hex digits", "00000000000000005\r\nhello\r\n", Fault::kMalformed, false},
      {"CR padding after the data", "5\r\nhello\r\r\r\r", Fault::kMalformed, false},
      {"data longer than its size", "5\r\nhello!\r\n", Fault::kMalformed, false},
      {"CR without LF after the size", "5\rhello", Fault::kMalformed, false},
      {"NUL in an extension", std::string("5;a\0b\r\nhello\r\n", 14), Fault::kMalformed, false},
      {"trailer without a colon", "0\r\nnocolon\r\n\r\n", Fault::kMalformed, false},
      {"trailer that looks like a status line", "0\r\nHTTP/1.1 200 OK: yes\r\n\r\n",
       Fault::kMalformed, false},
      {"folded trailer", "0\r\nX-A: 1\r\n continued\r\n\r\n", Fault::kMalformed, false},
      {"trailer with an empty name", "0\r\n: value\r\n\r\n", Fault::kMalformed, false},
  };
  for (const ChunkCase& c : cases) {
    SCOPED_TRACE(c.name);
    ChunkedBodyCheck check(kRoomy, kRoomy);
    EXPECT_EQ(check.Feed(c.bytes), c.fault);
    EXPECT_EQ(check.Ended(), c.ended);
  }
}

TEST(ChunkedBodyCheckTest, BytesMayArriveSplitAnywhere) {
  const std::string answer = "5;ext\r\nhello\r\n10\r\n0123456789abcdef\r\n0\r\nX-T: 1\r\n\r\n";
  ChunkedBodyCheck whole(kRoomy, kRoomy);
  ASSERT_EQ(whole.Feed(answer), Fault::kNone);
  for (std::size_t split = 0; split <= answer.size(); ++split) {
    SCOPED_TRACE(split);
    ChunkedBodyCheck check(kRoomy, kRoomy);
    EXPECT_EQ(check.Feed(answer.substr(0, split)), Fault::kNone);
    EXPECT_EQ(check.Feed(answer.substr(split)), Fault::kNone);
    EXPECT_TRUE(check.Ended());
    EXPECT_EQ(check.dataBytes(), 21u);
    EXPECT_EQ(check.framingBytes(), answer.size() - 21);
  }
}

// Framing may outweigh the data it frames by the allowance and no more: an endless extension,
// or endless tiny chunks, end at a bound.
TEST(ChunkedBodyCheckTest, FramingBeyondTheDataIsBoundedByTheAllowance) {
  {
    SCOPED_TRACE("endless extension");
    ChunkedBodyCheck check(100, kRoomy);
    EXPECT_EQ(check.Feed("5;" + std::string(98, 'e')), Fault::kNone);
    EXPECT_EQ(check.Feed("e"), Fault::kFramingOverCap);
    EXPECT_EQ(check.Feed("\r\nhello\r\n"), Fault::kFramingOverCap) << "the fault stays";
  }
  {
    SCOPED_TRACE("one-byte chunks: 5 bytes of framing per byte of data");
    ChunkedBodyCheck check(100, kRoomy);
    Fault fault = Fault::kNone;
    int chunks = 0;
    while (fault == Fault::kNone && chunks < 1000) {
      fault = check.Feed("1\r\nx\r\n");
      ++chunks;
    }
    EXPECT_EQ(fault, Fault::kFramingOverCap);
    EXPECT_EQ(chunks, 26) << "4 bytes over per chunk: past 100 in the 26th";
  }
  {
    SCOPED_TRACE("large chunks leave room for long extensions");
    ChunkedBodyCheck check(100, kRoomy);
    EXPECT_EQ(check.Feed("3e8\r\n" + std::string(1000, 'd') + "\r\n"), Fault::kNone);
    EXPECT_EQ(check.Feed("5;" + std::string(1000, 'e') + "\r\nhello\r\n0\r\n\r\n"), Fault::kNone);
    EXPECT_TRUE(check.Ended());
  }
}

TEST(ChunkedBodyCheckTest, TrailerSectionIsBoundedByItsAllowance) {
  const std::string trailer = "X-T: " + std::string(43, 't') + "\r\n";  // 50 bytes
  ChunkedBodyCheck atTheCap(kRoomy, 102);
  EXPECT_EQ(atTheCap.Feed("0\r\n" + trailer + trailer + "\r\n"), Fault::kNone);
  ChunkedBodyCheck pastTheCap(kRoomy, 101);
  EXPECT_EQ(pastTheCap.Feed("0\r\n" + trailer + trailer + "\r\n"), Fault::kTrailersOverCap);
  ChunkedBodyCheck endlessLine(kRoomy, 1000);
  EXPECT_EQ(endlessLine.Feed("0\r\nX-T: " + std::string(2000, 't')), Fault::kTrailersOverCap);
}

}  // namespace
}  // namespace kelvaro::platform
