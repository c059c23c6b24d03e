// The program's tray icon against panels that host tray items over D-Bus: one that sends
// ContextMenu and lets the program show its own popup, one that draws the exported menu itself,
// and one that appears only after the program started (and then restarts). The program runs as
// built, on Xvfb with a private session bus; the panel is FakePanel in this process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusVariant>
#include <QThread>
#include <memory>

#include "platform/gui/StatusNotifierTypes.h"
#include "tests/desktop/DesktopSession.h"
#include "tests/desktop/FakePanel.h"

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << texts.join(QStringLiteral(", ")).toStdString();
}

namespace kelvaro::testing {
namespace {

using platform::MenuLayoutItem;

const QString kItemPath = QStringLiteral("/StatusNotifierItem");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kShow = QStringLiteral("显示");
const QString kClose = QStringLiteral("关闭");

class TrayPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QString why;
    if (!session_.StartBus(why) || !session_.StartX(why)) GTEST_SKIP() << why.toStdString();
    panel_ = std::make_unique<FakePanel>(session_.busAddress());
    ASSERT_TRUE(panel_->connected());
  }

  void StartProgram() {
    program_ = std::make_unique<Child>(QStringLiteral(KELVARO_PROGRAM), QStringList(),
                                       session_.Environment());
    ASSERT_TRUE(program_->Running()) << "the program did not start";
  }

  // The main window's X11 id when it is visible, else empty.
  QString VisibleMainWindow() {
    for (const QString& id : session_.VisibleWindows(program_->pid())) {
      if (session_.WindowName(id).contains(QStringLiteral("Orvelle"))) return id;
    }
    return {};
  }
  bool MainWindowVisible() { return !VisibleMainWindow().isEmpty(); }
  // A visible window of the program other than the main window: its popup menu.
  bool PopupVisible() {
    const QString main = VisibleMainWindow();
    for (const QString& id : session_.VisibleWindows(program_->pid())) {
      if (id != main) return true;
    }
    return false;
  }

  QString WaitForRegisteredItem() {
    EXPECT_TRUE(WaitUntil([&] { return !panel_->items().isEmpty(); }))
        << "the program registered no tray item; stderr: " << program_->ErrorOutput().toStdString();
    return panel_->items().value(0);
  }

  // Sends a method of the item's own interface.
  bool CallItem(const QString& service, const QString& member, const QList<QVariant>& arguments) {
    return panel_->Call(service, kItemPath, kItemInterface, member, arguments).type() ==
           QDBusMessage::ReplyMessage;
  }

  // True when the program ended with status 0.
  void ExpectEndsWithStatusZero() {
    const std::optional<int> status = program_->WaitForExit();
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0) << program_->ErrorOutput().toStdString();
  }

  // No popup of the program's own shows up within a moment.
  void ExpectNoPopupForAWhile() {
    EXPECT_FALSE(WaitUntil([&] { return PopupVisible(); }, 700ms)) << "a popup menu opened";
  }

  DesktopSession session_;
  std::unique_ptr<FakePanel> panel_;
  std::unique_ptr<Child> program_;
};

