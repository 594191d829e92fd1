// The one symbol the bridge's server module exports, and its stamp;
// everything else in it, cpp-httplib's use included, stays hidden inside.
#include "snagrove/server_entry.h"

#include <array>

#include "snagrove/server.h"
#include "snagrove/server_stamp.h"

namespace {

constexpr mw::snagrove::ServerModule kModule{
    .start_debug_server = &mw::snagrove::start_debug_server,
    .wait_for_answers = &mw::snagrove::wait_for_answers,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const mw::snagrove::ServerModule* merrowin_bridge_server_module() {
  return &kModule;
}

// Read from the file by the loader (kServerModuleStampSection), never
// through a symbol.
[[gnu::section(".merrowin_bridge_stamp"), gnu::used]] constexpr auto kStampInItsSection =
    std::to_array(mw::snagrove::kServerModuleStampText);
