#pragma once
// The recipient sidebar's content: one stored recipient, the e-mail and
// Shopify customer of its first card and its cached Discord avatar, copied
// into the window's sidebar properties. UI thread only.

#include <string_view>

namespace mw {

class MainWindow;
class SqliteRepository;

// Fills the sidebar properties for `recipient_id`; the Shopify customer link
// is built on `store_slug`. A recipient that is not stored, or cannot be
// read, is logged and leaves every property as it was. Neither the sidebar's
// visibility nor its editors are touched.
void load_sidebar_recipient(MainWindow& window, SqliteRepository& repository, std::string_view recipient_id,
                            std::string_view store_slug);

}  // namespace mw
