/*
 * Packs a local error or either kind of gh error into one WriteFailure, keeping the gh error's
 * debug form as the detail.
 */
#include "app/core/write_failure.h"

namespace mw {
namespace {

// A transport error leaves open whether the request arrived; the other kinds do not raise the flag
// by themselves.
bool may_have_acted(github::GhErrorKind kind) { return kind == github::GhErrorKind::Transport; }

}  // namespace

WriteFailure local_failure(WriteStep step, std::string_view words, std::string detail) {
  return {.step = step, .github_may_have_acted = false, .words = words, .detail = std::move(detail)};
}

WriteFailure gh_failure(WriteStep step, std::string_view words, const github::GhIssuesError& error) {
  // An issues error can also say outcome_unknown, which raises the flag whatever its kind.
  return {.step = step,
          .github_may_have_acted = error.outcome_unknown || may_have_acted(error.kind),
          .words = words,
          .detail = github::debug_form(error)};
}

WriteFailure gh_failure(WriteStep step, std::string_view words, const github::GhCliError& error) {
  return {.step = step,
          .github_may_have_acted = may_have_acted(error.kind),
          .words = words,
          .detail = github::debug_form(error)};
}

}  // namespace mw
