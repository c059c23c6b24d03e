#include "platform/gui/Tray.h"

#include <QApplication>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "platform/gui/CaptionBar.h"
#include "platform/gui/GuiToolkit.h"
#include "platform/gui/IconData.h"
#include "platform/gui/IconPixmap.h"
#include "platform/gui/QtText.h"
#include "platform/gui/StatusNotifierItem.h"
#include "platform/gui/TrayActivation.h"
#include "platform/gui/WindowInternals.h"
#include "platform/gui/WindowWidget.h"
#include "text/TextOps.h"

namespace kelvaro::platform {

std::optional<int> TrayActionFor(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    case QSystemTrayIcon::Trigger:
      return TrayAction::LeftClick;
    case QSystemTrayIcon::DoubleClick:
      return TrayAction::LeftDoubleClick;
    case QSystemTrayIcon::Context:
      return TrayAction::RightClick;
    default:
      return std::nullopt;
  }
}

namespace {

// A second right click soon after the first reaches the toolkit's tray icon as a right-button
// double click, which the toolkit drops; a right click must always count as one. This relays such
// a double click to the tray icon under the mouse as a right click.
class RightDoubleClickRelay final : public QObject {
 public:
  static void Install() {
    static RightDoubleClickRelay* relay = nullptr;
    if (relay == nullptr) {
      relay = new RightDoubleClickRelay;
      relay->setParent(qApp);
      qApp->installEventFilter(relay);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonDblClick) return false;
    const auto* click = static_cast<QMouseEvent*>(event);
    if (click->button() != Qt::RightButton || !watched->isWidgetType() ||
        !static_cast<QWidget*>(watched)->isWindow()) {
      return false;
    }
    const QPoint at = click->globalPosition().toPoint();
    for (WindowWidget* window : WindowWidget::Live()) {
      QSystemTrayIcon* icon = window->tray().icon.get();
      if (icon != nullptr && icon->geometry().contains(at)) {
        emit icon->activated(QSystemTrayIcon::Context);
        return true;
      }
    }
    return false;
  }
};

// Where a panel asked for the context menu, while the tray event it caused is being handled: the
// popup opens there rather than at the pointer, which a program cannot read on Wayland and reads
// stale under XWayland.
std::optional<QPoint> gMenuAnchor;

// On Wayland a popup needs a visible parent window and the input event that opened it; a tray menu
// has neither (its window has just been hidden), and there a popup would either not show or never
// close. So there the menu is a small window of its own, placed by the compositor, that closes as
// soon as it loses the focus (a click elsewhere) once it had it.
class CloseWhenFocusLeaves final : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::WindowActivate) hadFocus_ = true;
    if (event->type() == QEvent::WindowDeactivate && hadFocus_) {
      static_cast<QWidget*>(watched)->close();
    }
    return false;
  }

 private:
  bool hadFocus_ = false;
};

// Runs the window's tray event handler, unless the window is gone.
void RaiseTrayEvent(const QPointer<WindowWidget>& target, int action) {
  WindowWidget* const owner = target.data();
  if (owner == nullptr) return;
  // The handler may destroy the window and with it the tray icon: call a copy of it.
  const TrayHandler handler = owner->definition().onTrayEvent;
  if (handler) handler(owner->handle(), action);
}

std::unique_ptr<QSystemTrayIcon> InstallTrayIcon(WindowWidget& window, const QIcon& icon) {
  RightDoubleClickRelay::Install();
  auto tray = std::make_unique<QSystemTrayIcon>(icon);
  QPointer<WindowWidget> target(&window);
  QObject::connect(tray.get(), &QSystemTrayIcon::activated, &window,
                   [target](QSystemTrayIcon::ActivationReason reason) {
                     const std::optional<int> action = TrayActionFor(reason);
                     if (action) RaiseTrayEvent(target, *action);
                   });
  return tray;
}

// The X11 notification area gets the icon while no D-Bus panel hosts the item. The toolkit's own
// tray icon is made only then: made while a watcher is on the bus, it would become a second
// StatusNotifierItem, without the menu.
void PlaceXEmbedIcon(WindowWidget& window) {
  WindowWidget::TrayRecord& record = window.tray();
  const bool hostedOverDBus = record.item && record.item->WatcherPresent();
  // Wayland has no X11 notification area (and the toolkit would only complain about it).
  if (record.image.isNull() || hostedOverDBus || DrawsOwnCaption()) {
    record.icon.reset();
    return;
  }
  if (!record.icon) record.icon = InstallTrayIcon(window, record.image);
  record.icon->setIcon(record.image);
  record.icon->setToolTip(ToQString(record.tooltip));
  record.icon->show();
}

