// Reading and writing: text in parts, text with the charset's mark, writing over the bytes, and the
// written array shared but never changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/stream/tests/CharsetStreamFixture.h"

namespace kelvaro::platform {
namespace {

// The fixture's names live in a namespace of their own: the stream's library has its own
// kInvalidArgument and friends in kelvaro::platform.
using namespace stream_test;  // NOLINT(google-build-using-namespace)

TEST_F(CharsetStreamTest, ReadsTextInPartsAndMovesThePosition) {
  // "zhong" CR LF "a" LF "b" in UTF-8 after a byte-order mark.
  ObjectRef stream =
      TextStreamOf({0xEF, 0xBB, 0xBF, 0xE4, 0xB8, 0xAD, 0x0D, 0x0A, 0x61, 0x0A, 0x62}, "utf-8");
  EXPECT_EQ(ReadText(stream, {0}), u"");
  EXPECT_EQ(GetInt32(stream, "Position"), 0);
  EXPECT_EQ(ReadText(stream, {1}), u"\u4E2D");
  EXPECT_EQ(GetInt32(stream, "Position"), 6);
  EXPECT_EQ(ReadText(stream, {-2}), u"");  // the rest of the first line
  EXPECT_EQ(GetInt32(stream, "Position"), 8);

  PutProperty(stream, "Position", 0);
  PutProperty(stream, "LineSeparator", 10);
  EXPECT_EQ(ReadText(stream, {-2}), u"\u4E2D\r");
  EXPECT_EQ(ReadText(stream, {-2}), u"a");
  EXPECT_FALSE(GetBool(stream, "EOS"));
  EXPECT_EQ(ReadText(stream, {-2}), u"b");
  EXPECT_TRUE(GetBool(stream, "EOS"));
  EXPECT_EQ(ReadText(stream), u"");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);

  // Away from position 0 a byte-order mark is text like any other.
  PutProperty(stream, "Position", 0);
  PutProperty(stream, "Type", 1);
  PutProperty(stream, "Position", 11);
  CallMethod(stream, "Write", {Variant(Bytes{0xEF, 0xBB, 0xBF})});
  PutProperty(stream, "Position", 0);
  PutProperty(stream, "Type", 2);
  PutProperty(stream, "Position", 10);
  EXPECT_EQ(ReadText(stream), u"b\uFEFF");
}

TEST_F(CharsetStreamTest, WritesTextWithTheCharsetsMarkAndReadsItBack) {
  ObjectRef stream = OpenStream(2);
  PutProperty(stream, "Charset", "utf-8");
  CallMethod(stream, "WriteText", {"\xD6\xD0"});  // zhong, as the system holds it
  CallMethod(stream, "WriteText", {"a", 1});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  EXPECT_EQ(GetInt32(stream, "Size"), 3 + 3 + 3);

  PutProperty(stream, "Position", 0);
  PutProperty(stream, "Type", 1);
  EXPECT_EQ(CallBytes(stream, "Read", {4}), (Bytes{0xEF, 0xBB, 0xBF, 0xE4}));
  EXPECT_EQ(CallBytes(stream, "Read"), (Bytes{0xB8, 0xAD, 0x61, 0x0D, 0x0A}));
  EXPECT_EQ(CallBytes(stream, "Read"), Bytes{});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);

  PutProperty(stream, "Position", 0);
  PutProperty(stream, "Type", 2);
  EXPECT_EQ(CallText(stream, "ReadText").bytes(),
            "\xD6\xD0"
            "a\r\n");

  ObjectRef unicode = OpenStream(2);
  CallMethod(unicode, "WriteText", {"A"});
  PutProperty(unicode, "Position", 0);
  PutProperty(unicode, "Type", 1);
  EXPECT_EQ(CallBytes(unicode, "Read"), (Bytes{0xFF, 0xFE, 0x41, 0x00}));
}

TEST_F(CharsetStreamTest, WritesOverAndBeyondTheBytesAtThePosition) {
  ObjectRef stream = OpenStream(1);
  CallMethod(stream, "Write", {Variant(Bytes{1, 2, 3, 4})});
  PutProperty(stream, "Position", 2);
  CallMethod(stream, "Write", {Variant(Bytes{7, 8, 9})});
  EXPECT_EQ(GetInt32(stream, "Position"), 5);
  PutProperty(stream, "Position", 7);  // beyond the end: the gap is zero bytes
  EXPECT_EQ(GetInt32(stream, "Size"), 7);
  CallMethod(stream, "Write", {Variant(Bytes{})});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  PutProperty(stream, "Position", 1);
  EXPECT_EQ(CallBytes(stream, "Read"), (Bytes{2, 7, 8, 9, 0, 0}));
}

