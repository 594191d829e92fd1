#pragma once
// The handlers of a card's links and messages: the store's customer, order
// and return pages, the card's GitHub issue, a Discord direct message, the
// e-mail address to the clipboard, and the partial-return warning. Each
// reads one field of the clicked row; a failure becomes a warning toast with
// the opener's own message. Nothing stored changes. UI thread only.

#include <functional>

#include "app/window/weak_window.h"

namespace mw {

std::function<void(int)> make_card_open_shopify_customer(WeakWindow window);
std::function<void(int)> make_card_open_shopify_order(WeakWindow window);
// The order page followed by "/return": the store's return page.
std::function<void(int)> make_card_start_return(WeakWindow window);
// Opens the issue page without waiting and reports nothing either way.
std::function<void(int)> make_card_open_github_issue(WeakWindow window);
std::function<void(int)> make_card_open_discord_dm(WeakWindow window);
// A copied address shows "Copied to clipboard" for 1.5 s.
std::function<void(int)> make_card_copy_email(WeakWindow window);
// Shows the warning for any row, whether or not it has a partial return.
std::function<void(int)> make_card_view_warning(WeakWindow window);

}  // namespace mw
