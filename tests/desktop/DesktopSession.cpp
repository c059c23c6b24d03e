#include "tests/desktop/DesktopSession.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

namespace kelvaro::testing {

namespace {

// A loopback port nobody listens on: bound once, then let go.
int RefusingPort() {
  const int socketFd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socketFd < 0) return 9;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 9;
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes a sockaddr.
  if (::bind(socketFd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
      ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  ::close(socketFd);
  return port;
}

// Reads the first line a service prints on stdout.
std::optional<QString> FirstLine(Child& child) {
  QString line;
  const bool got = WaitUntil([&] {
    if (!child.process().canReadLine()) return !child.Running();
    line = QString::fromUtf8(child.process().readLine()).trimmed();
    return true;
  });
  if (!got || line.isEmpty()) return std::nullopt;
  return line;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  QDeadlineTimer deadline(limit);
  while (true) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (condition()) return true;
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
}

std::optional<QString> MissingTool(const QStringList& tools) {
  for (const QString& tool : tools) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) return tool;
  }
  return std::nullopt;
}

std::optional<QString> RunTool(const QString& program, const QStringList& arguments,
                               const QProcessEnvironment& environment) {
  QProcess process;
  if (!environment.isEmpty()) process.setProcessEnvironment(environment);
  process.start(program, arguments);
  if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    process.kill();
    process.waitForFinished(1000);
    return std::nullopt;
  }
  return QString::fromUtf8(process.readAllStandardOutput());
}

Child::Child(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment) {
  process_.setProcessEnvironment(environment);
  process_.start(program, arguments);
  process_.waitForStarted(10000);
}

Child::~Child() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(3000)) {
    process_.kill();
    process_.waitForFinished(3000);
  }
}

std::optional<int> Child::WaitForExit(std::chrono::milliseconds limit) {
  if (!WaitUntil([this] { return !Running(); }, limit)) return std::nullopt;
  if (process_.exitStatus() != QProcess::NormalExit) return std::nullopt;
  return process_.exitCode();
}

QString Child::ErrorOutput() {
  errorOutput_ += process_.readAllStandardError();
  return QString::fromUtf8(errorOutput_);
}

DesktopSession::DesktopSession() : refusingPort_(RefusingPort()) {
  QTemporaryDir made(QDir::tempPath() + QStringLiteral("/kelvaro-desktop-XXXXXX"));
  made.setAutoRemove(false);
  folder_ = made.path();
  QDir(folder_).mkpath(QStringLiteral("runtime"));
  QFile::setPermissions(folder_ + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

DesktopSession::~DesktopSession() {
  while (!services_.empty()) services_.pop_back();  // last started, first ended
  QDir(folder_).removeRecursively();
}

bool DesktopSession::StartBus(QString& why) {
  if (const std::optional<QString> missing = MissingTool({QStringLiteral("dbus-daemon")})) {
    why = *missing + QStringLiteral(" is not installed");
    return false;
  }
  auto daemon =
      std::make_unique<Child>(QStringLiteral("dbus-daemon"),
                              QStringList{QStringLiteral("--session"), QStringLiteral("--nofork"),
                                          QStringLiteral("--print-address=1")},
                              QProcessEnvironment::systemEnvironment());
  const std::optional<QString> address = FirstLine(*daemon);
  if (!address) {
    why = QStringLiteral("dbus-daemon did not start: ") + daemon->ErrorOutput();
    return false;
  }
  busAddress_ = *address;
  services_.push_back(std::move(daemon));
  return true;
}

bool DesktopSession::StartX(QString& why) {
  if (const std::optional<QString> missing =
          MissingTool({QStringLiteral("Xvfb"), QStringLiteral("xdotool")})) {
    why = *missing + QStringLiteral(" is not installed");
    return false;
  }
  // A display number drawn from a wide range, not the lowest free one that -displayfd alone would
  // take: tests run side by side, and a server ending on a number just taken again can remove the
  // new server's socket (tests/support/x-display.sh says more). A number in use fails at once.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const QString display =
        QStringLiteral(":") + QString::number(1000 + QRandomGenerator::global()->bounded(30000));
    auto server = std::make_unique<Child>(
        QStringLiteral("Xvfb"),
        QStringList{display, QStringLiteral("-displayfd"), QStringLiteral("1"),
                    QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1024x768x24"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")},
        QProcessEnvironment::systemEnvironment());
    if (FirstLine(*server)) {
      display_ = display;
      services_.push_back(std::move(server));
      return true;
    }
    why = QStringLiteral("Xvfb did not start: ") + server->ErrorOutput();
  }
  return false;
}

QProcessEnvironment DesktopSession::Environment() const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
  environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  environment.remove(QStringLiteral("DISPLAY"));
  environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_ + QStringLiteral("/runtime"));
  if (!busAddress_.isEmpty()) {
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress_);
  }
  if (!display_.isEmpty()) {
    environment.insert(QStringLiteral("DISPLAY"), display_);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  }
  environment.insert(QStringLiteral("http_proxy"),
                     QStringLiteral("http://127.0.0.1:%1").arg(refusingPort_));
  environment.insert(QStringLiteral("no_proxy"), QString());
  environment.insert(QStringLiteral("NO_PROXY"), QString());
  return environment;
}

QStringList DesktopSession::VisibleWindows(qint64 pid) const {
  const std::optional<QString> found =
      RunTool(QStringLiteral("xdotool"),
              {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
               QString::number(pid)},
              Environment());
  if (!found) return {};  // xdotool fails when it finds nothing
  return found->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString DesktopSession::WindowName(const QString& windowId) const {
  return RunTool(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), windowId},
                 Environment())
      .value_or(QString())
      .trimmed();
}

bool DesktopSession::PressKeys(const QStringList& keys) const {
  QStringList arguments{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")};
  arguments += keys;
  return RunTool(QStringLiteral("xdotool"), arguments, Environment()).has_value();
}

}  // namespace kelvaro::testing
