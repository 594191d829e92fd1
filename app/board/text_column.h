#pragma once
// Many short texts, one per position, kept back to back in one buffer: a
// vector of strings costs 32 bytes per text and one allocation for each
// past 15 bytes, which at 10,000 cards is most of what the texts weigh.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mw {

class TextColumn {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // Valid until the column next changes.
  std::string_view operator[](std::size_t i) const {
    const Entry entry = entries_[i];
    return std::string_view(bytes_).substr(entry.offset, entry.size);
  }

  void reserve(std::size_t count) { entries_.reserve(count); }
  void push_back(std::string_view text);
  // Entry `i` reads `text` from now on; the bytes it read before are let go
  // of once more of the buffer is let go of than read.
  void set(std::size_t i, std::string_view text);
  // Hands back the buffer's room past its last text (a column built once
  // grows by doubling).
  void shrink_to_fit();

  bool operator==(const TextColumn& other) const;

 private:
  struct Entry {
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
  };
  // Appends `text` (never a view into this column) and says where it lies.
  Entry append(std::string_view text);
  void compact();

  std::string bytes_;
  std::vector<Entry> entries_;
  std::size_t unread_ = 0;  // bytes of the buffer no entry reads
};

}  // namespace mw
