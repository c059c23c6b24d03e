// The call boundary: binding by name, results, properties, raised errors and lifetime.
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

// ---- Binding ---------------------------------------------------------------------------------

TEST_F(CallBoundaryTest, MemberNamesIgnoreAsciiCase) {
  EXPECT_EQ(CallText(probe, "eChOtExT", {"a"}), Text("a"));
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  PutProperty(probe, "VALUE", 3);
  EXPECT_EQ(GetInt32(probe, "value"), 3);
}

TEST_F(CallBoundaryTest, BindingFailures) {
  struct Case {
    const char* name;
    std::function<void(const ObjectRef&)> call;
    CallOutcome outcome;
  };
  const Case cases[] = {
      {"unknown method", [](const ObjectRef& o) { CallMethod(o, "NoSuch"); },
       CallOutcome::NameNotFound},
      {"unknown property", [](const ObjectRef& o) { GetText(o, "NoSuch"); },
       CallOutcome::NameNotFound},
      {"name with a suffix", [](const ObjectRef& o) { CallMethod(o, "EchoTextX", {"a"}); },
       CallOutcome::NameNotFound},
      {"write to a read-only property", [](const ObjectRef& o) { PutProperty(o, "Label", "x"); },
       CallOutcome::MemberNotFound},
      {"property called as a method", [](const ObjectRef& o) { CallMethod(o, "Value"); },
       CallOutcome::MemberNotFound},
      {"method read as a property", [](const ObjectRef& o) { GetInt32(o, "Add", {1}); },
       CallOutcome::MemberNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call(probe);
    EXPECT_EQ(LastCallOutcome(), c.outcome);
  }
  EXPECT_EQ(object().invocations, 0);
  EXPECT_EQ(object().label, u"probe");
}

TEST(CallBoundary, ObjectsWithoutDispatchOrTypeInformation) {
  const ObjectRef noDispatch(std::make_shared<Probe>(Probe::Options{.offersDispatch = false}));
  CallMethod(noDispatch, "EchoText", {"a"});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::NoDispatch);
  CallMethod(noDispatch, "NoSuch");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::NoDispatch);

  const ObjectRef noTypeInfo(std::make_shared<Probe>(Probe::Options{.offersTypeInfo = false}));
  EXPECT_EQ(CallText(noTypeInfo, "EchoText", {"a"}), Text());
  EXPECT_EQ(LastCallOutcome(), CallOutcome::NoTypeInfo);
  CallMethod(noTypeInfo, "NoSuch");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::NameNotFound);
  const Probe* probe = noTypeInfo.As<Probe>();
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->invocations, 0);
}

