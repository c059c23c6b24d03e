#include "platform/gui/GuiToolkit.h"

#include <QApplication>

namespace kelvaro::platform {

namespace {
// The toolkit keeps references to these for its whole life.
int gArgumentCount = 1;
char gProgramName[] = "kelvaro";
char* gArguments[] = {gProgramName, nullptr};
}  // namespace

struct GuiToolkit::State {
  QApplication application{gArgumentCount, gArguments};
};

GuiToolkit::GuiToolkit() : state_(std::make_unique<State>()) {
  QApplication::setQuitOnLastWindowClosed(false);
  // Ties the windows to the desktop entry (the Wayland app id; the dock's and taskbar's icon).
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
}

GuiToolkit::~GuiToolkit() = default;

}  // namespace kelvaro::platform
