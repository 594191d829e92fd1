/*
 * Keeps recipients in SQLite, one row per recipient_id. The upsert and the setters share
 * discord_user_id, avatar_hash and avatar_gh_sha: the upsert can fill or change them but not set
 * them back to NULL, while a setter writes what it is given, a clear included. Lists leave out
 * unreadable rows with a log line. read_recipient picks columns by position, so kRecipientColumns
 * must keep its order.
 */
#include <fmt/format.h>

#include "service/db/repository.h"
#include "service/db/row_readers.h"

namespace mw {

// A recipient's Discord user id and avatar hashes are found by other threads
// than the sync; the upsert keeps them when the project row carries none.
DbResult<void> SqliteRepository::upsert_recipient(const Recipient& r) {
  return locked([&](sqlite::Db db) {
    // excluded comes first in COALESCE, so a new value wins and the stored one is the fallback: a
    // stored hash abc stays abc when none comes in, and becomes def when def does. The other
    // columns are taken straight from excluded, so a missing purpose clears the stored one.
    return sqlite::run(
        db,
        "INSERT INTO recipients ( recipient_id, github_item_id, discord_username, discord_user_id, purpose, "
        "purpose_color, vision_rx_od, vision_rx_os, product_names, product_shopify_urls, avatar_hash, avatar_gh_sha "
        ") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) ON CONFLICT(recipient_id) DO UPDATE SET "
        "github_item_id = excluded.github_item_id, discord_username = excluded.discord_username, "
        "discord_user_id = COALESCE(excluded.discord_user_id, recipients.discord_user_id), "
        "purpose = excluded.purpose, purpose_color = excluded.purpose_color, vision_rx_od = excluded.vision_rx_od, "
        "vision_rx_os = excluded.vision_rx_os, product_names = excluded.product_names, "
        "product_shopify_urls = excluded.product_shopify_urls, "
        "avatar_hash = COALESCE(excluded.avatar_hash, recipients.avatar_hash), "
        "avatar_gh_sha = COALESCE(excluded.avatar_gh_sha, recipients.avatar_gh_sha)",
        r.recipient_id, r.github_item_id, r.discord_username, r.discord_user_id, r.purpose, r.purpose_color,
        r.vision_rx_od, r.vision_rx_os, r.product_names, r.product_shopify_urls, r.avatar_hash, r.avatar_gh_sha);
  });
}

// An empty optional clears the column, which upsert_recipient cannot do. The UPDATE adds no
// recipient: for an unknown id SQLite changes nothing and reports no error.
DbResult<void> SqliteRepository::set_recipient_avatar_hash(std::string_view recipient_id,
                                                           const std::optional<std::string>& hash) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db, "UPDATE recipients SET avatar_hash = ?1 WHERE recipient_id = ?2", hash, recipient_id);
  });
}

DbResult<void> SqliteRepository::set_recipient_avatar_gh_sha(std::string_view recipient_id,
                                                             const std::optional<std::string>& sha) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db, "UPDATE recipients SET avatar_gh_sha = ?1 WHERE recipient_id = ?2", sha, recipient_id);
  });
}

DbResult<void> SqliteRepository::set_recipient_discord_user_id(std::string_view recipient_id,
                                                               const std::optional<std::string>& discord_user_id) {
  return locked([&](sqlite::Db db) {
    return sqlite::run(db, "UPDATE recipients SET discord_user_id = ?1 WHERE recipient_id = ?2", discord_user_id,
                       recipient_id);
  });
}

DbResult<std::optional<Recipient>> SqliteRepository::get_recipient(std::string_view recipient_id) {
  return locked([&](sqlite::Db db) {
    return sqlite::query_first(db,
                               fmt::format("SELECT {} FROM recipients WHERE recipient_id = ?1", db::kRecipientColumns),
                               db::read_recipient, recipient_id);
  });
}

DbResult<std::vector<Recipient>> SqliteRepository::list_recipients() {
  return locked([&](sqlite::Db db) {
    return db::readable_rows<Recipient>(
        db, "recipient", fmt::format("SELECT {} FROM recipients ORDER BY recipient_id", db::kRecipientColumns),
        db::read_recipient);
  });
}

DbResult<std::vector<std::pair<std::string, std::string>>> SqliteRepository::recipient_discord_ids() {
  return locked([&](sqlite::Db db) {
    // Selects two columns instead of the whole record, so an unreadable purpose or product list
    // does not cost a recipient its pair. NULL ids are dropped in SQL because the lambda reads
    // both columns with text, not optional_text.
    return db::readable_rows<std::pair<std::string, std::string>>(
        db, "recipient",
        "SELECT recipient_id, discord_user_id FROM recipients "
        "WHERE discord_user_id IS NOT NULL AND discord_user_id <> '' ORDER BY recipient_id",
        [](sqlite::ColumnReader& r) { return std::pair(r.text(0), r.text(1)); });
  });
}

}  // namespace mw
