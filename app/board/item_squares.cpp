/*
 * Turns a view model's parallel lists of product references and product names into squares. Index
 * i pairs them with the item facts, so square_count takes the longer list and each access checks
 * its own list's length. Store reads happen only in read_item_facts; building a square uses the
 * facts already in the view model. Finding or removing an item rebuilds the squares without
 * pictures and compares ids, so square_from_model alone decides what an item's id is.
 */
#include "app/board/item_squares.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/remote/product_image_cache.h"
#include "platform/text.h"
#include "platform/unicode_case.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The value of a read that worked and found something; a failure counts as
// nothing found.
template <class T>
std::optional<T> found(DbResult<std::optional<T>> result) {
  if (!result) return std::nullopt;
  return std::move(*result);
}

// Shared and const, so copies of the facts can point at one product record; no product gives a
// null pointer.
std::shared_ptr<const Product> shared(std::optional<Product> product) {
  return product ? std::make_shared<const Product>(std::move(*product)) : nullptr;
}

// Counts decoded characters rather than bytes, so a cut does not split a multi-byte one. A shorter
// text is returned whole.
std::string first_chars(std::string_view s, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count && pos < s.size(); ++i) text::decode_one(s, pos);
  return std::string(s.substr(0, pos));
}

std::string last_chars(std::string_view s, std::size_t count) {
  // Collects where each character starts. With 6 characters and a count of 4, the cut is at
  // starts[2].
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < s.size();) {
    starts.push_back(pos);
    text::decode_one(s, pos);
  }
  if (starts.size() <= count) return std::string(s);
  return std::string(s.substr(starts[starts.size() - count]));
}

// The count includes the named item: "Mug" with 3 items reads "Mug +2", and without a name it
// reads "3 items".
std::string item_line(std::string_view base, std::size_t count) {
  if (base.empty()) return count == 1 ? "1 item" : std::to_string(count) + " items";
  if (count == 1) return std::string(base);
  return std::string(base) + " +" + std::to_string(count - 1);
}

ItemFacts facts_of(const CardViewModel& vm, std::size_t i) {
  // The facts may be fewer than the items; a square without any is built as if nothing had been
  // looked up.
  return i < vm.item_facts.size() ? vm.item_facts[i] : ItemFacts{};
}

// What the store says about the square at `i`.
ItemFacts read_facts(const CardViewModel& vm, std::size_t i, SqliteRepository& repository) {
  ItemFacts facts;
  const BoardProductRef* ref = i < vm.product_refs.size() ? &vm.product_refs[i] : nullptr;
  if (!ref) {
    const std::string* name = i < vm.product_names.size() ? &vm.product_names[i] : nullptr;
    // The lookup by name is made only for an item without a reference; a referenced item is looked
    // up by its id alone.
    if (name) facts.product = shared(found(repository.find_product_by_name(text::trim(*name))));
    return facts;
  }
  facts.has_reference = true;
  facts.product = shared(found(repository.get_product(ref->product_id())));
  if (ref->serial_id) {
    if (auto unit = found(repository.get_product_unit(ref->product_id(), *ref->serial_id))) {
      facts.unit_found = true;
      // A unit the store assigns to another card is found but not on this card, which is what dims
      // its square.
      facts.unit_on_card = unit->assigned_card_id == vm.package_id;
    }
  }
  return facts;
}

std::size_t square_count(const CardViewModel& vm) { return std::max(vm.product_refs.size(), vm.product_names.size()); }

enum class PictureLookup : bool { Skip, Find };

