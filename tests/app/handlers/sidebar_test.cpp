// The recipient sidebar's edits against a real window, store, fake gh and,
// for the Discord resolution, a mock Discord; and its close, copy and open
// actions.
#include "app/handlers/sidebar_handlers.h"

#include <gmock/gmock.h>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <map>

#include <nlohmann/json.hpp>

#include "app/actions/recipient_field_edits.h"
#include "app/core/recipient_fields.h"
#include "app/session/purpose_options.h"
#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "platform/field_bounds.h"
#include "service/security/memory_secret_store.h"
#include "tests/app/board/test_support.h"
#include "tests/app/first_tries.h"
#include "tests/app/gh_test_support.h"
#include "tests/app/session_fixture.h"
#include "tests/app/stderr_log.h"
#include "tests/service/db_test_support.h"
#include "tests/support/mock_https_server.h"

namespace mw {
namespace {

using nlohmann::json;
using testing::HasSubstr;

// The config names the token by this reference and SidebarDiscord stores the token under it, so
// the two must stay the same string for the resolution to find a token.
constexpr std::string_view kTokenRef = "wincred:discord/bot-token";

// Joins a real store with a session and window, and puts a scripted gh behind them. A test calls a
// make_sidebar_* handler, checks the window at once, then waits for the background write-back to
// show in gh's calls, the log or the store.
class SidebarEdits : public test::DbTest, protected test::SessionFixture {
 protected:
  // The base SetUp runs first because everything after it uses the store it prepares.
  void SetUp() override {
    test::DbTest::SetUp();
    ASSERT_TRUE(window);
    // The item id ties three things together: the recipient a save names, the gh rule that accepts
    // its writes, and the filter in item_writes().
    ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "Anna", .github_item_id = "PVTI_anna"}));
    session.purpose_options = purposes;
    // The worker gets its own constant copy of the config, so a later change to the config member
    // has no effect until a test gives the worker a new copy.
    worker = WorkerContext{repo, std::make_shared<const AppConfig>(config)};
    // Item writes succeed, the purpose "Work" slowly; the field listing names
    // every field the sidebar writes (the first `slow_listings` of them
    // slowly).
    json nodes = json::array();
    // Each field's id is "F_" plus its name, which is why a Purpose write is later read back as
    // "F_Purpose=option:OPT_play".
    for (const char* name : {"Vision Rx - OD", "Vision Rx - OS", "Purpose", "discord_username", "discord_user_id"})
      nodes.push_back({{"id", std::string("F_") + name}, {"name", name}});
    const std::string fields = json{{"data", {{"node", {{"fields", {{"nodes", nodes}}}}}}}}.dump();
    gh.on({.args_prefix = {"api", "graphql"},
           .stdout_text = fields,
           .contains = {"projectId=PVT_p"},
           .delay_ms = 800,
           .times = slow_listings});
    // A write of "Work" carries Anna's item id as well, so this slow rule has to come ahead of the
    // general item rule below. The 1.5 seconds give a test time to look at the state while gh is
    // still running.
    gh.on({.args_prefix = {"api", "graphql"},
           .stdout_text = R"({"data": {}})",
           .contains = {"optionId=OPT_work"},
           .delay_ms = 1500});
    gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_anna"}});
    // The broadest rule comes last: it gives the field listing at normal speed to the graphql
    // calls that the narrower rules leave.
    gh.ok({"api", "graphql"}, fields);
  }
  // No write-back outlives its test: a late one would reach the next test's gh.
  void TearDown() override {
    (void)test::wait_for_first_tries();
    test::DbTest::TearDown();
  }

  // Reads the writes back as "field id=value", or "field id=option:option id" for a Purpose, in
  // the order gh was called.
  std::vector<std::string> item_writes() const { return test::item_field_writes(gh, "PVTI_anna"); }
  // Runs the event loop while it waits, up to ten seconds. It accepts more writes than asked for,
  // so tests that care about extra ones compare the whole list afterwards.
  bool wait_for_writes(std::size_t count) {
    return QTest::qWaitFor([&] { return item_writes().size() >= count; }, 10000);
  }

  // SetUp reads this when it builds the gh rules, so a derived fixture must set it in its
  // constructor; a later change has no effect.
  int slow_listings = 0;
  test::FakeGh gh{env};
  test::StderrLog log{env.root() / "stderr.log"};
  AppConfig config{
      .github_project_node_id = "PVT_p", .discord_bot_secret_ref = std::string(kTokenRef), .discord_guild_id = "77"};
  // A reference into the connection, not a copy: resetting or changing it here changes what the
  // session's handlers find.
  std::optional<WorkerContext>& worker = connection.worker;
  // Shared with the session, so a test can add options or try the mutex on the very object the
  // handlers use.
  std::shared_ptr<PurposeOptions> purposes = [] {
    auto options = std::make_shared<PurposeOptions>();
    options->options = {{"Work", "OPT_work", "#112233"}, {"Play", "OPT_play", "#abcdef"}};
    return options;
  }();
};

