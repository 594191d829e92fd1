#pragma once
// The recipient sidebar's content: one stored recipient, the e-mail and
// Shopify customer of its first card and its cached Discord avatar, copied
// into the window's sidebar properties. UI thread only.

#include <string_view>

namespace mw {

class MainWindow;
class SqliteRepository;

// Fills the sidebar properties for `recipient_id`; the Shopify customer link
// is built on `store_slug`. A recipient that is not stored (an unassigned
// customer's tile) is logged and shows its name alone, with nothing to edit;
// one that cannot be read is logged and keeps the sidebar as it was while it
// shows that recipient, else shows the name alone too. Neither the sidebar's
// visibility nor its editors are touched.
void load_sidebar_recipient(MainWindow& window, SqliteRepository& repository, std::string_view recipient_id,
                            std::string_view store_slug);

// Ends every inline edit of the sidebar (Purpose, Rx OD, Rx OS, Discord).
void close_sidebar_editors(MainWindow& window);

// Closes the sidebar with its editors, and it shows nobody any more: the
// recipient grid, which marks the sidebar's recipient, marks no tile.
void close_sidebar(MainWindow& window);

}  // namespace mw
