#include "service/security/keyring_secret_store.h"

#include <fmt/format.h>
#include <libsecret/secret.h>

namespace mw {
namespace {

// Items carry the schema name too, so only our own schema's items match.
const SecretSchema kSchema = {
    "org.merrowin.Secret",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"reference", SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

// The cause text of a failed call: reaching the keyring (the bus, the
// service, a locked collection) is told apart from a failure inside it.
std::string cause_of(GError* error) {
  std::string message = error ? error->message : "unknown error";
  const bool unreachable = !error || error->domain != SECRET_ERROR || error->code == SECRET_ERROR_IS_LOCKED;
  if (error) g_error_free(error);
  return unreachable ? fmt::format("Couldn't access platform secure storage: {}", message)
                     : fmt::format("Platform secure storage failure: {}", message);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> KeyringSecretStore::read_entry(
    const CredentialEntry& entry) const {
  GError* error = nullptr;
  SecretValue* value = secret_password_lookup_binary_sync(
      &kSchema, nullptr, &error, "service", kSecretServiceName.data(), "reference", entry.user_name.c_str(), nullptr);
  if (error) {
    if (value) secret_value_unref(value);
    return std::unexpected(cause_of(error));
  }
  if (!value) return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = secret_value_get(value, &length);
  std::string secret(bytes, length);
  secret_value_unref(value);
  return std::optional<std::string>(std::move(secret));
}

std::expected<void, std::string> KeyringSecretStore::write_entry(const CredentialEntry& entry,
                                                                 std::string_view secret) const {
  GError* error = nullptr;
  // Stored with its exact length, so no byte of the secret is cut off, and
  // replacing any item with the same attributes.
  SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  const gboolean stored = secret_password_store_binary_sync(
      &kSchema, SECRET_COLLECTION_DEFAULT, entry.label.c_str(), value, nullptr, &error, "service",
      kSecretServiceName.data(), "reference", entry.user_name.c_str(), nullptr);
  secret_value_unref(value);
  if (!stored || error) return std::unexpected(cause_of(error));
  return {};
}

std::expected<void, std::string> KeyringSecretStore::remove_entry(const CredentialEntry& entry) const {
  GError* error = nullptr;
  // FALSE without an error means there was nothing to delete.
  secret_password_clear_sync(&kSchema, nullptr, &error, "service", kSecretServiceName.data(), "reference",
                             entry.user_name.c_str(), nullptr);
  if (error) return std::unexpected(cause_of(error));
  return {};
}

}  // namespace mw
