// Discord user resolution against a mock Discord and the fake gh, the avatar
// copy on the branch, and the start-up fill of the cache from the branch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/actions/discord_member.h"
#include "app/actions/recipient_field_edits.h"
#include "app/actions/write_guard.h"
#include "app/core/config.h"
#include "app/remote/discord_avatars.h"
#include "integrations/github/base64.h"
#include "integrations/github/gh_runner.h"
#include "platform/temp_file.h"
#include "service/db/repository.h"
#include "service/security/memory_secret_store.h"
#include "tests/app/gh_test_support.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

constexpr std::string_view kTokenRef = "wincred:discord/bot-token";
// A resolution whose name nobody saves again.
const std::function<bool(SqliteRepository&)> kAlways = [](SqliteRepository&) { return true; };
// Reading this ref tells whether the avatar branch exists. When the read fails, the code goes on
// to create the branch.
const std::string kRef = "repos/Harbrook/lumet-dispatch/git/ref/heads/recipient-avatars";

std::string avatar_read(const std::string& user_id) {
  return "repos/Harbrook/lumet-dispatch/contents/avatars/" + user_id + ".png?ref=recipient-avatars";
}

// A test sets up the mock Discord's routes, calls start(), scripts the fake gh and then resolves a
// name. The resolution searches the guild, stores the member's id and avatar hash, sends them to
// the project, downloads the picture into the cache, uploads it to the branch and records the sha
// of the uploaded file. The failure tests stop this chain at different steps and check what was
// already stored by then.
class DiscordAvatars : public test::RemoteTest {
 protected:
  void SetUp() override {
    auto opened = SqliteRepository::open(db_path);
    ASSERT_TRUE(opened);
    repo = *opened;
    // The hash starts as "old" so that a test can tell a value left alone from one that was
    // cleared or replaced. The item id is what the project writes are matched by.
    ASSERT_TRUE(
        repo->upsert_recipient(Recipient{.recipient_id = "Anna", .github_item_id = "PVTI_anna", .avatar_hash = "old"}));
    ASSERT_TRUE(secrets.set_secret(kTokenRef, "bot-secret"));
    // Built after the repository is open, because store_for dereferences it.
    anna_member = store_for(kAlways);
  }

  // The guild's member search answers `members` to every query.
  void guild_answers(json members) {
    // The handler runs later, when a request comes in, so it keeps its own copy of the members.
    server.routes().Get(
        "/api/v10/guilds/77/members/search",
        [members](const httplib::Request&, httplib::Response& res) { test::answer_json(res, members.dump()); });
  }
  // A null avatar stands for a member who has no picture.
  static json member(const std::string& id, const std::string& name, json avatar) {
    return {{"user", {{"id", id}, {"username", name}, {"avatar", std::move(avatar)}}}};
  }
  void cdn_serves(const std::string& bytes) {
    // The path joins the member's id and avatar hash, so the download succeeds just for member 42
    // with hash "abc".
    server.routes().Get("/cdn/avatars/42/abc.png", [bytes](const httplib::Request&, httplib::Response& res) {
      res.set_content(bytes, "image/png");
    });
  }

  // A project with the given text fields whose item writes succeed, and a
  // branch that exists, has no file for user 42 at first and stores uploads
  // as "sha1", then "sha2".
  void github_with(const std::vector<std::string>& field_names) {
    // The fake gh takes the first rule that fits, and a rule with times = 1 drops out once used.
    // This one has to precede the general graphql rule below, which would otherwise answer item
    // writes with the field list.
    gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_anna"}});
    json nodes = json::array();
    for (const auto& name : field_names) nodes.push_back({{"id", "F_" + name}, {"name", name}});
    gh.ok({"api", "graphql"}, json{{"data", {{"node", {{"fields", {{"nodes", nodes}}}}}}}}.dump());
    gh.ok({"api", kRef}, R"({"object": {"sha": "c0"}})");
    // The first read finds no file, so the first upload creates one. Later reads fall through to
    // the next rule and get "sha1", which the second upload must name as the file it replaces.
    gh.on({.args_prefix = {"api", avatar_read("42")},
           .stderr_text = "gh: Not Found (HTTP 404)",
           .exit_code = 1,
           .times = 1});
    gh.ok({"api", avatar_read("42")}, R"({"sha": "sha1"})");
    // Answers a single upload. A test that uploads twice adds its own rule for the second one
    // after calling this.
    gh.on({.args_prefix = {"api", "--method", "PUT"}, .stdout_text = R"({"content": {"sha": "sha1"}})", .times = 1});
  }

