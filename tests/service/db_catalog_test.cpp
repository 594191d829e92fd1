// Recipients, products and serial units: the upserts' keep-or-replace rules
// and the lookups' matching and order.

#include <gtest/gtest.h>

#include <thread>

#include "service/db/repository.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using test::Rows;
using Catalog = test::DbTest;

// Stores one id several times, from a row with these fields filled down to one with just its id,
// and compares the whole Recipient after each write. A column wrongly kept or wrongly cleared
// therefore shows up even if no line names it.
TEST_F(Catalog, RecipientUpsertKeepsFoundIdsAndReplacesTheRest) {
  const Recipient full{.recipient_id = "r1",
                       .github_item_id = "PVTI_1",
                       .purpose = "Research",
                       .purpose_color = "BLUE",
                       .vision_rx_od = "-1.25",
                       .vision_rx_os = "-1.00",
                       .product_names = "A,B",
                       .product_shopify_urls = "u1,u2",
                       .discord_username = "ada",
                       .discord_user_id = "123",
                       .avatar_hash = "h",
                       .avatar_gh_sha = "sha"};
  ASSERT_TRUE(repo->upsert_recipient(full));
  EXPECT_EQ(repo->get_recipient("r1").value(), full);
  // Read through SQL because the Recipient above sets neither column: a new row starts at version
  // 1 with no customer id.
  EXPECT_EQ(rows("SELECT version, shopify_customer_id FROM recipients"), (Rows{{"1", "NULL"}}));

  // Absent Discord id and avatar hashes keep the stored ones; absent name and
  // purpose clear theirs.
  ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "r1"}));
  // The whole struct is compared, so the vision values and both product lists must be back at
  // their defaults too, not just the name and purpose.
  EXPECT_EQ(repo->get_recipient("r1").value(),
            (Recipient{.recipient_id = "r1", .discord_user_id = "123", .avatar_hash = "h", .avatar_gh_sha = "sha"}));
  // The keep rule covers an absent id alone; one that is given replaces the stored one, here 123
  // by 456.
  ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "r1", .discord_user_id = "456"}));
  EXPECT_EQ(repo->get_recipient("r1").value()->discord_user_id, "456");

  // The setters store exactly what they are given.
  ASSERT_TRUE(repo->set_recipient_avatar_hash("r1", std::nullopt));
  ASSERT_TRUE(repo->set_recipient_avatar_gh_sha("r1", "sha2"));
  // Clearing the id takes this setter, since an upsert with an absent id keeps what is stored.
  ASSERT_TRUE(repo->set_recipient_discord_user_id("r1", std::nullopt));
  // An update that matches no row still counts as success and must not create the recipient; the
  // last check of this test reads "nobody" back as absent.
  ASSERT_TRUE(repo->set_recipient_discord_user_id("nobody", "1"));
  // The outer value() unwraps the database result, the inner one the optional row: an unknown id
  // is a successful read that holds nullopt, not an error.
  auto r = repo->get_recipient("r1").value().value();
  EXPECT_EQ(r.avatar_hash, std::nullopt);
  EXPECT_EQ(r.avatar_gh_sha, "sha2");
  EXPECT_EQ(r.discord_user_id, std::nullopt);
  EXPECT_EQ(repo->get_recipient("nobody").value(), std::nullopt);
}

TEST_F(Catalog, RecipientsInByteOrderWithNullListsEmpty) {
  // alice goes in first, so neither insertion order nor a case-blind sort would give the expected
  // list: byte order puts 'Z' (0x5A) before 'a' (0x61). The other columns stay NULL, which reads
  // back as an empty text for product_names but as nullopt for purpose.
  exec("INSERT INTO recipients (recipient_id) VALUES ('alice'), ('Zed')");
  auto all = repo->list_recipients().value();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].recipient_id, "Zed");
  EXPECT_EQ(all[1].recipient_id, "alice");
  EXPECT_EQ(all[1].product_names, "");
  EXPECT_EQ(all[1].purpose, std::nullopt);
}

TEST_F(Catalog, DiscordIdsOfTheRecipientsThatHaveOne) {
  // An empty id counts as none, just as NULL does, so both c and d drop out. b is inserted before
  // a to show that the pairs come back ordered by recipient id.
  exec("INSERT INTO recipients (recipient_id, discord_user_id) VALUES ('b', '2'), ('a', '1'), ('c', NULL), ('d', '')");
  EXPECT_EQ(repo->recipient_discord_ids().value(),
            (std::vector<std::pair<std::string, std::string>>{{"a", "1"}, {"b", "2"}}));
}

