#include "platform/gui/GuiToolkit.h"

#include "platform/gui/win32/Win32Gui.h"

namespace kelvaro::platform {

// The system's window classes for labels, edit boxes and buttons are always registered, so the
// toolkit needs no start-up of its own.
struct GuiToolkit::State {};

GuiToolkit::GuiToolkit() : state_(std::make_unique<State>()) {}

GuiToolkit::~GuiToolkit() = default;

}  // namespace kelvaro::platform
