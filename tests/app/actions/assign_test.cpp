// Putting units on cards, taking them off, and the two status cascades,
// against a real store.
#include "app/actions/assignment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/unit_actions.h"
#include "service/api/product_refs.h"
#include "tests/service/db_test_support.h"

namespace mw::actions {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using Outcome = AssignOutcome;

// Each test seeds units into a fresh store, calls the action functions directly with *repo, and
// reads the outcome back three ways: stored() for the unit's row, queued() for pending edits,
// log() for stderr. Checking all three shows which step owns which effect, since most of these
// functions write only the unit and leave queueing to their caller.
class Assign : public test::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    // The four cards cover the status cases: "Preparing" does not cascade onto units, "In Transit"
    // and "Delivered" do, and Open has no status. They must exist before any unit names them,
    // because the store enforces the card reference as a foreign key.
    card("Prep", "Preparing");
    card("Ship", "In Transit");
    card("Other", "Delivered");
    card("Open", std::nullopt);
    ASSERT_TRUE(repo->upsert_product({.product_id = "P", .name = "Lens"}));
    // Only Q has a Shopify URL, ending in 77, so the cascade can match it against shipped product
    // ids. P has none and takes the other branch.
    ASSERT_TRUE(repo->upsert_product(
        {.product_id = "Q", .name = "Strap", .shopify_product_url = "https://s/admin/products/77"}));
  }

  void card(const std::string& id, std::optional<std::string> status) {
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = id, .shipment_status = std::move(status)}));
  }
  // Every unit starts with assigned_at "100" and issue number 40, even when it is on no card. A
  // time still at "100" shows that no assignment was written, and a surviving 40 shows that a
  // write kept the issue number.
  void unit(const std::string& serial, const std::string& state, std::optional<std::string> card_id,
            const std::string& product = "P") {
    ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = serial,
                                              .product_id = product,
                                              .state = state,
                                              .assigned_card_id = std::move(card_id),
                                              .assigned_at = "100",
                                              .github_issue_number = 40}));
  }
  // The outer value() is the read's result and the inner one the row, so a failed read or a
  // missing unit throws and fails the test.
  SerialInstance stored(const std::string& serial) { return repo->get_serial_instance(serial).value().value(); }
  std::vector<std::string> queued() {
    std::vector<std::string> ids;
    // The list gets a name because value() on a temporary refers into that temporary, which could
    // be gone before the loop's first step under the range-for rules before C++23.
    const std::vector<PendingEdit> edits = repo->list_pending_edits().value();
    for (const PendingEdit& e : edits) ids.push_back(e.entity_id + " " + e.edit_type);
    return ids;
  }
  // Every later write to the named unit fails.
  void block_writes(const std::string& serial) {
    // RAISE(ABORT) undoes the update, and its message becomes the error text the tests expect.
    // Inserts and reads still work. The trigger's name is fixed, so a test can block one unit
    // only.
    exec("CREATE TRIGGER block BEFORE UPDATE ON serial_instances WHEN OLD.serial_id = '" + serial +
         "' BEGIN SELECT RAISE(ABORT, 'unit writes blocked'); END;");
  }
  // Renaming the table makes later statements on serial_instances fail. Nothing renames it back,
  // so stored() stops working too and this has to come last in a test.
  void break_unit_reads() { exec("ALTER TABLE serial_instances RENAME TO units_gone;"); }

  // GoogleTest allows one stderr capture at a time, so each capture() needs its log() before the
  // next capture(). Calling log() also ends the capture.
  void capture() { ::testing::internal::CaptureStderr(); }
  std::string log() { return ::testing::internal::GetCapturedStderr(); }
};