TEST_F(Catalog, ProductUpsertReplacesTheWholeRowAndKeepsUnits) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p1", .name = "Widget", .github_issue_number = 17}));
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "A1", .product_id = "p1", .state = "Available"}));
  // Puts values into two columns that the Product writes here do not set, so the next upsert has
  // something to reset: is_serializable must return to 1 and github_issue_id to NULL.
  exec("UPDATE products SET github_issue_id = 'I_1', is_serializable = 0");
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p1", .name = "Widget 2", .image_url = "img"}));
  // The second Product names no issue number, so the 17 stored first is gone: unlike a recipient's
  // Discord id, an absent product field clears its column.
  EXPECT_EQ(repo->get_product("p1").value(), (Product{.product_id = "p1", .name = "Widget 2", .image_url = "img"}));
  EXPECT_EQ(rows("SELECT is_serializable, github_issue_id FROM products"), (Rows{{"1", "NULL"}}));
  // Rewriting the product must not cost it its units: A1, stored before the second upsert, is
  // still listed under p1.
  EXPECT_EQ(repo->serials_for_product("p1").value().size(), 1u);

  ASSERT_TRUE(repo->set_product_issue_number("p1", 9));
  EXPECT_EQ(repo->get_product("p1").value()->github_issue_number, 9);
  EXPECT_EQ(repo->get_product("p9").value(), std::nullopt);
}

// The issue and image workers each write their own column, so whichever
// finishes last keeps what the other stored; only a whole-row write (the user
// saving the product) replaces every column.
TEST_F(Catalog, ProductColumnWritesKeepTheOtherColumns) {
  struct Case {
    std::string name;
    std::vector<char> order;  // r: row write, i: issue number, m: image address
    Rows expected;
  };
  // Steps run from left to right. In "row write between", i stores 31, r renames the product and
  // clears the number to NULL, then m adds the image to what r left. With r last, both columns end
  // up NULL.
  const std::vector<Case> cases = {
      {"issue then image", {'i', 'm'}, Rows{{"Widget", "31", "img"}}},
      {"image then issue", {'m', 'i'}, Rows{{"Widget", "31", "img"}}},
      {"row write between", {'i', 'r', 'm'}, Rows{{"Renamed", "NULL", "img"}}},
      {"row write last", {'i', 'm', 'r'}, Rows{{"Renamed", "NULL", "NULL"}}},
  };
  for (const Case& c : cases) {
    // Starts each case afresh: the whole-row write clears the number and image that the case
    // before left in p1. Without it, a step that wrote nothing could pass on old values.
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p1", .name = "Widget"}));
    for (const char step : c.order) {
      const DbResult<void> written = step == 'r' ? repo->upsert_product(Product{.product_id = "p1", .name = "Renamed"})
                                     : step == 'i' ? repo->set_product_issue_number("p1", 31)
                                                   : repo->set_product_image_url("p1", "img");
      ASSERT_TRUE(written) << c.name;
    }
    EXPECT_EQ(rows("SELECT name, IFNULL(github_issue_number,'NULL'), IFNULL(image_url,'NULL') FROM products"),
              c.expected)
        << c.name;
  }
  // Racing threads: both columns survive every interleaving.
  for (int round = 0; round < 20; ++round) {
    // Clears both columns again, and the values written below carry the round number, so a lost
    // write shows as NULL and cannot be hidden by an earlier round.
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p1", .name = "Widget"}));
    // The result is dropped inside the thread; a failed write is caught by the row comparison
    // after the joins.
    std::thread issue([&] { (void)repo->set_product_issue_number("p1", round); });
    std::thread image([&] { (void)repo->set_product_image_url("p1", "img" + std::to_string(round)); });
    // Both joins must come before the read, which expects both writes, and before the loop goes
    // on, because the threads hold round by reference.
    issue.join();
    image.join();
    EXPECT_EQ(rows("SELECT github_issue_number, image_url FROM products"),
              (Rows{{std::to_string(round), "img" + std::to_string(round)}}));
  }
  ASSERT_TRUE(repo->set_product_image_url("p9", "img"));  // no such product: nothing written
  EXPECT_EQ(repo->get_product("p9").value(), std::nullopt);
}

