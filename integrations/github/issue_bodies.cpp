#include "integrations/github/issue_bodies.h"

#include <fmt/format.h>

#include <limits>

#include "platform/field_bounds.h"
#include "platform/ids.h"
#include "platform/json_read.h"
#include "platform/nesting_depth.h"
#include "platform/text.h"

namespace mw::github {
namespace {

using nlohmann::json;

constexpr std::string_view kNoteMarker = "`mw-note`";
constexpr std::string_view kFence = "```";

json optional_json(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

// Lines as the note layout counts them: split at LF, a CR before an LF goes
// with it, and a final LF opens no further line.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  return lines;
}

// Field readers shared by the product and unit records. Each returns an error
// text naming the key; the callers add the record's prefix. A wrong value is
// named by its type, never printed: a body's value may be megabytes long or
// nested without end.
struct FieldReader {
  const json& object;

  std::expected<uint32_t, std::string> version() const {
    const auto it = object.find("schema_version");
    if (it == object.end()) return std::unexpected(std::string("missing field `schema_version`"));
    if (!it->is_number_unsigned() || it->get<uint64_t>() > std::numeric_limits<uint32_t>::max()) {
      return std::unexpected(
          fmt::format("invalid value of type {} for `schema_version`, expected u32", it->type_name()));
    }
    return static_cast<uint32_t>(it->get<uint64_t>());
  }

  std::expected<std::string, std::string> required(const char* key) const {
    const auto it = object.find(key);
    if (it == object.end()) return std::unexpected(fmt::format("missing field `{}`", key));
    if (!it->is_string())
      return std::unexpected(fmt::format("invalid type {} for `{}`, expected a string", it->type_name(), key));
    return it->get<std::string>();
  }

  // An id names a record in the store, in paths and in log lines: one that
  // holds a control, format or separator character is refused.
  std::expected<std::string, std::string> id(const char* key) const {
    auto value = required(key);
    if (value && !ids::is_usable_id(*value)) return std::unexpected(unusable_id(key));
    return value;
  }

  // A card id is a recipient's key, a name: spaces are part of it.
  std::expected<std::optional<std::string>, std::string> optional_key(const char* key) const {
    auto value = optional(key);
    if (value && *value && text::has_control_or_format_chars(**value)) return std::unexpected(unusable_id(key));
    return value;
  }

  static std::string unusable_id(const char* key) {
    return fmt::format("invalid value for `{}`: it holds a control, format or separator character", key);
  }

