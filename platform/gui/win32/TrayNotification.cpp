#include "platform/gui/win32/TrayNotification.h"

#include "platform/gui/Tray.h"
#include "platform/gui/win32/Win32Gui.h"

namespace kelvaro::platform {

std::optional<int> TrayActionForMessage(unsigned message) {
  switch (message) {
    case WM_LBUTTONUP:
      return TrayAction::LeftClick;
    case WM_LBUTTONDBLCLK:
      return TrayAction::LeftDoubleClick;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      return TrayAction::RightClick;
    default:
      return std::nullopt;
  }
}

}  // namespace kelvaro::platform
