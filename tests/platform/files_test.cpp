#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/known_folders.h"
#include "platform/temp_file.h"
#include "tests/support/temp_env.h"

namespace mw::platform {
namespace {

TEST(KnownFolders, XdgVariablesThenHomeThenNothing) {
  test::TempEnv env;
  EXPECT_EQ(roaming_app_data_dir(), env.config_home());
  EXPECT_EQ(local_app_data_dir(), env.data_home());
  EXPECT_EQ(temp_dir(), env.tmp());

  env.set("XDG_CONFIG_HOME", "relative/ignored");
  env.unset("XDG_DATA_HOME");
  env.set("HOME", "/home/someone");
  EXPECT_EQ(roaming_app_data_dir(), std::filesystem::path("/home/someone/.config"));
  EXPECT_EQ(local_app_data_dir(), std::filesystem::path("/home/someone/.local/share"));

  env.unset("XDG_CONFIG_HOME");
  env.unset("HOME");
  env.unset("TMPDIR");
  EXPECT_EQ(roaming_app_data_dir(), std::nullopt);
  EXPECT_EQ(local_app_data_dir(), std::nullopt);
  EXPECT_EQ(temp_dir(), std::filesystem::path("/tmp"));
}

TEST(PrivateTempFile, UniquePrivateFilesRemovedAfterUse) {
  test::TempEnv env;
  std::filesystem::path first_path;
  {
    auto a = PrivateTempFile::create("merro-win-comment-", ".txt", "body");
    auto b = PrivateTempFile::create("merro-win-comment-", ".txt", "other");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->path(), b->path());
    EXPECT_EQ(a->path().parent_path(), env.tmp());
    EXPECT_TRUE(a->path().filename().string().starts_with("merro-win-comment-"));
    EXPECT_EQ(a->path().extension(), ".txt");
    struct stat st {};
    ASSERT_EQ(::stat(a->path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(test::read_text(a->path()), "body");
    first_path = a->path();
  }
  EXPECT_FALSE(std::filesystem::exists(first_path));
}

TEST(WriteFileAtomically, ReplacesWholeFileAndCreatesFolders) {
  test::TempEnv env;
  const auto target = env.root() / "a" / "b" / "store.json";
  ASSERT_TRUE(write_file_atomically(target, "one"));
  ASSERT_TRUE(write_file_atomically(target, "two"));
  EXPECT_EQ(read_file(target).value(), "two");
  // No temporary file is left beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()), {}), 1);
  EXPECT_FALSE(read_file(env.root() / "missing").has_value());
  EXPECT_FALSE(write_file_atomically(env.root() / "a" / "b" / "store.json" / "x", "no").has_value());
}

}  // namespace
}  // namespace mw::platform
