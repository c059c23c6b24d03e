#include "app/tests/MainWindowUnderTest.h"

#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "app/SharedClient.h"
#include "platform/PlatformClasses.h"
#include "platform/gui/Window.h"
#include "platform/gui/tests/GuiTestSupport.h"

namespace kelvaro::testing {

bool MainWindowUnderTest::Open() {
  platform::RegisterPlatformClasses();
  platform::CreateOwnerWindow();
  CreateSharedClient();
  if (!platform::LoadWindow(MainWindowDefinition(), /*modal=*/false)) {
    ADD_FAILURE() << "MainWindow could not be loaded";
    return false;
  }
  window = FindWindow("MainWindow");
  if (window == nullptr) {
    ADD_FAILURE() << "no window named MainWindow";
    return false;
  }
  numberEdit = FindControl<QLineEdit>(window, Text(kNumberEdit));
  queryButton = FindControl<QPushButton>(window, Text(kQueryButton));
  resultLabel = FindControl<QLabel>(window, Text(kResultLabel));
  if (numberEdit == nullptr || queryButton == nullptr || resultLabel == nullptr) {
    ADD_FAILURE() << "MainWindow lacks its edit box, button or result label";
    return false;
  }
  return true;
}

void MainWindowUnderTest::Close() {
  DestroyAllWindows();
  DestroySharedClient();
}

}  // namespace kelvaro::testing