TEST_F(SidebarEdits, RxValuesShowAtOnceAndReachTheirProjectFields) {
  make_sidebar_save_rx_od(session)("Anna", " -1.25 ");
  EXPECT_EQ(window->get_sidebar_rx_od(), " -1.25 ");  // untrimmed
  // Waiting for the OD write before saving OS fixes the order of the two, which the exact list
  // below depends on.
  ASSERT_TRUE(wait_for_writes(1));
  make_sidebar_save_rx_os(session)("Anna", "+0.50");
  EXPECT_EQ(window->get_sidebar_rx_os(), "+0.50");
  ASSERT_TRUE(wait_for_writes(2));
  EXPECT_EQ(item_writes(), (std::vector<std::string>{"F_Vision Rx - OD= -1.25 ", "F_Vision Rx - OS=+0.50"}));
  // Success is silent; the store holds what was saved, and nothing stays queued.
  (void)test::wait_for_first_tries();
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(repo->get_recipient("Anna")->value().vision_rx_od, " -1.25 ");
  EXPECT_EQ(repo->get_recipient("Anna")->value().vision_rx_os, "+0.50");
  EXPECT_TRUE(repo->list_pending_edits()->empty());
}

// Once the session's live client found gh, a write-back runs it without
// looking for gh again.
TEST_F(SidebarEdits, WriteBacksRunTheGhTheSessionFound) {
  worker->issues =
      github::found_issues_client(github::make_shared_issues_client());  // what the client's gh probe lands
  // Checked before the baseline count is taken, so that the search for gh made up to here is not
  // charged to the saves.
  ASSERT_TRUE(worker->issues.get());
  // Counts the gh calls that do no work for the project, by taking the work calls from the total.
  const auto probes = [&] { return gh.calls().size() - test::gh_work(gh).size(); };
  const std::size_t found = probes();
  make_sidebar_save_rx_od(session)("Anna", "-1");
  make_sidebar_save_purpose(session)("Anna", "Play");
  ASSERT_TRUE(wait_for_writes(2));
  EXPECT_EQ(probes(), found);
}

// The first save's write-back is slow to look up its field; the second save
// of the field replaces its queued edit, so GitHub ends with the value the
// window shows (the first reaches GitHub only if its try had begun).
class SidebarWriteOrder : public SidebarEdits {
 protected:
  // Set in the constructor because SetUp, which runs later, turns it into the slow rule's repeat
  // count.
  SidebarWriteOrder() { slow_listings = 1; }
};

TEST_F(SidebarWriteOrder, TwoQuickSavesOfOneFieldEndWithTheLastOnGitHub) {
  struct Case {
    const char* what;
    std::function<void(const std::string&)> save;
    std::string field;
  };
  const std::vector<Case> cases = {
      {"Rx OD", [&](const std::string& v) { make_sidebar_save_rx_od(session)("Anna", v); }, "F_Vision Rx - OD="},
      {"purpose", [&](const std::string& v) { make_sidebar_save_purpose(session)("Anna", v); }, "F_Purpose=option:"},
  };
  for (const Case& c : cases) {
    gh.on({});  // rewrites the rule table, so the slow listing answers again
    // Writes pile up over both cases, so each case is judged against the count at its own start.
    const std::size_t before = item_writes().size();
    const bool purpose = std::string_view(c.what) == "purpose";
    c.save(purpose ? "Play" : "old");
    // "Work" is saved last on purpose: its write is the slow one, so an earlier "Play" write that
    // was not kept in order could finish after it.
    c.save(purpose ? "Work" : "new");
    (void)test::wait_for_first_tries();
    const std::vector<std::string> writes = item_writes();
    ASSERT_GT(writes.size(), before) << c.what;
    // One write means the second save replaced the first while it was queued; two means the first
    // try had already begun. Both are right as long as the last write carries the last value.
    EXPECT_LE(writes.size(), before + 2) << c.what;
    EXPECT_EQ(writes.back(), c.field + (purpose ? "OPT_work" : "new")) << c.what;
    EXPECT_TRUE(repo->list_pending_edits()->empty()) << c.what;
  }
}

