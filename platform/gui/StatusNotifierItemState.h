// Internal to the tray's D-Bus item: its state, shared by the item's lifetime on the bus
// (StatusNotifierItem.cpp), its org.kde.StatusNotifierItem object (StatusNotifierItemObject.cpp)
// and its exported menu (StatusNotifierMenu.cpp).
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/gui/StatusNotifierBus.h"
#include "platform/gui/StatusNotifierItem.h"
#include "platform/gui/StatusNotifierTypes.h"
#include "platform/gui/Tray.h"

namespace kelvaro::platform {

constexpr unsigned kMenuRevision = 1;
constexpr int kMenuRootId = 0;

struct StatusNotifierItem::State {
  QString id;
  QString title;
  std::vector<StatusNotifierMenuEntry> menu;
  Handlers handlers;

  QString connectionName;
  std::optional<QDBusConnection> connection;
  QString serviceName;
  bool watcherPresent = false;
  SniPixmapList pixmaps;
  QString toolTip;
  std::optional<QPoint> contextMenuAt;
  // An AboutToShow for the menu's root came, and the "opened" event of the same opening may
  // still follow: together they are one opening.
  bool openingAnnounced = false;

  QObject context;  // runs the deferred handlers; they die with the item
  std::unique_ptr<QDBusVirtualObject> itemObject;
  std::unique_ptr<QDBusVirtualObject> menuObject;
  std::unique_ptr<QDBusServiceWatcher> watcherWatch;

  // Runs `work` from the event loop, after the current D-Bus message has been answered.
  template <typename Work>
  void Later(Work work) {
    QMetaObject::invokeMethod(&context, std::move(work), Qt::QueuedConnection);
  }
  void TrayEvent(int action) {
    Later([this, action] {
      // A copy: the handler may destroy the window, and with it this item.
      const auto handler = handlers.trayEvent;
      if (handler) handler(action);
    });
  }
  void MenuShown() { TrayEvent(TrayAction::MenuShown); }

  void RegisterWithWatcher() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kWatcherService, kWatcherPath, kWatcherInterface,
                                       QStringLiteral("RegisterStatusNotifierItem"));
    call << serviceName;
    connection->send(call);
  }
  void EmitSignal(const QString& name, const QList<QVariant>& arguments = {}) {
    if (!connection) return;
    QDBusMessage signal = QDBusMessage::createSignal(kItemPath, kItemInterface, name);
    signal.setArguments(arguments);
    connection->send(signal);
  }

  // The properties of org.kde.StatusNotifierItem as they are now.
  QVariantMap ItemProperties() const;

  bool IsEntryId(int itemId) const {
    return itemId >= 1 && static_cast<std::size_t>(itemId) <= menu.size();
  }
  const StatusNotifierMenuEntry& Entry(int itemId) const {
    return menu[static_cast<std::size_t>(itemId - 1)];
  }
  // The dbusmenu properties of the root (kMenuRootId) or of an entry; only those `wanted` names,
  // or all of them when `wanted` is empty.
  QVariantMap EntryProperties(int itemId, const QStringList& wanted) const;
  // The layout below `itemId`, `depth` levels deep (-1: all).
  MenuLayoutItem Layout(int itemId, int depth, const QStringList& wanted) const;
  // One event of the exported menu; false for an unknown item.
  bool MenuEvent(int itemId, const QString& event);
  // AboutToShow for one item; false for an unknown item. The menu never changes on showing.
  bool AboutToShow(int itemId);

  // A call to /StatusNotifierItem or /MenuBar; false when not handled.
  bool HandleItemCall(const QDBusMessage& call);
  bool HandleMenuCall(const QDBusMessage& call);
};

// An object the item serves on the bus: its calls go to one of the state's handlers (the state
// outlives the object), and introspection gets fixed data.
class StateObject final : public QDBusVirtualObject {
 public:
  using Handler = bool (StatusNotifierItem::State::*)(const QDBusMessage& call);
  StateObject(StatusNotifierItem::State& state, Handler handler, QString introspection)
      : state_(state), handler_(handler), introspection_(std::move(introspection)) {}
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    return (state_.*handler_)(message);
  }
  QString introspect(const QString&) const override { return introspection_; }

 private:
  StatusNotifierItem::State& state_;
  Handler handler_;
  QString introspection_;
};

// The objects the item serves: /StatusNotifierItem, and /MenuBar when it has a menu.
std::unique_ptr<QDBusVirtualObject> MakeItemObject(StatusNotifierItem::State& state);
std::unique_ptr<QDBusVirtualObject> MakeMenuObject(StatusNotifierItem::State& state);

}  // namespace kelvaro::platform