// The first array written into an empty stream is kept as passed, not copied: every later change
// of the stream's bytes must leave the caller's array as it was.
TEST_F(CharsetStreamTest, ChangesItsOwnBytesNeverTheWrittenArray) {
  ObjectRef stream = OpenStream(1);
  const ArgumentList written = {Variant(Bytes{1, 2, 3, 4})};
  CallMethod(stream, "Write", written);
  EXPECT_EQ(GetInt32(stream, "Size"), 4);
  EXPECT_TRUE(GetBool(stream, "EOS"));
  PutProperty(stream, "Position", 1);
  CallMethod(stream, "Write", {Variant(Bytes{9})});
  PutProperty(stream, "Position", 6);  // beyond the end: zero bytes
  PutProperty(stream, "Position", 0);
  EXPECT_EQ(CallBytes(stream, "Read"), (Bytes{1, 9, 3, 4, 0, 0}));
  EXPECT_EQ(written[0].value(), Variant(Bytes{1, 2, 3, 4}));

  // Kept again after a Close and Open, then changed by text written over it.
  CallMethod(stream, "Close");
  CallMethod(stream, "Open");
  EXPECT_EQ(GetInt32(stream, "Size"), 0);
  CallMethod(stream, "Write", written);
  PutProperty(stream, "Position", 0);
  PutProperty(stream, "Type", 2);
  PutProperty(stream, "Charset", Text("us-ascii"));
  CallMethod(stream, "WriteText", {Text("ab")});
  PutProperty(stream, "Position", 0);
  EXPECT_EQ(CallText(stream, "ReadText"), Text(std::string_view("ab\x03\x04", 4)));
  EXPECT_EQ(written[0].value(), Variant(Bytes{1, 2, 3, 4}));
}

// The array written into an empty stream shares its bytes with the caller: whatever the caller
// does with its array, or the stream with its bytes, or a caller with an array the stream gave,
// the others stay as they were.
TEST_F(CharsetStreamTest, SharesTheWrittenBytesButNeverAChange) {
  struct Case {
    const char* label;
    std::function<void(const ObjectRef& stream, Variant& written)> change;
    Bytes streamAfter;
    Variant writtenAfter;
  };
  const auto changeTaken = [](Variant& array) {
    std::optional<Bytes> bytes = array.Take<Bytes>();
    ASSERT_TRUE(bytes.has_value());
    std::fill(bytes->begin(), bytes->end(), 9);
    array = Variant(std::move(*bytes));
  };
  const Bytes original{1, 2, 3, 4};
  const Case cases[] = {
      {"the caller changes its array", [&](const ObjectRef&, Variant& w) { changeTaken(w); },
       original, Variant(Bytes{9, 9, 9, 9})},
      {"the caller drops its array", [](const ObjectRef&, Variant& w) { w.Clear(); }, original,
       Variant()},
      {"an array read back is changed",
       [&](const ObjectRef& stream, Variant&) {
         PutProperty(stream, "Position", 0);
         Variant read = CallVariant(stream, "Read");
         changeTaken(read);
       },
       original, Variant(original)},
      {"a part read back is changed",
       [&](const ObjectRef& stream, Variant&) {
         PutProperty(stream, "Position", 1);
         Variant read = CallVariant(stream, "Read", {2});
         changeTaken(read);
       },
       original, Variant(original)},
      {"a second Write at the end",
       [](const ObjectRef& stream, Variant&) {
         CallMethod(stream, "Write", {Variant(Bytes{5, 6})});
       },
       Bytes{1, 2, 3, 4, 5, 6}, Variant(original)},
      {"a Write over the start",
       [](const ObjectRef& stream, Variant&) {
         PutProperty(stream, "Position", 0);
         CallMethod(stream, "Write", {Variant(Bytes{7})});
       },
       Bytes{7, 2, 3, 4}, Variant(original)},
      {"the same array written again at the end",
       [](const ObjectRef& stream, Variant& w) { CallMethod(stream, "Write", {w}); },
       Bytes{1, 2, 3, 4, 1, 2, 3, 4}, Variant(original)},
      {"a Position beyond the end",
       [](const ObjectRef& stream, Variant&) { PutProperty(stream, "Position", 6); },
       Bytes{1, 2, 3, 4, 0, 0}, Variant(original)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ObjectRef stream = OpenStream(1);
    Variant written(original);
    CallMethod(stream, "Write", {written});
    ASSERT_EQ(LastCallOutcome(), CallOutcome::Success);
    c.change(stream, written);
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
    PutProperty(stream, "Position", 0);
    EXPECT_EQ(CallBytes(stream, "Read"), c.streamAfter);
    EXPECT_EQ(written, c.writtenAfter);
  }
}

}  // namespace
}  // namespace kelvaro::platform
