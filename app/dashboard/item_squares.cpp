/*
 * Turns a card into a row of squares and one summary line. build_item_squares makes a square for
 * each index; its facts come from the repository or, without one, from the view model, and its
 * picture from the image cache path. The plain-text setters fill the same fields without lookups.
 * The summary line depends on the first square and the count, so the functions that change the
 * squares here also redo it.
 */
#include "app/dashboard/item_squares.h"

#include <QImage>
#include <algorithm>
#include <filesystem>
#include <optional>

#include "app/product_image_cache.h"
#include "app/window/window_images.h"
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

// Counts decoded characters, not bytes, so a multi-byte character is not cut in half. A text
// shorter than count comes back whole.
std::string first_chars(std::string_view s, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t i = 0; i < count && pos < s.size(); ++i) text::decode_one(s, pos);
  return std::string(s.substr(0, pos));
}

std::string last_chars(std::string_view s, std::size_t count) {
  // Byte offset at which each character starts; the cut is made at the start of the count-th
  // character from the end.
  std::vector<std::size_t> starts;
  for (std::size_t pos = 0; pos < s.size();) {
    starts.push_back(pos);
    text::decode_one(s, pos);
  }
  if (starts.size() <= count) return std::string(s);
  return std::string(s.substr(starts[starts.size() - count]));
}

std::string item_line(std::string_view base, std::size_t count) {
  // Three items with base "Mug" read "Mug +2"; with an empty base they read "3 items".
  if (base.empty()) return count == 1 ? "1 item" : std::to_string(count) + " items";
  if (count == 1) return std::string(base);
  return std::string(base) + " +" + std::to_string(count - 1);
}

// Initials of a plain item: the first character of each of its first two
// words, upper-cased.
std::string word_initials(std::string_view s) {
  std::string letters;
  int words = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < s.size() && words < 2;) {
    const std::size_t start = pos;
    const char32_t c = text::decode_one(s, pos);
    const bool space = text::is_unicode_space(c);
    // A letter is taken where a word begins, so runs of spaces add nothing: "blue  mug xl" gives
    // "BM", and the loop ends after the second word.
    if (!space && !in_word) {
      letters.append(s.substr(start, pos - start));
      ++words;
    }
    in_word = !space;
  }
  return text::to_upper_full(letters);
}

// What the store says about the square at `i`: read now when a repository
// is given, else the facts the sync thread read with the card.
ItemFacts facts_of(const CardViewModel& vm, std::size_t i, SqliteRepository* repository,
                   std::string_view display_name_if_unreferenced) {
  // The view model's facts are matched by index and may be fewer than the squares; a missing entry
  // counts as nothing known.
  if (!repository) return i < vm.item_facts.size() ? vm.item_facts[i] : ItemFacts{};
  ItemFacts facts;
  const ProductRef* ref = i < vm.product_refs.size() ? &vm.product_refs[i] : nullptr;
  if (!ref) {
    // Without a reference the name is the only key to a product, and has_reference stays false, so
    // the caller does not treat the product as looked up by id.
    facts.product = found(repository->find_product_by_name(display_name_if_unreferenced));
    return facts;
  }
  facts.has_reference = true;
  facts.product = found(repository->get_product(ref->product_id));
  if (ref->serial_id) {
    if (auto unit = found(repository->get_serial_instance(*ref->serial_id))) {
      facts.unit_found = true;
      facts.unit_card = unit->assigned_card_id;
    }
  }
  return facts;
}

