// RawServer over Winsock, for the tests that run on Windows (the same interface as the Linux
// server in ../RawServer.cpp). Socket handles travel as int, as the interface has them; Winsock
// handles are small numbers in practice. The acceptor is woken for shutdown by closing the
// listening socket.
#include "platform/request/tests/RawServer.h"

// First: the Windows headers below need its settings.
#include "text/win32/Win32Headers.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>

namespace kelvaro::platform::testing {

namespace {

SOCKET ToSocket(int socket) {
  return static_cast<SOCKET>(socket);
}

void StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

int ListenOnLoopback(int backlog, int* port) {
  StartWinsock();
  const SOCKET fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (fd == INVALID_SOCKET) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes a sockaddr.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, backlog) != 0) {
    ::closesocket(fd);
    throw std::runtime_error("bind/listen failed");
  }
  int length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
  *port = ntohs(address.sin_port);
  return static_cast<int>(fd);
}

std::size_t ContentLength(std::string_view head) {
  std::string lower(head);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  const std::size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return static_cast<std::size_t>(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

int Receive(int socket, char* buffer, std::size_t size) {
  return ::recv(ToSocket(socket), buffer, static_cast<int>(size), 0);
}

}  // namespace

RawServer::RawServer(Handler handler, bool accepting) : handler_(std::move(handler)) {
  listener_ = ListenOnLoopback(accepting ? 64 : 0, &port_);
  if (accepting) acceptor_ = std::thread([this] { AcceptLoop(); });
}

RawServer::~RawServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    for (const int fd : liveSockets_) ::shutdown(ToSocket(fd), SD_BOTH);
  }
  changed_.notify_all();
  ::closesocket(ToSocket(listener_));  // wakes the acceptor
  if (acceptor_.joinable()) acceptor_.join();
  for (std::thread& worker : workers_) worker.join();
}

std::string RawServer::Url(std::string_view pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

void RawServer::AcceptLoop() {
  for (;;) {
    const SOCKET accepted = ::accept(ToSocket(listener_), nullptr, nullptr);
    std::lock_guard lock(mutex_);
    if (accepted == INVALID_SOCKET || stopping_) {
      if (accepted != INVALID_SOCKET) ::closesocket(accepted);
      if (stopping_) return;
      continue;
    }
    const int fd = static_cast<int>(accepted);
    ++accepted_;
    liveSockets_.push_back(fd);
    workers_.emplace_back([this, fd] {
      handler_(fd, *this);
      std::lock_guard innerLock(mutex_);
      const auto live = std::find(liveSockets_.begin(), liveSockets_.end(), fd);
      if (live != liveSockets_.end()) {
        liveSockets_.erase(live);
        ::closesocket(ToSocket(fd));
      }
      changed_.notify_all();
    });
  }
}

void RawServer::WaitUntilStopping() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopping_; });
}

void RawServer::Record(std::string bytes) {
  {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(bytes));
  }
  changed_.notify_all();
}

std::vector<std::string> RawServer::Recorded() {
  std::lock_guard lock(mutex_);
  return records_;
}

std::vector<std::string> RawServer::WaitForRecords(std::size_t count, int limit) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::seconds(limit),
                    [&] { return records_.size() >= count || stopping_; });
  return records_;
}

int RawServer::Accepted() {
  std::lock_guard lock(mutex_);
  return accepted_;
}

RawServer::Handler AnswerWith(std::string response) {
  return [response = std::move(response)](int socket, RawServer& server) {
    server.Record(ReadRequest(socket));
    WriteAll(socket, response);
  };
}

std::string ReadRequestHead(int socket) {
  std::string bytes;
  char buffer[4096];
  while (bytes.find("\r\n\r\n") == std::string::npos) {
    const int got = Receive(socket, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

std::string ReadRequest(int socket) {
  std::string bytes = ReadRequestHead(socket);
  const std::size_t headEnd = bytes.find("\r\n\r\n");
  if (headEnd == std::string::npos) return bytes;
  const std::size_t total = headEnd + 4 + ContentLength(bytes.substr(0, headEnd + 2));
  std::string buffer(65536, '\0');
  while (bytes.size() < total) {
    const int got = Receive(socket, buffer.data(), buffer.size());
    if (got <= 0) break;
    bytes.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return bytes;
}

bool WriteAll(int socket, std::string_view bytes) {
  while (!bytes.empty()) {
    const int sent = ::send(ToSocket(socket), bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string ReadUntilClosed(int socket) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const int got = Receive(socket, buffer, sizeof buffer);
    if (got <= 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
}

void ResetConnection(int socket) {
  linger option{1, 0};
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): Winsock takes the option as chars.
  ::setsockopt(ToSocket(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&option),
               sizeof option);
}

int UnusedLoopbackPort() {
  int port = 0;
  const int fd = ListenOnLoopback(1, &port);
  ::closesocket(ToSocket(fd));
  return port;
}

}  // namespace kelvaro::platform::testing
