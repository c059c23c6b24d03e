// The request object driven the way the HTTP client drives it: created by ProgID, called by
// member name through the call boundary with code page 936 texts. The fixture the request object's
// tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ProgIds.h"
#include "platform/automation/Automation.h"
#include "platform/request/RequestOption.h"
#include "platform/request/WinHttpErrors.h"
#include "platform/request/WinHttpRequest.h"
#include "platform/request/tests/RawServer.h"

namespace kelvaro::platform::testing {

// The first line of a recorded request.
inline std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

// The head of a recorded request without its request line, up to and including the empty line.
inline std::string HeaderLines(const std::string& request) {
  const std::size_t start = request.find("\r\n") + 2;
  return request.substr(start, request.find("\r\n\r\n") + 4 - start);
}

class WinHttpRequestTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RegisterWinHttpRequestClass(); }

  void SetUp() override {
    CoInitialize();
    request_ = CreateObjectByProgId(kWinHttpRequestProgId);
    ASSERT_FALSE(request_.IsEmpty());
    // The tests' traffic stays on loopback whatever proxy the environment names; the proxy tests
    // choose their setting themselves.
    CallMethod(request_, "SetProxy", {1});
  }
  void TearDown() override {
    request_.Clear();
    CoUninitialize();
  }

  void Open(const Text& url, const char* method = "GET", std::optional<bool> async = {}) {
    CallMethod(request_, "Open", {method, url, async});
    ExpectSuccess();
  }
  void Send(const Argument& body = kOmitted) { CallMethod(request_, "Send", {body}); }
  // Open, Send and expect success.
  void Fetch(const Text& url) {
    Open(url);
    Send();
    ExpectSuccess();
  }

  static void ExpectSuccess() {
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Success) << "raised " << LastCallException().code;
  }
  // The bare number, and the HRESULT form a caller of the platform object receives.
  static void ExpectRaised(std::int32_t code) {
    EXPECT_EQ(LastCallOutcome(), CallOutcome::Exception);
    EXPECT_EQ(LastCallException().code, code);
    EXPECT_EQ(LastCallException().hresult, winhttp::HResultOf(code));
  }

  ObjectRef request_;
};

}  // namespace kelvaro::platform::testing
