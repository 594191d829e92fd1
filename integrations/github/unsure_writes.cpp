#include "integrations/github/unsure_writes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "integrations/http/url_encoding.h"
#include "platform/file_lock.h"
#include "platform/log.h"
#include "platform/temp_file.h"

namespace mw::github {
namespace {

using Clock = std::chrono::system_clock;
using Marks = std::map<std::string, std::chrono::sys_seconds, std::less<>>;

// Bad lines logged one by one before the rest are only counted.
constexpr std::size_t kBadLinesLogged = 16;

// How long a change waits for another running copy to let go of the file.
// Its reads and writes take milliseconds; a copy that holds it longer is
// stuck.
constexpr std::chrono::milliseconds kLockWait{2000};

struct State {
  Marks marks;
  std::optional<std::filesystem::path> file;
};

std::mutex unsure_mutex;
State state;                                      // guarded by unsure_mutex
std::chrono::milliseconds lock_wait = kLockWait;  // guarded by unsure_mutex

std::chrono::sys_seconds now() { return std::chrono::floor<std::chrono::seconds>(Clock::now()); }

// Bytes a written key never holds raw.
bool written_escaped(unsigned char c) { return c <= 0x20 || c >= 0x7F || c == '%'; }

std::optional<std::string> unescape_key(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c != '%') {
      if (written_escaped(c)) return std::nullopt;
      key += text[i];
      continue;
    }
    unsigned value = 0;
    const char* from = text.data() + i + 1;
    if (i + 3 > text.size() || std::from_chars(from, from + 2, value, 16).ptr != from + 2) return std::nullopt;
    key += static_cast<char>(value);
    i += 2;
  }
  return key;
}

// One line, "<unix seconds> <escaped key>"; the reason when it is not one.
std::expected<std::pair<std::string, std::chrono::sys_seconds>, std::string_view> read_line(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || space == 0 || space > 19) return std::unexpected("no time");
  std::int64_t seconds = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + space, seconds);
  if (error != std::errc{} || end != line.data() + space || seconds < 0) return std::unexpected("no time");
  auto key = unescape_key(line.substr(space + 1));
  if (!key || key->empty()) return std::unexpected("not a key");
  if (key->size() > kUnsureMaxKeyBytes) return std::unexpected("key too long");
  return std::pair{std::move(*key), std::chrono::sys_seconds{std::chrono::seconds{seconds}}};
}

std::string name_of(const std::filesystem::path& file) { return file.filename().string(); }

std::filesystem::path lock_path_of(const std::filesystem::path& file) {
  std::filesystem::path lock = file;
  lock += ".lock";
  return lock;
}

// At most kUnsureFileMaxBytes of the file, cut after its last whole line
// when the file is longer; nothing when there is no file.
std::expected<std::optional<std::string>, std::string> read_capped(const std::filesystem::path& path, bool& oversized) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(ec.message());
    return std::nullopt;
  }
  auto text = platform::read_file_start(path, kUnsureFileMaxBytes + 1);
  if (!text) return std::unexpected(std::move(text.error()));
  oversized = text->size() > kUnsureFileMaxBytes;
  if (oversized) {
    const std::size_t last = text->rfind('\n', kUnsureFileMaxBytes - 1);
    text->resize(last == std::string::npos ? 0 : last + 1);
  }
  return std::move(*text);
}

// Drops the oldest marks past the cap; how many it dropped.
std::size_t cap_marks(Marks& marks, std::size_t cap) {
  std::size_t dropped = 0;
  while (marks.size() > cap) {
    marks.erase(std::ranges::min_element(marks, {}, [](const auto& mark) { return mark.second; }));
    ++dropped;
  }
  return dropped;
}

// Adds `key` or renews its time; how many older marks it pushed out.
std::size_t add_mark(Marks& marks, std::string_view key, std::chrono::sys_seconds at) {
  std::size_t dropped = 0;
  auto it = marks.find(key);
  if (it == marks.end()) {
    dropped = cap_marks(marks, kUnsureMaxMarks - 1);
    it = marks.emplace(std::string(key), at).first;
  }
  it->second = at;
  return dropped;
}

// What one read of the file found.
struct FileMarks {
  Marks marks;
  // Read with errors (a bad line, or cut at the size cap): kept as
  // "<file>.bad" before it is written over.
  bool damaged = false;
  // Marks dropped for their age or past the cap: worth writing back.
  std::size_t forgotten = 0;
};

