// How the request object and the objects it hands out fail a member call.
#pragma once

#include <cstdint>

namespace kelvaro::platform::winhttp {

// Throws AutomationError with `code` (WinHttpErrors.h), its message (MessageOf) and its HRESULT
// form (HResultOf).
[[noreturn]] void Raise(std::int32_t code);

}  // namespace kelvaro::platform::winhttp
