#include "platform/gui/StatusNotifierItem.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QFileInfo>
#include <QObject>
#include <QStringList>
#include <atomic>
#include <utility>

#include "platform/gui/StatusNotifierTypes.h"
#include "platform/gui/Tray.h"

namespace kelvaro::platform {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuPath = QStringLiteral("/MenuBar");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr unsigned kMenuRevision = 1;
constexpr int kMenuRootId = 0;

// Sizes offered beside the icon's own, for panels that do not scale well.
constexpr int kOfferedSizes[] = {16, 22, 24, 32, 48, 64};

// The session bus the item may use: the address in the environment, or the user's bus socket;
// none otherwise. Connecting without an address would make the bus library start a bus of its own
// (autolaunch), which the item never wants. Read at each connection, not once per process.
QString SessionBusAddress() {
  QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString socket = runtime + QStringLiteral("/bus");
  if (!runtime.isEmpty() && QFileInfo::exists(socket)) return QStringLiteral("unix:path=") + socket;
  return {};
}

SniPixmap ToSniPixmap(const QImage& image) {
  const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
  SniPixmap pixmap;
  pixmap.width = argb.width();
  pixmap.height = argb.height();
  pixmap.bytes.reserve(qsizetype{argb.width()} * argb.height() * 4);
  for (int y = 0; y < argb.height(); ++y) {
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a 32-bit image's scan line.
    const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    for (int x = 0; x < argb.width(); ++x) {
      const QRgb pixel = row[x];
      // Network byte order: alpha, red, green, blue.
      pixmap.bytes.append(static_cast<char>(qAlpha(pixel)));
      pixmap.bytes.append(static_cast<char>(qRed(pixel)));
      pixmap.bytes.append(static_cast<char>(qGreen(pixel)));
      pixmap.bytes.append(static_cast<char>(qBlue(pixel)));
    }
  }
  return pixmap;
}

SniPixmapList PixmapsOf(const QImage& image) {
  SniPixmapList pixmaps;
  if (image.isNull()) return pixmaps;
  for (int size : kOfferedSizes) {
    if (size < image.width() && size < image.height()) {
      pixmaps.push_back(
          ToSniPixmap(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
  }
  pixmaps.push_back(ToSniPixmap(image));
  return pixmaps;
}

// dbusmenu labels mark a mnemonic with "_"; a literal underscore is doubled.
QString MenuLabel(const QString& text) {
  QString label = text;
  label.replace(QLatin1Char('_'), QStringLiteral("__"));
  return label;
}

QList<int> IntList(const QVariant& value) {
  if (value.canConvert<QDBusArgument>()) {
    QList<int> ids;
    qvariant_cast<QDBusArgument>(value) >> ids;
    return ids;
  }
  return value.value<QList<int>>();
}

bool Reply(const QDBusConnection& connection, const QDBusMessage& call,
           const QList<QVariant>& values = {}) {
  connection.send(call.createReply(values));
  return true;
}

bool ErrorReply(const QDBusConnection& connection, const QDBusMessage& call,
                QDBusError::ErrorType type, const QString& text) {
  connection.send(call.createErrorReply(type, text));
  return true;
}

// Answers org.freedesktop.DBus.Properties for one interface from a table of values.
bool AnswerProperties(const QDBusConnection& connection, const QDBusMessage& call,
                      const QString& interface, const QVariantMap& values) {
  const QList<QVariant> arguments = call.arguments();
  if (call.member() == QLatin1String("GetAll") && arguments.size() == 1) {
    return Reply(connection, call, {arguments[0].toString() == interface ? values : QVariantMap()});
  }
  if (call.member() == QLatin1String("Get") && arguments.size() == 2) {
    if (arguments[0].toString() != interface || !values.contains(arguments[1].toString())) {
      return ErrorReply(connection, call, QDBusError::UnknownProperty,
                        QStringLiteral("no such property"));
    }
    return Reply(connection, call,
                 {QVariant::fromValue(QDBusVariant(values.value(arguments[1].toString())))});
  }
  if (call.member() == QLatin1String("Set")) {
    return ErrorReply(connection, call, QDBusError::PropertyReadOnly,
                      QStringLiteral("the properties are read-only"));
  }
  return false;
}

class ItemObject;
class MenuObject;

}  // namespace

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
  std::unique_ptr<ItemObject> itemObject;
  std::unique_ptr<MenuObject> menuObject;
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

  QVariantMap ItemProperties() const {
    SniToolTip tip;
    tip.title = toolTip;
    return {
        {QStringLiteral("Category"), QStringLiteral("ApplicationStatus")},
        {QStringLiteral("Id"), id},
        {QStringLiteral("Title"), title},
        {QStringLiteral("Status"), QStringLiteral("Active")},
        {QStringLiteral("WindowId"), 0},
        {QStringLiteral("IconName"), QString()},
        {QStringLiteral("IconThemePath"), QString()},
        {QStringLiteral("IconPixmap"), QVariant::fromValue(pixmaps)},
        {QStringLiteral("OverlayIconName"), QString()},
        {QStringLiteral("OverlayIconPixmap"), QVariant::fromValue(SniPixmapList())},
        {QStringLiteral("AttentionIconName"), QString()},
        {QStringLiteral("AttentionIconPixmap"), QVariant::fromValue(SniPixmapList())},
        {QStringLiteral("AttentionMovieName"), QString()},
        {QStringLiteral("ToolTip"), QVariant::fromValue(tip)},
        {QStringLiteral("ItemIsMenu"), false},
        {QStringLiteral("Menu"), QVariant::fromValue(QDBusObjectPath(
                                     menu.empty() ? QStringLiteral("/NO_DBUSMENU") : kMenuPath))},
    };
  }

  bool IsEntryId(int itemId) const {
    return itemId >= 1 && static_cast<std::size_t>(itemId) <= menu.size();
  }
  const StatusNotifierMenuEntry& Entry(int itemId) const {
    return menu[static_cast<std::size_t>(itemId - 1)];
  }
  QVariantMap EntryProperties(int itemId, const QStringList& wanted) const {
    QVariantMap all;
    if (itemId == kMenuRootId) {
      all.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    } else {
      const StatusNotifierMenuEntry& entry = Entry(itemId);
      all.insert(QStringLiteral("type"), QStringLiteral("standard"));
      all.insert(QStringLiteral("label"), MenuLabel(entry.label));
      all.insert(QStringLiteral("enabled"), entry.enabled);
      all.insert(QStringLiteral("visible"), true);
      if (entry.checked) {
        all.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
        all.insert(QStringLiteral("toggle-state"), 1);
      }
    }
    if (wanted.isEmpty()) return all;
    QVariantMap chosen;
    for (const QString& name : wanted) {
      if (all.contains(name)) chosen.insert(name, all.value(name));
    }
    return chosen;
  }
  MenuLayoutItem Layout(int itemId, int depth, const QStringList& wanted) const {
    MenuLayoutItem item;
    item.id = itemId;
    item.properties = EntryProperties(itemId, wanted);
    if (itemId == kMenuRootId && depth != 0) {
      for (std::size_t i = 0; i < menu.size(); ++i) {
        item.children.push_back(
            QDBusVariant(QVariant::fromValue(Layout(static_cast<int>(i) + 1, depth - 1, wanted))));
      }
    }
    return item;
  }

  // One event of the exported menu; false for an unknown item.
  bool MenuEvent(int itemId, const QString& event) {
    if (itemId != kMenuRootId && !IsEntryId(itemId)) return false;
    const bool announced = std::exchange(openingAnnounced, false);
    if (itemId == kMenuRootId && event == QLatin1String("opened") && !announced) MenuShown();
    if (IsEntryId(itemId) && event == QLatin1String("clicked") && Entry(itemId).enabled) {
      const std::size_t index = static_cast<std::size_t>(itemId - 1);
      Later([this, index] {
        // A copy: the handler may destroy the window, and with it this item.
        const auto handler = handlers.menuItemChosen;
        if (handler) handler(index);
      });
    }
    return true;
  }
  // AboutToShow for one item; false for an unknown item. The menu never changes on showing.
  bool AboutToShow(int itemId) {
    if (itemId != kMenuRootId && !IsEntryId(itemId)) return false;
    if (itemId == kMenuRootId) {
      MenuShown();
      openingAnnounced = true;
    }
    return true;
  }

  bool HandleItemCall(const QDBusMessage& call);
  bool HandleMenuCall(const QDBusMessage& call);
};

namespace {

class ItemObject final : public QDBusVirtualObject {
 public:
  explicit ItemObject(StatusNotifierItem::State& state) : state_(state) {}
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    return state_.HandleItemCall(message);
  }
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierItem\">"
        "<property name=\"Category\" type=\"s\" access=\"read\"/>"
        "<property name=\"Id\" type=\"s\" access=\"read\"/>"
        "<property name=\"Title\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"WindowId\" type=\"i\" access=\"read\"/>"
        "<property name=\"IconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"OverlayIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"OverlayIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionIconName\" type=\"s\" access=\"read\"/>"
        "<property name=\"AttentionIconPixmap\" type=\"a(iiay)\" access=\"read\"/>"
        "<property name=\"AttentionMovieName\" type=\"s\" access=\"read\"/>"
        "<property name=\"ToolTip\" type=\"(sa(iiay)ss)\" access=\"read\"/>"
        "<property name=\"ItemIsMenu\" type=\"b\" access=\"read\"/>"
        "<property name=\"Menu\" type=\"o\" access=\"read\"/>"
        "<method name=\"ContextMenu\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"Activate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"SecondaryActivate\"><arg name=\"x\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"y\" type=\"i\" direction=\"in\"/></method>"
        "<method name=\"Scroll\"><arg name=\"delta\" type=\"i\" direction=\"in\"/>"
        "<arg name=\"orientation\" type=\"s\" direction=\"in\"/></method>"
        "<signal name=\"NewTitle\"/><signal name=\"NewIcon\"/><signal name=\"NewAttentionIcon\"/>"
        "<signal name=\"NewOverlayIcon\"/><signal name=\"NewToolTip\"/>"
        "<signal name=\"NewStatus\"><arg name=\"status\" type=\"s\"/></signal>"
        "</interface>");
  }

