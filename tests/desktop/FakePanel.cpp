#include "tests/desktop/FakePanel.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <atomic>

namespace kelvaro::testing {

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

// The watcher's object: takes registrations and answers its properties.
struct FakePanel::Watcher final : QDBusVirtualObject {
  QStringList items;
  QString hostName;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QList<QVariant> arguments = message.arguments();
    if (message.member() == QLatin1String("RegisterStatusNotifierItem") && arguments.size() == 1) {
      // A path alone names an object of the caller itself.
      QString service = arguments[0].toString();
      if (service.startsWith(QLatin1Char('/'))) service = message.service();
      if (!items.contains(service)) items.push_back(service);
      connection.send(message.createReply());
      QDBusMessage signal = QDBusMessage::createSignal(
          kWatcherPath, kWatcherService, QStringLiteral("StatusNotifierItemRegistered"));
      signal << service;
      connection.send(signal);
      return true;
    }
    if (message.member() == QLatin1String("RegisterStatusNotifierHost")) {
      connection.send(message.createReply());
      return true;
    }
    if (message.interface() == kProperties && message.member() == QLatin1String("Get") &&
        arguments.size() == 2) {
      const QString name = arguments[1].toString();
      QVariant value;
      if (name == QLatin1String("RegisteredStatusNotifierItems")) value = items;
      if (name == QLatin1String("IsStatusNotifierHostRegistered")) value = true;
      if (name == QLatin1String("ProtocolVersion")) value = 0;
      if (!value.isValid()) return false;
      connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
      return true;
    }
    return false;
  }
  QString introspect(const QString&) const override {
    return QStringLiteral(
        "<interface name=\"org.kde.StatusNotifierWatcher\">"
        "<method name=\"RegisterStatusNotifierItem\">"
        "<arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<method name=\"RegisterStatusNotifierHost\">"
        "<arg name=\"service\" type=\"s\" direction=\"in\"/></method>"
        "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
        "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
        "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
        "</interface>");
  }
};

FakePanel::FakePanel(const QString& address)
    : connectionName_([] {
        static std::atomic<int> count{0};
        return QStringLiteral("fake-panel-%1").arg(++count);
      }()),
      bus_(QDBusConnection::connectToBus(address, connectionName_)) {
  platform::RegisterStatusNotifierTypes();
}

FakePanel::~FakePanel() {
  Disappear();
  QDBusConnection::disconnectFromBus(connectionName_);
}

bool FakePanel::Appear() {
  if (watcher_) return true;
  watcher_ = std::make_unique<Watcher>();
  watcher_->hostName = QStringLiteral("org.kde.StatusNotifierHost-%1").arg(::getpid());
  if (!bus_.registerVirtualObject(kWatcherPath, watcher_.get()) ||
      !bus_.registerService(watcher_->hostName) || !bus_.registerService(kWatcherService)) {
    Disappear();
    return false;
  }
  return true;
}

void FakePanel::Disappear() {
  if (!watcher_) return;
  bus_.unregisterService(kWatcherService);
  bus_.unregisterService(watcher_->hostName);
  bus_.unregisterObject(kWatcherPath);
  watcher_.reset();
}

const QStringList& FakePanel::items() const {
  static const QStringList none;
  return watcher_ ? watcher_->items : none;
}

QDBusMessage FakePanel::Call(const QString& service, const QString& path, const QString& interface,
                             const QString& member, const QList<QVariant>& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, member);
  call.setArguments(arguments);
  // Events keep being handled meanwhile: the item may live in this very process.
  return bus_.call(call, QDBus::BlockWithGui, 5000);
}

QVariant FakePanel::ItemProperty(const QString& service, const QString& name) {
  const QDBusMessage reply = Call(service, QStringLiteral("/StatusNotifierItem"), kProperties,
                                  QStringLiteral("Get"), {kItemInterface, name});
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
  return qvariant_cast<QDBusVariant>(reply.arguments()[0]).variant();
}

QString FakePanel::MenuPath(const QString& service) {
  return qvariant_cast<QDBusObjectPath>(ItemProperty(service, QStringLiteral("Menu"))).path();
}

platform::MenuLayoutItem FakePanel::MenuLayout(const QString& service, bool& ok) {
  platform::MenuLayoutItem root;
  const QDBusMessage reply = Call(service, MenuPath(service), kMenuInterface,
                                  QStringLiteral("GetLayout"), {0, -1, QStringList()});
  ok = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2;
  if (ok) qvariant_cast<QDBusArgument>(reply.arguments()[1]) >> root;
  return root;
}

bool FakePanel::MenuEvent(const QString& service, int itemId, const QString& event) {
  const QDBusMessage reply =
      Call(service, MenuPath(service), kMenuInterface, QStringLiteral("Event"),
           {itemId, event, QVariant::fromValue(QDBusVariant(QString())), 0u});
  return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace kelvaro::testing
