#include "app/handlers/link_handlers.h"

#include <fmt/format.h>

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "app/board/shopify_links.h"
#include "app/core/ui_thread.h"
#include "app/handlers/board_cells.h"
#include "app/handlers/external_pages.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "platform/thread.h"
#include "platform/url_opener.h"

namespace mw {
namespace {

constexpr std::chrono::milliseconds kCopiedToast{1500};

// A card's text as its row shows it: empty when it has none.
using Field = std::string (*)(const CardViewModel&);
// What a handler does with its field: success, or the toast's message.
using Action = std::function<std::expected<void, std::string>(const std::string&)>;

std::string customer_page(const CardViewModel& card) { return card.shopify_customer_url().value_or(""); }
std::string order_page(const CardViewModel& card) { return card.shopify_order_url().value_or(""); }
std::string issue_page(const CardViewModel& card) { return card.github_issue_url().value_or(""); }
std::string discord_user(const CardViewModel& card) { return std::string(card.discord_user_id().value_or("")); }
std::string email_address(const CardViewModel& card) { return std::string(card.email().value_or("")); }

// Checks a page read from stored data at once ("{what}: not an https page
// of {host}" when it is not one), then hands it to the opener on a worker:
// xdg-open may wait for the link handler, and the menu that asked must close
// at once. A failed hand-over comes back as the warning toast "{what}: {}"
// when `report_failure`.
std::expected<void, std::string> open_page_off_ui_thread(const WeakWindow& window, const std::string& url,
                                                         std::string_view host, std::string_view what,
                                                         bool report_failure) {
  if (auto checked = check_stored_page(url, {host}, what); !checked) return checked;
  (void)spawn_detached("open-page", [window, url, report_failure, what = std::string(what)] {
    auto opened = platform::open_url(url);
    if (opened || !report_failure) return;
    (void)post_to_ui([window, message = fmt::format("{}: {}", what, opened.error())]() mutable {
      show_toast(window, std::move(message), /*has_undo=*/false, /*is_warning=*/true);
    });
  });
  return {};
}

Action shopify_page_opener(const WeakWindow& window, std::string_view suffix = {}) {
  return [window, suffix = std::string(suffix)](const std::string& url) {
    return open_page_off_ui_thread(window, url + suffix, kShopifyAdminHost, kShopifyUrlFailure, true);
  };
}

// What every handler does with the card: nothing when the field is empty, a
// warning toast when the action fails.
void act_on_field(const WeakWindow& window, const CardViewModel* card, Field field, const Action& action) {
  if (!card) return;
  const std::string value = field(*card);
  if (value.empty()) return;
  if (auto done = action(value); !done)
    show_toast(window, std::move(done.error()), /*has_undo=*/false, /*is_warning=*/true);
}

// The shared frame of a tile's action: the card with the key (by the row
// when there is no key), then its field.
CardAction make_field_handler(Session& session, Field field, Action action) {
  return [&session, field, action = std::move(action)](int index, const std::string& card_key) {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    act_on_field(session.window, chosen_card(*w, session, card_key, index), field, action);
  };
}

}  // namespace

CardAction make_card_open_shopify_customer(Session& session) {
  return make_field_handler(session, customer_page, shopify_page_opener(session.window));
}

CardAction make_card_open_shopify_order(Session& session) {
  return make_field_handler(session, order_page, shopify_page_opener(session.window));
}

std::function<void(int)> make_card_start_return(Session& session) {
  // Its dialog has found the card's row by its key already.
  return [&session](int index) {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    act_on_field(session.window, chosen_card(*w, session, "", index), order_page,
                 shopify_page_opener(session.window, "/return"));
  };
}

CardAction make_card_open_github_issue(Session& session) {
  return make_field_handler(session, issue_page, [window = session.window](const std::string& url) {
    return open_page_off_ui_thread(window, url, kGithubWebHost, kGithubPageFailure, false);
  });
}

CardAction make_card_open_discord_dm(Session& session) {
  return make_field_handler(session, discord_user, open_discord_dm);
}

CardAction make_card_copy_email(Session& session) {
  return make_field_handler(session, email_address,
                            [&session](const std::string& email) -> std::expected<void, std::string> {
                              if (auto copied = copy_to_clipboard(email); !copied) return copied;
                              show_toast_for(session.window, "Copied to clipboard", /*has_undo=*/false,
                                             /*is_warning=*/false, kCopiedToast);
                              return {};
                            });
}

CardAction make_card_view_warning(Session& session) {
  return [&session](int index, const std::string& card_key) {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    const CardViewModel* card = chosen_card(*w, session, card_key, index);
    if (!card) return;
    show_toast(
        session.window,
        card->recipient_name + ": Some products are being returned while others are not. Check Shopify for details.",
        /*has_undo=*/false, /*is_warning=*/true);
  };
}

}  // namespace mw
