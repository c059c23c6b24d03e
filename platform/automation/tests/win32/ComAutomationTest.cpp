// The automation layer over COM itself: objects made by ProgID through CLSIDFromProgID,
// CoCreateInstance and OleRun, and called late-bound through IDispatch with the coercions their
// type information asks for. The objects of our own are registered the COM way for each test's
// lifetime; the system's own classes are created as they are.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "platform/automation/Automation.h"
#include "platform/automation/tests/TestObjects.h"
#include "platform/automation/win32/ComDispatchObject.h"
#include "platform/automation/win32/DispatchAdapter.h"

namespace kelvaro::platform {
namespace {

using testing::Probe;
using testing::ProbeOptions;

constexpr const char* kProbe = "Kelvaro.Test.Probe";
constexpr const char* kNoDispatch = "Kelvaro.Test.NoDispatch";
constexpr const char* kNoTypeInfo = "Kelvaro.Test.NoTypeInfo";
constexpr const char* kRefusesToRun = "Kelvaro.Test.RefusesToRun";

class ComAutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(), InitResult::Ok);
    adaptersBefore_ = win32::LiveDispatchAdapters();
    Register(kProbe, {});
    Register(kNoDispatch, {.offersDispatch = false});
    Register(kNoTypeInfo, {.offersTypeInfo = false});
    Register(kRefusesToRun, {.runs = false});
  }
  void TearDown() override {
    for (const char* progId : {kProbe, kNoDispatch, kNoTypeInfo, kRefusesToRun}) {
      EXPECT_TRUE(UnregisterClass(progId));
    }
    // Every COM reference taken during the test has been given back.
    EXPECT_EQ(win32::LiveDispatchAdapters(), adaptersBefore_);
    EXPECT_EQ(liveProbes_, 0);
    CoUninitialize();
  }

  void Register(const char* progId, ProbeOptions options) {
    ASSERT_NE(RegisterClass(progId,
                            [this, options] {
                              auto probe = std::make_shared<Probe>(options);
                              ++liveProbes_;
                              probe->onDestroy = [this] { --liveProbes_; };
                              made_ = probe;
                              return probe;
                            }),
              ClassId{});
  }

  // The Probe behind the object last made through COM.
  std::shared_ptr<Probe> LastMade() const { return made_.lock(); }

  int liveProbes_ = 0;
  long adaptersBefore_ = 0;
  std::weak_ptr<Probe> made_;
};

TEST_F(ComAutomationTest, CreationByProgIdGoesThroughCom) {
  CreationStatus status = CreationStatus::FactoryFailed;
  ObjectRef object = CreateObjectByProgId("kelvaro.test.PROBE", &status);
  EXPECT_EQ(status, CreationStatus::Ok);
  ASSERT_FALSE(object.IsEmpty());
  // A COM object, not the Probe itself: every call crosses IDispatch.
  EXPECT_NE(object.As<win32::ComDispatchObject>(), nullptr);
  EXPECT_EQ(object.As<Probe>(), nullptr);
  ASSERT_NE(LastMade(), nullptr);
  EXPECT_EQ(LastMade()->runs, 1) << "OleRun puts the object into its running state";

  EXPECT_TRUE(CreateObjectByProgId("Kelvaro.Test.NotRegistered", &status).IsEmpty());
  EXPECT_EQ(status, CreationStatus::ClassNotRegistered);
  EXPECT_TRUE(CreateObjectByProgId(kRefusesToRun, &status).IsEmpty());
  EXPECT_EQ(status, CreationStatus::RunFailed);
}

TEST_F(ComAutomationTest, CreationNeedsComOnTheCallingThread) {
  CreationStatus status = CreationStatus::Ok;
  std::thread([&] { CreateObjectByProgId(kProbe, &status); }).join();
  EXPECT_EQ(status, CreationStatus::NotInitialized);
}

TEST_F(ComAutomationTest, UnregisteringRemovesTheProgId) {
  ASSERT_TRUE(ClassIdFromProgId(kProbe).has_value());
  ASSERT_TRUE(UnregisterClass(kProbe));
  EXPECT_FALSE(ClassIdFromProgId(kProbe).has_value());
  EXPECT_TRUE(CreateObjectByProgId(kProbe).IsEmpty());
  Register(kProbe, {});  // for TearDown
}

