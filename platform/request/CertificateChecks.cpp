#include "platform/request/CertificateChecks.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace kelvaro::platform {

namespace {

// Where a chain check finds the request's CertificateChecks.
int ChecksIndex() {
  static const int index = X509_STORE_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return index;
}

bool Waived(int error, const CertificateChecks& checks) {
  switch (error) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
      return checks.ignoreUnknownAuthority;
    case X509_V_ERR_INVALID_PURPOSE:
      return checks.ignoreWrongUsage;
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return checks.ignoreInvalidDate;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return checks.ignoreInvalidName;
    default:
      return false;
  }
}

// Called by OpenSSL for every fault it finds while checking the chain. A waived fault is cleared,
// so that the check goes on and its result (which libcurl reads again) stays "OK" unless a fault
// that is not waived follows.
int OnChainFault(int ok, X509_STORE_CTX* store) {
  if (ok == 1) return 1;
  const auto* checks =
      static_cast<const CertificateChecks*>(X509_STORE_CTX_get_ex_data(store, ChecksIndex()));
  if (checks == nullptr || !Waived(X509_STORE_CTX_get_error(store), *checks)) return 0;
  X509_STORE_CTX_set_error(store, X509_V_OK);
  return 1;
}

int CheckChain(X509_STORE_CTX* store, void* checks) {
  if (X509_STORE_CTX_set_ex_data(store, ChecksIndex(), checks) != 1) return 0;
  X509_STORE_CTX_set_verify_cb(store, OnChainFault);
  return X509_verify_cert(store) == 1 ? 1 : 0;
}

CURLcode OnSslContext(CURL*, void* sslContext, void* checks) {
  SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(sslContext), CheckChain, checks);
  return CURLE_OK;
}

}  // namespace

bool ConfigureCertificateChecks(CURL* easy, const CertificateChecks& checks) {
  bool ok = true;
  auto set = [&](CURLoption option, auto value) {
    ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
  };
  set(CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
  set(CURLOPT_SSL_CTX_DATA, const_cast<void*>(static_cast<const void*>(&checks)));
  const bool lax = checks.WaivesAny();
  set(CURLOPT_FORBID_REUSE, lax ? 1L : 0L);
  set(CURLOPT_SSL_SESSIONID_CACHE, lax ? 0L : 1L);
  // The easy handle serves one request after another: the built-in file comes back when a
  // request names none.
  char* builtIn = nullptr;
  curl_easy_getinfo(easy, CURLINFO_CAINFO, &builtIn);
  set(CURLOPT_CAINFO, checks.authoritiesFile.empty() ? builtIn : checks.authoritiesFile.c_str());
  return ok;
}

}  // namespace kelvaro::platform
