#include "app/dashboard/sidebar.h"

#include <QImage>
#include <optional>
#include <string>
#include <vector>

#include "app/board/card_rows.h"
#include "app/board/color.h"
#include "app/board/projection.h"
#include "app/board/shopify_links.h"
#include "app/window/main_window.h"
#include "integrations/discord/avatar_fetcher.h"
#include "platform/log.h"
#include "service/db/database_path.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The recipient's first card in stored order; a failed read counts as none,
// since the sidebar then merely lacks the card's e-mail and customer link.
std::optional<Card> first_card_of(SqliteRepository& repository, std::string_view recipient_id) {
  return repository.first_card_of_recipient(recipient_id).value_or(std::nullopt);
}

std::string shopify_customer_link(const std::optional<Card>& card, std::string_view store_slug) {
  if (!card || !card->shopify_customer_id || card->shopify_customer_id->empty()) return "";
  return shopify_customer_admin_url(store_slug, *card->shopify_customer_id).value_or("");
}

// The cached avatar of a Discord user; a null image when there is no user
// id, no cache folder, no file or no decodable picture.
QImage cached_avatar(const std::optional<std::string>& discord_user_id) {
  if (!discord_user_id) return {};
  const std::optional<std::filesystem::path> database = database_path();
  if (!database) return {};
  const auto file = discord::avatar_cache_path(discord::avatar_cache_dir(*database), *discord_user_id);
  if (!file) return {};
  return load_image_file(*file);
}

// A name without a project recipient (an unassigned customer's tile): the
// name alone, every field of whoever was shown before emptied, so nothing of
// theirs shows or is saved under this name.
void show_name_only(MainWindow& window, const std::string& id) {
  window.set_sidebar_recipient_id(id);
  window.set_sidebar_name(id);
  window.set_sidebar_has_recipient(false);
  window.set_sidebar_purpose("");
  window.set_sidebar_purpose_color(argb_of(parse_hex_color("#ffffff")));
  window.set_sidebar_rx_od("");
  window.set_sidebar_rx_os("");
  window.set_sidebar_discord_username("");
  window.set_sidebar_email("");
  window.set_sidebar_shopify_url("");
  window.set_sidebar_link("");
  window.set_sidebar_initial(recipient_initial(id));
  window.set_sidebar_has_avatar(false);
}

}  // namespace

void load_sidebar_recipient(MainWindow& window, SqliteRepository& repository, std::string_view recipient_id,
                            std::string_view store_slug) {
  const std::string id(recipient_id);
  auto read = repository.get_recipient(recipient_id);
  if (!read) {
    logf("[sidebar] SQLite error reading recipient '{}': {}", recipient_id, debug_form(read.error()));
    // The recipient shown keeps its fields through a failed reload; another
    // one's name never shows them.
    if (window.get_sidebar_recipient_id() != id) show_name_only(window, id);
    return;
  }
  if (!*read) {
    logf("[sidebar] Recipient '{}' not found in SQLite", recipient_id);
    show_name_only(window, id);
    return;
  }
  const Recipient& recipient = **read;

  window.set_sidebar_recipient_id(id);
  // The recipient key is its display name.
  window.set_sidebar_name(id);
  window.set_sidebar_has_recipient(true);
  window.set_sidebar_purpose(recipient.purpose.value_or(""));
  window.set_sidebar_purpose_color(argb_of(parse_hex_color(recipient.purpose_color.value_or("#ffffff"))));
  window.set_sidebar_rx_od(recipient.vision_rx_od.value_or(""));
  window.set_sidebar_rx_os(recipient.vision_rx_os.value_or(""));
  window.set_sidebar_discord_username(recipient.discord_username.value_or(""));

  const std::optional<Card> card = first_card_of(repository, recipient_id);
  window.set_sidebar_email(card ? card->email.value_or("") : "");
  window.set_sidebar_shopify_url(shopify_customer_link(card, store_slug));
  window.set_sidebar_link("");
  window.set_sidebar_initial(recipient_initial(recipient_id));

  // A missing picture keeps the previous one in place; only the flag hides it.
  QImage avatar = cached_avatar(recipient.discord_user_id);
  const bool has_avatar = !avatar.isNull();
  if (has_avatar) window.set_sidebar_avatar(std::move(avatar));
  window.set_sidebar_has_avatar(has_avatar);
}

void close_sidebar_editors(MainWindow& window) {
  window.set_editing_purpose(false);
  window.set_editing_rx_od(false);
  window.set_editing_rx_os(false);
  window.set_editing_discord_username(false);
}

void close_sidebar(MainWindow& window) {
  window.set_sidebar_visible(false);
  close_sidebar_editors(window);
  window.set_sidebar_recipient_id("");
}

}  // namespace mw
