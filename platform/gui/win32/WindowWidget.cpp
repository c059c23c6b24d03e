#include <algorithm>

#include "platform/gui/win32/TrayNotification.h"
#include "platform/gui/win32/Win32Gui.h"
#include "text/CodePage.h"

namespace kelvaro::platform {

namespace {

constexpr wchar_t kWindowClass[] = L"KelvaroWindow";
// Controls are numbered from here in definition order.
constexpr int kFirstControlId = 100;

std::vector<WindowWidget*>& LiveWindows() {
  static std::vector<WindowWidget*> windows;
  return windows;
}

// Windows closed while a handler ran, destroyed when the outermost handler returns.
std::vector<HWND>& PendingDestroys() {
  static std::vector<HWND> windows;
  return windows;
}
int gHandlerDepth = 0;

// Re-added to a notification area that was recreated (its host restarted).
UINT TaskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

void RegisterWindowClass(WNDPROC procedure) {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // the arrow
  // The system's button-face colour (a system colour index plus one stands for its brush).
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  windowClass.lpszClassName = kWindowClass;
  registered = RegisterClassExW(&windowClass) != 0;
}

DWORD LabelStyle(const ControlDefinition& control) {
  // No prefix processing: an "&" is drawn as itself.
  DWORD style = SS_NOPREFIX;
  switch (control.alignment) {
    case HorizontalAlignment::Left:
      // Only the left-aligned style of the system's labels keeps to one line; centred and
      // right-aligned ones break only where the text does, and the texts of such labels hold no
      // break.
      style |= control.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP;
      break;
    case HorizontalAlignment::Centre:
      style |= SS_CENTER;
      break;
    case HorizontalAlignment::Right:
      style |= SS_RIGHT;
      break;
  }
  // A one-line label may be centred vertically; a wrapped one starts at the top.
  if (!control.wordWrap && control.verticalAlignment == VerticalAlignment::Centre) {
    style |= SS_CENTERIMAGE;
  }
  return style;
}

}  // namespace

IconHandle& IconHandle::operator=(IconHandle&& other) noexcept {
  if (this != &other) {
    reset();
    icon_ = other.release();
  }
  return *this;
}

HICON IconHandle::release() {
  HICON icon = icon_;
  icon_ = nullptr;
  return icon;
}

void IconHandle::reset() {
  if (icon_ != nullptr) DestroyIcon(icon_);
  icon_ = nullptr;
}

std::wstring ToWide(const Text& text) {
  const std::u16string utf16 = ToUtf16(text);
  return std::wstring(utf16.begin(), utf16.end());
}

Text FromWide(std::wstring_view wide) {
  const std::u16string utf16(wide.begin(), wide.end());
  return FromUtf16(utf16);
}

WindowWidget::WindowWidget(const WindowDefinition& definition)
    : definition_(definition), window_(*this) {
  LiveWindows().push_back(this);
}

WindowWidget::~WindowWidget() {
  std::erase(LiveWindows(), this);
}

const std::vector<WindowWidget*>& WindowWidget::Live() {
  return LiveWindows();
}

bool WindowWidget::IsLive(const WindowWidget* widget) {
  return std::ranges::find(LiveWindows(), widget) != LiveWindows().end();
}

WindowWidget* WindowWidget::FromHandle(HWND handle) {
  wchar_t className[32] = {};
  if (handle == nullptr || GetClassNameW(handle, className, 32) == 0) return nullptr;
  if (std::wstring_view(className) != kWindowClass) return nullptr;
  return reinterpret_cast<WindowWidget*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
}

WindowWidget* WindowWidget::Create(const WindowDefinition& definition, HWND owner) {
  RegisterWindowClass(&WindowWidget::Procedure);
  // A fixed single frame with a caption bar, the system menu (and close box), and a minimize box
  // and a maximize box as the definition asks.
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  if (definition.minimizeBox) style |= WS_MINIMIZEBOX;
  if (definition.maximizeBox) style |= WS_MAXIMIZEBOX;
  // Tab moves through the controls as in a dialog.
  DWORD extendedStyle = WS_EX_CONTROLPARENT;
  // An owned window has no taskbar button; one with its own button is given the app-window style.
  if (definition.taskbarButton) extendedStyle |= WS_EX_APPWINDOW;

  const int width = definition.outerSize.width;
  const int height = definition.outerSize.height;
  int left = definition.designPosition.x;
  int top = definition.designPosition.y;
  if (definition.centred) {
    // The whole screen, not its work area; the outer frame is what is centred.
    left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  auto* widget = new WindowWidget(definition);
  const std::wstring caption = ToWide(definition.caption);
  // WM_NCCREATE stores the record in the window (Procedure); from then on the window owns it.
  HWND handle = CreateWindowExW(extendedStyle, kWindowClass, caption.c_str(), style, left, top,
                                width, height, owner, nullptr, GetModuleHandleW(nullptr), widget);
  if (handle == nullptr) {
    if (IsLive(widget)) delete widget;
    return nullptr;
  }
  widget->CreateControls();
  return widget;
}

void WindowWidget::CreateControls() {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto defaultFont = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  controls_.reserve(definition_.controls.size());
  int id = kFirstControlId;
  for (const ControlDefinition& control : definition_.controls) {
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD extendedStyle = 0;
    switch (control.kind) {
      case ControlKind::Label:
        style |= LabelStyle(control);
        break;
      case ControlKind::EditBox:
        className = L"EDIT";
        style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
        extendedStyle = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::PushButton:
        className = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER;
        break;
    }
    const std::wstring text = ToWide(control.text);
    HWND child =
        CreateWindowExW(extendedStyle, className, text.c_str(), style, control.place.x,
                        control.place.y, control.size.width, control.size.height, handle_,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    ++id;
    HFONT font = defaultFont;
    if (control.font) {
      const FontSetting& setting = *control.font;
      // A negative height asks for the character height (the cell less its internal leading).
      font = CreateFontW(-setting.pixelHeight, 0, 0, 0, setting.weight, setting.italic,
                         setting.underline, setting.strikeOut, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"");
      if (font != nullptr) {
        fonts_.emplace_back(font);
      } else {
        font = defaultFont;
      }
    }
    if (child != nullptr) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (control.kind == ControlKind::EditBox) {
      // No length limit beyond the control's own maximum.
      SendMessageW(child, EM_SETLIMITTEXT, 0, 0);
    }
    HBRUSH brush = nullptr;
    if (control.background) {
      const Colour& colour = *control.background;
      brush = CreateSolidBrush(RGB(colour.red, colour.green, colour.blue));
      brushes_.emplace_back(brush);
    }
    controls_.push_back(Control{&control, child, control.text, brush});
  }
}

WindowWidget::Control* WindowWidget::FindControl(std::string_view name) {
  for (Control& control : controls_) {
    if (control.definition->name.bytes() == name) return &control;
  }
  return nullptr;
}

const WindowWidget::Control* WindowWidget::FindControl(std::string_view name) const {
  return const_cast<WindowWidget*>(this)->FindControl(name);
}

void WindowWidget::SetIcons(IconHandle large, IconHandle small) {
  if (!large && !small) return;
  if (large) SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large.get()));
  if (small) SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  // The window uses the handles it was given; the old ones are destroyed only after that.
  if (large) largeIcon_ = std::move(large);
  if (small) smallIcon_ = std::move(small);
}

void WindowWidget::Close() {
  ShowWindow(handle_, SW_HIDE);
  PostMessageW(handle_, WM_CLOSE, 0, 0);
}

HBRUSH WindowWidget::ControlColours(HWND child, HDC dc) {
  const Control* found = nullptr;
  for (const Control& control : controls_) {
    if (control.handle == child) found = &control;
  }
  if (found == nullptr) return nullptr;
  const ControlDefinition& control = *found->definition;
  SetTextColor(dc, RGB(control.textColour.red, control.textColour.green, control.textColour.blue));
  if (!control.background) {
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return GetSysColorBrush(COLOR_BTNFACE);
  }
  const COLORREF colour =
      RGB(control.background->red, control.background->green, control.background->blue);
  SetBkColor(dc, colour);
  return found->brush;
}

LRESULT CALLBACK WindowWidget::Procedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* widget = static_cast<WindowWidget*>(create->lpCreateParams);
    widget->handle_ = handle;
    SetWindowLongPtrW(handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(widget));
  }
  auto* widget = reinterpret_cast<WindowWidget*>(GetWindowLongPtrW(handle, GWLP_USERDATA));
  if (widget == nullptr) return DefWindowProcW(handle, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(handle, GWLP_USERDATA, 0);
    const LRESULT result = DefWindowProcW(handle, message, wParam, lParam);
    delete widget;
    return result;
  }
  return widget->Handle(message, wParam, lParam);
}

