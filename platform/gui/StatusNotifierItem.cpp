// The item's life on the bus: connecting, taking the name, serving its objects, registering with
// each watcher that appears, and leaving; and the icon and tooltip it shows.
#include "platform/gui/StatusNotifierItem.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <atomic>
#include <utility>

#include "platform/gui/StatusNotifierItemState.h"

namespace kelvaro::platform {

namespace {

// Sizes offered beside the icon's own, for panels that do not scale well.
constexpr int kOfferedSizes[] = {16, 22, 24, 32, 48, 64};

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

}  // namespace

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
  state.itemObject = MakeItemObject(state);
  bus.registerVirtualObject(kItemPath, state.itemObject.get());
  if (!state.menu.empty()) {
    state.menuObject = MakeMenuObject(state);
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
