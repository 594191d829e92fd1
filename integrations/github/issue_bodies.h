#pragma once
// The texts that travel to GitHub issues: labels, the card issue title, the
// JSON records in card, product and unit issue bodies (indented JSON, keys in
// byte order, in a block fenced with ```json), and note comments marked
// `mw-note`. Pure functions; any thread may call them.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "service/api/product_refs.h"

namespace mw::github {

inline constexpr std::string_view kCardLabel = "mw-card";
inline constexpr std::string_view kProductLabel = "mw-product";
inline constexpr std::string_view kProductUnitLabel = "mw-product-unit";

// One product reference inside a card issue body: the card's own reference.
using CardProductRef = mw::ProductRef;

// The record carried in a card issue's body; written only, never read back.
struct CardIssueBody {
  uint32_t schema_version = 1;
  std::string card_id;
  std::string recipient_key;
  std::optional<std::string> shopify_order_id;
  std::vector<CardProductRef> product_refs;
  std::optional<std::string> shipment_status;
  std::optional<std::string> shipment_status_date;
};

// The record carried in a product issue's body.
struct ProductIssueBody {
  uint32_t schema_version = 1;
  std::string product_id;
  std::optional<std::string> image_url;
  std::optional<std::string> shopify_product_url;
};

// The record carried in a serial unit issue's body.
struct ProductUnitIssueBody {
  uint32_t schema_version = 1;
  std::string serial_id;
  std::string product_id;
  std::string state;
  std::optional<std::string> assigned_card_id;
};

// "Alice - Lens S-17 (+1) [#1042]".
std::string card_issue_title(std::string_view recipient_name, const std::vector<std::string>& product_names,
                             const std::optional<std::string>& serial, const std::optional<std::string>& order);

std::string render_card_issue_body(const CardIssueBody& body);

// The value as indented JSON (two blanks per level) in a ```json fence.
std::string wrap_json_block(const nlohmann::json& value);
// The value as indented JSON without the fence: the form the product sync
// writes after an image lookup.
std::string pretty_json(const nlohmann::json& value);

// Reads the JSON of a body, fenced (with "json" or no tag) or bare.
std::expected<nlohmann::json, std::string> extract_json_block(std::string_view body);

std::expected<ProductIssueBody, std::string> parse_product_issue_body(std::string_view body);
std::expected<ProductUnitIssueBody, std::string> parse_unit_issue_body(std::string_view body);

// The JSON values of the two records, keys in byte order, absent values null.
nlohmann::json product_issue_json(const ProductIssueBody& body);
nlohmann::json unit_issue_json(const ProductUnitIssueBody& body);

std::string format_note_comment(std::string_view note);
// The note text of a comment, or nothing when the comment is not a note.
std::optional<std::string> parse_note_comment(std::string_view comment);

}  // namespace mw::github