// The marks in `file`, each bad line logged by its place and reason; the
// error text when it could not be read at all.
std::expected<FileMarks, std::string> read_marks(const std::filesystem::path& file) {
  bool oversized = false;
  const auto text = read_capped(file, oversized);
  if (!text) return std::unexpected(text.error());
  FileMarks read;
  if (!*text) return read;
  if (oversized)
    logf("[unsure_writes] {} is larger than {} KiB: reading its first lines only", name_of(file),
         kUnsureFileMaxBytes / 1024);
  const auto oldest = now() - kUnsureMaxAge;
  std::size_t bad = 0, stale = 0, line_number = 0;
  std::string_view rest = **text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    // A file edited or copied on Windows ends its lines with "\r\n"; a key
    // never holds a raw "\r", so it is the line end, not part of the mark.
    if (line.ends_with('\r')) line.remove_suffix(1);
    ++line_number;
    auto mark = read_line(line);
    if (!mark) {
      // The line's text may name a card or a product: only its place and
      // the reason are logged.
      if (++bad <= kBadLinesLogged)
        logf("[unsure_writes] Skipping line {} of {}: {}", line_number, name_of(file), mark.error());
      continue;
    }
    if (mark->second < oldest) {
      ++stale;
      continue;
    }
    auto& at = read.marks[std::move(mark->first)];
    at = std::max({at, std::min(mark->second, now())});
  }
  if (bad > kBadLinesLogged) logf("[unsure_writes] Skipped {} bad lines of {}", bad, name_of(file));
  read.forgotten = stale + cap_marks(read.marks, kUnsureMaxMarks);
  if (read.forgotten > 0) logf("[unsure_writes] Forgot {} old marks of {}", read.forgotten, name_of(file));
  read.damaged = bad > 0 || oversized;
  return read;
}

// Writes `marks` whole over `file` through a temporary file; a damaged file
// is copied to "<file>.bad" first, and left as it is when that fails.
void write_marks(const std::filesystem::path& file, const Marks& marks, bool damaged) {
  if (damaged) {
    std::filesystem::path bad = file;
    bad += ".bad";
    std::error_code ec;
    ec = platform::copy_file_privately(file, bad, kUnsureBadCopyMaxBytes);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      logf("[unsure_writes] Could not keep {} as {}: {}", name_of(file), name_of(bad), ec.message());
      return;
    }
    if (!ec) logf("[unsure_writes] Kept the file read with errors as {}", name_of(bad));
  }
  std::vector<std::pair<std::chrono::sys_seconds, std::string_view>> by_time;
  by_time.reserve(marks.size());
  for (const auto& [key, at] : marks)
    if (key.size() <= kUnsureMaxKeyBytes) by_time.emplace_back(at, key);
  std::ranges::sort(by_time);
  std::string text;
  for (const auto& [at, key] : by_time)
    text += fmt::format("{} {}\n", at.time_since_epoch().count(), http::percent_encode(key));
  if (auto written = platform::write_file_atomically(file, text); !written)
    logf("[unsure_writes] Could not write {}: {}", name_of(file), written.error());
}

// The lock every running copy takes around a read and write of `file`. A
// lock not had within the wait is logged and done without: the caller, about
// to run gh, must not hang on a copy that holds it.
std::optional<platform::FileLock> lock_marks(const std::filesystem::path& file) {
  auto lock = platform::lock_file(lock_path_of(file), lock_wait);
  if (lock) return std::move(*lock);
  logf("[unsure_writes] Could not lock {}: {}; going on without the lock", name_of(file), lock.error());
  return std::nullopt;
}

// Applies this process's own change to the file: under the lock the file is
// read again and gets only `change`, so the marks another running copy
// wrote since this one started stay.
void change_file(const State& s, const std::function<void(Marks&)>& change) {
  if (!s.file) return;
  const auto lock = lock_marks(*s.file);
  auto read = read_marks(*s.file);
  if (!read) logf("[unsure_writes] Could not read {}: {}", name_of(*s.file), read.error());
  Marks marks = read ? std::move(read->marks) : Marks{};
  change(marks);
  // A file that could not be read is written over only once it is kept.
  write_marks(*s.file, marks, !read || read->damaged);
}

}  // namespace

void mark_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  const auto at = now();
  std::size_t dropped = add_mark(state.marks, key, at);
  change_file(state, [&](Marks& marks) {
    if (key.size() <= kUnsureMaxKeyBytes) dropped += add_mark(marks, key, at);
  });
  if (dropped > 0) logf("[unsure_writes] More than {} writes of unknown outcome: forgot the oldest", kUnsureMaxMarks);
}

void clear_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  auto it = state.marks.find(key);
  if (it == state.marks.end()) return;
  state.marks.erase(it);
  change_file(state, [&](Marks& marks) {
    if (auto found = marks.find(key); found != marks.end()) marks.erase(found);
  });
}

bool is_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  return state.marks.contains(key);
}

void keep_unsure_writes_in(std::filesystem::path file) {
  std::lock_guard lock(unsure_mutex);
  state.file = std::move(file);
  const auto file_lock = lock_marks(*state.file);
  auto read = read_marks(*state.file);
  if (!read) {
    // Kept as it is: this run's marks stay in memory until a copy of it can
    // be made before a write.
    logf("[unsure_writes] Could not read {}: {}", name_of(*state.file), read.error());
    return;
  }
  for (const auto& [key, at] : read->marks) {
    auto& kept = state.marks[key];
    kept = std::max(kept, at);
  }
  cap_marks(state.marks, kUnsureMaxMarks);
  if (read->damaged || read->forgotten > 0) write_marks(*state.file, read->marks, read->damaged);
}

void set_unsure_lock_wait(std::chrono::milliseconds wait) {
  std::lock_guard lock(unsure_mutex);
  lock_wait = wait;
}

void forget_unsure_writes() {
  std::lock_guard lock(unsure_mutex);
  state = State{};
  lock_wait = kLockWait;
}

}  // namespace mw::github