TEST_F(Catalog, ProductsByNameAndCaseInsensitiveLookup) {
  add_product("p1", "Widget Pro");
  add_product("p2", "Widget");
  add_product("p3", "Ärmel");
  add_product("p4", "apple");
  std::vector<std::string> names;
  const auto products = repo->list_products().value();
  for (const auto& p : products) names.push_back(p.name);
  // Byte order again: "Widget" comes before the longer "Widget Pro", capitals before 'a', and
  // "Ärmel" last because its first UTF-8 byte is above the ASCII range.
  EXPECT_EQ(names, (std::vector<std::string>{"Widget", "Widget Pro", "apple", "Ärmel"}));

  // Case is ignored but the whole name must match, so "widget" finds p2 and not "Widget Pro", and
  // "Widg" finds nothing.
  EXPECT_EQ(repo->find_product_by_name("widget").value()->product_id, "p2");
  // Case folding stops at ASCII: 'ä' and 'Ä' are different letters to this lookup, so a non-ASCII
  // name must be given exactly.
  EXPECT_EQ(repo->find_product_by_name("ärmel").value(), std::nullopt);
  EXPECT_EQ(repo->find_product_by_name("Ärmel").value()->product_id, "p3");
  EXPECT_EQ(repo->find_product_by_name("Widg").value(), std::nullopt);
}

// p1's units are assigned to a card and p2 has a unit with the same serial A. Deleting p1 has to
// remove its assigned units as well, yet pick them by product and not by serial, so that p2's A
// stays.
TEST_F(Catalog, DeleteProductTakesItsUnitsFirst) {
  add_card("c1");
  add_product("p1", "P");
  add_product("p2", "Q");
  for (const char* serial : {"A", "B"}) {
    ASSERT_TRUE(repo->upsert_serial_instance(
        {.serial_id = serial, .product_id = "p1", .state = "Assigned", .assigned_card_id = "c1"}));
  }
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "A", .product_id = "p2", .state = "Available"}));
  ASSERT_TRUE(repo->delete_product("p1"));
  // Deleting an unknown product succeeds and changes nothing.
  ASSERT_TRUE(repo->delete_product("nothing"));
  EXPECT_EQ(rows("SELECT serial_id, product_id FROM serial_instances"), (Rows{{"A", "p2"}}));
  EXPECT_EQ(rows("SELECT product_id FROM products"), (Rows{{"p2"}}));
}

TEST_F(Catalog, UnitUpsertNeverTakesAnAssignmentAway) {
  add_card("c1");
  add_card("c2");
  add_product("p1", "P");
  ASSERT_TRUE(repo->upsert_serial_instance(
      {.serial_id = "S", .product_id = "p1", .state = "Assigned", .assigned_card_id = "c1", .assigned_at = "100"}));
  // S already has a card, so the state, card and time given here are all ignored. The issue number
  // is taken because that column was still empty.
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "S",
                                            .product_id = "p1",
                                            .state = "Available",
                                            .assigned_card_id = "c2",
                                            .assigned_at = "200",
                                            .github_issue_number = 5}));
  // A unit stored without an issue number takes the one read, and keeps it.
  const SerialInstance kept{.serial_id = "S",
                            .product_id = "p1",
                            .state = "Assigned",
                            .assigned_card_id = "c1",
                            .assigned_at = "100",
                            .github_issue_number = 5};
  EXPECT_EQ(repo->get_serial_instance("S").value(), kept);
  // An issue number once stored wins over a later one: 5 stays and 9 is dropped. The state left
  // out here does not blank the stored one either.
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "S", .product_id = "p1", .github_issue_number = 9}));
  EXPECT_EQ(repo->get_serial_instance("S").value(), kept);

  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "T", .product_id = "p1", .state = "Available"}));
  // T has no card yet, so it takes c2 and the time 300. The state is not taken along: it stays
  // "Available" although "Processing" was given, so changing a stored unit's state needs
  // set_serial_state.
  ASSERT_TRUE(repo->upsert_serial_instance(
      {.serial_id = "T", .product_id = "p1", .state = "Processing", .assigned_card_id = "c2", .assigned_at = "300"}));
  EXPECT_EQ(
      repo->get_serial_instance("T").value(),
      (SerialInstance{
          .serial_id = "T", .product_id = "p1", .state = "Available", .assigned_card_id = "c2", .assigned_at = "300"}));
}

