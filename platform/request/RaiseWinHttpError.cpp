#include "platform/request/RaiseWinHttpError.h"

#include <string>

#include "platform/automation/AutomationObject.h"
#include "platform/request/WinHttpErrors.h"

namespace kelvaro::platform::winhttp {

void Raise(std::int32_t code) {
  throw AutomationError(code, std::u16string(MessageOf(code)), HResultOf(code));
}

}  // namespace kelvaro::platform::winhttp