LRESULT WindowWidget::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN: {
      HBRUSH brush = ControlColours(reinterpret_cast<HWND>(lParam), reinterpret_cast<HDC>(wParam));
      if (brush != nullptr) return reinterpret_cast<LRESULT>(brush);
      break;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && lParam != 0) {
        const int index = static_cast<int>(LOWORD(wParam)) - kFirstControlId;
        if (index >= 0 && static_cast<size_t>(index) < controls_.size()) {
          const Control& control = controls_[static_cast<size_t>(index)];
          if (control.definition->kind == ControlKind::PushButton) {
            RunHandler(control.definition->onClicked, *this);
          }
        }
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      // A press on the background (or on a label: the system's labels pass the mouse through to
      // the window beneath) moves the window as a press on the caption bar would.
      if (definition_.dragByBody) {
        POINT point{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(handle_, &point);
        PostMessageW(handle_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
      }
      break;
    case kTrayCallbackMessage:
      if (wParam == kTrayIconId) {
        if (const std::optional<int> action = TrayActionForMessage(static_cast<UINT>(lParam))) {
          RunTrayHandler(definition_.onTrayEvent, *this, *action);
        }
      }
      return 0;
    case WM_CLOSE:
      // While a handler runs, the window is only hidden; it goes when the handler returns.
      if (gHandlerDepth > 0) {
        ShowWindow(handle_, SW_HIDE);
        if (std::ranges::find(PendingDestroys(), handle_) == PendingDestroys().end()) {
          PendingDestroys().push_back(handle_);
        }
        return 0;
      }
      DestroyWindow(handle_);
      return 0;
    case WM_DESTROY:
      // Last of all the tray icon goes, with the icon the record holds.
      if (tray_.installed) NotifyTray(NIM_DELETE);
      tray_.installed = false;
      tray_.icon.reset();
      tray_.iconWidth = tray_.iconHeight = 0;
      return 0;
    default:
      if (message == TaskbarCreatedMessage() && message != 0 && tray_.installed) {
        NotifyTray(NIM_ADD);
        return 0;
      }
      break;
  }
  return DefWindowProcW(handle_, message, wParam, lParam);
}

namespace {

void DestroyPendingWindows() {
  std::vector<HWND> windows;
  windows.swap(PendingDestroys());
  for (HWND window : windows) {
    if (IsWindow(window)) DestroyWindow(window);
  }
}

// Counts the handlers running, and destroys the windows closed meanwhile when the last returns.
class HandlerScope {
 public:
  HandlerScope() { ++gHandlerDepth; }
  ~HandlerScope() {
    if (--gHandlerDepth == 0) DestroyPendingWindows();
  }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;
};

}  // namespace

void RunHandler(const WindowHandler& handler, WindowWidget& widget) {
  // The handler may destroy the window and its definition with it: call a copy.
  const WindowHandler call = handler;
  if (!call) return;
  HandlerScope scope;
  call(widget.window());
}

void RunTrayHandler(const TrayHandler& handler, WindowWidget& widget, int action) {
  const TrayHandler call = handler;
  if (!call) return;
  HandlerScope scope;
  call(widget.window(), action);
}

}  // namespace kelvaro::platform
