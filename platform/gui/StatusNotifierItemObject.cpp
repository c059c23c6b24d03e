// The item's own object on the bus, /StatusNotifierItem: its properties, its methods (the panel's
// clicks) and its introspection data.
#include <QDBusObjectPath>

#include "platform/gui/StatusNotifierItemState.h"

namespace kelvaro::platform {

QVariantMap StatusNotifierItem::State::ItemProperties() const {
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

namespace {

// What /StatusNotifierItem says of itself to introspection.
QString ItemIntrospection() {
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

}  // namespace

std::unique_ptr<QDBusVirtualObject> MakeItemObject(StatusNotifierItem::State& state) {
  return std::make_unique<StateObject>(state, &StatusNotifierItem::State::HandleItemCall,
                                       ItemIntrospection());
}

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

}  // namespace kelvaro::platform
