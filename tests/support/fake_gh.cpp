// A stand-in for the gh tool. Every call appends one JSON line to the file
// named by FAKE_GH_LOG: {"args": [...], "files": {path: content}, "pid": N}
// with the content of every file it was handed (--body-file F, --input F,
// -F/--field/--raw-field name=@F); a request read from standard input
// (--body-file - or --input -, as gh reads it) is read whole before anything
// else and logged as the file "-". It answers from the rule table in the file
// named by FAKE_GH_RULES:
//   {"rules": [{"args_prefix": [...], "contains": [...], "stdout": "",
//               "stderr": "", "exit": 0, "delay_ms": 0, "times": N}]}
// The first rule whose prefix and contained arguments match answers (a
// "contains" text "name=value" also matches a text member of a JSON object
// handed over with --input, or of a GraphQL request's variables in it, as it
// would a -f argument, and one text of a member that is a list of texts); a
// rule with "times" answers that many calls and is then passed over.
//
// GitHub that acts and then fails to say so: a rule with "makes_issue": N
// makes issue N from the REST create it answers (its title, body and labels
// from the request on --input) whatever it answers, and a rule with
// "lists_made_issues": true answers `issue list --label L` with the issues
// made so far that carry L, as gh prints them. Adding a rule forgets them.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using nlohmann::json;

namespace {

std::string slurp(const std::string& path, bool* ok = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (ok) *ok = static_cast<bool>(in);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

// JSON strings must be UTF-8; anything else is stored lossily so the log stays readable.
json text_value(const std::string& s) {
  try {
    return json::parse(json(s).dump());
  } catch (...) {
    std::string clean;
    for (unsigned char c : s) clean.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return clean;
  }
}

std::string read_stdin() {
  std::ostringstream buf;
  buf << std::cin.rdbuf();
  return buf.str();
}

// The issue a create makes from the request it was handed on --input.
json made_issue(long number, const json& files) {
  json issue = {{"number", number},
                {"title", ""},
                {"body", ""},
                {"labels", json::array()},
                {"url", "https://github.com/Harbrook/lumet-dispatch/issues/" + std::to_string(number)}};
  for (const auto& [path, content] : files.items()) {
    const json request = content.is_string() ? json::parse(content.get<std::string>(), nullptr, false) : json();
    if (!request.is_object()) continue;
    for (const char* member : {"title", "body", "labels"})
      if (request.contains(member)) issue[member] = request[member];
  }
  return issue;
}

// `issue list --label L --json number,title,body,url` over the issues made.
std::string made_issues(const json& made, const std::vector<std::string>& args) {
  std::string label;
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--label") label = args[i + 1];
  json listed = json::array();
  for (const json& issue : made) {
    bool labelled = false;
    for (const json& l : issue["labels"]) labelled = labelled || (l.is_string() && l.get<std::string>() == label);
    if (labelled)
      listed.push_back(
          {{"number", issue["number"]}, {"title", issue["title"]}, {"body", issue["body"]}, {"url", issue["url"]}});
  }
  return listed.dump();
}

// Runs `f` while holding an exclusive lock on `path`.lock.
template <class F>
void locked(const std::string& path, F f) {
  const std::string lock_path = path + ".lock";
  const int fd = ::open(lock_path.c_str(), O_CREAT | O_RDWR, 0600);
  if (fd >= 0) ::flock(fd, LOCK_EX);
  f();
  if (fd >= 0) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);

  json files = json::object();
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string path;
    if ((a == "--body-file" || a == "--input" || a == "-F" || a == "--field" || a == "-f" || a == "--raw-field") &&
        i + 1 < args.size()) {
      const std::string& v = args[i + 1];
      if (a == "--body-file" || a == "--input") {
        path = v;
      } else if (auto at = v.find("=@"); at != std::string::npos && (a == "-F" || a == "--field")) {
        path = v.substr(at + 2);
      }
    }
    if (path == "-" && !files.contains("-")) {
      files["-"] = text_value(read_stdin());
    } else if (!path.empty() && path != "-") {
      bool ok = false;
      std::string content = slurp(path, &ok);
      files[path] = ok ? text_value(content) : json(nullptr);
    }
  }

  if (const char* log = std::getenv("FAKE_GH_LOG")) {
    json line = {{"args", json::array()}, {"files", files}, {"pid", static_cast<long>(::getpid())}};
    for (const auto& a : args) line["args"].push_back(text_value(a));
    locked(log, [&] {
      std::ofstream out(log, std::ios::app | std::ios::binary);
      out << line.dump() << '\n';
    });
  }

  json rule;
  std::optional<std::string> rule_stdout;  // instead of the rule's own
  if (const char* rules_path = std::getenv("FAKE_GH_RULES")) {
    const std::string state_path = std::string(rules_path) + ".state";
    locked(rules_path, [&] {
      json table = json::parse(slurp(rules_path), nullptr, false);
      json state = json::parse(slurp(state_path), nullptr, false);
      if (!state.is_object()) state = json::object();
      if (!table.is_object() || !table["rules"].is_array()) return;
      const auto& rules = table["rules"];
      for (size_t i = 0; i < rules.size(); ++i) {
        const json& r = rules[i];
        const json prefix = r.value("args_prefix", json::array());
        if (prefix.size() > args.size()) continue;
        bool match = true;
        for (size_t k = 0; k < prefix.size() && match; ++k) match = prefix[k].get<std::string>() == args[k];
        for (const auto& c : r.value("contains", json::array())) {
          if (!match) break;
          const std::string wanted = c.get<std::string>();
          bool found = false;
          for (const auto& a : args) found = found || a == wanted;
          for (const auto& [path, content] : files.items()) {
            if (found || !content.is_string()) continue;
            const json request = json::parse(content.get<std::string>(), nullptr, false);
            if (!request.is_object()) continue;
            for (const json* object : {&request, request.contains("variables") ? &request["variables"] : nullptr}) {
              if (object == nullptr || !object->is_object()) continue;
              for (const auto& [name, value] : object->items()) {
                found = found || (value.is_string() && name + "=" + value.get<std::string>() == wanted);
                if (!value.is_array()) continue;
                for (const auto& element : value) {
                  found = found || (element.is_string() && name + "=" + element.get<std::string>() == wanted);
                }
              }
            }
          }
          match = found;
        }
        if (!match) continue;
        const std::string key = std::to_string(i);
        const int used = state.value(key, 0);
        if (r.contains("times") && used >= r["times"].get<int>()) continue;
        state[key] = used + 1;
        if (r.contains("makes_issue")) state["made"].push_back(made_issue(r["makes_issue"].get<long>(), files));
        if (r.value("lists_made_issues", false)) rule_stdout = made_issues(state.value("made", json::array()), args);
        std::ofstream(state_path, std::ios::trunc) << state.dump();
        rule = r;
        return;
      }
    });
  }

  if (rule.is_null()) {
    std::string joined;
    for (const auto& a : args) joined += (joined.empty() ? "" : " ") + a;
    std::fprintf(stderr, "fake gh: no rule for: %s\n", joined.c_str());
    return 1;
  }
  if (int delay = rule.value("delay_ms", 0); delay > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  const std::string out = rule_stdout.value_or(rule.value("stdout", ""));
  const std::string err = rule.value("stderr", "");
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return rule.value("exit", 0);
}
