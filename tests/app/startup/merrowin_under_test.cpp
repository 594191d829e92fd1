// The program as the end-to-end tests start it: the same run, with the remote
// services pointed at the test's mock servers, their test certificate
// trusted, and (MW_TEST_DEADLINE_MS) every remote call's deadline made short
// enough for a test to pass it. The shipped program has no such switch.
#include <chrono>
#include <cstdlib>
#include <string>

#include "app/startup/program.h"
#include "integrations/http/deadlines.h"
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
  if (const char* ms = env("MW_TEST_DEADLINE_MS")) {
    const std::chrono::milliseconds deadline(std::stoll(ms));
    mw::remote::set_test_deadlines(deadline, deadline, deadline);
  }
  mw::run_program(argc, argv);
}
