// Snapshot of what the board shows for a dozen stored cards: the card rows
// after projection and the start-up archive pass, each mode's board and the
// chip bar, compared with a checked-in JSON file. Set MERROWIN_UPDATE_GOLDEN=1
// to rewrite the file after an intended change.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "app/board/archive.h"
#include "app/board/chips.h"
#include "app/board/filters.h"
#include "app/board/projection.h"
#include "tests/app/projected_cards.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using Json = nlohmann::ordered_json;
// The directory is set by a macro at build time and holds both the input cards and the expected
// output.
const std::filesystem::path kData = MERROWIN_DASHBOARD_DATA;

// A missing key gives no value, but a key that is present must hold a string: a JSON null would
// throw instead of counting as absent.
std::optional<std::string> opt(const nlohmann::json& j, const char* key) {
  return j.contains(key) ? std::optional<std::string>(j.at(key).get<std::string>()) : std::nullopt;
}
std::vector<std::string> list(const nlohmann::json& j, const char* key) {
  return j.value(key, std::vector<std::string>{});
}

// Only card_id and recipient_name are required, and at() throws when either is missing. Other
// top-level fields may be left out of the input, which keeps each stored card down to what it is
// meant to exercise.
CardSnapshot snapshot_from(const nlohmann::json& j) {
  CardSnapshot s{.card_id = j.at("card_id"), .recipient_name = j.at("recipient_name")};
  s.product_names = list(j, "product_names");
  for (const auto& ref : j.value("product_refs", nlohmann::json::array())) {
    s.product_refs.push_back(ProductRef{.product_id = ref.at("product_id"),
                                        .serial_id = opt(ref, "serial_id"),
                                        .product_name = opt(ref, "product_name")});
  }
  for (const auto& note : j.value("notes", nlohmann::json::array())) {
    s.notes.push_back(Note{.note_date = note.at("note_date"), .content = note.at("content")});
  }
  s.recipient_product_names = list(j, "recipient_product_names");
  s.recipient_product_shopify_urls = list(j, "recipient_product_shopify_urls");
  s.discord_username = opt(j, "discord_username");
  s.discord_user_id = opt(j, "discord_user_id");
  s.shopify_customer_id = opt(j, "shopify_customer_id");
  s.shopify_order_id = opt(j, "shopify_order_id");
  s.email = opt(j, "email");
  s.shipment_status = opt(j, "shipment_status");
  s.shipment_status_date = opt(j, "shipment_status_date");
  s.unassigned_customer_name = opt(j, "unassigned_customer_name");
  s.purpose = opt(j, "purpose");
  s.purpose_color = opt(j, "purpose_color");
  s.vision_rx_od = opt(j, "vision_rx_od");
  s.vision_rx_os = opt(j, "vision_rx_os");
  // The input holds whole seconds since the epoch. Without the key the field stays unset, which
  // card_json later writes as null.
  if (j.contains("last_updated_at")) {
    s.last_updated_at = std::chrono::sys_seconds{std::chrono::seconds{j.at("last_updated_at").get<std::int64_t>()}};
  }
  s.partial_data = j.value("partial_data", false);
  s.is_unassigned = j.value("is_unassigned", false);
  return s;
}

// Writes an absent value as null, so the golden file tells it apart from an empty string.
Json opt_json(std::optional<std::string_view> value) { return value ? Json(*value) : Json(nullptr); }

// Flattens a card row into JSON. The ordered type keeps keys in the order written here, so moving
// a field changes the output text even when no value changes.
Json card_json(const CardViewModel& vm) {
  Json refs = Json::array();
  for (const BoardProductRef& ref : vm.product_refs) {
    refs.push_back(Json{{"product_id", ref.product_id()},
                        {"serial_id", opt_json(ref.serial_id)},
                        {"product_name", opt_json(ref.product_name())}});
  }
  Json notes = Json::array();
  for (const NoteRow note : vm.notes) {
    notes.push_back(Json{{"date", note.date()},
                         {"content", note.content()},
                         {"author", note.author()},
                         {"relative_time", note.relative_time()}});
  }
  // Enums are written as their numbers. Reordering the enumerators of the warning, refresh or
  // archive state therefore changes the golden file although the board behaves the same.
  return Json{
      {"recipient_id", vm.recipient_id()},
      {"recipient_name", vm.recipient_name},
      {"status", vm.status},
      {"status_date", opt_json(vm.status_date())},
      {"product_names", vm.product_names.list()},
      {"product_refs", refs},
      {"warning", static_cast<int>(vm.warning)},
      {"refresh_status", static_cast<int>(vm.refresh_status)},
      {"is_stale", vm.is_stale},
      {"last_updated_at", vm.last_updated_at ? Json(vm.last_updated_at->time_since_epoch().count()) : Json(nullptr)},
      {"archive_state", static_cast<int>(vm.archive_state)},
      {"discord_user_id", opt_json(vm.discord_user_id())},
      {"contact_secondary", vm.contact_secondary()},
      {"recipient_initial", vm.recipient_initial()},
      {"shopify_customer_url", opt_json(vm.shopify_customer_url())},
      {"shopify_order_url", opt_json(vm.shopify_order_url())},
      {"github_issue_url", opt_json(vm.github_issue_url())},
      {"email", opt_json(vm.email())},
      {"package_id", vm.package_id},
      {"active_item_id", vm.active_item_id()},
      {"is_unassigned", vm.is_unassigned},
      {"unassigned_customer_name", vm.unassigned_customer_name()},
      {"purpose_color", opt_json(vm.purpose_color())},
      {"purpose_label", opt_json(vm.purpose_label())},
      {"vision_rx_od", opt_json(vm.extras().vision_rx_od)},
      {"vision_rx_os", opt_json(vm.extras().vision_rx_os)},
      {"recipient_product_names", vm.extras().recipient_product_names},
      {"product_shopify_urls", vm.extras().product_shopify_urls},
      {"discord_username", opt_json(vm.discord_username())},
      {"avatar_path", opt_json(vm.avatar_path())},
      {"item_status_label", item_status_of(vm).label},
      {"item_status_date", item_status_of(vm).date},
      {"item_status_products", item_status_of(vm).products},
      {"has_unassigned_units", vm.has_unassigned_units},
      {"partial_return_warning", vm.partial_return_warning},
      {"notes", notes},
  };
}

