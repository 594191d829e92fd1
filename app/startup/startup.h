#pragma once
// Start-up: the one pass that makes the session, chooses its client, fills
// the board and installs the handlers. Everything here runs once, on the UI
// thread, before the window is shown; the handlers, the catalogue timer and
// the bridge share the session afterwards.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app/core/config.h"
#include "app/session/session.h"
#include "service/security/secret_store.h"

namespace mw {

class MainWindow;

// Makes the session (the live client with a configuration, the offline one
// without), reads the Purpose options, fills the board, evaluates the
// archive rule, and installs the handlers with the work that lies between
// them: the settings dialog opens when there is no configuration, the
// catalogue timer starts, and with a configuration the Discord token flag is
// set and the avatar-sync and image-prefetch threads start. Writes a
// "[timing]" line after each timed step. Fails with the texts that end the
// program: the live client or the flusher could not start. The session
// lives as long as the window's handlers, which hold it.
std::expected<std::unique_ptr<Session>, std::string> start_up(MainWindow& window, std::optional<AppConfig> config,
                                                              std::shared_ptr<const SecretStore> secrets);

}  // namespace mw
