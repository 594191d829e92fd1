#include "integrations/github/gh_cli_client.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "integrations/github/gh_error.h"
#include "integrations/github/gh_runner.h"
#include "integrations/github/graphql_answer.h"
#include "integrations/github/project_items_page.h"
#include "integrations/http/json_read.h"
#include "platform/ids.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::github {
namespace {

using nlohmann::json;

constexpr std::string_view kItemsQuery = R"(
query($project: ID!, $cursor: String) {
  node(id: $project) {
    ... on ProjectV2 {
      items(first: 100, after: $cursor) {
        pageInfo { hasNextPage endCursor }
        nodes {
          id
          fieldValues(first: 100) {
            pageInfo { hasNextPage }
            nodes {
              ... on ProjectV2ItemFieldTextValue {
                field { ... on ProjectV2Field { name } }
                text
              }
              ... on ProjectV2ItemFieldSingleSelectValue {
                field { ... on ProjectV2SingleSelectField { name } }
                name
                color
              }
            }
          }
        }
      }
    }
  }
})";

constexpr std::string_view kFieldIdQuery =
    "query($projectId:ID!){node(id:$projectId){...on ProjectV2{fields(first:50){nodes{...on "
    "ProjectV2FieldCommon{id name}}}}}}";
constexpr std::string_view kSingleSelectQuery =
    "query($projectId:ID!){node(id:$projectId){...on ProjectV2{fields(first:30){nodes{...on "
    "ProjectV2SingleSelectField{id name options{id name color}}}}}}}";
constexpr std::string_view kUpdateTextMutation =
    "mutation($projectId:ID!,$itemId:ID!,$fieldId:ID!,$value:String!){updateProjectV2ItemFieldValue(input:{"
    "projectId:$projectId itemId:$itemId fieldId:$fieldId value:{text:$value}}){projectV2Item{id}}}";
constexpr std::string_view kUpdateSingleSelectMutation =
    "mutation($projectId:ID!,$itemId:ID!,$fieldId:ID!,$optionId:String!){updateProjectV2ItemFieldValue(input:{"
    "projectId:$projectId itemId:$itemId fieldId:$fieldId value:{singleSelectOptionId:$optionId}}){projectV2Item{id}}"
    "}";
constexpr std::string_view kDraftItemMutation =
    "mutation($projectId:ID!,$title:String!){addProjectV2DraftIssue(input:{projectId:$projectId title:$title}){"
    "projectItem{id}}}";

// Field listings ask for 50 fields at most.
constexpr http::ListCap kFieldListCaps[] = {{"nodes", 50}};

std::expected<json, GhCliError> parse_answer(std::string_view text, const http::JsonBounds& bounds = {}) {
  auto root = read_graphql_answer(text, bounds);
  if (!root) return std::unexpected(GhCliError::transport(root.error()));
  return std::move(*root);
}

// "/data/node/fields/nodes" of a field listing, moved out of the answer: a
// copy would walk the whole subtree again.
std::expected<json, GhCliError> field_nodes(std::string_view text) {
  auto root = parse_answer(text, {.caps = kFieldListCaps});
  if (!root) return std::unexpected(root.error());
  const json::json_pointer pointer("/data/node/fields/nodes");
  if (!root->contains(pointer) || !root->at(pointer).is_array()) {
    return std::unexpected(GhCliError::transport("missing /data/node/fields/nodes"));
  }
  return std::move(root->at(pointer));
}

// The first field node whose name is exactly `name`; a node whose name is
// not a text fails the lookup, since it might have been the one.
std::expected<const json*, GhCliError> find_field(const json& nodes, std::string_view name) {
  for (const json& node : nodes) {
    if (!node.is_object()) continue;
    auto read = http::text_member(node, "name");
    if (!read) return std::unexpected(GhCliError::transport(fmt::format("unreadable field: {}", read.error())));
    if (*read == name) return &node;
  }
  return nullptr;
}

// One option whole: its id and name texts, its colour a text or absent.
std::expected<ProjectFieldOption, std::string> read_option(const json& option) {
  auto id = http::id_member(option, "id");
  if (!id) return std::unexpected(id.error());
  auto name = http::text_member(option, "name");
  if (!name) return std::unexpected(name.error());
  auto color = http::text_member(option, "color");
  if (!color) return std::unexpected(color.error());
  if (!*id || !*name) return std::unexpected(std::string("an option without an id or a name"));
  return ProjectFieldOption{std::move(**id), std::move(**name), color->value_or("")};
}

