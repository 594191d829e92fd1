// The credential store: references, limits and error texts, checked on the
// in-memory store and on a real gnome-keyring in a private D-Bus session.
#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>

#include "service/security/keyring_secret_store.h"
#include "service/security/memory_secret_store.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using Kind = SecretStoreErrorKind;

// Repeats a whole multi-byte sequence, which the std::string fill constructor can't do because it
// repeats a single char.
std::string repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

TEST(SecretStoreError, DisplayAndDebugForms) {
  const SecretStoreError missing{Kind::Missing, "no credential found for reference: wincred:shopify/token"};
  // The display form uses a snake_case kind, while the debug form uses the enumerator's own name.
  EXPECT_EQ(to_string(missing), "missing: no credential found for reference: wincred:shopify/token");
  EXPECT_EQ(
      debug_form(missing),
      "SecretStoreError { kind: Missing, message: \"no credential found for reference: wincred:shopify/token\" }");
  // The expected text holds backslash-quote and backslash-n as visible escapes, so a message with
  // a newline stays on one line.
  EXPECT_EQ(debug_form(SecretStoreError{Kind::WriteFailed, "say \"x\"\n"}),
            "SecretStoreError { kind: WriteFailed, message: \"say \\\"x\\\"\\n\" }");
  EXPECT_EQ(to_string({Kind::BackendUnavailable, "m"}), "backend_unavailable: m");
  EXPECT_EQ(to_string({Kind::InvalidReference, "m"}), "invalid_reference: m");
  EXPECT_EQ(to_string({Kind::WriteFailed, "m"}), "write_failed: m");
}

TEST(CredentialEntry, NamesTheEntryAndChecksFormAndLimits) {
  const auto entry = credential_entry("wincred:shopify/token");
  ASSERT_TRUE(entry);
  // The target name is the full reference with a suffix added; the user name is the reference
  // unchanged.
  EXPECT_EQ(entry->target_name, "wincred:shopify/token.merrowin");
  EXPECT_EQ(entry->user_name, "wincred:shopify/token");

  // The prefix must stand at the very start, in lower case, with something after it.
  for (const char* bad : {"", "shopify/token", "wincred:", "WINCRED:shopify/token", " wincred:x"}) {
    const auto refused = credential_entry(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().kind, Kind::InvalidReference) << bad;
  }

  // The prefix is 8 characters, so 505 more reach the limit of 513. One past it is reported as
  // BackendUnavailable, not InvalidReference, because the reference is well formed.
  const std::string longest = "wincred:" + std::string(513 - 8, 'a');
  EXPECT_TRUE(credential_entry(longest));
  EXPECT_EQ(credential_entry(longest + "a"),
            std::unexpected(SecretStoreError{
                Kind::BackendUnavailable,
                "failed to create credential entry: Attribute 'user' is longer than platform limit of 513 chars"}));
}

