// The known gaps of Wine's implementation of the Windows platform, as measured with Wine 8. A test
// that meets one is skipped when it runs under Wine, naming the gap; on Windows (and on Linux,
// where our own stand-ins are tested) it runs. The README's Windows section lists the same gaps.
#pragma once

#include <gtest/gtest.h>

#if defined(_WIN32)
// First: the Windows headers below need its settings.
#include "text/win32/Win32Headers.h"

#undef RegisterClass
#undef UnregisterClass
#undef GetObject
#undef FindText
#undef ReplaceText
#endif

namespace kelvaro::testing {

enum class WineGap {
  // "adodb.stream" is created, but no member can be bound late (its type library is not
  // registered), and its ReadText is not implemented.
  StreamNotDrivable,
  // The request object's Option(6) (automatic redirects) cannot be read back.
  RedirectOptionUnreadable,
  // SetTimeouts and SetProxy are accepted but not applied to the requests.
  TimeoutsAndProxyNotApplied,
  // WaitForResponse after Abort does not answer reliably.
  WaitAfterAbortUnreliable,
};

inline const char* WineGapText(WineGap gap) {
  switch (gap) {
    case WineGap::StreamNotDrivable:
      return "adodb.stream cannot be driven late-bound and has no ReadText";
    case WineGap::RedirectOptionUnreadable:
      return "Option(6) of the request object cannot be read";
    case WineGap::TimeoutsAndProxyNotApplied:
      return "SetTimeouts and SetProxy are accepted but not applied";
    case WineGap::WaitAfterAbortUnreliable:
      return "WaitForResponse after Abort is unreliable";
  }
  return "unknown Wine gap";
}

// True when the process runs under Wine (Wine's ntdll exports wine_get_version).
inline bool RunningUnderWine() {
#if defined(_WIN32)
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
  return false;
#endif
}

}  // namespace kelvaro::testing

// Skips the current test under Wine, naming the gap it meets.
#define KELVARO_SKIP_UNDER_WINE(gap)                                        \
  do {                                                                      \
    if (::kelvaro::testing::RunningUnderWine()) {                           \
      GTEST_SKIP() << "Wine gap: " << ::kelvaro::testing::WineGapText(gap); \
    }                                                                       \
  } while (false)
