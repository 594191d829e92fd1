// The text of "archive_store.json": one object whose members are card keys,
// each a record object with its four members in a fixed order.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <string>

#include "app/board/archive.h"
#include "platform/json_read.h"

namespace mw {
namespace {

constexpr std::string_view kStateNames[] = {"Active", "ToBeArchived", "Archived"};

// The length of the well-formed UTF-8 sequence at the start of `text` (the
// forms the Unicode standard allows: no overlong forms, surrogates or code
// points past U+10FFFF), or 0.
std::size_t utf8_sequence(std::string_view text) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const auto in = [](unsigned b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
  const unsigned b0 = byte(0), b1 = byte(1);
  if (b0 < 0x80) return 1;
  if (in(b0, 0xC2, 0xDF)) return in(b1, 0x80, 0xBF) ? 2 : 0;
  const bool second = b0 == 0xE0   ? in(b1, 0xA0, 0xBF)
                      : b0 == 0xED ? in(b1, 0x80, 0x9F)
                      : b0 == 0xF0 ? in(b1, 0x90, 0xBF)
                      : b0 == 0xF4 ? in(b1, 0x80, 0x8F)
                                   : (in(b0, 0xE1, 0xEF) || in(b0, 0xF1, 0xF3)) && in(b1, 0x80, 0xBF);
  if (!second || !in(byte(2), 0x80, 0xBF)) return 0;
  if (b0 < 0xF0) return 3;
  return in(byte(3), 0x80, 0xBF) ? 4 : 0;
}

// A key needs escaping (or U+FFFD in place of bytes that are not UTF-8) when
// it holds a control character, a quote, a backslash or such bytes.
bool writes_verbatim(std::string_view key) {
  for (std::size_t i = 0; i < key.size();) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c == '"' || c == '\\') return false;
    const std::size_t n = utf8_sequence(key.substr(i));
    if (n == 0) return false;
    i += n;
  }
  return true;
}

void append_quoted(std::string& out, std::string_view key) {
  if (writes_verbatim(key)) {
    out += '"';
    out += key;
    out += '"';
    return;
  }
  // The rare key with escapes goes through the JSON library's own writer,
  // so every escape and replacement stays as readers of the file know it.
  out += nlohmann::json(std::string(key)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// One record from its value in the file: an object with the four members
// (members with other names are ignored) or an array of the four values in
// the member order. None when it has another form.
std::optional<ArchiveRecord> read_record(const nlohmann::json& value) {
  using nlohmann::json;
  static constexpr std::string_view kNames[] = {"state", "archived_at", "auto_archived", "manual_unarchive_override"};
  const json* slots[std::size(kNames)] = {};
  if (value.is_object()) {
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
      const auto found = value.find(kNames[i]);
      if (found == value.end()) return std::nullopt;
      slots[i] = &*found;
    }
  } else if (value.is_array() && value.size() == std::size(kNames)) {
    for (std::size_t i = 0; i < std::size(kNames); ++i) slots[i] = &value[i];
  } else {
    return std::nullopt;
  }
  ArchiveRecord record;
  const json& state = *slots[0];
  const auto named =
      state.is_string() ? std::ranges::find(kStateNames, state.get_ref<const std::string&>()) : std::end(kStateNames);
  if (named == std::end(kStateNames)) return std::nullopt;
  record.state = static_cast<ArchiveState>(named - std::begin(kStateNames));
  // null, or whole seconds from 0 up. A count beyond the clock's range is
  // read as no instant rather than making the record invalid.
  const json& at = *slots[1];
  if (at.is_number_unsigned()) {
    const auto count = at.get<std::uint64_t>();
    if (count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      record.archived_at = std::chrono::sys_seconds{std::chrono::seconds{static_cast<std::int64_t>(count)}};
    }
  } else if (at.is_number_integer() && at.get<std::int64_t>() == 0) {
    record.archived_at = std::chrono::sys_seconds{};  // "-0"
  } else if (!at.is_null()) {
    return std::nullopt;
  }
  if (!slots[2]->is_boolean() || !slots[3]->is_boolean()) return std::nullopt;
  record.auto_archived = slots[2]->get<bool>();
  record.manual_unarchive_override = slots[3]->get<bool>();
  return record;
}

}  // namespace

std::string archive_records_to_json(const ArchiveStore::Records& records,
                                    const ArchiveStore::UnreadableRecords& unreadable) {
  // Written by hand rather than through a JSON document: building one of
  // 10,000 records cost the start-up pass most of its time. The text is the
  // one the JSON library writes with two-space indents.
  if (records.empty() && unreadable.empty()) return "{}";
  std::string out;
  out.reserve(records.size() * 160);
  out += "{\n";
  bool first = true;
  const auto start_member = [&](std::string_view key) {
    out += first ? "  " : ",\n  ";
    first = false;
    append_quoted(out, key);
  };
  auto kept = unreadable.begin();
  const auto write_kept_before = [&](const std::string* key) {
    for (; kept != unreadable.end() && (!key || kept->first < *key); ++kept) {
      start_member(kept->first);
      out += ": ";
      out += kept->second;
    }
  };
  for (const auto& [key, record] : records) {
    write_kept_before(&key);
    start_member(key);
    out += ": {\n    \"state\": \"";
    out += kStateNames[static_cast<int>(record.state)];
    out += "\",\n    \"archived_at\": ";
    if (record.archived_at) {
      fmt::format_to(
          std::back_inserter(out), "{}",
          static_cast<std::uint64_t>(std::max<std::int64_t>(0, record.archived_at->time_since_epoch().count())));
    } else {
      out += "null";
    }
    out += ",\n    \"auto_archived\": ";
    out += record.auto_archived ? "true" : "false";
    out += ",\n    \"manual_unarchive_override\": ";
    out += record.manual_unarchive_override ? "true" : "false";
    out += "\n  }";
  }
  write_kept_before(nullptr);
  out += "\n}";
  return out;
}

std::optional<ArchiveStore::Records> archive_records_from_json(std::string_view text,
                                                               std::vector<std::string>* invalid_keys,
                                                               ArchiveStore::UnreadableRecords* unreadable) {
  if (invalid_keys) invalid_keys->clear();
  if (unreadable) unreadable->clear();
  auto members = platform::parse_json_members(text);
  if (!members) return std::nullopt;
  std::map<std::string_view, int, std::less<>> named;
  for (const platform::JsonMember& member : *members) ++named[member.key];
  ArchiveStore::Records records;
  std::set<std::string, std::less<>> invalid;
  for (const platform::JsonMember& member : *members) {
    // A card named twice has no one record to go by: both are refused, and
    // both are written back as they were.
    const bool once = named[member.key] == 1;
    std::optional<ArchiveRecord> record;
    if (once && member.value) record = read_record(*member.value);
    if (record) {
      records.emplace(member.key, *record);
      continue;
    }
    invalid.insert(member.key);
    if (!unreadable) continue;
    const auto [kept, added] = unreadable->try_emplace(member.key, member.text);
    if (!added) {
      kept->second += ",\n  ";
      append_quoted(kept->second, member.key);
      kept->second += ": ";
      kept->second += member.text;
    }
  }
  if (invalid_keys) invalid_keys->assign(invalid.begin(), invalid.end());
  return records;
}

}  // namespace mw
