#include "snagrove/server_module.h"

#include <elf.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/debug_form.h"
#include "platform/log.h"
#include "platform/shared_library.h"
#include "platform/temp_file.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "snagrove/server_entry.h"
#include "snagrove/server_stamp.h"

namespace mw::snagrove {
namespace {

using Loaded = std::expected<const ServerModule*, std::string>;

// The module's size ranges from a few hundred KiB to a few MiB with the
// sanitizers; the whole of it is read to find the stamp.
constexpr std::size_t kMaxServerModuleBytes = 64 * 1024 * 1024;
constexpr std::size_t kMaxStampBytes = 64;

template <class T>
std::optional<T> read_at(std::string_view image, std::uint64_t offset) {
  if (offset > image.size() || image.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

// The stamp section of a 64-bit ELF image of this machine (server_entry.h),
// read without loading it; nothing when the image has none or is no such
// file.
std::optional<std::string> stamp_in_image(std::string_view image) {
  const auto header = read_at<Elf64_Ehdr>(image, 0);
  if (!header || std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_ident[EI_CLASS] != ELFCLASS64 ||
      header->e_shentsize != sizeof(Elf64_Shdr) || header->e_shstrndx >= header->e_shnum) {
    return std::nullopt;
  }
  const auto section = [&](std::uint64_t index) {
    return read_at<Elf64_Shdr>(image, header->e_shoff + index * sizeof(Elf64_Shdr));
  };
  const auto contents = [&](const Elf64_Shdr& at) -> std::optional<std::string_view> {
    if (at.sh_type == SHT_NOBITS || at.sh_offset > image.size() || image.size() - at.sh_offset < at.sh_size) {
      return std::nullopt;
    }
    return image.substr(at.sh_offset, at.sh_size);
  };
  const auto names_header = section(header->e_shstrndx);
  const auto names = names_header ? contents(*names_header) : std::nullopt;
  if (!names) return std::nullopt;
  for (std::uint64_t i = 0; i < header->e_shnum; ++i) {
    const auto candidate = section(i);
    if (!candidate || candidate->sh_name >= names->size()) return std::nullopt;
    const std::string_view rest = names->substr(candidate->sh_name);
    if (rest.substr(0, rest.find('\0')) != kServerModuleStampSection) continue;
    auto stamp = contents(*candidate);
    if (!stamp || stamp->size() > kMaxStampBytes) return std::nullopt;
    return std::string(stamp->substr(0, stamp->find('\0')));
  }
  return std::nullopt;
}

Loaded open_module() {
  const auto path = platform::beside_executable(kServerModuleFile);
  if (!path) return std::unexpected(path.error());
  return open_server_module(*path);
}

// The one load of the process: begun by begin_loading_server_module or by
// the first start, finished once, read by the start and by the exit.
struct ModuleLoad {
  std::mutex mutex;
  std::condition_variable done;
  bool begun = false;             // guarded by mutex
  std::optional<Loaded> outcome;  // guarded by mutex
};

ModuleLoad& module_load() {
  static ModuleLoad instance;
  return instance;
}

void finish_load() {
  Loaded loaded = open_module();
  if (!loaded) logf("[snagrove] Failed to load the bridge's server: {}", loaded.error());
  ModuleLoad& load = module_load();
  std::lock_guard lock(load.mutex);
  load.outcome = std::move(loaded);
  load.done.notify_all();
}

// True when the caller is the one to load the module.
bool claim_load() {
  ModuleLoad& load = module_load();
  std::lock_guard lock(load.mutex);
  return !std::exchange(load.begun, true);
}

}  // namespace

std::expected<const ServerModule*, std::string> open_server_module(const std::filesystem::path& path) {
  // The descriptor holds the file the stamp is read from until the loader
  // has opened that same file through it. O_NONBLOCK: a FIFO in the
  // module's place opens at once and is refused as no regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::unexpected(fmt::format("{}: {}", path.string(), errno_text(errno)));
  struct Close {
    int fd;
    ~Close() { ::close(fd); }
  } close_after{fd};
  const std::string held = fmt::format("/proc/self/fd/{}", fd);
  const auto image = platform::read_file(held, kMaxServerModuleBytes);
  if (!image) return std::unexpected(fmt::format("{} is {}", path.string(), image.error()));
  // Compared before the module is loaded: loading runs its initialisers,
  // and another build's (one with the sanitizers, say) may end the process.
  const auto theirs = stamp_in_image(*image);
  if (!theirs || *theirs != kServerModuleStamp) {
    return std::unexpected(fmt::format("{} is of another build (stamp {}, the program's {})", path.string(),
                                       theirs ? text::to_utf8_lossy(*theirs) : std::string("none"),
                                       kServerModuleStamp));
  }
  ServerModuleEntry entry = nullptr;
  const auto library = platform::SharedLibrary::open_resolved(held, platform::Symbol{kServerModuleEntry, entry});
  if (!library) return std::unexpected(library.error());
  return entry();
}

void begin_loading_server_module() {
  if (!claim_load()) return;
  // spawn_detached has logged why it could not; the load then costs the
  // caller's time instead of running beside it.
  if (!spawn_detached("snagrove-load", finish_load)) finish_load();
}

void start_server_from_module(std::shared_ptr<BridgeHandler> handler) {
  if (claim_load()) finish_load();
  ModuleLoad& load = module_load();
  std::unique_lock lock(load.mutex);
  load.done.wait(lock, [&] { return load.outcome.has_value(); });
  const Loaded loaded = *load.outcome;
  lock.unlock();
  if (loaded) (*loaded)->start_debug_server(std::move(handler));
}

bool wait_for_module_answers(std::chrono::milliseconds limit) {
  ModuleLoad& load = module_load();
  std::optional<Loaded> loaded;
  {
    std::lock_guard lock(load.mutex);
    loaded = load.outcome;
  }
  if (!loaded || !*loaded) return true;
  return (**loaded)->wait_for_answers(limit);
}

}  // namespace mw::snagrove
