// A loopback port where a connection attempt stalls: the socket listens but nothing accepts, and
// its listening queue is filled, so the kernel leaves further attempts hanging until the client's
// connect time-out ends them. For the connect time-out tests of the request layer and above.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/request/tests/RawServer.h"

namespace kelvaro::platform::testing {

class UnacceptingServer {
 public:
  // Listens and fills the queue; returns once the kernel has taken the filling connections.
  UnacceptingServer();
  // Closes the filling connections, then the listener.
  ~UnacceptingServer();
  UnacceptingServer(const UnacceptingServer&) = delete;
  UnacceptingServer& operator=(const UnacceptingServer&) = delete;

  int port() const { return server_.port(); }
  std::string Url(std::string_view pathAndQuery = "/") const { return server_.Url(pathAndQuery); }

 private:
  RawServer server_{nullptr, /*accepting=*/false};
  std::vector<int> fillers_;
};

}  // namespace kelvaro::platform::testing
