#pragma once
// The project's "Purpose" options: read once per configuration, shown in the
// sidebar's picker and used by the workers that write a recipient's purpose.

#include <mutex>
#include <string>
#include <vector>

#include "integrations/github/project_client.h"

namespace mw {

// One option of the project's single-select field "Purpose".
struct PurposeOption {
  std::string name;
  std::string id;
  std::string color;  // "#rrggbb"

  bool operator==(const PurposeOption&) const = default;
};

// The Purpose options as read; workers may hold them too.
struct PurposeOptions {
  std::mutex mutex;
  std::vector<PurposeOption> options;
};

// The Purpose options as kept, their colour names turned into "#rrggbb".
std::vector<PurposeOption> purpose_options_from(const std::vector<github::ProjectFieldOption>& options);

}  // namespace mw
