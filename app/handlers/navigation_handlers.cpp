#include "app/handlers/navigation_handlers.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

#include "app/dashboard/product_detail.h"
#include "app/dashboard/product_tiles.h"
#include "app/dashboard/sidebar.h"
#include "app/dashboard/window_rows.h"
#include "app/window/main_window.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw {
namespace {

constexpr std::chrono::milliseconds kModeHint{300};
constexpr std::chrono::milliseconds kEscapeToast{1500};

SqliteRepository* database_of(const std::optional<WorkerContext>& worker) {
  return worker ? worker->database.get() : nullptr;
}

void refresh_tiles(MainWindow& window, Session& session) {
  refresh_product_tiles(window, database_of(session.connection.worker()), session.board.cards, session.board.dashboard);
}

// Shows the mode hint; a timer hides it again (timers are never cancelled,
// so a second switch within the time keeps only the first timer's end).
void show_mode_hint(MainWindow& window) {
  window.set_mode_hint_visible(true);
  QTimer::singleShot(kModeHint, &window, [weak = window.as_weak()] {
    if (MainWindow* w = weak.upgrade()) w->set_mode_hint_visible(false);
  });
}

void load_sidebar(MainWindow& window, const WorkerContext& worker, const std::string& recipient_id) {
  load_sidebar_recipient(window, *worker.database, recipient_id, worker.config->shopify_store_slug);
  window.set_sidebar_visible(true);
}

// False, with the panel untouched, without a configuration or such a product.
bool load_detail(MainWindow& window, const Session& session, const std::string& product) {
  if (!session.connection.worker()) return false;
  if (!load_product_detail(window, *session.connection.worker()->database, session.board.cards.models(), product))
    return false;
  window.set_product_detail_visible(true);
  return true;
}

// The keys leave the search for the window's own key handling.
void leave_search(MainWindow& window) {
  window.set_search_focused(false);
  window.reset_focus();
}

// Each view shows only its own panel: the recipient view the sidebar of its
// selected recipient, the product view the detail of its selected product,
// the others none. A unit singled out in the detail narrows that view only,
// so it goes with every change of view.
void show_mode_panel(MainWindow& window, Session& session) {
  const DiscoveryState& discovery = session.board.dashboard.discovery;
  const ViewMode mode = discovery.mode();
  const std::optional<std::string>& tile = discovery.current().selected_tile;
  const bool sidebar_closed = discovery.current().panel_closed;
  window.set_detail_selected_unit_index(-1);
  window.set_breadcrumb_label("");
  const std::optional<WorkerContext> worker = session.connection.worker();
  if (mode == ViewMode::ByRecipient && tile && !sidebar_closed && worker) {
    load_sidebar(window, *worker, *tile);
  } else {
    close_sidebar(window);
  }
  // Hidden only when it is not shown again, so a detail that stays keeps
  // what the panel holds of its own.
  if (mode != ViewMode::ByProductShipped || !tile || !load_detail(window, session, *tile))
    window.set_product_detail_visible(false);
}

std::function<void()> make_mode_switch(Session& session, bool up) {
  return [&session, up] {
    DiscoveryState& discovery = session.board.dashboard.discovery;
    const ViewMode mode = up ? discovery.mode_up() : discovery.mode_down();
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    window->set_active_mode_index(mode_index(mode));
    show_mode_panel(*window, session);
    sync_search_ui(*window, session.board.cards, discovery);
    if (mode == ViewMode::ByProductShipped) refresh_tiles(*window, session);
    show_mode_hint(*window);
  };
}

}  // namespace

bool is_printable_text(std::string_view text) {
  if (text.empty()) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = text::decode_one(text, pos);
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
  }
  return true;
}

std::function<void(const std::string&)> make_search_changed(Session& session) {
  return [&session](const std::string& text) {
    DiscoveryState& discovery = session.board.dashboard.discovery;
    discovery.set_search_text(text);
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    session.board.redraw();
    if (text.empty() && discovery.mode() == ViewMode::ByProductShipped) refresh_tiles(*window, session);
  };
}

std::function<void(const std::string&)> make_character_pressed(Session& session) {
  return [&session](const std::string& typed) {
    if (!is_printable_text(typed)) return;
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const std::string text = window->get_search_text() + typed;
    window->set_search_text(text);
    window->set_search_focused(true);
    window->focus_search();
    session.board.dashboard.discovery.set_search_text(text);
    session.board.redraw();
  };
}

std::function<void()> make_mode_switch_up(Session& session) { return make_mode_switch(session, true); }
std::function<void()> make_mode_switch_down(Session& session) { return make_mode_switch(session, false); }

