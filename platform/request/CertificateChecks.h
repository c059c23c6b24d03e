// The checks an https request makes of the server's certificate, with the faults the request
// object's option SslErrorIgnoreFlags (RequestOption.h) lets pass one by one.
//
// The chain check is OpenSSL's, run with the request's trusted authorities; each fault it finds
// fails the handshake (kSecureFailure) unless the matching waiver is set, and a waiver lets only
// its own faults pass:
//  - ignoreUnknownAuthority: the chain leads to no trusted authority (unknown issuer, self-signed
//    certificate or root not trusted);
//  - ignoreWrongUsage: a certificate of the chain is not meant for a TLS server (its extended key
//    usage or purpose);
//  - ignoreInvalidDate: a certificate of the chain has expired or is not valid yet;
//  - ignoreInvalidName: the name check. libcurl makes it after the handshake unless
//    TransferRequest::verifyHost is false, which is what the request object sets for this
//    waiver; should the name be checked inside the chain check, its fault is waived here too.
// A fault of any other kind (bad signature, malformed certificate, ...) is never waived.
//
// A connection that let a fault pass is not kept for later requests, and its TLS session is not
// cached, so a later request with fewer waivers never rides on it.
#pragma once

#include <curl/curl.h>

#include <string>

namespace kelvaro::platform {

struct CertificateChecks {
  bool ignoreUnknownAuthority = false;
  bool ignoreWrongUsage = false;
  bool ignoreInvalidName = false;
  bool ignoreInvalidDate = false;
  // A PEM file of the authorities a chain must lead to; empty: the system's (libcurl's built-in
  // CA bundle and folder).
  std::string authoritiesFile;

  bool WaivesAny() const {
    return ignoreUnknownAuthority || ignoreWrongUsage || ignoreInvalidName || ignoreInvalidDate;
  }
};

// Sets `easy` up to check certificates by `checks` on its next transfer; `checks` must stay
// where it is until that transfer ends. False when libcurl refused an option.
bool ConfigureCertificateChecks(CURL* easy, const CertificateChecks& checks);

}  // namespace kelvaro::platform
