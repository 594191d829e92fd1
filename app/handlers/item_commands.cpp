/*
 * Turns a window command into one ServiceClient call and flattens the client's answer into a plain
 * struct. `run_item_command` picks the call by the variant's alternative and `result_of`
 * translates the outcome, while `request_refresh` does the same for refreshes. Nothing is kept
 * between calls.
 */
#include "app/handlers/item_commands.h"

#include <utility>

namespace mw {
namespace {

// Merges several lambdas into one callable for `std::visit`. An ItemCommand alternative without a
// matching lambda fails to compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

// The conflict flag comes from a case-sensitive text search: "version conflict" sets it,
// "Conflict" does not.
ItemCommandResult result_of(const std::expected<void, std::string>& answer) {
  if (answer) return {.error = std::nullopt, .success = true, .conflict = false};
  return {.error = answer.error(), .success = false, .conflict = answer.error().find("conflict") != std::string::npos};
}

std::optional<std::string> shopify_product_id_of(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  const auto slash = url.rfind('/');
  std::string_view id = slash == std::string_view::npos ? url : url.substr(slash + 1);
  if (id.empty()) return std::nullopt;
  return std::string(id);
}

}  // namespace

AddItem lookup_add_item(std::string recipient_name, std::string card_id, std::string product_name,
                        std::string_view serial_text, std::string_view shopify_url) {
  return {.recipient_name = std::move(recipient_name),
          .card_id = std::move(card_id),
          .product_name = std::move(product_name),
          .serial_id = serial_text.empty() ? std::nullopt : std::optional<std::string>(serial_text),
          .shopify_product_id = shopify_product_id_of(shopify_url)};
}

ItemCommandResult run_item_command(ServiceClient& client, ItemCommand command) {
  const std::expected<void, std::string> answer =
      std::visit(Overloaded{
                     [&](AddItem& c) -> std::expected<void, std::string> {
                       // The command is this function's own copy, so its optional ids can be moved
                       // out. The value of a successful add is dropped, because `std::visit` needs
                       // the same return type from every lambda.
                       auto added = client.add_item(c.card_id, c.product_name, std::move(c.serial_id),
                                                    std::move(c.shopify_product_id));
                       if (!added) return std::unexpected(std::move(added.error()));
                       return {};
                     },
                     [&](RemoveItem& c) { return client.remove_item(c.item_id); },
                     [&](UpdateItem& c) { return client.update_item(c.item_id, c.text); },
                     [&](SaveNote& c) { return client.save_note(c.card_id, c.content); },
                 },
                 command);
  return result_of(answer);
}

RefreshResult request_refresh(ServiceClient& client, std::optional<std::string> card_id) {
  const auto answer = card_id ? client.refresh_card(*card_id) : client.refresh_all();
  // `card_id` is moved only now, after the client call above has read it.
  RefreshResult result{.card_id = std::move(card_id), .error = std::nullopt, .success = answer.has_value()};
  if (!answer) result.error = answer.error();
  return result;
}

}  // namespace mw
