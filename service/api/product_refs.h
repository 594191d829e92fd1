#pragma once
// A card's product references and their stored form, the compact JSON array
// kept in the card row's product_refs_json column.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw {

// One product packed for a card: which product, which serial-numbered unit of
// it if one was picked, and the product's name when the reference was made.
// A plain value shared by every thread that reads or writes cards.
struct ProductRef {
  std::string product_id;
  std::optional<std::string> serial_id;
  std::optional<std::string> product_name;

  bool operator==(const ProductRef&) const = default;
};

// The same triple as a card issue body carries it.
using CardProductRef = ProductRef;

// `[{"product_id":…,"serial_id":…,"product_name":…},…]`, compact, keys in
// that order, absent values as null. Never fails: text that is not UTF-8 is
// written with U+FFFD in place of the bad bytes.
std::string product_refs_to_json(const std::vector<ProductRef>& refs);

// The references of a stored text, read by the one JSON reader. Anything that
// is not an array of objects each with a string "product_id" (and
// "serial_id"/"product_name" string or null, no key twice at any depth) gives
// the empty list: one bad element loses them all.
std::vector<ProductRef> product_refs_from_json(std::string_view text);

// The reference as an object of a card issue body: all three keys, absent
// values as null; nlohmann's objects keep their keys in byte order.
nlohmann::json product_ref_body_json(const ProductRef& ref);

}  // namespace mw