// "Ghost" has no row in the store, so the write-back fails in the background. The window keeps the
// typed values and no toast appears: the log is the one place this failure shows.
TEST_F(SidebarEdits, FailedWriteBacksAreLoggedUnderTheirOwnTag) {
  make_sidebar_save_rx_od(session)("Ghost", "1");
  make_sidebar_save_rx_os(session)("Ghost", "2");
  EXPECT_TRUE(log.wait_for("[sidebar-save-rx-od] GH write-back failed: Recipient 'Ghost' not found in SQLite\n"));
  EXPECT_TRUE(log.wait_for("[sidebar-save-rx-os] GH write-back failed: Recipient 'Ghost' not found in SQLite\n"));
  EXPECT_EQ(window->get_sidebar_rx_od(), "1");
  EXPECT_EQ(window->get_sidebar_rx_os(), "2");
  EXPECT_FALSE(window->get_toast_visible());
}

TEST_F(SidebarEdits, PurposeShowsItsOptionColourAndWritesTheOption) {
  CardViewModel anna = test::board_card("Anna", "Anna");
  test::set_recipient_id(anna, "Anna");
  // Both cards start with the same purpose and colour, so a recolouring that went by purpose
  // instead of by recipient would change Bob's card too.
  anna.set_purpose("Work", "#112233");
  CardViewModel bob = test::board_card("Bob", "Bob");
  test::set_recipient_id(bob, "Bob");
  bob.set_purpose("Work", "#112233");
  session.board.cards.assign({anna, bob});
  session.board.redraw();
  // Reads the colours from the rows the window was given, not from the board's own cards, so it
  // also proves that the change was redrawn.
  const auto ring_colours = [&] {
    std::map<std::string, Argb> colours;
    for (const CardData& row : window->get_cards().rows()) colours.emplace(row.package_id, row.purpose_color);
    return colours;
  };
  ASSERT_EQ(ring_colours().size(), 2u);

  auto save = make_sidebar_save_purpose(session);
  save("Anna", "Play");
  EXPECT_EQ(window->get_sidebar_purpose(), "Play");
  // The option's "#abcdef" becomes 0xffabcdef: the same red, green and blue with full opacity in
  // front.
  EXPECT_EQ(window->get_sidebar_purpose_color(), Argb{0xffabcdef});
  // The recipient's cards take the new colour at once; others keep theirs.
  EXPECT_EQ(ring_colours(), (std::map<std::string, Argb>{{"Anna", Argb{0xffabcdef}}, {"Bob", Argb{0xff112233}}}));
  ASSERT_TRUE(wait_for_writes(1));
  EXPECT_EQ(item_writes(), std::vector<std::string>{"F_Purpose=option:OPT_play"});

  // An unknown name (names match exactly) shows white and writes nothing.
  save("Anna", "play");
  EXPECT_EQ(window->get_sidebar_purpose(), "play");
  EXPECT_EQ(window->get_sidebar_purpose_color(), Argb{0xffffffff});
  EXPECT_TRUE(log.wait_for("[sidebar-save-purpose] GH write-back failed: Purpose option 'play' not found\n"));
  // Checked after the failure is logged, when the attempt is over, so the count of one is still
  // the "Play" write from before.
  EXPECT_EQ(item_writes().size(), 1u);
}

TEST_F(SidebarEdits, PurposeWriteDoesNotHoldTheOptionsWhileGhRuns) {
  auto save = make_sidebar_save_purpose(session);
  save("Anna", "Work");
  // The first work call is the field listing and the second the option update, which takes 1.5
  // seconds, so the lock below is tried while gh runs.
  ASSERT_TRUE(QTest::qWaitFor([&] { return test::gh_work(gh).size() >= 2; }, 10000));  // the slow update is running
  {
    // Trying instead of waiting matters: a plain lock would sit out the gh call and succeed,
    // hiding that the mutex had been held. The inner scope gives the lock back before the write is
    // awaited.
    std::unique_lock lock(purposes->mutex, std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock());
  }
  ASSERT_TRUE(wait_for_writes(1));
  EXPECT_EQ(window->get_sidebar_purpose_color(), Argb{0xff112233});
}

