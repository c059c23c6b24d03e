// The stream driven through the automation call boundary, the way the HTTP client drives it:
// the fixture and the stream's error numbers shared by the stream's tests.
#ifndef KELVARO_PLATFORM_STREAM_TESTS_CHARSETSTREAMFIXTURE_H
#define KELVARO_PLATFORM_STREAM_TESTS_CHARSETSTREAMFIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/stream/StreamClass.h"
#include "text/Text.h"

namespace kelvaro::platform::stream_test {

inline constexpr std::int32_t kInvalidArgument = 3001;
inline constexpr std::int32_t kNotAllowedInContext = 3219;
inline constexpr std::int32_t kNotCapable = 3251;
inline constexpr std::int32_t kObjectClosed = 3704;
inline constexpr std::int32_t kObjectOpen = 3705;

// What each step of one decoding gave: the text and the outcome of every call.
struct Decoding {
  Text text;
  std::vector<CallOutcome> outcomes;  // Type, Mode, Open, Write, Position, Type, Charset,
                                      // ReadText, Close
  ExceptionInfo charsetError;
};

class CharsetStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize();
    RegisterCharsetStreamClass();
  }
  void TearDown() override { CoUninitialize(); }

  static ObjectRef NewStream() {
    ObjectRef stream = CreateObjectByProgId("adodb.stream");
    if (stream.IsEmpty()) ADD_FAILURE() << "no stream object";
    return stream;
  }

  // The decoding routine's sequence of calls, step for step.
  static Decoding Decode(const Bytes& bytes, const Text& charset) {
    Decoding result;
    ObjectRef stream = NewStream();
    auto step = [&result] { result.outcomes.push_back(LastCallOutcome()); };
    PutProperty(stream, "Type", 1);
    step();
    PutProperty(stream, "Mode", 3);
    step();
    CallMethod(stream, "Open");
    step();
    Variant buffer(bytes);
    CallMethod(stream, "Write", {buffer});
    step();
    PutProperty(stream, "Position", 0);
    step();
    PutProperty(stream, "Type", 2);
    step();
    PutProperty(stream, "Charset", charset);
    step();
    result.charsetError = LastCallException();
    result.text = CallText(stream, "ReadText");
    step();
    CallMethod(stream, "Close");
    step();
    return result;
  }

  // Expects the last call to have raised the stream error `number`.
  static void ExpectRaised(std::int32_t number) {
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Exception);
    EXPECT_EQ(LastCallException().code, number);
    EXPECT_FALSE(LastCallException().description.empty());
  }

  static std::u16string ReadText(const ObjectRef& stream, const ArgumentList& arguments = {}) {
    const Variant text = CallVariant(stream, "ReadText", arguments);
    return text.IfString() ? *text.IfString() : u"<not a string>";
  }

  static ObjectRef OpenStream(std::int32_t type) {
    ObjectRef stream = NewStream();
    PutProperty(stream, "Type", type);
    CallMethod(stream, "Open");
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
    return stream;
  }

  // An open text stream holding `bytes` at position 0, read in `charset`.
  static ObjectRef TextStreamOf(const Bytes& bytes, const Text& charset) {
    ObjectRef stream = OpenStream(1);
    CallMethod(stream, "Write", {Variant(bytes)});
    PutProperty(stream, "Position", 0);
    PutProperty(stream, "Type", 2);
    PutProperty(stream, "Charset", charset);
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
    return stream;
  }
};

}  // namespace kelvaro::platform::stream_test

#endif  // KELVARO_PLATFORM_STREAM_TESTS_CHARSETSTREAMFIXTURE_H
