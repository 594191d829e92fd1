/*
 * Converts the options one for one in their given order; name and id pass through unchanged and
 * only the colour is translated.
 */
#include "app/session/purpose_options.h"

#include "integrations/github/project_recipients.h"

namespace mw {

std::vector<PurposeOption> purpose_options_from(const std::vector<github::ProjectFieldOption>& options) {
  std::vector<PurposeOption> kept;
  kept.reserve(options.size());
  for (const auto& option : options) kept.push_back({option.name, option.id, github::option_color_hex(option.color)});
  return kept;
}

}  // namespace mw