 private:
  StatusNotifierItem::State& state_;
};

class MenuObject final : public QDBusVirtualObject {
 public:
  explicit MenuObject(StatusNotifierItem::State& state) : state_(state) {}
  bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
    return state_.HandleMenuCall(message);
  }
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"com.canonical.dbusmenu\">"
        "<property name=\"Version\" type=\"u\" access=\"read\"/>"
        "<property name=\"TextDirection\" type=\"s\" access=\"read\"/>"
        "<property name=\"Status\" type=\"s\" access=\"read\"/>"
        "<property name=\"IconThemePath\" type=\"as\" access=\"read\"/>"
        "<method name=\"GetLayout\"><arg type=\"i\" name=\"parentId\" direction=\"in\"/>"
        "<arg type=\"i\" name=\"recursionDepth\" direction=\"in\"/>"
        "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
        "<arg type=\"u\" name=\"revision\" direction=\"out\"/>"
        "<arg type=\"(ia{sv}av)\" name=\"layout\" direction=\"out\"/></method>"
        "<method name=\"GetGroupProperties\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
        "<arg type=\"as\" name=\"propertyNames\" direction=\"in\"/>"
        "<arg type=\"a(ia{sv})\" name=\"properties\" direction=\"out\"/></method>"
        "<method name=\"GetProperty\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
        "<arg type=\"s\" name=\"name\" direction=\"in\"/>"
        "<arg type=\"v\" name=\"value\" direction=\"out\"/></method>"
        "<method name=\"Event\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
        "<arg type=\"s\" name=\"eventId\" direction=\"in\"/>"
        "<arg type=\"v\" name=\"data\" direction=\"in\"/>"
        "<arg type=\"u\" name=\"timestamp\" direction=\"in\"/></method>"
        "<method name=\"EventGroup\"><arg type=\"a(isvu)\" name=\"events\" direction=\"in\"/>"
        "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
        "<method name=\"AboutToShow\"><arg type=\"i\" name=\"id\" direction=\"in\"/>"
        "<arg type=\"b\" name=\"needUpdate\" direction=\"out\"/></method>"
        "<method name=\"AboutToShowGroup\"><arg type=\"ai\" name=\"ids\" direction=\"in\"/>"
        "<arg type=\"ai\" name=\"updatesNeeded\" direction=\"out\"/>"
        "<arg type=\"ai\" name=\"idErrors\" direction=\"out\"/></method>"
        "<signal name=\"ItemsPropertiesUpdated\">"
        "<arg type=\"a(ia{sv})\" name=\"updatedProps\" direction=\"out\"/>"
        "<arg type=\"a(ias)\" name=\"removedProps\" direction=\"out\"/></signal>"
        "<signal name=\"LayoutUpdated\"><arg type=\"u\" name=\"revision\" direction=\"out\"/>"
        "<arg type=\"i\" name=\"parent\" direction=\"out\"/></signal>"
        "<signal name=\"ItemActivationRequested\">"
        "<arg type=\"i\" name=\"id\" direction=\"out\"/>"
        "<arg type=\"u\" name=\"timestamp\" direction=\"out\"/></signal>"
        "</interface>");
  }

 private:
  StatusNotifierItem::State& state_;
};

}  // namespace

