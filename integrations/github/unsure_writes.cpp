#include "integrations/github/unsure_writes.h"

#include <mutex>
#include <set>

namespace mw::github {
namespace {

std::mutex unsure_mutex;
std::set<std::string, std::less<>> unsure_keys;  // guarded by unsure_mutex

}  // namespace

void mark_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  unsure_keys.emplace(key);
}

void clear_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  if (auto it = unsure_keys.find(key); it != unsure_keys.end()) unsure_keys.erase(it);
}

bool is_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  return unsure_keys.contains(key);
}

void forget_unsure_writes() {
  std::lock_guard lock(unsure_mutex);
  unsure_keys.clear();
}

}  // namespace mw::github
