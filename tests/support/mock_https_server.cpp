/*
 * Runs an httplib TLS server on a background thread, with a certificate made for each instance in
 * its own temporary directory. The constructor already builds the server, so routes can be
 * registered before start() binds a port and begins listening. A logger copies each request into a
 * list guarded by a mutex, because it runs on the server's threads while the test reads requests()
 * from its own.
 */
#include "tests/support/mock_https_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace mw::test {
namespace {

// The certificate is passed as both issuer and subject because it signs itself. X509_add_ext
// stores a copy, so the extension is freed here.
void add_ext(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("certificate extension failed");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

}  // namespace

void make_self_signed_certificate(const std::filesystem::path& cert_path, const std::filesystem::path& key_path) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("key generation failed");
  X509* cert = X509_new();
  // The version field counts from zero: 2 means X.509 v3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Validity starts an hour in the past, so a small clock difference does not make the certificate
  // "not yet valid".
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7 * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  add_ext(cert, NID_basic_constraints, "critical,CA:TRUE");
  // A client that connects by address checks it against the IP entry here, so base_url() depends
  // on it.
  add_ext(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  add_ext(cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
  // The signature covers everything set above, so signing has to come last.
  X509_sign(cert, key, EVP_sha256());

  FILE* f = std::fopen(cert_path.c_str(), "wb");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen(key_path.c_str(), "wb");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
}

MockHttpsServer::MockHttpsServer() {
  // mkdtemp overwrites the six X characters in place, hence the writable string.
  std::string templ = (std::filesystem::temp_directory_path() / "mw-https.XXXXXX").string();
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = templ;
  cert_path_ = dir_ / "cert.pem";
  key_path_ = dir_ / "key.pem";
  make_self_signed_certificate(cert_path_, key_path_);
  server_ = std::make_unique<httplib::SSLServer>(cert_path_.c_str(), key_path_.c_str());
  server_->set_logger([this](const httplib::Request& req, const httplib::Response&) {
    std::lock_guard lock(mutex_);
    requests_.push_back({req.method, req.target, req.path, req.headers, req.body});
  });
}

MockHttpsServer::~MockHttpsServer() {
  stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void MockHttpsServer::start() {
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("mock server could not bind");
  // The port is already bound, so base_url() is valid from here on. The loop below keeps start()
  // from returning before the server is running.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void MockHttpsServer::stop() {
  // Makes stop() harmless when called twice or without start(), which the destructor relies on.
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

std::string MockHttpsServer::base_url() const { return "https://127.0.0.1:" + std::to_string(port_); }

std::vector<RecordedRequest> MockHttpsServer::requests() const {
  // The copy is made under the lock, so the caller's list does not change as more requests arrive.
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace mw::test
