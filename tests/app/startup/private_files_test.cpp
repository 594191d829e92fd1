/*
 * Checks, in a throwaway folder tree, that what the program writes to disk can be read by its
 * owner alone, that looser modes already on disk are tightened, and that leftover request files
 * are deleted from the temporary folder by exact name form. The mode tests walk a tree into a map
 * from path to mode and expect 0700 for folders and 0600 for files. Each test builds its TempEnv
 * before asking for a path, because the program's folders are found through the environment. Both
 * clean-up calls are run twice, the second having to find nothing left to do.
 */
#include "app/startup/private_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "app/board/archive.h"
#include "app/core/config.h"
#include "app/remote/product_image_cache.h"
#include "integrations/discord/avatar_fetcher.h"
#include "integrations/github/unsure_writes.h"
#include "platform/temp_file.h"
#include "service/db/database_path.h"
#include "service/db/repository.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

namespace fs = std::filesystem;

// Every folder and file below `root` (the root too), by its path below the
// test's folder, with its mode.
std::map<std::string, unsigned> modes_below(const fs::path& root, const fs::path& base) {
  std::map<std::string, unsigned> modes;
  // Uses lstat so that a link is recorded with its own mode and not that of its target. The mask
  // 07777 drops the file type bits and keeps the permissions with the setuid, setgid and sticky
  // bits, so a stray special bit also fails a comparison with 0700 or 0600.
  const auto note = [&](const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) modes[path.lexically_relative(base).string()] = st.st_mode & 07777;
  };
  // The iterator below does not yield the folder it starts from, so the root is noted by hand.
  note(root);
  for (const auto& entry : fs::recursive_directory_iterator(root)) note(entry.path());
  return modes;
}

// The umask belongs to the whole process, so the old one is put back on leaving the scope, also
// when an ASSERT returns early from the test.
class UmaskScope {
 public:
  explicit UmaskScope(mode_t mask) : saved_(::umask(mask)) {}
  ~UmaskScope() { ::umask(saved_); }

 private:
  mode_t saved_;
};

// A mask of 0 takes nothing away, so owner-only modes must then come from the program itself; 022
// alone would leave 0755 and 0644, while 077 would hide a missing mode.
TEST(PrivateFiles, EveryFolderIsOwnerOnlyAndEveryFileToo) {
  for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    SCOPED_TRACE(mask);
    test::TempEnv env;
    // Folders that do not exist yet, so the program makes every one.
    env.set("XDG_CONFIG_HOME", (env.root() / "roaming").string());
    env.set("XDG_DATA_HOME", (env.root() / "local").string());
    const UmaskScope scope(mask);
    const fs::path database = *database_path();
    const fs::path folder = database.parent_path();
    ASSERT_TRUE((AppConfig{.shopify_store_slug = "s1", .github_project_node_id = "PVT_1"}.save()));
    // Stays open until the modes are read: SQLite deletes the -wal and -shm files when the last
    // connection closes cleanly, and both are expected below.
    auto repository = SqliteRepository::open(database);
    ASSERT_TRUE(repository) << to_string(repository.error());
    ASSERT_TRUE((*repository)->upsert_recipient(Recipient{.recipient_id = "Ann"}));  // the -wal holds it

    github::keep_unsure_writes_in(folder / "unsure_writes.txt");
    github::mark_unsure("card:ann");
    github::forget_unsure_writes();
    ASSERT_TRUE(platform::write_file_atomically(*write_image_cache("p1", "\x89PNG\r\n\x1a\n"), "png"));
    const fs::path avatars = discord::avatar_cache_dir(database);
    ASSERT_TRUE(platform::write_file_atomically(*discord::avatar_cache_path(avatars, "42"), "png"));

    const std::chrono::sys_seconds now(std::chrono::seconds(1));
    ArchiveStore::load(archive_store_path()).archive("Ann", now);
    // A file read with errors, left readable by others, is kept as a copy
    // before it is written over: the copy is the program's own file.
    test::write_text(archive_store_path(), "{not json");
    fs::permissions(archive_store_path(), fs::perms(0644));
    // The load meets text that is not JSON, and the write that follows must leave a .bad copy
    // whose mode is 0600, not the 0644 of the file it came from.
    ArchiveStore::load(archive_store_path()).archive("Bob", now);

    // Both maps are keyed relative to the same base, so their keys start with "roaming" or "local"
    // and none is lost in the merge.
    auto modes = modes_below(env.root() / "roaming", env.root());
    modes.merge(modes_below(env.root() / "local", env.root()));
    // Without this list the mode check would also pass for a file that was never made.
    for (const char* expected : {"roaming/Merrowin/merrowin.db", "roaming/Merrowin/merrowin.db-wal",
                                 "roaming/Merrowin/merrowin.db-shm", "roaming/Merrowin/config.toml",
                                 "roaming/Merrowin/unsure_writes.txt", "roaming/Merrowin/unsure_writes.txt.lock",
                                 "roaming/Merrowin/product-images/p1.png", "roaming/Merrowin/avatars/42.png",
                                 "local/merro-win/archive_store.json", "local/merro-win/archive_store.json.bad"})
      EXPECT_TRUE(modes.contains(expected)) << expected;
    // The folders made above the program's own are the program's too.
    for (const auto& [path, mode] : modes) EXPECT_EQ(mode, fs::is_directory(env.root() / path) ? 0700u : 0600u) << path;
  }
}

