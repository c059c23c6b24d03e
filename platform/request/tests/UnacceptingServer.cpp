#include "platform/request/tests/UnacceptingServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace kelvaro::platform::testing {

UnacceptingServer::UnacceptingServer() {
  // The listener's backlog is 0: a few connections fill its queue.
  for (int i = 0; i < 3; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(server_.port()));
    // Non-blocking: the connection is under way or queued, and either way takes a place in the
    // backlog; what connect() says of it does not matter.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API's sockaddr.
    static_cast<void>(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address));
    fillers_.push_back(fd);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

UnacceptingServer::~UnacceptingServer() {
  for (const int fd : fillers_) ::close(fd);
}

}  // namespace kelvaro::platform::testing