// Two products may each have a unit S: a write names the pair and leaves the
// other product's unit as it was.
TEST_F(Catalog, UnitWritesNameTheProductAndTheSerial) {
  add_card("c1");
  add_product("p1", "P");
  add_product("p2", "Q");
  for (const char* product : {"p1", "p2"}) {
    ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "S", .product_id = product, .state = "Available"}));
  }
  // Reads both rows afresh at each call, p1 first, so one comparison shows the change to the named
  // unit and that its namesake is untouched.
  const auto units = [&] {
    return rows(
        "SELECT product_id, state, assigned_card_id, assigned_at, github_issue_number FROM serial_instances "
        "ORDER BY product_id");
  };
  ASSERT_TRUE(repo->set_serial_state("p1", "S", "Assigned", "c1", "1700000000"));
  ASSERT_TRUE(repo->set_serial_issue_number("p2", "S", 12));
  EXPECT_EQ(units(), (Rows{{"p1", "Assigned", "c1", "1700000000", "NULL"}, {"p2", "Available", "NULL", "NULL", "12"}}));
  EXPECT_EQ(repo->serials_for_card("c1").value().size(), 1u);

  // A card id that is not in the store is refused by the foreign key, and SQLite's own message
  // reaches the caller.
  EXPECT_EQ(repo->set_serial_state("p1", "S", "Assigned", "nocard", std::nullopt).error().message,
            "FOREIGN KEY constraint failed");
  // Here nullopt clears the card and time, whereas the upsert would keep them; this is how a unit
  // is released.
  ASSERT_TRUE(repo->set_serial_state("p1", "S", "Available", std::nullopt, std::nullopt));
  EXPECT_EQ(units(), (Rows{{"p1", "Available", "NULL", "NULL", "NULL"}, {"p2", "Available", "NULL", "NULL", "12"}}));
  // An unknown product or an unknown serial is no error: the write succeeds, changes no row and
  // creates none.
  ASSERT_TRUE(repo->set_serial_state("p3", "S", "Processing", std::nullopt, std::nullopt));
  ASSERT_TRUE(repo->set_serial_state("p1", "missing", "Available", std::nullopt, std::nullopt));
  EXPECT_EQ(units(), (Rows{{"p1", "Available", "NULL", "NULL", "NULL"}, {"p2", "Available", "NULL", "NULL", "12"}}));
  EXPECT_EQ(repo->get_serial_instance("missing").value(), std::nullopt);

  EXPECT_EQ(repo->get_product_unit("p2", "S").value()->github_issue_number, 12);
  // The pair must match as a whole: S exists under two products, but not under p3.
  EXPECT_EQ(repo->get_product_unit("p3", "S").value(), std::nullopt);
}

TEST_F(Catalog, UnitsOfAProductInSerialByteOrder) {
  add_product("p1", "P");
  for (const char* serial : {"A9", "A10", "b1"}) {
    ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = serial, .product_id = "p1", .state = "Available"}));
  }
  std::vector<std::string> serials;
  const auto units = repo->serials_for_product("p1").value();
  for (const auto& u : units) serials.push_back(u.serial_id);
  // Serials compare as texts, not numbers: "A10" precedes "A9" because '1' is below '9', and the
  // lower-case "b1" follows both.
  EXPECT_EQ(serials, (std::vector<std::string>{"A10", "A9", "b1"}));
  // An unknown product gives an empty list, not an error.
  EXPECT_TRUE(repo->serials_for_product("p9").value().empty());
}

// The bulk reads every card's completion makes: a product or unit row that
// cannot be read is left out with a line naming its key; the rest are read.
// A name past its bound (the issue title it is read back from) is one of
// them (a text, so it sorts before the BLOB name), measured before it is copied: a 64 MiB name once took the program
// past 3 GiB.
TEST_F(Catalog, AnUnreadableProductOrUnitCostsOnlyItself) {
  for (const char* id : {"p1", "p2", "p3", "p4", "p5"}) add_product(id, std::string("P") + id);
  for (const char* serial : {"A", "B", "C"}) {
    ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = serial, .product_id = "p1", .state = "Available"}));
  }
  // hex(zeroblob(n)) is n pairs of "00" and replace turns each pair into one letter, so p4's name
  // has 4097 characters, one past the bound, and p5's exactly 4096. p2 gets a BLOB name, and unit
  // B a text where a number is expected.
  exec(
      "UPDATE products SET name = x'00' WHERE product_id = 'p2';"
      "UPDATE products SET name = replace(hex(zeroblob(4097)), '00', 'x') WHERE product_id = 'p4';"
      "UPDATE products SET name = replace(hex(zeroblob(4096)), '00', 'y') WHERE product_id = 'p5';"
      "UPDATE serial_instances SET github_issue_number = 'x' WHERE serial_id = 'B'");
  ::testing::internal::CaptureStderr();
  const auto products = repo->list_products();
  std::vector<std::string> serials;
  // The callback receives the readable units one at a time; B never reaches it, and the call still
  // reports success.
  const auto units = repo->for_each_serial_instance([&](SerialInstance& u) { serials.push_back(u.serial_id); });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "[db] Leaving out the unreadable product p4: TEXT of more than 4096 bytes at index 1, name name\n"
            "[db] Leaving out the unreadable product p2: invalid column type BLOB at index 1, name name\n"
            "[db] Leaving out the unreadable unit p1 / B: invalid column type TEXT at index 5, name "
            "github_issue_number\n");
  ASSERT_TRUE(products);
  ASSERT_EQ(products->size(), 3u);
  EXPECT_EQ(products->at(0).product_id, "p1");
  EXPECT_EQ(products->at(1).product_id, "p3");
  EXPECT_EQ(products->at(2).name, std::string(4096, 'y'));  // at the bound: read
  ASSERT_TRUE(units);
  EXPECT_EQ(serials, (std::vector<std::string>{"A", "C"}));

  exec("DROP TABLE serial_instances");
  // A bad row is skipped, but a query that cannot run at all must come back as a failure and not
  // as an empty list.
  EXPECT_FALSE(repo->for_each_serial_instance([](SerialInstance&) {}));
}

