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

TEST(UrlOpener, RefusesCredentialsAndControlCharactersWhoeverChecked) {
  const struct {
    std::string url;
    bool ok;
  } cases[] = {
      {"https://user:secret@github.com/x", false},
      {"https://user@github.com", false},
      {"HTTPS://@github.com/x", false},
      {"https://evil.example\\@github.com/x", false},
      {"discord://user@-/users/1", false},
      {"https://github.com/x\nfile:///etc/passwd", false},
      {"https://github.com/x\r", false},
      {"https://github.com/\tx", false},
      {std::string("https://github.com/x\0y", 22), false},
      {"https://github.com/x\x7f", false},
      {"https://github.com/x\xc2\x85", false},
      {"discord://-/users/1\n", false},
      // An "@" after the host is part of the path, query or fragment.
      {"https://github.com/@user", true},
      {"https://github.com/x?mail=a@b.example", true},
      {"https://github.com#@x", true},
      {"https://example.com/caf\xc3\xa9/\xc2\xa0", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_url(c.url), c.ok) << c.url;
  EXPECT_EQ(open_url("https://user:secret@github.com/x").error(),
            "refused to open a link that carries credentials or control characters");
  EXPECT_EQ(open_url("http://github.com").error(), "refused to open a link that is neither https nor discord");
}

TEST(UrlOpener, APageMustBeHttpsOnItsOwnHost) {
  const struct {
    const char* url;
    bool ok;
  } cases[] = {
      {"https://github.com/Harbrook/lumet-dispatch/issues/7", true},
      {"HTTPS://GitHub.com/x", true},
      {"https://github.com", true},
      {"http://github.com/x", false},
      {"https://github.com.evil.example/x", false},
      {"https://evil.example/github.com/x", false},
      {"https://github.com@evil.example/x", false},
      {"https://user@github.com/x", false},
      {"https://github.com:8443/x", false},
      {"https://evil.example\\@github.com/x", false},
      {"https://evil.example?github.com", false},
      {"discord://-/users/1", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_https_url_on_host(c.url, "github.com"), c.ok) << c.url;
  EXPECT_FALSE(is_https_url_on_host("https://github.com/x", ""));
}

}  // namespace
}  // namespace mw::platform
