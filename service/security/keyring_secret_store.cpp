#include "service/security/keyring_secret_store.h"

#include <fmt/format.h>
#include <libsecret/secret.h>

#include "platform/shared_library.h"

namespace mw {
namespace {

// Items carry the schema name too, so only our own schema's items match.
const SecretSchema kSchema = {
    "org.merrowin.Secret",
    SECRET_SCHEMA_NONE,
    {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"reference", SECRET_SCHEMA_ATTRIBUTE_STRING}},
};

// libsecret and what it brings (gio, gobject, libmount...) are opened at the
// first keyring call, on a worker or when Settings opens, not before main().
struct Secret {
  decltype(&secret_password_lookup_binary_sync) lookup_binary_sync = nullptr;
  decltype(&secret_password_store_binary_sync) store_binary_sync = nullptr;
  decltype(&secret_password_clear_sync) clear_sync = nullptr;
  decltype(&secret_value_get) value_get = nullptr;
  decltype(&secret_value_new) value_new = nullptr;
  decltype(&secret_value_unref) value_unref = nullptr;
  decltype(&secret_error_get_quark) error_quark = nullptr;
};

std::expected<Secret, std::string> load_secret() {
  using platform::Symbol;
  Secret secret;
  const auto library = platform::SharedLibrary::open_resolved(
      "libsecret-1.so.0", Symbol{"secret_password_lookup_binary_sync", secret.lookup_binary_sync},
      Symbol{"secret_password_store_binary_sync", secret.store_binary_sync},
      Symbol{"secret_password_clear_sync", secret.clear_sync}, Symbol{"secret_value_get", secret.value_get},
      Symbol{"secret_value_new", secret.value_new}, Symbol{"secret_value_unref", secret.value_unref},
      Symbol{"secret_error_get_quark", secret.error_quark});
  if (!library) return std::unexpected(library.error());
  return secret;
}

// The first keyring call loads libsecret; every later one finds the outcome.
// Without it the keyring cannot be reached, as without a Secret Service.
std::expected<const Secret*, std::string> secret_library() {
  static const std::expected<Secret, std::string> loaded = load_secret();
  if (!loaded) return std::unexpected(fmt::format("Couldn't access platform secure storage: {}", loaded.error()));
  return &*loaded;
}

// The cause text of a failed call: reaching the keyring (the bus, the
// service, a locked collection) is told apart from a failure inside it.
std::string cause_of(const Secret& secret, GError* error) {
  std::string message = error ? error->message : "unknown error";
  const bool unreachable = !error || error->domain != secret.error_quark() || error->code == SECRET_ERROR_IS_LOCKED;
  if (error) g_error_free(error);
  return unreachable ? fmt::format("Couldn't access platform secure storage: {}", message)
                     : fmt::format("Platform secure storage failure: {}", message);
}

}  // namespace

std::expected<std::optional<std::string>, std::string> KeyringSecretStore::read_entry(
    const CredentialEntry& entry) const {
  auto library = secret_library();
  if (!library) return std::unexpected(std::move(library.error()));
  const Secret& api = **library;
  GError* error = nullptr;
  SecretValue* value = api.lookup_binary_sync(&kSchema, nullptr, &error, "service", kSecretServiceName.data(),
                                              "reference", entry.user_name.c_str(), nullptr);
  if (error) {
    if (value) api.value_unref(value);
    return std::unexpected(cause_of(api, error));
  }
  if (!value) return std::optional<std::string>();
  gsize length = 0;
  const gchar* bytes = api.value_get(value, &length);
  std::string secret(bytes, length);
  api.value_unref(value);
  return std::optional<std::string>(std::move(secret));
}

std::expected<void, std::string> KeyringSecretStore::write_entry(const CredentialEntry& entry,
                                                                 std::string_view secret) const {
  auto library = secret_library();
  if (!library) return std::unexpected(std::move(library.error()));
  const Secret& api = **library;
  GError* error = nullptr;
  // Stored with its exact length, so no byte of the secret is cut off, and
  // replacing any item with the same attributes.
  SecretValue* value = api.value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
  const gboolean stored =
      api.store_binary_sync(&kSchema, SECRET_COLLECTION_DEFAULT, entry.label.c_str(), value, nullptr, &error, "service",
                            kSecretServiceName.data(), "reference", entry.user_name.c_str(), nullptr);
  api.value_unref(value);
  if (!stored || error) return std::unexpected(cause_of(api, error));
  return {};
}

std::expected<void, std::string> KeyringSecretStore::remove_entry(const CredentialEntry& entry) const {
  auto library = secret_library();
  if (!library) return std::unexpected(std::move(library.error()));
  const Secret& api = **library;
  GError* error = nullptr;
  // FALSE without an error means there was nothing to delete.
  api.clear_sync(&kSchema, nullptr, &error, "service", kSecretServiceName.data(), "reference", entry.user_name.c_str(),
                 nullptr);
  if (error) return std::unexpected(cause_of(api, error));
  return {};
}

}  // namespace mw