TEST_F(Assign, AssignableUnitsGoOnTheCard) {
  unit("A1", "Available", std::nullopt);
  unit("A2", "Available", std::nullopt);
  unit("R1", "Returned", "Other");
  unit("C1", "Processing", "Other");
  capture();

  // "Available" becomes "Assigned" with the card and the time.
  EXPECT_EQ(try_assign_unit(*repo, "P", "A1", "Prep", "1700"), Outcome{Outcome::Assigned{"Assigned"}});
  EXPECT_EQ(stored("A1"), (SerialInstance{"A1", "P", "Assigned", "Prep", "1700", 40}));
  // A shipping card's status is the caller's cascade, not this step's.
  EXPECT_EQ(try_assign_unit(*repo, "P", "A2", "Ship", "1700"), Outcome{Outcome::Assigned{"Assigned"}});
  // The unit stays "Assigned" although Ship is "In Transit".
  EXPECT_EQ(stored("A2"), (SerialInstance{"A2", "P", "Assigned", "Ship", "1700", 40}));

  // Returned and Processing units move from another card without asking.
  EXPECT_EQ(try_assign_unit(*repo, "P", "R1", "Prep", "1800"), Outcome{Outcome::Assigned{"Returned"}});
  // The state is kept while the card and time are replaced: R1 goes from Other at "100" to Prep at
  // "1800", still "Returned".
  EXPECT_EQ(stored("R1"), (SerialInstance{"R1", "P", "Returned", "Prep", "1800", 40}));
  EXPECT_EQ(try_assign_unit(*repo, "P", "C1", "Ship", "1800"), Outcome{Outcome::Assigned{"Processing"}});
  EXPECT_EQ(stored("C1").state, "Processing");

  EXPECT_EQ(log(), "");
  EXPECT_TRUE(queued().empty());
}

TEST_F(Assign, UnitsAlreadyThereOrNotAssignableAreNotWritten) {
  unit("T1", "In Transit", "Ship");
  unit("G1", "Assigned", "Other");
  unit("D1", "Delivered", "Other");
  unit("D2", "Delivered", std::nullopt);
  capture();
  // T1 is already on Ship, so this counts as success and reports the state it has, with no write.
  EXPECT_EQ(try_assign_unit(*repo, "P", "T1", "Ship", "1700"), Outcome{Outcome::Assigned{"In Transit"}});
  EXPECT_EQ(try_assign_unit(*repo, "P", "G1", "Prep", "1700"),
            (Outcome{Outcome::NeedsReassignment{"Other", "Assigned"}}));
  // The answer names the card the unit is on and its state, so the caller can ask before forcing
  // the move.
  EXPECT_EQ(try_assign_unit(*repo, "P", "D1", "Prep", "1700"),
            (Outcome{Outcome::NeedsReassignment{"Other", "Delivered"}}));
  // Being on no card is not enough to be free: the "Delivered" state alone stops the assignment.
  EXPECT_EQ(try_assign_unit(*repo, "P", "D2", "Prep", "1700"), (Outcome{Outcome::NeedsReassignment{"", "Delivered"}}));
  EXPECT_EQ(log(), "");
  // An assignment would have set the time to "1700", so "100" proves the row was left alone.
  for (const char* serial : {"T1", "G1", "D1", "D2"}) EXPECT_EQ(stored(serial).assigned_at, "100") << serial;
  EXPECT_TRUE(queued().empty());
}

// An unknown unit, a refused write and a failed read all return NotFound. Only the log tells them
// apart: it is silent for the unknown unit and names the database error for the other two.
TEST_F(Assign, TryAssignFailuresAreNotFound) {
  unit("A1", "Available", std::nullopt);
  capture();
  EXPECT_EQ(try_assign_unit(*repo, "P", "nope", "Prep", "1"), Outcome{Outcome::NotFound{}});
  EXPECT_EQ(log(), "");

  capture();
  // The unit exists and is free, so the step gets as far as the write, where the foreign key
  // rejects the card.
  EXPECT_EQ(try_assign_unit(*repo, "P", "A1", "NoSuchCard", "1"), Outcome{Outcome::NotFound{}});
  EXPECT_THAT(log(), StartsWith("[try_assign_unit] DB error updating unit A1: FOREIGN KEY constraint failed"));

  break_unit_reads();
  capture();
  EXPECT_EQ(try_assign_unit(*repo, "P", "A1", "Ship", "1"), Outcome{Outcome::NotFound{}});
  EXPECT_THAT(log(), StartsWith("[try_assign_unit] DB error reading unit A1: "));
  EXPECT_TRUE(queued().empty());
}