// A write answered on a successful exit: GitHub may still have refused it
// with "errors" beside a null "data", which fails it like any other refusal.
ProjectResult<void> write_answered(const ProjectResult<std::string>& out) {
  if (!out) return std::unexpected(out.error());
  if (auto answer = parse_answer(*out); !answer) return std::unexpected(answer.error());
  return {};
}

// What a page's rows hold, for the listing's byte bound.
std::size_t held_bytes(const std::vector<ProjectRow>& rows) {
  std::size_t bytes = 0;
  for (const ProjectRow& row : rows) {
    bytes += row.item_id.size();
    for (const auto& [name, value] : row.fields) bytes += name.size() + value.size();
  }
  return bytes;
}

}  // namespace

std::string debug_form(const GhCliError& error) { return debug_gh_error(error.kind, error.text); }

bool is_gh_auth_error(std::string_view stderr_bytes) {
  const std::string lower = text::to_lower(lossy(stderr_bytes));
  return lower.contains("unauthorized") || lower.contains("authentication");
}

std::expected<GhCliClient, GhCliError> GhCliClient::create() {
  auto gh = require_gh_binary();
  if (!gh) return std::unexpected(GhCliError::transport(std::move(gh.error())));
  return GhCliClient(std::move(*gh));
}

GhCliClient::GhCliClient(std::string gh_path, http::PageBounds bounds)
    : gh_path_(std::move(gh_path)), bounds_(bounds) {}

ProjectResult<std::string> GhCliClient::graphql(
    std::string_view document, const std::vector<std::pair<std::string_view, std::string_view>>& variables) const {
  json body = {{"query", document}, {"variables", json::object()}};
  for (const auto& [name, value] : variables) body["variables"][std::string(name)] = value;
  // Names, prescription values and notes stay off the command line: the
  // request goes to gh on its standard input.
  // The deadline's kind is read from the document, which gh's arguments no longer show.
  const auto kind = text::trim(document).starts_with("mutation") ? remote::CallKind::Write : remote::CallKind::Read;
  auto run = run_gh_with_input(gh_path_, {"api", "graphql", "--input", "-"},
                               body.dump(-1, ' ', false, json::error_handler_t::replace), kind);
  if (!run) return std::unexpected(GhCliError::transport(std::move(run.error())));
  if (!run->success()) {
    if (is_gh_auth_error(run->stderr_text)) return std::unexpected(GhCliError{GhCliError::Kind::Unauthorized, {}});
    return std::unexpected(GhCliError::transport(lossy(run->stderr_text)));
  }
  return lossy(run->stdout_text);
}

ProjectResult<http::Listing<ProjectRow>> GhCliClient::fetch_project_rows(std::string_view project_id,
                                                                         std::string_view /*unused*/) const {
  http::Listing<ProjectRow> listing;
  std::optional<std::string> cursor;
  http::PageWalk walk(bounds_);
  for (std::size_t page_number = 1;; ++page_number) {
    std::vector<std::pair<std::string_view, std::string_view>> variables = {{"project", project_id}};
    if (cursor) variables.emplace_back("cursor", *cursor);
    auto out = graphql(kItemsQuery, variables);
    if (!out) return std::unexpected(out.error());
    // The project's rows carry names, addresses and e-mails: the log gets
    // sizes, counts and item ids, never a field's value.
    logf("[gh-cli] API response: {} bytes", out->size());
    auto page = parse_project_items_page(*out);
    if (!page) return std::unexpected(GhCliError::transport(std::move(page.error())));
    std::vector<ProjectRow>& rows = page->items.rows;
    logf("[gh-cli] Parsed {} rows from this page, has_next={}", rows.size(), page->next_cursor.has_value());
    for (size_t i = 0; i < rows.size(); ++i) {
      logf("[gh-cli]   Row {}: item_id={}, fields={}", i, log_id(rows[i].item_id), rows[i].fields.size());
    }
    const std::size_t page_bytes = held_bytes(rows);
    std::ranges::move(rows, std::back_inserter(listing.rows));
    std::ranges::move(page->items.left_out, std::back_inserter(listing.left_out));
    if (!page->next_cursor) return listing;
    // A project that pages past a bound or back to a page it gave is not to
    // be believed about the items it gave either: the read fails.
    if (auto refused = walk.refuse_next(*page->next_cursor, page_bytes)) {
      return std::unexpected(GhCliError::transport(
          fmt::format("the project items listing stopped after page {}: {}", page_number, *refused)));
    }
    cursor = std::move(page->next_cursor);
  }
}

