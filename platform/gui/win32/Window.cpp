#include "platform/gui/Window.h"

#include "platform/gui/win32/Win32Gui.h"

namespace kelvaro::platform {

namespace {

constexpr wchar_t kOwnerClass[] = L"KelvaroInvisibleOwner";

HWND gOwnerWindow = nullptr;

bool IsEnterOrEsc(const MSG& message) {
  switch (message.message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
      return message.wParam == VK_RETURN || message.wParam == VK_ESCAPE;
    default:
      return false;
  }
}

// True while `window` (a window handle) exists and is `widget`'s.
bool StillExists(HWND window, const WindowWidget* widget) {
  return IsWindow(window) && WindowWidget::FromHandle(window) == widget &&
         WindowWidget::IsLive(widget);
}

}  // namespace

void DispatchOne(MSG& message) {
  WindowWidget* top = WindowWidget::FromHandle(GetAncestor(message.hwnd, GA_ROOT));
  if (top != nullptr) {
    // Esc and Enter have no effect in the layer's windows: they neither close anything nor press
    // a button nor move the focus.
    if (IsEnterOrEsc(message)) return;
    if (IsDialogMessageW(top->handle(), &message)) return;
  }
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

const WindowDefinition& Window::definition() const {
  return widget_.definition();
}

Text Window::ControlText(std::string_view controlName) const {
  const WindowWidget::Control* control = widget_.FindControl(controlName);
  if (control == nullptr) return Text();
  if (control->definition->kind != ControlKind::EditBox) return control->text;
  const int length = GetWindowTextLengthW(control->handle);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(control->handle, text.data(), length + 1);
  text.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  return FromWide(text);
}

bool Window::SetControlText(std::string_view controlName, const Text& text) {
  WindowWidget::Control* control = widget_.FindControl(controlName);
  if (control == nullptr) return false;
  control->text = text;
  SetWindowTextW(control->handle, ToWide(text).c_str());
  return true;
}

void Window::Show() {
  HWND handle = widget_.handle();
  if (IsIconic(handle)) ShowWindow(handle, SW_RESTORE);
  ShowWindow(handle, SW_SHOW);
  SetForegroundWindow(handle);
}

void Window::Hide() {
  ShowWindow(widget_.handle(), SW_HIDE);
}

bool Window::IsVisible() const {
  return IsWindowVisible(widget_.handle()) != FALSE;
}

void Window::Close() {
  widget_.Close();
}

void Window::SetIcons(std::span<const std::uint8_t> iconData) {
  widget_.SetIcons(MakeIconHandle(iconData, 32), MakeIconHandle(iconData, 16));
}

void CreateOwnerWindow() {
  if (gOwnerWindow != nullptr && IsWindow(gOwnerWindow)) return;
  static bool registered = false;
  if (!registered) {
    WNDCLASSEXW ownerClass{};
    ownerClass.cbSize = sizeof(ownerClass);
    ownerClass.lpfnWndProc = DefWindowProcW;
    ownerClass.hInstance = GetModuleHandleW(nullptr);
    ownerClass.lpszClassName = kOwnerClass;
    registered = RegisterClassExW(&ownerClass) != 0;
  }
  // A tool window that is never shown: the windows it owns get no taskbar button and are
  // destroyed with it.
  gOwnerWindow = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
}

void DestroyOwnerWindow() {
  if (gOwnerWindow == nullptr) return;
  // Destroying an owner destroys the windows it owns first.
  if (IsWindow(gOwnerWindow)) DestroyWindow(gOwnerWindow);
  gOwnerWindow = nullptr;
}

bool OwnerWindowExists() {
  return gOwnerWindow != nullptr && IsWindow(gOwnerWindow);
}

bool LoadWindow(const WindowDefinition& definition, bool modal, Window* owner) {
  HWND ownerHandle =
      owner != nullptr ? WidgetOf(*owner).handle() : (OwnerWindowExists() ? gOwnerWindow : nullptr);
  WindowWidget* widget = WindowWidget::Create(definition, ownerHandle);
  if (widget == nullptr) return false;
  HWND handle = widget->handle();
  RunHandler(widget->definition().onCreated, *widget);
  if (StillExists(handle, widget)) widget->window().Show();
  if (!modal) return true;
  // The modal wait: until the window is gone or the quit message arrives. The quit message is put
  // back, so that every wait and loop around this one ends as well.
  MSG message{};
  while (StillExists(handle, widget)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (got == -1) break;
    DispatchOne(message);
  }
  return true;
}

void ProcessEvents() {
  MSG message{};
  // The quit message stays queued: it is looked at, never taken.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
    if (message.message == WM_QUIT) return;
    if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) return;
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    DispatchOne(message);
  }
}

void RunMessageLoopWhileWindowsExist() {
  MSG message{};
  while (!WindowWidget::Live().empty()) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    if (got == -1) return;
    DispatchOne(message);
  }
}

void QuitEventLoops() {
  PostQuitMessage(0);
}

int LiveWindowCount() {
  return static_cast<int>(WindowWidget::Live().size());
}

}  // namespace kelvaro::platform