TEST_F(ComAutomationTest, ValuesCrossIdispatchBothWays) {
  const ObjectRef object = CreateObjectByProgId(kProbe);
  struct Case {
    const char* label;
    Argument argument;
    Variant expected;
  };
  const Case cases[] = {
      {"integer", 42, Variant(42)},
      {"double", 0.25, Variant(0.25)},
      {"boolean", true, Variant(true)},
      {"text in code page 936", "\xD6\xD0\xCE\xC4", Variant(u"\u4E2D\u6587")},
      {"bytes with a zero", Variant(Bytes{1, 2, 0, 3}), Variant(Bytes{1, 2, 0, 3})},
      {"no bytes", Variant(Bytes{}), Variant(Bytes{})},
      {"empty", Variant(), Variant()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(CallVariant(object, "Echo", {c.argument}), c.expected);
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  }
  EXPECT_EQ(CallText(object, "EchoText", {"\xD6\xD0"}), Text("\xD6\xD0"));
  EXPECT_EQ(CallBytes(object, "ReturnBytes"), (Bytes{1, 2, 0, 3}));
}

TEST_F(ComAutomationTest, ArgumentsAreCoercedToTheTypesOfTheTypeInformation) {
  const ObjectRef object = CreateObjectByProgId(kProbe);
  EXPECT_EQ(CallText(object, "EchoText", {-17}), Text("-17"));
  EXPECT_EQ(CallInt32(object, "EchoInt", {"42"}), 42);
  EXPECT_EQ(CallDouble(object, "EchoDouble", {3}), 3.0);
  EXPECT_TRUE(CallBool(object, "EchoBool", {5}));
  // Optional parameters: omitted ones arrive as not given, whatever their position.
  EXPECT_EQ(CallInt32(object, "Add", {2}), 3);
  EXPECT_EQ(CallInt32(object, "Add", {2, 5}), 7);
  EXPECT_EQ(CallInt32(object, "Add", {2, kOmitted, "x"}), 3);
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  // Properties, plain and indexed, written and read back.
  PutProperty(object, "Value", "12");
  EXPECT_EQ(GetInt32(object, "Value"), 12);
  PutProperty(object, "Option", {6}, false);
  EXPECT_EQ(GetVariant(object, "Option", {6}), Variant(false));
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
}

TEST_F(ComAutomationTest, EveryOutcomeComesFromItsOwnSituation) {
  const ObjectRef probe = CreateObjectByProgId(kProbe);
  const ObjectRef noDispatch = CreateObjectByProgId(kNoDispatch);
  const ObjectRef noTypeInfo = CreateObjectByProgId(kNoTypeInfo);
  ASSERT_FALSE(noDispatch.IsEmpty());
  ASSERT_FALSE(noTypeInfo.IsEmpty());
  const Bytes bare{1, 2};
  struct Case {
    const char* label;
    std::function<void()> call;
    CallOutcome expected;
  };
  const auto raise = [&](CallOutcome outcome) {
    return [&, outcome] { CallMethod(probe, "RaiseOutcome", {static_cast<int>(outcome)}); };
  };
  const Case cases[] = {
      {"success", [&] { CallMethod(probe, "EchoInt", {1}); }, CallOutcome::Success},
      {"no object", [&] { CallMethod(ObjectRef(), "EchoInt", {1}); }, CallOutcome::NoObject},
      {"no dispatch interface", [&] { CallMethod(noDispatch, "EchoInt", {1}); },
       CallOutcome::NoDispatch},
      {"unknown name", [&] { CallMethod(probe, "NoSuchMember"); }, CallOutcome::NameNotFound},
      {"unknown name, no type information", [&] { CallMethod(noTypeInfo, "NoSuchMember"); },
       CallOutcome::NameNotFound},
      {"known name, no type information", [&] { CallMethod(noTypeInfo, "EchoInt", {1}); },
       CallOutcome::NoTypeInfo},
      {"too many arguments",
       [&] {
         CallMethod(probe, "EchoInt", {1, 2});
       },
       CallOutcome::TooManyArguments},
      {"bare byte array", [&] { CallMethod(probe, "Echo", {bare}); }, CallOutcome::BadArgumentKind},
      {"result not convertible", [&] { GetInt32(probe, "Label"); },
       CallOutcome::ResultNotConvertible},
      {"required argument omitted", [&] { CallMethod(probe, "Add"); },
       CallOutcome::ParamNotOptional},
      {"argument of the wrong type", [&] { CallMethod(probe, "EchoInt", {"abc"}); },
       CallOutcome::TypeMismatch},
      {"argument too large", [&] { CallMethod(probe, "EchoInt", {1e20}); }, CallOutcome::Overflow},
      {"read-only property written", [&] { PutProperty(probe, "Label", "x"); },
       CallOutcome::MemberNotFound},
      {"an unexpected failure inside", [&] { CallMethod(probe, "Throw"); }, CallOutcome::Other},
      {"raised DISP_E_BADPARAMCOUNT", raise(CallOutcome::BadParamCount),
       CallOutcome::BadParamCount},
      {"raised DISP_E_BADVARTYPE", raise(CallOutcome::BadVarType), CallOutcome::BadVarType},
      {"raised DISP_E_MEMBERNOTFOUND", raise(CallOutcome::MemberNotFound),
       CallOutcome::MemberNotFound},
      {"raised DISP_E_NONAMEDARGS", raise(CallOutcome::NoNamedArgs), CallOutcome::NoNamedArgs},
      {"raised DISP_E_OVERFLOW", raise(CallOutcome::Overflow), CallOutcome::Overflow},
      {"raised DISP_E_PARAMNOTFOUND", raise(CallOutcome::ParamNotFound),
       CallOutcome::ParamNotFound},
      {"raised DISP_E_TYPEMISMATCH", raise(CallOutcome::TypeMismatch), CallOutcome::TypeMismatch},
      {"raised DISP_E_PARAMNOTOPTIONAL", raise(CallOutcome::ParamNotOptional),
       CallOutcome::ParamNotOptional},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CallMethod(probe, "EchoInt", {1});  // a success first, which the case must replace
    c.call();
    EXPECT_EQ(LastCallOutcome(), c.expected);
  }
}

TEST_F(ComAutomationTest, RaisedErrorsKeepTheirNumberAndDescription) {
  const ObjectRef object = CreateObjectByProgId(kProbe);
  CallMethod(object, "Raise", {12002});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Exception);
  EXPECT_EQ(LastCallException(), (ExceptionInfo{12002, u"raised 12002"}));
  CallMethod(object, "EchoInt", {1});
  EXPECT_EQ(LastCallException(), ExceptionInfo{});
}

