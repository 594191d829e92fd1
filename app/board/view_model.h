#pragma once
// The dashboard's in-memory card row, plus the date helpers that say how
// long ago a stored timestamp lies. Pure values and functions: the caller
// passes the current moment.

#include <array>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/board/note_rows.h"
#include "app/core/service_client.h"
#include "service/api/product_refs.h"

namespace mw {

enum class CardWarning : std::uint8_t { None = 0, MissingImage = 1, MissingNote = 2, PartialData = 3 };
enum class RefreshStatus : std::uint8_t { Idle = 0, Refreshing = 1, Failed = 2 };
enum class ArchiveState : std::uint8_t { Active = 0, ToBeArchived = 1, Archived = 2 };

inline constexpr std::string_view kCardIssuesUrl = "https://github.com/Harbrook/lumet-dispatch/issues/";

// "@name", or "No contact info" for an absent or empty name.
std::string contact_text(std::optional<std::string_view> discord_username);

// The first character upper-cased by full case mapping; "?" for "".
std::string recipient_initial(std::string_view name);

// A value several cards share (a board of 10,000 cards holds one copy where
// it would hold 10,000), never changed in place; compares by value.
template <class T>
struct SharedValue {
  std::shared_ptr<const T> value;

  bool operator==(const SharedValue& other) const {
    return value == other.value || (value && other.value && *value == *other.value);
  }
};

// A product's id and name as a card's reference to it gives them.
struct RefProduct {
  std::string product_id;
  std::optional<std::string> product_name;

  bool operator==(const RefProduct&) const = default;
};

// One product packed on a board card: the product's id and name are the same
// on every card that packs it, so the cards made on one thread share one copy
// of them (a board of 10,000 cards would otherwise hold 10,000); the unit, if
// one was picked, is the card's own.
struct BoardProductRef {
  SharedValue<RefProduct> product;
  std::optional<std::string> serial_id;

  BoardProductRef() = default;
  // Deliberately implicit: a card is given its references as plain values.
  BoardProductRef(ProductRef ref);  // NOLINT(google-explicit-constructor)

  const std::string& product_id() const;
  const std::optional<std::string>& product_name() const;
  ProductRef plain() const;

  bool operator==(const BoardProductRef&) const = default;
};

std::vector<BoardProductRef> board_product_refs(std::vector<ProductRef> refs);

// A card's product names. Most cards list one of a few lists of names, so
// the cards made on one thread that list the same names share one copy of
// them (as they share their references' products); a card's names change
// only by giving it another list. A card without names holds no copy.
class ProductNames {
 public:
  ProductNames() = default;
  // Deliberately implicit: a card is given its names as a plain list.
  ProductNames(std::vector<std::string> names);  // NOLINT(google-explicit-constructor)
  ProductNames(std::initializer_list<std::string> names) : ProductNames(std::vector<std::string>(names)) {}

  const std::vector<std::string>& list() const;
  std::vector<std::string>::const_iterator begin() const { return list().begin(); }
  std::vector<std::string>::const_iterator end() const { return list().end(); }
  std::size_t size() const { return list().size(); }
  bool empty() const { return list().empty(); }
  const std::string& front() const { return list().front(); }
  const std::string& operator[](std::size_t index) const { return list()[index]; }

  bool operator==(const ProductNames&) const = default;

 private:
  SharedValue<std::vector<std::string>> names_;
};

// A Purpose as its cards show it: the same label and colour on every card
// of that Purpose, so the cards made on one thread share one copy.
struct CardPurpose {
  std::optional<std::string> label;
  std::optional<std::string> color;

  bool operator==(const CardPurpose&) const = default;
};

// What a card carries that few cards have or that the board never draws:
// the recipient's fields no tile shows, an unassigned order's customer name,
// the active item square and a recipient id apart from the card's key. A card
// with none of it holds no copy.
struct CardExtras {
  std::optional<std::string> vision_rx_od;
  std::optional<std::string> vision_rx_os;
  std::vector<std::string> recipient_product_names;
  std::vector<std::string> product_shopify_urls;
  std::string unassigned_customer_name;  // only an unassigned card's
  std::string active_item_id;
  // Only where it is not the card's key (`package_id`), which it is on every
  // card the store gives.
  std::optional<std::string> recipient_id;

  bool operator==(const CardExtras&) const = default;
};

// A card's optional texts back to back in one string, each told apart by
// where it ends and whether it is set: one allocation (none when they are
// short) where each text would hold its own, and 64 bytes where seven
// optional strings take 280, set or not. Absent and empty stay distinct.
class CardTexts {
 public:
  enum Field : std::uint8_t {
    StatusDate,
    DiscordUserId,
    Email,
    DiscordUsername,
    AvatarPath,
    ShopifyCustomerId,
    ShopifyOrderId,
    kFieldCount
  };

  CardTexts() = default;
  // Every field at once, in the order of `Field`: one string made at its size.
  explicit CardTexts(const std::array<std::optional<std::string_view>, kFieldCount>& fields);

  std::optional<std::string_view> get(Field field) const;
  void set(Field field, std::optional<std::string_view> text);

  bool operator==(const CardTexts&) const = default;

