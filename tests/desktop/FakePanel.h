// A panel that hosts tray items over D-Bus, as small as the tests need: the
// org.kde.StatusNotifierWatcher service (items register with it) and a host that reads an item's
// properties and exported menu and sends it what a panel sends on clicks.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "platform/gui/StatusNotifierTypes.h"

namespace kelvaro::testing {

class FakePanel {
 public:
  // Connects to the bus at `address`; the panel is not up until Appear.
  explicit FakePanel(const QString& address);
  ~FakePanel();
  FakePanel(const FakePanel&) = delete;
  FakePanel& operator=(const FakePanel&) = delete;

  bool connected() const { return bus_.isConnected(); }
  // Takes the watcher's name and serves it, with a host registered; false when the name is taken.
  bool Appear();
  // Gives up the watcher's name and forgets the items, as a panel that quits.
  void Disappear();

  // The items registered so far, as the bus names they gave.
  const QStringList& items() const;

  // A method call on an item's object; the reply (an error reply when it failed).
  QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                    const QString& member, const QList<QVariant>& arguments = {});
  // An item property (org.kde.StatusNotifierItem); invalid when it could not be read.
  QVariant ItemProperty(const QString& service, const QString& name);
  // The menu path the item exports ("/NO_DBUSMENU" when none).
  QString MenuPath(const QString& service);
  // The exported menu from its root, every level.
  platform::MenuLayoutItem MenuLayout(const QString& service, bool& ok);
  // Sends a dbusmenu Event (clicked, opened, closed) to one item of the exported menu.
  bool MenuEvent(const QString& service, int itemId, const QString& event);

  struct Watcher;

 private:
  QString connectionName_;
  QDBusConnection bus_;
  std::unique_ptr<Watcher> watcher_;
};

}  // namespace kelvaro::testing
