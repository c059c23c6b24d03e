// Internal to the tray's D-Bus item (StatusNotifierItem*.cpp): the names it uses on the bus, the
// session bus it may connect to, and the answers it gives to D-Bus calls.
#pragma once

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kelvaro::platform {

inline const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
inline const QString kWatcherInterface = QStringLiteral("org.kde.StatusNotifierWatcher");
inline const QString kItemPath = QStringLiteral("/StatusNotifierItem");
inline const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
inline const QString kMenuPath = QStringLiteral("/MenuBar");
inline const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");
inline const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// The session bus the item may use: the address in the environment, or the user's bus socket;
// empty otherwise. Connecting without an address would make the bus library start a bus of its
// own (autolaunch), which the item never wants. Read at each connection, not once per process.
QString SessionBusAddress();

// An array of int32 as a call's argument carries it (demarshalled or not yet).
QList<int> IntList(const QVariant& value);

// Send the reply, or the error reply, to `call`; both return true (the call was handled).
bool Reply(const QDBusConnection& connection, const QDBusMessage& call,
           const QList<QVariant>& values = {});
bool ErrorReply(const QDBusConnection& connection, const QDBusMessage& call,
                QDBusError::ErrorType type, const QString& text);

// Answers org.freedesktop.DBus.Properties for one interface from a table of values: Get and
// GetAll, Set with a read-only error. False for any other member (not handled).
bool AnswerProperties(const QDBusConnection& connection, const QDBusMessage& call,
                      const QString& interface, const QVariantMap& values);

}  // namespace kelvaro::platform
