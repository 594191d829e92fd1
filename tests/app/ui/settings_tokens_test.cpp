// The token sections of the settings dialog: the Shopify slot, the Discord
// section's three states, the token status block with its two-step "Clear"
// and the Discord edit bar; and that a typed token is masked and never
// reaches the debug bridge.
#include <QAccessible>
#include <QObject>

#include "app/bridge/bridge_registry.h"
#include "tests/app/ui/settings_fixture.h"

namespace mw::test {
namespace {

using Tokens = SettingsDialogTest;

TEST_F(Tokens, ShopifySlotHoldsTheFieldOrTheStatusBlock) {
  window->set_shopify_token_configured(true);
  open();
  EXPECT_EQ(item("ShopifyTokenInput"), nullptr);
  ASSERT_NE(item("ShopifyTokenStatus"), nullptr);
  window->set_shopify_token_input("left over");
  click_item("token-change-button");
  EXPECT_TRUE(window->get_shopify_token_changing());
  EXPECT_EQ(window->get_shopify_token_input(), "");
  EXPECT_EQ(item("ShopifyTokenStatus"), nullptr);
  ASSERT_NE(item("ShopifyTokenPlaceholder"), nullptr);
  EXPECT_TRUE(raised.empty());

  // Typing is masked and lands in the window's property only.
  click_item("shopify-token-text-input");
  type("shpat_secret");
  EXPECT_EQ(window->get_shopify_token_input(), "shpat_secret");
  EXPECT_EQ(item("ShopifyTokenPlaceholder"), nullptr);
  QQuickItem* input = item("shopify-token-text-input");
  EXPECT_FALSE(input->property("displayText").toString().contains(QStringLiteral("secret")));
  EXPECT_EQ(input->property("echoMode").toInt(), 2);  // TextInput.Password
  // Assistive technology sees a password field without its text.
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(item("shopify-token-text-input-accessible"));
  ASSERT_NE(accessible, nullptr);
  EXPECT_TRUE(accessible->state().passwordEdit);
  EXPECT_EQ(accessible->role(), QAccessible::EditableText);
  for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
    EXPECT_FALSE(accessible->text(kind).contains(QStringLiteral("secret"))) << kind;
  // Nothing in the window gives the text away.
  std::vector<QAccessibleInterface*> pending{QAccessible::queryAccessibleInterface(root)};
  int seen = 0;
  while (!pending.empty()) {
    QAccessibleInterface* node = pending.back();
    pending.pop_back();
    ASSERT_NE(node, nullptr);
    ++seen;
    for (QAccessible::Text kind : {QAccessible::Name, QAccessible::Value})
      EXPECT_FALSE(node->text(kind).contains(QStringLiteral("secret"))) << node->text(QAccessible::Name).toStdString();
    if (QAccessibleTextInterface* text = node->textInterface()) {
      EXPECT_FALSE(text->text(0, text->characterCount()).contains(QStringLiteral("secret")));
    }
    for (int i = 0; i < node->childCount(); ++i) pending.push_back(node->child(i));
  }
  EXPECT_GT(seen, 10);

  window->set_shopify_token_changing(false);
  settle();
  EXPECT_NE(item("ShopifyTokenStatus"), nullptr);
  window->set_shopify_token_configured(false);
  settle();
  EXPECT_NE(item("ShopifyTokenInput"), nullptr);
}

TEST_F(Tokens, StatusBlockLaysOutSpaceBetween) {
  window->set_shopify_token_configured(true);
  open();
  QQuickItem* block = item("ShopifyTokenStatus");
  QQuickItem* label = item("token-status-label");
  QQuickItem* change = item("token-change-button");
  QQuickItem* clear = item("token-clear-button");
  ASSERT_TRUE(block && label && change && clear);
  EXPECT_EQ(label->property("text").toString(), QStringLiteral("Status: Configured"));
  EXPECT_EQ(color_of(label), QColor("#4caf50"));
  const double w = label->implicitWidth();
  ASSERT_LT(w, 208);
  EXPECT_EQ(QRectF(label->position(), label->size()), QRectF(0, 0, w, 36));
  EXPECT_NEAR(change->x(), 232 - (232 - w) / 3, 1e-9);
  EXPECT_EQ(QRectF(clear->position(), clear->size()), QRectF(342, 0, 90, 28));
  EXPECT_EQ(change->size(), QSizeF(110, 28));
}

TEST_F(Tokens, ClearAsksForASecondClickThatFallsBackAfterItsTimer) {
  window->set_shopify_token_configured(true);
  window->set_discord_token_configured(true);
  window->on_shopify_token_clear([this] {
    raised.push_back(modal_flag("shopify_clear_confirming") ? "shopify-clear confirming" : "shopify-clear");
    window->set_shopify_token_configured(false);
  });
  open();
  QQuickItem* shopify_clear = find_item(item("ShopifyTokenStatus"), "token-clear-button");
  QQuickItem* discord_clear = find_item(item("DiscordTokenStatus"), "token-clear-button");

  // Hovering the idle button turns it red but keeps its label.
  QTest::mouseMove(root, shopify_clear->mapToScene({45, 14}).toPoint());
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(shopify_clear) == QColor("#3a1a1a"); }, 1000));
  EXPECT_EQ(shopify_clear->property("label").toString(), QStringLiteral("Clear"));
  EXPECT_EQ(shopify_clear->property("label_color").value<QColor>(), QColor("#8a92a8"));

  click(discord_clear->mapToScene({45, 14}));
  EXPECT_TRUE(modal_flag("discord_clear_confirming"));
  EXPECT_FALSE(modal_flag("shopify_clear_confirming"));
  EXPECT_EQ(discord_clear->property("label").toString(), QStringLiteral("Confirm Clear"));
  EXPECT_EQ(discord_clear->property("label_color").value<QColor>(), QColor("#e05050"));
  EXPECT_EQ(color_of(discord_clear), QColor("#3a1a1a"));

  // Without the second click the flag falls back by itself.
  item("SettingsDialog")->findChild<QObject*>("discord-clear-timer")->setProperty("interval", 30);
  set_modal_flag("discord_clear_confirming", false);
  click(discord_clear->mapToScene({45, 14}));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !modal_flag("discord_clear_confirming"); }, 2000));
  EXPECT_EQ(discord_clear->property("label").toString(), QStringLiteral("Clear"));

  click(shopify_clear->mapToScene({45, 14}));
  EXPECT_TRUE(raised.empty());
  click(shopify_clear->mapToScene({45, 14}));
  settle();
  EXPECT_EQ(raised, std::vector<std::string>{"shopify-clear confirming"});
  EXPECT_FALSE(modal_flag("shopify_clear_confirming"));
  EXPECT_EQ(item("ShopifyTokenStatus"), nullptr);
  ASSERT_NE(item("ShopifyTokenPlaceholder"), nullptr);
  EXPECT_FALSE(modal_flag("discord_clear_confirming"));
}

