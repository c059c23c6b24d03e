#include "app/tests/AppTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include "http/tests/RecordingRequest.h"
#include "platform/ProgIds.h"
#include "platform/gui/tests/GuiTestSupport.h"
#include "text/CodePage.h"

namespace kelvaro::testing {

std::vector<std::string>& EventLog() {
  static std::vector<std::string> log;
  return log;
}

RecordingRequestClass::RecordingRequestClass() {
  platform::RegisterClass(platform::kWinHttpRequestProgId, [] {
    auto request = std::make_shared<RecordingRequest>();
    request->Observe([](const std::string& event) {
      if (event == "released") {
        EventLog().push_back("request released");
        return;
      }
      const QWidget* window = FindWindow(QStringLiteral("MainWindow"));
      EventLog().push_back(
          event + (window != nullptr && window->isVisible() ? " while shown" : " while hidden"));
    });
    return request;
  });
}

RecordingRequestClass::~RecordingRequestClass() {
  platform::UnregisterClass(platform::kWinHttpRequestProgId);
}

PopupWatcher::PopupWatcher() {
  qApp->installEventFilter(this);
}

PopupWatcher::~PopupWatcher() {
  qApp->removeEventFilter(this);
}

bool PopupWatcher::eventFilter(QObject* watched, QEvent* event) {
  auto* menu = qobject_cast<QMenu*>(watched);
  if (menu == nullptr || event->type() != QEvent::Show) return false;
  Popup popup;
  for (const QAction* action : menu->actions()) popup.items.push_back(action->text().toStdString());
  popup.geometry = menu->geometry();
  popups_.push_back(popup);
  std::string answer;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.erase(answers_.begin());
  }
  // Answer from inside the popup's own event loop, as a person would once it is on screen.
  QMetaObject::invokeMethod(
      menu,
      [menu, answer] {
        for (QAction* action : menu->actions()) {
          if (!answer.empty() && action->text().toStdString() == answer) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
          }
        }
        QTest::keyClick(menu, Qt::Key_Escape);
      },
      Qt::QueuedConnection);
  return false;
}

}  // namespace kelvaro::testing