// Each field the sidebar saves keeps the bound the project read holds it to:
// a value one byte past it is refused where it was typed, with a warning
// toast, the sidebar keeping what it showed and nothing stored, queued or
// sent (a 5,000-byte Rx value once reached the project, and every sync after
// failed on the item); a value at the bound is saved and queued.
TEST_F(SidebarEdits, AValuePastItsFieldsBoundIsRefusedWhereItWasTyped) {
  // The bound is 4096 bytes, as the toasts say, so the two values are 4096 and 4097 bytes long and
  // differ by just the byte that decides.
  const std::string at_bound(bounds::kTextBytes, 'x');
  const std::string past = at_bound + "x";
  purposes->options.push_back({at_bound, "OPT_long", "#000000"});
  // The too long name is a real option as well, so its refusal can come from the length alone and
  // not from an unknown name.
  purposes->options.push_back({past, "OPT_past", "#000000"});
  session.secrets = std::make_shared<MemorySecretStore>();  // no bot token: the resolution fails at once
  // One row per saved field: the handler's factory, the field's name, the window getter that shows
  // it, the store member that keeps it, and the warning expected.
  struct Field {
    SidebarEdit (*make)(Session&);
    std::string_view field;
    std::string (MainWindow::*shown)() const;
    std::optional<std::string> Recipient::*stored;
    std::string_view toast;
  };
  // Discord last: its resolution's own warning may land later.
  const Field fields[] = {
      {make_sidebar_save_rx_od, kRxOdField, &MainWindow::get_sidebar_rx_od, &Recipient::vision_rx_od,
       "Rx OD is too long (at most 4096 bytes)"},
      {make_sidebar_save_rx_os, kRxOsField, &MainWindow::get_sidebar_rx_os, &Recipient::vision_rx_os,
       "Rx OS is too long (at most 4096 bytes)"},
      {make_sidebar_save_purpose, kPurposeField, &MainWindow::get_sidebar_purpose, &Recipient::purpose,
       "Purpose is too long (at most 4096 bytes)"},
      {make_sidebar_save_discord_username, kDiscordUsernameField, &MainWindow::get_sidebar_discord_username,
       &Recipient::discord_username, "Discord username is too long (at most 4096 bytes)"},
  };
  for (const Field& f : fields) {
    // The toast is hidden first, since one left from the previous field would satisfy the check
    // without a new warning.
    window->set_toast_visible(false);
    // The long value is tried while the field is still empty, so an empty window and an unset
    // store member prove that nothing of it was kept.
    f.make(session)("Anna", past);
    EXPECT_TRUE(window->get_toast_visible()) << f.field;
    EXPECT_EQ(window->get_toast_message(), f.toast);
    EXPECT_TRUE(window->get_toast_is_warning());
    EXPECT_EQ(((*window).*f.shown)(), "") << f.field;
    EXPECT_EQ(repo->get_recipient("Anna")->value().*f.stored, std::nullopt) << f.field;
    EXPECT_TRUE(repo->list_pending_edits()->empty()) << f.field;

    // The wait after these checks lets the edit leave the queue, which the next field expects to
    // find empty.
    f.make(session)("Anna", at_bound);
    EXPECT_EQ(((*window).*f.shown)(), at_bound) << f.field;
    EXPECT_EQ(repo->get_recipient("Anna")->value().*f.stored, at_bound) << f.field;
    (void)test::wait_for_first_tries();
  }
  // Only the values at the bound went to the project, the Purpose as its option.
  ASSERT_TRUE(wait_for_writes(4));
  // The match is exact apart from order, so it also rules out a write of the user id: without a
  // bot token the resolution has no id to send.
  EXPECT_THAT(item_writes(),
              testing::UnorderedElementsAre("F_Vision Rx - OD=" + at_bound, "F_Vision Rx - OS=" + at_bound,
                                            "F_Purpose=option:OPT_long", "F_discord_username=" + at_bound));
  // The save itself keeps the bound too, whoever calls it.
  EXPECT_EQ(
      actions::save_recipient_field(
          *repo, {.recipient_id = "Anna", .field = std::string(kRxOdField), .value = past, .project_id = "PVT_p"}),
      std::unexpected(std::string("Rx OD is too long (at most 4096 bytes)")));
}

