#include "integrations/github/unsure_writes.h"

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/file_lock.h"
#include "tests/support/temp_env.h"

namespace mw::github {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

struct UnsureFile : ::testing::Test {
  void TearDown() override { forget_unsure_writes(); }

  // Reads `text` as a start would, returning the log.
  std::string start_with(const std::string& text) {
    test::write_text(file, text);
    forget_unsure_writes();
    testing::internal::CaptureStderr();
    keep_unsure_writes_in(file);
    return testing::internal::GetCapturedStderr();
  }

  static std::string at(std::chrono::seconds ago) {
    const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    return std::to_string((now - ago).time_since_epoch().count());
  }

  static std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
      lines.push_back(text.substr(from, end - from));
    return lines;
  }

  test::TempEnv env;
  std::filesystem::path file = env.config_home() / "Merrowin" / "unsure_writes.txt";
};

TEST_F(UnsureFile, ABadLineCostsThatLineOnlyAndTheFileIsKeptBeforeItIsWrittenOver) {
  const std::string recent = at(std::chrono::minutes(5));
  const std::string text = recent + " card:alice\n" +                                  // 1
                           recent + " product:p%201\n" +                               // 2: "product:p 1"
                           at(-std::chrono::days(400)) + " unit:7:p:S-1\n" +           // 3: clock moved back
                           at(std::chrono::days(91)) + " card:long-gone\n" +           // 4: too old
                           "card:no-time\n" +                                          // 5
                           "12x card:bad-time\n" +                                     // 6
                           "-5 card:negative\n" +                                      // 7
                           recent + " card:\x1b[31mRosalind\n" +                       // 8: raw control
                           recent + " card:%zzbad-escape\n" +                          // 9
                           recent + " \n" +                                            // 10: no key
                           "\n" +                                                      // 11
                           recent + " card:" + std::string(kUnsureMaxKeyBytes, 'k') +  // 12: too long
                           "\n" + recent + " card:crlf\r\n" +                          // 13: a Windows line end
                           recent + " card:no-newline-at-end";                         // 14
  const std::string log = start_with(text);

  for (const char* kept : {"card:alice", "product:p 1", "unit:7:p:S-1", "card:crlf", "card:no-newline-at-end"})
    EXPECT_TRUE(is_unsure(kept)) << kept;
  for (const char* gone : {"card:long-gone", "card:no-time", "card:crlf\r"}) EXPECT_FALSE(is_unsure(gone)) << gone;
  for (const char* line : {"line 5 of unsure_writes.txt: no time", "line 6 of unsure_writes.txt: no time",
                           "line 7 of unsure_writes.txt: no time", "line 8 of unsure_writes.txt: not a key",
                           "line 9 of unsure_writes.txt: not a key", "line 10 of", "line 11 of",
                           "line 12 of unsure_writes.txt: key too long"})
    EXPECT_THAT(log, HasSubstr(line));
  EXPECT_THAT(log, HasSubstr("Forgot 1 old marks of unsure_writes.txt"));
  // A line's text may be personal: only its place and the reason are told.
  for (const char* hidden : {"Rosalind", "\x1b", "bad-escape", "no-time", "kkkk"})
    EXPECT_THAT(log, Not(HasSubstr(hidden)));

  EXPECT_EQ(test::read_text(std::filesystem::path(file) += ".bad"), text);
  EXPECT_THAT(log, Not(HasSubstr("line 13")));
  EXPECT_EQ(lines_of(test::read_text(file)).size(), 5u);
  EXPECT_EQ(start_with(test::read_text(file)), "");  // written back clean: the next start has nothing to say
  EXPECT_TRUE(is_unsure("product:p 1"));
}

// A file whose every line ends in "\r\n" is read whole and kept as it is;
// the next change writes it back with its marks, one a line.
TEST_F(UnsureFile, WindowsLineEndsKeepEveryMark) {
  const std::string recent = at(std::chrono::minutes(5));
  const std::string text = recent + " card:alice\r\n" + recent + " unit:7:p:S%201\r\n";
  EXPECT_EQ(start_with(text), "");
  EXPECT_TRUE(is_unsure("card:alice") && is_unsure("unit:7:p:S 1"));
  EXPECT_EQ(test::read_text(file), text);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file) += ".bad"));

  mark_unsure("card:bob");
  const std::string written = test::read_text(file);
  EXPECT_EQ(lines_of(written).size(), 3u);
  EXPECT_THAT(written, Not(HasSubstr("\r")));
  EXPECT_EQ(start_with(written), "");
  EXPECT_TRUE(is_unsure("card:alice") && is_unsure("unit:7:p:S 1") && is_unsure("card:bob"));
}

