// MainWindow as the program opens it, off screen and not modal, for tests that drive its controls
// over the real request and stream objects: the platform classes registered, the owner window and
// SharedClient created, MainWindow loaded (its creation handler sends the priming request) and its
// controls found by name.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace kelvaro::testing {

struct MainWindowUnderTest {
  QWidget* window = nullptr;
  QLineEdit* numberEdit = nullptr;     // 编辑框1
  QPushButton* queryButton = nullptr;  // 按钮1
  QLabel* resultLabel = nullptr;       // 标签3

  // Opens MainWindow and finds its controls. False, with a test failure recorded, when the window
  // cannot be loaded or a control is missing.
  [[nodiscard]] bool Open();
  // Destroys every window and SharedClient.
  static void Close();
};

}  // namespace kelvaro::testing
