#pragma once
// What the lookup handler tests share: a real window and store, the
// session, and helpers that store cards and units and put cards on the board.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/handlers/lookup_handlers.h"
#include "app/window/main_window.h"
#include "service/api/product_refs.h"
#include "tests/app/board/test_support.h"
#include "tests/app/fake_service_client.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"
#include "tests/support/fake_gh_harness.h"

namespace mw::test {

class LookupTest : public DbTest, protected test::SessionFixture {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(window);
    // The live client's issues client, made over the fake gh without a probe.
    worker = WorkerContext{
        repo, std::make_shared<const AppConfig>(),
        github::found_issues_client(std::make_shared<const github::GhIssuesClient>(FakeGh::binary().string()))};
    client = std::make_shared<FakeServiceClient>(repo);
    connection.client = client;
  }

  // Stores the card and adds its board row (key = id, recipient = name).
  void add_board_card(const std::string& id, const std::string& name, std::optional<std::int64_t> issue = {},
                      std::vector<ProductRef> refs = {}, std::vector<std::string> names = {}) {
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = id,
                                       .recipient_name = name,
                                       .product_names = std::move(names),
                                       .product_refs_json = product_refs_to_json(refs)}));
    if (issue) {
      ASSERT_TRUE(repo->set_card_issue_number(id, *issue));
    }
    std::vector<CardViewModel> cards(session.board.cards.begin(), session.board.cards.end());
    cards.push_back(test::board_card(name, id, ""));
    session.board.cards.assign(std::move(cards));
    session.board.redraw();
  }

  void add_unit(const std::string& serial, const std::string& product, const std::string& state,
                std::optional<std::string> card = {}, std::optional<std::int64_t> issue = {}) {
    ASSERT_TRUE(repo->upsert_serial_instance(SerialInstance{.serial_id = serial,
                                                            .product_id = product,
                                                            .state = state,
                                                            .assigned_card_id = std::move(card),
                                                            .github_issue_number = issue}));
  }

  Card stored_card(const std::string& id) {
    auto card = repo->get_card(id);
    EXPECT_TRUE(card && *card);
    return card && *card ? **card : Card{};
  }
  std::vector<ProductRef> refs_of(const std::string& id) {
    return product_refs_from_json(stored_card(id).product_refs_json);
  }
  std::optional<SerialInstance> unit(const std::string& serial) {
    return repo->get_serial_instance(serial).value_or(std::nullopt);
  }

  // The edits queued, as "entity_id edit_type".
  // A product's queued issue create, as `queued` lists it.
  static std::string create_of(const Product& product) { return product.product_id + " CreateProductIssue"; }
  bool is_queued(const std::string& edit) {
    const std::vector<std::string> all = queued();
    return std::ranges::find(all, edit) != all.end();
  }
  std::vector<std::string> queued() {
    std::vector<std::string> out;
    for (const PendingEdit& edit : repo->list_pending_edits().value_or(std::vector<PendingEdit>{}))
      out.push_back(edit.entity_id + " " + edit.edit_type);
    return out;
  }

  std::vector<std::string> square_ids(const std::string& card_id) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < session.board.cards.size(); ++i)
      if (session.board.cards[i].package_id == card_id)
        for (const ItemSquare& square : session.board.cards.row(i)->item_squares) out.push_back(square.item_id);
    return out;
  }

  // The row of card `card_id` in the window's `cards`, -1 when none.
  int row_of(const std::string& card_id) const {
    const auto rows = window->get_cards().rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].package_id == card_id) return static_cast<int>(i);
    return -1;
  }

  // Opens the dialog the way the window does: key and index set.
  void open_lookup_on(const std::string& card_id, int index) {
    window->set_lookup_card_id(card_id);
    window->set_lookup_card_index(index);
    window->set_lookup_modal_open(true);
  }

  std::optional<WorkerContext>& worker = connection.worker;
  LookupCatalogue& catalogue = session.board.lookup_catalogue;
  std::shared_ptr<FakeServiceClient> client;
};

}  // namespace mw::test
