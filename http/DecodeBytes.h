// DecodeBytes: response bytes in a named charset turned into a text of code page 936.
#pragma once

#include <optional>

#include "platform/automation/Variant.h"
#include "text/Text.h"

namespace kelvaro {

// Decodes `bytes` in the named charset ("UTF-8" when not given; a given empty name is used as
// given) into code page 936 through a fresh charset stream object: characters the code page lacks
// become "?" and the text ends before the first NUL character. The empty text when the bytes are
// empty or the conversion fails.
// Where the platform has a charset converter of its own (CharsetConverter.h: Windows), that
// converter decodes instead when the stream object is not available: it could not be created, one
// of its members could not be bound (no dispatch interface, no type information, an unknown
// member), or ReadText failed other than by an error the stream raised. An error the stream
// raises (a charset it refuses, for instance) is its answer and is kept. LastError reports the
// stream's last call either way (the Close's).
[[nodiscard]] Text DecodeBytes(const platform::Bytes& bytes,
                               const std::optional<Text>& charset = std::nullopt);
// As above, taking the bytes over: they are freed as soon as the text is read from the stream.
[[nodiscard]] Text DecodeBytes(platform::Bytes&& bytes,
                               const std::optional<Text>& charset = std::nullopt);
// As above, sharing the bytes with their other holders (such as the request object that received
// them) instead of copying them; this call's share is given up as soon as the text is read.
[[nodiscard]] Text DecodeBytes(platform::SharedBytes bytes,
                               const std::optional<Text>& charset = std::nullopt);

}  // namespace kelvaro
