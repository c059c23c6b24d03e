// The request object: HTTPS.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/request/tests/LoopbackHttpServer.h"
#include "platform/request/tests/TestAuthority.h"
#include "platform/request/tests/TestCertificate.h"
#include "platform/request/tests/WinHttpRequestFixture.h"

namespace kelvaro::platform::testing {
namespace {

using enum RequestOption;

class WinHttpRequestTlsTest : public WinHttpRequestTest {
 protected:
  TestCertificate certificate_{"IP:127.0.0.1"};
  LoopbackHttpServer plain_{[](httplib::Server& s) {
    s.Get("/plain", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("plain", "text/plain");
    });
  }};
  LoopbackHttpServer secure_{
      certificate_.certificateFile(), certificate_.keyFile(), [this](httplib::Server& s) {
        s.Get("/hello", [](const httplib::Request&, httplib::Response& response) {
          response.set_content("secure", "text/plain");
        });
        const std::string downgrade = plain_.Url("/plain");
        s.Get("/down", [downgrade](const httplib::Request&, httplib::Response& response) {
          response.set_redirect(downgrade, 302);
        });
      }};
};

TEST_F(WinHttpRequestTlsTest, UntrustedCertificateFailsUnlessItsErrorsAreIgnored) {
  TestCertificate otherName("DNS:localhost");
  LoopbackHttpServer misnamed(otherName.certificateFile(), otherName.keyFile(),
                              [](httplib::Server& s) {
                                s.Get("/hello", [](const httplib::Request&, httplib::Response& r) {
                                  r.set_content("misnamed", "text/plain");
                                });
                              });
  struct Case {
    const char* name;
    const LoopbackHttpServer* server;
    std::int32_t ignoreFlags;
    std::int32_t error;
  };
  const Case cases[] = {
      {"unknown authority", &secure_, 0, winhttp::kSecureFailure},
      {"unknown authority ignored", &secure_, 0x0100, 0},
      {"all ignored", &secure_, 0x3300, 0},
      {"wrong name, authority ignored", &misnamed, 0x0100, winhttp::kSecureFailure},
      // 0x2000 is the date: it must not waive the name check.
      {"wrong name, authority and date ignored", &misnamed, 0x2100, winhttp::kSecureFailure},
      {"wrong name ignored too", &misnamed, 0x1100, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PutProperty(request_, "Option", {OptionIndex(SslErrorIgnoreFlags)}, c.ignoreFlags);
    Open(Text(c.server->Url("/hello")));
    Send();
    if (c.error == 0) {
      ExpectSuccess();
      EXPECT_EQ(GetInt32(request_, "Status"), 200);
    } else {
      ExpectRaised(c.error);
    }
  }
}

// Servers whose certificates have exactly one fault each, under an authority the request object
// is told to trust.
class WinHttpRequestCertificateTest : public WinHttpRequestTest {
 protected:
  struct Faulty {
    const char* fault;
    std::int32_t ownFlag;  // the SslErrorIgnoreFlags bit that waives it; 0: a sound certificate
    std::unique_ptr<LoopbackHttpServer> server;
  };

  void SetUp() override {
    WinHttpRequestTest::SetUp();
    WinHttpRequest* object = request_.As<WinHttpRequest>();
    ASSERT_NE(object, nullptr);
    object->SetCertificateAuthorities(authority_.certificateFile());
    using Shape = TestAuthority::Shape;
    Shape sound;
    Shape wrongName;
    wrongName.subjectAltName = "DNS:elsewhere.kelvaro.invalid";
    Shape expired;
    expired.validFromSeconds = -7200;
    expired.validUntilSeconds = -3600;
    Shape notYetValid;
    notYetValid.validFromSeconds = 3600;
    notYetValid.validUntilSeconds = 7200;
    Shape wrongUsage;
    wrongUsage.extendedKeyUsage = "clientAuth";
    Add("none", 0, authority_.Issue("sound", sound));
    Add("unknown authority", 0x0100, stranger_.Issue("stranger", sound));
    Add("wrong usage", 0x0200, authority_.Issue("usage", wrongUsage));
    Add("wrong name", 0x1000, authority_.Issue("name", wrongName));
    Add("expired", 0x2000, authority_.Issue("expired", expired));
    Add("not yet valid", 0x2000, authority_.Issue("early", notYetValid));
  }

  void Add(const char* fault, std::int32_t ownFlag, const TestAuthority::Issued& issued) {
    servers_.push_back({fault, ownFlag,
                        std::make_unique<LoopbackHttpServer>(
                            issued.certificateFile, issued.keyFile, [](httplib::Server& s) {
                              s.Get("/hello",
                                    [](const httplib::Request&, httplib::Response& response) {
                                      response.set_content("secure", "text/plain");
                                    });
                            })});
  }

  TestAuthority authority_;
  TestAuthority stranger_;  // never trusted
  std::vector<Faulty> servers_;
};

TEST_F(WinHttpRequestCertificateTest, EachIgnoreFlagWaivesItsOwnFaultAndNothingElse) {
  const std::int32_t flagSets[] = {
      0,      0x0100, 0x0200, 0x1000, 0x2000,  // each alone
      0x3200, 0x3100, 0x2300, 0x1300,          // all but one
      0x1100, 0x2100, 0x0300, 0x3000,          // pairs
      0x3300,                                  // all
  };
  for (const Faulty& server : servers_) {
    // Strict and lax requests alternate on the same server: a connection that let a fault pass
    // must not serve a later, stricter request.
    for (const std::int32_t flags : flagSets) {
      SCOPED_TRACE(std::string(server.fault) + ", flags " + std::to_string(flags));
      PutProperty(request_, "Option", {OptionIndex(SslErrorIgnoreFlags)}, flags);
      ExpectSuccess();
      Open(Text(server.server->Url("/hello")));
      Send();
      const bool waived = server.ownFlag == 0 || (flags & server.ownFlag) != 0;
      if (waived) {
        ExpectSuccess();
        EXPECT_EQ(GetText(request_, "ResponseText"), Text("secure"));
      } else {
        ExpectRaised(winhttp::kSecureFailure);
      }
    }
  }
}

TEST_F(WinHttpRequestTlsTest, RedirectFromHttpsToHttpIsFollowedOnlyWhenEnabled) {
  PutProperty(request_, "Option", {OptionIndex(SslErrorIgnoreFlags)}, 0x3300);
  Fetch(Text(secure_.Url("/down")));
  EXPECT_EQ(GetInt32(request_, "Status"), 302);
  EXPECT_EQ(CallText(request_, "GetResponseHeader", {"Location"}), Text(plain_.Url("/plain")));
  PutProperty(request_, "Option", {OptionIndex(EnableHttpsToHttpRedirects)}, true);
  Fetch(Text(secure_.Url("/down")));
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
  EXPECT_EQ(GetText(request_, "ResponseText"), Text("plain"));
}

TEST_F(WinHttpRequestTlsTest, SecureProtocolsWithoutTlsFailEveryHttpsRequest) {
  PutProperty(request_, "Option", {OptionIndex(SslErrorIgnoreFlags)}, 0x3300);
  PutProperty(request_, "Option", {OptionIndex(SecureProtocols)},
              0x0008 | 0x0020);  // SSL 2 and 3 only
  Open(Text(secure_.Url("/hello")));
  Send();
  ExpectRaised(winhttp::kSecureFailure);
  PutProperty(request_, "Option", {OptionIndex(SecureProtocols)}, 0x0800 | 0x2000);
  Fetch(Text(secure_.Url("/hello")));
  EXPECT_EQ(GetText(request_, "ResponseText"), Text("secure"));
}

TEST_F(WinHttpRequestTlsTest, SecureProtocolsFlagsStandForTheirTlsVersions) {
  // The test server speaks TLS 1.2 and 1.3; the TLS library here refuses 1.0 and 1.1 anyway.
  PutProperty(request_, "Option", {OptionIndex(SslErrorIgnoreFlags)}, 0x3300);
  const std::pair<std::int32_t, bool> cases[] = {
      {0x0080, false},  // TLS 1.0
      {0x0200, false},  // TLS 1.1
      {0x0280, false},  // TLS 1.0 and 1.1
      {0x0800, true},   // TLS 1.2
      {0x2000, true},   // TLS 1.3
      {0x2A80, true},   // the default: TLS 1.0 to 1.3
  };
  for (const auto& [flags, reaches] : cases) {
    SCOPED_TRACE(flags);
    PutProperty(request_, "Option", {OptionIndex(SecureProtocols)}, flags);
    Open(Text(secure_.Url("/hello")));
    Send();
    if (reaches) {
      ExpectSuccess();
    } else {
      ExpectRaised(winhttp::kSecureFailure);
    }
  }
}

TEST_F(WinHttpRequestTlsTest, ClientCertificateIsAPemFile) {
  PutProperty(request_, "Option", {OptionIndex(SslErrorIgnoreFlags)}, 0x3300);
  CallMethod(request_, "SetClientCertificate", {Text(certificate_.combinedFile())});
  Fetch(Text(secure_.Url("/hello")));
  EXPECT_EQ(GetInt32(request_, "Status"), 200);
  CallMethod(request_, "SetClientCertificate", {"/nonexistent/kelvaro-client.pem"});
  Open(Text(secure_.Url("/hello")));
  Send();
  ExpectRaised(winhttp::kClientCertificateNeeded);
}

}  // namespace
}  // namespace kelvaro::platform::testing