TEST_F(Tokens, ConfirmingStateOutlivesTheDialogUntilItsTimerEndsIt) {
  window->set_discord_token_configured(true);
  open();
  click_item("token-clear-button");
  window->set_settings_modal_open(false);  // closed by a path without the reset
  settle();
  EXPECT_TRUE(modal_flag("discord_clear_confirming"));
  open();
  EXPECT_EQ(item("token-clear-button")->property("label").toString(), QStringLiteral("Confirm Clear"));
  EXPECT_TRUE(item("SettingsDialog")->findChild<QObject*>("discord-clear-timer")->property("running").toBool());
}

TEST_F(Tokens, DiscordSectionMovesBetweenItsThreeStates) {
  window->set_discord_token_input("left over");
  open();
  EXPECT_EQ(text_of("DiscordTokenHint"), QStringLiteral("Add a Discord bot token to enable real avatar images."));

  // "Add Token" keeps text left from an earlier entry.
  click_item("AddDiscordTokenButton");
  EXPECT_TRUE(modal_flag("discord_token_editing"));
  EXPECT_EQ(item("AddDiscordTokenButton"), nullptr);
  EXPECT_EQ(item("DiscordTokenHint"), nullptr);
  EXPECT_EQ(panel_geometry("DiscordTokenInput"), QRectF(24, 374, 432, 36));
  EXPECT_EQ(panel_geometry("DiscordTokenEditBar"), QRectF(24, 416, 432, 28));
  EXPECT_EQ(panel_geometry("discord-token-save-button"), QRectF(24, 416, 100, 28));
  EXPECT_EQ(panel_geometry("discord-token-discard-button"), QRectF(24 + 108, 416, 130, 28));
  EXPECT_EQ(item("DiscordTokenPlaceholder"), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("discord-token-text-input"));

  // Discard empties the text and raises nothing.
  click_item("discord-token-discard-button");
  EXPECT_FALSE(modal_flag("discord_token_editing"));
  EXPECT_EQ(window->get_discord_token_input(), "");
  EXPECT_TRUE(raised.empty());

  // Save raises the callback while the entry is still open, then closes it.
  click_item("AddDiscordTokenButton");
  EXPECT_EQ(text_of("DiscordTokenPlaceholder"), QStringLiteral("Paste bot token..."));
  click_item("discord-token-text-input");
  type("bot-1");
  EXPECT_EQ(item("DiscordTokenPlaceholder"), nullptr);
  EXPECT_FALSE(item("discord-token-text-input")->property("displayText").toString().contains(QStringLiteral("bot")));
  window->on_discord_token_save([&] {
    raised.push_back("discord-save " + window->get_discord_token_input());
    window->set_discord_token_configured(true);
    window->set_discord_token_input("");
  });
  click_item("discord-token-save-button");
  EXPECT_EQ(raised, std::vector<std::string>{"discord-save bot-1"});
  EXPECT_FALSE(modal_flag("discord_token_editing"));
  EXPECT_EQ(item("DiscordTokenInput"), nullptr);
  ASSERT_NE(item("DiscordTokenStatus"), nullptr);

  // "Change Token" shows an empty entry even with text left over.
  window->set_discord_token_input("stale");
  click_item("token-change-button");
  EXPECT_TRUE(modal_flag("discord_token_editing"));
  EXPECT_EQ(window->get_discord_token_input(), "");
  EXPECT_NE(item("DiscordTokenPlaceholder"), nullptr);
}