std::function<void()> make_esc_pressed(Session& session) {
  return [&session] {
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    if (window->get_show_recipient_picker()) {
      window->set_show_recipient_picker(false);
      return;
    }
    // Escape in the search only takes the keys out of it, whatever is open:
    // a sidebar editor left open behind it keeps its draft.
    if (window->get_text_input_focused()) {
      leave_search(*window);
      return;
    }
    if (window->get_sidebar_visible()) {
      if (window->get_editing_purpose() || window->get_editing_rx_od() || window->get_editing_rx_os() ||
          window->get_editing_discord_username())
        close_sidebar_editors(*window);
      else
        window->invoke_breadcrumb_back();
      return;
    }
    DiscoveryState& discovery = session.board.dashboard.discovery;
    const EscapeAction action = discovery.on_escape(window->get_text_input_focused(), DiscoveryState::Clock::now());
    switch (action) {
      case EscapeAction::None:
        leave_search(*window);
        break;
      case EscapeAction::SearchCleared:
        window->set_search_text("");
        leave_search(*window);
        session.board.redraw();
        break;
      case EscapeAction::BackToGrid:
        show_mode_panel(*window, session);
        session.board.redraw();
        break;
      case EscapeAction::FiltersCleared:
        // The chips show the filters: a chip left lit would turn its filter
        // on, not off, at the next click.
        update_status_chips(*window, discovery, session.board.cards);
        session.board.redraw();
        break;
      case EscapeAction::BackToStatusUpdated:
        window->set_active_mode_index(mode_index(ViewMode::ByStatusUpdated));
        show_mode_panel(*window, session);
        show_mode_hint(*window);
        sync_search_ui(*window, session.board.cards, discovery);
        break;
    }
    const std::string_view label = escape_label(action);
    if (label.empty()) return;
    window->set_toast_is_warning(false);
    window->set_toast_message(std::string(label));
    window->set_toast_visible(true);
    QTimer::singleShot(kEscapeToast, window, [weak = window->as_weak()] {
      if (MainWindow* w = weak.upgrade()) w->set_toast_visible(false);
    });
  };
}

std::function<void(int)> make_tab_clicked(Session& session) {
  return [&session](int index) {
    DiscoveryState& discovery = session.board.dashboard.discovery;
    const ViewMode mode = discovery.select_tab(index);
    logf("[on_tab_clicked] index={} mode={} all_cards_count={}", index, mode_name(mode), session.board.cards.size());
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    window->set_active_mode_index(mode_index(mode));
    show_mode_panel(*window, session);
    sync_search_ui(*window, session.board.cards, discovery);
    if (mode == ViewMode::ByProductShipped) refresh_tiles(*window, session);
  };
}

std::function<void(const std::string&)> make_tile_clicked(Session& session) {
  return [&session](const std::string& key) {
    DiscoveryState& discovery = session.board.dashboard.discovery;
    discovery.select_tile(key);
    const ViewMode mode = discovery.mode();
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    session.board.redraw();
    if (mode == ViewMode::ByRecipient) {
      if (session.connection.worker()) load_sidebar(*window, *session.connection.worker(), key);
    } else if (mode == ViewMode::ByProductShipped) {
      load_detail(*window, session, key);
    }
  };
}

std::function<void()> make_breadcrumb_back(Session& session) {
  return [&session] {
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    // The inner level (one unit of the product singled out) goes first.
    if (!window->get_breadcrumb_label().empty()) {
      window->set_detail_selected_unit_index(-1);
      window->set_breadcrumb_label("");
      session.board.redraw();
      return;
    }
    DiscoveryState& discovery = session.board.dashboard.discovery;
    ModeState& state = discovery.current_mut();
    state.selected_tile.reset();
    state.tile_selected = false;
    window->set_product_detail_visible(false);
    session.board.redraw();
    close_sidebar(*window);
    if (discovery.mode() == ViewMode::ByProductShipped) refresh_tiles(*window, session);
  };
}

std::function<void(const std::string&)> make_card_jump_to_recipient(Session& session) {
  return [&session](const std::string& recipient_id) {
    // A card without a recipient (an order nobody was matched to) carries
    // its order's key: there is no recipient view to lead to.
    const bool names_an_order = std::ranges::any_of(session.board.cards.models(), [&](const CardViewModel& card) {
      return card.is_unassigned && card.recipient_id() == recipient_id;
    });
    if (recipient_id.empty() || names_an_order) return;
    DiscoveryState& discovery = session.board.dashboard.discovery;
    const int recipients = mode_index(ViewMode::ByRecipient);
    discovery.select_tab(recipients);
    discovery.select_tile(recipient_id);
    // The tab's handler shows the recipient view with this recipient's sidebar.
    if (MainWindow* window = session.window.upgrade()) window->invoke_tab_clicked(recipients);
  };
}

}  // namespace mw
