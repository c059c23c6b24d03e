// A certificate authority made for one test run, and server certificates issued by it, each with
// exactly the faults a test asks for. PEM files in a fresh temporary folder (removed again on
// destruction). A test trusts the authority by handing certificateFile() to the request object.
#pragma once

#include <memory>
#include <string>

namespace kelvaro::platform::testing {

class TestAuthority {
 public:
  // What an issued certificate looks like; the defaults make a sound certificate for a server
  // at 127.0.0.1.
  struct Shape {
    std::string subjectAltName = "IP:127.0.0.1";  // OpenSSL's notation
    long validFromSeconds = -3600;                // relative to now
    long validUntilSeconds = 24L * 3600;
    std::string extendedKeyUsage = "serverAuth";  // e.g. "clientAuth" for the wrong usage
  };
  struct Issued {
    std::string certificateFile;
    std::string keyFile;
  };

  TestAuthority();
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // The authority's own certificate.
  const std::string& certificateFile() const { return certificateFile_; }
  // A new key and a certificate for it signed by this authority; `name` names the files.
  Issued Issue(const std::string& name, const Shape& shape);

 private:
  struct Keys;
  std::string folder_;
  std::string certificateFile_;
  std::unique_ptr<Keys> keys_;
  long nextSerial_ = 2;
};

}  // namespace kelvaro::platform::testing
