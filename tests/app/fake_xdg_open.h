#pragma once
// A fake xdg-open first on PATH for the rest of a test: it logs each link it
// is handed, one a line, and refuses (exit 4) links with a chosen prefix.
// Held, it waits after logging until the test lets it go, the way a slow
// link handler keeps xdg-open from returning.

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
if [ -n "$FAKE_XDG_OPEN_HOLD" ]; then
  while [ ! -e "$FAKE_XDG_OPEN_HOLD" ]; do sleep 0.02; done
  printf '%s\n' "$*" >> "$FAKE_XDG_OPEN_LOG.done"
fi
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
  // From now on every run waits until `release`.
  void hold() {
    std::filesystem::remove(env_.root() / "release");
    env_.set("FAKE_XDG_OPEN_HOLD", (env_.root() / "release").string());
  }
  void release() const { write_text(env_.root() / "release", ""); }

  // Every link handed over so far, in order.
  std::vector<std::string> opened() const { return lines_of(log_); }
  // The links whose runs have returned after being held.
  std::vector<std::string> finished() const { return lines_of(log_.string() + ".done"); }

 private:
  static std::vector<std::string> lines_of(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    if (!std::filesystem::exists(file)) return lines;
    std::istringstream in(read_text(file));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempEnv& env_;
  std::filesystem::path log_;
};

}  // namespace mw::test
