#include "app/board/view_model.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "app/board/shopify_links.h"
#include "platform/unicode_case.h"

namespace mw {
namespace {

// A decimal field at a fixed byte position; a leading sign is accepted.
std::optional<std::int64_t> field(std::string_view text, size_t pos, size_t len) {
  std::string_view part = text.substr(pos, len);
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc{} || end != part.data() + part.size() || part.empty()) return std::nullopt;
  return value;
}

bool is_continuation(std::string_view text, size_t pos) {
  return pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80;
}

constexpr std::int64_t kSecondsPerDay = 86400;

// Shorter texts are read as a date at midnight, whatever follows the day.
bool reads_time_of_day(std::string_view text) { return text.size() >= 19; }

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Feeds values into one running 64-bit state; every step is a bijection of
// the state (xor, rotation, multiplication by an odd constant), so two
// inputs that differ keep different states until a later step collides
// them by chance; the value is the state through a full mixer.
class Fingerprint {
 public:
  void add(std::uint64_t word) { state_ = std::rotl(state_ ^ word, 29) * 0x9E3779B97F4A7C15ULL; }
  void add(bool flag) { add(std::uint64_t{flag}); }
  template <typename Enum>
  requires std::is_enum_v<Enum>
  void add(Enum value) { add(static_cast<std::uint64_t>(value)); }
  void add(std::string_view text) {
    add(std::uint64_t{text.size()});
    std::size_t pos = 0;
    for (; pos + 8 <= text.size(); pos += 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + pos, 8);
      add(word);
    }
    if (pos < text.size()) {
      std::uint64_t word = 0;
      std::memcpy(&word, text.data() + pos, text.size() - pos);
      add(word);
    }
  }
  void add(const std::string& text) { add(std::string_view(text)); }
  template <typename T>
  void add(const std::optional<T>& value) {
    add(value.has_value());
    if (value) add(*value);
  }
  template <typename T>
  void add(const std::vector<T>& values) {
    add(std::uint64_t{values.size()});
    for (const T& value : values) add(value);
  }
  void add(std::chrono::sys_seconds time) { add(static_cast<std::uint64_t>(time.time_since_epoch().count())); }
  void add(std::int64_t number) { add(static_cast<std::uint64_t>(number)); }
  void add(const BoardProductRef& ref) {
    add(ref.product_id());
    add(ref.serial_id);
    add(ref.product_name());
  }
  void add(const Product& product) {
    add(product.product_id);
    add(product.name);
    add(product.image_url);
    add(product.shopify_product_url);
    add(product.github_issue_number);
  }
  void add(const ItemFacts& facts) {
    add(facts.has_reference);
    add(facts.product != nullptr);
    if (facts.product) add(*facts.product);
    add(facts.unit_found);
    add(facts.unit_on_card);
  }
  // The recipient's part of the extras; the card's own two are added in
  // their places.
  void add(const CardExtras& extras) {
    add(extras.vision_rx_od);
    add(extras.vision_rx_os);
    add(extras.recipient_product_names);
    add(extras.product_shopify_urls);
  }
  void add(const NoteRows& notes) {
    add(std::uint64_t{notes.size()});
    for (const NoteRow note : notes) {
      add(note.date());
      add(note.content());
      add(note.author());
      add(std::string_view(note.relative_time()));
    }
  }
  std::uint64_t value() const { return mix(state_); }

 private:
  // The finaliser of splitmix64: a bijection with full avalanche.
  static std::uint64_t mix(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
  }
  std::uint64_t state_ = 0;
};

}  // namespace

std::uint64_t card_fingerprint(const CardViewModel& card) {
  // A field added to the card must be added here too (the digest would
  // otherwise miss its changes); the size check is the reminder.
  static_assert(sizeof(CardViewModel) == 320, "card_fingerprint must cover every field of CardViewModel");
  Fingerprint f;
  f.add(card.recipient_id());
  f.add(card.recipient_name);
  f.add(card.status);
  f.add(card.status_date());
  f.add(card.product_names.list());
  f.add(card.product_refs);
  f.add(card.warning);
  f.add(card.refresh_status);
  f.add(card.is_stale);
  f.add(card.last_updated_at);
  f.add(card.discord_user_id());
  f.add(card.store_slug.value ? std::string_view(*card.store_slug.value) : std::string_view());
  f.add(card.shopify_customer_id());
  f.add(card.shopify_order_id());
  f.add(card.github_issue_number);
  f.add(card.email());
  f.add(card.package_id);
  f.add(card.active_item_id());
  f.add(card.is_unassigned);
  f.add(card.unassigned_customer_name());
  f.add(card.purpose_color());
  f.add(card.purpose_label());
  f.add(card.extras());
  f.add(card.discord_username());
  f.add(card.avatar_path());
  f.add(card.has_unassigned_units);
  f.add(card.partial_return_warning);
  f.add(card.remove_confirming);
  f.add(card.notes);
  f.add(card.item_facts);
  return f.value();
}

