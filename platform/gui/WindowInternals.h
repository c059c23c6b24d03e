// For the GUI layer's own files and its tests only: the toolkit's widget behind a Window.
#pragma once

#include "platform/gui/Window.h"

namespace kelvaro::platform {

// The widget that the window belongs to; it lives exactly as long as the window.
inline WindowWidget& WidgetOf(const Window& window) {
  return window.widget_;
}

}  // namespace kelvaro::platform
