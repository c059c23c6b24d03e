// The item's menu, exported over com.canonical.dbusmenu at /MenuBar for panels that draw the menu
// themselves: its layout and entry properties, the panel's events on it, and its introspection
// data.
#include <QDBusArgument>
#include <QDBusVariant>

#include "platform/gui/StatusNotifierItemState.h"

namespace kelvaro::platform {

namespace {

// dbusmenu labels mark a mnemonic with "_"; a literal underscore is doubled.
QString MenuLabel(const QString& text) {
  QString label = text;
  label.replace(QLatin1Char('_'), QStringLiteral("__"));
  return label;
}

}  // namespace

QVariantMap StatusNotifierItem::State::EntryProperties(int itemId,
                                                       const QStringList& wanted) const {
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

MenuLayoutItem StatusNotifierItem::State::Layout(int itemId, int depth,
                                                 const QStringList& wanted) const {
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

bool StatusNotifierItem::State::MenuEvent(int itemId, const QString& event) {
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

bool StatusNotifierItem::State::AboutToShow(int itemId) {
  if (itemId != kMenuRootId && !IsEntryId(itemId)) return false;
  if (itemId == kMenuRootId) {
    MenuShown();
    openingAnnounced = true;
  }
  return true;
}

namespace {

// What /MenuBar says of itself to introspection.
QString MenuIntrospection() {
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

}  // namespace

std::unique_ptr<QDBusVirtualObject> MakeMenuObject(StatusNotifierItem::State& state) {
  return std::make_unique<StateObject>(state, &StatusNotifierItem::State::HandleMenuCall,
                                       MenuIntrospection());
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

}  // namespace kelvaro::platform
