// The GUI toolkit's lifetime for the process: construct one GuiToolkit on the GUI thread before
// any window exists and keep it until every window is gone.
//
// The program takes no command-line arguments, so none reach the toolkit. The toolkit never ends
// the program by itself when its last window closes: the program decides when it ends.
#pragma once

#include <memory>

namespace kelvaro::platform {

// The program's name as desktops show it (the tray item's title).
inline constexpr char kApplicationName[] = "Kelvaro";
// The program's application id, in reverse-domain form: the name of its desktop entry and AppStream
// component (org.example.Kelvaro.desktop), its Wayland app id, its X11 class, and its tray item's
// id. (The X11 instance name stays the program's file name, kelvaro.)
inline constexpr char kApplicationId[] = "org.example.Kelvaro";

class GuiToolkit {
 public:
  GuiToolkit();
  ~GuiToolkit();
  GuiToolkit(const GuiToolkit&) = delete;
  GuiToolkit& operator=(const GuiToolkit&) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kelvaro::platform