std::string recipient_initial(std::string_view name) {
  if (name.empty()) return "?";
  return text::first_char_upper_full(name);
}

std::string contact_text(std::optional<std::string_view> discord_username) {
  if (!discord_username || discord_username->empty()) return "No contact info";
  std::string text = "@";
  text += *discord_username;
  return text;
}

std::optional<std::string> CardViewModel::shopify_customer_url() const {
  if (shopify_customer_id().empty() || !store_slug.value) return std::nullopt;
  return shopify_customer_admin_url(*store_slug.value, shopify_customer_id());
}

std::optional<std::string> CardViewModel::shopify_order_url() const {
  if (shopify_order_id().empty() || !store_slug.value) return std::nullopt;
  return shopify_order_admin_url(*store_slug.value, shopify_order_id());
}

std::optional<std::string> CardViewModel::github_issue_url() const {
  if (!github_issue_number) return std::nullopt;
  return std::string(kCardIssuesUrl) + std::to_string(*github_issue_number);
}

namespace {

// One copy of each value of type T made on this thread, found by a key that
// tells the values apart: the cards one thread makes share what they hold
// alike. A thread that met unusually many values keeps making new ones:
// sharing is only ever lost, never wrong.
template <class T, class Make>
std::shared_ptr<const T> shared_on_thread(const std::string& key, Make&& make) {
  constexpr std::size_t kMostKept = 4096;
  thread_local std::unordered_map<std::string, std::shared_ptr<const T>> known;
  if (const auto it = known.find(key); it != known.end()) return it->second;
  if (known.size() >= kMostKept) known.clear();
  auto value = std::make_shared<const T>(std::forward<Make>(make)());
  known.emplace(key, value);
  return value;
}

// This thread's buffer for a key, emptied: a key is made for every card, and
// one buffer kept spares each its own allocation.
std::string& empty_key() {
  thread_local std::string key;
  key.clear();
  return key;
}

// Each text after its length: no two lists of texts run together into
// another one.
void add_to_key(std::string& key, std::string_view text) {
  key += std::to_string(text.size());
  key += ':';
  key += text;
}

// An absent text apart from every present one, the empty one included.
void add_optional_to_key(std::string& key, const std::optional<std::string>& text) {
  key += text ? '\1' : '\0';
  if (text) add_to_key(key, *text);
}

std::shared_ptr<const RefProduct> shared_product(std::string&& product_id, std::optional<std::string>&& name) {
  std::string& key = empty_key();
  add_to_key(key, product_id);
  key += name ? '\1' : '\0';
  if (name) key += *name;
  return shared_on_thread<RefProduct>(
      key, [&] { return RefProduct{.product_id = std::move(product_id), .product_name = std::move(name)}; });
}

const std::string kNoProductId;
const std::optional<std::string> kNoText;  // an absent name, label or colour

}  // namespace

BoardProductRef::BoardProductRef(ProductRef ref)
    : product{shared_product(std::move(ref.product_id), std::move(ref.product_name))},
      serial_id(std::move(ref.serial_id)) {}

const std::string& BoardProductRef::product_id() const {
  return product.value ? product.value->product_id : kNoProductId;
}

const std::optional<std::string>& BoardProductRef::product_name() const {
  return product.value ? product.value->product_name : kNoText;
}

ProductRef BoardProductRef::plain() const {
  return ProductRef{.product_id = product_id(), .serial_id = serial_id, .product_name = product_name()};
}

std::vector<BoardProductRef> board_product_refs(std::vector<ProductRef> refs) {
  std::vector<BoardProductRef> out;
  out.reserve(refs.size());
  for (ProductRef& ref : refs) out.emplace_back(std::move(ref));
  return out;
}

ProductNames::ProductNames(std::vector<std::string> names) {
  if (names.empty()) return;
  std::string& key = empty_key();
  for (const std::string& name : names) add_to_key(key, name);
  names_.value = shared_on_thread<std::vector<std::string>>(key, [&] { return std::move(names); });
}

const std::optional<std::string>& CardViewModel::purpose_label() const {
  return purpose.value ? purpose.value->label : kNoText;
}

const std::optional<std::string>& CardViewModel::purpose_color() const {
  return purpose.value ? purpose.value->color : kNoText;
}

void CardViewModel::set_purpose(std::optional<std::string> label, std::optional<std::string> color) {
  if (!label && !color) {
    purpose = {};
    return;
  }
  std::string& key = empty_key();
  add_optional_to_key(key, label);
  add_optional_to_key(key, color);
  purpose.value = shared_on_thread<CardPurpose>(
      key, [&] { return CardPurpose{.label = std::move(label), .color = std::move(color)}; });
}

const CardExtras& CardViewModel::extras() const {
  static const CardExtras kNone;
  return extras_block.value ? *extras_block.value : kNone;
}

