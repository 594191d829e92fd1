#pragma once
// The program's side of the bridge's server module (server_entry.h): the
// module is opened on a worker while the window is made, and the bridge
// starts once it is there. A module that cannot be loaded is logged once
// with "[snagrove]" and the program runs without the bridge, as it does when
// the port cannot be bound.

#include <chrono>
#include <memory>

#include "snagrove/bridge_handler.h"

namespace mw::snagrove {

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
