#pragma once
// The credential store on the system keyring (the Secret Service over D-Bus,
// through libsecret). Never falls back to a plain file.

#include "service/security/secret_store.h"

namespace mw {

// One keyring item per secret reference, found by its attributes "service"
// ("merrowin") and "reference" (the reference text), and stored in the
// default collection. Holds no state; create one wherever it is needed. The
// calls block on D-Bus, so they belong off the UI thread where they may wait
// on an unlock prompt.
class KeyringSecretStore final : public SecretStore {
 protected:
  std::expected<std::optional<std::string>, std::string> read_entry(const CredentialEntry& entry) const override;
  std::expected<void, std::string> write_entry(const CredentialEntry& entry, std::string_view secret) const override;
  std::expected<void, std::string> remove_entry(const CredentialEntry& entry) const override;
};

}  // namespace mw
