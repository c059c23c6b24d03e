// The platform's own charset converter, for DecodeBytes when the stream object is not available.
//  - Windows: the system's code pages. The charset name is looked up among the system's Internet
//    character sets (HKEY_CLASSES_ROOT\MIME\Database\Charset, following AliasForCharset, as the
//    stream object itself knows them); the bytes are decoded with that code page
//    (MultiByteToWideChar; UTF-16 directly).
//  - Linux: none. The stream object there is our own and always registered, so nothing falls back.
#pragma once

#include <optional>
#include <string>

#include "platform/automation/Variant.h"
#include "text/Text.h"

namespace kelvaro {

// Whether DecodeWithPlatformConverter can ever decode here.
#if defined(_WIN32)
inline constexpr bool kHasPlatformCharsetConverter = true;
#else
inline constexpr bool kHasPlatformCharsetConverter = false;
#endif

// The bytes decoded from `charset` into UTF-16, up to the end of the bytes; std::nullopt when the
// platform has no converter of its own or the converter does not know the charset.
std::optional<std::u16string> DecodeWithPlatformConverter(const platform::Bytes& bytes,
                                                          const Text& charset);

}  // namespace kelvaro
