#include "tests/robustness/ProgramFixture.h"

#include <QTest>
#include <cstdlib>

#include "app/MainWindow.h"
#include "app/tests/MainWindowUnderTest.h"
#include "platform/gui/WindowWidget.h"
#include "platform/gui/tests/GuiTestSupport.h"

namespace kelvaro::robustness {

using kelvaro::testing::Utf8;

void ProgramFixture::SetUp() {
  SetProxy(service_.ProxyUrl());
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  kelvaro::testing::MainWindowUnderTest main;
  ASSERT_TRUE(main.Open());
  window_ = main.window;
  edit_ = main.numberEdit;
  button_ = main.queryButton;
  label_ = main.resultLabel;
  // The priming request went out while the window was made.
  ASSERT_EQ(service_.Heads(RequestKind::Priming).size(), 1U);
  service_.ForgetHeads();
}

void ProgramFixture::TearDown() {
  kelvaro::testing::MainWindowUnderTest::Close();
  ::unsetenv("http_proxy");
}

void ProgramFixture::SetProxy(const std::string& url) {
  ::setenv("http_proxy", url.c_str(), 1);
}

void ProgramFixture::SetNumber(const QString& text) {
  edit_->selectAll();
  edit_->setText(text);
}

void ProgramFixture::TypeNumber(const QString& text) {
  edit_->clear();
  edit_->setFocus();
  kelvaro::testing::TypeText(edit_, text);
}

Text ProgramFixture::NumberText() const {
  return static_cast<platform::WindowWidget*>(window_)->handle().ControlText(kNumberEdit);
}

std::string ProgramFixture::ClickQuery() {
  QTest::mouseClick(button_, Qt::LeftButton);
  return LabelText();
}

std::string ProgramFixture::LabelText() const {
  return Utf8(static_cast<platform::WindowWidget*>(window_)->handle().ControlText(kResultLabel));
}

void ProgramFixture::ExpectGoodQueryStillWorks() {
  service_.ScriptGoodAnswers();
  SetNumber("13800138000");
  EXPECT_EQ(ClickQuery(), kGoodLine) << "the query after the hostile one";
}

}  // namespace kelvaro::robustness
