#pragma once
// The note lines of a board card as its notes popup shows them: every
// line's date, author and content in one block of memory. A board of 10,000
// cards holds two notes per card, and a list of rows that each own a string
// would cost three allocations per card where this costs one.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "service/db/records.h"

namespace mw {

// One note line, read from its card's `NoteRows`: the views last while the
// rows do.
class NoteRow {
 public:
  std::string_view date() const { return date_; }
  std::string_view author() const { return author_; }
  std::string_view content() const { return content_; }
  // How long ago the date lay when the rows were made (`relative_time`).
  std::string relative_time() const;

 private:
  friend class NoteRows;
  NoteRow(std::string_view date, std::string_view author, std::string_view content, std::int64_t aged_at)
      : date_(date), author_(author), content_(content), aged_at_(aged_at) {}

  std::string_view date_;
  std::string_view author_;
  std::string_view content_;
  std::int64_t aged_at_;
};

// A card's note lines in their order, made at one moment; a card without
// notes holds no memory for them. The age of each line ("1h ago") is told from its date and that
// moment whenever it is read. Copied with the card; made and read on any
// one thread at a time.
class NoteRows {
 public:
  NoteRows() = default;
  // The notes' lines, aged from `now_secs` (seconds since 1970); "You"
  // stands in for an absent or empty author.
  NoteRows(const std::vector<Note>& notes, std::int64_t now_secs);
  NoteRows(const NoteRows& other);
  NoteRows(NoteRows&&) noexcept = default;
  NoteRows& operator=(const NoteRows& other);
  NoteRows& operator=(NoteRows&&) noexcept = default;
  ~NoteRows() = default;

  std::size_t size() const;
  bool empty() const { return !block_; }
  NoteRow operator[](std::size_t index) const;

  class iterator {
   public:
    using value_type = NoteRow;
    using difference_type = std::ptrdiff_t;

    iterator() = default;
    NoteRow operator*() const { return (*rows_)[index_]; }
    iterator& operator++() {
      ++index_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++index_;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    friend class NoteRows;
    iterator(const NoteRows* rows, std::size_t index) : rows_(rows), index_(index) {}
    const NoteRows* rows_ = nullptr;
    std::size_t index_ = 0;
  };
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

  // Lists made at different moments are equal while their lines tell the
  // same ages.
  bool operator==(const NoteRows& other) const;

 private:
  std::size_t block_size() const;

  // The moment (int64), the line count (uint32), each line's end offsets of
  // date, author and content into the texts (uint32 each), then the texts.
  std::unique_ptr<char[]> block_;
};

static_assert(std::forward_iterator<NoteRows::iterator>);

}  // namespace mw
