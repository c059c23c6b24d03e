#include "platform/request/tests/TestAuthority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kelvaro::platform::testing {

namespace {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

void Require(bool condition, const char* what) {
  if (!condition) throw std::runtime_error(std::string("test authority: ") + what);
}

Key NewKey() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Require(key != nullptr, "key");
  return key;
}

void SetCommonName(X509_NAME* name, const std::string& commonName) {
  // OpenSSL takes the name's bytes as unsigned char.
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
  const auto* bytes = reinterpret_cast<const unsigned char*>(commonName.c_str());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, bytes, -1, -1, 0);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  Require(extension != nullptr, "extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

void WriteCertificate(const std::string& path, X509* certificate) {
  std::unique_ptr<std::FILE, FileClose> out(std::fopen(path.c_str(), "w"));
  Require(out && PEM_write_X509(out.get(), certificate) == 1, "write certificate");
}

void WriteKey(const std::string& path, EVP_PKEY* key) {
  std::unique_ptr<std::FILE, FileClose> out(std::fopen(path.c_str(), "w"));
  Require(out && PEM_write_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "write key");
}

}  // namespace

struct TestAuthority::Keys {
  Key key;
  Certificate certificate;
};

TestAuthority::TestAuthority() : keys_(std::make_unique<Keys>()) {
  char pattern[] = "/tmp/kelvaro-authority-XXXXXX";
  Require(::mkdtemp(pattern) != nullptr, "mkdtemp");
  folder_ = pattern;
  certificateFile_ = folder_ + "/authority.pem";

  keys_->key = NewKey();
  keys_->certificate.reset(X509_new());
  X509* certificate = keys_->certificate.get();
  Require(certificate != nullptr, "certificate");
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 24L * 3600);
  X509_set_pubkey(certificate, keys_->key.get());
  SetCommonName(X509_get_subject_name(certificate), "kelvaro test authority");
  X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
  AddExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(certificate, certificate, NID_subject_key_identifier, "hash");
  Require(X509_sign(certificate, keys_->key.get(), EVP_sha256()) > 0, "sign authority");
  WriteCertificate(certificateFile_, certificate);
}

TestAuthority::~TestAuthority() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

TestAuthority::Issued TestAuthority::Issue(const std::string& name, const Shape& shape) {
  const Key key = NewKey();
  const Certificate certificate(X509_new());
  Require(certificate != nullptr, "certificate");
  X509* issuer = keys_->certificate.get();
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), nextSerial_++);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), shape.validFromSeconds);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), shape.validUntilSeconds);
  X509_set_pubkey(certificate.get(), key.get());
  SetCommonName(X509_get_subject_name(certificate.get()), "kelvaro test " + name);
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(issuer));
  AddExtension(certificate.get(), issuer, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate.get(), issuer, NID_key_usage, "critical,digitalSignature");
  AddExtension(certificate.get(), issuer, NID_ext_key_usage, shape.extendedKeyUsage);
  AddExtension(certificate.get(), issuer, NID_subject_alt_name, shape.subjectAltName);
  AddExtension(certificate.get(), issuer, NID_authority_key_identifier, "keyid:always");
  Require(X509_sign(certificate.get(), keys_->key.get(), EVP_sha256()) > 0, "sign");

  Issued issued{folder_ + "/" + name + ".pem", folder_ + "/" + name + "-key.pem"};
  WriteCertificate(issued.certificateFile, certificate.get());
  WriteKey(issued.keyFile, key.get());
  return issued;
}

}  // namespace kelvaro::platform::testing