  // The values written to the project, as "fieldId=value" pairs.
  std::vector<std::string> project_writes() const { return test::item_field_writes(gh, "PVTI_anna"); }

  // The JSON bodies of the uploads to the branch.
  std::vector<json> uploads() const {
    std::vector<json> out;
    for (const auto& call : test::gh_work(gh)) {
      // The body of an upload reaches gh in a file rather than in its arguments, so it is parsed
      // from the one file of the call.
      if (test::has_arg(call, "PUT") && call.files.size() == 1) out.push_back(json::parse(call.files.begin()->second));
    }
    return out;
  }

  // Reads the row anew on each call, so a check sees what a resolution stored and not an earlier
  // copy.
  Recipient anna() const { return repo->get_recipient("Anna")->value(); }

  // Anna's member stored as the sidebar's save stores it: under `guard`, the
  // saved name's, and sent to the project through queued edits.
  MemberStore store_for(std::function<bool(SqliteRepository&)> guard) {
    // The guard decides whether an answer may still be stored: kAlways accepts it whatever
    // happened meanwhile, while the guards in TwoSaves turn it down once another name has been
    // saved.
    return actions::discord_member_store(
        *repo, {.recipient_id = "Anna", .project_id = "PVT_p", .name_still_saved = std::move(guard), .issues = {}});
  }

  // Has to stay the first of these members: gh, db_path and cache are initialised from it, and
  // members are initialised in the order they are declared.
  test::TempEnv env;
  test::FakeGh gh{env};
  fs::path db_path = env.root() / "merrowin.db";
  fs::path cache = env.config_home() / "Merrowin" / "avatars";
  std::shared_ptr<SqliteRepository> repo;
  MemorySecretStore secrets;
  MemberStore anna_member;
  AppConfig config{
      .github_project_node_id = "PVT_p", .discord_bot_secret_ref = std::string(kTokenRef), .discord_guild_id = "77"};
};

TEST_F(DiscordAvatars, CacheFolderSitsBesideTheDatabase) { EXPECT_EQ(avatar_cache_folder(), cache); }

TEST_F(DiscordAvatars, ConfigurationIsCheckedBeforeDiscordIsAsked) {
  AppConfig no_token = config;
  no_token.discord_bot_secret_ref.reset();
  AppConfig no_guild = config;
  no_guild.discord_guild_id.reset();
  AppConfig other_ref = config;
  other_ref.discord_bot_secret_ref = "wincred:discord/other";

  // The token can be read here, so the missing guild is the first thing to fail.
  EXPECT_EQ(resolve_discord_user(no_guild, secrets, "anna", anna_member),
            std::unexpected(std::string("No Discord guild ID configured")));
  EXPECT_EQ(resolve_discord_user(other_ref, secrets, "anna", anna_member),
            std::unexpected(std::string("Keyring read error: SecretStoreError { kind: Missing, message: \"no "
                                        "credential found for reference: wincred:discord/other\" }")));
  // The token is read before the guild is looked at, and not at all without
  // a reference.
  secrets.set_unavailable("bus down");
  EXPECT_EQ(resolve_discord_user(no_token, secrets, "anna", anna_member),
            std::unexpected(std::string("No Discord bot token configured")));
  auto unreadable = resolve_discord_user(no_guild, secrets, "anna", anna_member);
  ASSERT_FALSE(unreadable);
  EXPECT_THAT(unreadable.error(), StartsWith("Keyring read error: SecretStoreError { kind: BackendUnavailable"));

  // No case got as far as a project write, and Anna's row still has no Discord id.
  EXPECT_TRUE(gh.calls().empty());
  EXPECT_EQ(anna().discord_user_id, std::nullopt);
}

