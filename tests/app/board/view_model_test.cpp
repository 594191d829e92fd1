// Relative times, the timestamp reader, the defaults of a new view model and
// how a card keeps its texts: shared, in a block, or back to back.
#include "app/board/view_model.h"
#include "tests/app/board/card_factory.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <thread>
#include <tuple>
#include <utility>

namespace mw {
namespace {

// 2024-03-05T12:00:00Z
constexpr std::int64_t kNow = 1709640000;

TEST(RelativeTime, CountsBackFromNow) {
  const struct {
    const char* stamp;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"yesterday", "yesterday"},
      {"2024-03-05T11:59:30", "just now"},
      {"2024-03-06T08:00:00", "just now"},  // in the future
      {"2024-03-05T11:01:00", "59m ago"},
      {"2024-03-05T11:55:00Z", "5m ago"},
      {"2024-03-05T11:00:00", "1h ago"},
      {"2024-03-04", "1d ago"},
      {"2024-02-26T12:00:00", "1w ago"},
      {"2024-02-04T12:00:00", "1mo ago"},
      {"2023-03-07T12:00:00", "12mo ago"},
      {"2023-03-06T12:00:00", "2023-03-06T12:00:00"},  // a whole year: the text itself
  };
  for (const auto& c : cases) EXPECT_EQ(relative_time(c.stamp, kNow), c.expected) << c.stamp;
}

// Notes carry the day alone: their age is whole days, however late today is.
TEST(RelativeTime, ADateAloneIsAgedInWholeDays) {
  constexpr std::int64_t kJustAfterMidnight = 1709596830;  // 2024-03-05T00:00:30Z
  constexpr std::int64_t kLastSecond = 1709683199;         // 2024-03-05T23:59:59Z
  const struct {
    const char* stamp;
    std::int64_t now;
    const char* expected;
  } cases[] = {
      {"2024-03-05", kJustAfterMidnight, "today"},
      {"2024-03-05", kNow, "today"},
      {"2024-03-05", kLastSecond, "today"},
      {"2024-03-05T14:07", kNow, "today"},  // too short for its time to be read
      {"2024-03-06", kNow, "today"},        // a later day
      {"2024-03-04", kJustAfterMidnight, "1d ago"},
      {"2024-03-04", kLastSecond, "1d ago"},
      {"2024-02-28", kLastSecond, "6d ago"},
      {"2024-02-27", kJustAfterMidnight, "1w ago"},
      {"2024-02-05", kNow, "4w ago"},
      {"2024-02-04", kNow, "1mo ago"},
      {"2023-03-07", kLastSecond, "12mo ago"},
      {"2023-03-06", kJustAfterMidnight, "2023-03-06"},  // a whole year: the text itself
  };
  for (const auto& c : cases) EXPECT_EQ(relative_time(c.stamp, c.now), c.expected) << c.stamp << " at " << c.now;
}

TEST(ParseTimestamp, ReadsDatesAndTimesAsUtc) {
  const struct {
    const char* text;
    std::optional<std::int64_t> secs;
  } cases[] = {
      {"1970-01-01", 0},
      {"1970-01-01T00:00:01Z", 1},
      {"2000-03-01", 951868800},
      {"1969-12-31", -86400},
      {"2024-03-05T14:07", 1709596800},  // 16 bytes: the date alone
      {"2024-03-05 14:07:09", 1709647629},
      {"2024-03-05T14:07:09+02:00", 1709647629},
      {"2024-02-31", 1709337600},  // lands on 2 March
      {"2024/03/05", std::nullopt},
      {"2024-13-01", std::nullopt},
      {"2024-03-00", std::nullopt},
      {"2024-03-05T25:00:00", std::nullopt},
      {"2024-3-5", std::nullopt},
      {"2024-03-0\xC3\xA9", std::nullopt},  // a character across the day's bytes
      {"2024-03-05T14:07:xx", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_timestamp_secs(c.text), c.secs) << c.text;
}

TEST(DaysFromCivil, CountsDaysAcrossEras) {
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(1600, 2, 29), -135081);
}

// A card's lines keep each note's texts apart and in order, by index and
// in a loop, and a copy holds its own.
TEST(NoteRows, KeepEachLineInOrder) {
  const std::vector<Note> notes = {
      {.note_date = "2024-03-05T11:00:00", .content = "Boxed", .author = "octo"},
      {.note_date = "2024-03-04", .content = "", .author = "Zoë"},
      {.note_date = "", .content = "a longer note that no short string holds"},
  };
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> expected = {
      {"2024-03-05T11:00:00", "octo", "Boxed", "1h ago"},
      {"2024-03-04", "Zoë", "", "1d ago"},
      {"", "You", "a longer note that no short string holds", ""},
  };
  const auto lines = [](const NoteRows& rows) {
    std::vector<std::tuple<std::string, std::string, std::string, std::string>> out;
    for (const NoteRow row : rows) out.emplace_back(row.date(), row.author(), row.content(), row.relative_time());
    return out;
  };
  auto rows = std::make_unique<NoteRows>(notes, kNow);
  ASSERT_EQ(rows->size(), 3u);
  EXPECT_EQ(lines(*rows), expected);
  EXPECT_EQ((*rows)[1].author(), "Zoë");
  const NoteRows copy = *rows;
  NoteRows assigned;
  assigned = copy;
  rows.reset();
  EXPECT_EQ(lines(copy), expected);
  EXPECT_EQ(assigned, copy);

  const NoteRows none({}, kNow);
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none.begin(), none.end());
  EXPECT_EQ(none, NoteRows());
}