// The entry closes once the handler took the token (it empties the input),
// and stays open with the typed token when the keyring refused it; the
// warning then shows over the dialog.
TEST_F(Tokens, SaveTokenClosesTheEntryOnlyWhenTheTokenWasTaken) {
  open();
  click_item("AddDiscordTokenButton");
  click_item("discord-token-save-button");  // empty: the handler stores nothing
  EXPECT_EQ(raised, std::vector<std::string>{"discord-save  editing"});
  EXPECT_FALSE(modal_flag("discord_token_editing"));
  EXPECT_NE(item("AddDiscordTokenButton"), nullptr);

  window->on_discord_token_save([&] {
    window->set_toast_message("Failed to store Discord token: no keyring");
    window->set_toast_is_warning(true);
    window->set_toast_visible(true);
  });
  window->set_discord_token_input("typed");
  click_item("AddDiscordTokenButton");
  click_item("discord-token-save-button");
  EXPECT_TRUE(modal_flag("discord_token_editing"));
  ASSERT_NE(item("DiscordTokenInput"), nullptr);
  EXPECT_EQ(window->get_discord_token_input(), "typed");
  QQuickItem* toast = item("Toast");
  QQuickItem* modal = item("SettingsModal");
  ASSERT_NE(toast, nullptr);
  ASSERT_NE(modal, nullptr);
  ASSERT_EQ(toast->parentItem()->parentItem(), modal->parentItem());
  EXPECT_GT(toast->parentItem()->z(), modal->z());
}

