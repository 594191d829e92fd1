#pragma once
// A real TLS server on 127.0.0.1 for client tests. Its certificate is made at
// test time and written to ca_file(); clients trust it through their test-only
// CA setting, never by switching verification off.

#include <httplib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mw::test {

struct RecordedRequest {
  std::string method;
  std::string target;  // raw request target, path and query as sent
  std::string path;    // decoded path
  httplib::Headers headers;
  std::string body;
};

class MockHttpsServer {
 public:
  MockHttpsServer();
  ~MockHttpsServer();
  MockHttpsServer(const MockHttpsServer&) = delete;
  MockHttpsServer& operator=(const MockHttpsServer&) = delete;

  // Register handlers before start().
  httplib::Server& routes() { return *server_; }
  void start();
  void stop();

  int port() const { return port_; }
  std::string base_url() const;  // "https://127.0.0.1:PORT"
  const std::filesystem::path& ca_file() const { return cert_path_; }

  std::vector<RecordedRequest> requests() const;

 private:
  std::filesystem::path dir_;
  std::filesystem::path cert_path_;
  std::filesystem::path key_path_;
  std::unique_ptr<httplib::SSLServer> server_;
  std::thread thread_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<RecordedRequest> requests_;
};

// Writes a self-signed certificate for 127.0.0.1 and localhost and its key.
void make_self_signed_certificate(const std::filesystem::path& cert_path, const std::filesystem::path& key_path);

}  // namespace mw::test
