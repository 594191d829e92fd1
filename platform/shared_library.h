#pragma once
// Libraries the program needs only after its first frame (libcurl, libsecret,
// the bridge's server) are opened when they are first used rather than by the
// loader before main(): each one costs milliseconds of symbol resolution at
// every start. Only fixed names are ever opened, a soname or our own module
// beside the executable, never a name that comes from input or the
// environment. A library once opened stays open for the rest of the run.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace mw::platform {

// One symbol to resolve into `slot`, a function pointer of the caller's table.
template <class F>
struct Symbol {
  const char* name;
  F*& slot;
};
template <class F>
Symbol(const char*, F*&) -> Symbol<F>;

// A shared object opened with dlopen(RTLD_NOW | RTLD_LOCAL): every symbol is
// bound when it opens and none of them reaches other libraries. Callers open
// each library once per process and keep what they resolved in a
// function-local static, so the first use pays for the load and later ones
// find the outcome.
class SharedLibrary {
 public:
  // Opens `name`; failures carry the loader's own text.
  static std::expected<SharedLibrary, std::string> open(const std::string& name);

  // Opens `name` and fills every slot from it.
  template <class... F>
  static std::expected<SharedLibrary, std::string> open_resolved(const std::string& name, Symbol<F>... symbols) {
    auto library = open(name);
    if (!library) return library;
    if (auto resolved = library->resolve(symbols...); !resolved) return std::unexpected(std::move(resolved.error()));
    return library;
  }

  std::expected<void*, std::string> address_of(const char* symbol) const;

  // Fills every slot, or names the first symbol that is missing.
  template <class... F>
  std::expected<void, std::string> resolve(Symbol<F>... symbols) const {
    std::expected<void, std::string> outcome;
    (void)((outcome = resolve_one(symbols)).has_value() && ...);
    return outcome;
  }

 private:
  explicit SharedLibrary(void* handle) : handle_(handle) {}

  template <class F>
  std::expected<void, std::string> resolve_one(Symbol<F> symbol) const {
    auto address = address_of(symbol.name);
    if (!address) return std::unexpected(std::move(address.error()));
    symbol.slot = reinterpret_cast<F*>(*address);
    return {};
  }

  void* handle_;
};

// `file_name` in the folder of the running executable (from /proc/self/exe).
std::expected<std::filesystem::path, std::string> beside_executable(std::string_view file_name);

}  // namespace mw::platform
