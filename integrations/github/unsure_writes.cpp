#include "integrations/github/unsure_writes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <expected>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "integrations/http/url_encoding.h"
#include "platform/log.h"
#include "platform/temp_file.h"

namespace mw::github {
namespace {

using Clock = std::chrono::system_clock;
using Marks = std::map<std::string, std::chrono::sys_seconds, std::less<>>;

// Bad lines logged one by one before the rest are only counted.
constexpr std::size_t kBadLinesLogged = 16;

struct State {
  Marks marks;
  std::optional<std::filesystem::path> file;
  // The file was read with errors: it is kept as "<file>.bad" before the
  // first write over it.
  bool keep_original = false;
};

std::mutex unsure_mutex;
State state;  // guarded by unsure_mutex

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

std::string file_name(const State& s) { return s.file ? s.file->filename().string() : std::string(); }

// At most kUnsureFileMaxBytes of the file, cut after its last whole line
// when the file is longer; nothing when there is no file.
std::expected<std::optional<std::string>, std::string> read_capped(const std::filesystem::path& path, bool& oversized) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (ec && ec != std::errc::no_such_file_or_directory) return std::unexpected(ec.message());
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::string("cannot open"));
  std::string text(kUnsureFileMaxBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (in.bad()) return std::unexpected(std::string("read failed"));
  text.resize(static_cast<std::size_t>(in.gcount()));
  oversized = text.size() > kUnsureFileMaxBytes;
  if (oversized) {
    const std::size_t last = text.rfind('\n', kUnsureFileMaxBytes - 1);
    text.resize(last == std::string::npos ? 0 : last + 1);
  }
  return text;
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

void write_marks(State& s) {
  if (!s.file) return;
  if (s.keep_original) {
    std::filesystem::path bad = *s.file;
    bad += ".bad";
    std::error_code ec;
    std::filesystem::copy_file(*s.file, bad, std::filesystem::copy_options::overwrite_existing, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
      logf("[unsure_writes] Could not keep {} as {}: {}", file_name(s), bad.filename().string(), ec.message());
      return;
    }
    if (!ec) logf("[unsure_writes] Kept the file read with errors as {}", bad.filename().string());
    s.keep_original = false;
  }
  std::vector<std::pair<std::chrono::sys_seconds, std::string_view>> by_time;
  by_time.reserve(s.marks.size());
  for (const auto& [key, at] : s.marks)
    if (key.size() <= kUnsureMaxKeyBytes) by_time.emplace_back(at, key);
  std::ranges::sort(by_time);
  std::string text;
  for (const auto& [at, key] : by_time)
    text += fmt::format("{} {}\n", at.time_since_epoch().count(), http::percent_encode(key));
  if (auto written = platform::write_file_atomically(*s.file, text); !written)
    logf("[unsure_writes] Could not write {}: {}", file_name(s), written.error());
}

}  // namespace

void mark_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  auto it = state.marks.find(key);
  if (it == state.marks.end()) {
    if (cap_marks(state.marks, kUnsureMaxMarks - 1) > 0)
      logf("[unsure_writes] More than {} writes of unknown outcome: forgot the oldest", kUnsureMaxMarks);
    it = state.marks.emplace(std::string(key), std::chrono::sys_seconds{}).first;
  }
  it->second = now();
  write_marks(state);
}

void clear_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  auto it = state.marks.find(key);
  if (it == state.marks.end()) return;
  state.marks.erase(it);
  write_marks(state);
}

bool is_unsure(std::string_view key) {
  std::lock_guard lock(unsure_mutex);
  return state.marks.contains(key);
}

void keep_unsure_writes_in(std::filesystem::path file) {
  std::lock_guard lock(unsure_mutex);
  state.file = std::move(file);
  bool oversized = false;
  const auto text = read_capped(*state.file, oversized);
  if (!text) {
    // Kept as it is: this run's marks stay in memory unless a copy of it
    // can be made first.
    logf("[unsure_writes] Could not read {}: {}", file_name(state), text.error());
    state.keep_original = true;
    return;
  }
  if (!*text) return;
  if (oversized)
    logf("[unsure_writes] {} is larger than {} KiB: reading its first lines only", file_name(state),
         kUnsureFileMaxBytes / 1024);
  const auto oldest = now() - kUnsureMaxAge;
  std::size_t bad = 0, stale = 0, line_number = 0;
  std::string_view rest = **text;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    ++line_number;
    auto mark = read_line(line);
    if (!mark) {
      // The line's text may name a card or a product: only its place and
      // the reason are logged.
      if (++bad <= kBadLinesLogged)
        logf("[unsure_writes] Skipping line {} of {}: {}", line_number, file_name(state), mark.error());
      continue;
    }
    if (mark->second < oldest) {
      ++stale;
      continue;
    }
    auto& at = state.marks[std::move(mark->first)];
    at = std::max({at, std::min(mark->second, now())});
  }
  if (bad > kBadLinesLogged) logf("[unsure_writes] Skipped {} bad lines of {}", bad, file_name(state));
  stale += cap_marks(state.marks, kUnsureMaxMarks);
  if (stale > 0) logf("[unsure_writes] Forgot {} old marks of {}", stale, file_name(state));
  state.keep_original = bad > 0 || oversized;
  if (state.keep_original || stale > 0) write_marks(state);
}

void forget_unsure_writes() {
  std::lock_guard lock(unsure_mutex);
  state = State{};
}

}  // namespace mw::github