TEST(NoteRows, AuthorFallsBackToYou) {
  for (const std::optional<std::string>& author : {std::optional<std::string>{}, std::optional<std::string>{""}}) {
    const NoteRows rows({Note{.note_date = "2024-03-05", .content = "Boxed", .author = author}}, kNow);
    EXPECT_EQ(rows[0].author(), "You");
  }
}

// Lines tell their age from the moment they were made: lines of the same
// notes made at moments telling the same age are the same lines, to the
// card's fingerprint too; a different age, texts split otherwise or another
// line are not.
TEST(NoteRows, EqualWhileTellingTheSameAge) {
  const Note boxed{.note_date = "2024-03-05T11:00:00", .content = "Boxed", .author = "octo"};
  const Note older{.note_date = "2024-03-01", .content = "Packed", .author = "octo"};
  const NoteRows rows({boxed, older}, kNow);
  const struct {
    NoteRows other;
    bool equal;
  } cases[] = {
      {NoteRows({boxed, older}, kNow + 59), true},  // still "1h ago" and "4d ago"
      {NoteRows({boxed, older}, kNow + 3600), false},
      {NoteRows({{.note_date = boxed.note_date, .content = "Boxed", .author = "oct"}, older}, kNow), false},
      {NoteRows({{.note_date = boxed.note_date, .content = "oBoxed", .author = "oct"}, older}, kNow), false},
      {NoteRows({boxed}, kNow), false},
      {NoteRows({older, boxed}, kNow), false},
  };
  CardViewModel card = test::make_card("A", "A", "Preparing", std::nullopt, {});
  card.notes = rows;
  for (const auto& c : cases) {
    const std::string what = c.other.empty() ? "" : std::string(c.other[0].author()) + c.other[0].relative_time();
    EXPECT_EQ(rows == c.other, c.equal) << what;
    CardViewModel other = card;
    other.notes = c.other;
    EXPECT_EQ(card_fingerprint(card) == card_fingerprint(other), c.equal) << what;
  }
}

TEST(CardViewModel, NewHasDefaults) {
  const CardViewModel vm = test::make_card("c1", "Anna", "Packing", std::nullopt, {"Headset"});
  EXPECT_EQ(vm.recipient_id(), "c1");
  EXPECT_EQ(vm.product_names.list(), std::vector<std::string>{"Headset"});
  EXPECT_EQ(vm.contact_secondary(), "No contact info");
  EXPECT_EQ(vm.recipient_initial(), "A");
  EXPECT_EQ(vm.warning, CardWarning::None);
  EXPECT_EQ(vm.refresh_status, RefreshStatus::Idle);
  EXPECT_EQ(vm.archive_state, ArchiveState::Active);
  EXPECT_FALSE(vm.is_stale || vm.is_unassigned || vm.has_unassigned_units || vm.partial_return_warning);
  EXPECT_TRUE(vm.package_id.empty() && vm.notes.empty() && !vm.last_updated_at);
}

// Cards that pack one product hold one copy of its id and name, and give
// back the reference they were given; a name absent or told otherwise is
// another product.
TEST(BoardProductRef, SharesTheProductAndKeepsTheReference) {
  const ProductRef lens{.product_id = "p-1", .serial_id = "SN-1", .product_name = "Lens"};
  const BoardProductRef first(lens), second(ProductRef{.product_id = "p-1", .product_name = "Lens"});
  EXPECT_EQ(first.product.value, second.product.value);
  EXPECT_EQ(first.plain(), lens);
  EXPECT_EQ(second.plain(), (ProductRef{.product_id = "p-1", .product_name = "Lens"}));
  for (const ProductRef& other : {ProductRef{.product_id = "p-1"}, ProductRef{.product_id = "p-1", .product_name = ""},
                                  ProductRef{.product_id = "p-1L", .product_name = "ens"}}) {
    const BoardProductRef ref(other);
    EXPECT_NE(ref.product.value, first.product.value) << other.product_id;
    EXPECT_EQ(ref.plain(), other);
  }
  EXPECT_EQ(BoardProductRef().product_id(), "");
}

