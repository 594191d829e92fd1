#pragma once
// A temporary HOME with its own XDG folders and TMPDIR for one test; the old
// environment comes back when it is destroyed.

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace mw::test {

class TempEnv {
 public:
  TempEnv();
  ~TempEnv();
  TempEnv(const TempEnv&) = delete;
  TempEnv& operator=(const TempEnv&) = delete;

  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path config_home() const { return root_ / "config"; }
  std::filesystem::path data_home() const { return root_ / "data"; }
  std::filesystem::path tmp() const { return root_ / "tmp"; }

  // Sets a variable for the rest of the test; restored on destruction.
  void set(const std::string& name, const std::string& value);
  void unset(const std::string& name);

 private:
  void remember(const std::string& name);
  std::filesystem::path root_;
  std::map<std::string, std::optional<std::string>> saved_;
};

// Writes a file, creating its folders.
void write_text(const std::filesystem::path& path, const std::string& text);
std::string read_text(const std::filesystem::path& path);

// What may stand where the program looks for one of its files: a regular
// file one byte over a cap (sparse, so it costs no disk), a link to
// /dev/zero, and a FIFO nobody writes to.
enum class OddFile { Large, DevZero, Fifo };
inline constexpr OddFile kOddFiles[] = {OddFile::Large, OddFile::DevZero, OddFile::Fifo};
const char* name_of(OddFile kind);
// Puts one at `path` in place of whatever was there, creating its folders.
void make_odd_file(const std::filesystem::path& path, OddFile kind, std::size_t cap_bytes);

}  // namespace mw::test
