// DecodeBytes: response bytes in a named charset turned into a text of code page 936.
#pragma once

#include <optional>

#include "platform/automation/Variant.h"
#include "text/Text.h"

namespace kelvaro {

// Decodes `bytes` in the named charset ("UTF-8" when not given; a given empty name is used as
// given) into code page 936 through a fresh charset stream object: characters the code page lacks
// become "?" and the text ends before the first NUL character. The empty text when the bytes are
// empty or the conversion fails. The stream's calls leave their outcome behind as every automation
// call does (the last one is Close's).
[[nodiscard]] Text DecodeBytes(const platform::Bytes& bytes,
                               const std::optional<Text>& charset = std::nullopt);
// As above, taking the bytes over: they are freed as soon as the stream holds its copy.
[[nodiscard]] Text DecodeBytes(platform::Bytes&& bytes,
                               const std::optional<Text>& charset = std::nullopt);

}  // namespace kelvaro
