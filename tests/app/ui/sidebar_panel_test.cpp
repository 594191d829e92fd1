// The recipient sidebar as a whole: where it sits, how its entries stack,
// what it shows for the recipient and for empty values, the clicks that
// leave it as window callbacks, and Escape's two steps.
#include <QQmlProperty>

#include "tests/app/ui/sidebar_fixture.h"

namespace mw::test {
namespace {

using SidebarPanel = SidebarTest;

// The entries of the panel's stack, top to bottom, without a GitHub link.
constexpr const char* kEntries[] = {"sidebar-header", "discord-row", "shopify-email-row",     "shopify-customer-row",
                                    "rx-od-row",      "rx-os-row",   "sidebar-copy-rx-button"};

TEST_F(SidebarPanel, SitsBesideTheBoardAndFollowsTheBreadcrumb) {
  EXPECT_EQ(geometry("RecipientSidebar"), QRectF(kBoardArea + QPointF(802, 6), QSizeF(320, 616)));
  EXPECT_EQ(color_of(panel()), QColor("#242838"));
  EXPECT_EQ(panel()->property("radius").toReal(), 6);
  // Shown without taking the keyboard focus.
  EXPECT_EQ(active_focus_name(), QStringLiteral("key-handler"));

  window->set_show_filtered_breadcrumb(true);
  settle();
  EXPECT_EQ(geometry("RecipientSidebar"), QRectF(60 + 802, 104 + 6, 320, 584));

  window->set_sidebar_visible(false);
  settle();
  EXPECT_EQ(panel(), nullptr);
}

TEST_F(SidebarPanel, EntriesStackFromTheTopTenApartAndTheGithubLinkComesLast) {
  double next_y = 12;
  for (const char* name : kEntries) {
    const QRectF at = in_panel(name);
    EXPECT_EQ(at.topLeft(), QPointF(12, next_y)) << name;
    EXPECT_EQ(at.width(), std::string_view(name) == "sidebar-copy-rx-button" ? 80 : 296) << name;
    next_y = at.bottom() + 10;
  }
  EXPECT_EQ(in_panel("sidebar-header").height(), 64);
  EXPECT_EQ(in_panel("sidebar-copy-rx-button").size(), QSizeF(80, 22));
  EXPECT_EQ(item("GithubIssueLink"), nullptr);
  EXPECT_EQ(item("github-issue-caption"), nullptr);

  window->set_sidebar_link("https://github.com/Harbrook/lumet-dispatch/issues/17");
  settle();
  const QRectF block = in_panel("GithubIssueLink");
  EXPECT_EQ(block.topLeft(), QPointF(12, next_y));
  EXPECT_EQ(block.width(), 296);
  EXPECT_EQ(text_of("github-issue-caption"), QStringLiteral("GitHub issue"));
  EXPECT_EQ(color_of(item("github-issue-caption")), QColor("#8a92a8"));
  const QRectF line = in_panel("github-issue-link-line");
  EXPECT_EQ(line, QRectF(12, in_panel("github-issue-caption").bottom() + 2, 296, 18));
  EXPECT_EQ(block.bottom(), line.bottom());
  EXPECT_EQ(text_of("github-issue-link-line-text"), QStringLiteral("View on GitHub"));
  EXPECT_EQ(color_of(item("github-issue-link-line-text")), QColor("#4a7cff"));

  window->set_sidebar_link("");
  settle();
  EXPECT_EQ(item("GithubIssueLink"), nullptr);
}

// A name without a project recipient shows its name, e-mail and customer
// rows only: no field to edit, no Purpose pill, nothing to copy.
TEST_F(SidebarPanel, ANameWithoutARecipientHasNothingToEdit) {
  window->set_sidebar_has_recipient(false);
  settle();
  for (const char* hidden : {"discord-row", "rx-od-row", "rx-os-row", "sidebar-copy-rx-button", "sidebar-purpose-pill"})
    EXPECT_FALSE(item(hidden) && item(hidden)->isVisible()) << hidden;
  EXPECT_EQ(text_of("sidebar-name"), QStringLiteral("Ada Quill"));
  double next_y = 12;
  for (const char* name : {"sidebar-header", "shopify-email-row", "shopify-customer-row"}) {
    EXPECT_EQ(in_panel(name).topLeft(), QPointF(12, next_y)) << name;
    next_y = in_panel(name).bottom() + 10;
  }

  window->set_sidebar_has_recipient(true);
  settle();
  for (const char* shown : {"discord-row", "rx-od-row", "rx-os-row", "sidebar-copy-rx-button", "sidebar-purpose-pill"})
    EXPECT_TRUE(item(shown) && item(shown)->isVisible()) << shown;
}

TEST_F(SidebarPanel, HeaderShowsInitialNameAndPurposeInThePurposeColour) {
  const QColor purpose("#3cb371");
  EXPECT_EQ(in_panel("sidebar-avatar-circle"), QRectF(12, 12, 64, 64));
  EXPECT_EQ(color_of(item("sidebar-avatar-circle")), purpose);
  EXPECT_EQ(text_of("SidebarAvatarInitial"), QStringLiteral("A"));
  // The initial reads on whatever the circle's colour is: the blue where it
  // can, else white, else the panel's dark colour.
  const struct {
    Argb circle;
    const char* initial;
  } circles[] = {{Argb{0xff3cb371}, "#242838"},
                 {Argb{0xff4caf50}, "#242838"},
                 {Argb{0xff1a1e2a}, "#7ea8ff"},
                 {Argb{0xff3a4060}, "#ffffff"}};
  for (const auto& c : circles) {
    window->set_sidebar_purpose_color(c.circle);
    settle();
    EXPECT_EQ(color_of(item("SidebarAvatarInitial")), QColor(c.initial)) << c.initial;
  }
  window->set_sidebar_purpose_color(Argb{0xff3cb371});
  settle();
  const QRectF initial = in_panel("SidebarAvatarInitial");
  EXPECT_NEAR(initial.center().x(), 12 + 32, 0.5);
  EXPECT_NEAR(initial.center().y(), 12 + 32, 0.5);
  EXPECT_EQ(item("SidebarAvatarImage"), nullptr);

  EXPECT_EQ(text_of("sidebar-name"), QStringLiteral("Ada Quill"));
  EXPECT_EQ(in_panel("sidebar-name").left(), 86);
  EXPECT_EQ(in_panel("sidebar-name").width(), 222);
  QQuickItem* pill = item("sidebar-purpose-pill");
  QQuickItem* label = item("sidebar-purpose-label");
  EXPECT_EQ(label->property("text").toString(), QStringLiteral("Clinical trial"));
  EXPECT_EQ(color_of(label), purpose);
  EXPECT_EQ(QQmlProperty::read(pill, "border.color").value<QColor>(), purpose);
  EXPECT_EQ(pill->height(), 24);
  EXPECT_EQ(pill->width(), label->implicitWidth() + 20);
  // A one-line name and the pill are centred together against the circle.
  const QRectF name = in_panel("sidebar-name");
  EXPECT_EQ(in_panel("sidebar-purpose-pill").top(), name.bottom() + 8);
  EXPECT_NEAR(name.top() - 12, 12 + 64 - in_panel("sidebar-purpose-pill").bottom(), 0.5);

  // An empty Purpose shows its placeholder, still in the Purpose colour.
  const double wide = pill->width();
  window->set_sidebar_purpose("");
  settle();
  EXPECT_EQ(label->property("text").toString(), QStringLiteral("Purpose"));
  EXPECT_LT(pill->width(), wide);
}

TEST_F(SidebarPanel, AvatarPictureReplacesTheInitialAndALongNameGrowsTheHeader) {
  window->set_sidebar_avatar(sidebar_fixture_avatar());
  window->set_sidebar_has_avatar(true);
  settle();
  ASSERT_NE(item("SidebarAvatarImage"), nullptr);
  EXPECT_EQ(item("SidebarAvatarInitial"), nullptr);
  EXPECT_EQ(in_panel("SidebarAvatarImage"), QRectF(12, 12, 64, 64));
  EXPECT_EQ(item("SidebarAvatarImage")->property("source").toString(), window->sidebar_avatar_url() + "/round");
  // Pictures are decoded on QML's loader thread.
  EXPECT_TRUE(QTest::qWaitFor([&] { return item("SidebarAvatarImage")->property("status").toInt() == 1; }, 5000));

  // The flag without a picture shows only the circle, not the initial.
  window->set_sidebar_avatar(QImage());
  settle();
  EXPECT_EQ(item("SidebarAvatarImage")->property("source").toString(), QString());
  EXPECT_EQ(item("SidebarAvatarInitial"), nullptr);

  const double discord_y = in_panel("discord-row").top();
  window->set_sidebar_name("Adelheid Wilhelmina Quill-Ravensworth of the Northern Shipping Isles");
  settle();
  const double header = in_panel("sidebar-header").height();
  EXPECT_GT(header, 64);
  EXPECT_EQ(header, in_panel("sidebar-name").height() + 8 + 24);
  EXPECT_EQ(in_panel("sidebar-avatar-circle").top(), 12);
  EXPECT_EQ(in_panel("sidebar-name").top(), 12);
  EXPECT_EQ(in_panel("discord-row").top(), discord_y + header - 64);
}

TEST_F(SidebarPanel, EmptyValuesShowDashesAndAnUnlinkedCustomerItsNotice) {
  const struct {
    const char* email;
    const char* shopify_url;
    const char* discord;
    const char* email_shown;
    const char* customer_part;
    const char* customer_text;
    const char* discord_shown;
  } cases[] = {
      {"ada@example.org", "https://admin.shopify.com/store/demo/customers/42", "ada.quill", "ada@example.org",
       "ShopifyProfileLink-text", "View profile", "ada.quill"},
      {"", "", "", "—", "CustomerNotLinkedNotice", "Not linked", "—"},
      // Only the empty text counts as empty.
      {"   ", " ", " ", "   ", "ShopifyProfileLink-text", "View profile", " "},
  };
  for (const auto& c : cases) {
    window->set_sidebar_email(c.email);
    window->set_sidebar_shopify_url(c.shopify_url);
    window->set_sidebar_discord_username(c.discord);
    settle();
    EXPECT_EQ(text_of("sidebar-email-value"), QString::fromUtf8(c.email_shown)) << c.email;
    EXPECT_EQ(text_of(c.customer_part), QString::fromUtf8(c.customer_text)) << c.shopify_url;
    EXPECT_EQ(text_of("DiscordUsernameDisplay-value"), QString::fromUtf8(c.discord_shown)) << c.discord;
    // Exactly one part in the customer row.
    EXPECT_NE((item("ShopifyProfileLink") != nullptr), (item("CustomerNotLinkedNotice") != nullptr));
  }
  EXPECT_EQ(color_of(item("sidebar-email-value")), QColor("#e0e4f0"));
  EXPECT_EQ(color_of(item("ShopifyProfileLink-text")), QColor("#4a7cff"));
  window->set_sidebar_shopify_url("");
  settle();
  EXPECT_EQ(color_of(item("CustomerNotLinkedNotice")), QColor("#6b7590"));
}

// A long e-mail ends in an ellipsis inside the panel's 12 px margin and
// shows whole under the pointer; a short one is shown as it is.
TEST_F(SidebarPanel, ALongEmailIsCutAtThePanelsEdgeAndShownWholeOnHover) {
  const std::string long_email = std::string(60, 'a') + "@a-rather-long-mail-domain.example.org";
  for (const auto& [email, cut] : {std::pair{long_email, true}, std::pair{std::string("ada@example.org"), false}}) {
    window->set_sidebar_email(email);
    settle();
    QQuickItem* value = item("sidebar-email-value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->property("truncated").toBool(), cut) << email;
    EXPECT_EQ(value->property("lineCount").toInt(), 1) << email;
    EXPECT_EQ(in_panel("sidebar-email-value").right(), panel()->width() - 12) << email;
    EXPECT_LE(value->property("contentWidth").toDouble(), value->width()) << email;
    EXPECT_EQ(text_of("sidebar-email-value"), QString::fromStdString(email));
    EXPECT_EQ(tip_shows(value), cut) << email;
    EXPECT_EQ(tip_of(value)->property("text").toString(), QString::fromStdString(email));
  }
}

TEST_F(SidebarPanel, ClicksRaiseTheirCallbacksWithTheRecipientShownAtThatMoment) {
  window->set_sidebar_link("https://github.com/Harbrook/lumet-dispatch/issues/17");
  settle();
  click_on("sidebar-copy-rx-button");
  // Anywhere on a link's line, also right of its text.
  click_on("ShopifyProfileLink", {250, 9});
  click_on("github-issue-link-line", {250, 9});
  // Captions and the notice are not links.
  click_on("github-issue-caption");
  click_on("shopify-customer-row-caption");
  EXPECT_EQ(raised, (std::vector<std::string>{"sidebar_copy_rx Ada Quill", "sidebar_view_profile Ada Quill",
                                              "sidebar_view_link Ada Quill"}));

  raised.clear();
  window->set_sidebar_recipient_id("");
  window->set_sidebar_rx_od("");
  window->set_sidebar_rx_os("");
  window->set_sidebar_shopify_url("");
  settle();
  click_on("CustomerNotLinkedNotice");
  click_on("sidebar-copy-rx-button");
  EXPECT_EQ(raised, (std::vector<std::string>{"sidebar_copy_rx "}));
}

TEST_F(SidebarPanel, CopyRxButtonBrightensUnderThePointer) {
  QQuickItem* button = item("sidebar-copy-rx-button");
  EXPECT_EQ(color_of(button), QColor("#4a7cff"));
  EXPECT_EQ(text_of("sidebar-copy-rx-caption"), QStringLiteral("Copy Rx"));
  hover(button->mapToScene(QPointF(40, 11)));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(button) == QColor("#3a6aee"); }, 1000));
  hover({100, 300});
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(button) == QColor("#4a7cff"); }, 1000));
}

