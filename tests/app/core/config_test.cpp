// config.toml: what loads, what does not, and the exact text a save writes.
#include "app/core/config.h"

#include <gtest/gtest.h>

#include "tests/support/temp_env.h"

namespace mw {
namespace {

using test::read_text;
using test::TempEnv;
using test::write_text;

// Gives each of the six keys its own value, so the exact text check in the save test would show
// two keys swapped or one dropped. The project URL and the two Discord values may also be absent;
// other tests cover that.
AppConfig full_config() {
  return {
      .shopify_store_slug = "harbrook-shop",
      .shopify_secret_ref = "wincred:shopify/token",
      .github_project_node_id = "PVT_kwHOABC",
      .github_project_url = "https://github.com/orgs/harbrook/projects/3",
      .discord_bot_secret_ref = "wincred:discord/bot-token",
      .discord_guild_id = "123456789012345678",
  };
}

TEST(ConfigFile, SaveWritesEveryFieldInOrderAndLoadsBack) {
  TempEnv env;
  const auto path = env.config_home() / "Merrowin" / "config.toml";
  ASSERT_EQ(config_path(), path);
  // The folder is not there yet, so the save below has to create it as well as the file.
  ASSERT_FALSE(std::filesystem::exists(path.parent_path()));

  ASSERT_TRUE(full_config().save());
  EXPECT_EQ(read_text(path),
            "shopify_store_slug = \"harbrook-shop\"\n"
            "shopify_secret_ref = \"wincred:shopify/token\"\n"
            "github_project_node_id = \"PVT_kwHOABC\"\n"
            "github_project_url = \"https://github.com/orgs/harbrook/projects/3\"\n"
            "discord_bot_secret_ref = \"wincred:discord/bot-token\"\n"
            "discord_guild_id = \"123456789012345678\"\n");
  // The exact text alone would not show that the parser accepts it, so the same file is read back
  // and compared as a whole.
  EXPECT_EQ(AppConfig::load(), full_config());
}

TEST(ConfigFile, AbsentOptionalsAreLeftOutButEmptyOnesAreKept) {
  TempEnv env;
  // The secret reference is not set here, yet its key is written as an empty text below: the first
  // three keys do not depend on having a value. The URL and the Discord keys are absent optionals
  // and leave no line at all.
  AppConfig config{.shopify_store_slug = "", .github_project_node_id = ""};
  ASSERT_TRUE(config.save());
  EXPECT_EQ(read_text(*config_path()),
            "shopify_store_slug = \"\"\nshopify_secret_ref = \"\"\ngithub_project_node_id = \"\"\n");
  EXPECT_EQ(AppConfig::load(), config);

  // An optional that holds an empty text is not the same as an absent one: now its line appears.
  config.discord_guild_id = "";
  ASSERT_TRUE(config.save());
  EXPECT_EQ(read_text(*config_path()),
            "shopify_store_slug = \"\"\nshopify_secret_ref = \"\"\ngithub_project_node_id = \"\"\n"
            "discord_guild_id = \"\"\n");
  const auto loaded = AppConfig::load();
  ASSERT_TRUE(loaded);
  // Compared with an engaged optional, so a loader that turned the empty text into nullopt would
  // fail here.
  EXPECT_EQ(loaded->discord_guild_id, std::optional<std::string>(""));
}

TEST(ConfigFile, UnknownKeysLoadAndAreDroppedOnTheNextSave) {
  TempEnv env;
  // The unknown table has to come last. TOML gives every key after a header to that table, so a
  // known key placed below it would no longer be at the top level.
  write_text(*config_path(),
             "legacy_poll_seconds = 30\n"
             "shopify_store_slug = \"shop\"\n"
             "github_project_node_id = \"PVT_1\"\n"
             "[old_section]\nkey = \"value\"\n");
  const auto loaded = AppConfig::load();
  ASSERT_TRUE(loaded);
  // Unknown entries leave no trace in the loaded value, which is why the save below cannot write
  // them back.
  EXPECT_EQ(*loaded, (AppConfig{.shopify_store_slug = "shop", .github_project_node_id = "PVT_1"}));
  ASSERT_TRUE(loaded->save());
  EXPECT_EQ(read_text(*config_path()),
            "shopify_store_slug = \"shop\"\nshopify_secret_ref = \"\"\ngithub_project_node_id = \"PVT_1\"\n");
}

TEST(ConfigFile, TextsThatNeedEscapesRoundTrip) {
  TempEnv env;
  AppConfig config = full_config();
  // The space after \x01 is needed: a hex escape takes as many hex digits as follow, and the "d"
  // of the next word would count as one.
  config.shopify_store_slug = "quote\" back\\slash\nline\ttab\x01 déjà 🚚";
  config.github_project_url = "'single' \x7f";
  ASSERT_TRUE(config.save());
  EXPECT_EQ(AppConfig::load(), config);
}

TEST(ConfigFile, RenderEscapesWhatATomlStringMayNotHoldRaw) {
  // The length is given because the text holds a zero byte, where the constructor without one
  // would stop. It counts bytes, so é is two of the 17.
  const AppConfig config{.shopify_store_slug = std::string("q\"b\\ \b\t\n\f\r\x01\x1f\x7f\0 é", 17),
                         .github_project_node_id = "p"};
  EXPECT_EQ(render_app_config(config),
            "shopify_store_slug = \"q\\\"b\\\\ \\b\\t\\n\\f\\r\\u0001\\u001F\\u007F\\u0000 é\"\n"
            "shopify_secret_ref = \"\"\ngithub_project_node_id = \"p\"\n");
}

struct ParseCase {
  const char* name;
  const char* text;
  // An empty optional means that the text must be refused.
  std::optional<AppConfig> expected;
};
// googletest finds this by its signature and prints the case name in a failure, not the raw bytes
// of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ParseAppConfig : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseAppConfig, GivesTheConfigurationOrNone) {
  EXPECT_EQ(parse_app_config(GetParam().text), GetParam().expected);
}

// Leaves the secret reference empty, which is what a text without that key must load as.
const AppConfig kMinimal{.shopify_store_slug = "s", .github_project_node_id = "p"};

// The first two cases load and the others must give none. Each refused text differs from a loading
// one in one respect, so a failure points at one rule. SlugAsTable keeps the node id above the
// header, as it would otherwise belong to the table and be missing too. The case names become part
// of the test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseAppConfig,
    testing::Values(
        ParseCase{"MissingSecretRefIsEmpty", "shopify_store_slug = \"s\"\ngithub_project_node_id = \"p\"", kMinimal},
        ParseCase{"LiteralStringsRead", "shopify_store_slug = 's'\ngithub_project_node_id = 'p'", kMinimal},
        ParseCase{"MissingNodeId", "shopify_store_slug = \"s\"\nshopify_secret_ref = \"r\"", std::nullopt},
        ParseCase{"MissingSlug", "github_project_node_id = \"p\"", std::nullopt},
        ParseCase{"GuildIdAsNumber",
                  "shopify_store_slug = \"s\"\ngithub_project_node_id = \"p\"\ndiscord_guild_id = 42", std::nullopt},
        ParseCase{"SlugAsTable", "github_project_node_id = \"p\"\n[shopify_store_slug]\na = \"b\"", std::nullopt},
        ParseCase{"SecretRefAsBool",
                  "shopify_store_slug = \"s\"\ngithub_project_node_id = \"p\"\nshopify_secret_ref = true",
                  std::nullopt},
        ParseCase{"DuplicateKey",
                  "shopify_store_slug = \"s\"\nshopify_store_slug = \"t\"\ngithub_project_node_id = \"p\"",
                  std::nullopt},
        ParseCase{"EmptyText", "", std::nullopt},
        ParseCase{"NotToml", "shopify_store_slug: s\ngithub_project_node_id: p", std::nullopt},
        ParseCase{"UnterminatedString", "shopify_store_slug = \"s\ngithub_project_node_id = \"p\"", std::nullopt},
        ParseCase{"KeysInsideATableDoNotCount",
                  "[settings]\nshopify_store_slug = \"s\"\ngithub_project_node_id = \"p\"", std::nullopt}),
    [](const testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

// The cap applies to depth however it is written: dotted keys, table headers, arrays of tables,
// inline tables and arrays. Very deep input must come back as an empty optional and not exhaust
// the stack.
TEST(ConfigFile, TablesNestedPastTheCapGiveNoConfiguration) {
  // Loads by itself, so a refusal below comes from the added text. It goes first because a header
  // in the added text would otherwise take these keys into its table.
  const std::string base = "shopify_store_slug = \"s\"\ngithub_project_node_id = \"p\"\n";
  const auto repeat = [](const std::string& text, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += text;
    return out;
  };
  // A dotted key of n parts: parts(3) is "a.a.a". n must be at least 1, as n - 1 would wrap round
  // for 0.
  const auto parts = [&](std::size_t n) { return "a" + repeat(".a", n - 1); };
  struct Case {
    std::string extra;
    bool loads;
  };
  // Depth adds up across nested values: x, 30 parts and 40 more make 71, which is refused although
  // no single key is that long, while 1 + 30 + 30 = 61 loads. A header of 60 parts and a key of 4
  // under it reach 64 and still load. The last three loading cases have many dots in quoted keys,
  // strings, numbers, comments and times, which must not count as depth.
  const Case cases[] = {
      {parts(50000) + " = 1\n", false},
      {"[" + parts(50000) + "]\nk = 1\n", false},
      {"[[" + parts(50000) + "]]\nk = 1\n", false},
      {"x = {" + parts(30) + " = {" + parts(40) + " = 1}}\n", false},
      {"x = [{" + parts(30) + " = [[{" + parts(40) + " = 1}]]}]\n", false},
      {"x = " + std::string(100, '[') + std::string(100, ']') + "\n", false},
      // Up to the cap, and dots that are no key parts.
      {parts(64) + " = 1\n", true},
      {"[" + parts(60) + "]\n" + parts(4) + " = 1\n", true},
      {"x = {" + parts(30) + " = {" + parts(30) + " = 1}}\n", true},
      {"\"" + std::string(1000, '.') + "\" = '" + std::string(1000, '.') + "'\n", true},
      {"f = [\n" + repeat("2.5, {a.b = 1.5},\n", 1000) + "1.5]\n", true},
      {"# " + parts(1000) + "\nt = 12:30:00.5\ns = \"\"\"\n" + parts(1000) + "\n\"\"\"\n", true},
  };
  for (const Case& c : cases) {
    // The message is cut to 60 characters because the longest texts run to about 100,000.
    EXPECT_EQ(parse_app_config(base + c.extra).has_value(), c.loads) << c.extra.substr(0, 60);
  }
}

TEST(ConfigFile, UnreadableOrMissingFilesGiveNoConfiguration) {
  TempEnv env;
  EXPECT_EQ(AppConfig::load(), std::nullopt);  // no file

  write_text(*config_path(), "shopify_store_slug = \"s\xff\"\ngithub_project_node_id = \"p\"\n");
  EXPECT_EQ(AppConfig::load(), std::nullopt);  // not UTF-8

  // The file has to go first, since a folder cannot be created over it.
  std::filesystem::remove(*config_path());
  std::filesystem::create_directories(*config_path());
  EXPECT_EQ(AppConfig::load(), std::nullopt);  // a folder in its place
}

TEST(ConfigFile, OnlyARegularFileWithinItsCapIsRead) {
  TempEnv env;
  const std::string settings =
      "shopify_store_slug = \"s\"\nshopify_secret_ref = \"r\"\ngithub_project_node_id = \"p\"\n";
  // Fills the file to exactly the cap: the settings, two characters for "# " and the rest in x.
  // The padding is a comment, so the text stays valid TOML.
  write_text(*config_path(), settings + "# " + std::string(kConfigFileMaxBytes - settings.size() - 2, 'x'));
  EXPECT_TRUE(AppConfig::load());  // at the cap
  for (const test::OddFile kind : test::kOddFiles) {
    SCOPED_TRACE(test::name_of(kind));
    // The oversized file starts with settings that would load, so its length is the only ground
    // for refusing it.
    if (kind == test::OddFile::Large) {
      write_text(*config_path(), settings + "# " + std::string(kConfigFileMaxBytes, 'x'));
    } else {
      test::make_odd_file(*config_path(), kind, kConfigFileMaxBytes);
    }
    EXPECT_EQ(AppConfig::load(), std::nullopt);
  }
}

// A file that is there but does not read says why, and a save keeps it
// beside before it writes: a repeated key or a number in place of a text
// used to read as "no config file", and the first save wrote over what the
// user had written.
TEST(ConfigFile, AFileThatDoesNotReadSaysWhyAndIsKeptBeforeASave) {
  // `why` is only the start of the message, because the parser adds its own detail after "not
  // valid TOML: ".
  const struct {
    const char* text;
    const char* why;
  } cases[] = {
      {"shopify_store_slug = \"a\"\nshopify_store_slug = \"b\"\ngithub_project_node_id = \"p\"\n", "not valid TOML: "},
      {"shopify_store_slug = \"a\"\ngithub_project_node_id = \"p\"\ndiscord_guild_id = 123\n",
       "`discord_guild_id` is not a text"},
      {"shopify_store_slug = \"a\"\n", "`github_project_node_id` is missing"},
      {"shopify_store_slug = \"\xff\"\ngithub_project_node_id = \"p\"\n", "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A new environment for each case, so neither the file nor its kept copy carries over to the
    // next.
    TempEnv env;
    const auto path = *config_path();
    auto kept = path;
    // Appends to the file name and gives "config.toml.bad"; the / operator would name an entry
    // inside config.toml.
    kept += ".bad";
    // The result has two layers: the outer one says whether reading failed, the inner one whether
    // there was a file. Here the outer holds a value and the inner is empty.
    const auto none = read_app_config_file(path);  // no file is no error
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);
    write_text(path, c.text);
    const auto read = read_app_config_file(path);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with(c.why)) << read.error();
    // load() folds the error into an empty optional, so only read_app_config_file tells a broken
    // file from a missing one.
    EXPECT_EQ(AppConfig::load(), std::nullopt);

    // The copy cannot be made: nothing is written over the file.
    std::filesystem::create_directories(kept / "x");
    // A folder with an entry in it stands at the copy's name and cannot simply be replaced by a
    // file. The save has to stop there, before it touches the original.
    const auto refused = full_config().save();
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("failed to keep the unreadable config as " + kept.string()))
        << refused.error();
    EXPECT_EQ(read_text(path), c.text);

    // Clears the way for the copy, so the same save now goes through.
    std::filesystem::remove_all(kept);
    ASSERT_TRUE(full_config().save());
    EXPECT_EQ(read_text(kept), c.text);
    // The copy may hold what the user wrote in the settings, so only the owner may read or write
    // it. The mask leaves out the special mode bits.
    EXPECT_EQ(std::filesystem::status(kept).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(AppConfig::load(), full_config());
    // A file that reads is written over as before.
    std::filesystem::remove(kept);
    // The file written by the previous save reads well, so this save has nothing to keep and must
    // not bring the copy back.
    ASSERT_TRUE(full_config().save());
    EXPECT_FALSE(std::filesystem::exists(kept));
  }
}

TEST(ConfigFile, SaveReportsEachFailure) {
  TempEnv env;
  env.unset("XDG_CONFIG_HOME");
  // A relative home is refused, not resolved against the working directory, so there is no config
  // path at all.
  env.set("HOME", "relative/home");
  EXPECT_EQ(config_path(), std::nullopt);
  EXPECT_EQ(AppConfig::load(), std::nullopt);
  EXPECT_EQ(full_config().save(), std::unexpected(std::string("cannot determine config directory")));

  // The roaming folder is a plain file, so "Merrowin" cannot be made in it.
  write_text(env.root() / "blocker", "");
  env.set("XDG_CONFIG_HOME", (env.root() / "blocker").string());
  const auto blocked = full_config().save();
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("failed to create config dir: ")) << blocked.error();

  // A value TOML cannot hold is refused before anything is written.
  env.set("XDG_CONFIG_HOME", env.config_home().string());
  // Puts a good file in place first, so the end of the test can show that the refused save left it
  // as it was.
  ASSERT_TRUE(full_config().save());
  AppConfig bad = full_config();
  // 0xC3 opens a two-byte UTF-8 sequence and nothing follows it, so the text is not valid UTF-8.
  bad.discord_guild_id = "\xc3";
  const auto refused = bad.save();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "failed to serialize config: discord_guild_id is not valid UTF-8");
  EXPECT_EQ(AppConfig::load(), full_config());
}

}  // namespace
}  // namespace mw
