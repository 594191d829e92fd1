#include "platform/thread.h"

#include <malloc.h>

#include <pthread.h>

#include <exception>
#include <system_error>
#include <thread>

#include "platform/log.h"

namespace mw {

void set_current_thread_name(std::string_view name) {
  size_t len = name.size() < 15 ? name.size() : 15;
  // Never cut inside a multi-byte character.
  while (len > 0 && len < name.size() && (static_cast<unsigned char>(name[len]) & 0xC0) == 0x80) --len;
  const std::string cut(name.substr(0, len));
  pthread_setname_np(pthread_self(), cut.c_str());
}

bool spawn_detached(std::string name, std::function<void()> body) {
  try {
    std::thread([name = std::move(name), body = std::move(body)]() mutable {
      set_current_thread_name(name);
      try {
        body();
      } catch (const std::exception& e) {
        logf("[{}] thread failed: {}", name, e.what());
      } catch (...) {
        logf("[{}] thread failed: unknown exception", name);
      }
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    logf("[{}] thread could not start: {}", name, e.what());
    return false;
  }
}

void release_free_memory() { ::malloc_trim(0); }

void limit_allocator_pools() { ::mallopt(M_ARENA_MAX, 2); }

}  // namespace mw