// Cards made on one thread that list the same names hold one copy of them;
// names split otherwise are another list, and lists made on another thread
// are their own copy but equal.
TEST(ProductNames, SharedByCardsWithTheSameList) {
  const ProductNames first(std::vector<std::string>{"Headset", "Strap"}), second{"Headset", "Strap"};
  EXPECT_EQ(&first.list(), &second.list());
  EXPECT_EQ(first.list(), (std::vector<std::string>{"Headset", "Strap"}));
  const ProductNames joined{"HeadsetStrap"}, split{"Headset", "Str", "ap"};
  EXPECT_NE(joined, first);
  EXPECT_NE(split, first);
  EXPECT_NE(&split.list(), &first.list());

  ProductNames elsewhere;
  std::thread([&] { elsewhere = ProductNames{"Headset", "Strap"}; }).join();
  EXPECT_NE(&elsewhere.list(), &first.list());
  EXPECT_EQ(elsewhere, first);

  EXPECT_TRUE(ProductNames(std::vector<std::string>{}).empty());
  EXPECT_EQ(ProductNames(std::vector<std::string>{}), ProductNames());
}

// The optional texts read back as set, whatever was set before them and in
// whichever order; absent and empty stay apart, and cards that end with the
// same texts are equal and print alike.
TEST(CardTexts, ReadBackAsSetInAnyOrder) {
  using Texts = std::array<std::optional<std::string>, CardTexts::kFieldCount>;
  const auto read = [](const CardTexts& texts) {
    Texts out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (const auto text = texts.get(static_cast<CardTexts::Field>(i))) out[i] = std::string(*text);
    }
    return out;
  };
  const std::vector<std::pair<CardTexts::Field, std::optional<std::string>>> steps = {
      {CardTexts::Email, "ann@example.com"},
      {CardTexts::StatusDate, ""},
      {CardTexts::AvatarPath, "/cache/avatars/81234.png"},
      {CardTexts::DiscordUserId, "81234"},
      {CardTexts::Email, "a@b"},  // shorter, between two set texts
      {CardTexts::StatusDate, "2024-03-05"},
      {CardTexts::DiscordUsername, ""},
      {CardTexts::DiscordUserId, std::nullopt},
      {CardTexts::Email, "a much longer address@example.com"},
  };
  CardTexts texts;
  Texts expected;
  for (const auto& [field, text] : steps) {
    texts.set(field, text);
    expected[field] = text;
    EXPECT_EQ(read(texts), expected) << int{field};
  }
  CardTexts backwards;
  for (std::size_t i = expected.size(); i-- > 0;) backwards.set(static_cast<CardTexts::Field>(i), expected[i]);
  EXPECT_EQ(backwards, texts);
  std::array<std::optional<std::string_view>, CardTexts::kFieldCount> at_once;
  for (std::size_t i = 0; i < at_once.size(); ++i) at_once[i] = expected[i];
  EXPECT_EQ(CardTexts(at_once), texts);

  CardViewModel card, other;
  card.texts = texts;
  other.texts = backwards;
  EXPECT_EQ(card_fingerprint(card), card_fingerprint(other));
  test::set_discord_username(other, std::nullopt);
  EXPECT_NE(other, card);
  EXPECT_NE(card_fingerprint(other), card_fingerprint(card));
}

// Cards of one Purpose share one copy of it; a card without one holds none.
// The label and colour are told apart, and absent from empty.
TEST(CardViewModel, SharesThePurposeAndHoldsNoneWithoutOne) {
  CardViewModel first, second;
  first.set_purpose("Research", "#4a7cff");
  second.set_purpose("Research", "#4a7cff");
  EXPECT_EQ(first.purpose.value, second.purpose.value);
  EXPECT_EQ(first.purpose_label(), "Research");
  EXPECT_EQ(first.purpose_color(), "#4a7cff");
  for (const auto& [label, color] : std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>>{
           {"Research#", "4a7cff"}, {"Research", std::nullopt}, {"", "#4a7cff"}, {std::nullopt, "#4a7cff"}}) {
    CardViewModel other;
    other.set_purpose(label, color);
    EXPECT_NE(other.purpose.value, first.purpose.value);
    EXPECT_EQ(other.purpose_label(), label);
    EXPECT_EQ(other.purpose_color(), color);
  }
  first.set_purpose(std::nullopt, std::nullopt);
  EXPECT_FALSE(first.purpose.value);
  EXPECT_EQ(first, CardViewModel{});
}

// A card's extras are copied on write: a copy keeps what it had, and a card
// whose extras all become empty holds no block and equals one that never had any.
TEST(CardViewModel, ExtrasAreCopiedOnWriteAndDroppedWhenEmpty) {
  CardViewModel card;
  test::set_unassigned_customer_name(card, "Cust A");
  card.set_active_item_id("S-1");
  const CardViewModel copy = card;
  card.set_active_item_id("S-2");
  EXPECT_EQ(copy.active_item_id(), "S-1");
  EXPECT_EQ(card.active_item_id(), "S-2");
  EXPECT_EQ(card.unassigned_customer_name(), "Cust A");
  test::set_unassigned_customer_name(card, "");
  card.set_active_item_id("");
  EXPECT_FALSE(card.extras_block.value);
  EXPECT_EQ(card, CardViewModel{});
  EXPECT_EQ(card_fingerprint(card), card_fingerprint(CardViewModel{}));
}

}  // namespace
}  // namespace mw
