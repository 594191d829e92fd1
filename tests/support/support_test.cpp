// Checks of the test support itself: the mock HTTPS server speaks real TLS
// that a verifying client accepts only through the test CA, and the keyring
// helper gives a working, private Secret Service.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>

#include "tests/support/mock_https_server.h"

namespace mw::test {
namespace {

// libcurl may deliver one body in several pieces, hence the append. Returning anything but the
// full byte count would abort the transfer.
size_t collect(char* data, size_t size, size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// Returns the transfer's result, not the HTTP status, so a 404 would also give CURLE_OK. An empty
// `ca_file` leaves libcurl's default trust store in place, and peer verification is on by default.
CURLcode get(const std::string& url, const std::string& ca_file, std::string& body) {
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
  if (!ca_file.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, ca_file.c_str());
  const CURLcode rc = curl_easy_perform(curl);
  curl_easy_cleanup(curl);
  return rc;
}

TEST(MockHttpsServer, ServesVerifiedTlsThroughTheTestCaOnly) {
  MockHttpsServer server;
  server.routes().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"ok\":true}", "application/json");
  });
  server.start();

  std::string body;
  // The "%20" in the query shows whether the recorded target keeps the raw form.
  EXPECT_EQ(get(server.base_url() + "/hello?q=a%20b", server.ca_file().string(), body), CURLE_OK);
  EXPECT_EQ(body, "{\"ok\":true}");
  // Verification stays on: without the test CA the certificate is refused.
  std::string refused;
  EXPECT_EQ(get(server.base_url() + "/hello", "", refused), CURLE_PEER_FAILED_VERIFICATION);

  const auto requests = server.requests();
  // An ASSERT, because indexing an empty list below would be undefined. The first entry is the
  // accepted request, as the refused one came later.
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/hello?q=a%20b");
}

// The schema is static because callers keep using the returned pointer. The entry with a null name
// ends the attribute list.
const SecretSchema* test_schema() {
  static const SecretSchema schema = {
      "org.merrowin.Test",
      SECRET_SCHEMA_NONE,
      {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &schema;
}

TEST(Keyring, PrivateSessionStoresReadsAndDeletes) {
  // Skipping without this variable keeps the test from writing to the keyring of whoever runs it.
  if (!std::getenv("MW_KEYRING_SESSION")) GTEST_SKIP() << "runs under with-keyring.sh";
  GError* error = nullptr;
  // The attributes are name and value pairs closed by a null pointer; the calls below must use the
  // same pair to find this entry.
  ASSERT_TRUE(secret_password_store_sync(test_schema(), SECRET_COLLECTION_DEFAULT, "label", "s3cret", nullptr, &error,
                                         "name", "probe", nullptr))
      << (error ? error->message : "");
  gchar* value = secret_password_lookup_sync(test_schema(), nullptr, &error, "name", "probe", nullptr);
  // A null value means either no match or a failure, and only a failure sets `error`.
  ASSERT_NE(value, nullptr) << (error ? error->message : "");
  EXPECT_STREQ(value, "s3cret");
  // libsecret allocated the string, so its own function frees it, wiping the memory first.
  secret_password_free(value);
  EXPECT_TRUE(secret_password_clear_sync(test_schema(), nullptr, &error, "name", "probe", nullptr));
  // Looks again after the clear to show that the entry is really gone.
  EXPECT_EQ(secret_password_lookup_sync(test_schema(), nullptr, &error, "name", "probe", nullptr), nullptr);
}

}  // namespace
}  // namespace mw::test
