// The two symbols the bridge's server module exports; everything else in it,
// cpp-httplib's use included, stays hidden inside the module.
#include "snagrove/server_entry.h"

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

extern "C" __attribute__((visibility("default"))) const char* merrowin_bridge_server_stamp() {
  return mw::snagrove::kServerModuleStamp;
}
