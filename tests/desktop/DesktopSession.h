// A throw-away desktop for tests that run the installed or built program as a user would: a
// private D-Bus session bus, an X server (Xvfb) and the program as a child process, all ended when
// the session goes. Waits poll a condition with the event loop running, within a time limit.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kelvaro::testing {

using namespace std::chrono_literals;

inline constexpr std::chrono::milliseconds kWaitLimit = 20s;

// Runs `condition` until it holds, processing events between tries, for at most `limit`.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = kWaitLimit);

// The first of `tools` that is not on PATH, if any.
std::optional<QString> MissingTool(const QStringList& tools);

// Runs a tool to its end: its standard output, or std::nullopt when it failed or took too long.
std::optional<QString> RunTool(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment = {});

// A child process, ended with SIGTERM (SIGKILL after a while) when destroyed.
class Child {
 public:
  Child(const QString& program, const QStringList& arguments,
        const QProcessEnvironment& environment);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  QProcess& process() { return process_; }
  qint64 pid() const { return process_.processId(); }
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  // Waits for the end; the exit status, or std::nullopt when it did not end normally in time.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit = kWaitLimit);
  // Everything the process wrote to stderr so far.
  QString ErrorOutput();

 private:
  QProcess process_;
  QByteArray errorOutput_;
};

class DesktopSession {
 public:
  DesktopSession();
  ~DesktopSession();

  // Starts the private session bus; false (with `why`) when it cannot.
  bool StartBus(QString& why);
  // Starts Xvfb on a free display; false (with `why`) when it cannot.
  bool StartX(QString& why);

  const QString& busAddress() const { return busAddress_; }
  const QString& display() const { return display_; }
  const QString& folder() const { return folder_; }
  // The environment a program of the session gets: the bus and display (when started), a runtime
  // folder of its own, no Wayland display, and the lookup service's traffic sent to a loopback
  // port where nothing listens, so that nothing leaves the machine.
  QProcessEnvironment Environment() const;

  // Windows of process `pid` that are mapped and viewable, by X11 id.
  QStringList VisibleWindows(qint64 pid) const;
  QString WindowName(const QString& windowId) const;
  // Presses keys through the X server (xdotool key).
  bool PressKeys(const QStringList& keys) const;

 private:
  QString folder_;
  std::vector<std::unique_ptr<Child>> services_;
  QString busAddress_;
  QString display_;
  int refusingPort_ = 9;
};

}  // namespace kelvaro::testing