void CardViewModel::set_extras(CardExtras next) {
  if (next == extras()) return;
  if (next == CardExtras{}) {
    extras_block = {};
    return;
  }
  extras_block.value = std::make_shared<const CardExtras>(std::move(next));
}

void CardViewModel::set_active_item_id(std::string id) {
  if (id == active_item_id()) return;
  CardExtras next = extras();
  next.active_item_id = std::move(id);
  set_extras(std::move(next));
}

CardTexts::CardTexts(const std::array<std::optional<std::string_view>, kFieldCount>& fields) {
  std::size_t size = 0;
  for (const auto& text : fields) size += text ? text->size() : 0;
  texts_.reserve(size);
  for (std::size_t i = 0; i < kFieldCount; ++i) {
    if (fields[i]) {
      texts_ += *fields[i];
      present_ = static_cast<std::uint8_t>(present_ | (1U << i));
    }
    ends_[i] = static_cast<std::uint32_t>(texts_.size());
  }
}

std::optional<std::string_view> CardTexts::get(Field field) const {
  if (!(present_ & (1U << field))) return std::nullopt;
  const std::uint32_t begin = field == 0 ? 0 : ends_[field - 1];
  return std::string_view(texts_).substr(begin, ends_[field] - begin);
}

void CardTexts::set(Field field, std::optional<std::string_view> text) {
  const std::size_t begin = field == 0 ? 0 : ends_[field - 1];
  const std::size_t old_size = ends_[field] - begin;
  const std::string_view value = text.value_or(std::string_view());
  // Made at its exact size: a card keeps this string as long as it lives.
  std::string next(texts_.size() - old_size + value.size(), '\0');
  texts_.copy(next.data(), begin);
  value.copy(next.data() + begin, value.size());
  texts_.copy(next.data() + begin + value.size(), std::string::npos, begin + old_size);
  texts_ = std::move(next);
  const auto moved = static_cast<std::uint32_t>(value.size() - old_size);  // wraps when shorter
  for (std::size_t i = field; i < kFieldCount; ++i) ends_[i] += moved;
  const auto bit = static_cast<std::uint8_t>(1U << field);
  present_ = static_cast<std::uint8_t>(text ? present_ | bit : present_ & ~bit);
}

const std::vector<std::string>& ProductNames::list() const {
  static const std::vector<std::string> kNone;
  return names_.value ? *names_.value : kNone;
}

std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  if (m <= 2) y -= 1;
  const std::int64_t mp = m <= 2 ? m + 9 : m - 3;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<std::int64_t> parse_timestamp_secs(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  const bool with_time = reads_time_of_day(text);
  // A multi-byte character across one of the field boundaries makes the text
  // no timestamp.
  for (size_t cut : {size_t{4}, size_t{5}, size_t{7}, size_t{8}, size_t{10}}) {
    if (is_continuation(text, cut)) return std::nullopt;
  }
  if (with_time) {
    for (size_t cut : {size_t{11}, size_t{13}, size_t{14}, size_t{16}, size_t{17}, size_t{19}}) {
      if (is_continuation(text, cut)) return std::nullopt;
    }
  }
  const auto year = field(text, 0, 4);
  const auto month = field(text, 5, 2);
  const auto day = field(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  std::int64_t hour = 0, minute = 0, second = 0;
  if (with_time) {
    if (text[13] == ':') {
      const auto h = field(text, 11, 2);
      if (!h) return std::nullopt;
      hour = *h;
    }
    if (text[16] == ':') {
      const auto mi = field(text, 14, 2);
      if (!mi) return std::nullopt;
      minute = *mi;
    }
    const auto s = field(text, 17, 2);
    if (!s) return std::nullopt;
    second = *s;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return days_from_civil(*year, *month, *day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string relative_time(std::string_view timestamp, std::int64_t now_secs) {
  if (timestamp.empty()) return {};
  const auto secs = parse_timestamp_secs(timestamp);
  if (!secs) return std::string(timestamp);
  std::int64_t d = now_secs - *secs;
  // Notes are stamped with the day alone; read as midnight, one written a
  // minute ago would be hours old. Such a stamp is aged in whole days.
  if (!reads_time_of_day(timestamp)) {
    d = (floor_div(now_secs, kSecondsPerDay) - *secs / kSecondsPerDay) * kSecondsPerDay;
    if (d < kSecondsPerDay) return "today";
  }
  if (d < 60) return "just now";
  if (d < 3600) return std::to_string(d / 60) + "m ago";
  if (d < 86400) return std::to_string(d / 3600) + "h ago";
  if (d < 604800) return std::to_string(d / 86400) + "d ago";
  if (d < 2592000) return std::to_string(d / 604800) + "w ago";
  if (d < 31536000) return std::to_string(d / 2592000) + "mo ago";
  return std::string(timestamp);
}

}  // namespace mw
