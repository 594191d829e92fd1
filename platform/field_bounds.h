#pragma once
// The one table of how long each text the program stores or sends may be,
// shared by the side that writes a field and the side that reads it back.
// A reader refuses a record holding a text past its field's bound (a project
// item, an issue, a comment, a stored row), so a writer that let one through
// would make a record its own next read refuses: a 5,000-byte Rx value saved
// to the project would refuse the recipient's item on every sync after. The
// saves therefore refuse a text past its bound where the user typed it, and
// the readers take their bounds from here. Bounds count UTF-8 bytes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace mw::bounds {

// The two sizes every bound is one of: a key, a name, a field value or a
// title; and an issue's or a comment's body.
inline constexpr std::size_t kTextBytes = 4 * 1024;
inline constexpr std::size_t kBodyBytes = 64 * 1024;

struct FieldBound {
  std::string_view field;  // its name on GitHub or in the store
  std::string_view label;  // how a message names it to the user
  std::size_t max_bytes;
};

// The recipient's project fields, by their names in the project. These are
// the fields the program reads from an item; any other field of the project
// is never read, so a long value there refuses nothing.
inline constexpr FieldBound kTitle{"Title", "Name", kTextBytes};
inline constexpr FieldBound kGithubProfileUrl{"github_profile_url", "GitHub profile URL", kTextBytes};
inline constexpr FieldBound kPurpose{"Purpose", "Purpose", kTextBytes};
inline constexpr FieldBound kRxOd{"Vision Rx - OD", "Rx OD", kTextBytes};
inline constexpr FieldBound kRxOs{"Vision Rx - OS", "Rx OS", kTextBytes};
inline constexpr FieldBound kDiscordUsername{"discord_username", "Discord username", kTextBytes};
inline constexpr FieldBound kDiscordUserId{"discord_user_id", "Discord user id", kTextBytes};
inline constexpr FieldBound kAvatarHash{"avatar_hash", "Avatar hash", kTextBytes};
inline constexpr FieldBound kAvatarGhSha{"avatar_gh_sha", "Avatar file", kTextBytes};
inline constexpr FieldBound kShopifyProfileUrl{"Shopify Profile URL", "Shopify Profile URL", kTextBytes};
inline constexpr FieldBound kProductNames{"product_names", "Product names", kTextBytes};
inline constexpr FieldBound kProductShopifyUrls{"product_shopify_urls", "Product Shopify URLs", kTextBytes};

inline constexpr std::array kProjectFields = {
    kTitle,       kGithubProfileUrl,  kPurpose,       kRxOd,
    kRxOs,        kDiscordUsername,   kDiscordUserId, kAvatarHash,
    kAvatarGhSha, kShopifyProfileUrl, kProductNames,  kProductShopifyUrls,
};

// The item's own id, and the colour name of a single-select field's option.
inline constexpr FieldBound kProjectItemId{"id", "Item id", kTextBytes};
inline constexpr FieldBound kOptionColor{"color", "Colour", kTextBytes};

// A product's name is its "mw-product" issue's title, read back as the name;
// its Shopify address travels in the issue's body.
inline constexpr FieldBound kProductName{"name", "Product name", kTextBytes};
inline constexpr FieldBound kProductShopifyUrl{"shopify_product_url", "Shopify URL", kTextBytes};

// A unit's serial number: its id in the store and in its issue's body.
inline constexpr FieldBound kSerial{"serial_id", "Serial number", kTextBytes};

// An issue as the listings read it, and a comment.
inline constexpr FieldBound kIssueTitle{"title", "Issue title", kTextBytes};
inline constexpr FieldBound kIssueBody{"body", "Issue body", kBodyBytes};
inline constexpr FieldBound kCommentBody{"body", "Comment", kBodyBytes};

// A note is stored as typed and posted as a comment, whose body is the
// note's text with its marker and quoting (format_note_comment): the note's
// comment must fit kCommentBody, and what is stored is at most that.
inline constexpr FieldBound kNoteContent{"content", "Note", kBodyBytes};
inline constexpr FieldBound kNoteAuthor{"author", "Note author", kTextBytes};
inline constexpr FieldBound kNoteDate{"note_date", "Note date", kTextBytes};

// The project field of that name; none for a field the program does not read.
constexpr const FieldBound* project_field(std::string_view name) {
  for (const FieldBound& field : kProjectFields) {
    if (field.field == name) return &field;
  }
  return nullptr;
}

constexpr bool within(const FieldBound& bound, std::string_view text) { return text.size() <= bound.max_bytes; }

// The user's words for a text past its bound: "Rx OD is too long (at most
// 4096 bytes)".
std::string too_long(const FieldBound& bound);

// A text the program makes of several fields, each within its own bound (a
// card's issue title of a name, a product and an order), cut to `bound` at
// a character's start and ended with "…" when it is longer. The cut is the
// same each time, so the title a create sent is the one a later rendering
// compares with.
std::string cut_to(const FieldBound& bound, std::string_view text);

}  // namespace mw::bounds
