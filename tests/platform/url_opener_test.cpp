#include "platform/url_opener.h"

#include <gtest/gtest.h>

namespace mw::platform {
namespace {

TEST(UrlOpener, OnlyHttpsAndDiscordLinksAreHandedOver) {
  struct Case {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://admin.shopify.com/store/x/orders/1", true},
      {"HTTPS://example.com", true},
      {"discord://-/users/123", true},
      {"http://example.com", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"-n https://x", false},
      {"https:", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.ok) << c.url;
  for (const auto& c : cases)
    EXPECT_EQ(is_https_url(c.url), c.ok && !std::string_view(c.url).starts_with("discord")) << c.url;
  EXPECT_FALSE(open_url("file:///etc/passwd").has_value());
}

}  // namespace
}  // namespace mw::platform