TEST_F(TrayPanelTest, MenuDrawingPanelReadsTheItemAndItsExportedMenu) {
  ASSERT_TRUE(panel_->Appear());
  StartProgram();
  const QString item = WaitForRegisteredItem();
  ASSERT_FALSE(item.isEmpty());
  ASSERT_TRUE(WaitUntil([&] { return MainWindowVisible(); })) << "the window never showed";

  EXPECT_EQ(panel_->ItemProperty(item, QStringLiteral("Title")).toString(), "Kelvaro");
  EXPECT_EQ(panel_->ItemProperty(item, QStringLiteral("Id")).toString(), "org.example.Kelvaro");
  EXPECT_EQ(panel_->ItemProperty(item, QStringLiteral("Status")).toString(), "Active");
  EXPECT_FALSE(panel_->ItemProperty(item, QStringLiteral("ItemIsMenu")).toBool());
  const auto toolTip =
      qvariant_cast<QDBusArgument>(panel_->ItemProperty(item, QStringLiteral("ToolTip")));
  platform::SniToolTip tip;
  toolTip >> tip;
  EXPECT_EQ(tip.title, "Kelvaro");
  platform::SniPixmapList pixmaps;
  qvariant_cast<QDBusArgument>(panel_->ItemProperty(item, QStringLiteral("IconPixmap"))) >> pixmaps;
  ASSERT_FALSE(pixmaps.isEmpty());
  bool hasFullSize = false;
  for (const platform::SniPixmap& pixmap : pixmaps) {
    EXPECT_EQ(pixmap.bytes.size(), qsizetype{pixmap.width} * pixmap.height * 4);
    hasFullSize = hasFullSize || (pixmap.width == 128 && pixmap.height == 128);
  }
  EXPECT_TRUE(hasFullSize) << "the 128-pixel icon is not offered";

  EXPECT_NE(panel_->MenuPath(item), "/NO_DBUSMENU");
  bool ok = false;
  const MenuLayoutItem root = panel_->MenuLayout(item, ok);
  ASSERT_TRUE(ok) << "GetLayout failed";
  ASSERT_EQ(root.children.size(), 2);
  QStringList labels;
  std::vector<int> ids;
  for (const QDBusVariant& child : root.children) {
    MenuLayoutItem entry;
    qvariant_cast<QDBusArgument>(child.variant()) >> entry;
    labels.push_back(entry.properties.value(QStringLiteral("label")).toString());
    EXPECT_TRUE(entry.properties.value(QStringLiteral("enabled"), false).toBool());
    EXPECT_TRUE(entry.properties.value(QStringLiteral("visible"), false).toBool());
    ids.push_back(entry.id);
  }
  EXPECT_EQ(labels, (QStringList{kShow, kClose}));
  const int showId = ids[0];
  const int closeId = ids[1];

  // Opening the menu, as a panel announces it (AboutToShow, then "opened"), hides the window,
  // and the program shows no popup of its own.
  const QString menuPath = panel_->MenuPath(item);
  const QDBusMessage aboutToShow = panel_->Call(
      item, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("AboutToShow"), {0});
  EXPECT_EQ(aboutToShow.type(), QDBusMessage::ReplyMessage);
  EXPECT_TRUE(panel_->MenuEvent(item, 0, QStringLiteral("opened")));
  EXPECT_TRUE(WaitUntil([&] { return !MainWindowVisible(); })) << "opening the menu kept it";
  ExpectNoPopupForAWhile();
  EXPECT_TRUE(panel_->MenuEvent(item, 0, QStringLiteral("closed")));
  EXPECT_FALSE(WaitUntil([&] { return MainWindowVisible(); }, 500ms))
      << "closing the menu showed the window";

  // "显示" shows it.
  EXPECT_TRUE(panel_->MenuEvent(item, showId, QStringLiteral("clicked")));
  EXPECT_TRUE(WaitUntil([&] { return MainWindowVisible(); })) << "显示 did not show the window";

  // A panel that sends only "opened" hides it too.
  EXPECT_TRUE(panel_->MenuEvent(item, 0, QStringLiteral("opened")));
  EXPECT_TRUE(WaitUntil([&] { return !MainWindowVisible(); }));
  EXPECT_TRUE(panel_->MenuEvent(item, showId, QStringLiteral("clicked")));
  EXPECT_TRUE(WaitUntil([&] { return MainWindowVisible(); }));

  // A primary click hides the window and opens nothing.
  EXPECT_TRUE(CallItem(item, QStringLiteral("Activate"), {10, 10}));
  EXPECT_TRUE(WaitUntil([&] { return !MainWindowVisible(); })) << "Activate kept the window";
  ExpectNoPopupForAWhile();

  // An unknown item is refused; "关闭" ends the program with status 0.
  EXPECT_FALSE(panel_->MenuEvent(item, 99, QStringLiteral("clicked")));
  EXPECT_TRUE(panel_->MenuEvent(item, closeId, QStringLiteral("clicked")));
  ExpectEndsWithStatusZero();
}

