/*
 * Wraps dlopen and dlsym so that a failure comes back as the loader's own text in a std::expected.
 * The handle that open stores is what address_of searches, and the header's resolve templates call
 * address_of symbol by symbol, stopping at the first failure. beside_executable stands apart: it
 * builds a path and opens nothing.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

#include <system_error>

namespace mw::platform {
namespace {

// dlerror's text belongs to the calling thread and is cleared when read.
std::string loader_error(std::string_view fallback) {
  const char* text = ::dlerror();
  return text ? std::string(text) : std::string(fallback);
}

}  // namespace

std::expected<SharedLibrary, std::string> SharedLibrary::open(const std::string& name) {
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return std::unexpected(loader_error("cannot open " + name));
  return SharedLibrary(handle);
}

// The first dlerror call discards any older message, so the text read after a null result belongs
// to this lookup. A symbol whose address is null counts as missing.
std::expected<void*, std::string> SharedLibrary::address_of(const char* symbol) const {
  (void)::dlerror();
  void* address = ::dlsym(handle_, symbol);
  if (!address) return std::unexpected(loader_error(std::string("no symbol ") + symbol));
  return address;
}

std::expected<std::filesystem::path, std::string> beside_executable(std::string_view file_name) {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("cannot find the executable: " + error.message());
  return executable.parent_path() / file_name;
}

}  // namespace mw::platform