 private:
  std::string texts_;
  std::array<std::uint32_t, kFieldCount> ends_{};  // where each field's text ends in texts_
  std::uint8_t present_ = 0;                       // one bit per set field
};

// An empty text as none, so that a card without an id holds one form of it.
inline std::optional<std::string_view> present_or_none(std::string_view text) {
  return text.empty() ? std::nullopt : std::optional(text);
}

// Everything the board needs to draw one card, as plain values; copied
// freely. Built from a snapshot by the projection, changed by the board's
// handlers; lives on the UI thread. What follows from other fields (the
// links, the contact line) is made when it is read, not stored: 10,000
// cards would otherwise hold 10,000 copies of each text. The Purpose is
// shared by the cards of one Purpose, the rarely set texts sit in one block
// most cards leave out (copied on write: a setter makes a new block), and
// the optional texts lie in one string; each is read and set through the
// functions below.
struct CardViewModel {
  std::string recipient_name;
  std::string status;
  ProductNames product_names;
  std::vector<BoardProductRef> product_refs;
  std::optional<std::chrono::sys_seconds> last_updated_at;
  // The store the Shopify ids' links belong to, shared by the cards of one
  // read.
  SharedValue<std::string> store_slug;
  std::optional<std::int64_t> github_issue_number;
  std::string package_id;
  SharedValue<CardPurpose> purpose;      // none: neither label nor colour
  SharedValue<CardExtras> extras_block;  // none: every field empty
  CardTexts texts;
  NoteRows notes;
  std::vector<ItemFacts> item_facts;  // the store's facts per item square, when the sync read them
  // The one-byte fields side by side, where each alone would take a word
  // with its padding (10,000 cards).
  CardWarning warning = CardWarning::None;
  RefreshStatus refresh_status = RefreshStatus::Idle;
  ArchiveState archive_state = ArchiveState::Active;
  bool is_stale = false;
  bool is_unassigned = false;
  bool has_unassigned_units = false;
  bool partial_return_warning = false;
  bool remove_confirming = false;  // the card asks whether to take its items off

  // The optional texts, read as views into the card: they last while the
  // card lives unchanged.
  std::optional<std::string_view> status_date() const { return texts.get(CardTexts::StatusDate); }
  std::optional<std::string_view> discord_user_id() const { return texts.get(CardTexts::DiscordUserId); }
  std::optional<std::string_view> email() const { return texts.get(CardTexts::Email); }
  std::optional<std::string_view> discord_username() const { return texts.get(CardTexts::DiscordUsername); }
  std::optional<std::string_view> avatar_path() const { return texts.get(CardTexts::AvatarPath); }
  // The store's ids behind the Shopify links; empty: none.
  std::string_view shopify_customer_id() const { return texts.get(CardTexts::ShopifyCustomerId).value_or(""); }
  std::string_view shopify_order_id() const { return texts.get(CardTexts::ShopifyOrderId).value_or(""); }

  const std::optional<std::string>& purpose_label() const;
  const std::optional<std::string>& purpose_color() const;
  // Shares the Purpose with the cards made on this thread that have it.
  void set_purpose(std::optional<std::string> label, std::optional<std::string> color);

  // The recipient's id: the card's key unless set apart from it (the
  // extras' `recipient_id`).
  const std::string& recipient_id() const {
    const auto& apart = extras().recipient_id;
    return apart ? *apart : package_id;
  }

  // The card's extras; empty ones when the card has none.
  const CardExtras& extras() const;
  const std::string& unassigned_customer_name() const { return extras().unassigned_customer_name; }
  const std::string& active_item_id() const { return extras().active_item_id; }
  // Each setter leaves the card without a block once every field is empty.
  void set_extras(CardExtras extras);
  void set_active_item_id(std::string id);

  // "@name" of the Discord username, or "No contact info".
  std::string contact_secondary() const { return contact_text(discord_username()); }
  // The avatar's letter, from the recipient's name.
  std::string recipient_initial() const { return mw::recipient_initial(recipient_name); }
  // The Shopify admin's customer and order pages (none without an id or
  // for ids and slugs that make no link) and the card's issue page.
  std::optional<std::string> shopify_customer_url() const;
  std::optional<std::string> shopify_order_url() const;
  std::optional<std::string> github_issue_url() const;

  bool operator==(const CardViewModel&) const = default;
};

// A 64-bit digest of every field of the card but its archive state (which
// the board settles itself): two cards with equal fingerprints are taken as
// equal, so the board compares one integer per card where it would compare
// every text. Made where the card is made, on any thread.
std::uint64_t card_fingerprint(const CardViewModel& card);

// How long ago `timestamp` lies before `now_secs`: "just now", "5m ago", "3h
// ago", "2d ago", "1w ago", "4mo ago"; the text itself when it is no
// timestamp or a year or more old; empty for an empty text. A stamp without
// a time of day is aged in whole UTC days: "today" for today's date (or a
// later one), then "1d ago" and the longer forms.
std::string relative_time(std::string_view timestamp, std::int64_t now_secs);

// Seconds since 1970 (UTC) of a year-first date or timestamp text (anything
// after the seconds is ignored); nothing when the text is not one.
std::optional<std::int64_t> parse_timestamp_secs(std::string_view text);

// Days from 1970-01-01 to the given proleptic Gregorian date.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day);

}  // namespace mw