TEST_F(Assign, ForceAssignMovesAnyUnit) {
  unit("D1", "Delivered", "Other");
  unit("D2", "Delivered", "Other");
  unit("A1", "Available", std::nullopt);
  capture();
  // Unlike try_assign_unit, this moves a "Delivered" unit off its card and returns the state as
  // stored. Only "Available" turns into "Assigned"; other states here are kept, even on the
  // shipping card.
  EXPECT_EQ(force_assign_unit(*repo, "P", "D1", "Prep", "1700"), "Delivered");
  EXPECT_EQ(stored("D1"), (SerialInstance{"D1", "P", "Delivered", "Prep", "1700", 40}));
  EXPECT_EQ(force_assign_unit(*repo, "P", "D2", "Ship", "1700"), "Delivered");
  EXPECT_EQ(stored("D2"), (SerialInstance{"D2", "P", "Delivered", "Ship", "1700", 40}));
  EXPECT_EQ(force_assign_unit(*repo, "P", "A1", "Open", "1700"), "Assigned");
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(log(), "");

  // Failures come back as error text for the caller to log, so an unknown unit and a database
  // error stay distinct here.
  EXPECT_EQ(force_assign_unit(*repo, "P", "nope", "Prep", "1"), std::unexpected("Unit nope not found"));
  const auto unwritable = force_assign_unit(*repo, "P", "D1", "NoSuchCard", "1");
  EXPECT_EQ(unwritable, std::unexpected("DB error updating unit D1: FOREIGN KEY constraint failed"));
  break_unit_reads();
  const auto unreadable = force_assign_unit(*repo, "P", "D1", "Prep", "1");
  ASSERT_FALSE(unreadable);
  EXPECT_THAT(unreadable.error(), StartsWith("DB error: "));
  EXPECT_THAT(unreadable.error(), HasSubstr("serial_instances"));
}

TEST_F(Assign, ReleaseSetsTheUnitAvailableOnNoCard) {
  unit("T1", "In Transit", "Ship");
  unit("G1", "Assigned", "Other");
  EXPECT_TRUE(release_unit(*repo, "P", "T1"));
  // Card and time are both cleared, while the issue number stays so the unit keeps its GitHub
  // issue.
  EXPECT_EQ(stored("T1"), (SerialInstance{"T1", "P", "Available", std::nullopt, std::nullopt, 40}));
  // Releasing an unknown unit succeeds, as there is nothing to take off a card.
  EXPECT_TRUE(release_unit(*repo, "P", "nope"));
  EXPECT_TRUE(queued().empty());

  block_writes("G1");
  EXPECT_EQ(release_unit(*repo, "P", "G1"), std::unexpected("DB error removing unit G1: unit writes blocked"));
  EXPECT_EQ(stored("G1").state, "Assigned");
  break_unit_reads();
  const auto unreadable = release_unit(*repo, "P", "G1");
  ASSERT_FALSE(unreadable);
  EXPECT_THAT(unreadable.error(), StartsWith("DB error reading unit G1: "));
}

TEST_F(Assign, CascadeSingleCopiesOnlyACascadingStatus) {
  unit("T1", "In Transit", "Ship");
  unit("A1", "Assigned", "Prep");
  capture();
  // Missing, status-less and non-cascading cards change nothing, silently.
  EXPECT_EQ(cascade_single(*repo, "P", "A1", "NoSuchCard"), std::nullopt);
  EXPECT_EQ(cascade_single(*repo, "P", "A1", "Open"), std::nullopt);
  EXPECT_EQ(cascade_single(*repo, "P", "A1", "Prep"), std::nullopt);
  EXPECT_EQ(log(), "");
  EXPECT_EQ(stored("A1").state, "Assigned");

  // A unit already in the status is still written; the caller queues its edit.
  capture();
  // The return value is the status written, even when the unit already had it; nullopt means
  // nothing was stored.
  EXPECT_EQ(cascade_single(*repo, "P", "T1", "Ship"), "In Transit");
  EXPECT_EQ(log(), "[cascade_single] T1 -> In Transit (card Ship)\n");
  // The cascade changes the state only, so the time of assignment survives.
  EXPECT_EQ(stored("T1").assigned_at, "100");
  EXPECT_TRUE(queued().empty());

  block_writes("A1");
  capture();
  // Other is "Delivered", which does cascade, so the write is tried and fails. The caller gets the
  // same nullopt as for a card that does not cascade; the log carries the difference.
  EXPECT_EQ(cascade_single(*repo, "P", "A1", "Other"), std::nullopt);
  EXPECT_EQ(log(), "[cascade_single] Failed to update unit A1 to Delivered: unit writes blocked\n");
  EXPECT_EQ(stored("A1").state, "Assigned");
}

