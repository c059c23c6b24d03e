// The tray icon of the Windows GUI layer: its record, the mapping of its notifications, the menu.
#include <gtest/gtest.h>

#include "platform/gui/Tray.h"
#include "platform/gui/tests/IcoBuilder.h"
#include "platform/gui/win32/TrayNotification.h"
#include "platform/gui/win32/Win32Gui.h"

namespace kelvaro::platform {
namespace {

using testing::BitmapPlan;
using testing::IcoImage;
using testing::MakeDib;
using testing::MakeIco;

TEST(TrayNotificationTest, MouseMessagesMapToTrayActions) {
  const struct {
    UINT message;
    std::optional<int> action;
  } cases[] = {
      {WM_LBUTTONUP, TrayAction::LeftClick},  {WM_LBUTTONDBLCLK, TrayAction::LeftDoubleClick},
      {WM_RBUTTONUP, TrayAction::RightClick}, {WM_CONTEXTMENU, TrayAction::RightClick},
      {WM_LBUTTONDOWN, std::nullopt},         {WM_RBUTTONDOWN, std::nullopt},
      {WM_MOUSEMOVE, std::nullopt},           {WM_MBUTTONUP, std::nullopt},
      {WM_RBUTTONDBLCLK, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrayActionForMessage(c.message), c.action) << "message " << c.message;
  }
}

std::vector<int> gActions;

WindowDefinition TrayWindow() {
  WindowDefinition window;
  window.name = "TrayWindow";
  window.caption = "Tray";
  window.outerSize = {200, 100};
  window.onTrayEvent = [](Window&, int action) { gActions.push_back(action); };
  return window;
}

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gActions.clear();
    ASSERT_TRUE(LoadWindow(TrayWindow(), /*modal=*/false));
    window_ = &WindowWidget::Live().back()->window();
  }
  void TearDown() override {
    for (WindowWidget* widget : std::vector<WindowWidget*>(WindowWidget::Live())) {
      DestroyWindow(widget->handle());
    }
  }
  Window* window_ = nullptr;
};

testing::Bytes Icon(int width, int bits = 32) {
  BitmapPlan plan;
  plan.width = plan.height = width;
  plan.bits = bits;
  return MakeIco({IcoImage{width, width, 0, bits, MakeDib(plan)}});
}

TEST_F(TrayTest, NotificationsReachTheHandlerAsTrayActions) {
  HWND handle = WidgetOf(*window_).handle();
  for (UINT message : {UINT{WM_MOUSEMOVE}, UINT{WM_LBUTTONUP}, UINT{WM_LBUTTONDBLCLK},
                       UINT{WM_RBUTTONDOWN}, UINT{WM_RBUTTONUP}, UINT{WM_CONTEXTMENU}}) {
    SendMessageW(handle, kTrayCallbackMessage, kTrayIconId, static_cast<LPARAM>(message));
  }
  // Another icon's notifications are not this one's.
  SendMessageW(handle, kTrayCallbackMessage, kTrayIconId + 1, WM_LBUTTONUP);
  EXPECT_EQ(gActions, (std::vector<int>{TrayAction::LeftClick, TrayAction::LeftDoubleClick,
                                        TrayAction::RightClick, TrayAction::RightClick}));
}

TEST_F(TrayTest, TooltipKeepsAtMost62Bytes) {
  const std::string longTip(70, 'k');
  SetTrayIcon(*window_, Icon(16), Text(longTip));
  EXPECT_EQ(TrayIconOf(*window_).tooltip.bytes(), longTip.substr(0, 62));
  SetTrayIcon(*window_, Icon(16), Text("Kelvaro"));
  EXPECT_EQ(TrayIconOf(*window_).tooltip.bytes(), "Kelvaro");
}

TEST_F(TrayTest, IconIsMadeAtTheChosenImagesOwnSize) {
  SetTrayIcon(*window_, Icon(48), Text("Kelvaro"));
  const TrayIconState state = TrayIconOf(*window_);
  EXPECT_EQ(state.iconWidth, 48);
  EXPECT_EQ(state.iconHeight, 48);
}

TEST_F(TrayTest, UnreadableDataMakesNoIconAndAddsNone) {
  const std::vector<std::uint8_t> garbage{0, 0, 1, 0, 1, 0, 9, 9};
  SetTrayIcon(*window_, garbage, Text("Kelvaro"));
  const TrayIconState state = TrayIconOf(*window_);
  EXPECT_FALSE(state.installed);
  EXPECT_EQ(state.iconWidth, 0);
  // An entry pointing past the end of the data makes no icon either.
  testing::Bytes truncated = Icon(16);
  truncated.resize(truncated.size() - 10);
  SetTrayIcon(*window_, truncated, Text("Kelvaro"));
  EXPECT_FALSE(TrayIconOf(*window_).installed);
}

TEST_F(TrayTest, NoIconRemovesTheInstalledOne) {
  SetTrayIcon(*window_, Icon(16), Text("Kelvaro"));
  SetTrayIcon(*window_, {}, Text("Kelvaro"));
  const TrayIconState state = TrayIconOf(*window_);
  EXPECT_FALSE(state.installed);
  EXPECT_EQ(state.iconWidth, 0);
}

}  // namespace
}  // namespace kelvaro::platform
