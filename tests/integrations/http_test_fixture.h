#pragma once
// A mock HTTPS server with the remote clients pointed at it: the Shopify admin
// base is "<server>/{slug}" (so the slug shows in the request path), the
// Discord API is "<server>" and the Discord CDN "<server>/cdn".

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "tests/support/mock_https_server.h"

namespace mw::test {

class RemoteTest : public ::testing::Test {
 protected:
  // Call after registering the routes.
  void start() {
    server.start();
    http::set_test_ca_bundle(server.ca_file());
    http::set_service_endpoints({
        .shopify_admin = server.base_url() + "/{slug}",
        .discord_api = server.base_url(),
        .discord_cdn = server.base_url() + "/cdn",
    });
  }

  void TearDown() override {
    http::set_test_ca_bundle({});
    http::set_service_endpoints({});
  }

  // The server records a request just after answering it, so wait briefly
  // for `count` of them.
  std::vector<RecordedRequest> requests(size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto got = server.requests();
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      got = server.requests();
    }
    return got;
  }

  MockHttpsServer server;
};

inline void answer_json(httplib::Response& res, const std::string& body, int status = 200) {
  res.status = status;
  res.set_content(body, "application/json");
}

}  // namespace mw::test
