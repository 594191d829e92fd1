/*
 * Backs the three raw calls with one map keyed by target name; each call takes the mutex and then
 * tests the stored cause before it touches the map.
 */
#include "service/security/memory_secret_store.h"

namespace mw {

void MemorySecretStore::set_unavailable(std::optional<std::string> cause) {
  std::lock_guard lock(mutex_);
  // Entries stay in the map while a cause is set, so clearing it makes them readable again.
  unavailable_ = std::move(cause);
}

std::expected<std::optional<std::string>, std::string> MemorySecretStore::read_entry(
    const CredentialEntry& entry) const {
  std::lock_guard lock(mutex_);
  if (unavailable_) return std::unexpected(*unavailable_);
  const auto it = secrets_.find(entry.target_name);
  if (it == secrets_.end()) return std::optional<std::string>();
  return std::optional<std::string>(it->second);
}

std::expected<void, std::string> MemorySecretStore::write_entry(const CredentialEntry& entry,
                                                                std::string_view secret) const {
  std::lock_guard lock(mutex_);
  if (unavailable_) return std::unexpected(*unavailable_);
  secrets_[entry.target_name] = std::string(secret);
  return {};
}

std::expected<void, std::string> MemorySecretStore::remove_entry(const CredentialEntry& entry) const {
  std::lock_guard lock(mutex_);
  if (unavailable_) return std::unexpected(*unavailable_);
  // Erasing an absent key does nothing, which gives the success required for a missing entry.
  secrets_.erase(entry.target_name);
  return {};
}

}  // namespace mw
