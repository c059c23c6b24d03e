/*
 * Implements Probe, the scriptable test object. A member table lists methods and properties, each
 * tagged with an Id, and Invoke dispatches on the member's id. Invoke counts each call and records
 * its arguments before acting, so tests can inspect invocations and lastArguments. Its arms echo
 * arguments back through each typed accessor, throw AutomationError or std::runtime_error, return
 * byte arrays or a lazily made child Probe, and read or write the Value and Option properties.
 * Members and Index both serve one static table.
 */
#include "platform/automation/tests/TestObjects.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/automation/MemberIndex.h"

namespace kelvaro::platform::testing {
namespace {

// Member ids stored in each table row and switched on in Invoke. Only their distinct numbering
// matters.
enum Id {
  kEcho,
  kEchoText,
  kEchoInt,
  kEchoDouble,
  kEchoBool,
  kAdd,
  kRaise,
  kRaiseOutcome,
  kThrow,
  kReturnBytes,
  kReturnChild,
  kLie,
  kDropHolder,
  kCallChildBadly,
  kValueGet,
  kValuePut,
  kLabelGet,
  kOptionGet,
  kOptionPut,
};

using K = ValueKind;

const std::vector<Member>& Table() {
  // Add marks its second and third parameters with a true flag. Invoke reads the second through
  // Int32(1, 1) and never reads the third. Value and Option each appear twice, once per property
  // kind, sharing a name but with distinct ids.
  static const std::vector<Member> members = {
      {"Echo", MemberKind::Method, {{K::Variant}}, K::Variant, kEcho},
      {"EchoText", MemberKind::Method, {{K::String}}, K::String, kEchoText},
      {"EchoInt", MemberKind::Method, {{K::Int32}}, K::Int32, kEchoInt},
      {"EchoDouble", MemberKind::Method, {{K::Double}}, K::Double, kEchoDouble},
      {"EchoBool", MemberKind::Method, {{K::Bool}}, K::Bool, kEchoBool},
      {"Add",
       MemberKind::Method,
       {{K::Int32}, {K::Int32, true}, {K::String, true}},
       K::Int32,
       kAdd},
      {"Raise", MemberKind::Method, {{K::Int32}}, K::Void, kRaise},
      {"RaiseOutcome", MemberKind::Method, {{K::Int32}}, K::Void, kRaiseOutcome},
      {"Throw", MemberKind::Method, {}, K::Void, kThrow},
      {"ReturnBytes", MemberKind::Method, {}, K::ByteArray, kReturnBytes},
      {"ReturnChild", MemberKind::Method, {}, K::Object, kReturnChild},
      {"Lie", MemberKind::Method, {}, K::Int32, kLie},
      {"DropHolder", MemberKind::Method, {}, K::Void, kDropHolder},
      {"CallChildBadly", MemberKind::Method, {}, K::Void, kCallChildBadly},
      {"Value", MemberKind::PropertyGet, {}, K::Int32, kValueGet},
      {"Value", MemberKind::PropertyPut, {{K::Int32}}, K::Void, kValuePut},
      {"Label", MemberKind::PropertyGet, {}, K::String, kLabelGet},
      {"Option", MemberKind::PropertyGet, {{K::Int32}}, K::Variant, kOptionGet},
      {"Option", MemberKind::PropertyPut, {{K::Int32}, {K::Variant}}, K::Void, kOptionPut},
  };
  return members;
}

// Widens each byte to one char16_t, which suits ASCII input such as the digits from
// std::to_string.
std::u16string Ascii(const std::string& text) {
  return std::u16string(text.begin(), text.end());
}

}  // namespace

// Runs the hook a test set, if any, so fixtures can count destroyed probes.
Probe::~Probe() {
  if (onDestroy) onDestroy();
}

std::span<const Member> Probe::Members() const {
  return Table();
}

const MemberIndex* Probe::Index() const {
  // A function-local static, built once from the same table Members returns and shared by every
  // Probe.
  static const MemberIndex index(Table());
  return &index;
}

bool Probe::Run() {
  ++runs;
  // Counts the call and reports the runs flag held in the options.
  return options_.runs;
}

Variant Probe::Invoke(const Member& member, const Arguments& arguments) {
  ++invocations;
  // Arguments are recorded before dispatch, so they are kept even when the member throws.
  lastArguments = arguments;
  switch (member.id) {
    case kEcho:
      return arguments.Value(0);
    case kEchoText:
      return Variant(arguments.String(0));
    case kEchoInt:
      return Variant(arguments.Int32(0));
    case kEchoDouble:
      return Variant(arguments.Double(0));
    case kEchoBool:
      return Variant(arguments.Bool(0));
    case kAdd:
      return Variant(arguments.Int32(0) + arguments.Int32(1, 1));
    case kRaise: {
      const std::int32_t code = arguments.Int32(0);
      throw AutomationError(code, u"raised " + Ascii(std::to_string(code)));
    }
    case kRaiseOutcome:
      // The integer argument is cast straight to CallOutcome, so a test can raise any outcome by
      // its numeric value.
      throw AutomationError::WithOutcome(static_cast<CallOutcome>(arguments.Int32(0)));
    case kThrow:
      throw std::runtime_error("unexpected");
    case kReturnBytes:
      return Variant(Bytes{1, 2, 0, 3});
    case kReturnChild:
      // The child is made on first request and reused afterwards, so repeated calls return the
      // same object.
      if (child_.IsEmpty()) child_ = ObjectRef(std::make_shared<Probe>());
      return Variant(child_);
    case kLie:
      // Returns a byte array although the Lie row declares Int32.
      return Variant(Bytes{9});
    case kDropHolder:
      if (holder != nullptr) holder->Clear();
      ++invocations;  // touches the object after its caller's share is gone
      return {};
    case kCallChildBadly:
      if (child_.IsEmpty()) child_ = ObjectRef(std::make_shared<Probe>());
      // Calls a name absent from the child's table, from inside this object's own Invoke.
      CallMethod(child_, "NoSuchMember");
      return {};
    case kValueGet:
      return Variant(value);
    case kValuePut:
      value = arguments.Int32(0);
      return {};
    case kLabelGet:
      return Variant(label);
    case kOptionGet:
      // Only option index 6 is accepted; any other index throws AutomationError with code 12018,
      // for both get and put.
      if (arguments.Int32(0) != 6) throw AutomationError(12018, u"invalid option");
      return option6;
    case kOptionPut:
      if (arguments.Int32(0) != 6) throw AutomationError(12018, u"invalid option");
      option6 = arguments.Value(1);
      return {};
  }
  // Reached only for an id that no case handles, which is reported as MemberNotFound.
  throw AutomationError::WithOutcome(CallOutcome::MemberNotFound);
}

}  // namespace kelvaro::platform::testing
