// The text of "archive_store.json": one object whose members are card keys,
// each a record object with its four members in a fixed order.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <limits>
#include <set>
#include <string>

#include "app/board/archive.h"
#include "platform/nesting_depth.h"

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

// Reads the text in the form `archive_records_to_json` writes, without a
// general parser; nothing when the text has any other form (which the
// general reader then reads, or finds invalid).
std::optional<ArchiveStore::Records> read_written_form(std::string_view text) {
  ArchiveStore::Records records;
  if (text == "{}") return records;
  const auto take = [&](std::string_view expected) {
    if (!text.starts_with(expected)) return false;
    text.remove_prefix(expected.size());
    return true;
  };
  const auto take_until_quote = [&](std::string_view& out) {
    const std::size_t end = text.find('"');
    if (end == std::string_view::npos) return false;
    out = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
  };
  const auto take_flag = [&](bool& flag) {
    flag = text.starts_with('t');
    return take(flag ? "true" : "false");
  };
  if (!take("{\n")) return std::nullopt;
  do {
    std::string_view key, state;
    ArchiveRecord record;
    if (!take("  \"") || !take_until_quote(key) || !writes_verbatim(key)) return std::nullopt;
    if (!take(": {\n    \"state\": \"") || !take_until_quote(state)) return std::nullopt;
    const auto named = std::ranges::find(kStateNames, state);
    if (named == std::end(kStateNames)) return std::nullopt;
    record.state = static_cast<ArchiveState>(named - std::begin(kStateNames));
    if (!take(",\n    \"archived_at\": ")) return std::nullopt;
    if (!take("null")) {
      std::uint64_t count = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
      const std::size_t digits = static_cast<std::size_t>(end - text.data());
      // No sign, no leading zero, within 64 bits: else left to the general reader.
      if (error != std::errc{} || digits == 0 || (text[0] == '0' && digits > 1)) return std::nullopt;
      if (count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        record.archived_at = std::chrono::sys_seconds{std::chrono::seconds{static_cast<std::int64_t>(count)}};
      }
      text.remove_prefix(digits);
    }
    if (!take(",\n    \"auto_archived\": ") || !take_flag(record.auto_archived)) return std::nullopt;
    if (!take(",\n    \"manual_unarchive_override\": ") || !take_flag(record.manual_unarchive_override))
      return std::nullopt;
    if (!take("\n  }")) return std::nullopt;
    // Written in key order: each record goes at the end. A key written twice
    // keeps its last record.
    records.insert_or_assign(records.end(), std::string(key), record);
  } while (take(",\n"));
  if (text != "\n}") return std::nullopt;
  return records;
}

// Reads the file's events into records without building a document first
// (the library's filtered parse walked the whole object again after each
// record: over a second for 10,000 records on the start-up thread).
// Matches what a document would hold: a card key named twice keeps its last
// record and members of a record beyond its four are ignored. A record that
// does not fit (a member named twice, a value of the wrong form) costs that
// card only; text that is not JSON or not an object makes the whole file
// invalid.
class RecordsReader {
 public:
  using json = nlohmann::json;

  // The valid records, unless the text was invalid as a whole; the keys
  // whose last record was invalid go to `invalid_keys`.
  std::optional<ArchiveStore::Records> take(std::vector<std::string>* invalid_keys) && {
    if (failed_) return std::nullopt;
    if (invalid_keys) invalid_keys->assign(invalid_keys_.begin(), invalid_keys_.end());
    return std::move(records_);
  }

  bool null() { return value(Value{.kind = Value::Null}); }
  bool boolean(bool b) { return value(Value{.kind = Value::Bool, .flag = b}); }
  bool number_integer(json::number_integer_t n) {
    return value(n >= 0 ? Value{.kind = Value::Count, .count = static_cast<std::uint64_t>(n)} : Value{});
  }
  bool number_unsigned(json::number_unsigned_t n) { return value(Value{.kind = Value::Count, .count = n}); }
  bool number_float(json::number_float_t, const json::string_t&) { return value(Value{}); }
  bool string(json::string_t& text) { return value(Value{.kind = Value::Text, .text = text}); }
  bool binary(json::binary_t&) { return value(Value{}); }

