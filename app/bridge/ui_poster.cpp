/*
 * Wraps post_to_ui so that a plain refusal becomes a reason the bridge can report.
 */
#include "app/bridge/ui_poster.h"

#include <QCoreApplication>
#include <utility>

#include "app/core/ui_thread.h"

namespace mw {

snagrove::UiPoster ui_poster() {
  return [](std::function<void()> task) -> std::expected<void, snagrove::PostFailure> {
    if (post_to_ui(std::move(task))) return {};
    // Looked up only after a refusal; a successful post does not depend on it.
    if (!QCoreApplication::instance()) return std::unexpected(snagrove::PostFailure::NoEventLoopProvider);
    return std::unexpected(snagrove::PostFailure::EventLoopTerminated);
  };
}

}  // namespace mw