ItemSquare square_from_model(const CardViewModel& vm, std::size_t i, SqliteRepository* repository) {
  // References and names are paired by index, and either list may be the shorter one.
  const ProductRef* ref = i < vm.product_refs.size() ? &vm.product_refs[i] : nullptr;
  const std::string* name = i < vm.product_names.size() ? &vm.product_names[i] : nullptr;
  const std::string unreferenced_name = !ref && name ? std::string(text::trim(*name)) : std::string();
  const ItemFacts facts = facts_of(vm, i, repository, unreferenced_name);
  // Stored facts may lack the reference, so both sides must agree before ref is used below.
  const bool looked_up = facts.has_reference && ref;
  const std::optional<Product>& product = facts.product;

  ItemSquare square;
  // The card's own name for this index wins, then the product's stored name, then the card's first
  // name as a last resort.
  if (name) {
    square.display_name = std::string(text::trim(*name));
  } else if (looked_up && product) {
    square.display_name = product->name;
  } else if (!vm.product_names.empty()) {
    square.display_name = vm.product_names.front();
  }
  square.bg_color_index = square_color_index(square.display_name);
  // Dimmed when the unit sits on another card or on none. A serial without a stored unit is not
  // dimmed.
  if (looked_up && facts.unit_found) square.is_dimmed = facts.unit_card != vm.package_id;

  // The stored product name is preferred here, whereas display_name prefers the card's text, so
  // the two can differ. The label and the initials follow product_name, the colour follows
  // display_name.
  square.product_name = looked_up && product ? product->name : square.display_name;
  if (looked_up) square.serial_id = ref->serial_id.value_or("");
  square.initials = square.product_name.empty() ? "?" : text::first_char_upper_full(square.product_name);
  // Squares without a serial are identified by their name, so two equal names share one id.
  square.item_id = square.serial_id.empty() ? square.display_name : square.serial_id;
  square.serial_label = short_serial_label(square.serial_id);

  std::optional<std::filesystem::path> cache_file;
  // A reference gives the cache key even when its product was not found; the URL is then empty.
  // Without a reference the key comes from the product found by name.
  if (looked_up) {
    square.image_url = product ? product->image_url.value_or("") : "";
    cache_file = cached_image_path(ref->product_id, square.image_url);
  } else if (product) {
    square.image_url = product->image_url.value_or("");
    cache_file = cached_image_path(product->product_id, square.image_url);
  }
  if (cache_file) square.image = image_file(*cache_file);
  // Decided by the loaded picture, not by the URL, so a product whose picture is not available
  // from the cache falls back to has_image false.
  square.has_image = !square.image.isNull();
  return square;
}

}  // namespace

int square_color_index(std::string_view text) {
  unsigned sum = 0;
  // The cast keeps bytes from 0x80 up positive where char is signed. "Mug" sums to 77 + 117 + 103
  // = 297, which gives slot 1.
  for (const char c : text) sum += static_cast<unsigned char>(c);
  return static_cast<int>(sum % 8);
}

std::string short_serial_label(std::string_view serial) {
  // The limit is in bytes while the cuts below count characters: "SN-2024-0042" has 12 bytes and
  // becomes "SN...0042".
  if (serial.size() <= 9) return std::string(serial);
  return first_chars(serial, 2) + "..." + last_chars(serial, 4);
}

void build_item_squares(CardData& row, const CardViewModel& vm, SqliteRepository* repository) {
  // The longer list decides, so a reference without a name and a name without a reference each get
  // a square.
  const std::size_t count = std::max(vm.product_refs.size(), vm.product_names.size());
  std::vector<ItemSquare> squares;
  squares.reserve(count);
  for (std::size_t i = 0; i < count; ++i) squares.push_back(square_from_model(vm, i, repository));

  std::string base;
  if (!squares.empty()) base = squares.front().product_name;
  // A blank first square falls back to the first name; if that is blank too, item_line writes the
  // bare count.
  if (base.empty() && !vm.product_names.empty()) base = std::string(text::trim(vm.product_names.front()));
  row.item_display_label = count == 0 ? "" : item_line(base, count);
  row.item_squares = std::move(squares);
}

void set_card_items(CardData& row, std::span<const std::string> texts) { set_card_item_squares(row, texts); }

void set_card_item_squares(CardData& row, std::span<const std::string> texts) {
  std::vector<ItemSquare> squares;
  squares.reserve(texts.size());
  for (const std::string& item : texts) {
    // The trimmed text serves as id, name and product name at once, so remove_item_square can find
    // the square by its text.
    const std::string trimmed(text::trim(item));
    squares.push_back(ItemSquare{.item_id = trimmed,
                                 .display_name = trimmed,
                                 .initials = word_initials(trimmed),
                                 .bg_color_index = square_color_index(trimmed),
                                 .has_image = false,
                                 .image_url = "",
                                 .is_dimmed = false,
                                 .product_name = trimmed,
                                 .serial_id = "",
                                 .serial_label = "",
                                 .image = QImage()});
  }
  row.item_display_label = texts.empty() ? "" : item_line(text::trim(texts.front()), texts.size());
  row.item_squares = std::move(squares);
}

void remove_item_square(CardData& row, std::string_view item_id) {
  // With duplicate ids one call removes one square. An unknown id leaves the row, label included,
  // untouched.
  const auto square = std::ranges::find(row.item_squares, item_id, &ItemSquare::item_id);
  if (square == row.item_squares.end()) return;
  row.item_squares.erase(square);
  // Must return before the label is rebuilt, because front() needs at least one square.
  if (row.item_squares.empty()) {
    row.item_display_label.clear();
    row.active_item_id.clear();
    return;
  }
  row.item_display_label = item_line(row.item_squares.front().product_name, row.item_squares.size());
}

void clear_card_items(std::vector<CardData>& rows, std::string_view recipient_name) {
  for (CardData& row : rows) {
    if (row.recipient_name != recipient_name) continue;
    row.active_item_id.clear();
    // An empty span clears both the squares and the item line.
    set_card_items(row, {});
  }
}

}  // namespace mw
