// The stream's state: defaults, Type and Charset changes, closed streams, modes and bad values.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/stream/tests/CharsetStreamFixture.h"

namespace kelvaro::platform {
namespace {

// The fixture's names live in a namespace of their own: the stream's library has its own
// kInvalidArgument and friends in kelvaro::platform.
using namespace stream_test;  // NOLINT(google-build-using-namespace)

TEST_F(CharsetStreamTest, StartsAsTheDocumentedDefaults) {
  ObjectRef stream = CreateObjectByProgId("ADODB.Stream");
  ASSERT_FALSE(stream.IsEmpty());
  EXPECT_EQ(GetInt32(stream, "Type"), 2);
  EXPECT_EQ(GetInt32(stream, "Mode"), 0);
  EXPECT_EQ(GetText(stream, "Charset").bytes(), "Unicode");
  EXPECT_EQ(GetInt32(stream, "LineSeparator"), -1);
  EXPECT_EQ(GetInt32(stream, "State"), 0);
  CallMethod(stream, "Open");
  EXPECT_EQ(GetInt32(stream, "State"), 1);
  EXPECT_EQ(GetInt32(stream, "Size"), 0);
  EXPECT_EQ(GetInt32(stream, "Position"), 0);
  EXPECT_TRUE(GetBool(stream, "EOS"));
}

TEST_F(CharsetStreamTest, ChangesTypeAndCharsetOnlyAtPositionZero) {
  ObjectRef stream = OpenStream(1);
  CallMethod(stream, "Write", {Variant(Bytes{0xD6, 0xD0, 0xCE, 0xC4})});
  ASSERT_EQ(GetInt32(stream, "Position"), 4);

  PutProperty(stream, "Type", 2);
  ExpectRaised(kNotAllowedInContext);
  EXPECT_EQ(GetInt32(stream, "Type"), 1);
  PutProperty(stream, "Charset", "gb2312");
  ExpectRaised(kNotAllowedInContext);
  EXPECT_EQ(GetText(stream, "Charset").bytes(), "Unicode");

  PutProperty(stream, "Position", 0);
  PutProperty(stream, "Type", 2);
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  PutProperty(stream, "Charset", "gb2312");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  EXPECT_EQ(ReadText(stream), u"\u4E2D\u6587");
}

TEST_F(CharsetStreamTest, RefusesEveryStreamOperationWhileClosed) {
  struct Operation {
    const char* label;
    void (*call)(const ObjectRef&);
  };
  const Operation operations[] = {
      {"ReadText", [](const ObjectRef& s) { CallText(s, "ReadText"); }},
      {"Read", [](const ObjectRef& s) { CallBytes(s, "Read"); }},
      {"Write", [](const ObjectRef& s) { CallMethod(s, "Write", {Variant(Bytes{1})}); }},
      {"WriteText", [](const ObjectRef& s) { CallMethod(s, "WriteText", {"a"}); }},
      {"Close", [](const ObjectRef& s) { CallMethod(s, "Close"); }},
      {"Position read", [](const ObjectRef& s) { GetInt32(s, "Position"); }},
      {"Position write", [](const ObjectRef& s) { PutProperty(s, "Position", 0); }},
      {"Size", [](const ObjectRef& s) { GetInt32(s, "Size"); }},
      {"EOS", [](const ObjectRef& s) { GetBool(s, "EOS"); }},
  };
  ObjectRef neverOpened = NewStream();
  ObjectRef closed = TextStreamOf({0x41, 0x00}, "unicode");
  CallMethod(closed, "Close");
  ASSERT_EQ(LastCallOutcome(), CallOutcome::Success);
  for (const Operation& operation : operations) {
    SCOPED_TRACE(operation.label);
    operation.call(neverOpened);
    ExpectRaised(kObjectClosed);
    operation.call(closed);
    ExpectRaised(kObjectClosed);
  }

  // Settings stay writable while closed, and reopening gives an empty stream.
  PutProperty(closed, "Charset", "utf-8");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  PutProperty(closed, "Mode", 3);
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  CallMethod(closed, "Open");
  EXPECT_EQ(GetInt32(closed, "Size"), 0);
  EXPECT_EQ(GetInt32(closed, "Type"), 2);
}

TEST_F(CharsetStreamTest, KeepsBytesAndTextToTheirModes) {
  ObjectRef text = OpenStream(2);
  CallMethod(text, "Write", {Variant(Bytes{0x41})});
  ExpectRaised(kInvalidArgument);
  CallBytes(text, "Read");
  ExpectRaised(kNotAllowedInContext);
  EXPECT_EQ(GetInt32(text, "Size"), 0);

  ObjectRef binary = OpenStream(1);
  CallText(binary, "ReadText");
  ExpectRaised(kNotAllowedInContext);
  CallMethod(binary, "WriteText", {"a"});
  ExpectRaised(kNotAllowedInContext);
  CallMethod(binary, "Write", {Variant(u"text")});
  ExpectRaised(kInvalidArgument);
  CallMethod(binary, "Write", {Variant()});
  ExpectRaised(kInvalidArgument);
  // A bare byte array never reaches the stream.
  CallMethod(binary, "Write", {Bytes{0x41}});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::BadArgumentKind);
  EXPECT_EQ(GetInt32(binary, "Size"), 0);
}

TEST_F(CharsetStreamTest, RefusesBadValuesAndLeavesTheStreamAsItWas) {
  ObjectRef stream = NewStream();
  PutProperty(stream, "Type", 3);
  ExpectRaised(kInvalidArgument);
  PutProperty(stream, "Mode", 0x400000);
  ExpectRaised(kInvalidArgument);
  PutProperty(stream, "LineSeparator", 11);
  ExpectRaised(kInvalidArgument);
  EXPECT_EQ(GetInt32(stream, "Type"), 2);
  EXPECT_EQ(GetInt32(stream, "Mode"), 0);
  EXPECT_EQ(GetInt32(stream, "LineSeparator"), -1);

  CallMethod(stream, "Open", {"http://127.0.0.1/file"});
  ExpectRaised(kNotCapable);
  EXPECT_EQ(GetInt32(stream, "State"), 0);
  CallMethod(stream, "Open", {kOmitted, 3, -1, "", ""});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  CallMethod(stream, "Open");
  ExpectRaised(kObjectOpen);
  PutProperty(stream, "Mode", 1);
  ExpectRaised(kObjectOpen);
  PutProperty(stream, "Position", -1);
  ExpectRaised(kInvalidArgument);
  CallText(stream, "ReadText", {-3});
  ExpectRaised(kInvalidArgument);
  CallMethod(stream, "WriteText", {"a", 2});
  ExpectRaised(kInvalidArgument);
  EXPECT_EQ(GetInt32(stream, "Size"), 0);
  EXPECT_EQ(GetInt32(stream, "Position"), 0);
}

TEST_F(CharsetStreamTest, HonoursReadOnlyAndWriteOnlyModes) {
  ObjectRef readOnly = NewStream();
  PutProperty(readOnly, "Type", 1);
  CallMethod(readOnly, "Open", {kOmitted, 1});
  EXPECT_EQ(GetInt32(readOnly, "Mode"), 1);
  CallMethod(readOnly, "Write", {Variant(Bytes{0x41})});
  ExpectRaised(kNotAllowedInContext);
  PutProperty(readOnly, "Position", 5);
  ExpectRaised(kNotAllowedInContext);
  EXPECT_EQ(GetInt32(readOnly, "Size"), 0);

  ObjectRef writeOnly = NewStream();
  PutProperty(writeOnly, "Mode", 2);
  CallMethod(writeOnly, "Open");
  CallMethod(writeOnly, "WriteText", {"a"});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  PutProperty(writeOnly, "Position", 0);
  CallText(writeOnly, "ReadText");
  ExpectRaised(kNotAllowedInContext);
}

}  // namespace
}  // namespace kelvaro::platform