TEST(PrivateFiles, WhatAnEarlierVersionLeftIsTightenedWithOneLogLine) {
  test::TempEnv env;
  const fs::path database = *database_path();
  test::write_text(database, "");
  test::write_text(database.string() + "-wal", "");
  test::write_text(database.parent_path() / "config.toml", "");
  test::write_text(database.parent_path() / "product-images" / "p1.png", "");
  test::write_text(archive_store_path(), "{}");
  // Modes are set outright, since those of the files just written depend on the umask the tests
  // run under. Three folders and five files are loosened, which gives the 8 expected below.
  fs::permissions(database.parent_path(), fs::perms(0755));
  fs::permissions(database.parent_path() / "product-images", fs::perms(0775));
  fs::permissions(archive_store_path().parent_path(), fs::perms(0755));
  for (const fs::path& file : {database, fs::path(database.string() + "-wal"), database.parent_path() / "config.toml",
                               database.parent_path() / "product-images" / "p1.png", archive_store_path()})
    fs::permissions(file, fs::perms(0644));
  // Open to others but not to the group, so a check of the group bits alone would miss it and
  // count 7.
  fs::permissions(database.parent_path() / "config.toml", fs::perms(0604));
  // A link is neither followed nor changed: what it names is not ours.
  const fs::path outside = env.root() / "outside.txt";
  test::write_text(outside, "");
  fs::permissions(outside, fs::perms(0644));
  fs::create_symlink(outside, database.parent_path() / "link");

  testing::internal::CaptureStderr();
  EXPECT_EQ(keep_program_files_private(), 8u);
  // Runs inside the same capture, so the exact log comparison also shows that a pass with nothing
  // to change prints nothing.
  EXPECT_EQ(keep_program_files_private(), 0u);
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(log, "[startup] Made 8 files and folders readable by their owner only\n");
  for (const auto& [path, mode] : modes_below(database.parent_path(), env.root())) {
    // The map holds the link's own mode, which is not 0600 on Linux.
    if (path.ends_with("link")) continue;
    EXPECT_EQ(mode, fs::is_directory(env.root() / path) ? 0700u : 0600u) << path;
  }
  for (const auto& [path, mode] : modes_below(archive_store_path().parent_path(), env.root()))
    EXPECT_EQ(mode, fs::is_directory(env.root() / path) ? 0700u : 0600u) << path;
  EXPECT_EQ(fs::status(outside).permissions(), fs::perms(0644));
}

// What earlier versions left in the temporary folder when a run was ended
// during a gh call goes at the next start; nothing else there does.
TEST(PrivateFiles, AStartRemovesTheRequestFilesEarlierRunsLeft) {
  test::TempEnv env;
  const fs::path tmp = env.tmp();
  const std::vector<std::string> left = {"merro-win-issue-a1B2c3.json",        "merro-win-issue-body-Zz09aB.txt",
                                         "merro-win-issue-title-a1B2c3.json",  "merro-win-comment-7-a1B2c3.txt",
                                         "merro-win-graphql-a1B2c3.json",      "merro-win-orphan-commit-a1B2c3.json",
                                         "product-image-upload-k-a1B2c3.json", "avatar-upload-42-a1B2c3.json"};
  // The user's own files, named alike: only the form those versions made,
  // with its six letters and digits, goes.
  const std::vector<std::string> kept = {"merro-win-.json",
                                         "merro-win-notes.md",
                                         "other-a1B2c3.json",
                                         "merro-win-user-notes-backup.txt",
                                         "merro-win-backup.txt",
                                         "merro-win-issue-a1B2c3d.json",
                                         "merro-win-issue-a1B2c.json",
                                         "merro-win-graphql-a1-2c3.json",
                                         "merro-win-issue-body-a1B2c3.json",
                                         "merro-win-comment-x-a1B2c3.txt",
                                         "merro-win-comment--a1B2c3.txt",
                                         "avatar-upload-a1B2c3.json",
                                         "product-image-upload-a1B2c3.txt"};
  for (const auto& name : left) test::write_text(tmp / name, "Zelda Quartermain");
  // Each name misses the form in one way or another: seven or five characters in place of six, a
  // hyphen among them, the wrong extension, or a missing or non-numeric middle part. "backup" is
  // itself six letters, so the ending alone must not be enough to delete a file.
  for (const auto& name : kept) test::write_text(tmp / name, "x");
  fs::create_directory(tmp / "merro-win-folder-a1B2c3.json");
  const fs::path outside = env.root() / "outside.json";
  test::write_text(outside, "x");
  fs::create_symlink(outside, tmp / "merro-win-link-a1B2c3.json");

  testing::internal::CaptureStderr();
  // The count follows the list, but the log text below spells out 8, so a name added to the list
  // needs both changed.
  EXPECT_EQ(remove_requests_earlier_runs_left(), left.size());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[startup] Removed 8 request files an earlier run left in the temporary folder\n");
  for (const auto& name : left) EXPECT_FALSE(fs::exists(tmp / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(tmp / name)) << name;
  EXPECT_TRUE(fs::is_directory(tmp / "merro-win-folder-a1B2c3.json"));
  // Looks at the link itself, where exists would follow it to its target.
  EXPECT_TRUE(fs::is_symlink(tmp / "merro-win-link-a1B2c3.json"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_EQ(remove_requests_earlier_runs_left(), 0u);
}

}  // namespace
}  // namespace mw
