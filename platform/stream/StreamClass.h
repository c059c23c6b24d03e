// Registration of the charset stream (CharsetStream.h) with the automation class registry.
#pragma once

#include "platform/ProgIds.h"

namespace kelvaro::platform {

// Registers CharsetStream under kCharsetStreamProgId, replacing an earlier registration under
// that ProgID. Start-up calls it once before any stream is created; calling it again is harmless.
void RegisterCharsetStreamClass();

}  // namespace kelvaro::platform
