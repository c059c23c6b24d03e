// The structured D-Bus values of a StatusNotifierItem and of its exported menu (the dbusmenu
// interface), with their marshalling. For the layer's own use and for tests that play the panel.
//
// Signatures: SniPixmap (iiay), SniPixmapList a(iiay), SniToolTip (sa(iiay)ss),
// MenuLayoutItem (ia{sv}av), MenuItemProperties (ia{sv}), MenuItemPropertiesList a(ia{sv}).
#pragma once

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kelvaro::platform {

// One icon image: width, height, then width x height pixels of ARGB32 in network byte order.
struct SniPixmap {
  int width = 0;
  int height = 0;
  QByteArray bytes;
};
using SniPixmapList = QList<SniPixmap>;

struct SniToolTip {
  QString iconName;
  SniPixmapList pixmaps;
  QString title;
  QString text;
};

// One menu entry with its properties and its children (each a MenuLayoutItem in a variant).
struct MenuLayoutItem {
  int id = 0;
  QVariantMap properties;
  QList<QDBusVariant> children;
};

struct MenuItemProperties {
  int id = 0;
  QVariantMap properties;
};
using MenuItemPropertiesList = QList<MenuItemProperties>;

QDBusArgument& operator<<(QDBusArgument& argument, const SniPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SniToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SniToolTip& toolTip);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuLayoutItem& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuLayoutItem& item);
QDBusArgument& operator<<(QDBusArgument& argument, const MenuItemProperties& item);
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItemProperties& item);

// Registers the types above with the D-Bus type system; safe to call any number of times.
void RegisterStatusNotifierTypes();

}  // namespace kelvaro::platform

Q_DECLARE_METATYPE(kelvaro::platform::SniPixmap)
Q_DECLARE_METATYPE(kelvaro::platform::SniToolTip)
Q_DECLARE_METATYPE(kelvaro::platform::MenuLayoutItem)
Q_DECLARE_METATYPE(kelvaro::platform::MenuItemProperties)
