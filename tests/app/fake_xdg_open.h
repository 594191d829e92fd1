#pragma once
// A fake xdg-open first on PATH for the rest of a test: it logs each link it
// is handed, one a line, and refuses (exit 4) links with a chosen prefix.

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_env.h"

namespace mw::test {

class FakeXdgOpen {
 public:
  explicit FakeXdgOpen(TempEnv& env) : env_(env), log_(env.root() / "opened.log") {
    const std::filesystem::path bin = env.root() / "bin";
    write_text(bin / "xdg-open", R"(#!/bin/sh
printf '%s\n' "$*" >> "$FAKE_XDG_OPEN_LOG"
if [ -n "$FAKE_XDG_OPEN_REFUSE" ]; then
  case "$1" in "$FAKE_XDG_OPEN_REFUSE"*) exit 4 ;; esac
fi
exit 0
)");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    env.set("PATH", bin.string() + ":" + std::getenv("PATH"));
    env.set("FAKE_XDG_OPEN_LOG", log_.string());
  }

  void refuse(const std::string& prefix) { env_.set("FAKE_XDG_OPEN_REFUSE", prefix); }

  // Every link handed over so far, in order.
  std::vector<std::string> opened() const {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(log_)) return lines;
    std::istringstream in(read_text(log_));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  TempEnv& env_;
  std::filesystem::path log_;
};

}  // namespace mw::test
