#include "http/CharsetConverter.h"

namespace kelvaro {

// Linux has no converter apart from the stream object: the stream is our own and always there.
std::optional<std::u16string> DecodeWithPlatformConverter(const platform::Bytes& /*bytes*/,
                                                          const Text& /*charset*/) {
  return std::nullopt;
}

}  // namespace kelvaro
