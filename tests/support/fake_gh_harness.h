#pragma once
// Drives the fake gh from a test: writes its rule table, puts it first on
// PATH and reads back the calls it logged.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_env.h"

namespace mw::test {

struct GhRule {
  std::vector<std::string> args_prefix;
  std::string stdout_text;
  std::string stderr_text;
  int exit_code = 0;
  // Arguments that must appear anywhere; "name=value" also matches one of
  // the call's `input_fields`.
  std::vector<std::string> contains;
  int delay_ms = 0;
  std::optional<int> times;  // answer only this many calls
  // GitHub that acts whatever it answers: this rule's REST create makes the
  // issue of that number from its input, and a rule with
  // `lists_made_issues` answers `issue list --label L` with those made.
  std::optional<std::uint64_t> makes_issue;
  bool lists_made_issues = false;
};

struct GhCall {
  std::vector<std::string> args;
  // Path handed to gh -> content; "-" for the request gh read from its
  // standard input ("--input -", "--body-file -").
  std::map<std::string, std::string> files;
  // The text members of a JSON object handed over with --input, and of a
  // GraphQL request's "variables" in it, each as "name=value" (a list of
  // texts gives one such entry per text).
  std::vector<std::string> input_fields;
  long pid = 0;  // the fake's process, to see whether it still runs
};

// The arguments a REST issue create starts with, and GitHub's answer to one
// (without "id" when `id` is 0, so the client asks for it as it does for an
// issue it finds).
inline const std::vector<std::string> kIssueCreate = {"api", "repos/Harbrook/lumet-dispatch/issues", "--method",
                                                      "POST"};
std::string created_issue(std::uint64_t number, std::uint64_t id = 0);
bool is_issue_create(const GhCall& call);
// The value of `name` among the call's `input_fields`, empty when it has none.
std::string input_field(const GhCall& call, const std::string& name);

class FakeGh {
 public:
  // Needs a TempEnv (or another private PATH holder) for the test's lifetime.
  explicit FakeGh(TempEnv& env);

  FakeGh& on(GhRule rule);
  // Shorthand: a successful answer with `out` on standard output.
  FakeGh& ok(std::vector<std::string> prefix, std::string out);
  FakeGh& fail(std::vector<std::string> prefix, std::string err, int exit_code = 1);

  std::vector<GhCall> calls() const;
  // Absolute path of the fake binary.
  static std::filesystem::path binary();

 private:
  void write_rules() const;
  std::filesystem::path rules_path_;
  std::filesystem::path log_path_;
  std::vector<GhRule> rules_;
};

}  // namespace mw::test
