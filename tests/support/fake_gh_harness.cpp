/*
 * Turns the rules a test adds into a JSON table on disk, and the JSON lines the fake gh logs back
 * into GhCall values. The two sides share only files, whose paths the constructor exports through
 * the environment along with a PATH that finds the fake first. Each rule added rewrites the whole
 * table, so the next gh process sees it, and rules are tried in the order they were added. calls()
 * parses the log afresh each time.
 */
#include "tests/support/fake_gh_harness.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace mw::test {

FakeGh::FakeGh(TempEnv& env)
    : rules_path_(env.root() / "fake-gh-rules.json"), log_path_(env.root() / "fake-gh-log.jsonl") {
  // The old PATH stays behind the fake's directory, so other tools are still found.
  const char* old_path = std::getenv("PATH");
  env.set("PATH", std::string(MW_FAKE_GH_DIR) + ":" + (old_path ? old_path : "/usr/bin:/bin"));
  env.set("FAKE_GH_RULES", rules_path_.string());
  env.set("FAKE_GH_LOG", log_path_.string());
  // An empty table makes a gh call before any rule end with the fake's "no rule for" message and
  // exit code 1.
  write_rules();
}

std::filesystem::path FakeGh::binary() { return std::filesystem::path(MW_FAKE_GH_DIR) / "gh"; }

FakeGh& FakeGh::on(GhRule rule) {
  rules_.push_back(std::move(rule));
  write_rules();
  return *this;
}

FakeGh& FakeGh::ok(std::vector<std::string> prefix, std::string out) {
  return on({.args_prefix = std::move(prefix), .stdout_text = std::move(out)});
}

FakeGh& FakeGh::fail(std::vector<std::string> prefix, std::string err, int exit_code) {
  return on({.args_prefix = std::move(prefix), .stderr_text = std::move(err), .exit_code = exit_code});
}

void FakeGh::write_rules() const {
  nlohmann::json rules = nlohmann::json::array();
  for (const auto& r : rules_) {
    nlohmann::json j = {{"args_prefix", r.args_prefix}, {"stdout", r.stdout_text}, {"stderr", r.stderr_text},
                        {"exit", r.exit_code},          {"contains", r.contains},  {"delay_ms", r.delay_ms}};
    // Optional members are left out when unset, because the fake tests for their presence and
    // would fail to read a null as a number.
    if (r.times) j["times"] = *r.times;
    if (r.makes_issue) j["makes_issue"] = *r.makes_issue;
    if (r.lists_made_issues) j["lists_made_issues"] = true;
    rules.push_back(std::move(j));
  }
  std::ofstream(rules_path_, std::ios::trunc) << nlohmann::json{{"rules", rules}}.dump();
  // The fake keeps its answer counts and the issues made in this file. Removing it gives a used-up
  // "times" rule its calls back: a rule with times 1 that has answered once answers again after
  // any on().
  std::filesystem::remove(rules_path_.string() + ".state");
}

std::string created_issue(std::uint64_t number, std::uint64_t id) {
  nlohmann::json answer = {{"number", number},
                           {"html_url", "https://github.com/Harbrook/lumet-dispatch/issues/" + std::to_string(number)}};
  if (id != 0) answer["id"] = id;
  return answer.dump();
}

bool is_issue_create(const GhCall& call) {
  // The size check comes first because std::equal reads as many arguments as kIssueCreate holds.
  return call.args.size() >= kIssueCreate.size() &&
         std::equal(kIssueCreate.begin(), kIssueCreate.end(), call.args.begin());
}

std::string input_field(const GhCall& call, const std::string& name) {
  for (const std::string& field : call.input_fields) {
    // Matching "name=" keeps "title" from finding "titles=x", and "body=a=b" yields "a=b". For a
    // list, only its first text is returned.
    if (field.starts_with(name + "=")) return field.substr(name.size() + 1);
  }
  return {};
}

std::vector<GhCall> FakeGh::calls() const {
  std::vector<GhCall> out;
  std::ifstream in(log_path_);
  std::string line;
  while (std::getline(in, line)) {
    auto j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded()) continue;
    GhCall call;
    call.args = j.value("args", std::vector<std::string>{});
    call.pid = j.value("pid", 0L);
    // A file the fake could not open is logged as null and reads as empty here.
    for (auto& [path, content] : j["files"].items())
      call.files[path] = content.is_string() ? content.get<std::string>() : "";
    for (std::size_t i = 0; i + 1 < call.args.size(); ++i) {
      if (call.args[i] != "--input" || !call.files.contains(call.args[i + 1])) continue;
      const auto request = nlohmann::json::parse(call.files[call.args[i + 1]], nullptr, false);
      if (!request.is_object()) continue;
      // The request's own members go in before those of "variables", so input_field() prefers them
      // when a name occurs in both.
      for (const auto* object : {&request, request.contains("variables") ? &request["variables"] : nullptr}) {
        if (object == nullptr || !object->is_object()) continue;
        for (const auto& [name, value] : object->items()) {
          if (value.is_string()) call.input_fields.push_back(name + "=" + value.get<std::string>());
          if (!value.is_array()) continue;
          for (const auto& element : value) {
            if (element.is_string()) call.input_fields.push_back(name + "=" + element.get<std::string>());
          }
        }
      }
    }
    out.push_back(std::move(call));
  }
  return out;
}

}  // namespace mw::test
