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

// Only regular files within their cap are read or copied; whatever else
// stands in their place is refused at once, a FIFO without waiting for a
// writer, and nothing is written where the copy would go.
TEST(ReadFile, OnlyRegularFilesWithinTheirCap) {
  test::TempEnv env;
  const auto file = env.root() / "f";
  const auto copy = env.root() / "f.bad";
  constexpr std::size_t kCap = 1000;
  for (const test::OddFile kind : test::kOddFiles) {
    SCOPED_TRACE(test::name_of(kind));
    test::make_odd_file(file, kind, kCap);
    const std::string why = kind == test::OddFile::Large ? "larger than 1000 bytes" : "not a regular file";
    EXPECT_EQ(read_file(file, kCap).error(), why);
    EXPECT_EQ(copy_file_privately(file, copy, kCap),
              kind == test::OddFile::Large ? std::errc::file_too_large : std::errc::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(copy));
    // Its start only: a long file gives its first bytes, anything else nothing.
    const auto start = read_file_start(file, 10);
    if (kind == test::OddFile::Large) {
      EXPECT_EQ(start.value(), std::string("x") + std::string(9, '\0'));
    } else {
      EXPECT_EQ(start.error(), "not a regular file");
    }
  }
  std::filesystem::remove(file);
  test::write_text(file, std::string(kCap, 'y'));
  EXPECT_EQ(read_file(file, kCap).value(), std::string(kCap, 'y'));
  EXPECT_FALSE(copy_file_privately(file, copy, kCap));
  EXPECT_EQ(test::read_text(copy), std::string(kCap, 'y'));
  EXPECT_EQ(copy_file_privately(env.root() / "missing", copy, kCap), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace mw::platform