  bool start_object(std::size_t) { return open(Shape::Object); }
  bool start_array(std::size_t) { return open(Shape::Array); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(json::string_t& name) {
    if (depth_ == 1) {
      card_key_ = std::move(name);
    } else if (depth_ == 2) {
      if (!note_member(name)) valid_ = false;
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return fail(); }

 private:
  enum class Shape { Object, Array };
  enum Slot { State, ArchivedAt, AutoArchived, Override, kSlots, Other = kSlots };
  // One member's value as far as the record reads it; anything else is Bad.
  struct Value {
    enum Kind { Bad, Null, Bool, Count, Text } kind = Bad;
    bool flag = false;
    std::uint64_t count = 0;
    std::string_view text;
  };

  bool fail() {
    failed_ = true;
    return false;
  }

  bool open(Shape shape) {
    if (depth_ == 0 && shape != Shape::Object) return fail();
    if (depth_ == 1) {
      shape_ = shape;
      record_ = {};
      filled_ = 0;
      valid_ = true;
      members_ = 0;
      other_members_.clear();
      elements_ = 0;
    } else if (depth_ == 2) {
      value(Value{});
    }
    ++depth_;
    return true;
  }

  bool close() {
    --depth_;
    if (depth_ == 1) finish_record();
    return true;
  }

  // Records which member the next value belongs to; false for a name seen
  // before in this record.
  bool note_member(std::string_view name) {
    static constexpr std::string_view kNames[] = {"state", "archived_at", "auto_archived", "manual_unarchive_override"};
    slot_ = Other;
    for (int i = 0; i < kSlots; ++i) {
      if (name == kNames[i]) slot_ = static_cast<Slot>(i);
    }
    if (slot_ != Other) {
      const unsigned bit = 1u << slot_;
      if (members_ & bit) return false;
      members_ |= bit;
      return true;
    }
    return other_members_.emplace(name).second;
  }

  bool value(const Value& v) {
    if (depth_ <= 1) {
      if (depth_ == 0) return fail();
      valid_ = false;  // a record that is neither an object nor an array
      finish_record();
      return true;
    }
    if (depth_ > 2) return true;
    Slot slot = slot_;
    if (shape_ == Shape::Array) {
      slot = elements_ < kSlots ? static_cast<Slot>(elements_) : Other;
      ++elements_;
    }
    if (slot == Other) return true;
    if (!fill(slot, v)) valid_ = false;
    filled_ |= 1u << slot;
    return true;
  }

  bool fill(Slot slot, const Value& v) {
    switch (slot) {
      case State:
        for (int i = 0; i < 3; ++i) {
          if (v.kind == Value::Text && v.text == kStateNames[i]) {
            record_.state = static_cast<ArchiveState>(i);
            return true;
          }
        }
        return false;
      case ArchivedAt:
        // null, or whole seconds from 0 up. A count beyond the clock's range
        // is read as no instant rather than making the whole file invalid.
        if (v.kind == Value::Count) {
          if (v.count <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            record_.archived_at = std::chrono::sys_seconds{std::chrono::seconds{static_cast<std::int64_t>(v.count)}};
          }
          return true;
        }
        return v.kind == Value::Null;
      case AutoArchived:
        record_.auto_archived = v.flag;
        return v.kind == Value::Bool;
      case Override:
        record_.manual_unarchive_override = v.flag;
        return v.kind == Value::Bool;
      case Other:
        break;
    }
    return true;
  }

  // A card key named again replaces its earlier record, valid or not.
  void finish_record() {
    const bool whole = shape_ == Shape::Array ? elements_ == kSlots : filled_ == (1u << kSlots) - 1;
    if (valid_ && whole) {
      if (!invalid_keys_.empty()) invalid_keys_.erase(card_key_);
      records_.insert_or_assign(std::move(card_key_), record_);
    } else {
      records_.erase(card_key_);
      invalid_keys_.insert(std::move(card_key_));
    }
    card_key_.clear();
  }

  ArchiveStore::Records records_;
  std::set<std::string, std::less<>> invalid_keys_;
  bool failed_ = false;
  int depth_ = 0;
  std::string card_key_;
  // The record being read.
  Shape shape_ = Shape::Object;
  ArchiveRecord record_;
  unsigned filled_ = 0;   // the slots given a value
  bool valid_ = true;     // every slot's value of its form
  unsigned members_ = 0;  // the four members named so far
  std::set<std::string, std::less<>> other_members_;
  Slot slot_ = Other;
  int elements_ = 0;
};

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
  if (auto records = read_written_form(text)) return records;
  RecordsReader reader;
  if (!nlohmann::json::sax_parse(text, &reader)) return std::nullopt;
  std::vector<std::string> invalid;
  auto records = std::move(reader).take(&invalid);
  // Rare: only a file with records this program cannot read is built as a
  // document, for their texts. A document holds a key's last member, as the
  // reader does.
  if (unreadable && !invalid.empty() && platform::json_nesting_within(text)) {
    const auto document = nlohmann::json::parse(text, nullptr, false);
    for (const std::string& key : invalid) {
      if (const auto found = document.find(key); found != document.end())
        unreadable->emplace(key, found->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }
  }
  if (invalid_keys) *invalid_keys = std::move(invalid);
  return records;
}

}  // namespace mw
