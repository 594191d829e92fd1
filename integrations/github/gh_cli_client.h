#pragma once
// `ProjectClient` over gh: each operation is one `gh api graphql` run (one per
// page for the item listing). Every text the user or GitHub gave travels as a
// GraphQL variable, never inside the query text, and the query with its
// variables reaches gh on its standard input, never its command line, which
// every account can read, nor a file. An answer that carries GraphQL "errors"
// is a failure whatever gh's exit status, a write's too, so its queued edit
// stays queued.
// Stateless apart from the executable's path; the sync thread shares one,
// handlers build their own.

#include <expected>
#include <string>
#include <utility>
#include <vector>

#include "integrations/github/project_client.h"
#include "integrations/http/page_walk.h"

namespace mw::github {

// True when gh's error output, lower-cased, mentions "unauthorized" or
// "authentication".
bool is_gh_auth_error(std::string_view stderr_bytes);

// The project client over gh; holds only the gh path, so any thread may use it.
class GhCliClient final : public ProjectClient {
 public:
  // Finds gh; `Transport` with the not-found text when there is none.
  static std::expected<GhCliClient, GhCliError> create();
  // The item listing fails past `bounds` or at a cursor it was given before.
  explicit GhCliClient(std::string gh_path, http::PageBounds bounds = {});

  const std::string& gh_path() const { return gh_path_; }

  ProjectResult<http::Listing<ProjectRow>> fetch_project_rows(std::string_view project_id,
                                                              std::string_view unused) const override;
  ProjectResult<std::optional<std::string>> fetch_field_id(std::string_view project_id,
                                                           std::string_view field_name) const override;
  ProjectResult<void> update_field_text(std::string_view project_id, std::string_view item_id,
                                        std::string_view field_id, std::string_view value) const override;
  ProjectResult<std::vector<ProjectFieldOption>> fetch_single_select_field(std::string_view project_id,
                                                                           std::string_view field_name) const override;
  ProjectResult<void> update_field_single_select(std::string_view project_id, std::string_view item_id,
                                                 std::string_view field_id, std::string_view option_id) const override;
  ProjectResult<std::string> create_draft_item(std::string_view project_id, std::string_view title) const override;

 private:
  // Runs `gh api graphql --input -` with {"query": document, "variables":
  // {name: text, ...}} on its standard input; gives standard output as UTF-8.
  ProjectResult<std::string> graphql(std::string_view document,
                                     const std::vector<std::pair<std::string_view, std::string_view>>& variables) const;

  std::string gh_path_;
  http::PageBounds bounds_;
};

}  // namespace mw::github