TEST_F(ComAutomationTest, ReferencesAreGivenBackWhenTheLastShareGoes) {
  ObjectRef object = CreateObjectByProgId(kProbe);
  ASSERT_EQ(liveProbes_, 1);
  {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a second share is the point.
    const ObjectRef copy = object;  // a share of the same COM reference
    EXPECT_EQ(copy, object);
    // An object handed out as a result, and one of our own handed in as an argument, each cross
    // as a COM object and come back as a reference.
    const ObjectRef child = CallObjectRef(object, "ReturnChild");
    EXPECT_FALSE(child.IsEmpty());
    EXPECT_EQ(CallInt32(child, "EchoInt", {5}), 5);
    const ObjectRef echoed = CallObjectRef(object, "Echo", {Variant(child)});
    EXPECT_EQ(CallInt32(echoed, "EchoInt", {6}), 6);
    const ObjectRef own(std::make_shared<Probe>());
    const ObjectRef back = CallObjectRef(object, "Echo", {Variant(own)});
    EXPECT_EQ(CallInt32(back, "Add", {1, 1}), 2);
  }
  object.Clear();
  EXPECT_EQ(liveProbes_, 0) << "the Probe outlived its last reference";
}

TEST_F(ComAutomationTest, ASystemClassIsDrivenThroughItsTypeLibrary) {
  // The scripting dictionary: a dual interface described by a registered type library.
  CreationStatus status = CreationStatus::FactoryFailed;
  const ObjectRef dictionary = CreateObjectByProgId("Scripting.Dictionary", &status);
  ASSERT_EQ(status, CreationStatus::Ok);
  CallMethod(dictionary, "Add", {"key", 7});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
  EXPECT_EQ(GetInt32(dictionary, "Count"), 1);
  EXPECT_TRUE(CallBool(dictionary, "Exists", {"key"}));
  EXPECT_EQ(GetInt32(dictionary, "Item", {"key"}), 7);
  CallMethod(dictionary, "Add", {"key", 8});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Exception) << "a key added twice";
  CallMethod(dictionary, "NoSuchMember");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::NameNotFound);
}