bool StatusNotifierItem::State::HandleItemCall(const QDBusMessage& call) {
  const QDBusConnection& bus = *connection;
  if (call.interface() == kPropertiesInterface) {
    return AnswerProperties(bus, call, kItemInterface, ItemProperties());
  }
  if (!call.interface().isEmpty() && call.interface() != kItemInterface) return false;
  const QList<QVariant> arguments = call.arguments();
  const QString& member = call.member();
  if (member == QLatin1String("Activate") && arguments.size() == 2) {
    TrayEvent(TrayAction::LeftClick);
    return Reply(bus, call);
  }
  if (member == QLatin1String("ContextMenu") && arguments.size() == 2) {
    contextMenuAt = QPoint(arguments[0].toInt(), arguments[1].toInt());
    TrayEvent(TrayAction::RightClick);
    return Reply(bus, call);
  }
  if ((member == QLatin1String("SecondaryActivate") && arguments.size() == 2) ||
      (member == QLatin1String("Scroll") && arguments.size() == 2)) {
    return Reply(bus, call);
  }
  return false;
}

bool StatusNotifierItem::State::HandleMenuCall(const QDBusMessage& call) {
  const QDBusConnection& bus = *connection;
  if (call.interface() == kPropertiesInterface) {
    return AnswerProperties(bus, call, kMenuInterface,
                            {{QStringLiteral("Version"), 3u},
                             {QStringLiteral("TextDirection"), QStringLiteral("ltr")},
                             {QStringLiteral("Status"), QStringLiteral("normal")},
                             {QStringLiteral("IconThemePath"), QStringList()}});
  }
  if (!call.interface().isEmpty() && call.interface() != kMenuInterface) return false;
  const QList<QVariant> arguments = call.arguments();
  const QString& member = call.member();
  const auto unknownItem = [&] {
    return ErrorReply(bus, call, QDBusError::InvalidArgs, QStringLiteral("no such menu item"));
  };

  if (member == QLatin1String("GetLayout") && arguments.size() == 3) {
    const int parent = arguments[0].toInt();
    if (parent != kMenuRootId && !IsEntryId(parent)) return unknownItem();
    return Reply(bus, call,
                 {kMenuRevision, QVariant::fromValue(Layout(parent, arguments[1].toInt(),
                                                            arguments[2].toStringList()))});
  }
  if (member == QLatin1String("GetGroupProperties") && arguments.size() == 2) {
    QList<int> ids = IntList(arguments[0]);
    if (ids.isEmpty()) {
      for (int i = 0; i <= static_cast<int>(menu.size()); ++i) ids.push_back(i);
    }
    MenuItemPropertiesList found;
    for (int itemId : ids) {
      if (itemId == kMenuRootId || IsEntryId(itemId)) {
        found.push_back({itemId, EntryProperties(itemId, arguments[1].toStringList())});
      }
    }
    return Reply(bus, call, {QVariant::fromValue(found)});
  }
  if (member == QLatin1String("GetProperty") && arguments.size() == 2) {
    const int itemId = arguments[0].toInt();
    if (itemId != kMenuRootId && !IsEntryId(itemId)) return unknownItem();
    const QVariantMap properties = EntryProperties(itemId, {});
    if (!properties.contains(arguments[1].toString())) {
      return ErrorReply(bus, call, QDBusError::InvalidArgs, QStringLiteral("no such property"));
    }
    return Reply(bus, call,
                 {QVariant::fromValue(QDBusVariant(properties.value(arguments[1].toString())))});
  }
  if (member == QLatin1String("Event") && arguments.size() == 4) {
    if (!MenuEvent(arguments[0].toInt(), arguments[1].toString())) return unknownItem();
    return Reply(bus, call);
  }
  if (member == QLatin1String("EventGroup") && arguments.size() == 1) {
    QList<int> idErrors;
    const QDBusArgument events = qvariant_cast<QDBusArgument>(arguments[0]);
    events.beginArray();
    while (!events.atEnd()) {
      int itemId = 0;
      QString event;
      QDBusVariant data;
      unsigned timestamp = 0;
      events.beginStructure();
      events >> itemId >> event >> data >> timestamp;
      events.endStructure();
      if (!MenuEvent(itemId, event)) idErrors.push_back(itemId);
    }
    events.endArray();
    return Reply(bus, call, {QVariant::fromValue(idErrors)});
  }
  if (member == QLatin1String("AboutToShow") && arguments.size() == 1) {
    if (!AboutToShow(arguments[0].toInt())) return unknownItem();
    return Reply(bus, call, {false});
  }
  if (member == QLatin1String("AboutToShowGroup") && arguments.size() == 1) {
    QList<int> idErrors;
    for (int itemId : IntList(arguments[0])) {
      if (!AboutToShow(itemId)) idErrors.push_back(itemId);
    }
    return Reply(bus, call, {QVariant::fromValue(QList<int>()), QVariant::fromValue(idErrors)});
  }
  return false;
}

