#include "platform/gui/StatusNotifierBus.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QFileInfo>

namespace kelvaro::platform {

QString SessionBusAddress() {
  QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString socket = runtime + QStringLiteral("/bus");
  if (!runtime.isEmpty() && QFileInfo::exists(socket)) return QStringLiteral("unix:path=") + socket;
  return {};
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
           const QList<QVariant>& values) {
  connection.send(call.createReply(values));
  return true;
}

bool ErrorReply(const QDBusConnection& connection, const QDBusMessage& call,
                QDBusError::ErrorType type, const QString& text) {
  connection.send(call.createErrorReply(type, text));
  return true;
}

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

}  // namespace kelvaro::platform
