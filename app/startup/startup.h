#pragma once
// Start-up: the one pass that makes the session, chooses its client, starts
// the board's first read and installs the handlers. Everything here runs
// once, on the UI thread, before the window is shown; the handlers, the
// catalogue timer and the bridge share the session afterwards.

#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "app/core/config.h"
#include "app/session/session.h"
#include "app/startup/first_board.h"
#include "service/security/secret_store.h"

namespace mw {

class MainWindow;

// Makes the session (the live client with a configuration, the offline one
// without), reads the Purpose options, shows the board and installs the
// handlers with the work that lies between them: the settings dialog opens
// when there is no configuration, the catalogue timer starts, and with a
// configuration the avatar-sync and image-prefetch threads start. With a
// configuration the board starts empty and the stored cards, read on the
// "first-board" worker, become it when they land (see first_board.h);
// without one the empty board gets the start-up archive pass at once. Writes
// a "[timing]" line after each timed step. Fails with the texts that end the
// program: the live client, the flusher or a thread could not start. The session
// lives as long as the window's handlers, which hold it.
// `early` is the first board's read that began before the window, if any.
std::expected<std::unique_ptr<Session>, std::string> start_up(MainWindow& window, std::optional<AppConfig> config,
                                                              std::shared_ptr<const SecretStore> secrets,
                                                              std::optional<EarlyBoard> early = std::nullopt);

}  // namespace mw
