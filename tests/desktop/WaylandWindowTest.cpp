// MainWindow as a native Wayland client (run under with-weston.sh): the caption bar the layer
// draws itself, with no maximize button, its buttons used without the compositor ending the
// program, a query answered by the demo lookup service, and the window closed from its caption.
// A Wayland protocol error makes the toolkit end this process with status 1, failing the test.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/MainWindow.h"
#include "app/SharedClient.h"
#include "platform/PlatformClasses.h"
#include "platform/gui/CaptionBar.h"
#include "platform/gui/GuiToolkit.h"
#include "platform/gui/QtText.h"
#include "platform/gui/Tray.h"
#include "platform/gui/Window.h"
#include "platform/gui/WindowWidget.h"
#include "platform/gui/tests/GuiTestSupport.h"
#include "tools/demo-lookup-service/DemoHttpServer.h"

namespace kelvaro {
namespace {

using testing::FindControl;
using testing::FindWindow;
using testing::Utf8;

// The demo lookup service on a free loopback port, serving on its own thread.
class DemoServiceOnLoopback {
 public:
  DemoServiceOnLoopback()
      : log_(std::tmpfile()), requestLog_(log_), server_(service_, requestLog_) {
    port_ = server_.Bind("127.0.0.1", 0);
    serving_ = std::thread([this] { server_.Serve(); });
  }
  ~DemoServiceOnLoopback() {
    server_.Stop();
    if (serving_.joinable()) serving_.join();
    std::fclose(log_);
  }
  DemoServiceOnLoopback(const DemoServiceOnLoopback&) = delete;
  DemoServiceOnLoopback& operator=(const DemoServiceOnLoopback&) = delete;
  int port() const { return port_; }

 private:
  const demo::DemoService service_;
  std::FILE* log_;
  demo::RequestLog requestLog_;
  demo::DemoHttpServer server_;
  int port_ = -1;
  std::thread serving_;
};

// Lets the compositor answer everything sent so far.
void RoundTrip() {
  QTest::qWait(300);
}

class WaylandWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"))
        << "run this under tests/desktop/with-weston.sh";
    ASSERT_GT(service_.port(), 0);
    const std::string proxy = "http://127.0.0.1:" + std::to_string(service_.port());
    ::setenv("http_proxy", proxy.c_str(), 1);
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
    platform::RegisterPlatformClasses();
    platform::CreateOwnerWindow();
    CreateSharedClient();
    ASSERT_TRUE(platform::LoadWindow(MainWindowDefinition(), false));
    window_ = FindWindow("MainWindow");
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_)) << "the compositor never showed it";
  }
  void TearDown() override {
    testing::DestroyAllWindows();
    DestroySharedClient();
    platform::DestroyOwnerWindow();
  }

  QAbstractButton* CaptionButton(const char* name) {
    return window_->findChild<QAbstractButton*>(QLatin1String(name));
  }

  DemoServiceOnLoopback service_;
  QWidget* window_ = nullptr;
};

TEST_F(WaylandWindowTest, TheCaptionBarIsOursAndOffersNoMaximize) {
  // The toolkit draws no frame of its own (its frame always has a maximize button).
  ASSERT_NE(window_->windowHandle(), nullptr);
  EXPECT_TRUE(window_->windowHandle()->flags() & Qt::FramelessWindowHint);
  EXPECT_FALSE(window_->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);

  QStringList buttons;
  for (const QAbstractButton* button : window_->findChildren<QAbstractButton*>()) {
    if (button->objectName().startsWith(QLatin1String("caption"))) {
      buttons.push_back(button->objectName());
    }
  }
  buttons.sort();
  EXPECT_EQ(buttons, (QStringList{"captionClose", "captionMinimize"}));

  // The whole surface is the outer size; the client area starts below the caption bar.
  EXPECT_EQ(window_->frameGeometry().size(), QSize(338, 216));
  auto* edit = FindControl<QLineEdit>(window_, Text(kNumberEdit));
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->geometry(), QRect(62, 16 + platform::CaptionBar::kHeight, 160, 32));
}

TEST_F(WaylandWindowTest, MinimizingAndRestoringKeepsTheConnection) {
  QAbstractButton* minimize = CaptionButton("captionMinimize");
  ASSERT_NE(minimize, nullptr);
  QTest::mouseClick(minimize, Qt::LeftButton);
  RoundTrip();
  // Asking the toolkit to maximize what the caption bar never offers must not break either: the
  // window stays as it is.
  window_->showNormal();
  RoundTrip();
  EXPECT_EQ(window_->frameGeometry().size(), QSize(338, 216));
  EXPECT_EQ(platform::LiveWindowCount(), 1);
}

TEST_F(WaylandWindowTest, AnswersAQueryAndClosesFromItsCaption) {
  auto* edit = FindControl<QLineEdit>(window_, Text(kNumberEdit));
  auto* button = FindControl<QPushButton>(window_, Text(kQueryButton));
  auto* label = FindControl<QLabel>(window_, Text(kResultLabel));
  ASSERT_TRUE(edit && button && label);
  // Typed by setting the text: the headless compositor has no keyboard, and the toolkit's input
  // method support does not expect key events without one.
  edit->setText(QStringLiteral("13800138000"));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(Utf8(platform::FromQString(label->text())),
            "查询成功 中国移动；手机号归属地：北京北京！ 余额：246.67");

  QAbstractButton* close = CaptionButton("captionClose");
  ASSERT_NE(close, nullptr);
  QTest::mouseClick(close, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([] { return platform::LiveWindowCount() == 0; }, 5000))
      << "the close button left the window";
  RoundTrip();
}

// The tray menu opens while its window is hidden, with no input event to hang a Wayland popup on:
// it is a window of its own, which the compositor maps, and it closes once it loses the focus it
// had. (The headless compositor has no seat and gives no focus: the focus change is sent here.)
TEST_F(WaylandWindowTest, TheTrayMenuIsAWindowThatClosesWhenItLosesTheFocus) {
  platform::Window* window = nullptr;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget == window_) window = &static_cast<platform::WindowWidget*>(widget)->handle();
  }
  ASSERT_NE(window, nullptr);
  window->Hide();
  bool sawMenu = false;
  bool wasToplevel = false;
  bool exposed = false;
  QTimer::singleShot(0, [&] {
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* candidate = qobject_cast<QMenu*>(widget); candidate && candidate->isVisible()) {
        menu = candidate;
      }
    }
    sawMenu = menu != nullptr;
    if (menu == nullptr) return;
    wasToplevel = menu->windowHandle() != nullptr && menu->windowHandle()->type() == Qt::Window;
    exposed = QTest::qWaitForWindowExposed(menu, 5000);
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(menu, &activate);
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(menu, &deactivate);
  });
  // Returns only once the menu has closed; nothing is chosen, so nothing shows the window.
  platform::PopupTrayMenu(*window, *window->definition().menu);
  EXPECT_TRUE(sawMenu) << "no menu opened";
  EXPECT_TRUE(wasToplevel) << "the menu is a popup, which Wayland cannot show here";
  EXPECT_TRUE(exposed) << "the compositor never showed the menu";
  EXPECT_FALSE(window->IsVisible());
  EXPECT_EQ(platform::LiveWindowCount(), 1);
}

}  // namespace
}  // namespace kelvaro

int main(int argc, char** argv) {
  kelvaro::platform::GuiToolkit toolkit;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
