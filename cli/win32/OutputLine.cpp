#include "cli/OutputLine.h"

// First: the Windows headers below need its settings.
#include "text/win32/Win32Headers.h"

#include <fcntl.h>
#include <io.h>

#include <string>

namespace kelvaro {

void OutputLine(std::FILE* stream, std::string_view utf8) {
  std::fflush(stream);
  const int descriptor = _fileno(stream);
  // The C runtime hands the handle as an integer.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast,performance-no-int-to-ptr)
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::wstring wide;
    if (!utf8.empty()) {
      const int size = static_cast<int>(utf8.size());
      const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
      wide.resize(static_cast<std::size_t>(length > 0 ? length : 0));
      if (length > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    }
    wide += L"\r\n";
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  _setmode(descriptor, _O_BINARY);
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
  std::fputc('\n', stream);
  std::fflush(stream);
}

}  // namespace kelvaro