// The COM reference count of an object: what AddRef gives, less the reference it took.
ULONG ReferencesOf(IUnknown* unknown) {
  const ULONG count = unknown->AddRef();
  unknown->Release();
  return count - 1;
}

TEST_F(ComAutomationTest, CallsOnASystemObjectGiveEveryReferenceBack) {
  const ObjectRef dictionary = CreateObjectByProgId("Scripting.Dictionary");
  const auto* com = dictionary.As<win32::ComDispatchObject>();
  ASSERT_NE(com, nullptr);
  const ULONG before = ReferencesOf(com->unknown());
  {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a second share is the point.
    const ObjectRef copy = dictionary;  // a share of our one COM reference, not another one
    EXPECT_EQ(ReferencesOf(com->unknown()), before);
    CallMethod(copy, "Add", {"k", Variant(Bytes{1, 2})});
    CallMethod(copy, "Add", {"o", copy});  // the object itself as an argument
    GetVariant(copy, "Item", {"k"});
    const ObjectRef self = GetObjectRef(copy, "Item", {"o"});
    const auto* selfCom = self.As<win32::ComDispatchObject>();
    ASSERT_NE(selfCom, nullptr);
    EXPECT_EQ(selfCom->unknown(), com->unknown()) << "the same COM object came back";
    CallMethod(copy, "Add", {"k", 1});  // raises: the key exists
    CallMethod(copy, "NoSuchMember");
    CallMethod(copy, "RemoveAll");  // gives the stored reference to itself back
  }
  EXPECT_EQ(ReferencesOf(com->unknown()), before);
}

TEST_F(ComAutomationTest, TheHttpRequestClassIsTheSystemsOwn) {
  CreationStatus status = CreationStatus::FactoryFailed;
  const ObjectRef request = CreateObjectByProgId("WinHttp.WinHttpRequest.5.1", &status);
  ASSERT_EQ(status, CreationStatus::Ok);
  EXPECT_NE(request.As<win32::ComDispatchObject>(), nullptr);
  // Before Open there is no response: the object raises an error.
  GetInt32(request, "Status");
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Exception);
  CallMethod(request, "Open", {"GET", "http://127.0.0.1:9/"});
  EXPECT_EQ(LastCallOutcome(), CallOutcome::Success);
}

TEST(ComInitWin32Test, InitialisationNestsAndBalances) {
  std::thread([] {
    EXPECT_EQ(OleInitialize(), InitResult::Ok);
    EXPECT_EQ(CoInitialize(), InitResult::AlreadyInitialized);
    EXPECT_EQ(ComInitCount(), 2);
    CoUninitialize();
    EXPECT_TRUE(IsComInitialized());
    OleUninitialize();
    EXPECT_FALSE(IsComInitialized());
    // Unbalanced calls are not passed on to the system.
    CoUninitialize();
    OleUninitialize();
    EXPECT_EQ(ComInitCount(), 0);
    CreationStatus status = CreationStatus::Ok;
    CreateObjectByProgId("Scripting.Dictionary", &status);
    EXPECT_EQ(status, CreationStatus::NotInitialized);
    EXPECT_EQ(InitJournal(),
              (std::vector<InitCall>{InitCall::OleInitialize, InitCall::CoInitialize,
                                     InitCall::CoUninitialize, InitCall::OleUninitialize,
                                     InitCall::CoUninitialize, InitCall::OleUninitialize}));
  }).join();
}

}  // namespace
}  // namespace kelvaro::platform
