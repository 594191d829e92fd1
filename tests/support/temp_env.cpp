/*
 * Gives a test a private directory tree with environment variables pointing into it, plus helpers
 * that write, read and plant files. Each variable change goes through remember() first, so the
 * destructor can put back what the constructor and the test replaced.
 */
#include "tests/support/temp_env.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mw::test {

TempEnv::TempEnv() {
  std::string templ = (std::filesystem::temp_directory_path() / "mw-test.XXXXXX").string();
  // mkdtemp overwrites the X's in place, so templ then holds the real directory name.
  if (!::mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
  root_ = templ;
  for (const char* sub : {"home", "config", "data", "cache", "tmp"}) std::filesystem::create_directories(root_ / sub);
  set("HOME", (root_ / "home").string());
  set("XDG_CONFIG_HOME", config_home().string());
  set("XDG_DATA_HOME", data_home().string());
  set("XDG_CACHE_HOME", (root_ / "cache").string());
  set("TMPDIR", tmp().string());
}

TempEnv::~TempEnv() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void TempEnv::remember(const std::string& name) {
  // Only the first change records a value: setting HOME again must not save the temporary one.
  if (saved_.contains(name)) return;
  const char* old = std::getenv(name.c_str());
  // nullopt marks a variable that was unset, which differs from one set to an empty string.
  saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
}

void TempEnv::set(const std::string& name, const std::string& value) {
  remember(name);
  ::setenv(name.c_str(), value.c_str(), 1);
}

void TempEnv::unset(const std::string& name) {
  remember(name);
  ::unsetenv(name.c_str());
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  // A file that cannot be opened yields an empty string.
  buf << in.rdbuf();
  return buf.str();
}

const char* name_of(OddFile kind) {
  switch (kind) {
    case OddFile::Large:
      return "a file over the cap";
    case OddFile::DevZero:
      return "a link to /dev/zero";
    case OddFile::Fifo:
      return "a FIFO";
  }
  return "?";
}

void make_odd_file(const std::filesystem::path& path, OddFile kind, std::size_t cap_bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  // Removes a link itself, not its target; otherwise write_text would follow an old link, and
  // create_symlink or mkfifo would fail on the existing name.
  std::filesystem::remove(path);
  switch (kind) {
    case OddFile::Large:
      write_text(path, "x");
      std::filesystem::resize_file(path, cap_bytes + 1);
      break;
    case OddFile::DevZero:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
    case OddFile::Fifo:
      if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
      break;
  }
}

}  // namespace mw::test
