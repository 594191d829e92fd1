// The settings dialog's frame: what exists when, where the rows sit, the
// three cancel paths with their reset, Escape in the inputs, the fields'
// two-way texts and placeholders, Save and the saving state, the status line.
#include "tests/app/ui/settings_fixture.h"

namespace mw::test {
namespace {

using Dialog = SettingsDialogTest;

TEST_F(Dialog, ExistsOnlyWhileOpenAndTakesTheFocus) {
  EXPECT_EQ(item("SettingsDialog"), nullptr);
  click({100, 100});
  EXPECT_TRUE(raised.empty());

  open();
  ASSERT_NE(item("SettingsDialog"), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("settings-save-button-focus"));
  EXPECT_EQ(window_pos(item("settings-backdrop")), QPointF(0, 0));
  EXPECT_EQ(item("settings-backdrop")->size(), QSizeF(1200, 760));
  EXPECT_EQ(color_of(item("settings-backdrop")), QColor::fromRgba(0x80000000));
  EXPECT_EQ(QRectF(window_pos(item("settings-panel")), item("settings-panel")->size()), QRectF(360, 90, 480, 580));

  // Every property at its default: both hints, the empty Shopify field, the
  // Discord hint and "Add Token", no status line.
  for (const char* name : {"StoreSlugPlaceholder", "ProjectUrlPlaceholder", "ShopifyTokenInput",
                           "ShopifyTokenPlaceholder", "DiscordTokenHint", "AddDiscordTokenButton"}) {
    EXPECT_NE(item(name), nullptr) << name;
  }
  for (const char* name :
       {"ShopifyTokenStatus", "DiscordTokenInput", "DiscordTokenEditBar", "DiscordTokenStatus", "SettingsStatusLine"}) {
    EXPECT_EQ(item(name), nullptr) << name;
  }

  // Closing returns the keys to the window's key handler.
  window->set_settings_modal_open(false);
  settle();
  EXPECT_EQ(item("SettingsDialog"), nullptr);
  ASSERT_NE(root->activeFocusItem(), nullptr);
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("key-handler"));
}

TEST_F(Dialog, RowsSitAtTheirPlaces) {
  window->set_discord_token_configured(false);
  window->set_settings_status("Failed");
  open();
  const struct {
    const char* name;
    QRectF rect;
  } rows[] = {
      {"settings-store-slug-box", {24, 78, 432, 36}}, {"settings-store-slug-input", {32, 78, 416, 36}},
      {"StoreSlugPlaceholder", {32, 78, 416, 36}},    {"settings-project-url-box", {24, 144, 432, 36}},
      {"ProjectUrlPlaceholder", {32, 144, 416, 36}},  {"settings-project-url-hint", {24, 184, 432, 28}},
      {"ShopifyTokenInput", {24, 252, 432, 36}},      {"shopify-token-text-input", {32, 252, 416, 36}},
      {"AddDiscordTokenButton", {24, 394, 96, 28}},   {"SettingsStatusLine", {24, 452, 432, 22}},
      {"settings-button-row", {24, 530, 432, 36}},    {"settings-cancel-button", {244, 530, 80, 36}},
      {"settings-save-button", {336, 530, 120, 36}},
  };
  for (const auto& row : rows) EXPECT_EQ(panel_geometry(row.name), row.rect) << row.name;
  EXPECT_EQ(panel_geometry("DiscordTokenHint").topLeft(), QPointF(24, 374));
  EXPECT_EQ(panel_geometry("DiscordTokenHint").width(), 432);

  EXPECT_EQ(text_of("StoreSlugPlaceholder"), QStringLiteral("e.g. my-store"));
  EXPECT_EQ(text_of("ProjectUrlPlaceholder"), QStringLiteral("https://github.com/orgs/Harbrook/projects/11"));
  EXPECT_EQ(text_of("ShopifyTokenPlaceholder"), QStringLiteral("shpat_xxxxxxxxxxxxxxxxxxxx"));
  EXPECT_EQ(text_of("DiscordTokenHint"), QStringLiteral("Add a Discord bot token to enable real avatar images."));
  EXPECT_EQ(color_of(item("SettingsStatusLine")), QColor("#e05050"));
  // The line keeps clear of the Discord token's edit bar and its buttons.
  modal()->setProperty("discord_token_editing", true);
  settle();
  EXPECT_GT(panel_geometry("SettingsStatusLine").top(), panel_geometry("DiscordTokenEditBar").bottom());
  modal()->setProperty("discord_token_editing", false);
  settle();

  // Switching the token sections moves nothing else.
  window->set_discord_token_configured(true);
  window->set_shopify_token_configured(true);
  settle();
  EXPECT_EQ(panel_geometry("ShopifyTokenStatus"), QRectF(24, 252, 432, 36));
  EXPECT_EQ(panel_geometry("DiscordTokenStatus"), QRectF(24, 374, 432, 36));
  EXPECT_EQ(panel_geometry("settings-save-button"), QRectF(336, 530, 120, 36));
}

// What the window's cancel handler would find, and that it is raised last.
TEST_F(Dialog, EveryCancelPathResetsTheDialogBeforeRaisingCancel) {
  std::vector<std::string> seen;
  window->on_settings_cancel_clicked([&] {
    seen.push_back(std::to_string(window->get_shopify_token_changing()) + " '" + window->get_shopify_token_input() +
                   "' " + std::to_string(modal_flag("shopify_clear_confirming")) + " " +
                   std::to_string(modal_flag("discord_token_editing")) + " " +
                   std::to_string(modal_flag("discord_clear_confirming")) + " '" + window->get_discord_token_input() +
                   "'");
    window->set_settings_modal_open(false);
  });
  const std::function<void()> paths[] = {
      [&] { click_item("settings-cancel-button"); },
      [&] {
        click({100, 100});
      },  // the backdrop, outside the panel
      [&] {
        click({830, 660});
      },                                               // inside the panel's corner: nothing
      [&] { QTest::keyClick(root, Qt::Key_Escape); },  // the key scope has the focus
  };
  for (const auto& path : paths) {
    window->set_shopify_token_changing(true);
    window->set_shopify_token_input("typed");
    window->set_discord_token_input("bot");
    window->set_settings_store_slug("kept-slug");
    window->set_settings_status("kept");
    modal()->setProperty("shopify_clear_confirming", true);
    modal()->setProperty("discord_clear_confirming", true);
    modal()->setProperty("discord_token_editing", true);
    open();
    path();
    settle();
  }
  EXPECT_EQ(seen, (std::vector<std::string>(3, "0 '' 0 0 0 ''")));
  // The panel click left the dialog open; Escape then closed it.
  EXPECT_FALSE(window->get_settings_modal_open());
  EXPECT_EQ(window->get_settings_store_slug(), "kept-slug");
  EXPECT_EQ(window->get_settings_status(), "kept");
}

// Escape in a field is the Cancel button too: the reset, then cancel.
TEST_F(Dialog, EscapeInAnInputCancelsWithTheReset) {
  for (const char* input : {"settings-store-slug-input", "settings-project-url-input", "shopify-token-text-input",
                            "discord-token-text-input"}) {
    window->set_discord_token_input("bot");
    modal()->setProperty("discord_token_editing", true);
    modal()->setProperty("shopify_clear_confirming", true);
    open();
    click_item(input);
    ASSERT_EQ(root->activeFocusItem()->objectName(), QString::fromLatin1(input));
    QTest::keyClick(root, Qt::Key_Escape);
    EXPECT_FALSE(modal_flag("discord_token_editing")) << input;
    EXPECT_FALSE(modal_flag("shopify_clear_confirming")) << input;
    EXPECT_EQ(window->get_discord_token_input(), "") << input;
  }
  EXPECT_EQ(raised, std::vector<std::string>(4, "cancel"));
}

TEST_F(Dialog, FieldsEditTheWindowsTextsAndShowTheirPlaceholdersWhileEmpty) {
  open();
  QQuickItem* box = item("settings-store-slug-box");
  EXPECT_EQ(box->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#3a4060"));
  click_item("StoreSlugPlaceholder");  // reaches the input beneath
  EXPECT_EQ(root->activeFocusItem()->objectName(), QStringLiteral("settings-store-slug-input"));
  EXPECT_EQ(box->property("border").value<QObject*>()->property("color").value<QColor>(), QColor("#4a7cff"));
  type("my shop");
  EXPECT_EQ(window->get_settings_store_slug(), "my shop");
  EXPECT_EQ(item("StoreSlugPlaceholder"), nullptr);
  for (int i = 0; i < 7; ++i) QTest::keyClick(root, Qt::Key_Backspace);
  EXPECT_EQ(window->get_settings_store_slug(), "");
  EXPECT_NE(item("StoreSlugPlaceholder"), nullptr);

  // The program's writes show at once; a single space is not empty.
  window->set_settings_project_url(" ");
  window->set_settings_store_slug("acme");
  settle();
  EXPECT_EQ(item("ProjectUrlPlaceholder"), nullptr);
  EXPECT_EQ(text_of("settings-store-slug-input"), QStringLiteral("acme"));
  EXPECT_TRUE(raised.empty());

  // Text typed before a cancel is there at the next opening.
  window->set_settings_modal_open(false);
  open();
  EXPECT_EQ(text_of("settings-store-slug-input"), QStringLiteral("acme"));
}

TEST_F(Dialog, SaveRaisesOnlyWhileNotSaving) {
  open();
  QQuickItem* save = item("settings-save-button");
  EXPECT_EQ(save->property("label").toString(), QStringLiteral("Save Settings"));
  EXPECT_EQ(color_of(save), QColor("#4a7cff"));
  QTest::mouseMove(root, QPoint(700, 640));
  EXPECT_TRUE(QTest::qWaitFor([&] { return color_of(save) == QColor("#3a6aee"); }, 1000));
  click_item("settings-save-button");
  EXPECT_EQ(raised, std::vector<std::string>{"save"});

  window->set_settings_saving(true);
  settle();
  EXPECT_EQ(save->property("label").toString(), QStringLiteral("Saving..."));
  EXPECT_EQ(color_of(save), QColor("#2d3348"));
  for (const char* input : {"settings-store-slug-input", "settings-project-url-input", "shopify-token-text-input"})
    EXPECT_FALSE(item(input)->isEnabled()) << input;
  click_item("settings-save-button");
  EXPECT_EQ(raised, std::vector<std::string>{"save"});
  click_item("settings-cancel-button");
  EXPECT_EQ(raised, (std::vector<std::string>{"save", "cancel"}));

  // Saving may leave the dialog open; the Discord entry stays editable.
  click_item("AddDiscordTokenButton");
  EXPECT_TRUE(item("discord-token-text-input")->isEnabled());
}

TEST_F(Dialog, StatusLineShowsAnyNonEmptyTextOverTheEditBar) {
  open();
  window->set_settings_status(" ");
  settle();
  ASSERT_NE(item("SettingsStatusLine"), nullptr);
  window->set_settings_status(
      "Invalid token \u2014 check your Shopify access token; the store answered with a long explanation "
      "that cannot fit on one line of the dialog");
  settle();
  QQuickItem* line = item("SettingsStatusLine");
  EXPECT_EQ(line->height(), 22);
  EXPECT_GT(line->property("lineCount").toInt(), 1);
  EXPECT_EQ(panel_geometry("settings-save-button"), QRectF(336, 530, 120, 36));

  modal()->setProperty("discord_token_editing", true);
  settle();
  // Drawn over the edit bar's bottom 4 px.
  QQuickItem* bar = item("DiscordTokenEditBar");
  ASSERT_NE(bar, nullptr);
  QQuickItem* panel = item("settings-panel");
  const auto order = panel->childItems();
  EXPECT_GT(order.indexOf(line->parentItem()), order.indexOf(bar->parentItem()));

  window->set_settings_status("");
  settle();
  EXPECT_EQ(item("SettingsStatusLine"), nullptr);
}

}  // namespace
}  // namespace mw::test