// What every backend must do; the keyring runs it against the real service.
void check_store_contract(const SecretStore& store) {
  const std::string discord = "wincred:discord/bot-token";
  const std::string shopify = "wincred:shopify/token";
  // Needs a store that doesn't hold this reference yet. The steps below build on each other, and
  // both references are deleted again by the end.
  EXPECT_EQ(store.get_secret(discord),
            std::unexpected(SecretStoreError{Kind::Missing, "no credential found for reference: " + discord}));

  ASSERT_TRUE(store.set_secret(discord, "bot-1"));
  ASSERT_TRUE(store.set_secret(shopify, "shpat_1"));
  ASSERT_TRUE(store.set_secret(discord, "bot-2"));  // overwrites
  EXPECT_EQ(store.get_secret(discord), "bot-2");
  EXPECT_EQ(store.get_secret(shopify), "shpat_1");

  EXPECT_TRUE(store.delete_secret(discord));
  // Deleting a reference that is already gone counts as success, and the other entry must be left
  // alone.
  EXPECT_TRUE(store.delete_secret(discord));
  EXPECT_EQ(store.get_secret(discord).error().kind, Kind::Missing);
  EXPECT_EQ(store.get_secret(shopify), "shpat_1");

  // 1280 UTF-16 code units fit; a non-BMP character takes two of them.
  const std::string over_limit =
      "failed to write credential: Attribute 'password encoded as UTF-16' is longer than "
      "platform limit of 2560 chars";
  // Each value is exactly 1280 units, or 2560 bytes at two bytes a unit: 1280 × 1, 640 × 2, and 1
  // + 639 × 2 + 1. The last has 641 characters, so counting characters or UTF-8 bytes would give a
  // different limit.
  for (const std::string& fits : {std::string(1280, 'x'), repeat("🚚", 640), "é" + repeat("𝄞", 639) + "z"}) {
    ASSERT_TRUE(store.set_secret(shopify, fits));
    EXPECT_EQ(store.get_secret(shopify), fits);
  }
  // Both come to 1281 units; the second is 640 × 2 + 1.
  for (const std::string& too_long : {std::string(1281, 'x'), repeat("🚚", 640) + "x"}) {
    EXPECT_EQ(store.set_secret(shopify, too_long), std::unexpected(SecretStoreError{Kind::WriteFailed, over_limit}));
  }
  EXPECT_EQ(
      store.set_secret(shopify, "bad\xff"),
      std::unexpected(SecretStoreError{Kind::WriteFailed, "failed to write credential: Data is not UTF-8 encoded"}));
  // The last value of the fitting loop is still there after three refused writes.
  EXPECT_EQ(store.get_secret(shopify), "é" + repeat("𝄞", 639) + "z");  // refused writes change nothing

  // The explicit length keeps the NUL and the b; built from the literal alone, the string would
  // end after the a.
  const std::string with_nul("a\0b", 3);
  ASSERT_TRUE(store.set_secret(shopify, with_nul));
  EXPECT_EQ(store.get_secret(shopify), with_nul);
  EXPECT_TRUE(store.delete_secret(shopify));

  // All three operations check the form of the reference, so a malformed one is InvalidReference
  // and not Missing, even for a delete.
  EXPECT_EQ(store.get_secret("discord/bot-token").error().kind, Kind::InvalidReference);
  EXPECT_EQ(store.set_secret("discord/bot-token", "x").error().kind, Kind::InvalidReference);
  EXPECT_EQ(store.delete_secret("discord/bot-token").error().kind, Kind::InvalidReference);
}

TEST(MemorySecretStore, KeepsTheStoreContract) {
  MemorySecretStore store;
  check_store_contract(store);
}

TEST(MemorySecretStore, UnavailableStoreFailsEveryOperation) {
  MemorySecretStore store;
  ASSERT_TRUE(store.set_secret("wincred:shopify/token", "t"));
  // From here a read reports BackendUnavailable, while a write or delete reports WriteFailed, each
  // with its own prefix before the same reason.
  store.set_unavailable("keyring is locked");
  EXPECT_EQ(store.get_secret("wincred:shopify/token"),
            std::unexpected(SecretStoreError{Kind::BackendUnavailable, "credential store error: keyring is locked"}));
  EXPECT_EQ(store.set_secret("wincred:shopify/token", "u"),
            std::unexpected(SecretStoreError{Kind::WriteFailed, "failed to write credential: keyring is locked"}));
  EXPECT_EQ(store.delete_secret("wincred:shopify/token"),
            std::unexpected(SecretStoreError{Kind::WriteFailed, "failed to delete credential: keyring is locked"}));
  // Clearing the reason brings the store back. The value is still "t", so neither the refused
  // write nor the refused delete touched it.
  store.set_unavailable(std::nullopt);
  EXPECT_EQ(store.get_secret("wincred:shopify/token"), "t");
}

