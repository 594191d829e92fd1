#pragma once
// The credential store: the Shopify and Discord tokens live in the system
// keyring, never in files; config.toml only names them by a secret reference
// such as "wincred:shopify/token".

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace mw {

enum class SecretStoreErrorKind { Missing, BackendUnavailable, InvalidReference, WriteFailed };

// A failed credential-store operation. Its message never holds a secret.
struct SecretStoreError {
  SecretStoreErrorKind kind;
  std::string message;

  bool operator==(const SecretStoreError&) const = default;
};

// "missing", "backend_unavailable", "invalid_reference", "write_failed".
std::string_view kind_text(SecretStoreErrorKind kind);

// For people: "missing: no credential found for reference: …".
std::string to_string(const SecretStoreError& error);

// For logs: `SecretStoreError { kind: Missing, message: "…" }`.
std::string debug_form(const SecretStoreError& error);

// The service name every entry is filed under.
inline constexpr std::string_view kSecretServiceName = "merrowin";

// How one reference is filed: `target_name` (reference, ".", service name)
// is the entry's identity, `user_name` the reference itself.
struct CredentialEntry {
  std::string target_name;
  std::string user_name;
  std::string label;  // what the keyring's own tools show
};

// The entry of a reference. A reference not of the form "wincred:<name>" is
// InvalidReference; one over the store's limits is BackendUnavailable
// "failed to create credential entry: Attribute '…' is longer than platform
// limit of … chars".
std::expected<CredentialEntry, SecretStoreError> credential_entry(std::string_view reference);

// Reads, writes and deletes the secret behind a reference. The public
// operations check the reference and the limits and word the errors, so every
// backend answers alike; a backend supplies only the three raw calls. Upper
// layers hold a store by this interface and may call it from any thread.
class SecretStore {
 public:
  virtual ~SecretStore() = default;

  // Missing when there is no entry; BackendUnavailable "credential store
  // error: …" for any other failure, a stored value that is not UTF-8 included.
  std::expected<std::string, SecretStoreError> get_secret(std::string_view reference) const;

  // Creates or overwrites the entry. A secret over 1280 UTF-16 code units, or
  // not UTF-8, is refused. Failures are WriteFailed "failed to write credential: …".
  std::expected<void, SecretStoreError> set_secret(std::string_view reference, std::string_view secret) const;

  // Deleting a reference without an entry succeeds. Failures are WriteFailed
  // "failed to delete credential: …".
  std::expected<void, SecretStoreError> delete_secret(std::string_view reference) const;

 protected:
  // The raw backend calls; errors are the backend's cause text. `read_entry` gives
  // nothing when there is no entry; `remove_entry` of a missing entry succeeds.
  virtual std::expected<std::optional<std::string>, std::string> read_entry(const CredentialEntry& entry) const = 0;
  virtual std::expected<void, std::string> write_entry(const CredentialEntry& entry, std::string_view secret) const = 0;
  virtual std::expected<void, std::string> remove_entry(const CredentialEntry& entry) const = 0;
};

}  // namespace mw
