/*
 * Turns a secret reference into a keyring entry and wraps the raw backend calls in the checks and
 * error wording that callers see. Reading, writing and deleting all start with credential_entry,
 * so a malformed or overlong reference ends the call before the backend is reached. Whatever cause
 * text the backend then returns is wrapped in a SecretStoreError whose kind depends on the
 * operation.
 */
#include "service/security/secret_store.h"

#include <fmt/format.h>

#include "platform/debug_form.h"
#include "platform/text.h"

namespace mw {
namespace {

constexpr std::string_view kReferencePrefix = "wincred:";
// Counted in UTF-8 bytes of the whole reference: the 8 of "wincred:" leave 505 for the name.
constexpr size_t kMaxUserBytes = 513;
constexpr size_t kMaxTargetChars = 32767;
constexpr size_t kMaxSecretBytes = 2560;  // of the secret as UTF-16

std::string over_limit(std::string_view attribute, size_t limit) {
  return fmt::format("Attribute '{}' is longer than platform limit of {} chars", attribute, limit);
}

constexpr std::string_view kNotUtf8 = "Data is not UTF-8 encoded";

// A code point from 0x10000 up needs a surrogate pair and counts as two, any other as one: U+20AC
// gives 1, U+1F600 gives 2. The loop header has no step, so it relies on decode_one to move `pos`
// forward.
size_t utf16_units(std::string_view text) {
  size_t units = 0;
  for (size_t pos = 0; pos < text.size();) units += text::decode_one(text, pos) >= 0x10000 ? 2 : 1;
  return units;
}

// The enumerator's own spelling, for debug_form; to_string uses the snake_case names of kind_text
// instead.
std::string_view kind_name(SecretStoreErrorKind kind) {
  switch (kind) {
    case SecretStoreErrorKind::Missing:
      return "Missing";
    case SecretStoreErrorKind::BackendUnavailable:
      return "BackendUnavailable";
    case SecretStoreErrorKind::InvalidReference:
      return "InvalidReference";
    case SecretStoreErrorKind::WriteFailed:
      return "WriteFailed";
  }
  // Reached only by a value outside the enumerators. Without a default case the compiler can warn
  // when a new kind is not handled above.
  return "BackendUnavailable";
}

std::unexpected<SecretStoreError> fail(SecretStoreErrorKind kind, std::string message) {
  return std::unexpected(SecretStoreError{kind, std::move(message)});
}

}  // namespace

std::string_view kind_text(SecretStoreErrorKind kind) {
  switch (kind) {
    case SecretStoreErrorKind::Missing:
      return "missing";
    case SecretStoreErrorKind::BackendUnavailable:
      return "backend_unavailable";
    case SecretStoreErrorKind::InvalidReference:
      return "invalid_reference";
    case SecretStoreErrorKind::WriteFailed:
      return "write_failed";
  }
  return "backend_unavailable";
}

std::string to_string(const SecretStoreError& error) {
  return fmt::format("{}: {}", kind_text(error.kind), error.message);
}

std::string debug_form(const SecretStoreError& error) {
  return debug_record("SecretStoreError",
                      {{"kind", std::string(kind_name(error.kind))}, {"message", debug_quoted(error.message)}});
}

std::expected<CredentialEntry, SecretStoreError> credential_entry(std::string_view reference) {
  // Only the program's own "wincred:<name>" references name entries, so a
  // damaged config.toml cannot read or overwrite some other entry.
  if (!reference.starts_with(kReferencePrefix) || reference.size() == kReferencePrefix.size()) {
    // The size test catches a bare "wincred:", which has the prefix but names nothing.
    return fail(SecretStoreErrorKind::InvalidReference,
                fmt::format("secret reference must have the form \"wincred:<name>\": {}", reference));
  }
  // For "wincred:shopify/token" the target name is "wincred:shopify/token.merrowin", while the
  // user name keeps the reference unchanged.
  CredentialEntry entry{
      .target_name = fmt::format("{}.{}", reference, kSecretServiceName),
      .user_name = std::string(reference),
      .label = fmt::format("Merrowin token {}", reference),
  };
  std::string cause;
  if (entry.user_name.size() > kMaxUserBytes) {
    cause = over_limit("user", kMaxUserBytes);
  } else if (utf16_units(entry.target_name) > kMaxTargetChars) {
    cause = over_limit("target", kMaxTargetChars);
  } else {
    return entry;
  }
  return fail(SecretStoreErrorKind::BackendUnavailable, fmt::format("failed to create credential entry: {}", cause));
}

std::expected<std::string, SecretStoreError> SecretStore::get_secret(std::string_view reference) const {
  auto entry = credential_entry(reference);
  if (!entry) return std::unexpected(std::move(entry.error()));
  auto stored = read_entry(*entry);
  // Two layers: the outer one says whether the backend call worked, the inner one whether it found
  // an entry. The empty inner case must be settled here, because the lines below dereference both.
  if (stored && !*stored) {
    return fail(SecretStoreErrorKind::Missing, fmt::format("no credential found for reference: {}", reference));
  }
  // Recasting a value that is not UTF-8 as a backend failure lets both cases share the error path
  // below, and the bytes themselves stay out of the message.
  if (stored && !text::is_valid_utf8(**stored)) stored = std::unexpected(std::string(kNotUtf8));
  if (!stored) {
    return fail(SecretStoreErrorKind::BackendUnavailable, fmt::format("credential store error: {}", stored.error()));
  }
  return std::move(**stored);
}

std::expected<void, SecretStoreError> SecretStore::set_secret(std::string_view reference,
                                                              std::string_view secret) const {
  auto entry = credential_entry(reference);
  if (!entry) return std::unexpected(std::move(entry.error()));
  std::expected<void, std::string> written;
  // UTF-8 is checked first because counting the units decodes the text. The size limit is
  // inclusive: 1280 ASCII characters make 2560 bytes and pass, 1281 make 2562 and are refused.
  // Both refusals go into `written`, so they get the same kind and prefix as a backend failure.
  if (!text::is_valid_utf8(secret)) {
    written = std::unexpected(std::string(kNotUtf8));
  } else if (utf16_units(secret) * 2 > kMaxSecretBytes) {
    written = std::unexpected(over_limit("password encoded as UTF-16", kMaxSecretBytes));
  } else {
    written = write_entry(*entry, secret);
  }
  if (!written) {
    return fail(SecretStoreErrorKind::WriteFailed, fmt::format("failed to write credential: {}", written.error()));
  }
  return {};
}

std::expected<void, SecretStoreError> SecretStore::delete_secret(std::string_view reference) const {
  auto entry = credential_entry(reference);
  if (!entry) return std::unexpected(std::move(entry.error()));
  if (auto removed = remove_entry(*entry); !removed) {
    // Shares its kind with a failed write; only the message tells the two apart.
    return fail(SecretStoreErrorKind::WriteFailed, fmt::format("failed to delete credential: {}", removed.error()));
  }
  return {};
}

}  // namespace mw