StatusNotifierItem::StatusNotifierItem(QString id, QString title,
                                       std::vector<StatusNotifierMenuEntry> menu, Handlers handlers)
    : state_(std::make_unique<State>()) {
  RegisterStatusNotifierTypes();
  State& state = *state_;
  state.id = std::move(id);
  state.title = std::move(title);
  state.menu = std::move(menu);
  state.handlers = std::move(handlers);
  const QString address = SessionBusAddress();
  if (address.isEmpty()) return;

  static std::atomic<int> itemCount{0};
  const int ordinal = ++itemCount;
  state.connectionName = QStringLiteral("kelvaro-status-notifier-%1").arg(ordinal);
  QDBusConnection bus = QDBusConnection::connectToBus(address, state.connectionName);
  if (!bus.isConnected()) {
    QDBusConnection::disconnectFromBus(state.connectionName);
    return;
  }
  state.connection = bus;
  state.serviceName =
      QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(ordinal);
  state.itemObject = std::make_unique<ItemObject>(state);
  bus.registerVirtualObject(kItemPath, state.itemObject.get());
  if (!state.menu.empty()) {
    state.menuObject = std::make_unique<MenuObject>(state);
    bus.registerVirtualObject(kMenuPath, state.menuObject.get());
  }
  bus.registerService(state.serviceName);

  state.watcherWatch = std::make_unique<QDBusServiceWatcher>(
      kWatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange);
  QObject::connect(state.watcherWatch.get(), &QDBusServiceWatcher::serviceOwnerChanged,
                   &state.context,
                   [&state](const QString&, const QString&, const QString& newOwner) {
                     state.watcherPresent = !newOwner.isEmpty();
                     if (state.watcherPresent) state.RegisterWithWatcher();
                     if (state.handlers.watcherChanged) state.handlers.watcherChanged();
                   });
  state.watcherPresent = bus.interface()->isServiceRegistered(kWatcherService).value();
  if (state.watcherPresent) state.RegisterWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
  State& state = *state_;
  if (!state.connection) return;
  state.watcherWatch.reset();
  state.connection->unregisterObject(kItemPath);
  if (state.menuObject) state.connection->unregisterObject(kMenuPath);
  state.connection->unregisterService(state.serviceName);
  state.connection.reset();
  QDBusConnection::disconnectFromBus(state.connectionName);
}

void StatusNotifierItem::SetIcon(const QImage& image) {
  state_->pixmaps = PixmapsOf(image);
  state_->EmitSignal(QStringLiteral("NewIcon"));
}

void StatusNotifierItem::SetToolTip(const QString& text) {
  state_->toolTip = text;
  state_->EmitSignal(QStringLiteral("NewToolTip"));
}

bool StatusNotifierItem::OnBus() const {
  return state_->connection.has_value();
}

bool StatusNotifierItem::WatcherPresent() const {
  return state_->connection && state_->watcherPresent;
}

QString StatusNotifierItem::ServiceName() const {
  return state_->serviceName;
}

std::optional<QPoint> StatusNotifierItem::LastContextMenuPosition() const {
  return state_->contextMenuAt;
}

}  // namespace kelvaro::platform
