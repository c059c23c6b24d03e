// A tray icon as a StatusNotifierItem on the session bus, for panels that host tray items over
// D-Bus (the org.kde.StatusNotifierWatcher / StatusNotifierItem protocol), with its menu exported
// over the com.canonical.dbusmenu interface for panels that draw the menu themselves.
//
// The item owns a private connection to the session bus and the bus name
// org.kde.StatusNotifierItem-<pid>-<n>; it serves /StatusNotifierItem and, when it has a menu,
// /MenuBar. It registers with the watcher whenever one is there: at construction, and again each
// time a watcher appears later (a panel started after the program, or a panel that restarted).
//
// What the panel does reaches the owner through the handlers, always after the D-Bus reply has
// gone out and never from inside the bus dispatch, so a handler may block (a popup menu) or end
// the program:
//   Activate (a primary click)              -> trayEvent(TrayAction::LeftClick)
//   ContextMenu (a panel asking for a menu) -> trayEvent(TrayAction::RightClick)
//   the exported menu being opened          -> trayEvent(TrayAction::MenuShown), once per opening
//   an enabled exported item clicked        -> menuItemChosen(index of the item)
// SecondaryActivate (a middle click) and Scroll give nothing.
#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvaro::platform {

struct StatusNotifierMenuEntry {
  QString label;
  bool enabled = true;
  bool checked = false;
};

class StatusNotifierItem {
 public:
  struct Handlers {
    std::function<void(int action)> trayEvent;
    std::function<void(std::size_t index)> menuItemChosen;
    // A watcher appeared on the bus or went away (WatcherPresent changed).
    std::function<void()> watcherChanged;
  };

  // `id` is the item's stable identifier (the application id), `title` its name as panels show
  // it. An empty menu exports none. Without a reachable session bus the item stays off the bus:
  // OnBus() is false and nothing else happens. A session bus is never started for the item.
  StatusNotifierItem(QString id, QString title, std::vector<StatusNotifierMenuEntry> menu,
                     Handlers handlers);
  // Leaves the bus: the name goes, and with it the item from every panel.
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // The icon (any size; smaller copies are offered beside it) and the tooltip text.
  void SetIcon(const QImage& image);
  void SetToolTip(const QString& text);

  bool OnBus() const;
  // A StatusNotifierWatcher owns its name on the bus right now (the item has asked it to host the
  // item). False while off the bus.
  bool WatcherPresent() const;
  // The item's bus name; empty while off the bus.
  QString ServiceName() const;

  // Where the panel last asked for the context menu, in screen coordinates, when it said.
  std::optional<QPoint> LastContextMenuPosition() const;

  // The item's workings; opaque outside the item's own sources (StatusNotifierItemState.h).
  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace kelvaro::platform
