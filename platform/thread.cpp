#include "platform/thread.h"

#include <malloc.h>

#include <pthread.h>

#include <exception>
#include <system_error>
#include <thread>

#include "platform/log.h"

namespace mw {

namespace {

// The name as the kernel keeps it: at most 15 bytes, never cut inside a
// multi-byte character.
std::string kernel_name(std::string_view name) {
  size_t len = name.size() < 15 ? name.size() : 15;
  while (len > 0 && len < name.size() && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80) --len;
  return std::string(name.substr(0, len));
}

}  // namespace

void set_current_thread_name(std::string_view name) { pthread_setname_np(pthread_self(), kernel_name(name).c_str()); }

bool spawn_detached(std::string name, std::function<void()> body) {
  try {
    const std::string named = kernel_name(name);
    std::thread thread([name = std::move(name), body = std::move(body)]() mutable {
      set_current_thread_name(name);
      try {
        body();
      } catch (const std::exception& e) {
        logf("[{}] thread failed: {}", name, e.what());
      } catch (...) {
        logf("[{}] thread failed: unknown exception", name);
      }
    });
    // Named before it is handed off as well, so the thread goes by its name
    // from the moment the caller can see it (a debugger, a wait for it).
    pthread_setname_np(thread.native_handle(), named.c_str());
    thread.detach();
    return true;
  } catch (const std::system_error& e) {
    logf("[{}] thread could not start: {}", name, e.what());
    return false;
  }
}

void release_free_memory() { ::malloc_trim(0); }

void limit_allocator_pools() { ::mallopt(M_ARENA_MAX, 2); }

}  // namespace mw
