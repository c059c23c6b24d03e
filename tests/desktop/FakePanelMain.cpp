// The fake D-Bus tray panel as a process of its own, for shell tests: it takes the watcher's name
// on the session bus of DBUS_SESSION_BUS_ADDRESS, prints "panel up", then "registered <name>" for
// each item that registers, and runs until it is ended.
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "tests/desktop/FakePanel.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  kelvaro::testing::FakePanel panel(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
  if (!panel.connected() || !panel.Appear()) {
    std::fputs("fake-panel: cannot take the watcher's name on the session bus\n", stderr);
    return 1;
  }
  std::puts("panel up");
  std::fflush(stdout);
  qsizetype reported = 0;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (; reported < panel.items().size(); ++reported) {
      std::printf("registered %s\n", qPrintable(panel.items()[reported]));
      std::fflush(stdout);
    }
  });
  poll.start(50);
  return application.exec();
}
