// A server module of another build: the entry of server_entry.h and a stamp
// that is not the program's. Like a module built with the sanitizers loaded
// into a program built without, it ends the process as soon as it is loaded:
// the loader must refuse it from its stamp, before it loads it.
#include <array>
#include <cstdlib>

[[gnu::section(".merrowin_bridge_stamp"), gnu::used]] constexpr auto kStamp = std::to_array("another build");

[[gnu::constructor]] void end_the_process_on_load() { std::_Exit(1); }

extern "C" __attribute__((visibility("default"))) const void* merrowin_bridge_server_module() {
  std::abort();  // never reached: the table of another build is not read
}
