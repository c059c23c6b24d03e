// How the tray icon's mouse notifications map to tray actions (TrayAction in Tray.h).
#pragma once

#include <optional>

namespace kelvaro::platform {

// The mouse message a tray notification carries: WM_LBUTTONUP -> LeftClick, WM_LBUTTONDBLCLK ->
// LeftDoubleClick, WM_RBUTTONUP and WM_CONTEXTMENU -> RightClick; any other message (moves,
// presses, the middle button) gives no tray event.
std::optional<int> TrayActionForMessage(unsigned message);

}  // namespace kelvaro::platform
