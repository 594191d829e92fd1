#pragma once
// What the bridge's server module (libmerrowin_bridge_server.so) offers the
// program: one C entry that hands out a table of the server's functions.
// The module alone links cpp-httplib and OpenSSL, so the program loads them
// on a worker after it starts rather than before main(). Module and program
// are built together by the same compiler, so the table passes C++ types.

#include <chrono>
#include <memory>
#include <string_view>

#include "snagrove/bridge_handler.h"

namespace mw::snagrove {

struct ServerModule {
  // start_debug_server and wait_for_answers of server.h.
  void (*start_debug_server)(std::shared_ptr<BridgeHandler> handler);
  bool (*wait_for_answers)(std::chrono::milliseconds limit);
};

inline constexpr std::string_view kServerModuleFile = "libmerrowin_bridge_server.so";
inline constexpr const char* kServerModuleEntry = "merrowin_bridge_server_module";
using ServerModuleEntry = const ServerModule* (*)();

}  // namespace mw::snagrove