TEST_F(UnsureFile, AnOversizedFileIsReadUpToItsCapAndWrittenBackWithinIt) {
  const std::string recent = at(std::chrono::minutes(1));
  const std::string text =
      recent + " card:alice\n" + recent + " card:bob\n" + std::string(2 * kUnsureFileMaxBytes, 'x') + "\n";
  const std::string log = start_with(text);

  EXPECT_THAT(log, HasSubstr("unsure_writes.txt is larger than 256 KiB: reading its first lines only"));
  EXPECT_THAT(log, Not(HasSubstr("Skipping")));  // cut after the last whole line within the cap
  EXPECT_TRUE(is_unsure("card:alice") && is_unsure("card:bob"));
  EXPECT_EQ(lines_of(test::read_text(file)).size(), 2u);
  EXPECT_EQ(test::read_text(std::filesystem::path(file) += ".bad"), text);
}

// Whatever else stands in the file's place cannot be read, nor kept as
// "<file>.bad", so it is never written over; this run's marks stay in memory.
TEST_F(UnsureFile, OnlyARegularFileWithinItsCapIsReadOrKept) {
  for (const test::OddFile kind : test::kOddFiles) {
    SCOPED_TRACE(test::name_of(kind));
    forget_unsure_writes();
    test::make_odd_file(file, kind, kUnsureBadCopyMaxBytes);
    testing::internal::CaptureStderr();
    keep_unsure_writes_in(file);
    mark_unsure("card:alice");
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("Could not keep unsure_writes.txt as unsure_writes.txt.bad"));
    EXPECT_TRUE(is_unsure("card:alice"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(file) += ".bad"));
    if (kind == test::OddFile::Large) {
      EXPECT_EQ(std::filesystem::file_size(file), kUnsureBadCopyMaxBytes + 1);
    } else {
      EXPECT_NE(std::filesystem::symlink_status(file).type(), std::filesystem::file_type::regular);
    }
  }
}

// Marks that are never settled (a card removed, a product form given up)
// must not grow the file: past the cap the oldest goes, at start and as
// marks are added; a key too long to read back stays in memory only.
TEST_F(UnsureFile, MarksPastTheCapDropTheOldestAndTheFileNeverGrowsPastIt) {
  std::string text;
  for (std::size_t i = 0; i < kUnsureMaxMarks + 10; ++i)
    text += at(std::chrono::seconds(1000 - i)) + " card:" + std::to_string(i) + "\n";
  EXPECT_THAT(start_with(text), HasSubstr("Forgot 10 old marks"));
  EXPECT_FALSE(is_unsure("card:9"));
  EXPECT_TRUE(is_unsure("card:10"));

  testing::internal::CaptureStderr();
  mark_unsure("card:new");
  const std::string long_key = "card:" + std::string(kUnsureMaxKeyBytes, 'k');
  mark_unsure(long_key);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("More than 256 writes of unknown outcome: forgot the oldest"));
  EXPECT_FALSE(is_unsure("card:10"));
  EXPECT_FALSE(is_unsure("card:11"));
  EXPECT_TRUE(is_unsure("card:new") && is_unsure(long_key));
  // The file made room for "card:new" only: the long key takes no place in it.
  const auto lines = lines_of(test::read_text(file));
  EXPECT_EQ(lines.size(), kUnsureMaxMarks);
  EXPECT_THAT(lines.front(), ::testing::EndsWith(" card%3A11"));
  EXPECT_THAT(lines.back(), ::testing::EndsWith(" card%3Anew"));

  clear_unsure("card:new");
  EXPECT_THAT(test::read_text(file), Not(HasSubstr("card%3Anew")));
}

// Two copies of the program on one settings folder: a mark the other copy
// wrote after this one started survives this one's changes. The child is a
// copy that started with the same (empty) file.
TEST_F(UnsureFile, AMarkAnotherRunningCopyWroteSurvivesThisCopysChanges) {
  start_with("");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    mark_unsure("card:bob");
    ::_exit(0);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  mark_unsure("card:alice");
  EXPECT_THAT(test::read_text(file), HasSubstr(" card%3Abob\n"));
  EXPECT_THAT(test::read_text(file), HasSubstr(" card%3Aalice\n"));
  clear_unsure("card:alice");
  EXPECT_THAT(lines_of(test::read_text(file)), ::testing::ElementsAre(::testing::EndsWith(" card%3Abob")));
}

// A copy stuck while it holds the lock must not stop this one's create: the
// change waits a bounded time, says so once, and is made without the lock.
TEST_F(UnsureFile, ALockHeldElsewhereIsWaitedForABoundedTimeThenDoneWithout) {
  start_with("");
  set_unsure_lock_wait(std::chrono::milliseconds(50));
  auto held = platform::lock_file(std::filesystem::path(file) += ".lock", std::chrono::milliseconds(0));
  ASSERT_TRUE(held) << held.error();

  testing::internal::CaptureStderr();
  mark_unsure("card:alice");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log,
            "[unsure_writes] Could not lock unsure_writes.txt: held elsewhere for more than 50 ms; going on "
            "without the lock\n");
  EXPECT_THAT(test::read_text(file), ::testing::EndsWith(" card%3Aalice\n"));
}

}  // namespace
}  // namespace mw::github
