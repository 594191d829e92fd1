#pragma once
// The row records the board and the dashboard make and the window's list
// models show: plain values, free of the window, so the sync thread and the
// first board's worker build them without it. A picture is a file named with
// its version (`Picture`); the window turns it into its image URL. Each
// record's fields come from one field list, so the struct, the list model's
// roles and the QML view of a row can never disagree. CardData and ItemSquare
// keep the order given here (the bridge's JSON views follow it); the other
// records list fields by name.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/board/picture.h"

namespace mw {

// A 32-bit ARGB colour, 8 bits per channel (0xAARRGGBB). The default is fully
// transparent.
struct Argb {
  std::uint32_t value = 0;
  bool operator==(const Argb&) const = default;
};

inline constexpr Argb kOpaqueWhite{0xffffffff};

// Field lists: F(C++ type, field name).
#define MW_CARD_NOTE_FIELDS(F) \
  F(std::string, author)       \
  F(std::string, content)      \
  F(std::string, date)         \
  F(std::string, relative_time)

#define MW_ITEM_SQUARE_FIELDS(F) \
  F(std::string, item_id)        \
  F(std::string, display_name)   \
  F(std::string, initials)       \
  F(int, bg_color_index)         \
  F(bool, has_image)             \
  F(std::string, image_url)      \
  F(bool, is_dimmed)             \
  F(std::string, product_name)   \
  F(std::string, product_id)     \
  F(std::string, serial_id)      \
  F(std::string, serial_label)   \
  F(Picture, image)

#define MW_CARD_DATA_FIELDS(F)             \
  F(std::string, recipient_name)           \
  F(std::string, status_pill)              \
  F(std::string, status_date)              \
  F(std::vector<ItemSquare>, item_squares) \
  F(std::string, item_display_label)       \
  F(std::string, missing_label)            \
  F(std::string, stale_label)              \
  F(bool, is_stale)                        \
  F(bool, show_refresh)                    \
  F(bool, refresh_disabled)                \
  F(std::string, refresh_label)            \
  F(std::string, retry_label)              \
  F(bool, show_error)                      \
  F(bool, refresh_error)                   \
  F(int, archive_state)                    \
  F(std::string, discord_user_id)          \
  F(std::string, contact_secondary)        \
  F(std::string, recipient_initial)        \
  F(std::string, shopify_customer_url)     \
  F(std::string, shopify_order_url)        \
  F(std::string, github_issue_url)         \
  F(std::string, email)                    \
  F(std::string, package_id)               \
  F(std::string, active_item_id)           \
  F(bool, remove_confirming)               \
  F(bool, is_unassigned)                   \
  F(std::string, unassigned_customer_name) \
  F(Argb, purpose_color)                   \
  F(std::string, purpose_label)            \
  F(std::string, discord_username)         \
  F(std::string, recipient_id)             \
  F(bool, partial_return_warning)          \
  F(bool, has_unassigned_units)            \
  F(Picture, avatar)                       \
  F(std::vector<CardNote>, notes)

#define MW_STATUS_CHIP_FIELDS(F) \
  F(Argb, color)                 \
  F(int, count)                  \
  F(std::string, label)          \
  F(bool, selected)

#define MW_RECIPIENT_TILE_FIELDS(F) \
  F(Picture, avatar)                \
  F(std::string, detail)            \
  F(bool, dimmed)                   \
  F(int, grid_col)                  \
  F(int, grid_row)                  \
  F(bool, has_avatar)               \
  F(std::string, initial)           \
  F(bool, is_unassigned)            \
  F(std::string, name)              \
  F(Argb, purpose_color)            \
  F(std::string, section_letter)

#define MW_PICKER_RECIPIENT_FIELDS(F) \
  F(std::string, label)               \
  F(std::string, recipient_id)

#define MW_PRODUCT_TILE_FIELDS(F) \
  F(bool, dimmed)                 \
  F(bool, has_image)              \
  F(Picture, image)               \
  F(std::string, image_hint)      \
  F(std::string, name)            \
  F(std::string, product_id)      \
  F(int, recipient_count)

#define MW_DETAIL_UNIT_FIELDS(F)     \
  F(std::string, assigned_card_name) \
  F(std::string, serial_id)          \
  F(std::string, state)              \
  F(Argb, state_color)

#define MW_LOOKUP_UNIT_FIELDS(F)     \
  F(std::string, assigned_card_name) \
  F(bool, available)                 \
  F(bool, is_on_card)                \
  F(bool, matches_query)             \
  F(std::string, product_id)         \
  F(bool, selectable)                \
  F(std::string, serial_id)          \
  F(std::string, state)              \
  F(Argb, state_color)

#define MW_LOOKUP_PRODUCT_FIELDS(F) \
  F(int, assigned_count)            \
  F(int, available_count)           \
  F(bool, enabled)                  \
  F(bool, is_on_card)               \
  F(int, matching_unit_count)       \
  F(std::string, name)              \
  F(bool, needs_serial)             \
  F(std::string, product_id)        \
  F(std::vector<LookupUnit>, units)

#define MW_PRODUCT_SUGGESTION_FIELDS(F) \
  F(std::string, label)                 \
  F(std::string, value)

#define MW_DECLARE_ROW_FIELD(type, name) type name{};
#define MW_DECLARE_ROW(Name, FIELDS)              \
  struct Name {                                   \
    FIELDS(MW_DECLARE_ROW_FIELD)                  \
    bool operator==(const Name&) const = default; \
  };

// Nested records first: a row may hold a list of them.
MW_DECLARE_ROW(CardNote, MW_CARD_NOTE_FIELDS)
MW_DECLARE_ROW(ItemSquare, MW_ITEM_SQUARE_FIELDS)
MW_DECLARE_ROW(LookupUnit, MW_LOOKUP_UNIT_FIELDS)
MW_DECLARE_ROW(CardData, MW_CARD_DATA_FIELDS)
MW_DECLARE_ROW(StatusChip, MW_STATUS_CHIP_FIELDS)
MW_DECLARE_ROW(RecipientTile, MW_RECIPIENT_TILE_FIELDS)
MW_DECLARE_ROW(PickerRecipient, MW_PICKER_RECIPIENT_FIELDS)
MW_DECLARE_ROW(ProductTile, MW_PRODUCT_TILE_FIELDS)
MW_DECLARE_ROW(DetailUnit, MW_DETAIL_UNIT_FIELDS)
MW_DECLARE_ROW(LookupProduct, MW_LOOKUP_PRODUCT_FIELDS)
MW_DECLARE_ROW(ProductSuggestion, MW_PRODUCT_SUGGESTION_FIELDS)

#undef MW_DECLARE_ROW
#undef MW_DECLARE_ROW_FIELD

// The field list of each record, for code that walks the fields generically
// (the list model's roles, conversions to QML values and JSON).
template <typename Row>
struct RowFields;

#define MW_VISIT_ROW_FIELD(type, name) visit(#name, &Row::name);
// `Row` inside `each` names the record being walked.
#define MW_ROW_FIELDS_FOR(Name, FIELDS) \
  template <>                           \
  struct RowFields<Name> {              \
    using Row = Name;                   \
    template <typename Visit>           \
    static void each(Visit&& visit) {   \
      FIELDS(MW_VISIT_ROW_FIELD)        \
    }                                   \
  };

MW_ROW_FIELDS_FOR(CardNote, MW_CARD_NOTE_FIELDS)
MW_ROW_FIELDS_FOR(ItemSquare, MW_ITEM_SQUARE_FIELDS)
MW_ROW_FIELDS_FOR(LookupUnit, MW_LOOKUP_UNIT_FIELDS)
MW_ROW_FIELDS_FOR(CardData, MW_CARD_DATA_FIELDS)
MW_ROW_FIELDS_FOR(StatusChip, MW_STATUS_CHIP_FIELDS)
MW_ROW_FIELDS_FOR(RecipientTile, MW_RECIPIENT_TILE_FIELDS)
MW_ROW_FIELDS_FOR(PickerRecipient, MW_PICKER_RECIPIENT_FIELDS)
MW_ROW_FIELDS_FOR(ProductTile, MW_PRODUCT_TILE_FIELDS)
MW_ROW_FIELDS_FOR(DetailUnit, MW_DETAIL_UNIT_FIELDS)
MW_ROW_FIELDS_FOR(LookupProduct, MW_LOOKUP_PRODUCT_FIELDS)
MW_ROW_FIELDS_FOR(ProductSuggestion, MW_PRODUCT_SUGGESTION_FIELDS)

#undef MW_ROW_FIELDS_FOR
#undef MW_VISIT_ROW_FIELD

// A row as the board keeps it and the window's list model holds it: shared
// and immutable, so handing an unchanged row over again costs a pointer.
template <typename Row>
using SharedRow = std::shared_ptr<const Row>;

}  // namespace mw
