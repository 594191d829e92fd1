#pragma once
// A credential store kept in memory, for tests of the layers above the
// keyring: same references, limits and error texts as the real one.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "service/security/secret_store.h"

namespace mw {

// Entries by target name, behind a mutex so any thread may use it. Lives as
// long as its owner; nothing is saved.
class MemorySecretStore final : public SecretStore {
 public:
  // Every call fails with this cause from now on (none: works again), as a
  // keyring that cannot be reached would.
  void set_unavailable(std::optional<std::string> cause);

 protected:
  std::expected<std::optional<std::string>, std::string> read_entry(const CredentialEntry& entry) const override;
  std::expected<void, std::string> write_entry(const CredentialEntry& entry, std::string_view secret) const override;
  std::expected<void, std::string> remove_entry(const CredentialEntry& entry) const override;

 private:
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::string> secrets_;
  std::optional<std::string> unavailable_;
};

}  // namespace mw
