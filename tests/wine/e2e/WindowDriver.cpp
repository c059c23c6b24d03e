// The Windows end-to-end tests' driver: finds MainWindow by its caption and reads or acts on it
// with the platform's own calls, from a process of its own in the same Wine prefix.
//   kelvaro-window-driver find              status 0 when MainWindow exists and is visible
//   kelvaro-window-driver geometry          "left top width height" of the outer frame, then
//                                           "left top" of the client area, on the screen
//   kelvaro-window-driver text <x> <y>      the text (UTF-8) of the control at client point x, y
//   kelvaro-window-driver glyphs <x> <y> [<height> <weight>]
//                                           whether a font has a glyph for each character of the
//                                           text of the control at client point x, y: the font's
//                                           face name, then the characters it lacks (none: an
//                                           empty line). The font: the default GUI font, or with a
//                                           height one made as the window makes a font of its own
//                                           (that character height and weight, no face or charset
//                                           named). A control's own font cannot be measured from
//                                           another process (a font handle is the process's own,
//                                           and Wine answers WM_GETFONT from another with none).
//   kelvaro-window-driver close             what the close box does (SC_CLOSE)
// Status 1 when the window or the control is not there, 2 on a usage error.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// "Kelvaro—Orvelle", the dash being U+2014.
constexpr wchar_t kCaption[] = L"Kelvaro\u2014Orvelle";

void Write(std::string_view text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

// A label's or button's text is its window text, which GetWindowText reads from another process
// too; an edit box keeps its text itself, and only WM_GETTEXT sent to it reads that.
std::wstring TextOf(HWND control) {
  wchar_t className[16] = {};
  GetClassNameW(control, className, 16);
  const bool edit =
      std::wstring_view(className) == L"Edit" || std::wstring_view(className) == L"EDIT";
  const auto length = edit ? static_cast<int>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0))
                           : GetWindowTextLengthW(control);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the message carries the buffer.
  const auto copied =
      edit ? static_cast<int>(SendMessageW(control, WM_GETTEXT, static_cast<WPARAM>(length) + 1,
                                           reinterpret_cast<LPARAM>(text.data())))
           : GetWindowTextW(control, text.data(), length + 1);
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return text;
}

struct DcDeleter {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct FontDeleter {
  void operator()(HFONT font) const { DeleteObject(font); }
};
using OwnedDc = std::unique_ptr<std::remove_pointer_t<HDC>, DcDeleter>;
using OwnedFont = std::unique_ptr<std::remove_pointer_t<HFONT>, FontDeleter>;

// The glyphs command (see the top): status 0 with the face and the missing characters written.
int ReportGlyphs(HWND control, int argc, wchar_t** argv) {
  OwnedFont ownFont;
  auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  if (argc == 6) {
    ownFont.reset(CreateFontW(-_wtoi(argv[4]), 0, 0, 0, _wtoi(argv[5]), FALSE, FALSE, FALSE,
                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                              DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L""));
    font = ownFont.get();
  }
  const OwnedDc dc(CreateCompatibleDC(nullptr));
  if (!dc || font == nullptr) return 1;
  const HGDIOBJ previous = SelectObject(dc.get(), font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc.get(), LF_FACESIZE, face);
  // Control characters (the label's line break) have no glyph in any font.
  std::wstring text;
  for (const wchar_t c : TextOf(control)) {
    if (c >= L' ') text += c;
  }
  std::vector<WORD> glyphs(text.size());
  const DWORD converted =
      text.empty() ? 0
                   : GetGlyphIndicesW(dc.get(), text.c_str(), static_cast<int>(text.size()),
                                      glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
  SelectObject(dc.get(), previous);
  if (converted == GDI_ERROR) return 1;
  std::wstring missing;
  for (size_t i = 0; i < text.size(); ++i) {
    if (glyphs[i] == 0xFFFF) missing += text[i];
  }
  Write(Utf8(face) + "\n" + Utf8(missing) + "\n");
  return 0;
}

}  // namespace

// NOLINTNEXTLINE(readability-identifier-naming): the wide entry point's name.
int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::wstring_view command = argv[1];
  HWND window = FindWindowW(nullptr, kCaption);
  if (window == nullptr) return 1;
  if (command == L"find") return IsWindowVisible(window) ? 0 : 1;
  if (command == L"geometry") {
    RECT outer{};
    GetWindowRect(window, &outer);
    POINT client{0, 0};
    ClientToScreen(window, &client);
    Write(std::to_string(outer.left) + " " + std::to_string(outer.top) + " " +
          std::to_string(outer.right - outer.left) + " " +
          std::to_string(outer.bottom - outer.top) + "\n" + std::to_string(client.x) + " " +
          std::to_string(client.y) + "\n");
    return 0;
  }
  if (command == L"text" && argc == 4) {
    const POINT point{_wtoi(argv[2]), _wtoi(argv[3])};
    HWND control = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE);
    if (control == nullptr || control == window) return 1;
    Write(Utf8(TextOf(control)) + "\n");
    return 0;
  }
  if (command == L"glyphs" && (argc == 4 || argc == 6)) {
    const POINT point{_wtoi(argv[2]), _wtoi(argv[3])};
    HWND control = ChildWindowFromPointEx(window, point, CWP_SKIPINVISIBLE);
    if (control == nullptr || control == window) return 1;
    return ReportGlyphs(control, argc, argv);
  }
  if (command == L"close") {
    return PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
  }
  return 2;
}