// The dialog opens on "Save Settings"; Shift+Tab as a keyboard sends it
// walks back; a token saved with the mouse takes its field away, and the
// keys go to "Save Settings" rather than stay with nothing that shows.
TEST_F(Tokens, TheKeysStayOnARingThroughTabsAndATokenSave) {
  window->on_discord_token_save([&] {
    window->set_discord_token_input("");
    window->set_discord_token_configured(true);
  });
  open();
  ASSERT_EQ(focus_name(), QStringLiteral("settings-save-button-focus"));
  EXPECT_TRUE(ring_lit(item("settings-save-button-focus")));
  shift_tab();
  const QString before_save = focus_name();
  EXPECT_NE(before_save, QStringLiteral("settings-save-button-focus"));
  shift_tab();
  key(Qt::Key_Tab);
  EXPECT_EQ(focus_name(), before_save);
  key(Qt::Key_Tab);
  EXPECT_EQ(focus_name(), QStringLiteral("settings-save-button-focus"));

  click_item("AddDiscordTokenButton");
  settle();
  type("bot-7");
  ASSERT_EQ(focus_name(), QStringLiteral("discord-token-text-input"));
  click_item("discord-token-save-button");
  settle();
  ASSERT_EQ(item("DiscordTokenInput"), nullptr);
  EXPECT_EQ(focus_name(), QStringLiteral("settings-save-button-focus"));
  EXPECT_TRUE(ring_lit(item("settings-save-button-focus")));
}

TEST_F(Tokens, EditBarButtonsFollowTheirHover) {
  open();
  click_item("AddDiscordTokenButton");
  const struct {
    const char* name;
    const char* idle;
    const char* hover;
  } buttons[] = {{"discord-token-save-button", "#4a7cff", "#3a6aee"},
                 {"discord-token-discard-button", "#2a3050", "#2d3348"}};
  for (const auto& b : buttons) {
    QQuickItem* button = item(b.name);
    EXPECT_EQ(color_of(button), QColor(b.idle)) << b.name;
    QTest::mouseMove(root, button->mapToScene({10, 10}).toPoint());
    EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(button) == QColor(b.hover); }, 1000)) << b.name;
    QTest::mouseMove(root, QPoint(380, 120));
    EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(button) == QColor(b.idle); }, 1000)) << b.name;
  }
}

// The typed tokens are window properties for the handlers alone.
TEST_F(Tokens, TypedTokensNeverReachTheBridge) {
  window->set_shopify_token_input("shpat_x");
  window->set_discord_token_input("bot_x");
  for (const char* name : {"shopify-token-input", "discord-token-input"})
    EXPECT_EQ(window->read_bridge_property(name), std::nullopt) << name;
  for (const auto& property : kBridgeProperties)
    EXPECT_EQ(std::string_view(property.name).find("token-input"), std::string_view::npos);
}

// An entry opened for typing has the caret: the token typed right after
// "Add Token" or Shopify's "Change" goes into it, and Return there saves
// the Discord token rather than the settings.
TEST_F(Tokens, AnEntryOpenedForTypingTakesTheCaret) {
  window->set_shopify_token_configured(true);
  open();
  click_item("AddDiscordTokenButton");
  settle();
  type("bot-2");
  EXPECT_EQ(window->get_discord_token_input(), "bot-2");
  key(Qt::Key_Return);
  EXPECT_EQ(raised, std::vector<std::string>{"discord-save bot-2 editing"});

  click_item("token-change-button");
  settle();
  ASSERT_NE(item("ShopifyTokenInput"), nullptr);
  type("shpat_9");
  EXPECT_EQ(window->get_shopify_token_input(), "shpat_9");
}

}  // namespace
}  // namespace mw::test