TEST(CallBoundary, EveryFormOnAnEmptyReferenceFailsWithNoObjectAndTheEmptyValue) {
  const ObjectRef empty;
  struct Case {
    const char* name;
    std::function<bool()> callGivesEmptyValue;
  };
  const Case cases[] = {
      {"GetVariant", [&] { return GetVariant(empty, "Value").IsEmpty(); }},
      {"GetText", [&] { return GetText(empty, "Label").empty(); }},
      {"GetInt32", [&] { return GetInt32(empty, "Value") == 0; }},
      {"GetDouble", [&] { return GetDouble(empty, "Value") == 0.0; }},
      {"GetBool", [&] { return !GetBool(empty, "Value"); }},
      {"GetBytes", [&] { return GetBytes(empty, "Value").empty(); }},
      {"GetObjectRef", [&] { return GetObjectRef(empty, "Value").IsEmpty(); }},
      {"PutProperty", [&] { return PutProperty(empty, "Value", 1), true; }},
      {"PutProperty indexed", [&] { return PutProperty(empty, "Option", {6}, 1), true; }},
      {"CallMethod", [&] { return CallMethod(empty, "Throw"), true; }},
      {"CallVariant", [&] { return CallVariant(empty, "Echo", {1}).IsEmpty(); }},
      {"CallText", [&] { return CallText(empty, "EchoText", {"a"}).empty(); }},
      {"CallInt32", [&] { return CallInt32(empty, "EchoInt", {1}) == 0; }},
      {"CallDouble", [&] { return CallDouble(empty, "EchoDouble", {1.0}) == 0.0; }},
      {"CallBool", [&] { return !CallBool(empty, "EchoBool", {true}); }},
      {"CallBytes", [&] { return CallBytes(empty, "ReturnBytes").empty(); }},
      {"CallObjectRef", [&] { return CallObjectRef(empty, "ReturnChild").IsEmpty(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordCallOutcome(CallOutcome::Success);
    EXPECT_TRUE(c.callGivesEmptyValue());
    EXPECT_EQ(LastCallOutcome(), CallOutcome::NoObject);
  }
}

// ---- Results ---------------------------------------------------------------------------------

TEST_F(CallBoundaryTest, ResultsConvertToTheKindAskedFor) {
  object().value = 7;
  EXPECT_EQ(GetText(probe, "Value"), Text("7"));
  EXPECT_EQ(GetDouble(probe, "Value"), 7.0);
  EXPECT_TRUE(GetBool(probe, "Value"));
  EXPECT_EQ(GetVariant(probe, "Value"), Variant(7));
  EXPECT_EQ(CallInt32(probe, "EchoText", {" 12 "}), 12);
  EXPECT_EQ(CallBytes(probe, "ReturnBytes"), (Bytes{1, 2, 0, 3}));
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);

  const ObjectRef child = CallObjectRef(probe, "ReturnChild");
  EXPECT_FALSE(child.IsEmpty());
  EXPECT_EQ(CallObjectRef(probe, "ReturnChild"), child) << "the same child both times";
  EXPECT_NE(child, probe);
}

TEST_F(CallBoundaryTest, ResultThatCannotBeConvertedGivesTheEmptyValueAndItsOutcome) {
  struct Case {
    const char* name;
    std::function<bool()> callGivesEmptyValue;
  };
  object().label = u"not a number";
  const Case cases[] = {
      {"bytes as text", [&] { return CallText(probe, "ReturnBytes").empty(); }},
      {"bytes as int", [&] { return CallInt32(probe, "ReturnBytes") == 0; }},
      {"int as bytes", [&] { return GetBytes(probe, "Value").empty(); }},
      {"text as int", [&] { return GetInt32(probe, "Label") == 0; }},
      {"text as bool", [&] { return !GetBool(probe, "Label"); }},
      {"object as text", [&] { return CallText(probe, "ReturnChild").empty(); }},
      {"text as object", [&] { return GetObjectRef(probe, "Label").IsEmpty(); }},
      {"too large for int", [&] { return CallInt32(probe, "EchoDouble", {1e12}) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = object().invocations;
    EXPECT_TRUE(c.callGivesEmptyValue());
    EXPECT_EQ(LastCallOutcome(), CallOutcome::ResultNotConvertible);
    EXPECT_EQ(object().invocations, before + 1) << "the call itself was made";
  }
  // Discarding the result never fails for its kind.
  CallMethod(probe, "ReturnBytes");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
}

TEST_F(CallBoundaryTest, ObjectReturningAnUndeclaredKindFailsAsOther) {
  EXPECT_TRUE(CallVariant(probe, "Lie").IsEmpty());
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Other);
}

// ---- Properties ------------------------------------------------------------------------------

TEST_F(CallBoundaryTest, IndexedPropertyWritesThenReadsBack) {
  PutProperty(probe, "Option", {6}, true);
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  EXPECT_EQ(GetVariant(probe, "Option", {6}), Variant(true));
  EXPECT_EQ(GetInt32(probe, "Option", {6}), -1);

  // The index is coerced like any argument; the value of a Variant goes in as its content.
  PutProperty(probe, "option", {"6"}, Variant(u"text"));
  EXPECT_EQ(GetText(probe, "Option", {6.0}), Text("text"));

  // An index the object rejects is its own error.
  EXPECT_TRUE(GetVariant(probe, "Option", {7}).IsEmpty());
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Exception);
  EXPECT_EQ(LastCallException().code, 12018);

  // A missing index is a missing required argument.
  PutProperty(probe, "Option", Variant(1));
  EXPECT_EQ(LastCallOutcome(), CallOutcome::ParamNotOptional);
  EXPECT_EQ(GetVariant(probe, "Option", {6}), Variant(u"text"));
}

TEST_F(CallBoundaryTest, PropertyWriteCoercesItsValue) {
  PutProperty(probe, "Value", "41");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  EXPECT_EQ(object().value, 41);
  PutProperty(probe, "Value", true);
  EXPECT_EQ(object().value, -1);
  PutProperty(probe, "Value", "forty");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::TypeMismatch);
  EXPECT_EQ(object().value, -1);
}

// ---- Errors raised by the object ----------------------------------------------------------------

TEST_F(CallBoundaryTest, RaisedErrorIsAnExceptionWithItsNumberAndDescription) {
  CallMethod(probe, "Raise", {12002});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Exception);
  EXPECT_EQ(LastCallException(), (ExceptionInfo{12002, u"raised 12002"}));

  // The next success clears both.
  CallMethod(probe, "EchoInt", {1});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  EXPECT_EQ(LastCallException(), ExceptionInfo{});
}

TEST_F(CallBoundaryTest, ObjectMayFailWithOtherOutcomes) {
  for (const CallOutcome outcome :
       {CallOutcome::BadParamCount, CallOutcome::BadVarType, CallOutcome::NoNamedArgs,
        CallOutcome::ParamNotFound, CallOutcome::Overflow, CallOutcome::TypeMismatch}) {
    SCOPED_TRACE(static_cast<int>(outcome));
    CallMethod(probe, "RaiseOutcome", {static_cast<std::int32_t>(outcome)});
    EXPECT_EQ(LastCallOutcome(), outcome);
    EXPECT_EQ(LastCallException(), ExceptionInfo{});
  }
  // "Failing" with Success is no success.
  CallMethod(probe, "RaiseOutcome", {static_cast<std::int32_t>(CallOutcome::Success)});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Other);
}

TEST_F(CallBoundaryTest, UnexpectedExceptionInsideTheObjectIsOtherAndDoesNotEscape) {
  EXPECT_NO_THROW(CallMethod(probe, "Throw"));
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Other);
}

// ---- Lifetime and re-entrancy ----------------------------------------------------------------

TEST(CallBoundary, ObjectOutlivesACallThatDropsTheCallersLastShare) {
  bool destroyed = false;
  auto made = std::make_shared<Probe>();
  made->onDestroy = [&] { destroyed = true; };
  ObjectRef only(std::move(made));
  only.As<Probe>()->holder = &only;

  CallMethod(only, "DropHolder");  // the object runs on after `only` gave up its share
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  EXPECT_TRUE(only.IsEmpty());
  EXPECT_TRUE(destroyed) << "released once the call returned";
}

TEST_F(CallBoundaryTest, OutcomeOfANestedCallDoesNotLeakIntoTheOuterCall) {
  CallMethod(probe, "CallChildBadly");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
}

}  // namespace
}  // namespace kelvaro::platform
