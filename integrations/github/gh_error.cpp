/*
 * Turns a failure kind into its diagnostic text; the transport text is used for Transport alone
 * and ignored for the other two kinds.
 */
#include "integrations/github/gh_error.h"

#include "platform/debug_form.h"

namespace mw::github {

std::string debug_gh_error(GhErrorKind kind, std::string_view transport_text) {
  switch (kind) {
    case GhErrorKind::Unauthorized:
      return debug_variant("Unauthorized");
    case GhErrorKind::NotFound:
      return debug_variant("NotFound");
    case GhErrorKind::Transport:
      break;
  }
  return debug_variant("Transport", transport_text);
}

}  // namespace mw::github
