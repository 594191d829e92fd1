// A server module of another build: the entries of server_entry.h, its stamp
// not the program's. The loader must refuse it before it reads the table.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) const char* merrowin_bridge_server_stamp() { return "another build"; }

extern "C" __attribute__((visibility("default"))) const void* merrowin_bridge_server_module() {
  std::abort();  // never reached: the table of another build is not read
}