ProjectResult<std::optional<std::string>> GhCliClient::fetch_field_id(std::string_view project_id,
                                                                      std::string_view field_name) const {
  auto out = graphql(kFieldIdQuery, {{"projectId", project_id}});
  if (!out) return std::unexpected(out.error());
  auto nodes = field_nodes(*out);
  if (!nodes) return std::unexpected(nodes.error());
  auto field = find_field(*nodes, field_name);
  if (!field) return std::unexpected(field.error());
  if (*field == nullptr) return std::optional<std::string>();
  auto id = http::id_member(**field, "id");
  if (!id) return std::unexpected(GhCliError::transport(fmt::format("unreadable field: {}", id.error())));
  return std::move(*id);
}

ProjectResult<void> GhCliClient::update_field_text(std::string_view project_id, std::string_view item_id,
                                                   std::string_view field_id, std::string_view value) const {
  return write_answered(graphql(
      kUpdateTextMutation, {{"projectId", project_id}, {"itemId", item_id}, {"fieldId", field_id}, {"value", value}}));
}

ProjectResult<std::vector<ProjectFieldOption>> GhCliClient::fetch_single_select_field(
    std::string_view project_id, std::string_view field_name) const {
  auto out = graphql(kSingleSelectQuery, {{"projectId", project_id}});
  if (!out) return std::unexpected(out.error());
  auto nodes = field_nodes(*out);
  if (!nodes) return std::unexpected(nodes.error());
  std::vector<ProjectFieldOption> options;
  auto field = find_field(*nodes, field_name);
  if (!field) return std::unexpected(field.error());
  if (*field == nullptr) return options;
  auto listed = http::array_member(**field, "options");
  if (!listed) return std::unexpected(GhCliError::transport(fmt::format("unreadable field: {}", listed.error())));
  if (*listed == nullptr) return options;
  for (const json& option : **listed) {
    auto read = read_option(option);
    if (!read) {
      logf("[gh-cli] Refusing option {}: {}", log_id(http::text_or_empty(option, {"id"})), read.error());
      continue;
    }
    // The window lists every option and a choice writes its id back.
    if (!http::fits({read->id, read->name, read->color})) {
      logf("[gh-cli] Refusing option {}: a field over {} bytes", log_id(read->id), http::kMaxStoredFieldBytes);
      continue;
    }
    options.push_back(std::move(*read));
  }
  return options;
}

ProjectResult<void> GhCliClient::update_field_single_select(std::string_view project_id, std::string_view item_id,
                                                            std::string_view field_id,
                                                            std::string_view option_id) const {
  return write_answered(
      graphql(kUpdateSingleSelectMutation,
              {{"projectId", project_id}, {"itemId", item_id}, {"fieldId", field_id}, {"optionId", option_id}}));
}

ProjectResult<std::string> GhCliClient::create_draft_item(std::string_view project_id, std::string_view title) const {
  auto out = graphql(kDraftItemMutation, {{"projectId", project_id}, {"title", title}});
  if (!out) return std::unexpected(out.error());
  auto root = parse_answer(*out);
  if (!root) return std::unexpected(root.error());
  const json::json_pointer pointer("/data/addProjectV2DraftIssue/projectItem/id");
  if (!root->contains(pointer) || !root->at(pointer).is_string()) {
    return std::unexpected(GhCliError::transport("missing /data/addProjectV2DraftIssue/projectItem/id"));
  }
  std::string id = root->at(pointer).get<std::string>();
  // The id becomes the recipient's stored item id and is sent back to GitHub
  // with every field write: the listing refuses such an id, and so does the
  // create.
  if (!ids::is_usable_id(id)) {
    logf("[gh-cli] Refusing draft item {}: its id holds a control, format or separator character", log_id(id));
    return std::unexpected(GhCliError::transport("draft item id holds a control, format or separator character"));
  }
  return id;
}

}  // namespace mw::github