ItemSquare square_from_model(const CardViewModel& vm, std::size_t i, PictureLookup picture = PictureLookup::Find) {
  const BoardProductRef* ref = i < vm.product_refs.size() ? &vm.product_refs[i] : nullptr;
  const std::string* name = i < vm.product_names.size() ? &vm.product_names[i] : nullptr;
  const ItemFacts facts = facts_of(vm, i);
  // Both are needed: facts read for a referenced item, and a reference at this index. Without the
  // facts a referenced item is treated as a plain one and gets no serial.
  const bool looked_up = facts.has_reference && ref;
  const std::shared_ptr<const Product>& product = facts.product;

  ItemSquare square;
  if (name) {
    square.display_name = std::string(text::trim(*name));
  } else if (looked_up && product) {
    square.display_name = product->name;
  } else if (!vm.product_names.empty()) {
    // An item beyond the names, with no stored product, borrows the first name: two references,
    // the single name "Mug" and no facts make two squares called "Mug".
    square.display_name = vm.product_names.front();
  }
  square.bg_color_index = square_color_index(square.display_name);
  // A unit the store does not know leaves the default, so a failed lookup does not dim the square.
  if (looked_up && facts.unit_found) square.is_dimmed = !facts.unit_on_card;

  square.product_name = looked_up && product ? product->name : square.display_name;
  if (looked_up) {
    square.product_id = ref->product_id();
    square.serial_id = ref->serial_id.value_or("");
  } else if (product) {
    square.product_id = product->product_id;
  }
  square.initials = square.product_name.empty() ? "?" : text::first_char_upper_full(square.product_name);
  // Items without a serial are identified by their display name, so two of the same name share an
  // id. A unit's id depends on its facts, so these must be in the view model before a unit is
  // searched for by id.
  square.item_id = square.serial_id.empty() ? square.display_name : unit_item_id(square.product_id, square.serial_id);
  square.serial_label = short_serial_label(square.serial_id);
  // Nothing below affects the id, so searches by id stop before the image cache is asked.
  if (picture == PictureLookup::Skip) return square;

  std::optional<std::filesystem::path> cache_file;
  if (looked_up) {
    square.image_url = product ? product->image_url.value_or("") : "";
    cache_file = cached_image_path(ref->product_id(), square.image_url);
  } else if (product) {
    square.image_url = product->image_url.value_or("");
    cache_file = cached_image_path(product->product_id, square.image_url);
  }
  if (cache_file) square.image = picture_file(*cache_file);
  square.has_image = !square.image.empty();
  return square;
}

}  // namespace

int square_color_index(std::string_view text) {
  unsigned sum = 0;
  // For "ab" the sum is 97 + 98 = 195, and 195 modulo 8 gives slot 3.
  for (const char c : text) sum += static_cast<unsigned char>(c);
  return static_cast<int>(sum % 8);
}

std::string short_serial_label(std::string_view serial) {
  // The short form of single-byte characters takes 2 + 3 + 4 = 9 bytes, so nothing is gained up to
  // that size. The 10 bytes "abcdefghij" become "ab...ghij".
  if (serial.size() <= 9) return std::string(serial);
  return first_chars(serial, 2) + "..." + last_chars(serial, 4);
}

std::string unit_item_id(std::string_view product_id, std::string_view serial_id) {
  std::string id(product_id);
  id += '/';
  id += serial_id;
  return id;
}

std::vector<ItemFacts> read_item_facts(const CardViewModel& vm, SqliteRepository& repository) {
  std::vector<ItemFacts> facts;
  facts.reserve(square_count(vm));
  for (std::size_t i = 0; i < square_count(vm); ++i) facts.push_back(read_facts(vm, i, repository));
  return facts;
}

void build_item_squares(CardData& row, const CardViewModel& vm) {
  const std::size_t count = square_count(vm);
  std::vector<ItemSquare> squares;
  squares.reserve(count);
  for (std::size_t i = 0; i < count; ++i) squares.push_back(square_from_model(vm, i));

  std::string base;
  if (!squares.empty()) base = squares.front().product_name;
  // Steps in when the first square has no product name, for instance when its stored product's
  // name is empty.
  if (base.empty() && !vm.product_names.empty()) base = std::string(text::trim(vm.product_names.front()));
  row.item_display_label = count == 0 ? "" : item_line(base, count);
  row.item_squares = std::move(squares);
}

bool remove_item(CardViewModel& vm, std::string_view item_id) {
  for (std::size_t i = 0; i < square_count(vm); ++i) {
    if (square_from_model(vm, i, PictureLookup::Skip).item_id != item_id) continue;
    // The same index leaves all three lists, so the later items keep their own references, names
    // and facts. A list too short to reach the index is left alone.
    const auto erase_at = [i](auto& list) {
      if (i < list.size()) list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    };
    erase_at(vm.product_refs);
    // The names are edited in a copy and then put back as a whole.
    std::vector<std::string> names = vm.product_names.list();
    erase_at(names);
    vm.product_names = std::move(names);
    erase_at(vm.item_facts);
    if (square_count(vm) == 0) vm.set_active_item_id("");
    return true;
  }
  return false;
}

bool holds_item(const CardViewModel& vm, std::string_view item_id) {
  for (std::size_t i = 0; i < square_count(vm); ++i) {
    if (square_from_model(vm, i, PictureLookup::Skip).item_id == item_id) return true;
  }
  return false;
}

bool holds_unit(const CardViewModel& vm, std::string_view product_id, std::string_view serial_id) {
  return holds_item(vm, unit_item_id(product_id, serial_id));
}

void clear_items(CardViewModel& vm) {
  vm.product_names = {};
  vm.product_refs.clear();
  // Facts left behind would be paired by index with items added later.
  vm.item_facts.clear();
  vm.set_active_item_id("");
}

}  // namespace mw
