// The text of "archive_store.json": one object whose members are card keys,
// each a record object with its four members in a fixed order.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "app/board/archive.h"

namespace mw {
namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr const char* kStateNames[] = {"Active", "ToBeArchived", "Archived"};

std::optional<ArchiveState> state_from_name(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& name = value.get_ref<const std::string&>();
  for (int i = 0; i < 3; ++i) {
    if (name == kStateNames[i]) return static_cast<ArchiveState>(i);
  }
  return std::nullopt;
}

// null, or whole seconds from 0 up. A count beyond the clock's range is read
// as no instant rather than making the whole file invalid.
std::optional<std::optional<std::chrono::sys_seconds>> archived_at_from(const nlohmann::json& value) {
  if (value.is_null()) return std::optional<std::chrono::sys_seconds>{};
  if (value.is_number_unsigned()) {
    const auto n = value.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::optional<std::chrono::sys_seconds>{};
    }
    return std::optional<std::chrono::sys_seconds>{std::chrono::sys_seconds{std::chrono::seconds{n}}};
  }
  if (value.is_number_integer() && value.get<std::int64_t>() >= 0) {
    return std::optional<std::chrono::sys_seconds>{
        std::chrono::sys_seconds{std::chrono::seconds{value.get<std::int64_t>()}}};
  }
  return std::nullopt;
}

std::optional<ArchiveRecord> record_from(const nlohmann::json& value) {
  const nlohmann::json *state, *archived_at, *auto_archived, *override_flag;
  if (value.is_array()) {
    if (value.size() != 4) return std::nullopt;
    state = &value[0];
    archived_at = &value[1];
    auto_archived = &value[2];
    override_flag = &value[3];
  } else if (value.is_object()) {
    const auto member = [&](const char* name) -> const nlohmann::json* {
      const auto it = value.find(name);
      return it == value.end() ? nullptr : &*it;
    };
    state = member("state");
    archived_at = member("archived_at");
    auto_archived = member("auto_archived");
    override_flag = member("manual_unarchive_override");
    if (!state || !archived_at || !auto_archived || !override_flag) return std::nullopt;
  } else {
    return std::nullopt;
  }
  const auto parsed_state = state_from_name(*state);
  const auto parsed_at = archived_at_from(*archived_at);
  if (!parsed_state || !parsed_at || !auto_archived->is_boolean() || !override_flag->is_boolean()) {
    return std::nullopt;
  }
  return ArchiveRecord{
      .state = *parsed_state,
      .archived_at = *parsed_at,
      .auto_archived = auto_archived->get<bool>(),
      .manual_unarchive_override = override_flag->get<bool>(),
  };
}

// Parses while rejecting a member named twice inside one record (a repeated
// card key keeps its last record).
std::optional<nlohmann::json> parse_without_repeated_members(std::string_view text) {
  std::vector<std::set<std::string>> keys_at_depth;
  bool repeated = false;
  const auto callback = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) {
      keys_at_depth.resize(static_cast<size_t>(depth) + 1);
      keys_at_depth[static_cast<size_t>(depth)].clear();
    } else if (event == Event::key && depth == 2) {
      if (!keys_at_depth[static_cast<size_t>(depth) - 1].insert(parsed.get<std::string>()).second) repeated = true;
    }
    return true;
  };
  nlohmann::json doc = nlohmann::json::parse(text, callback, /*allow_exceptions=*/false);
  if (doc.is_discarded() || repeated) return std::nullopt;
  return doc;
}

}  // namespace

std::string archive_records_to_json(const ArchiveStore::Records& records) {
  OrderedJson doc = OrderedJson::object();
  // The keys are unique already: appending skips the ordered object's linear
  // search per key, which made a save of 10,000 records quadratic.
  auto& members = static_cast<OrderedJson::object_t::Container&>(doc.get_ref<OrderedJson::object_t&>());
  members.reserve(records.size());
  for (const auto& [key, record] : records) {
    OrderedJson item = OrderedJson::object();
    item["state"] = kStateNames[static_cast<int>(record.state)];
    if (record.archived_at) {
      item["archived_at"] =
          static_cast<std::uint64_t>(std::max<std::int64_t>(0, record.archived_at->time_since_epoch().count()));
    } else {
      item["archived_at"] = nullptr;
    }
    item["auto_archived"] = record.auto_archived;
    item["manual_unarchive_override"] = record.manual_unarchive_override;
    members.emplace_back(key, std::move(item));
  }
  // Keys that are not UTF-8 are written with U+FFFD rather than failing.
  return doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ArchiveStore::Records> archive_records_from_json(std::string_view text) {
  const auto doc = parse_without_repeated_members(text);
  if (!doc || !doc->is_object()) return std::nullopt;
  ArchiveStore::Records records;
  for (const auto& [key, value] : doc->items()) {
    auto record = record_from(value);
    if (!record) return std::nullopt;
    records.insert_or_assign(key, *record);
  }
  return records;
}

}  // namespace mw