// Only the presence of the variable counts, not its value. Without it the keyring tests skip, so
// an ordinary run doesn't write to whatever keyring the login session offers.
bool under_keyring_session() { return std::getenv("MW_KEYRING_SESSION") != nullptr; }

TEST(Keyring, KeepsTheStoreContract) {
  if (!under_keyring_session()) GTEST_SKIP() << "runs under with-keyring.sh";
  check_store_contract(KeyringSecretStore());
}

TEST(Keyring, ItemsAreFiledUnderServiceAndReference) {
  if (!under_keyring_session()) GTEST_SKIP() << "runs under with-keyring.sh";
  // Another program's view of our item: any schema, matched by attributes.
  static const SecretSchema by_attributes = {
      "org.example.Any",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"reference", SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  ASSERT_TRUE(KeyringSecretStore().set_secret("wincred:probe/attrs", "tok"));
  GError* error = nullptr;
  gchar* found = secret_password_lookup_sync(&by_attributes, nullptr, &error, "service", "merrowin", "reference",
                                             "wincred:probe/attrs", nullptr);
  ASSERT_NE(found, nullptr) << (error ? error->message : "");
  EXPECT_STREQ(found, "tok");
  // The looked-up password belongs to the caller and needs libsecret's own free function.
  secret_password_free(found);

  // A value another writer left under our schema that is not UTF-8 is a
  // backend failure.
  static const SecretSchema ours = {
      "org.merrowin.Secret",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"reference", SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  // The length is passed explicitly, and neither byte can occur in UTF-8.
  SecretValue* raw = secret_value_new("\xff\xfe", 2, "application/octet-stream");
  // The attributes equal those of the item stored above, so this replaces its value and the read
  // below meets the raw bytes.
  ASSERT_TRUE(secret_password_store_binary_sync(&ours, SECRET_COLLECTION_DEFAULT, "raw", raw, nullptr, &error,
                                                "service", "merrowin", "reference", "wincred:probe/attrs", nullptr))
      << (error ? error->message : "");
  // Drops this test's own reference; storing the value doesn't take it over.
  secret_value_unref(raw);
  EXPECT_EQ(
      KeyringSecretStore().get_secret("wincred:probe/attrs"),
      std::unexpected(SecretStoreError{Kind::BackendUnavailable, "credential store error: Data is not UTF-8 encoded"}));
  // Deleting doesn't depend on the value being readable, and it clears the probe entry from the
  // keyring.
  EXPECT_TRUE(KeyringSecretStore().delete_secret("wincred:probe/attrs"));
}

TEST(KeyringUnreachable, EveryOperationReportsTheBusFailure) {
  test::TempEnv env;
  // Set before the store is built, and aimed at a socket path that nothing here creates, so this
  // test needs no keyring session and isn't skipped.
  env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (env.root() / "no-bus").string());
  const KeyringSecretStore store;
  // Only this opening is compared, because what follows it is the detail of the connection
  // failure.
  const std::string cause = "Couldn't access platform secure storage: ";

  const auto read = store.get_secret("wincred:shopify/token");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, Kind::BackendUnavailable);
  EXPECT_TRUE(read.error().message.starts_with("credential store error: " + cause)) << read.error().message;

  const auto written = store.set_secret("wincred:shopify/token", "t");
  ASSERT_FALSE(written);
  // The same bus failure changes kind with the operation: a read gives BackendUnavailable, a write
  // or delete WriteFailed, matching the in-memory store when it is made unavailable.
  EXPECT_EQ(written.error().kind, Kind::WriteFailed);
  EXPECT_TRUE(written.error().message.starts_with("failed to write credential: " + cause)) << written.error().message;

  const auto deleted = store.delete_secret("wincred:shopify/token");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().kind, Kind::WriteFailed);
  EXPECT_TRUE(deleted.error().message.starts_with("failed to delete credential: " + cause)) << deleted.error().message;
}

}  // namespace
}  // namespace mw
