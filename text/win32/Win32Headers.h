// The Windows headers as every Windows file of ours includes them: lean, without the min and max
// macros. Only Windows-only files include this, and none of them declares a text operation: the
// headers define macros such as FindText, ReplaceText and GetObject that would rename the
// operations of TextOps.h and HttpClient.h. Further system headers (winsock2.h, ole2.h, ...) come
// after it.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace kelvaro::win32 {

// Code page 936, always named explicitly: the process's ANSI code page (CP_ACP) may be any.
inline constexpr UINT kCodePage936 = 936;

}  // namespace kelvaro::win32
