// StatusNotifierItem on a private session bus, read and driven by FakePanel in the same process:
// the exported menu's layout and properties, events one by one and in groups, what reaches the
// handlers, the icon's bytes, and an item without a bus.
#include "platform/gui/StatusNotifierItem.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <memory>
#include <vector>

#include "platform/gui/StatusNotifierTypes.h"
#include "platform/gui/Tray.h"
#include "tests/desktop/DesktopSession.h"
#include "tests/desktop/FakePanel.h"

namespace kelvaro::testing {

// One event of an EventGroup call: (isvu).
struct GroupEvent {
  int id = 0;
  QString event;
  QDBusVariant data;
  uint timestamp = 0;
};

QDBusArgument& operator<<(QDBusArgument& argument, const GroupEvent& event) {
  argument.beginStructure();
  argument << event.id << event.event << event.data << event.timestamp;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, GroupEvent& event) {
  argument.beginStructure();
  argument >> event.id >> event.event >> event.data >> event.timestamp;
  argument.endStructure();
  return argument;
}

}  // namespace kelvaro::testing

Q_DECLARE_METATYPE(kelvaro::testing::GroupEvent)

namespace kelvaro::testing {
namespace {

using platform::MenuItemPropertiesList;
using platform::MenuLayoutItem;
using platform::StatusNotifierItem;
using platform::StatusNotifierMenuEntry;
using platform::TrayAction::LeftClick;
using platform::TrayAction::MenuShown;
using platform::TrayAction::RightClick;

const QString kMenu = QStringLiteral("com.canonical.dbusmenu");

MenuLayoutItem Child(const MenuLayoutItem& parent, int index) {
  MenuLayoutItem child;
  qvariant_cast<QDBusArgument>(parent.children[index].variant()) >> child;
  return child;
}

class StatusNotifierItemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    if (!session_.StartBus(why)) GTEST_SKIP() << why.toStdString();
    qputenv("DBUS_SESSION_BUS_ADDRESS", session_.busAddress().toUtf8());
    panel_ = std::make_unique<FakePanel>(session_.busAddress());
    ASSERT_TRUE(panel_->connected());
    ASSERT_TRUE(panel_->Appear());
  }
  void TearDown() override {
    item_.reset();
    panel_.reset();
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

  // An item with the menu "显示", "Dis_abled" (disabled) and "关闭", registered with the panel.
  void MakeItem(std::vector<StatusNotifierMenuEntry> menu = {
                    {QStringLiteral("显示"), true, false},
                    {QStringLiteral("Dis_abled"), false, false},
                    {QStringLiteral("关闭"), true, false}}) {
    StatusNotifierItem::Handlers handlers;
    handlers.trayEvent = [this](int action) { actions_.push_back(action); };
    handlers.menuItemChosen = [this](std::size_t index) { chosen_.push_back(index); };
    item_ = std::make_unique<StatusNotifierItem>("org.example.Test", "Test", std::move(menu),
                                                 std::move(handlers));
    ASSERT_TRUE(item_->OnBus());
    ASSERT_TRUE(WaitUntil([&] { return panel_->items().contains(item_->ServiceName()); }));
    service_ = item_->ServiceName();
  }

  QDBusMessage CallMenu(const QString& member, const QList<QVariant>& arguments) {
    return panel_->Call(service_, QStringLiteral("/MenuBar"), kMenu, member, arguments);
  }
  QDBusMessage CallItem(const QString& member, const QList<QVariant>& arguments) {
    return panel_->Call(service_, QStringLiteral("/StatusNotifierItem"),
                        QStringLiteral("org.kde.StatusNotifierItem"), member, arguments);
  }
  MenuLayoutItem Layout(int parent, int depth, const QStringList& names, bool& ok) {
    const QDBusMessage reply = CallMenu(QStringLiteral("GetLayout"), {parent, depth, names});
    MenuLayoutItem root;
    ok = reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2;
    if (ok) qvariant_cast<QDBusArgument>(reply.arguments()[1]) >> root;
    return root;
  }
  // Lets queued handlers run.
  void Settle() { QCoreApplication::processEvents(QEventLoop::AllEvents, 50); }

  DesktopSession session_;
  std::unique_ptr<FakePanel> panel_;
  std::unique_ptr<StatusNotifierItem> item_;
  QString service_;
  std::vector<int> actions_;
  std::vector<std::size_t> chosen_;
};

TEST_F(StatusNotifierItemTest, LayoutListsTheEntriesWithTheirState) {
  MakeItem();
  bool ok = false;
  const MenuLayoutItem root = Layout(0, -1, {}, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(root.id, 0);
  EXPECT_EQ(root.properties.value("children-display").toString(), "submenu");
  ASSERT_EQ(root.children.size(), 3);
  const struct {
    int id;
    const char* label;
    bool enabled;
  } expected[] = {{1, "显示", true}, {2, "Dis__abled", false}, {3, "关闭", true}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const MenuLayoutItem entry = Child(root, i);
    EXPECT_EQ(entry.id, expected[i].id);
    EXPECT_EQ(entry.properties.value("label").toString(), QString::fromUtf8(expected[i].label));
    EXPECT_EQ(entry.properties.value("enabled").toBool(), expected[i].enabled);
    EXPECT_EQ(entry.properties.value("type").toString(), "standard");
    EXPECT_TRUE(entry.children.isEmpty());
  }
}

TEST_F(StatusNotifierItemTest, LayoutHonoursDepthPropertyNamesAndUnknownParents) {
  MakeItem();
  bool ok = false;
  const MenuLayoutItem labelsOnly = Layout(0, -1, {QStringLiteral("label")}, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(labelsOnly.children.size(), 3);
  EXPECT_EQ(Child(labelsOnly, 0).properties.keys(), QStringList{"label"});

  const MenuLayoutItem rootOnly = Layout(0, 0, {}, ok);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(rootOnly.children.isEmpty());

  const MenuLayoutItem one = Layout(3, -1, {}, ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(one.id, 3);
  EXPECT_EQ(one.properties.value("label").toString(), "关闭");

  Layout(99, -1, {}, ok);
  EXPECT_FALSE(ok) << "an unknown parent is an error";
}

TEST_F(StatusNotifierItemTest, GroupPropertiesAndSinglePropertiesOfKnownItems) {
  MakeItem();
  const QDBusMessage group =
      CallMenu(QStringLiteral("GetGroupProperties"),
               {QVariant::fromValue(QList<int>{2, 3, 50}), QStringList{QStringLiteral("enabled")}});
  ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage);
  MenuItemPropertiesList found;
  qvariant_cast<QDBusArgument>(group.arguments()[0]) >> found;
  ASSERT_EQ(found.size(), 2) << "the unknown id 50 is left out";
  EXPECT_EQ(found[0].id, 2);
  EXPECT_FALSE(found[0].properties.value("enabled").toBool());
  EXPECT_EQ(found[1].id, 3);
  EXPECT_TRUE(found[1].properties.value("enabled").toBool());

  const QDBusMessage label = CallMenu(QStringLiteral("GetProperty"), {1, QStringLiteral("label")});
  ASSERT_EQ(label.type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(qvariant_cast<QDBusVariant>(label.arguments()[0]).variant().toString(), "显示");
  EXPECT_EQ(CallMenu(QStringLiteral("GetProperty"), {1, QStringLiteral("no-such")}).type(),
            QDBusMessage::ErrorMessage);
  EXPECT_EQ(CallMenu(QStringLiteral("GetProperty"), {9, QStringLiteral("label")}).type(),
            QDBusMessage::ErrorMessage);
}

TEST_F(StatusNotifierItemTest, ClicksReachTheHandlerOnlyForEnabledKnownItems) {
  MakeItem();
  EXPECT_TRUE(panel_->MenuEvent(service_, 2, QStringLiteral("clicked")));  // disabled
  EXPECT_TRUE(panel_->MenuEvent(service_, 3, QStringLiteral("hovered")));  // not a click
  EXPECT_TRUE(panel_->MenuEvent(service_, 3, QStringLiteral("clicked")));
  EXPECT_FALSE(panel_->MenuEvent(service_, 7, QStringLiteral("clicked")));  // unknown: an error
  Settle();
  EXPECT_EQ(chosen_, (std::vector<std::size_t>{2}));

  // EventGroup handles the known ones and lists the unknown ones.
  const QList<GroupEvent> events{{1, QStringLiteral("clicked"), QDBusVariant(0), 0},
                                 {42, QStringLiteral("clicked"), QDBusVariant(0), 0}};
  const QDBusMessage group = CallMenu(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
  ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage);
  QList<int> idErrors;
  qvariant_cast<QDBusArgument>(group.arguments()[0]) >> idErrors;
  EXPECT_EQ(idErrors, QList<int>{42});
  Settle();
  EXPECT_EQ(chosen_, (std::vector<std::size_t>{2, 0}));
}

TEST_F(StatusNotifierItemTest, OpeningTheMenuIsOneTrayEventHoweverThePanelAnnouncesIt) {
  MakeItem();
  // AboutToShow then "opened": one opening.
  const QDBusMessage about = CallMenu(QStringLiteral("AboutToShow"), {0});
  ASSERT_EQ(about.type(), QDBusMessage::ReplyMessage);
  EXPECT_FALSE(about.arguments()[0].toBool()) << "the menu never needs an update";
  EXPECT_TRUE(panel_->MenuEvent(service_, 0, QStringLiteral("opened")));
  EXPECT_TRUE(panel_->MenuEvent(service_, 0, QStringLiteral("closed")));
  Settle();
  EXPECT_EQ(actions_, (std::vector<int>{MenuShown}));
  // "opened" alone: another opening. AboutToShow of an entry is no opening.
  EXPECT_TRUE(panel_->MenuEvent(service_, 0, QStringLiteral("opened")));
  EXPECT_EQ(CallMenu(QStringLiteral("AboutToShow"), {2}).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(CallMenu(QStringLiteral("AboutToShow"), {42}).type(), QDBusMessage::ErrorMessage);
  Settle();
  EXPECT_EQ(actions_, (std::vector<int>{MenuShown, MenuShown}));

  const QDBusMessage group =
      CallMenu(QStringLiteral("AboutToShowGroup"), {QVariant::fromValue(QList<int>{1, 77})});
  ASSERT_EQ(group.type(), QDBusMessage::ReplyMessage);
  ASSERT_EQ(group.arguments().size(), 2);
  QList<int> idErrors;
  qvariant_cast<QDBusArgument>(group.arguments()[1]) >> idErrors;
  EXPECT_EQ(idErrors, QList<int>{77});
}

TEST_F(StatusNotifierItemTest, ClicksOnTheIconGiveTrayActions) {
  MakeItem();
  EXPECT_EQ(CallItem(QStringLiteral("Activate"), {1, 2}).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(CallItem(QStringLiteral("SecondaryActivate"), {1, 2}).type(),
            QDBusMessage::ReplyMessage);
  EXPECT_EQ(CallItem(QStringLiteral("Scroll"), {120, QStringLiteral("vertical")}).type(),
            QDBusMessage::ReplyMessage);
  EXPECT_EQ(CallItem(QStringLiteral("ContextMenu"), {7, 9}).type(), QDBusMessage::ReplyMessage);
  Settle();
  EXPECT_EQ(actions_, (std::vector<int>{LeftClick, RightClick}));
  EXPECT_EQ(item_->LastContextMenuPosition(), QPoint(7, 9));
}

TEST_F(StatusNotifierItemTest, PropertiesNameTheItemAndCarryTheIconBytes) {
  MakeItem();
  QImage image(128, 128, QImage::Format_ARGB32);
  image.fill(qRgba(0xFF, 0x20, 0x10, 0x80));
  item_->SetIcon(image);
  item_->SetToolTip(QStringLiteral("Tip"));
  EXPECT_EQ(panel_->ItemProperty(service_, QStringLiteral("Id")).toString(), "org.example.Test");
  EXPECT_EQ(panel_->ItemProperty(service_, QStringLiteral("Title")).toString(), "Test");
  EXPECT_EQ(panel_->ItemProperty(service_, QStringLiteral("Category")).toString(),
            "ApplicationStatus");
  EXPECT_EQ(panel_->MenuPath(service_), "/MenuBar");
  platform::SniToolTip tip;
  qvariant_cast<QDBusArgument>(panel_->ItemProperty(service_, QStringLiteral("ToolTip"))) >> tip;
  EXPECT_EQ(tip.title, "Tip");

  platform::SniPixmapList pixmaps;
  qvariant_cast<QDBusArgument>(panel_->ItemProperty(service_, QStringLiteral("IconPixmap"))) >>
      pixmaps;
  QList<int> sides;
  for (const platform::SniPixmap& pixmap : pixmaps) {
    sides.push_back(pixmap.width);
    EXPECT_EQ(pixmap.width, pixmap.height);
    ASSERT_EQ(pixmap.bytes.size(), qsizetype{pixmap.width} * pixmap.height * 4);
  }
  EXPECT_EQ(sides, (QList<int>{16, 22, 24, 32, 48, 64, 128}));
  // Alpha, red, green, blue: network byte order.
  const QByteArray& full = pixmaps.back().bytes;
  EXPECT_EQ(QByteArray(full.constData(), 4), QByteArray("\x80\xFF\x20\x10", 4));
}

TEST_F(StatusNotifierItemTest, AnItemWithoutAMenuExportsNone) {
  MakeItem({});
  EXPECT_EQ(panel_->MenuPath(service_), "/NO_DBUSMENU");
  EXPECT_EQ(CallMenu(QStringLiteral("GetLayout"), {0, -1, QStringList()}).type(),
            QDBusMessage::ErrorMessage);
}

TEST_F(StatusNotifierItemTest, LeavingTheBusTakesTheNameAway) {
  MakeItem();
  item_.reset();
  bool gone = WaitUntil([&] {
    return panel_
               ->Call(service_, QStringLiteral("/StatusNotifierItem"),
                      QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"))
               .type() == QDBusMessage::ErrorMessage;
  });
  EXPECT_TRUE(gone);
}

TEST(StatusNotifierItemWithoutBus, StaysOffTheBusAndStartsNone) {
  const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  qputenv("XDG_RUNTIME_DIR", "/nonexistent");
  StatusNotifierItem item("org.example.Test", "Test", {}, {});
  EXPECT_FALSE(item.OnBus());
  EXPECT_FALSE(item.WatcherPresent());
  EXPECT_TRUE(item.ServiceName().isEmpty());
  qputenv("DBUS_SESSION_BUS_ADDRESS", address);
  qputenv("XDG_RUNTIME_DIR", runtime);
}

}  // namespace
}  // namespace kelvaro::testing

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  qDBusRegisterMetaType<kelvaro::testing::GroupEvent>();
  qDBusRegisterMetaType<QList<kelvaro::testing::GroupEvent>>();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