// The lookup's choice as one action: the unit written, the card's status
// cascaded onto it, one state edit queued with the state stored last, and the
// card recording the unit.
TEST_F(Assign, AssignUnitToCardCascadesAndQueuesOneEditWithTheStoredState) {
  unit("A1", "Available", std::nullopt);
  unit("T1", "In Transit", "Ship");
  unit("D1", "Delivered", "Other");
  const auto refs = [&](const std::string& card) {
    return product_refs_from_json(repo->get_card(card).value().value().product_refs_json);
  };
  // Returns the payload of the first edit listed for the unit. D1 is assigned twice below, so an
  // older edit left ahead of the newer one would fail the last case.
  const auto queued_payload = [&](const std::string& serial) {
    const std::vector<PendingEdit> edits = repo->list_pending_edits().value();
    for (const PendingEdit& edit : edits)
      if (edit.entity_id == "P/" + serial) return edit.payload;
    return std::string("none");
  };
  struct Case {
    std::string serial, card;
    bool force;
    std::string state, previous_card, edit_state, log;
  };
  // The rows share one store and must run in this order: the third moves D1 from Other to Prep,
  // and the fourth expects Prep as the card it leaves.
  const std::vector<Case> cases = {
      // Free, onto a shipping card: "Assigned", then the card's status.
      {"A1", "Ship", false, "In Transit", "", "In Transit", "[cascade_single] A1 -> In Transit (card Ship)\n"},
      // Already on the card: nothing written, no cascade, its state queued.
      {"T1", "Ship", false, "In Transit", "Ship", "In Transit", ""},
      // Forced off another card onto one that does not cascade.
      {"D1", "Prep", true, "Delivered", "Other", "Delivered", ""},
      // Forced onto a shipping card: the cascade runs after the move.
      {"D1", "Ship", true, "In Transit", "Prep", "In Transit", "[cascade_single] D1 -> In Transit (card Ship)\n"},
  };
  for (const Case& c : cases) {
    capture();
    const auto assigned = assign_unit_to_card(*repo, "P", c.serial, c.card, c.force);
    EXPECT_EQ(log(), c.log) << c.serial;
    ASSERT_TRUE(assigned) << c.serial;
    EXPECT_EQ(assigned->previous_card.value_or(""), c.previous_card) << c.serial;
    EXPECT_EQ(stored(c.serial).state, c.state) << c.serial;
    EXPECT_EQ(stored(c.serial).assigned_card_id, c.card) << c.serial;
    // The expected payload is built from the state after any cascade. For A1 that is "In Transit",
    // not the "Assigned" written a moment earlier.
    EXPECT_EQ(queued_payload(c.serial), unit_state_edit(c.serial, "P", c.edit_state, c.card, 40).payload) << c.serial;
    const ProductRef ref{"P", c.serial, "Lens"};
    EXPECT_THAT(refs(c.card), Contains(ref)) << c.serial;
    // The card it left loses its reference.
    if (c.previous_card != c.card && !c.previous_card.empty()) {
      // The last row is the telling one: the row before it was just seen to add D1 to Prep, so its
      // absence now means it was removed.
      EXPECT_THAT(refs(c.previous_card), Not(Contains(ref))) << c.serial;
    }
  }
  EXPECT_EQ(stored("T1").assigned_at, "100");
}

// A unit that cannot be put on the card leaves the store as it was: no unit,
// card or queue write, the reason logged in the caller's words.
TEST_F(Assign, AssignUnitToCardThatStoresNothingChangesNothing) {
  unit("G1", "Assigned", "Other");
  unit("B1", "Available", std::nullopt);
  block_writes("B1");
  struct Case {
    std::string serial;
    bool force;
    std::string log;
  };
  // B1 appears twice because the two paths report the same failure differently. Unforced,
  // try_assign_unit logs the database error and returns NotFound, which the caller logs as a
  // second line. Forced, the error text is returned and logged once.
  const std::vector<Case> cases = {
      {"G1", false, "[lookup-unit-selected] NeedsReassignment: unit G1 is Assigned on card Other\n"},
      {"nope", false, "[lookup-unit-selected] Unit nope not found\n"},
      {"B1", false,
       "[try_assign_unit] DB error updating unit B1: unit writes blocked\n[lookup-unit-selected] Unit B1 not found\n"},
      {"B1", true,
       "[lookup-unit-force-reassign] Failed to force assign unit B1: DB error updating unit B1: unit writes blocked\n"},
  };
  // Taken after seeding and before the first attempt, so comparing whole rows catches a change to
  // any card column.
  const test::Rows cards_before = rows("SELECT * FROM cards ORDER BY card_id");
  for (const Case& c : cases) {
    capture();
    EXPECT_EQ(assign_unit_to_card(*repo, "P", c.serial, "Ship", c.force), std::nullopt) << c.serial;
    EXPECT_EQ(log(), c.log) << c.serial;
  }
  EXPECT_EQ(stored("G1"), (SerialInstance{"G1", "P", "Assigned", "Other", "100", 40}));
  EXPECT_EQ(stored("B1"), (SerialInstance{"B1", "P", "Available", std::nullopt, "100", 40}));
  EXPECT_EQ(rows("SELECT * FROM cards ORDER BY card_id"), cards_before);
  EXPECT_TRUE(queued().empty());
}

