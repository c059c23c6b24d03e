#include "http/DecodeBytes.h"

#include <utility>

#include "http/CharsetConverter.h"
#include "platform/ProgIds.h"
#include "platform/automation/CallBoundary.h"
#include "platform/automation/CallOutcome.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Coercion.h"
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
  return DecodeBytes(platform::SharedBytes(platform::Bytes(bytes)), charset);
}

Text DecodeBytes(platform::Bytes&& bytes, const std::optional<Text>& charset) {
  return DecodeBytes(platform::SharedBytes(std::move(bytes)), charset);
}

Text DecodeBytes(platform::SharedBytes bytes, const std::optional<Text>& charset) {
  using platform::CallMethod;
  using platform::LastCallOutcome;
  using platform::ObjectRef;
  using platform::PutProperty;
  using platform::Variant;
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
  // The argument shares the bytes (so does the stream, where it can); they stay here too for the
  // platform's converter, should the stream fail to decode them.
  CallMethod(stream, "Write", {Variant(bytes)});
  note();
  // Back to the start before switching to text: the stream changes Type and Charset only there.
  PutProperty(stream, "Position", std::int32_t{0});
  note();
  PutProperty(stream, "Type", kTextType);
  note();
  PutProperty(stream, "Charset", charsetName);
  note();
  // The text comes back as the stream gives it (UTF-16) and becomes code page 936 only after the
  // stream is closed, so that the stream's copy of the bytes is gone before the code page text
  // is made. The conversion is the call boundary's own for a String result; whatever outcome it
  // could record is the Close's by the time this function returns.
  Variant read = platform::CallVariant(stream, "ReadText");
  const CallOutcome readOutcome = LastCallOutcome();
  driven = driven && readOutcome != CallOutcome::Other && !CannotBeDriven(readOutcome);
  CallMethod(stream, "Close");
  stream.Clear();
  if constexpr (kHasPlatformCharsetConverter) {
    // The stream object is not available: the platform's own converter decodes.
    if (!driven) {
      if (std::optional<std::u16string> decoded =
              DecodeWithPlatformConverter(bytes.get(), charsetName)) {
        return FromUtf16(std::move(*decoded));
      }
    }
  }
  // This call's share of the bytes goes before the code page text is made.
  bytes = platform::SharedBytes();
  Variant utf16;
  if (platform::ConvertVariant(std::move(read), platform::ValueKind::String, utf16) !=
      platform::CallOutcome::Success) {
    return Text();
  }
  std::optional<std::u16string> units = utf16.Take<std::u16string>();
  // The UTF-16 text is given back as it is converted.
  return units ? FromUtf16(std::move(*units)) : Text();
}

}  // namespace kelvaro
