#pragma once
// The GitHub project (Projects V2) operations the program uses, behind the
// `ProjectClient` interface so the sync thread and the handlers can share one
// or take a stand-in. `GhCliClient` is the implementation over gh.

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "integrations/github/gh_error.h"
#include "integrations/http/listing.h"
#include "platform/debug_form.h"

namespace mw::github {

// The error of the project operations. It has no display form.
struct GhCliError {
  using Kind = GhErrorKind;
  Kind kind = Kind::Transport;
  std::string text;  // Transport only; a peer's text cut by peer_text_excerpt

  static GhCliError transport(std::string_view text) { return {Kind::Transport, peer_text_excerpt(text)}; }

  bool operator==(const GhCliError&) const = default;
};

// `Unauthorized`, `NotFound` or `Transport("...")`.
std::string debug_form(const GhCliError& error);

// One project item: its node id and its text and single-select values by
// field name; a single-select value with a colour adds "<name>_color".
struct ProjectRow {
  std::string item_id;
  std::unordered_map<std::string, std::string> fields;
};

// One option of a single-select field; `color` as GitHub names it ("GREEN").
struct ProjectFieldOption {
  std::string id;
  std::string name;
  std::string color;
};

template <class T>
using ProjectResult = std::expected<T, GhCliError>;

// Blocking operations on one project; implementations hold no mutable state
// and may be called from any thread.
class ProjectClient {
 public:
  virtual ~ProjectClient() = default;

  // Every item read whole, all pages, in response order, and whether that is
  // the whole project: not when an item was refused (one whose field values
  // go on past those asked for among them), or a page carried GraphQL
  // errors, a page info of the wrong type or more items than asked for (the
  // listing stops there). A read stopped by its bounds or a repeated cursor
  // fails.
  // `unused` is ignored.
  virtual ProjectResult<http::Listing<ProjectRow>> fetch_project_rows(std::string_view project_id,
                                                                      std::string_view unused) const = 0;
  virtual ProjectResult<std::optional<std::string>> fetch_field_id(std::string_view project_id,
                                                                   std::string_view field_name) const = 0;
  virtual ProjectResult<void> update_field_text(std::string_view project_id, std::string_view item_id,
                                                std::string_view field_id, std::string_view value) const = 0;
  // Empty when no single-select field has that name.
  virtual ProjectResult<std::vector<ProjectFieldOption>> fetch_single_select_field(
      std::string_view project_id, std::string_view field_name) const = 0;
  virtual ProjectResult<void> update_field_single_select(std::string_view project_id, std::string_view item_id,
                                                         std::string_view field_id,
                                                         std::string_view option_id) const = 0;
  // The new draft item's node id.
  virtual ProjectResult<std::string> create_draft_item(std::string_view project_id, std::string_view title) const = 0;
};

}  // namespace mw::github
