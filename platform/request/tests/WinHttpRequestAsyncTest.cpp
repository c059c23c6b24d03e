// The request object: asynchronous requests.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "platform/request/tests/RawServer.h"
#include "platform/request/tests/WinHttpRequestFixture.h"

namespace kelvaro::platform::testing {
namespace {

class WinHttpRequestAsyncTest : public WinHttpRequestTest {
 protected:
  ~WinHttpRequestAsyncTest() override {
    if (!releasedYet_) Release();  // lets the server's handlers end
  }
  void Release() {
    releasedYet_ = true;
    release_.set_value();
  }
  // Lets the request move until the server has received `count` requests.
  void DriveUntilRecorded(std::size_t count) {
    for (int i = 0; i < 500 && server_.Recorded().size() < count; ++i) {
      CallBool(request_, "WaitForResponse", {0.01});
    }
    ASSERT_EQ(server_.Recorded().size(), count);
  }

  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  bool releasedYet_ = false;
  // Answers each request only once the test releases it.
  RawServer server_{[this](int socket, RawServer& s) {
    s.Record(ReadRequest(socket));
    released_.wait();
    WriteAll(socket, kOkResponse);
  }};
};

TEST_F(WinHttpRequestAsyncTest, SendReturnsAtOnceAndWaitForResponseReportsCompletion) {
  Open(Text(server_.Url("/")), "GET", true);
  Send();
  ExpectSuccess();
  EXPECT_FALSE(CallBool(request_, "WaitForResponse", {0.05}));
  ExpectSuccess();
  DriveUntilRecorded(1);
  EXPECT_EQ(GetInt32(request_, "Status"), 0);
  ExpectRaised(winhttp::kPending);
  CallMethod(request_, "Send");
  ExpectRaised(winhttp::kIncorrectHandleState);
  Release();
  EXPECT_TRUE(CallBool(request_, "WaitForResponse"));
  ExpectSuccess();
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
  EXPECT_EQ(GetText(request_, "ResponseText"), Text("ok"));
  EXPECT_TRUE(CallBool(request_, "WaitForResponse", {0}));
}

TEST_F(WinHttpRequestAsyncTest, AbortCancelsAndTheRequestCanBeSentAgain) {
  Open(Text(server_.Url("/")), "GET", true);
  Send();
  DriveUntilRecorded(1);
  CallMethod(request_, "Abort");
  ExpectSuccess();
  EXPECT_EQ(GetInt32(request_, "Status"), 0);
  ExpectRaised(winhttp::kIncorrectHandleState);
  Release();
  Send();
  ExpectSuccess();
  EXPECT_TRUE(CallBool(request_, "WaitForResponse", {-1}));
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
  EXPECT_EQ(server_.Accepted(), 2);
}

TEST_F(WinHttpRequestTest, AsynchronousFailureIsRaisedByWaitForResponse) {
  Open(Text("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/"), "GET", true);
  Send();
  ExpectSuccess();
  EXPECT_FALSE(CallBool(request_, "WaitForResponse", {5}));
  ExpectRaised(winhttp::kCannotConnect);
  EXPECT_FALSE(CallBool(request_, "WaitForResponse", {5}));
  ExpectRaised(winhttp::kIncorrectHandleState);
}

}  // namespace
}  // namespace kelvaro::platform::testing