TEST_F(SidebarPanel, EscapeClosesTheEditorsFirstAndThenThePanel) {
  window->set_editing_rx_od(true);
  window->set_editing_purpose(true);
  settle();
  focus_panel();
  EXPECT_EQ(active_focus_name(), QStringLiteral("sidebar-focus-scope"));

  key(Qt::Key_Escape);
  EXPECT_FALSE(window->get_editing_rx_od());
  EXPECT_FALSE(window->get_editing_purpose());
  EXPECT_NE(item("RxOdDisplay"), nullptr);
  EXPECT_TRUE(raised.empty());

  key(Qt::Key_Escape);
  EXPECT_EQ(raised, (std::vector<std::string>{"breadcrumb_back"}));

  // Other keys go on to the window's own key handling.
  raised.clear();
  key(Qt::Key_A);
  EXPECT_EQ(raised, (std::vector<std::string>{"character_pressed a"}));
}

// The sidebar goes with a view change while it, or one of its editors,
// has the keys: they go back to the board, where the next key acts.
TEST_F(SidebarPanel, TheKeysGoBackToTheBoardWhenThePanelGoes) {
  for (const bool in_editor : {false, true}) {
    SCOPED_TRACE(in_editor ? "editor" : "panel");
    window->set_sidebar_visible(true);
    settle();
    if (in_editor)
      click_on("RxOdDisplay", {20, 11});
    else
      focus_panel();
    ASSERT_NE(focus_name(), QStringLiteral("key-handler"));
    window->set_sidebar_visible(false);
    settle();
    EXPECT_EQ(focus_name(), QStringLiteral("key-handler"));
    window->set_editing_rx_od(false);
  }
}

}  // namespace
}  // namespace mw::test
