// The decoding sequence of calls, start to end: bodies in charsets, unknown charsets, large bodies.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/stream/tests/CharsetStreamFixture.h"

namespace kelvaro::platform {
namespace {

// The fixture's names live in a namespace of their own: the stream's library has its own
// kInvalidArgument and friends in kelvaro::platform.
using namespace stream_test;  // NOLINT(google-build-using-namespace)

struct DecodeCase {
  const char* label;
  const char* charset;
  Bytes bytes;
  std::string_view text;  // code page 936
};

TEST_F(CharsetStreamTest, DecodesBodiesIntoCodePageText) {
  const DecodeCase cases[] = {
      {"Chinese in UTF-8", "UTF-8", {0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87}, "\xD6\xD0\xCE\xC4"},
      // U+1F600 is not in code page 936.
      {"missing character", "UTF-8", {0x41, 0xF0, 0x9F, 0x98, 0x80, 0x42}, "A?B"},
      {"zero byte ends the text", "UTF-8", {0x41, 0x42, 0x00, 0x43, 0x44}, "AB"},
      {"empty body", "UTF-8", {}, ""},
      {"UTF-8 byte-order mark dropped", "utf-8", {0xEF, 0xBB, 0xBF, 0xE4, 0xB8, 0xAD}, "\xD6\xD0"},
      {"invalid UTF-8", "UTF-8", {0x41, 0xFF, 0x42}, "A?B"},
      {"GB2312",
       "gb2312",
       {0xD6, 0xD0, 0xCE, 0xC4, 0x31},
       "\xD6\xD0\xCE\xC4"
       "1"},
      {"GBK beyond GB2312", "GBK", {0x81, 0x40}, "\x81\x40"},
      {"UTF-16 with its mark", "unicode", {0xFF, 0xFE, 0x2D, 0x4E, 0x87, 0x65}, "\xD6\xD0\xCE\xC4"},
      {"UTF-16 without a mark",
       "Unicode",
       {0x2D, 0x4E, 0x41, 0x00},
       "\xD6\xD0"
       "A"},
      {"UTF-16 big-endian", "unicodeFFFE", {0xFE, 0xFF, 0x4E, 0x2D}, "\xD6\xD0"},
      {"Big5", "big5", {0xA4, 0xA4, 0xA4, 0xE5}, "\xD6\xD0\xCE\xC4"},
      {"GB18030", "gb18030", {0xD6, 0xD0, 0x81, 0x30, 0x81, 0x30}, "\xD6\xD0?"},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.label);
    const Decoding decoding = Decode(c.bytes, c.charset);
    EXPECT_EQ(decoding.text.bytes(), c.text);
    EXPECT_EQ(decoding.outcomes, std::vector<CallOutcome>(9, CallOutcome::Success));
  }
}

TEST_F(CharsetStreamTest, RefusesAnUnknownCharsetAndReadsInTheCharsetItHad) {
  for (const char* charset : {"no-such-charset", "", "utf-8,version=1"}) {
    SCOPED_TRACE(charset);
    // "AB" in UTF-16, the stream's charset before the refused write.
    const Decoding decoding = Decode({0x41, 0x00, 0x42, 0x00}, charset);
    EXPECT_EQ(decoding.outcomes[6], CallOutcome::Exception);
    EXPECT_EQ(decoding.charsetError.code, kInvalidArgument);
    EXPECT_EQ(decoding.text.bytes(), "AB");
    EXPECT_EQ(decoding.outcomes[7], CallOutcome::Success);
    EXPECT_EQ(decoding.outcomes[8], CallOutcome::Success);
  }

  ObjectRef stream = TextStreamOf({0xD6, 0xD0}, "gb2312");
  PutProperty(stream, "Charset", "bogus");
  ExpectRaised(kInvalidArgument);
  EXPECT_EQ(GetText(stream, "Charset").bytes(), "gb2312");
  EXPECT_EQ(ReadText(stream), u"\u4E2D");
}

TEST_F(CharsetStreamTest, DecodesALargeBodyWhole) {
  // A few MiB of mixed Chinese and ASCII, as a large service answer would be.
  Bytes body;
  std::string expected;
  for (int i = 0; i < 400000; ++i) {
    body.insert(body.end(), {0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87, 0x20, 0x61});
    expected += "\xD6\xD0\xCE\xC4 a";
  }
  const Decoding decoding = Decode(body, "UTF-8");
  EXPECT_EQ(decoding.outcomes, std::vector<CallOutcome>(9, CallOutcome::Success));
  EXPECT_EQ(decoding.text.size(), expected.size());
  EXPECT_TRUE(decoding.text.bytes() == expected);
}

}  // namespace
}  // namespace kelvaro::platform