TEST_F(SidebarEdits, WithoutAConfigurationEditsOnlyChangeTheWindow) {
  // Without a worker the handlers have no store or project to write to, so the window is all that
  // an edit can change.
  worker.reset();
  session.purpose_options = std::make_shared<PurposeOptions>();
  session.secrets = std::make_shared<MemorySecretStore>();
  make_sidebar_save_rx_od(session)("Anna", "1");
  make_sidebar_save_rx_os(session)("Anna", "2");
  make_sidebar_save_purpose(session)("Anna", "Work");
  make_sidebar_save_discord_username(session)("Anna", "anna");
  EXPECT_EQ(window->get_sidebar_rx_od(), "1");
  EXPECT_EQ(window->get_sidebar_rx_os(), "2");
  EXPECT_EQ(window->get_sidebar_purpose(), "Work");
  // "Work" is white here because the session was given an empty option list, in which no name has
  // a colour.
  EXPECT_EQ(window->get_sidebar_purpose_color(), Argb{0xffffffff});
  EXPECT_EQ(window->get_sidebar_discord_username(), "anna");
  // Nothing can be waited for when nothing should happen, so stray background work gets a moment
  // to show itself before the checks.
  QTest::qWait(100);
  EXPECT_TRUE(gh.calls().empty());
  EXPECT_EQ(log.text(), "");
}

TEST_F(SidebarEdits, CloseHidesTheSidebarAndItsEditors) {
  window->set_sidebar_visible(true);
  window->set_editing_purpose(true);
  window->set_editing_rx_od(true);
  window->set_editing_rx_os(true);
  window->set_editing_discord_username(true);
  make_sidebar_close(session)();
  EXPECT_FALSE(window->get_sidebar_visible());
  EXPECT_FALSE(window->get_editing_purpose());
  EXPECT_FALSE(window->get_editing_rx_od());
  EXPECT_FALSE(window->get_editing_rx_os());
  EXPECT_FALSE(window->get_editing_discord_username());
}

TEST_F(SidebarEdits, CopyRxPutsBothValuesOnTheClipboardEvenWhenEmpty) {
  auto copy = make_sidebar_copy_rx(window->as_weak());
  copy("ignored");
  // The separators stay when the values are missing: "OD " and " / OS " around two empty strings
  // leave two spaces after OD and one at the end.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "OD  / OS ");
  window->set_sidebar_rx_od("-1.25");
  window->set_sidebar_rx_os("+0.50");
  copy("");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "OD -1.25 / OS +0.50");
  EXPECT_FALSE(window->get_toast_visible());
}

