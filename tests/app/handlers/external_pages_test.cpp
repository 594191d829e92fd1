// The Discord and store links and their openers, with a fake xdg-open first
// on PATH that logs each link and refuses those with a chosen prefix.
#include "app/handlers/external_pages.h"

#include <gtest/gtest.h>

#include "tests/app/fake_xdg_open.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

class Openers : public ::testing::Test {
 protected:
  void refuse(const std::string& prefix) { xdg_open.refuse(prefix); }
  std::vector<std::string> opened() const { return xdg_open.opened(); }

  // Declared before xdg_open, which takes it: members are built in this order.
  test::TempEnv env;
  test::FakeXdgOpen xdg_open{env};
};

TEST(DiscordLinks, DigitsOnly) {
  EXPECT_EQ(discord_app_user_url("81234"), "discord://-/users/81234");
  EXPECT_EQ(discord_web_user_url("81234"), "https://discord.com/users/81234");
  // Characters such as a slash, "?" or "#" would change which page the link leads to, so the id is
  // turned down whole and not escaped.
  for (const char* id : {"", "12 34", "1/../2", "..", "12?x=1", "12#x", "abc"}) {
    EXPECT_EQ(discord_app_user_url(id), std::nullopt) << id;
    EXPECT_EQ(discord_web_user_url(id), std::nullopt) << id;
  }
}

TEST_F(Openers, ShopifyLinksOpenOrExplainWhyNot) {
  const std::string page = "https://admin.shopify.com/store/s1/orders/42";
  EXPECT_TRUE(open_shopify_url(page));
  // From here the fake still logs an https link but exits with an error, which the opener reports
  // with its exit code.
  refuse("https://");
  EXPECT_EQ(open_shopify_url(page), std::unexpected("Failed to open Shopify URL: xdg-open failed with exit code 4"));
  // Only https pages of the store's admin reach the handler at all.
  for (const char* other : {"file:///etc/passwd", "http://admin.shopify.com/store/s1/orders/42",
                            "https://admin.shopify.com.evil.example/x", "https://evil.example/admin.shopify.com"})
    EXPECT_EQ(open_shopify_url(other),
              std::unexpected("Failed to open Shopify URL: not an https page of admin.shopify.com"))
        << other;
  // The page appears twice, once opened and once refused. The other addresses are missing because
  // the host is compared whole: neither a longer host that starts with the right name nor a path
  // containing it will do.
  EXPECT_EQ(opened(), (std::vector<std::string>{page, page}));
}

TEST_F(Openers, StoredPagesOpenOnlyOnTheirHosts) {
  EXPECT_TRUE(open_github_page("https://github.com/Harbrook/lumet-dispatch/issues/7"));
  // A subdomain is a different host and is not accepted.
  EXPECT_EQ(open_github_page("https://gist.github.com/x"),
            std::unexpected("Failed to open GitHub page: not an https page of github.com"));
  // Matching any host of the list is enough; here it is the second.
  EXPECT_TRUE(open_stored_page("https://s1.myshopify.com/admin/products/9", {"admin.shopify.com", "s1.myshopify.com"},
                               "Failed"));
  // When none matches, the message names the first host of the list.
  EXPECT_EQ(open_stored_page("https://s2.myshopify.com/admin/products/9", {"admin.shopify.com", "s1.myshopify.com"},
                             "Failed"),
            std::unexpected("Failed: not an https page of admin.shopify.com"));
  EXPECT_EQ(opened(), (std::vector<std::string>{"https://github.com/Harbrook/lumet-dispatch/issues/7",
                                                "https://s1.myshopify.com/admin/products/9"}));
}

TEST_F(Openers, DiscordOpensTheAppElseTheWebPage) {
  EXPECT_TRUE(open_discord_dm("81234"));
  refuse("discord:");
  EXPECT_TRUE(open_discord_dm("81234"));
  // The directory has no xdg-open, so neither the app link nor the web link can start and the
  // error is about starting, not about an exit code.
  env.set("PATH", (env.root() / "empty").string());
  EXPECT_EQ(open_discord_dm("81234"),
            std::unexpected("Failed to open Discord DM: xdg-open could not start: No such file or directory"));
  // The first call logs the app link. The second logs the app link, which is refused, and then the
  // web link. The third logs nothing.
  EXPECT_EQ(opened(), (std::vector<std::string>{"discord://-/users/81234", "discord://-/users/81234",
                                                "https://discord.com/users/81234"}));
}

TEST_F(Openers, DiscordRefusesAnIdThatMakesNoLink) {
  // The id is checked before any link is tried, so there is no fallback to the web page.
  EXPECT_EQ(open_discord_dm("12 34"), std::unexpected("Failed to open Discord DM: not a Discord user id"));
  EXPECT_TRUE(opened().empty());
}

}  // namespace
}  // namespace mw
