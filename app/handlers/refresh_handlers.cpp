/*
 * Handles the status chips and the two refresh actions, for one recipient and for the whole board.
 * A refresh runs from the click through the service client's request to its result, which is
 * applied before the handler returns. Success re-evaluates the archive rule and sets the cards
 * idle again; failure leaves the archive states alone and reports the error. For one recipient the
 * refresh state is kept twice, on the cards and in the dashboard state, and both have to change
 * together.
 */
#include "app/handlers/refresh_handlers.h"

#include <chrono>

#include "app/board/card_rows.h"
#include "app/board/chips.h"
#include "app/core/today_date.h"
#include "app/dashboard/window_rows.h"
#include "app/handlers/item_commands.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"

namespace mw {
namespace {

// The status chips take the first indexes and "Show archived" comes right after them: with five
// labels they'd be 0 to 4, and this 5.
constexpr int kShowArchivedIndex = static_cast<int>(kStatusLabels.size());
constexpr std::string_view kRefreshFailed = "Refresh failed";

// Sets the refresh state of every card of the recipient (exact name).
void set_refresh_status(CardBoard& board, std::string_view key, RefreshStatus status) {
  board.edit_if([key](const CardViewModel& card) { return card.recipient_name == key; },
                [status](CardViewModel& card) { card.refresh_status = status; });
}

}  // namespace

std::function<void(int)> make_chip_toggled(Session& session) {
  return [&session](int index) {
    DiscoveryState& discovery = session.board.dashboard.discovery;
    // Chips past "Show archived" are known by their label only.
    std::optional<StatusChip> chip;
    // The row is copied into a local that outlives the toggle, because the label is passed on as a
    // view into it.
    if (index > kShowArchivedIndex) {
      MainWindow* window = session.window.upgrade();
      if (!window) return;
      chip = window->get_status_chips().row(index);
    }
    // A toggle that reports no change ends here, leaving chips and board undrawn.
    if (!toggle_chip(discovery, index, chip ? std::string_view(chip->label) : std::string_view())) return;
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    update_status_chips(*window, discovery, session.board.cards);
    session.board.redraw();
  };
}

CardAction make_card_refresh(Session& session) {
  return [&session](int index, const std::string& card_key) {
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const CardViewModel* clicked = chosen_card(*window, session, card_key, index);
    if (!clicked) return;
    // Copied, since the clicked card belongs to the board, which is edited and redrawn below. The
    // key is the recipient's name, so the recipient's other cards change along with the clicked
    // one.
    const std::string key = clicked->recipient_name;
    DashboardState& state = session.board.dashboard;
    set_refresh_status(session.board.cards, key, RefreshStatus::Refreshing);
    state.set_refreshing(key, true);
    // Shows the refreshing state before the request; the redraw at the end shows the outcome.
    session.board.redraw();

    const RefreshResult result = request_refresh(*client, key);
    if (result.success) {
      state.set_refreshing(key, false);
      // Read once, so the recipient's cards are judged against the same moment.
      const auto now = now_seconds();
      // The archive rule of the refreshed cards, with the record's new state.
      session.board.cards.edit_if([&](const CardViewModel& card) { return card.recipient_name == key; },
                                  [&](CardViewModel& card) {
                                    card.archive_state =
                                        state.archive.evaluate(card.recipient_name, card.status, now).state;
                                    card.refresh_status = RefreshStatus::Idle;
                                  });
    } else {
      // The error text goes to the dashboard state under the recipient, while the cards carry only
      // the failed status.
      state.set_refresh_failed(key, result.error.value_or(std::string(kRefreshFailed)));
      set_refresh_status(session.board.cards, key, RefreshStatus::Failed);
    }
    session.board.redraw();
  };
}

std::function<void()> make_refresh_all_clicked(Session& session) {
  return [&session] {
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    // Both outcomes run on to the end, where the label and the button are restored. A return added
    // in between would leave the button disabled.
    window->set_refresh_all_label("Refreshing...");
    window->set_refresh_all_disabled(true);
    // No key is given here, unlike the refresh of a single recipient.
    const RefreshResult result = request_refresh(*client, std::nullopt);
    if (result.success) {
      ArchiveStore& store = session.board.dashboard.archive;
      const auto now = now_seconds();
      // One pass over every card, archived and hidden ones too; one save.
      evaluate_archive_states(session.board.cards, store, now, /*at_startup=*/false);
      // Cards still marked failed by an earlier single refresh are cleared here as well.
      session.board.cards.edit_if([](const CardViewModel& card) { return card.refresh_status != RefreshStatus::Idle; },
                                  [](CardViewModel& card) { card.refresh_status = RefreshStatus::Idle; });
      store.promote_due(now);
      session.board.redraw();
    } else {
      // Cards and archive records stay as they were, so no redraw is needed.
      show_toast(session.window, result.error.value_or(std::string(kRefreshFailed)), /*has_undo=*/false,
                 /*is_warning=*/true);
    }
    window->set_refresh_all_label("Refresh all");
    window->set_refresh_all_disabled(false);
  };
}

}  // namespace mw