// Each bump takes the store's next revision, so a mark taken before a save
// is below the saved row's revision and at or above every other row's.
TEST_F(Catalog, EachSaveTakesTheNextRevisionAboveEveryMarkBeforeIt) {
  add_card("c1");
  add_product("p1", "Lens");
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "s1", .product_id = "p1", .state = "Available"}));
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "s2", .product_id = "p1", .state = "Available"}));
  const auto unit = RevisionKey::unit("p1", "s1");
  // Nothing here stores a recipient "Ann", yet her field takes a revision below: a field's
  // revision does not depend on a recipient row.
  const auto field = RevisionKey::recipient_field("Ann", "Purpose");
  // The upserts above do not count as saves: the mark stays 0 until the first bump_revision.
  EXPECT_EQ(repo->revision_mark(), 0);

  ASSERT_TRUE(repo->bump_revision(RevisionKey::card("c1")));
  const std::int64_t mark = repo->revision_mark().value();
  EXPECT_EQ(mark, 1);
  ASSERT_TRUE(repo->bump_revision(unit));
  ASSERT_TRUE(repo->bump_revision(field));
  ASSERT_TRUE(repo->bump_revision(RevisionKey::product("absent")));  // changes no row

  EXPECT_EQ(repo->row_revision(RevisionKey::card("c1")), 1);
  EXPECT_EQ(repo->row_revision(unit), 2);
  EXPECT_EQ(repo->row_revision(RevisionKey::unit("p1", "s2")), 0);
  EXPECT_EQ(repo->row_revision(field), 3);
  // An absent row reads as 0, the same as s2, which exists but was never bumped, so 0 does not
  // tell the two apart.
  EXPECT_EQ(repo->row_revision(RevisionKey::product("absent")), 0);
  EXPECT_EQ(repo->saved_after(RevisionKey::Kind::Unit, mark), std::vector<RevisionKey>{unit});
  EXPECT_EQ(repo->saved_after(RevisionKey::Kind::RecipientField, mark), std::vector<RevisionKey>{field});
  // saved_after is strict: c1 has revision 1, equal to the mark, so it is left out here and
  // appears below when the mark is 0.
  EXPECT_EQ(repo->saved_after(RevisionKey::Kind::Card, mark), std::vector<RevisionKey>{});
  EXPECT_EQ(repo->saved_after(RevisionKey::Kind::Card, 0), std::vector<RevisionKey>{RevisionKey::card("c1")});

  // Writes of the row's columns keep its revision.
  ASSERT_TRUE(repo->bump_revision(RevisionKey::product("p1")));
  ASSERT_TRUE(repo->upsert_product({.product_id = "p1", .name = "Lens 2"}));
  ASSERT_TRUE(repo->set_serial_state("p1", "s1", "Assigned", "c1", "100"));
  // p1 gets 5, not 4: the bump for the absent product used up 4 although no row holds it.
  // Revisions can therefore have gaps, and code may rely on their order but not on their being
  // consecutive.
  EXPECT_EQ(repo->row_revision(RevisionKey::product("p1")), 5);
  EXPECT_EQ(repo->row_revision(unit), 2);
}

}  // namespace
}  // namespace mw
