#pragma once
// What the bridge's server module (libmerrowin_bridge_server.so) offers the
// program: a C entry that hands out a table of the server's functions, and
// a section of its own that names the build the module comes from. The
// module alone links cpp-httplib and OpenSSL, so the program loads them on a
// worker after it starts rather than before main(). The table passes C++
// types, so program and module must come from one build: the loader reads
// the stamp from the file and compares it with its own (server_stamp.h,
// generated) before it loads the module at all, since loading runs the
// module's initialisers, and refuses a module of another build.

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
// The ELF section that holds the stamp's characters, a NUL after them.
inline constexpr std::string_view kServerModuleStampSection = ".merrowin_bridge_stamp";

}  // namespace mw::snagrove