// Writes package ids in place of row indices, so the file shows which cards appear and in what
// order. The indices are only valid for the list the board was computed from, so pass that same
// list as cards.
Json board_json(const Board& board, std::span<const CardViewModel> cards) {
  Json shown = Json::array();
  for (std::size_t i : board.cards) shown.push_back(cards[i].package_id);
  Json tiles = Json::array();
  for (std::size_t i : board.tile_rows) tiles.push_back(cards[i].package_id);
  // Indexed by the enum's number, so the names must follow the order of BoardShape. A new shape
  // needs an entry here or the lookup runs past the end.
  static constexpr const char* kShapes[] = {"list", "grid", "tile"};
  return Json{{"shape", kShapes[static_cast<int>(board.shape)]},
              {"cards", shown},
              {"tile_rows", tiles},
              {"hidden_archived", board.hidden_archived}};
}

TEST(DashboardGolden, CardRowsBoardsAndChips) {
  const auto input = nlohmann::json::parse(test::read_text(kData / "card_snapshots.json"));
  std::vector<CardSnapshot> snapshots;
  for (const auto& j : input) snapshots.push_back(snapshot_from(j));
  // Stops the test if the input gains or loses a card, before a shorter or longer board could be
  // written out as the new golden file.
  ASSERT_EQ(snapshots.size(), 12u);

  // A fixed time keeps relative note times, staleness and the archive pass the same on every run.
  const std::chrono::sys_seconds now{std::chrono::seconds{1709640000}};
  // Stands in for the avatar cache without touching the disk: any id gets a path, but only the
  // file for id 111 is reported to exist.
  const AvatarFiles avatars{
      .cache_path = [](std::string_view id) { return std::filesystem::path("/avatars") / (std::string(id) + ".png"); },
      .exists = [](const std::filesystem::path& p) { return p == "/avatars/111.png"; },
  };
  std::vector<CardViewModel> cards = test::project_board_cards(snapshots, "harbrook-shop", now, avatars);
  ArchiveStore store;
  // Keys are built in card order and the states are applied back by position, so cards must not be
  // reordered or filtered between the two loops.
  std::vector<CardKeyStatus> keys;
  for (const CardViewModel& vm : cards) keys.push_back({vm.recipient_name, vm.status});
  const auto states = store.evaluate_at_startup(keys, now);
  // Has to happen before the rows and boards are written, since both depend on the archive state.
  for (std::size_t i = 0; i < cards.size(); ++i) cards[i].archive_state = states[i];

  Json doc;
  doc["cards"] = Json::array();
  for (const CardViewModel& vm : cards) doc["cards"].push_back(card_json(vm));

  DiscoveryState discovery;
  for (int tab = 0; tab < 4; ++tab) {
    discovery.select_tab(tab);
    // Without this the option modes would come out as plain lists and the grid would go
    // unrecorded.
    if (is_option_mode(discovery.mode())) discovery.current_mut().tile_selected = false;
    doc["boards"][std::string(mode_name(discovery.mode()))] = board_json(compute_board(cards, discovery), cards);
  }
  // Goes back to the first tab before searching, because search text belongs to the mode it was
  // typed in. This state is also the one the chip bar is computed from below.
  discovery.select_tab(0);
  discovery.set_search_text("head");
  doc["boards"]["search head"] = board_json(compute_board(cards, discovery), cards);

  std::vector<ChipCard> chip_cards;
  // Cuts each card down to what the chip bar needs. A card without a purpose gets an empty label,
  // and one without a purpose colour gets white.
  for (const CardViewModel& vm : cards) {
    chip_cards.push_back({.status = vm.status,
                          .archive_state = vm.archive_state,
                          .purpose_label = vm.purpose_label() ? std::string_view(*vm.purpose_label()) : "",
                          .purpose_color = parse_hex_color(vm.purpose_color().value_or("#ffffff")),
                          .has_unassigned_units = vm.has_unassigned_units});
  }
  doc["chips"] = Json::array();
  for (const Chip& chip : status_chips(chip_cards, discovery.current())) {
    // The mask drops the alpha byte. The width of 6 is only a minimum, so an opaque 0xff102030
    // would otherwise print as eight digits instead of #102030.
    doc["chips"].push_back(Json{{"label", chip.label},
                                {"count", chip.count},
                                {"selected", chip.selected},
                                {"color", fmt::format("#{:06x}", chip.color.argb() & 0xffffffu)}});
  }

  // The comparison is on text, so the indent of 2 and the final newline must match the file
  // exactly.
  const std::string actual = doc.dump(2) + "\n";
  const auto golden = kData / "card_rows.json";
  // Writing comes before the read below, so an update run compares against what it has just
  // written. Only the variable's presence is tested: setting it to 0 also rewrites the file.
  if (std::getenv("MERROWIN_UPDATE_GOLDEN")) test::write_text(golden, actual);
  EXPECT_EQ(actual, test::read_text(golden)) << "rerun with MERROWIN_UPDATE_GOLDEN=1 after an intended change";
}

}  // namespace
}  // namespace mw
