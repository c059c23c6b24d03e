#include "platform/gui/Tray.h"

#include <algorithm>
#include <cwchar>

#include "platform/gui/win32/Win32Gui.h"

namespace kelvaro::platform {

namespace {

// The icon's size as the system made it; 0 x 0 when it cannot be read.
std::pair<int, int> IconSize(HICON icon) {
  ICONINFO info{};
  if (!GetIconInfo(icon, &info)) return {0, 0};
  BITMAP bitmap{};
  int width = 0;
  int height = 0;
  if (info.hbmColor != nullptr && GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap) != 0) {
    width = bitmap.bmWidth;
    height = bitmap.bmHeight;
  } else if (info.hbmMask != nullptr && GetObjectW(info.hbmMask, sizeof(bitmap), &bitmap) != 0) {
    // A monochrome icon's mask holds the AND and XOR halves one above the other.
    width = bitmap.bmWidth;
    height = bitmap.bmHeight / 2;
  }
  if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
  return {width, height};
}

constexpr UINT kFirstMenuItemId = 1;

}  // namespace

bool WindowWidget::NotifyTray(DWORD message) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = handle_;
  data.uID = kTrayIconId;
  if (message != NIM_DELETE) {
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = tray_.icon.get();
    const std::wstring tip = ToWide(tray_.tooltip);
    const size_t length = std::min(tip.size(), std::size(data.szTip) - 1);
    std::wmemcpy(data.szTip, tip.data(), length);
    data.szTip[length] = L'\0';
  }
  return Shell_NotifyIconW(message, &data) != FALSE;
}

void SetTrayIcon(Window& window, std::span<const std::uint8_t> iconData, const Text& tooltip) {
  WindowWidget& widget = WidgetOf(window);
  WindowWidget::TrayRecord& tray = widget.tray();
  IconHandle icon = MakeIconHandle(iconData, 16);
  const std::string_view bytes = tooltip.bytes();
  tray.tooltip = Text(bytes.substr(0, static_cast<size_t>(kTrayTooltipMaxBytes)));
  // The previous icon is destroyed once the notification area no longer uses it.
  IconHandle previous = std::move(tray.icon);
  tray.icon = std::move(icon);
  if (tray.icon) {
    const auto [width, height] = IconSize(tray.icon.get());
    tray.iconWidth = width;
    tray.iconHeight = height;
  } else {
    tray.iconWidth = tray.iconHeight = 0;
  }
  if (!tray.installed) {
    if (tray.icon) tray.installed = widget.NotifyTray(NIM_ADD);
  } else if (tray.icon) {
    widget.NotifyTray(NIM_MODIFY);
  } else {
    widget.NotifyTray(NIM_DELETE);
    tray.installed = false;
  }
}

TrayIconState TrayIconOf(const Window& window) {
  const WindowWidget::TrayRecord& tray = WidgetOf(window).tray();
  return TrayIconState{tray.installed, tray.tooltip, tray.iconWidth, tray.iconHeight};
}

void PopupTrayMenu(Window& window, const MenuDefinition& menu) {
  WindowWidget* widget = &WidgetOf(window);
  HWND handle = widget->handle();
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return;
  // The items are copied: the menu definition may go with the window while the popup is open.
  const std::vector<MenuItemDefinition> items = menu.items;
  UINT id = kFirstMenuItemId;
  for (const MenuItemDefinition& item : items) {
    UINT flags = MF_STRING;
    if (!item.enabled) flags |= MF_GRAYED;
    if (item.checked) flags |= MF_CHECKED;
    AppendMenuW(popup, flags, id++, ToWide(item.text).c_str());
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // The window must be the foreground window (hidden or not) for the menu to close when the user
  // clicks elsewhere.
  SetForegroundWindow(handle);
  const BOOL chosen = TrackPopupMenu(
      popup, TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY,
      cursor.x - 5, cursor.y - 5, 0, handle, nullptr);
  // Lets the menu close properly the next time it is shown (a task switch after the popup).
  PostMessageW(handle, WM_NULL, 0, 0);
  DestroyMenu(popup);
  if (chosen <= 0) return;
  const size_t index = static_cast<size_t>(chosen) - kFirstMenuItemId;
  if (index >= items.size()) return;
  if (!IsWindow(handle) || !WindowWidget::IsLive(widget) ||
      WindowWidget::FromHandle(handle) != widget) {
    return;
  }
  RunHandler(items[index].onSelected, *widget);
}

}  // namespace kelvaro::platform
