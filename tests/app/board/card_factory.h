#pragma once
// A board card from the five values the board's tables vary, every other
// field at its default: how tests and benchmarks make the cards they need
// without a store.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/board/view_model.h"

namespace mw::test {

inline CardViewModel make_card(std::string recipient_id, std::string recipient_name, std::string status,
                               std::optional<std::string> status_date, std::vector<std::string> product_names) {
  CardViewModel vm;
  vm.set_recipient_id(std::move(recipient_id));
  vm.recipient_name = std::move(recipient_name);
  vm.status = std::move(status);
  vm.set_status_date(status_date);
  vm.product_names = std::move(product_names);
  return vm;
}

}  // namespace mw::test
