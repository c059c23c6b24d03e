#include "http/DecodeBytes.h"

#include "http/CharsetConverter.h"
#include "platform/ProgIds.h"
#include "platform/automation/CallBoundary.h"
#include "platform/automation/CallOutcome.h"
#include "platform/automation/ClassRegistry.h"
#include "text/CodePage.h"

namespace kelvaro {
namespace {

using platform::CallOutcome;

// Whether a stream call's outcome shows that the stream cannot be driven at all, as opposed to an
// answer of the stream itself.
bool CannotBeDriven(CallOutcome outcome) {
  switch (outcome) {
    case CallOutcome::NoObject:
    case CallOutcome::NoDispatch:
    case CallOutcome::NameNotFound:
    case CallOutcome::NoTypeInfo:
    case CallOutcome::MemberNotFound:
      return true;
    default:
      return false;
  }
}

}  // namespace

Text DecodeBytes(const platform::Bytes& bytes, const std::optional<Text>& charset) {
  using platform::CallMethod;
  using platform::LastCallOutcome;
  using platform::ObjectRef;
  using platform::Variant;
  using platform::PutProperty;
  constexpr std::int32_t kBinary = 1;
  constexpr std::int32_t kTextType = 2;
  constexpr std::int32_t kReadWrite = 3;

  const Text charsetName = charset.value_or(Text("UTF-8"));
  // A fresh stream for every call. No step looks at an earlier one's outcome: a stream that could
  // not be created makes every call fail with the no-object outcome and ReadText give "". The
  // outcomes are only collected, to tell whether the stream could be driven at all.
  ObjectRef stream = platform::CreateObjectByProgId(platform::kCharsetStreamProgId);
  bool driven = !stream.IsEmpty();
  const auto note = [&driven] { driven = driven && !CannotBeDriven(LastCallOutcome()); };
  PutProperty(stream, "Type", kBinary);
  note();
  PutProperty(stream, "Mode", kReadWrite);
  note();
  CallMethod(stream, "Open");
  note();
  // The one copy of the bytes on this side of the call: the Variant is handed over, not copied.
  CallMethod(stream, "Write", {Variant(bytes)});
  note();
  // Back to the start before switching to text: the stream changes Type and Charset only there.
  PutProperty(stream, "Position", std::int32_t{0});
  note();
  PutProperty(stream, "Type", kTextType);
  note();
  PutProperty(stream, "Charset", charsetName);
  note();
  Text result = platform::CallText(stream, "ReadText");
  const CallOutcome read = LastCallOutcome();
  driven = driven && read != CallOutcome::Other && !CannotBeDriven(read);
  CallMethod(stream, "Close");
  stream.Clear();
  if (!driven) {
    // The stream object is not available: the platform's own converter decodes, when it has one.
    if (std::optional<std::u16string> decoded = DecodeWithPlatformConverter(bytes, charsetName)) {
      result = FromUtf16(*decoded);
    }
  }
  return result;
}

}  // namespace kelvaro