TEST_F(TrayPanelTest, ContextMenuSendingPanelGetsThePopup) {
  ASSERT_TRUE(panel_->Appear());
  StartProgram();
  const QString item = WaitForRegisteredItem();
  ASSERT_FALSE(item.isEmpty());
  ASSERT_TRUE(WaitUntil([&] { return MainWindowVisible(); }));

  // ContextMenu hides the window and opens the popup where the panel said, right-aligned: its
  // right edge at x - 5, its top at y - 5. Esc dismisses it and the window stays hidden.
  ASSERT_TRUE(CallItem(item, QStringLiteral("ContextMenu"), {500, 300}));
  ASSERT_TRUE(WaitUntil([&] { return !MainWindowVisible() && PopupVisible(); }))
      << "no popup after ContextMenu";
  const QStringList windows = session_.VisibleWindows(program_->pid());
  ASSERT_EQ(windows.size(), 1);
  const QString geometry =
      RunTool(QStringLiteral("xdotool"),
              {QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windows[0]},
              session_.Environment())
          .value_or(QString());
  int x = -1, y = -1, width = -1;
  for (const QString& line : geometry.split(QLatin1Char('\n'))) {
    if (line.startsWith(QLatin1String("X="))) x = line.mid(2).toInt();
    if (line.startsWith(QLatin1String("Y="))) y = line.mid(2).toInt();
    if (line.startsWith(QLatin1String("WIDTH="))) width = line.mid(6).toInt();
  }
  EXPECT_EQ(x + width, 495) << geometry.toStdString();
  EXPECT_EQ(y, 295) << geometry.toStdString();
  ASSERT_TRUE(session_.PressKeys({QStringLiteral("Escape")}));
  EXPECT_TRUE(WaitUntil([&] { return !PopupVisible(); })) << "Esc did not close the popup";
  EXPECT_FALSE(MainWindowVisible());

  // The first item, "显示", shows the window.
  ASSERT_TRUE(CallItem(item, QStringLiteral("ContextMenu"), {500, 300}));
  ASSERT_TRUE(WaitUntil([&] { return PopupVisible(); }));
  ASSERT_TRUE(session_.PressKeys({QStringLiteral("Down"), QStringLiteral("Return")}));
  EXPECT_TRUE(WaitUntil([&] { return MainWindowVisible() && !PopupVisible(); }))
      << "显示 from the popup did not show the window";

  // The last item, "关闭", ends the program with status 0.
  ASSERT_TRUE(CallItem(item, QStringLiteral("ContextMenu"), {500, 300}));
  ASSERT_TRUE(WaitUntil([&] { return PopupVisible(); }));
  ASSERT_TRUE(session_.PressKeys({QStringLiteral("Up"), QStringLiteral("Return")}));
  ExpectEndsWithStatusZero();
}

TEST_F(TrayPanelTest, PanelStartedAfterTheProgramGetsTheItemAndAgainAfterARestart) {
  StartProgram();
  ASSERT_TRUE(WaitUntil([&] { return MainWindowVisible(); }))
      << "the window never showed; running: " << program_->Running()
      << "; stderr: " << program_->ErrorOutput().toStdString();
  // The item is on the bus, waiting for a panel.
  const QString prefix = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(program_->pid());
  QDBusConnection bus = QDBusConnection::connectToBus(session_.busAddress(), "late-panel-probe");
  QString item;
  EXPECT_TRUE(WaitUntil([&] {
    for (const QString& name : bus.interface()->registeredServiceNames().value()) {
      if (name.startsWith(prefix)) item = name;
    }
    return !item.isEmpty();
  })) << "the item is not on the bus";
  QDBusConnection::disconnectFromBus("late-panel-probe");

  ASSERT_TRUE(panel_->Appear());
  EXPECT_TRUE(WaitUntil([&] { return panel_->items().contains(item); }))
      << "the item did not register with a panel that came later";

  panel_->Disappear();
  QThread::msleep(200);
  ASSERT_TRUE(panel_->Appear());
  EXPECT_TRUE(WaitUntil([&] { return panel_->items().contains(item); }))
      << "the item did not register with the restarted panel";

  bool ok = false;
  const MenuLayoutItem root = panel_->MenuLayout(item, ok);
  ASSERT_TRUE(ok);
  ASSERT_EQ(root.children.size(), 2);
  MenuLayoutItem last;
  qvariant_cast<QDBusArgument>(root.children[1].variant()) >> last;
  EXPECT_TRUE(panel_->MenuEvent(item, last.id, QStringLiteral("clicked")));
  ExpectEndsWithStatusZero();
}

}  // namespace
}  // namespace kelvaro::testing

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