TEST_F(SidebarEdits, ProfileAndLinkOpenWhatTheSidebarHolds) {
  // A fake link handler that records what it was given.
  const std::filesystem::path bin = env.root() / "bin";
  // The script adds its arguments as one line per call, so the file shows both what was opened and
  // how often.
  test::write_text(bin / "xdg-open",
                   "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"" + (env.root() / "opened").string() + "\"\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  // The fake's directory goes in front of the old PATH, so it is found before a real xdg-open
  // while the other tools stay reachable.
  env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
  // The file does not exist until the first open, which reads as an empty string.
  const auto opened = [&] {
    return std::filesystem::exists(env.root() / "opened") ? test::read_text(env.root() / "opened") : "";
  };
  auto profile = make_sidebar_view_profile(window->as_weak());
  auto link = make_sidebar_view_link(window->as_weak());

  // The handlers ignore their argument and read the window, whose links are still empty, so
  // neither a page nor a warning results.
  profile("https://ignored.example");
  link("https://ignored.example");
  EXPECT_EQ(opened(), "");
  EXPECT_FALSE(window->get_toast_visible());

  window->set_sidebar_shopify_url("https://admin.shopify.com/store/s/customers/7");
  window->set_sidebar_link("https://github.com/a b");
  profile("");
  link("");
  // The link is opened second, so its text is awaited before the exact comparison. Its space
  // arrives as typed, not as %20.
  EXPECT_TRUE(QTest::qWaitFor([&] { return opened().find("a b") != std::string::npos; }, 5000));
  EXPECT_EQ(opened(), "https://admin.shopify.com/store/s/customers/7\nhttps://github.com/a b\n");
  EXPECT_FALSE(window->get_toast_visible());

  // Each page opens only on its own host; anything else is a warning that
  // hides itself.
  const struct {
    // Each row pairs a handler with the setter of the property it reads, because the address has
    // to be put in the window and not passed in.
    std::function<void(const std::string&)> open;
    std::function<void(const std::string&)> set;
    std::string url, toast;
  } refused[] = {
      {profile, [&](const std::string& url) { window->set_sidebar_shopify_url(url); }, "file:///etc/passwd",
       "Failed to open Shopify URL: not an https page of admin.shopify.com"},
      {profile, [&](const std::string& url) { window->set_sidebar_shopify_url(url); },
       "https://evil.example/store/s/customers/7",
       "Failed to open Shopify URL: not an https page of admin.shopify.com"},
      {link, [&](const std::string& url) { window->set_sidebar_link(url); }, "https://example.com/a b",
       "Failed to open GitHub page: not an https page of github.com"},
  };
  for (const auto& r : refused) {
    window->set_toast_visible(false);
    r.set(r.url);
    r.open("");
    EXPECT_EQ(window->get_toast_message(), r.toast) << r.url;
    EXPECT_TRUE(window->get_toast_is_warning());
    EXPECT_FALSE(window->get_toast_has_undo());
  }
  // The last warning must go away without help within seven seconds. The record then still holds
  // its two lines, so none of the refused addresses reached the link handler.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_toast_visible(); }, 7000));
  EXPECT_EQ(opened(), "https://admin.shopify.com/store/s/customers/7\nhttps://github.com/a b\n");
}

// ---- Discord user name ---------------------------------------------------

class SidebarDiscord : public SidebarEdits {
 protected:
  // Adds a bot token and a mock Discord to the base setup, and points the HTTP client at the mock.
  void SetUp() override {
    SidebarEdits::SetUp();
    session.secrets = secrets;
    ASSERT_TRUE(secrets->set_secret(kTokenRef, "bot-secret"));
    // The guild in the path is the config's "77". A name other than the two below gets an empty
    // list, which the resolution reports as a user not found.
    server.routes().Get("/api/v10/guilds/77/members/search", [](const httplib::Request& req, httplib::Response& res) {
      const std::string query = req.get_param_value("query");
      json members = json::array();
      // Id 42 and avatar "abc" lead to the image route below, /cdn/avatars/42/abc.png.
      if (query == "anna") members.push_back({{"user", {{"id", "42"}, {"username", "anna"}, {"avatar", "abc"}}}});
      if (query == "plain") members.push_back({{"user", {{"id", "43"}, {"username", "plain"}, {"avatar", nullptr}}}});
      res.set_content(members.dump(), "application/json");
    });
    server.routes().Get(
        "/cdn/avatars/42/abc.png",
        [png = png_bytes()](const httplib::Request&, httplib::Response& res) { res.set_content(png, "image/png"); });
    // Started before its certificate file and address are handed to the HTTP client. Those
    // settings are shared by the whole process, so TearDown has to put them back.
    server.start();
    http::set_test_ca_bundle(server.ca_file());
    http::set_service_endpoints({.shopify_admin = server.base_url() + "/{slug}",
                                 .discord_api = server.base_url(),
                                 .discord_cdn = server.base_url() + "/cdn"});
    // An avatar is shown only if the sidebar still shows the recipient it was resolved for, so the
    // tests start with Anna open.
    window->set_sidebar_recipient_id("Anna");
  }
  void TearDown() override {
    (void)test::wait_for_first_tries();
    // Cleared only after the wait above, because a resolution still running would otherwise lose
    // the mock server halfway.
    http::set_test_ca_bundle({});
    http::set_service_endpoints({});
  }

  // An odd size of three by three pixels lets a test tell that this very image was fetched and
  // decoded.
  static std::string png_bytes() {
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
  }

  void save(const std::string& recipient, const std::string& name) {
    make_sidebar_save_discord_username(session)(recipient, name);
  }

  test::MockHttpsServer server;
  std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
};

TEST_F(SidebarDiscord, ResolvedMemberShowsTheirAvatar) {
  save("Anna", "anna");
  EXPECT_EQ(window->get_sidebar_discord_username(), "anna");
  // The name shows at once but the avatar needs a search and a download, so it is awaited.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->get_sidebar_has_avatar(); }, 10000));
  EXPECT_EQ(window->get_sidebar_avatar().size(), QSize(3, 3));
  EXPECT_EQ(repo->get_recipient("Anna")->value().discord_user_id, "42");
  const std::string text = log.text();
  // Matching the three lines as one piece also checks their order: the name is written to the
  // project before the user is resolved.
  EXPECT_THAT(text, HasSubstr("[discord] Writing username to GH for recipient 'Anna'\n"
                              "[discord] GH write-back succeeded\n"
                              "[discord] Resolving user of recipient 'Anna' via guild '77'...\n"));
  // The id follows the name because it is known only after the guild search has returned member
  // 42.
  EXPECT_EQ(item_writes(), (std::vector<std::string>{"F_discord_username=anna", "F_discord_user_id=42"}));
  EXPECT_FALSE(window->get_toast_visible());
}

// The Discord edit's project writes and avatar upload run the session's gh too.
TEST_F(SidebarDiscord, TheResolutionRunsTheGhTheSessionFound) {
  worker->issues = github::found_issues_client(github::make_shared_issues_client());
  ASSERT_TRUE(worker->issues.get());
  const auto probes = [&] { return gh.calls().size() - test::gh_work(gh).size(); };
  const std::size_t found = probes();
  save("Anna", "anna");
  // The upload of the avatar fails against this fake gh, and its log line is the sign that the
  // project writes before it are done.
  ASSERT_TRUE(log.wait_for("Avatar branch upload failed"));
  EXPECT_EQ(item_writes(), (std::vector<std::string>{"F_discord_username=anna", "F_discord_user_id=42"}));
  EXPECT_EQ(probes(), found);
}

TEST_F(SidebarDiscord, AvatarIsNotShownOnAnotherRecipientsSidebar) {
  save("Anna", "anna");
  // The resolution is still under way here, so the recipient is compared when the avatar arrives,
  // not when the save begins.
  window->set_sidebar_recipient_id("Bob");  // the user moved on before the resolution ended
  ASSERT_TRUE(log.wait_for("Avatar branch upload failed"));
  // Gives a late window update time to arrive, since the log line alone does not prove that none
  // is queued.
  QTest::qWait(200);
  EXPECT_FALSE(window->get_sidebar_has_avatar());
  EXPECT_TRUE(window->get_sidebar_avatar().isNull());
}

TEST_F(SidebarDiscord, MemberWithoutAvatarKeepsTheShownOne) {
  // Only the flag is set, with no image behind it, which is enough to see whether the save clears
  // it.
  window->set_sidebar_has_avatar(true);
  save("Anna", "plain");
  EXPECT_TRUE(log.wait_for("Discord user of recipient 'Anna' has no custom avatar\n"));
  EXPECT_TRUE(window->get_sidebar_has_avatar());
  EXPECT_FALSE(window->get_toast_visible());
}

TEST_F(SidebarDiscord, FailuresAreLoggedAndAnUnresolvedNameWarnsUntilHidden) {
  // Both halves fail on their own: "Ghost" has no stored row to write back, yet "nobody" is still
  // looked up in the guild.
  save("Ghost", "nobody");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->get_toast_visible(); }, 10000));
  EXPECT_EQ(window->get_toast_message(), "Could not resolve Discord username. User ID unchanged.");
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_FALSE(window->get_toast_has_undo());
  const std::string text = log.text();
  EXPECT_THAT(text, HasSubstr("[discord] GH write-back FAILED: Recipient 'Ghost' not found in SQLite\n"
                              "[discord] Resolving user of recipient 'Ghost' via guild '77'...\n"
                              "Discord resolution failed: Discord user 'nobody' not found in guild\n"));

  // Without a guild the log names none.
  config.discord_guild_id.reset();
  // The worker holds a constant copy of the config, so dropping the guild takes effect only
  // through a new copy.
  worker->config = std::make_shared<const AppConfig>(config);
  // Without this the wait below would end at once on the first failure's toast.
  window->set_toast_visible(false);
  save("Anna", "anna");
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->get_toast_visible(); }, 10000));
  EXPECT_THAT(log.text(), HasSubstr("[discord] Resolving user of recipient 'Anna' via guild 'NONE'...\n"
                                    "Discord resolution failed: No Discord guild ID configured\n"));
}

}  // namespace
}  // namespace mw
