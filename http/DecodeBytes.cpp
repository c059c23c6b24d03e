#include "http/DecodeBytes.h"

#include <utility>

#include "platform/automation/CallBoundary.h"
#include "platform/automation/ClassRegistry.h"
#include "platform/automation/Coercion.h"
#include "text/CodePage.h"

namespace kelvaro {

Text DecodeBytes(const platform::Bytes& bytes, const std::optional<Text>& charset) {
  return DecodeBytes(platform::Bytes(bytes), charset);
}

Text DecodeBytes(platform::Bytes&& bytes, const std::optional<Text>& charset) {
  using platform::CallMethod;
  using platform::ObjectRef;
  using platform::PutProperty;
  using platform::Variant;
  constexpr std::int32_t kBinary = 1;
  constexpr std::int32_t kTextType = 2;
  constexpr std::int32_t kReadWrite = 3;

  const Text charsetName = charset.value_or(Text("UTF-8"));
  // A fresh stream for every call. No step looks at an earlier one's outcome: a stream that could
  // not be created makes every call fail with the no-object outcome and ReadText give "".
  ObjectRef stream = platform::CreateObjectByProgId("adodb.stream");
  PutProperty(stream, "Type", kBinary);
  PutProperty(stream, "Mode", kReadWrite);
  CallMethod(stream, "Open");
  // The caller's bytes move into the argument, which is gone once the stream has its own copy.
  CallMethod(stream, "Write", {Variant(std::move(bytes))});
  // Back to the start before switching to text: the stream changes Type and Charset only there.
  PutProperty(stream, "Position", std::int32_t{0});
  PutProperty(stream, "Type", kTextType);
  PutProperty(stream, "Charset", charsetName);
  // The text comes back as the stream gives it (UTF-16) and becomes code page 936 only after the
  // stream is closed, so that the stream's copy of the bytes is gone before the code page text
  // is made. The conversion is the call boundary's own for a String result; whatever outcome it
  // could record is the Close's by the time this function returns.
  Variant read = platform::CallVariant(stream, "ReadText");
  CallMethod(stream, "Close");
  stream.Clear();
  Variant utf16;
  if (platform::ConvertVariant(std::move(read), platform::ValueKind::String, utf16) !=
      platform::CallOutcome::Success) {
    return Text();
  }
  std::optional<std::u16string> units = utf16.Take<std::u16string>();
  return units ? FromUtf16(*units) : Text();
}

}  // namespace kelvaro