std::unique_ptr<StatusNotifierItem> MakeStatusNotifierItem(WindowWidget& window) {
  std::vector<StatusNotifierMenuEntry> entries;
  if (const std::optional<MenuDefinition>& menu = window.definition().menu) {
    for (const MenuItemDefinition& item : menu->items) {
      entries.push_back({ToQString(item.text), item.enabled, item.checked});
    }
  }
  QPointer<WindowWidget> target(&window);
  StatusNotifierItem::Handlers handlers;
  handlers.trayEvent = [target](int action) {
    WindowWidget* const owner = target.data();
    const StatusNotifierItem* item = owner != nullptr ? owner->tray().item.get() : nullptr;
    std::optional<QPoint> anchor;
    if (item != nullptr && action == TrayAction::RightClick)
      anchor = item->LastContextMenuPosition();
    // Panels that do not know the place say 0, 0.
    if (anchor && anchor->isNull()) anchor.reset();
    const std::optional<QPoint> previous = std::exchange(gMenuAnchor, anchor);
    RaiseTrayEvent(target, action);
    gMenuAnchor = previous;
  };
  handlers.menuItemChosen = [target](std::size_t index) {
    WindowWidget* const owner = target.data();
    if (owner == nullptr) return;
    const std::optional<MenuDefinition>& menu = owner->definition().menu;
    if (!menu || index >= menu->items.size()) return;
    // The handler may destroy the window: call a copy of it.
    const WindowHandler handler = menu->items[index].onSelected;
    if (handler) handler(owner->handle());
  };
  handlers.watcherChanged = [target] {
    if (WindowWidget* const owner = target.data()) PlaceXEmbedIcon(*owner);
  };
  return std::make_unique<StatusNotifierItem>(QString::fromLatin1(kApplicationId),
                                              QString::fromLatin1(kApplicationName),
                                              std::move(entries), std::move(handlers));
}

}  // namespace

void SetTrayIcon(Window& window, std::span<const std::uint8_t> iconData, const Text& tooltip) {
  WindowWidget& widget = WidgetOf(window);
  WindowWidget::TrayRecord& record = widget.tray();
  const std::optional<IconImage> image = MakeIcon(iconData, 16);
  record.tooltip = TextLeft(tooltip, kTrayTooltipMaxBytes);
  if (!image) {
    record.icon.reset();
    record.item.reset();
    record.image = QIcon();
    record.iconSize = QSize(0, 0);
    return;
  }
  const QPixmap pixmap = ToPixmap(*image);
  record.image = QIcon(pixmap);
  record.iconSize = QSize(image->width, image->height);
  if (!record.item) record.item = MakeStatusNotifierItem(widget);
  record.item->SetIcon(pixmap.toImage());
  record.item->SetToolTip(ToQString(record.tooltip));
  PlaceXEmbedIcon(widget);
}

TrayIconState TrayIconOf(const Window& window) {
  const WindowWidget::TrayRecord& record = WidgetOf(window).tray();
  TrayIconState state;
  state.installed = (record.icon != nullptr && record.icon->isVisible()) ||
                    (record.item != nullptr && record.item->WatcherPresent());
  state.tooltip = record.tooltip;
  state.iconWidth = record.iconSize.width();
  state.iconHeight = record.iconSize.height();
  return state;
}

void PopupTrayMenu(Window& window, const MenuDefinition& menu) {
  QPointer<WindowWidget> target(&WidgetOf(window));
  // Copies: the definition the menu came from may go away while the popup is open.
  std::vector<WindowHandler> handlers;
  QAction* chosen = nullptr;
  int chosenIndex = -1;
  {
    QMenu popup;
    popup.setObjectName(ToQString(menu.name));
    std::vector<QAction*> actions;
    for (const MenuItemDefinition& item : menu.items) {
      QAction* action = popup.addAction(ToQString(item.text));
      action->setObjectName(ToQString(item.name));
      action->setEnabled(item.enabled);
      action->setCheckable(item.checked);
      action->setChecked(item.checked);
      actions.push_back(action);
      handlers.push_back(item.onSelected);
    }
    // Right-aligned at the cursor, as a tray menu sits: the right edge at x - 5, the top at
    // y - 5. The toolkit moves a popup that would leave the screen back inside it.
    const QPoint cursor = gMenuAnchor.value_or(QCursor::pos());
    const QSize size = popup.sizeHint();
    // Elsewhere the popup grabs the mouse and the keyboard, so a click anywhere else closes it,
    // also while the window is hidden.
    CloseWhenFocusLeaves closer;
    if (DrawsOwnCaption()) {
      popup.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
      popup.installEventFilter(&closer);
    }
    chosen = popup.exec(QPoint(cursor.x() - 5 - size.width(), cursor.y() - 5));
    for (std::size_t i = 0; i < actions.size(); ++i) {
      if (actions[i] == chosen) chosenIndex = static_cast<int>(i);
    }
  }  // the popup is destroyed before the choice is handled
  if (chosenIndex < 0 || !target) return;
  if (const WindowHandler& handler = handlers[static_cast<std::size_t>(chosenIndex)]) {
    handler(target->handle());
  }
}

}  // namespace kelvaro::platform
