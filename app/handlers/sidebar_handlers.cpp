#include "app/handlers/sidebar_handlers.h"

#include <fmt/format.h>

#include <QImage>
#include <filesystem>
#include <string_view>
#include <vector>

#include "app/actions/discord_member.h"
#include "app/actions/queue/first_try.h"
#include "app/actions/recipient_field_edits.h"
#include "app/actions/write_guard.h"
#include "app/board/card_rows.h"
#include "app/board/color.h"
#include "app/core/ui_thread.h"
#include "app/handlers/external_pages.h"
#include "app/remote/discord_avatars.h"
#include "app/remote/recipient_writes.h"
#include "app/session/purpose_options.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "app/window/window_images.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "platform/url_opener.h"
#include "service/security/secret_store.h"

namespace mw {
namespace {

constexpr std::string_view kUnresolvedDiscordToast = "Could not resolve Discord username. User ID unchanged.";
constexpr std::string_view kDiscordWriteFailed = "[discord] GH write-back FAILED";

// A value past its field's bound is refused where it was typed, with a
// warning toast: the project read would refuse the recipient's item for it
// on every sync after. The sidebar keeps the value it shows, and nothing is
// stored or queued.
bool refused_in_sidebar(const WeakWindow& window, std::string_view field, std::string_view value) {
  const std::optional<std::string> why = actions::recipient_field_refusal(field, value);
  if (!why) return false;
  show_toast(window, *why, false, true);
  return true;
}

// Stores the saved value with its queued edit: the edit's id, or nothing,
// logged as `failed` and the error.
std::optional<std::int64_t> queue_field(const WorkerContext& worker, std::string_view failed,
                                        actions::RecipientFieldSave save) {
  save.project_id = worker.config->github_project_node_id;
  auto queued = actions::save_recipient_field(*worker.database, save);
  if (!queued) {
    logf("{}: {}", failed, queued.error());
    return std::nullopt;
  }
  return *queued;
}

// A first try's outcome: a failure is logged as `failed` and the failure,
// and leaves the edit to the flusher.
bool logged_try(const actions::TryResult& tried, std::string_view failed) {
  if (!tried) logf("{}: {}", failed, tried.error().message());
  return tried.has_value();
}

// Stores the saved value with its queued edit, then tries the edit at once
// on the worker `job_name`.
void save_field(const WorkerContext& worker, std::string_view job_name, std::string_view failed,
                actions::RecipientFieldSave save) {
  const std::optional<std::int64_t> queued = queue_field(worker, failed, std::move(save));
  if (!queued) return;
  actions::start_first_try(
      std::string(job_name), worker.database, worker.issues, *queued,
      [failed = std::string(failed)](const actions::TryResult& tried) { (void)logged_try(tried, failed); });
}

// The Rx edits differ only in the property shown, the field written and the
// words of their failure line.
struct RxField {
  void (MainWindow::*show)(const std::string&);
  std::string_view field;
  std::string_view job_name;
  std::string_view failed;  // the failure line's words
};

SidebarEdit make_rx_edit(Session& session, RxField rx) {
  return [&session, rx](const std::string& recipient_id, const std::string& value) {
    const WeakWindow& window = session.window;
    if (refused_in_sidebar(window, rx.field, value)) return;
    const std::optional<WorkerContext> worker = session.connection.worker();
    if (MainWindow* w = window.upgrade()) (w->*rx.show)(value);
    if (!worker) return;
    save_field(*worker, rx.job_name, rx.failed,
               {.recipient_id = recipient_id, .field = std::string(rx.field), .value = value});
  };
}

std::string purpose_color(PurposeOptions& purpose_options, std::string_view name) {
  std::lock_guard lock(purpose_options.mutex);
  for (const PurposeOption& option : purpose_options.options) {
    if (option.name == name) return option.color;
  }
  return "#ffffff";
}

std::optional<github::ProjectFieldOption> field_option(PurposeOptions& purpose_options, std::string_view name) {
  std::lock_guard lock(purpose_options.mutex);
  for (const PurposeOption& option : purpose_options.options) {
    if (option.name == name) return github::ProjectFieldOption{option.id, option.name, option.color};
  }
  return std::nullopt;
}

// The resolved avatar, shown only while the sidebar still shows the recipient
// it belongs to: a slow resolution must not put one person's picture on
// another's sidebar.
void show_resolved_avatar(const WeakWindow& window, const std::string& recipient_id,
                          const std::filesystem::path& file) {
  MainWindow* w = window.upgrade();
  if (!w || w->get_sidebar_recipient_id() != recipient_id) return;
  QImage avatar = load_image_file(file);
  if (avatar.isNull()) return;
  w->set_sidebar_avatar(std::move(avatar));
  w->set_sidebar_has_avatar(true);
}

// The failure toast stays until another toast's timer or action hides it.
void show_unresolved_toast(const WeakWindow& window) {
  MainWindow* w = window.upgrade();
  if (!w) return;
  w->set_toast_message(std::string(kUnresolvedDiscordToast));
  w->set_toast_visible(true);
  w->set_toast_is_warning(true);
  w->set_toast_has_undo(false);
}

// Worker of the Discord edit: the user name goes to the project whatever
// happens next, then the member is resolved and their avatar fetched; what
// the resolution learns is stored under the name's guard and sent as queued
// edits of what the store holds.
void write_and_resolve_discord_user(const WorkerContext& worker, const SecretStore& secrets, const WeakWindow& window,
                                    const std::string& recipient_id, const std::string& username,
                                    std::optional<std::int64_t> edit_id,
                                    const std::function<bool(SqliteRepository&)>& still_saved) {
  const std::optional<github::GhCliClient> gh = known_project_client(worker);
  if (edit_id) {
    // The log names the recipient by id; the Discord handle is theirs.
    logf("[discord] Writing username to GH for recipient '{}'", recipient_id);
    if (logged_try(actions::first_try(*worker.database, worker.issues, *edit_id), kDiscordWriteFailed))
      log_line("[discord] GH write-back succeeded");
  }

  logf("[discord] Resolving user of recipient '{}' via guild '{}'...", recipient_id,
       worker.config->discord_guild_id.value_or("NONE"));
  const MemberStore member =
      actions::discord_member_store(*worker.database, {.recipient_id = recipient_id,
                                                       .project_id = worker.config->github_project_node_id,
                                                       .name_still_saved = still_saved,
                                                       .issues = worker.issues});
  auto resolved = resolve_discord_user(*worker.config, secrets, username, member, gh);
  if (!resolved) {
    logf("Discord resolution failed: {}", resolved.error());
    (void)post_to_ui([window] { show_unresolved_toast(window); });
    return;
  }
  // The newer save's own worker shows its user.
  if (resolved->superseded) return;
  if (!resolved->avatar) {
    logf("Discord user of recipient '{}' has no custom avatar", recipient_id);
    return;
  }
  (void)post_to_ui([window, recipient_id, file = std::move(*resolved->avatar)] {
    show_resolved_avatar(window, recipient_id, file);
  });
}

}  // namespace

SidebarEdit make_sidebar_save_rx_od(Session& session) {
  return make_rx_edit(session, {&MainWindow::set_sidebar_rx_od, kRxOdField, "sidebar-rx-od",
                                "[sidebar-save-rx-od] GH write-back failed"});
}

SidebarEdit make_sidebar_save_rx_os(Session& session) {
  return make_rx_edit(session, {&MainWindow::set_sidebar_rx_os, kRxOsField, "sidebar-rx-os",
                                "[sidebar-save-rx-os] GH write-back failed"});
}

SidebarEdit make_sidebar_save_purpose(Session& session) {
  return [&session](const std::string& recipient_id, const std::string& name) {
    const WeakWindow& window = session.window;
    if (refused_in_sidebar(window, kPurposeField, name)) return;
    const std::optional<WorkerContext> worker = session.connection.worker();
    const std::shared_ptr<PurposeOptions>& purpose_options = session.purpose_options;
    if (MainWindow* w = window.upgrade()) {
      const std::string color = purpose_color(*purpose_options, name);
      w->set_sidebar_purpose(name);
      w->set_sidebar_purpose_color(argb_of(parse_hex_color(color)));
      // The recipient's cards take the new ring colour now, not at the next sync.
      const std::size_t cards =
          session.board.cards.edit_if([&](const CardViewModel& card) { return card.recipient_id() == recipient_id; },
                                      [&](CardViewModel& card) { card.set_purpose(name, color); });
      if (cards > 0) session.board.redraw();
    }
    if (!worker) return;
    std::optional<github::ProjectFieldOption> option = field_option(*purpose_options, name);
    if (!option) {
      logf("[sidebar-save-purpose] GH write-back failed: Purpose option '{}' not found", name);
      return;
    }
    save_field(*worker, "sidebar-purpose", "[sidebar-save-purpose] GH write-back failed",
               {.recipient_id = recipient_id,
                .field = std::string(kPurposeField),
                .value = name,
                .option = std::move(option)});
  };
}

SidebarEdit make_sidebar_save_discord_username(Session& session) {
  return [&session](const std::string& recipient_id, const std::string& username) {
    const WeakWindow& window = session.window;
    if (refused_in_sidebar(window, kDiscordUsernameField, username)) return;
    const std::optional<WorkerContext> worker = session.connection.worker();
    const std::shared_ptr<const SecretStore>& secrets = session.secrets;
    if (MainWindow* w = window.upgrade()) w->set_sidebar_discord_username(username);
    if (!worker) return;
    const std::optional<std::int64_t> edit =
        queue_field(*worker, kDiscordWriteFailed,
                    {.recipient_id = recipient_id, .field = std::string(kDiscordUsernameField), .value = username});
    // The resolution is a read; it runs behind the first try on the same
    // worker. What it finds is stored only while this save is the name's
    // last: the mark is taken here, after the save and before any wait.
    auto still_saved = actions::guard_row_from_now(
        *worker->database, RevisionKey::recipient_field(recipient_id, std::string(kDiscordUsernameField)), "[discord]");
    if (!spawn_detached("sidebar-discord", [worker = *worker, secrets, window, recipient_id, username, edit,
                                            still_saved = std::move(still_saved)] {
          write_and_resolve_discord_user(worker, *secrets, window, recipient_id, username, edit, still_saved);
        }))
      log_line("[sidebar-discord] Failed to start its worker; the edit stays queued");
  };
}

std::function<void()> make_sidebar_close(Session& session) {
  return [&session] {
    // The recipient's cards stay on the board; the view keeps its sidebar
    // closed until a tile is chosen again.
    session.board.dashboard.discovery.current_mut().panel_closed = true;
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    w->set_sidebar_visible(false);
    w->set_editing_purpose(false);
    w->set_editing_rx_od(false);
    w->set_editing_rx_os(false);
    w->set_editing_discord_username(false);
  };
}

std::function<void(const std::string&)> make_sidebar_copy_rx(WeakWindow window) {
  return [window = std::move(window)](const std::string&) {
    MainWindow* w = window.upgrade();
    if (!w) return;
    (void)copy_to_clipboard(fmt::format("OD {} / OS {}", w->get_sidebar_rx_od(), w->get_sidebar_rx_os()));
  };
}

std::function<void(const std::string&)> make_sidebar_view_profile(WeakWindow window) {
  return [window = std::move(window)](const std::string&) {
    MainWindow* w = window.upgrade();
    if (!w) return;
    const std::string url = w->get_sidebar_shopify_url();
    if (url.empty()) return;
    if (auto opened = open_shopify_url(url); !opened) show_toast(window, opened.error(), false, true);
  };
}

std::function<void(const std::string&)> make_sidebar_view_link(WeakWindow window) {
  return [window = std::move(window)](const std::string&) {
    MainWindow* w = window.upgrade();
    if (!w) return;
    const std::string link = w->get_sidebar_link();
    if (link.empty()) return;
    if (auto opened = open_github_page(link); !opened) show_toast(window, opened.error(), false, true);
  };
}

}  // namespace mw
