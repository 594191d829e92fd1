/*
 * Filters the session's recipients by the stored query and hands the window a full new list each
 * time, so a refresh merges nothing.
 */
#include "app/session/picker_rows.h"

#include "app/session/session.h"
#include "app/window/main_window.h"
#include "platform/text.h"

namespace mw {

std::vector<PickerRecipient> picker_rows(const std::vector<ProjectRecipientEntry>& entries, std::string_view query) {
  const std::string needle = text::to_lower(query);
  std::vector<PickerRecipient> rows;
  for (const ProjectRecipientEntry& entry : entries) {
    if (entry.has_shopify_customer) continue;
    // Matches anywhere in the name: "ann" keeps both "Anna" and "Joanne".
    if (!needle.empty() && text::to_lower(entry.name).find(needle) == std::string::npos) continue;
    rows.push_back(PickerRecipient{.label = entry.name, .recipient_id = entry.recipient_id});
  }
  return rows;
}

void show_picker_rows(MainWindow& window, const Session& session) {
  // Without a recipient list the window gets an empty one, which clears rows shown earlier.
  window.set_picker_recipients(picker_rows(
      session.connection.recipients() ? session.connection.recipients()->copy() : std::vector<ProjectRecipientEntry>{},
      session.picker_query));
}

void refresh_open_picker(MainWindow& window, const Session& session) {
  if (window.get_show_recipient_picker()) show_picker_rows(window, session);
}

}  // namespace mw
