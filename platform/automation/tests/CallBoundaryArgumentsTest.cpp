// The call boundary on the way in: arguments coerced, optional, omitted and surplus.
#include "platform/automation/CallBoundary.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/automation/tests/CallBoundaryFixture.h"
#include "platform/automation/tests/TestObjects.h"

namespace kelvaro::platform {
namespace {

using testing::CallBoundaryTest;
using testing::Probe;

// ---- Argument coercion ----------------------------------------------------------------------

TEST_F(CallBoundaryTest, NumberForATextParameterArrivesAsItsDecimalText) {
  CallMethod(probe, "EchoText", {0});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  EXPECT_EQ(object().lastArguments.Value(0), Variant(u"0"));

  EXPECT_EQ(CallText(probe, "EchoText", {-17}), Text("-17"));
  EXPECT_EQ(CallText(probe, "EchoText", {1.5}), Text("1.5"));
  EXPECT_EQ(CallText(probe, "EchoText", {true}), Text("True"));
}

TEST_F(CallBoundaryTest, ArgumentsAreCoercedToTheDeclaredKinds) {
  struct Case {
    const char* member;
    Argument argument;
    Variant received;
  };
  const Case cases[] = {
      {"EchoInt", true, Variant(-1)},
      {"EchoInt", false, Variant(0)},
      {"EchoInt", "42", Variant(42)},
      {"EchoInt", 2.5, Variant(2)},
      {"EchoDouble", 3, Variant(3.0)},
      {"EchoDouble", Text(" 0.25 "), Variant(0.25)},
      {"EchoBool", 5, Variant(true)},
      {"EchoBool", "false", Variant(false)},
      {"EchoText", Variant(), Variant(u"")},
      // A Variant parameter receives the content as passed, bytes included.
      {"Echo", Variant(Bytes{1, 0, 2}), Variant(Bytes{1, 0, 2})},
      {"Echo", 7, Variant(7)},
      {"Echo", Variant(), Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    CallMethod(probe, c.member, {c.argument});
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
    EXPECT_EQ(object().lastArguments.Value(0), c.received);
  }
}

TEST_F(CallBoundaryTest, ArgumentThatCannotBeCoercedFailsWithoutReachingTheObject) {
  struct Case {
    const char* member;
    Argument argument;
    CallOutcome outcome;
  };
  const Case cases[] = {
      {"EchoInt", "abc", CallOutcome::TypeMismatch},
      {"EchoInt", "", CallOutcome::TypeMismatch},
      {"EchoInt", 1e10, CallOutcome::Overflow},
      {"EchoInt", "3000000000", CallOutcome::Overflow},
      {"EchoText", Variant(Bytes{0x41}), CallOutcome::TypeMismatch},
      {"EchoBool", ObjectRef(std::make_shared<Probe>()), CallOutcome::TypeMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const int before = object().invocations;
    EXPECT_EQ(CallInt32(probe, c.member, {c.argument}), 0);
    EXPECT_EQ(LastCallOutcome(), c.outcome);
    EXPECT_EQ(object().invocations, before);
  }
}

TEST_F(CallBoundaryTest, TextsCrossAsUtf16AndComeBackInTheCodePage) {
  // "中文" in code page 936.
  const Text chinese("\xD6\xD0\xCE\xC4");
  EXPECT_EQ(CallText(probe, "EchoText", {chinese}), chinese);
  EXPECT_EQ(object().lastArguments.Value(0), Variant(u"\u4E2D\u6587"));

  // A character the code page lacks becomes "?"; the text ends at the first NUL.
  const std::u16string returned = std::u16string(u"a\u0E01b") + u'\0' + u"tail";
  EXPECT_EQ(CallText(probe, "Echo", {Variant(returned)}), Text("a?b"));
}

TEST_F(CallBoundaryTest, BareByteArrayIsRefusedWhileWrappedBytesPass) {
  CallMethod(probe, "Echo", {Bytes{1, 2, 3}});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::BadArgumentKind);
  EXPECT_EQ(object().invocations, 0);

  // Also as the value of a property write: nothing changes at the object.
  object().option6 = Variant(5);
  PutProperty(probe, "Option", {6}, Bytes{9});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::BadArgumentKind);
  EXPECT_EQ(object().option6, Variant(5));

  EXPECT_EQ(CallBytes(probe, "Echo", {Variant(Bytes{1, 2, 3})}), (Bytes{1, 2, 3}));
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
}

// A body of many megabytes crosses the boundary: a Variant handed over must reach the object as
// it is, and so do the bytes of a Variant the caller keeps (shared: neither side can change them).
TEST_F(CallBoundaryTest, VariantHandedOverReachesTheObjectWithoutACopy) {
  Bytes handedOver(4096, 7);
  const std::uint8_t* const storage = handedOver.data();
  CallMethod(probe, "Echo", {Variant(std::move(handedOver))});
  ASSERT_EQ(LastCallOutcome(), CallOutcome::Success);
  const Bytes* received = object().lastArguments.Value(0).IfBytes();
  ASSERT_NE(received, nullptr);
  EXPECT_EQ(received->data(), storage);
  EXPECT_EQ(*received, Bytes(4096, 7));

  const Variant kept(Bytes(16, 1));
  CallMethod(probe, "Echo", {kept});
  received = object().lastArguments.Value(0).IfBytes();
  ASSERT_NE(received, nullptr);
  const Bytes* keptBytes = kept.IfBytes();
  ASSERT_NE(keptBytes, nullptr);
  EXPECT_EQ(received->data(), keptBytes->data());
  EXPECT_EQ(*received, Bytes(16, 1));

  // A list built once may be passed to several calls; each finds the same value.
  const ArgumentList twice = {Variant(Bytes{4, 5})};
  EXPECT_EQ(CallBytes(probe, "Echo", twice), (Bytes{4, 5}));
  EXPECT_EQ(CallBytes(probe, "Echo", twice), (Bytes{4, 5}));
}

// ---- Optional, omitted and surplus arguments -------------------------------------------------

TEST_F(CallBoundaryTest, OmittedOptionalArgumentsAreMarkedAsNotGiven) {
  struct Case {
    const char* name;
    ArgumentList arguments;
    std::int32_t result;
    bool secondGiven;
    bool thirdGiven;
  };
  const std::optional<std::int32_t> none;
  const std::optional<std::int32_t> ten = 10;
  const Case cases[] = {
      {"only required", {5}, 6, false, false},
      {"explicitly omitted", {5, kOmitted}, 6, false, false},
      {"empty optional", {5, none}, 6, false, false},
      {"given optional", {5, ten}, 15, true, false},
      {"given zero", {5, 0}, 5, true, false},
      {"gap", {5, kOmitted, "x"}, 6, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallInt32(probe, "Add", c.arguments), c.result);
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
    const Arguments& received = object().lastArguments;
    ASSERT_EQ(received.size(), 3u) << "one entry per declared parameter";
    EXPECT_TRUE(received.Given(0));
    EXPECT_EQ(received.Given(1), c.secondGiven);
    EXPECT_EQ(received.Given(2), c.thirdGiven);
    if (!c.secondGiven) {
      EXPECT_TRUE(received.Value(1).IsEmpty());
    }
  }
}

TEST_F(CallBoundaryTest, ArgumentCountFailures) {
  struct Case {
    const char* name;
    ArgumentList arguments;
    CallOutcome outcome;
  };
  const Case cases[] = {
      {"required omitted", {kOmitted}, CallOutcome::ParamNotOptional},
      {"required missing", {}, CallOutcome::ParamNotOptional},
      {"one too many", {1, 2, "x", 4}, CallOutcome::TooManyArguments},
      {"surplus omitted still counts", {1, 2, "x", kOmitted}, CallOutcome::TooManyArguments},
      // The count is checked before the kinds.
      {"too many and a bare array", {Bytes{}, 2, "x", 4}, CallOutcome::TooManyArguments},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CallInt32(probe, "Add", c.arguments), 0);
    EXPECT_EQ(LastCallOutcome(), c.outcome);
  }
  EXPECT_EQ(object().invocations, 0);
}

}  // namespace
}  // namespace kelvaro::platform
