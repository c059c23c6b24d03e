#include "platform/PlatformClasses.h"

namespace kelvaro::platform {

// On Windows "WinHttp.WinHttpRequest.5.1" and "adodb.stream" are the system's own classes,
// registered by the system itself; there is nothing of ours to register.
void RegisterPlatformClasses() {}

}  // namespace kelvaro::platform
