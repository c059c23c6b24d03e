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
  // Ties the windows to the desktop entry, for the dock's and taskbar's icon: the Wayland app id
  // is the entry's name, and so is the X11 class (the toolkit takes it from the application name).
  QGuiApplication::setApplicationName(QString::fromLatin1(kApplicationId));
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
}

GuiToolkit::~GuiToolkit() = default;

}  // namespace kelvaro::platform
