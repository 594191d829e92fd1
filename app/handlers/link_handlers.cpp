#include "app/handlers/link_handlers.h"

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "app/handlers/board_cells.h"
#include "app/handlers/external_pages.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "platform/thread.h"
#include "platform/url_opener.h"

namespace mw {
namespace {

constexpr std::chrono::milliseconds kCopiedToast{1500};

using Field = std::string CardData::*;
// What a handler does with its field: success, or the toast's message.
using Action = std::function<std::expected<void, std::string>(const std::string&)>;

// The shared frame: the row's field, nothing when it is empty, a warning
// toast when the action fails.
std::function<void(int)> make_field_handler(WeakWindow window, Field field, Action action) {
  return [window = std::move(window), field, action = std::move(action)](int index) {
    MainWindow* w = window.upgrade();
    if (!w) return;
    const std::optional<CardData> row = card_row(*w, index);
    if (!row || ((*row).*field).empty()) return;
    if (auto done = action((*row).*field); !done)
      show_toast(window, std::move(done.error()), /*has_undo=*/false, /*is_warning=*/true);
  };
}

}  // namespace

std::function<void(int)> make_card_open_shopify_customer(WeakWindow window) {
  return make_field_handler(std::move(window), &CardData::shopify_customer_url, open_shopify_url);
}

std::function<void(int)> make_card_open_shopify_order(WeakWindow window) {
  return make_field_handler(std::move(window), &CardData::shopify_order_url, open_shopify_url);
}

std::function<void(int)> make_card_start_return(WeakWindow window) {
  return make_field_handler(std::move(window), &CardData::shopify_order_url,
                            [](const std::string& url) { return open_shopify_url(url + "/return"); });
}

std::function<void(int)> make_card_open_github_issue(WeakWindow window) {
  return make_field_handler(std::move(window), &CardData::github_issue_url,
                            [](const std::string& url) -> std::expected<void, std::string> {
                              if (auto checked = check_stored_page(url, {kGithubWebHost}, kGithubPageFailure);
                                  !checked)
                                return checked;
                              // The opener may wait for the link handler; the UI must not.
                              (void)spawn_detached("open-issue", [url] { (void)platform::open_url(url); });
                              return {};
                            });
}

std::function<void(int)> make_card_open_discord_dm(WeakWindow window) {
  return make_field_handler(std::move(window), &CardData::discord_user_id, open_discord_dm);
}

std::function<void(int)> make_card_copy_email(WeakWindow window) {
  return make_field_handler(window, &CardData::email,
                            [window](const std::string& email) -> std::expected<void, std::string> {
                              if (auto copied = copy_to_clipboard(email); !copied) return copied;
                              show_toast_for(window, "Copied to clipboard", /*has_undo=*/false,
                                             /*is_warning=*/false, kCopiedToast);
                              return {};
                            });
}

std::function<void(int)> make_card_view_warning(WeakWindow window) {
  return [window = std::move(window)](int index) {
    MainWindow* w = window.upgrade();
    if (!w) return;
    const std::optional<CardData> row = card_row(*w, index);
    if (!row) return;
    show_toast(window,
               row->recipient_name +
                   ": Some products are being returned while others are not. Check Shopify for details.",
               /*has_undo=*/false, /*is_warning=*/true);
  };
}

}  // namespace mw
