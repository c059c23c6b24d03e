#include "text/AsciiCase.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvaro {
namespace {

// Only A-Z fold: the characters beside them in ASCII, and every byte above 0x7F (the bytes of a
// GBK or UTF-8 character), stay as they are.
TEST(AsciiCaseTest, OnlyAsciiLettersFold) {
  EXPECT_EQ(AsciiLowered("Content-TYPE: Text/HTML"), "content-type: text/html");
  EXPECT_EQ(AsciiLowered("@[`{AZaz"), "@[`{azaz");
  const std::string gbk = "\xD6\xD0\xC4\xE3";  // 中你
  EXPECT_EQ(AsciiLowered(gbk), gbk);
  EXPECT_EQ(AsciiLowered(std::string("A\0B", 3)), std::string("a\0b", 3));
  EXPECT_EQ(AsciiLowered(""), "");
}

TEST(AsciiCaseTest, EqualityIgnoresOnlyAsciiLetterCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"chunked", "CHUNKED", true},
      {"Referer", "referer", true},
      {"", "", true},
      {"HEAD", "HEADS", false},  // lengths differ
      {"GET", "GET ", false},    // lengths differ
      {"@", "`", false},         // 0x40 and 0x60 are no letter pair
      {"[", "{", false},         // nor are 0x5B and 0x7B
      {"\xC4", "\xE4", false},   // bytes above 0x7F never fold
      {"content-length", "Content-Length", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.a, c.b), c.equal);
    EXPECT_EQ(EqualsIgnoringAsciiCase(c.b, c.a), c.equal);
  }
}

}  // namespace
}  // namespace kelvaro
