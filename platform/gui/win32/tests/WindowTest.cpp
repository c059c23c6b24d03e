// The Windows GUI layer's windows: placement and styles, controls, the keyboard, dragging by the
// body, closing while a handler runs, and the pump for queued messages.
#include <gtest/gtest.h>

#include <string>

#include "platform/gui/Window.h"
#include "platform/gui/win32/Win32Gui.h"

namespace kelvaro::platform {
namespace {

// Window handles of the controls, in definition order.
std::vector<HWND> Children(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

std::wstring WindowText(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

struct Recorder {
  int clicks = 0;
  bool windowExistedInHandler = false;
};
Recorder gRecorder;

WindowDefinition TestDefinition() {
  WindowDefinition window;
  window.name = "TestWindow";
  window.caption = "Kelvaro\xA1\xAAOrvelle";  // an em dash
  window.outerSize = {338, 216};
  window.designPosition = {50, 50};
  ControlDefinition label;
  label.name = "Label";
  label.place = {10, 19};
  label.size = {49, 24};
  label.text = "A&B";
  label.verticalAlignment = VerticalAlignment::Centre;
  ControlDefinition edit;
  edit.name = "Edit";
  edit.kind = ControlKind::EditBox;
  edit.place = {62, 16};
  edit.size = {160, 32};
  edit.background = kWhite;
  ControlDefinition button;
  button.name = "Button";
  button.kind = ControlKind::PushButton;
  button.place = {229, 16};
  button.size = {80, 32};
  button.text = "\xB2\xE9\xD1\xAF";  // 查询
  button.onClicked = [](Window&) { ++gRecorder.clicks; };
  ControlDefinition result;
  result.name = "Result";
  result.place = {24, 64};
  result.size = {288, 55};
  result.text = "\r\n\xB2\xE9\xD1\xAF\xBD\xE1\xB9\xFB";
  result.font = FontSetting{.pixelHeight = 16, .weight = 400};
  result.alignment = HorizontalAlignment::Centre;
  result.wordWrap = true;
  window.controls = {label, edit, button, result};
  return window;
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRecorder = {};
    CreateOwnerWindow();
  }
  void TearDown() override {
    DestroyOwnerWindow();
    // Nothing the test left queued reaches the next one.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  // The window opened (not modal) from `definition`.
  Window& Open(const WindowDefinition& definition) {
    EXPECT_TRUE(LoadWindow(definition, /*modal=*/false));
    EXPECT_FALSE(WindowWidget::Live().empty());
    return WindowWidget::Live().back()->window();
  }
};

TEST_F(WindowTest, OuterSizeIncludesTheFrameAndIsCentredByIntegerDivision) {
  Window& window = Open(TestDefinition());
  RECT rect{};
  GetWindowRect(WidgetOf(window).handle(), &rect);
  EXPECT_EQ(rect.right - rect.left, 338);
  EXPECT_EQ(rect.bottom - rect.top, 216);
  EXPECT_EQ(rect.left, (GetSystemMetrics(SM_CXSCREEN) - 338) / 2);
  EXPECT_EQ(rect.top, (GetSystemMetrics(SM_CYSCREEN) - 216) / 2);
  EXPECT_TRUE(window.IsVisible());
}

TEST_F(WindowTest, FixedFrameWithMinimizeBoxAndNoMaximizeBox) {
  Window& window = Open(TestDefinition());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(WidgetOf(window).handle(), GWL_STYLE));
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_EQ(GetMenu(WidgetOf(window).handle()), nullptr);
}

TEST_F(WindowTest, OwnedByTheInvisibleToolWindowSoItHasNoTaskbarButton) {
  Window& window = Open(TestDefinition());
  HWND owner = GetWindow(WidgetOf(window).handle(), GW_OWNER);
  ASSERT_NE(owner, nullptr);
  EXPECT_FALSE(IsWindowVisible(owner));
  EXPECT_TRUE(GetWindowLongPtrW(owner, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
  const auto extended =
      static_cast<DWORD>(GetWindowLongPtrW(WidgetOf(window).handle(), GWL_EXSTYLE));
  EXPECT_FALSE(extended & WS_EX_APPWINDOW);
  // The owned window goes with its owner.
  DestroyOwnerWindow();
  EXPECT_EQ(LiveWindowCount(), 0);
}

TEST_F(WindowTest, CaptionIsConvertedFromCodePage936) {
  Window& window = Open(TestDefinition());
  EXPECT_EQ(WindowText(WidgetOf(window).handle()), L"Kelvaro\u2014Orvelle");
}

TEST_F(WindowTest, ControlsAreTheSystemsOwnWithTheirStylesAndFonts) {
  Window& window = Open(TestDefinition());
  const std::vector<HWND> children = Children(WidgetOf(window).handle());
  ASSERT_EQ(children.size(), 4u);
  const auto styleOf = [](HWND child) {
    return static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
  };
  // The label draws "&" as itself, on one line, centred vertically.
  EXPECT_TRUE(styleOf(children[0]) & SS_NOPREFIX);
  EXPECT_EQ(styleOf(children[0]) & SS_TYPEMASK, static_cast<DWORD>(SS_LEFTNOWORDWRAP));
  EXPECT_TRUE(styleOf(children[0]) & SS_CENTERIMAGE);
  EXPECT_EQ(WindowText(children[0]), L"A&B");
  EXPECT_TRUE(styleOf(children[1]) & ES_AUTOHSCROLL);
  EXPECT_TRUE(GetWindowLongPtrW(children[1], GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_EQ(styleOf(children[2]) & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
  EXPECT_EQ(WindowText(children[2]), L"\u67E5\u8BE2");
  EXPECT_EQ(styleOf(children[3]) & SS_TYPEMASK, static_cast<DWORD>(SS_CENTER));
  EXPECT_EQ(WindowText(children[3]), L"\r\n\u67E5\u8BE2\u7ED3\u679C");

  const auto defaultFont = reinterpret_cast<LRESULT>(GetStockObject(DEFAULT_GUI_FONT));
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(SendMessageW(children[i], WM_GETFONT, 0, 0), defaultFont);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(children[3], WM_GETFONT, 0, 0));
  LOGFONTW setting{};
  ASSERT_NE(GetObjectW(font, sizeof(setting), &setting), 0);
  EXPECT_EQ(setting.lfHeight, -16);
  EXPECT_EQ(setting.lfWeight, 400);
  EXPECT_FALSE(setting.lfItalic);
  EXPECT_FALSE(setting.lfUnderline);
  EXPECT_FALSE(setting.lfStrikeOut);
  EXPECT_EQ(setting.lfFaceName[0], L'\0');
}

TEST_F(WindowTest, EditTextAsTypedAndLabelTextAsSet) {
  Window& window = Open(TestDefinition());
  const std::vector<HWND> children = Children(WidgetOf(window).handle());
  SetWindowTextW(children[1], L"1380013\u67E5\U0001F600");
  // The character the code page lacks becomes "?".
  EXPECT_EQ(window.ControlText("Edit").bytes(), "1380013\xB2\xE9?");
  EXPECT_TRUE(window.SetControlText("Result", Text("\xC1\xAA\xCD\xA8")));
  EXPECT_EQ(window.ControlText("Result").bytes(), "\xC1\xAA\xCD\xA8");
  EXPECT_EQ(WindowText(children[3]), L"\u8054\u901A");
  EXPECT_FALSE(window.SetControlText("Missing", Text("x")));
  EXPECT_TRUE(window.ControlText("Missing").bytes().empty());
}

TEST_F(WindowTest, ButtonClickRunsItsHandler) {
  Window& window = Open(TestDefinition());
  SendMessageW(Children(WidgetOf(window).handle())[2], BM_CLICK, 0, 0);
  EXPECT_EQ(gRecorder.clicks, 1);
}

TEST_F(WindowTest, EnterAndEscHaveNoEffect) {
  Window& window = Open(TestDefinition());
  HWND handle = WidgetOf(window).handle();
  const std::vector<HWND> children = Children(handle);
  for (HWND target : {children[1], children[2]}) {
    for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
      PostMessageW(target, WM_KEYDOWN, key, 1);
      PostMessageW(target, WM_CHAR, key, 1);
      PostMessageW(target, WM_KEYUP, key, 0xC0000001);
    }
  }
  ProcessEvents();
  EXPECT_EQ(gRecorder.clicks, 0);
  EXPECT_TRUE(IsWindow(handle));
  EXPECT_TRUE(window.IsVisible());
}

TEST_F(WindowTest, ProcessEventsDispatchesWhatIsQueuedAndLeavesTheQuitMessage) {
  Window& window = Open(TestDefinition());
  PostMessageW(Children(WidgetOf(window).handle())[2], BM_CLICK, 0, 0);
  PostQuitMessage(7);
  ProcessEvents();
  EXPECT_EQ(gRecorder.clicks, 1);
  MSG message{};
  ASSERT_TRUE(PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 7u);
}

// A press that is to move the window posts the caption bar's press to it.
bool CaptionPressQueued(HWND window) {
  MSG message{};
  const bool queued =
      PeekMessageW(&message, window, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE) != FALSE;
  return queued && message.wParam == HTCAPTION;
}

TEST_F(WindowTest, PressOnBackgroundOrLabelMovesTheWindowButNotOnEditOrButton) {
  Window& window = Open(TestDefinition());
  HWND handle = WidgetOf(window).handle();
  const std::vector<HWND> children = Children(handle);
  SendMessageW(handle, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_TRUE(CaptionPressQueued(handle));
  // Labels pass the mouse to the window beneath; the edit box and the button keep it.
  const LPARAM anywhere = MAKELPARAM(0, 0);
  EXPECT_EQ(SendMessageW(children[0], WM_NCHITTEST, 0, anywhere), HTTRANSPARENT);
  EXPECT_EQ(SendMessageW(children[3], WM_NCHITTEST, 0, anywhere), HTTRANSPARENT);
  RECT rect{};
  for (HWND control : {children[1], children[2]}) {
    GetWindowRect(control, &rect);
    const LPARAM inside = MAKELPARAM(rect.left + 3, rect.top + 3);
    EXPECT_NE(SendMessageW(control, WM_NCHITTEST, 0, inside), HTTRANSPARENT);
    SendMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    SendMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    EXPECT_FALSE(CaptionPressQueued(handle));
  }
}

TEST_F(WindowTest, WindowClosedWhileAHandlerRunsStaysUntilTheHandlerReturns) {
  WindowDefinition definition = TestDefinition();
  definition.controls[2].onClicked = [](Window& window) {
    window.Close();
    ProcessEvents();
    gRecorder.windowExistedInHandler = WindowWidget::IsLive(&WidgetOf(window)) &&
                                       IsWindow(WidgetOf(window).handle()) && !window.IsVisible();
  };
  Window& window = Open(definition);
  HWND handle = WidgetOf(window).handle();
  SendMessageW(Children(handle)[2], BM_CLICK, 0, 0);
  EXPECT_TRUE(gRecorder.windowExistedInHandler);
  EXPECT_FALSE(IsWindow(handle));
  EXPECT_EQ(LiveWindowCount(), 0);
}

TEST_F(WindowTest, ModalWaitEndsWhenTheWindowIsClosed) {
  WindowDefinition definition = TestDefinition();
  definition.onCreated = [](Window& window) { window.Close(); };
  EXPECT_TRUE(LoadWindow(definition, /*modal=*/true));
  EXPECT_EQ(LiveWindowCount(), 0);
}

TEST_F(WindowTest, ModalWaitEndsOnTheQuitMessageAndPutsItBack) {
  WindowDefinition definition = TestDefinition();
  definition.onCreated = [](Window&) { QuitEventLoops(); };
  EXPECT_TRUE(LoadWindow(definition, /*modal=*/true));
  EXPECT_EQ(LiveWindowCount(), 1);
  MSG message{};
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

}  // namespace
}  // namespace kelvaro::platform
