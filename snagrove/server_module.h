#pragma once
// The program's side of the bridge's server module (server_entry.h): the
// module is opened on a worker while the window is made, and the bridge
// starts once it is there. A module that cannot be loaded is logged once
// with "[snagrove]" and the program runs without the bridge, as it does when
// the port cannot be bound.

#include <chrono>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "snagrove/bridge_handler.h"
#include "snagrove/server_entry.h"

namespace mw::snagrove {

// Opens the server module at `path` and checks that its stamp is the
// program's own: its table, or why it was refused (the loader's text, a
// missing entry, or a stamp of another build).
std::expected<const ServerModule*, std::string> open_server_module(const std::filesystem::path& path);

// Starts opening the module beside the executable on the "snagrove-load"
// thread and returns at once; later calls do nothing.
void begin_loading_server_module();

// Waits for the module (opening it here when nothing has begun to) and
// starts the bridge thread through it, as start_debug_server does.
void start_server_from_module(std::shared_ptr<BridgeHandler> handler);

// wait_for_answers through the module; true at once when no module is
// loaded, since then no bridge request can be under way.
bool wait_for_module_answers(std::chrono::milliseconds limit);

}  // namespace mw::snagrove