TEST_F(DiscordAvatars, UnknownNamesAndFailedSearchesStoreNothing) {
  // The search returns "annabel" for "anna", as a prefix search does. A result counts when the
  // whole name matches, so neither member is taken.
  guild_answers(json::array({member("9", "annabel", "h"), member("10", "Bob", nullptr)}));
  server.routes().Get("/api/v10/guilds/78/members/search",
                      [](const httplib::Request&, httplib::Response& res) { res.status = 401; });
  start();
  AppConfig locked_guild = config;
  locked_guild.discord_guild_id = "78";

  EXPECT_EQ(resolve_discord_user(config, secrets, "anna", anna_member),
            std::unexpected(std::string("Discord user 'anna' not found in guild")));
  auto refused = resolve_discord_user(locked_guild, secrets, "anna", anna_member);
  ASSERT_FALSE(refused);
  EXPECT_THAT(refused.error(), StartsWith("Guild search failed: Discord API request failed: "));
  // The error text ends up in front of people or in logs, so it must not carry the token that was
  // sent in the Authorization header.
  EXPECT_THAT(refused.error(), Not(HasSubstr("bot-secret")));

  const auto seen = requests(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/api/v10/guilds/77/members/search?query=anna&limit=10");
  EXPECT_EQ(seen[0].headers.find("Authorization")->second, "Bot bot-secret");
  EXPECT_TRUE(gh.calls().empty());
  EXPECT_EQ(anna().discord_user_id, std::nullopt);
  EXPECT_EQ(anna().avatar_hash, "old");
}

TEST_F(DiscordAvatars, MemberWithoutAvatarStoresTheIdAndClearsTheHash) {
  guild_answers(json::array({member("42", "Anna", nullptr)}));
  start();
  github_with({"discord_user_id", "avatar_hash", "avatar_gh_sha"});

  // The odd capitals show that the name is matched without regard to letter case.
  auto resolved = resolve_discord_user(config, secrets, "aNNa", anna_member);
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(*resolved, DiscordResolution{});
  EXPECT_EQ(anna().discord_user_id, "42");
  EXPECT_EQ(anna().avatar_hash, std::nullopt);
  // The cleared hash changes the stored row alone: the project has an avatar_hash field, yet just
  // the id is written to it.
  EXPECT_EQ(project_writes(), std::vector<std::string>{"F_discord_user_id=42"});
  EXPECT_EQ(requests(1).size(), 1u);  // the search only: nothing fetched
  EXPECT_FALSE(fs::exists(cache / "42.png"));
}

TEST_F(DiscordAvatars, AvatarIsCachedStoredOnTheBranchAndRecorded) {
  // The length is passed because the bytes contain a zero; built from the bare literal, the string
  // would end after eight bytes and the test would not cover binary content.
  const std::string png("\x89PNG\r\n\x1a\n\0\xff", 10);
  guild_answers(json::array({member("42", "Anna", "abc")}));
  cdn_serves(png);
  start();
  github_with({"discord_user_id", "avatar_hash", "avatar_gh_sha"});
  // Added after github_with, so it takes over once the single "sha1" answer is used up and gives
  // the second upload a different sha.
  gh.ok({"api", "--method", "PUT"}, R"({"content": {"sha": "sha2"}})");

  auto first = resolve_discord_user(config, secrets, "anna", anna_member);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(first->avatar, cache / "42.png");
  EXPECT_EQ(platform::read_file(cache / "42.png"), png);
  EXPECT_EQ(anna().discord_user_id, "42");
  EXPECT_EQ(anna().avatar_hash, "abc");
  EXPECT_EQ(anna().avatar_gh_sha, "sha1");
  EXPECT_EQ(project_writes(),
            (std::vector<std::string>{"F_discord_user_id=42", "F_avatar_hash=abc", "F_avatar_gh_sha=sha1"}));

  // The second upload replaces the file the first one stored.
  ASSERT_TRUE(resolve_discord_user(config, secrets, "anna", anna_member));
  EXPECT_EQ(anna().avatar_gh_sha, "sha2");
  const auto bodies = uploads();
  ASSERT_EQ(bodies.size(), 2u);
  // An upload without a sha creates the file. GitHub wants the current sha when a file is
  // replaced, so the second body has to carry "sha1".
  EXPECT_FALSE(bodies[0].contains("sha"));
  EXPECT_EQ(bodies[0]["content"], github::base64_encode(png));
  EXPECT_EQ(bodies[1]["sha"], "sha1");
}

TEST_F(DiscordAvatars, ProjectAndBranchFailuresAreOnlyLogged) {
  guild_answers(json::array({member("42", "Anna", "abc")}));
  cdn_serves("png");
  start();
  // Has to come before github_with, whose successful upload rule would otherwise be the first to
  // fit.
  gh.on({.args_prefix = {"api", "--method", "PUT"}, .stderr_text = "HTTP 409", .exit_code = 1});
  // The project lacks discord_user_id, so that write fails, but the hash after it is still sent.
  // No avatar_gh_sha is recorded because the upload fails as well. The caller still gets the
  // cached picture.
  github_with({"avatar_hash"});

  testing::internal::CaptureStderr();
  auto resolved = resolve_discord_user(config, secrets, "anna", anna_member);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(resolved->avatar, cache / "42.png");
  EXPECT_EQ(log,
            "[discord] GH write-back discord_user_id failed (non-fatal): Field 'discord_user_id' not found in GH "
            "Project\n"
            "Avatar branch upload failed (non-fatal): Failed to upload avatar: HTTP 409\n");
  EXPECT_EQ(anna().discord_user_id, "42");
  EXPECT_EQ(anna().avatar_gh_sha, std::nullopt);
  EXPECT_EQ(project_writes(), std::vector<std::string>{"F_avatar_hash=abc"});
}

TEST_F(DiscordAvatars, FailedDownloadKeepsWhatWasStored) {
  guild_answers(json::array({member("42", "Anna", "abc")}));
  start();  // the CDN has no such picture
  github_with({"discord_user_id", "avatar_hash"});

  auto resolved = resolve_discord_user(config, secrets, "anna", anna_member);
  ASSERT_FALSE(resolved);
  EXPECT_THAT(resolved.error(), StartsWith("Avatar fetch failed: Failed to fetch avatar from Discord CDN: "));
  // The id and hash are stored before the picture is fetched, so they stay when the download
  // fails. Without a picture there is nothing to upload.
  EXPECT_EQ(anna().discord_user_id, "42");
  EXPECT_EQ(anna().avatar_hash, "abc");
  EXPECT_TRUE(uploads().empty());
}

TEST_F(DiscordAvatars, DatabaseFailureStopsTheResolution) {
  guild_answers(json::array({member("42", "Anna", "abc")}));
  start();
  // The table is dropped after the repository was opened, so the guild search succeeds and the
  // first write to the recipient's row fails. Nothing may be sent to the project after that.
  test::drop_recipients_table(db_path);
  auto resolved = resolve_discord_user(config, secrets, "anna", anna_member);
  ASSERT_FALSE(resolved);
  EXPECT_THAT(resolved.error(), StartsWith("SQLite update discord_user_id: SqliteFailure { code: 1, message: "));
  EXPECT_TRUE(gh.calls().empty());
}

// Two saves of Anna's user name, "alice" (member 1111, avatar "aaa") and
// "bob" (2222, "bbb"), each resolved with the guard its save takes, as the
// sidebar's worker resolves it.
class TwoSaves : public DiscordAvatars {
 protected:
  // The guild answers each name at once, alice's once `alice_may_answer`
  // returns; the CDN has both pictures.
  void serve_members(std::function<void()> alice_may_answer = [] {}) {
    // Each name gets its own member. The callback runs inside the request handler, so blocking in
    // it holds back alice's answer while bob's request can be served beside it.
    server.routes().Get("/api/v10/guilds/77/members/search",
                        [alice_may_answer](const httplib::Request& req, httplib::Response& res) {
                          if (req.get_param_value("query") == "alice") {
                            alice_may_answer();
                            return test::answer_json(res, json::array({member("1111", "alice", "aaa")}).dump());
                          }
                          test::answer_json(res, json::array({member("2222", "bob", "bbb")}).dump());
                        });
    // The body of each picture is its own "id/hash" text, so the two files differ. The captured
    // pointers refer to string literals and stay valid for as long as the server runs.
    for (const char* user : {"1111/aaa", "2222/bbb"}) {
      server.routes().Get(
          std::string("/cdn/avatars/") + user + ".png",
          [user](const httplib::Request&, httplib::Response& res) { res.set_content(user, "image/png"); });
    }
    start();
  }
  // A project whose item writes succeed (after `held`, when given, answers
  // its one call late) and a branch without files for either member.
  void github_for_both(std::optional<test::GhRule> held = std::nullopt) {
    // The held rule has to go first, since the general item rule below fits the same call and
    // would answer it at once.
    if (held) gh.on(std::move(*held));
    gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_anna"}});
    json nodes = json::array();
    for (const char* name : {"discord_username", "discord_user_id", "avatar_hash", "avatar_gh_sha"})
      nodes.push_back({{"id", std::string("F_") + name}, {"name", name}});
    gh.ok({"api", "graphql"}, json{{"data", {{"node", {{"fields", {{"nodes", nodes}}}}}}}}.dump());
    gh.ok({"api", kRef}, R"({"object": {"sha": "c0"}})");
    // Neither read is limited in number, so uploads for both members always count as new files and
    // need no sha.
    gh.fail({"api", avatar_read("1111")}, "gh: Not Found (HTTP 404)");
    gh.fail({"api", avatar_read("2222")}, "gh: Not Found (HTTP 404)");
    gh.ok({"api", "--method", "PUT"}, R"({"content": {"sha": "sha-up"}})");
  }
  void save(const std::string& name) {
    ASSERT_TRUE(actions::save_recipient_field(
        *repo, {.recipient_id = "Anna", .field = "discord_username", .value = name, .project_id = "PVT_p"}));
  }
  // The resolution of the name saved last, guarded from now.
  MemberStore guarded_store() {
    // The guard remembers the name's revision at this moment, so it has to be taken right after
    // the save it belongs to. Taken after a later save, it would accept the older name's answer as
    // current.
    return store_for(
        actions::guard_row_from_now(*repo, RevisionKey::recipient_field("Anna", "discord_username"), "[discord]"));
  }
  // The project writes of Anna's `field`, in the order gh was started.
  std::vector<test::GhCall> writes_of(const std::string& field) const {
    // Calls are kept whole, not just their values, because the slow-write test also needs their
    // process ids.
    std::vector<test::GhCall> out;
    for (const test::GhCall& call : test::gh_work(gh)) {
      if (test::has_arg(call, "itemId=PVTI_anna") && test::has_arg(call, "fieldId=F_" + field)) out.push_back(call);
    }
    return out;
  }
};

// Alice's guild search answers only after bob's resolution has stored bob.
TEST_F(TwoSaves, AResolutionAnsweredAfterANewerSaveStoresNothing) {
  std::mutex mutex;
  std::condition_variable changed;
  bool alice_asked = false;
  bool bob_stored = false;
  serve_members([&] {
    std::unique_lock lock(mutex);
    alice_asked = true;
    changed.notify_all();
    // Waiting releases the mutex, so the main thread can go on and store bob. The ten-second limit
    // makes a failed run end with wrong results instead of hanging.
    changed.wait_for(lock, std::chrono::seconds(10), [&] { return bob_stored; });
  });
  github_for_both();

  testing::internal::CaptureStderr();
  save("alice");
  std::expected<DiscordResolution, std::string> alice;
  // The capture is evaluated here on the main thread, before the worker starts, so alice's guard
  // belongs to her save and not to bob's.
  std::thread alice_worker(
      [&, alice_member = guarded_store()] { alice = resolve_discord_user(config, secrets, "alice", alice_member); });
  {
    std::unique_lock lock(mutex);
    // Bob is saved only after alice's search has reached the server. Her request is then already
    // on its way, and its answer is held until bob_stored is set.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return alice_asked; }));
  }
  save("bob");
  auto bob = resolve_discord_user(config, secrets, "bob", guarded_store());
  {
    // The flag changes under the mutex that the handler's wait uses, so the wake-up cannot slip in
    // between its check and its sleep.
    std::lock_guard lock(mutex);
    bob_stored = true;
    changed.notify_all();
  }
  alice_worker.join();
  const std::string log = testing::internal::GetCapturedStderr();

  ASSERT_TRUE(bob) << bob.error();
  EXPECT_EQ(*bob, DiscordResolution{.avatar = cache / "2222.png"});
  ASSERT_TRUE(alice) << alice.error();
  // Being overtaken is not an error: the result holds a value with superseded set and no avatar
  // path.
  EXPECT_EQ(*alice, DiscordResolution{.superseded = true});
  EXPECT_EQ(anna().discord_username, "bob");
  EXPECT_EQ(anna().discord_user_id, "2222");
  EXPECT_EQ(anna().avatar_hash, "bbb");
  EXPECT_EQ(anna().avatar_gh_sha, "sha-up");
  // The list has bob's three writes alone, so alice's late answer reached neither the row nor the
  // project.
  EXPECT_EQ(project_writes(),
            (std::vector<std::string>{"F_discord_user_id=2222", "F_avatar_hash=bbb", "F_avatar_gh_sha=sha-up"}));
  EXPECT_THAT(log, HasSubstr("[discord] Kept recipient field Anna/discord_username as saved: the user changed it "
                             "during the read\n"));
}

// Signal 0 delivers nothing and just asks whether the process exists; ESRCH means it does not. A
// finished child still exists until its parent has waited for it, so this turns true once gh has
// been reaped.
bool has_ended(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

// Alice's search answers at once but her id's project write is slow; bob is
// saved meanwhile and answers at once. GitHub ends with bob's member: his
// write goes out only once alice's has ended, and sends what the store holds.
TEST_F(TwoSaves, ASlowProjectWriteOfTheOlderMemberLandsBeforeTheNewerOne) {
  serve_members();
  // Slows just the write that carries alice's id 1111, and just once. For a second and a half her
  // gh process is running while bob's save and resolution go ahead.
  github_for_both(test::GhRule{.args_prefix = {"api", "graphql"},
                               .stdout_text = R"({"data": {}})",
                               .contains = {"itemId=PVTI_anna", "value=1111"},
                               .delay_ms = 1500,
                               .times = 1});
  save("alice");
  std::thread alice_worker(
      [&, alice_member = guarded_store()] { (void)resolve_discord_user(config, secrets, "alice", alice_member); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The call shows up as soon as gh starts, not when it ends, so leaving this loop means that
  // alice's write is still under way when bob is saved.
  while (writes_of("discord_user_id").empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "alice's write never started";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  save("bob");
  // Written by bob's worker and read by the main thread's loop without a lock, so it is atomic.
  std::atomic<bool> bob_done = false;
  std::thread bob_worker([&, bob_member = guarded_store()] {
    (void)resolve_discord_user(config, secrets, "bob", bob_member);
    bob_done = true;
  });
  // The moment bob's id starts out, alice's write has ended.
  bool bob_seen = false;
  // Polls until bob's write appears or his worker is done. The second condition ends the loop if
  // his id was never sent, which the check on the last id write below then reports.
  while (!bob_seen && !bob_done) {
    const std::vector<test::GhCall> calls = writes_of("discord_user_id");
    for (std::size_t i = 0; i < calls.size() && !bob_seen; ++i) {
      if (!test::has_arg(calls[i], "value=2222")) continue;
      bob_seen = true;
      // Calls are listed in the order they started, so those before index i are the earlier
      // writes. Each of their processes must be gone by the time bob's is seen.
      for (std::size_t k = 0; k < i; ++k) EXPECT_TRUE(has_ended(calls[k].pid)) << "alice's write still runs";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  bob_worker.join();
  alice_worker.join();

  const std::vector<test::GhCall> ids = writes_of("discord_user_id");
  ASSERT_FALSE(ids.empty());
  // The last write decides what the project shows, so it must be bob's id, and likewise his hash
  // below. Earlier writes are not compared, since alice's may or may not have sent more.
  EXPECT_TRUE(test::has_arg(ids.back(), "value=2222"));
  const std::vector<test::GhCall> hashes = writes_of("avatar_hash");
  ASSERT_FALSE(hashes.empty());
  EXPECT_TRUE(test::has_arg(hashes.back(), "value=bbb"));
  EXPECT_EQ(anna().discord_user_id, "2222");
  EXPECT_EQ(anna().avatar_hash, "bbb");
  const std::vector<PendingEdit> left = repo->list_pending_edits().value();
  // The id and hash edits must all have been sent. Edits of the saved names themselves may stay
  // queued, as the resolutions are not what sends them.
  for (const PendingEdit& edit : left) {
    EXPECT_EQ(edit.edit_type, "UpdateRecipientField") << edit.entity_id << " was not sent";
  }
}

TEST_F(DiscordAvatars, BranchStepFailuresAreReturnedAsTheyCame) {
  const fs::path file = env.root() / "42.png";
  test::write_text(file, "png");
  // The rules are spent in step with the calls below: the first finds no branch and fails to
  // create one, the second stops at the local file, the third fails to read the branch's file, and
  // the fourth finds none there and fails to upload.
  gh.on({.args_prefix = {"api", kRef}, .stderr_text = "HTTP 404", .exit_code = 1, .times = 1});
  gh.on({.args_prefix = {"api", "--method", "POST"}, .stderr_text = "nope", .exit_code = 1, .times = 1});
  gh.ok({"api", kRef}, "{}");
  gh.on({.args_prefix = {"api", avatar_read("42")}, .stderr_text = "boom", .exit_code = 1, .times = 1});
  gh.fail({"api", avatar_read("42")}, "gh: Not Found (HTTP 404)");
  gh.fail({"api", "--method", "PUT"}, "full");

  // The id becomes part of a file name and of the request path, so anything but digits is refused
  // before gh is started. "../42" would otherwise point outside the avatars folder.
  for (const char* id : {"", "../42", "4/2", "42.png"}) {
    EXPECT_EQ(write_avatar_sha(id, file, anna_member), std::unexpected(std::string("Discord user id is not numeric")));
  }
  EXPECT_TRUE(gh.calls().empty());
  EXPECT_EQ(write_avatar_sha("42", file, anna_member),
            std::unexpected(std::string("Failed to create orphan commit: nope")));
  // The missing file is noticed before the branch's copy is read. If the read came first, this
  // call would use up the single "boom" answer and the next one would not see it.
  auto unreadable = write_avatar_sha("42", env.root() / "gone.png", anna_member);
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(), "Read cached avatar: No such file or directory");
  EXPECT_EQ(write_avatar_sha("42", file, anna_member), std::unexpected(std::string("gh api error: boom")));
  EXPECT_EQ(write_avatar_sha("42", file, anna_member), std::unexpected(std::string("Failed to upload avatar: full")));
  EXPECT_EQ(anna().avatar_gh_sha, std::nullopt);
}

TEST_F(DiscordAvatars, WithoutGhNothingReachesTheBranch) {
  // The fallback path is looked at as well as PATH, so changing PATH cannot hide a gh that is
  // installed there.
  if (fs::exists(github::kGhFallbackPath)) GTEST_SKIP() << "gh is installed at the fallback path";
  env.set("PATH", env.tmp().string());
  // The cached file exists, so the error can come only from the search for gh.
  test::write_text(cache / "42.png", "png");
  EXPECT_EQ(write_avatar_sha("42", cache / "42.png", anna_member),
            std::unexpected(std::string("gh CLI binary not found in PATH or /usr/bin/gh")));
  testing::internal::CaptureStderr();
  sync_avatars_from_branch(*repo, actions::guard_discord_names_from_now(*repo, "[avatar-sync]"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Cannot sync avatars from branch (gh CLI not found): gh CLI binary not found in PATH or /usr/bin/gh\n");
}

// ---- Filling the cache from the branch ----------------------------------

class BranchAvatarSync : public DiscordAvatars {
 protected:
  void recipient(const std::string& id, std::optional<std::string> discord_user_id) {
    ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = id, .discord_user_id = std::move(discord_user_id)}));
  }
  void branch_holds(const std::string& user_id, const std::string& bytes, const std::string& sha, int delay_ms = 0) {
    // GitHub wraps the base64 text with line feeds.
    std::string content = github::base64_encode(bytes);
    // For the single byte "b" the text "Yg==" becomes "Yg\n==", so a decoder that does not drop
    // line feeds would fail even on the shortest file.
    content.insert(content.size() / 2, "\n");
    gh.on({.args_prefix = {"api", avatar_read(user_id)},
           .stdout_text = json{{"content", content}, {"sha", sha}}.dump(),
           .delay_ms = delay_ms});
  }
  std::string sync() {
    testing::internal::CaptureStderr();
    // The guard covers the names as they stand just before the fill. A name saved once the
    // downloads have begun is therefore noticed.
    sync_avatars_from_branch(*repo, actions::guard_discord_names_from_now(*repo, "[avatar-sync]"));
    return testing::internal::GetCapturedStderr();
  }
};

// The ids cover the ways a recipient can be passed over: already cached, empty, absent or not
// numeric. H46 comes after the failing F45 to show that the fill carries on past an error.
TEST_F(BranchAvatarSync, FillsOnlyMissingCacheFiles) {
  recipient("A42", "42");
  recipient("B43", "43");
  recipient("C-empty", "");
  recipient("D-none", std::nullopt);
  recipient("E44", "44");
  recipient("F45", "45");
  recipient("G-bad", "../42");
  recipient("H46", "46");
  test::write_text(cache / "43.png", "cached");
  branch_holds("42", std::string("\x89PNG\0a", 6), "s42");
  branch_holds("43", "newer", "s43");
  gh.fail({"api", avatar_read("44")}, "gh: Not Found (HTTP 404)");
  gh.fail({"api", avatar_read("45")}, "boom");
  branch_holds("46", "b", "s46");

  // A 404 for 44 is an ordinary absence and is not logged; another failure, as for 45, gets a
  // line.
  EXPECT_EQ(sync(), "Branch avatar download failed for 45: gh api error: boom\n");
  EXPECT_EQ(platform::read_file(cache / "42.png"), std::string("\x89PNG\0a", 6));
  EXPECT_EQ(platform::read_file(cache / "43.png"), "cached");
  EXPECT_EQ(platform::read_file(cache / "46.png"), "b");
  EXPECT_FALSE(fs::exists(cache / "44.png"));
  EXPECT_EQ(repo->get_recipient("A42")->value().avatar_gh_sha, "s42");
  // The branch has a file for 43, but with a cached copy it is not even asked for, so no sha is
  // recorded.
  EXPECT_EQ(repo->get_recipient("B43")->value().avatar_gh_sha, std::nullopt);
  EXPECT_EQ(repo->get_recipient("H46")->value().avatar_gh_sha, "s46");

  // Only reads of the branch files that were missing: no branch creation, no
  // project write, nothing for ids that are empty or not all digits.
  std::vector<std::vector<std::string>> seen;
  for (const auto& call : test::gh_work(gh)) seen.push_back(call.args);
  EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"api", avatar_read("42")},
                                                         {"api", avatar_read("44")},
                                                         {"api", avatar_read("45")},
                                                         {"api", avatar_read("46")}}));
  EXPECT_TRUE(server.requests().empty());
}

// The user saves another name while the fill downloads the recipient's file:
// the file is the older member's, so its hash is not recorded for the
// recipient, though the cache keeps the file under that member's id.
TEST_F(BranchAvatarSync, ANameSavedDuringTheDownloadKeepsTheFileUnrecorded) {
  ASSERT_TRUE(repo->upsert_recipient(Recipient{
      .recipient_id = "A42", .github_item_id = "PVTI_a", .discord_username = "zed", .discord_user_id = "42"}));
  // The delay leaves time to save another name while gh is still answering.
  branch_holds("42", "zed's", "s42", 1500);
  std::string log;
  std::thread fill([&] { log = sync(); });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Once gh has been started the guard must exist, since it is made before the fill begins. The
  // save below therefore counts as a change during the download.
  while (test::gh_work(gh).empty()) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << "the download never started";
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(actions::save_recipient_field(
      *repo, {.recipient_id = "A42", .field = "discord_username", .value = "bob", .project_id = "PVT_p"}));
  fill.join();

  EXPECT_EQ(platform::read_file(cache / "42.png"), "zed's");
  EXPECT_EQ(repo->get_recipient("A42")->value().avatar_gh_sha, std::nullopt);
  EXPECT_THAT(log, HasSubstr("[avatar-sync] Kept recipient field A42/discord_username as saved"));
}

TEST_F(BranchAvatarSync, FailuresAreLoggedAndEndTheirStepOnly) {
  recipient("A42", "42");
  recipient("B43", "43");
  branch_holds("42", "a", "s42");
  branch_holds("43", "b", "s43");
  // A plain file takes the place of the cache folder, so writing either picture fails. Both ids
  // appear in the log, which shows that the first failure does not end the loop.
  test::write_text(env.config_home() / "Merrowin" / "avatars", "a file where the folder should be");

  const std::string log = sync();
  EXPECT_THAT(log, StartsWith("Failed to write avatar cache for 42: "));
  EXPECT_THAT(log, HasSubstr("\nFailed to write avatar cache for 43: "));
  // The sha is recorded only after the picture is in the cache; otherwise the row would claim a
  // file that is not there.
  EXPECT_EQ(repo->get_recipient("A42")->value().avatar_gh_sha, std::nullopt);

  // With the table gone the recipients cannot be listed, so the second fill stops with this
  // message before it looks at any picture.
  test::drop_recipients_table(db_path);
  EXPECT_THAT(sync(), StartsWith("Cannot list recipients for avatar sync: SqliteFailure { code: 1, message: "));
}

}  // namespace
}  // namespace mw