  std::expected<std::optional<std::string>, std::string> optional(const char* key) const {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::optional<std::string>();
    if (!it->is_string())
      return std::unexpected(fmt::format("invalid type {} for `{}`, expected a string", it->type_name(), key));
    return std::optional<std::string>(it->get<std::string>());
  }
};

template <class Record, class Fill>
std::expected<Record, std::string> parse_record(std::string_view body, std::string_view type, Fill fill) {
  auto value = extract_json_block(body);
  if (!value) return std::unexpected(value.error());
  if (!value->is_object()) {
    return std::unexpected(
        fmt::format("{} deserialize error: expected a JSON object, found {}", type, value->type_name()));
  }
  Record record;
  if (auto error = fill(FieldReader{*value}, record); !error.empty()) {
    return std::unexpected(fmt::format("{} deserialize error: {}", type, error));
  }
  return record;
}

// Assigns `from` to `to`, or returns its error text; empty text on success.
template <class T>
std::string take(std::expected<T, std::string> from, T& to) {
  if (!from) return from.error();
  to = std::move(*from);
  return {};
}

}  // namespace

std::string card_issue_title(std::string_view recipient_name, const std::vector<std::string>& product_names,
                             const std::optional<std::string>& serial, const std::optional<std::string>& order) {
  const std::string_view first = product_names.empty() ? std::string_view("(no products)") : product_names.front();
  const std::string serial_part = serial ? " " + *serial : std::string();
  const std::string count_part = product_names.size() >= 2 ? fmt::format(" (+{})", product_names.size() - 1) : "";
  const std::string order_part = order ? fmt::format(" [{}]", *order) : std::string();
  // Each part is within its own bound, but together they may pass the
  // title's, past which the listing a retry looks in would refuse the issue.
  return bounds::cut_to(bounds::kIssueTitle,
                        fmt::format("{} - {}{}{}{}", recipient_name, first, serial_part, count_part, order_part));
}

std::string render_card_issue_body(const CardIssueBody& body) {
  json refs = json::array();
  for (const auto& ref : body.product_refs) refs.push_back(product_ref_body_json(ref));
  return wrap_json_block({{"card_id", body.card_id},
                          {"product_refs", std::move(refs)},
                          {"recipient_key", body.recipient_key},
                          {"schema_version", body.schema_version},
                          {"shipment_status", optional_json(body.shipment_status)},
                          {"shipment_status_date", optional_json(body.shipment_status_date)},
                          {"shopify_order_id", optional_json(body.shopify_order_id)}});
}

std::string pretty_json(const json& value) {
  // nlohmann's objects are std::maps, so keys come out in byte order at every
  // level; invalid UTF-8 in a text is replaced rather than failing the write.
  return value.dump(2, ' ', false, json::error_handler_t::replace);
}

std::string wrap_json_block(const json& value) { return fmt::format("```json\n{}\n```", pretty_json(value)); }

std::expected<json, std::string> extract_json_block(std::string_view body) {
  std::string_view text = text::trim(body);
  if (text.starts_with(kFence)) {
    text.remove_prefix(text.starts_with("```json") ? 7 : kFence.size());
    const size_t close = text.find(kFence);
    if (close == std::string_view::npos) return std::unexpected(std::string("Missing closing ``` fence"));
    text = text.substr(0, close);
  }
  text = text::trim(text);
  if (!platform::json_nesting_within(text)) {
    return std::unexpected(
        fmt::format("JSON parse error: the value nests deeper than {} levels", platform::kMaxNestingDepth));
  }
  // A body is GitHub's text like any other answer: the one reader, so a
  // member given twice (a second "product_id") refuses the body rather than
  // naming another row.
  auto value = platform::parse_json(text);
  if (!value) return std::unexpected(fmt::format("JSON parse error: {}", value.error()));
  return std::move(*value);
}

std::expected<ProductIssueBody, std::string> parse_product_issue_body(std::string_view body) {
  return parse_record<ProductIssueBody>(body, "ProductIssueBody", [](const FieldReader& r, ProductIssueBody& b) {
    for (auto error :
         {take(r.version(), b.schema_version), take(r.id("product_id"), b.product_id),
          take(r.optional("image_url"), b.image_url), take(r.optional("shopify_product_url"), b.shopify_product_url)}) {
      if (!error.empty()) return error;
    }
    return std::string();
  });
}

std::expected<ProductUnitIssueBody, std::string> parse_unit_issue_body(std::string_view body) {
  return parse_record<ProductUnitIssueBody>(
      body, "ProductUnitIssueBody", [](const FieldReader& r, ProductUnitIssueBody& b) {
        for (auto error : {take(r.version(), b.schema_version), take(r.id("serial_id"), b.serial_id),
                           take(r.id("product_id"), b.product_id), take(r.required("state"), b.state),
                           take(r.optional_key("assigned_card_id"), b.assigned_card_id)}) {
          if (!error.empty()) return error;
        }
        return std::string();
      });
}

json product_issue_json(const ProductIssueBody& body) {
  return {{"image_url", optional_json(body.image_url)},
          {"product_id", body.product_id},
          {"schema_version", body.schema_version},
          {"shopify_product_url", optional_json(body.shopify_product_url)}};
}

json unit_issue_json(const ProductUnitIssueBody& body) {
  return {{"assigned_card_id", optional_json(body.assigned_card_id)},
          {"product_id", body.product_id},
          {"schema_version", body.schema_version},
          {"serial_id", body.serial_id},
          {"state", body.state}};
}

std::string format_note_comment(std::string_view note) {
  std::string out(kNoteMarker);
  out += "\n\n";
  bool first = true;
  for (const auto line : split_lines(note)) {
    if (!first) out += '\n';
    first = false;
    out += fmt::format("> _{}_", line);
  }
  return out;
}

std::optional<std::string> parse_note_comment(std::string_view comment) {
  const std::string_view text = text::trim(comment);
  if (!text.starts_with(kNoteMarker)) return std::nullopt;
  auto lines = split_lines(text);
  std::string note;
  bool first = true;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = text::trim(lines[i]);
    if (line.empty()) continue;
    if (line.starts_with("> _")) line.remove_prefix(3);
    if (line.ends_with('_')) line.remove_suffix(1);
    if (!first) note += '\n';
    first = false;
    note += line;
  }
  return note;
}

}  // namespace mw::github
