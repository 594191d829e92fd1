// Every reader of JSON text goes through the one reader, so a member given
// twice refuses what holds it wherever the text comes from: a queued edit's
// payload, the archive file, a card's product references, a body sent to the
// bridge, a GraphQL answer. nlohmann alone keeps the later value, which sent
// an Rx value to another recipient's item and a note to another issue.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/actions/queue/pending_edit_payloads.h"
#include "app/board/archive.h"
#include "integrations/github/graphql_answer.h"
#include "service/api/product_refs.h"
#include "snagrove/router.h"

namespace mw {
namespace {

TEST(JsonReaders, AMemberGivenTwiceRefusesWhatHoldsItInEveryReader) {
  using actions::read_queued_edit;
  struct Case {
    const char* reader;
    // Whether the reader refuses the text, and whether it reads the same
    // text with the member given once.
    std::function<bool(const std::string&)> refuses;
    std::string twice;
    std::string once;
  };
  const std::string archived = R"(["Archived", 5, true, false])";
  const Case cases[] = {
      {"Rx payload", [](const std::string& text) { return !read_queued_edit(actions::kUpdateRecipientField, text); },
       R"({"field":"Vision Rx - OD","project_id":"PVT_p","recipient_id":"alice-kit","recipient_id":"Bob Builder",)"
       R"("value":"+9.99"})",
       R"({"field":"Vision Rx - OD","project_id":"PVT_p","recipient_id":"alice-kit","value":"+9.99"})"},
      {"note payload", [](const std::string& text) { return !read_queued_edit(actions::kSaveNote, text); },
       R"({"card_id":"c","content":"hi","issue_number":57,"issue_number":58})",
       R"({"card_id":"c","content":"hi","issue_number":57})"},
      {"note target", [](const std::string& text) { return !actions::read_save_note_target(text); },
       R"({"card_id":"c","content":"hi","note_rowid":3,"note_rowid":4})",
       R"({"card_id":"c","content":"hi","note_rowid":3})"},
      {"archive file",
       [](const std::string& text) {
         const auto records = archive_records_from_json(text);
         return !records || !records->contains("Anna");
       },
       R"({"Anna": )" + archived + R"(, "Anna": ["Active", null, false, false]})", R"({"Anna": )" + archived + "}"},
      {"archive record",
       [](const std::string& text) {
         const auto records = archive_records_from_json(text);
         return !records || !records->contains("Anna");
       },
       R"({"Anna": {"state": "Archived", "archived_at": 5, "auto_archived": true, "auto_archived": false,
                    "manual_unarchive_override": false}})",
       R"({"Anna": {"state": "Archived", "archived_at": 5, "auto_archived": true, "manual_unarchive_override": false}})"},
      {"product references", [](const std::string& text) { return product_refs_from_json(text).empty(); },
       R"([{"product_id":"p1","serial_id":null,"product_name":"Lamp","product_id":"p2"}])",
       R"([{"product_id":"p1","serial_id":null,"product_name":"Lamp"}])"},
      {"bridge body",
       [](const std::string& text) {
         return !snagrove::read_json_body(snagrove::BridgeRequest{.method = "POST", .body = text});
       },
       R"({"name":"search-text","value":"a","value":"b"})", R"({"name":"search-text","value":"a"})"},
      {"GraphQL answer", [](const std::string& text) { return !github::read_graphql_answer(text); },
       R"({"data":{"node":{"id":"PVTI_alice","id":"PVTI_bob"}}})", R"({"data":{"node":{"id":"PVTI_alice"}}})"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(c.refuses(c.twice)) << c.reader;
    EXPECT_FALSE(c.refuses(c.once)) << c.reader;
  }
}

}  // namespace
}  // namespace mw
