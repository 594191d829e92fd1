// The program as the end-to-end tests start it: the same run, with the remote
// services pointed at the test's mock servers and their test certificate
// trusted. The shipped program has no such switch.
#include <cstdlib>

#include "app/startup/program.h"
#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"

namespace {

const char* env(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* base = env("MW_TEST_SERVICES")) {
    const std::string url(base);
    mw::http::set_service_endpoints(
        {.shopify_admin = url + "/{slug}", .discord_api = url, .discord_cdn = url + "/cdn"});
  }
  if (const char* ca = env("MW_TEST_CA_BUNDLE")) mw::http::set_test_ca_bundle(ca);
  mw::run_program(argc, argv);
}