TEST_F(Assign, CascadeFollowsTheShippedProducts) {
  unit("P1", "Assigned", "Ship");       // product without a Shopify URL: always
  unit("Q1", "Assigned", "Ship", "Q");  // product 77: only when 77 shipped
  unit("T1", "In Transit", "Ship");     // already there: no write, no edit
  unit("B1", "Assigned", "Ship");       // unwritable: logged, the rest go on

  const std::vector<std::string> none, shipped_78 = {"78"}, shipped_77 = {"77"};
  // The change only points at the shipped list, and the span at the local change, so both must
  // outlive the call.
  const auto cascade_to = [&](std::string_view status, const std::vector<std::string>& shipped) {
    const StatusChange change{.card_id = "Ship", .status = status, .shipped_product_ids = &shipped};
    cascade(*repo, std::span(&change, 1), kNoRead);
  };
  block_writes("B1");
  capture();
  // These two statuses do not cascade: B1's blocked write would have logged a failure had it been
  // tried.
  cascade_to("Return Created", none);
  cascade_to("Preparing", none);
  EXPECT_EQ(log(), "");
  EXPECT_TRUE(queued().empty());

  capture();
  // 78 is not Q's id, so Q1 is skipped, while P1 moves because its product has no URL to match.
  cascade_to("In Transit", shipped_78);
  const std::string lines = log();
  EXPECT_THAT(lines, HasSubstr("[cascade] P1 -> In Transit (card Ship)\n"));
  EXPECT_THAT(lines, HasSubstr("[cascade] Failed to update unit B1 state: unit writes blocked\n"));
  EXPECT_THAT(lines, ::testing::Not(HasSubstr("Q1")));
  EXPECT_THAT(lines, ::testing::Not(HasSubstr("T1")));
  EXPECT_EQ(stored("P1"), (SerialInstance{"P1", "P", "In Transit", "Ship", "100", 40}));
  EXPECT_EQ(stored("Q1").state, "Assigned");
  // Exactly one edit: a failed write (B1), a skipped product (Q1) and a unit already in the status
  // (T1) queue nothing.
  EXPECT_EQ(queued(), std::vector<std::string>{"P/P1 UpdateUnitState"});

  capture();
  cascade_to("In Transit", shipped_77);
  // B1 is still blocked and fails again on this pass, so the log is searched for Q1's line and not
  // compared whole.
  EXPECT_THAT(log(), HasSubstr("[cascade] Q1 -> In Transit (card Ship)\n"));
  EXPECT_EQ(stored("Q1").state, "In Transit");

  break_unit_reads();
  capture();
  // "Delivered" cascades, so the units have to be read; the failed read is logged and ends the
  // cascade without throwing.
  cascade_to("Delivered", none);
  EXPECT_THAT(log(), StartsWith("[cascade] Failed to read units: "));
}

TEST_F(Assign, ShopifyProductIdIsTheLastUrlSegment) {
  struct Case {
    std::optional<std::string> url;
    std::optional<std::string> id;
  } cases[] = {
      {"https://s/admin/products/77", "77"},
      {"https://s/products/77?variant=1", "77?variant=1"},
      {"77", "77"},
      {"https://s/products/", ""},
      {std::nullopt, std::nullopt},
  };
  // Everything after the last slash is taken as it stands: a query string stays, and text without
  // a slash is returned whole. A trailing slash gives an empty id, which is distinct from the
  // nullopt of a product without a URL.
  for (const auto& c : cases) {
    // Each round overwrites the same product X, the last one clearing its URL.
    ASSERT_TRUE(repo->upsert_product({.product_id = "X", .name = "X", .shopify_product_url = c.url}));
    EXPECT_EQ(product_shopify_id(*repo, "X"), c.id) << c.url.value_or("none");
  }
  // An unknown product gives the same nullopt as one without a URL.
  EXPECT_EQ(product_shopify_id(*repo, "missing"), std::nullopt);
}

}  // namespace
}  // namespace mw::actions
