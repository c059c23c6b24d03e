// The request object: failures.
#include <gtest/gtest.h>

#include <string>

#include "platform/request/tests/LoopbackHttpServer.h"
#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/WinHttpRequestFixture.h"

namespace kelvaro::platform::testing {
namespace {

TEST_F(WinHttpRequestTest, NetworkFailuresRaiseTheirNumbers) {
  const int refusedPort = UnusedLoopbackPort();
  Open(Text("http://127.0.0.1:" + std::to_string(refusedPort) + "/"));
  Send();
  ExpectRaised(winhttp::kCannotConnect);
  EXPECT_EQ(GetInt32(request_, "Status"), 0);
  ExpectRaised(winhttp::kIncorrectHandleState);

  RawServer reset([](int socket, RawServer&) {
    ReadRequest(socket);
    WriteAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 50000\r\n\r\n" + std::string(500, 'r'));
    ResetConnection(socket);
  });
  Open(Text(reset.Url("/")));
  Send();
  ExpectRaised(winhttp::kConnectionError);
}

TEST_F(WinHttpRequestTest, SetTimeoutsInMillisecondsEndsAStalledAnswer) {
  RawServer server([](int socket, RawServer& s) {
    ReadRequest(socket);
    s.WaitUntilStopping();
  });
  CallMethod(request_, "SetTimeouts", {0, 0, 0, 150});
  Open(Text(server.Url("/")));
  Send();
  ExpectRaised(winhttp::kTimeout);
}

TEST_F(WinHttpRequestTest, BodyPastSixtyFourMebibytesFailsTheRequest) {
  // Chunked, so that nothing announces the size and only the cap stops the reading.
  RawServer server([](int socket, RawServer&) {
    ReadRequest(socket);
    WriteAll(socket, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "100000\r\n" + std::string(0x100000, 'z') + "\r\n";
    for (int i = 0; i < 65; ++i) {
      if (!WriteAll(socket, chunk)) return;
    }
    WriteAll(socket, "0\r\n\r\n");
  });
  Open(Text(server.Url("/")));
  Send();
  ExpectRaised(winhttp::kResponseOverflow);
  EXPECT_TRUE(GetVariant(request_, "ResponseBody").IsEmpty());
}

TEST_F(WinHttpRequestTest, CredentialsAnswerTheServersChallenge) {
  LoopbackHttpServer server([](httplib::Server& s) {
    s.Get("/private", [](const httplib::Request& request, httplib::Response& response) {
      if (request.get_header_value("Authorization") == "Basic dXNlcjpwYXNz") {  // user:pass
        response.set_content("inside", "text/plain");
      } else {
        response.status = 401;
        response.set_header("WWW-Authenticate", "Basic realm=\"kelvaro\"");
      }
    });
  });
  Fetch(Text(server.Url("/private")));
  EXPECT_EQ(GetInt32(request_, "Status"), 401);
  Open(Text(server.Url("/private")));
  CallMethod(request_, "SetCredentials", {"user", "pass", 0});
  Send();
  ExpectSuccess();
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
  // Open forgets the credentials.
  Fetch(Text(server.Url("/private")));
  EXPECT_EQ(GetInt32(request_, "Status"), 401);
}

}  // namespace
}  // namespace kelvaro::platform::testing
