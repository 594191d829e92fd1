/*
 * Packs all note lines of a card into one byte block and reads them back as views. The constructor
 * measures the texts, allocates once and writes moment, count, offset table and texts; the other
 * methods find their way by the same layout constants, so a change to the layout must reach all of
 * them. Having no block is the one form of an empty list.
 */
#include "app/board/note_rows.h"

#include <cstring>

#include "app/board/view_model.h"

namespace mw {
namespace {

// The count sits at byte 8, the table at 12, and each line takes 12 bytes of table, so with two
// notes the texts start at 12 + 24 = 36.
constexpr std::size_t kCountAt = sizeof(std::int64_t);
constexpr std::size_t kTableAt = kCountAt + sizeof(std::uint32_t);
constexpr std::size_t kLineEntry = 3 * sizeof(std::uint32_t);

// The block is bytes: its numbers are copied in and out, never read in place.
template <class T>
T read_at(const char* block, std::size_t at) {
  T value;
  std::memcpy(&value, block + at, sizeof(T));
  return value;
}

template <class T>
void write_at(char* block, std::size_t at, T value) {
  std::memcpy(block + at, &value, sizeof(T));
}

std::string_view author_of(const Note& note) {
  return note.author && !note.author->empty() ? std::string_view(*note.author) : std::string_view("You");
}

}  // namespace

// The qualifier is needed: the plain name would find this method instead of the free function.
std::string NoteRow::relative_time() const { return mw::relative_time(date_, aged_at_); }

NoteRows::NoteRows(const std::vector<Note>& notes, std::int64_t now_secs) {
  if (notes.empty()) return;
  std::size_t texts = 0;
  for (const Note& note : notes) texts += note.note_date.size() + author_of(note).size() + note.content.size();
  const std::size_t texts_at = kTableAt + notes.size() * kLineEntry;
  block_ = std::make_unique_for_overwrite<char[]>(texts_at + texts);
  char* block = block_.get();
  write_at(block, 0, now_secs);
  write_at(block, kCountAt, static_cast<std::uint32_t>(notes.size()));
  std::size_t entry = kTableAt;
  // Offsets run on across all lines. Texts of 4, 3 and 2 bytes store the ends 4, 7 and 9, and each
  // start is the end before it. They are 32-bit, which bounds the texts' total size.
  std::size_t end = 0;
  for (const Note& note : notes) {
    for (const std::string_view text :
         {std::string_view(note.note_date), author_of(note), std::string_view(note.content)}) {
      std::memcpy(block + texts_at + end, text.data(), text.size());
      end += text.size();
      write_at(block, entry, static_cast<std::uint32_t>(end));
      entry += sizeof(std::uint32_t);
    }
  }
}

NoteRows::NoteRows(const NoteRows& other) {
  if (!other.block_) return;
  const std::size_t size = other.block_size();
  block_ = std::make_unique_for_overwrite<char[]>(size);
  std::memcpy(block_.get(), other.block_.get(), size);
}

NoteRows& NoteRows::operator=(const NoteRows& other) {
  // The copy is finished before the move replaces the old block, so a failed allocation leaves
  // this list unchanged.
  if (this != &other) *this = NoteRows(other);
  return *this;
}

std::size_t NoteRows::size() const { return block_ ? read_at<std::uint32_t>(block_.get(), kCountAt) : 0; }

std::size_t NoteRows::block_size() const {
  const std::size_t count = size();
  if (count == 0) return 0;
  const std::size_t texts_at = kTableAt + count * kLineEntry;
  // The last table entry is the end of the last content, which is the length of all texts.
  return texts_at + read_at<std::uint32_t>(block_.get(), texts_at - sizeof(std::uint32_t));
}

// The index must be below size(); it is not checked, and an empty list has no block to read.
NoteRow NoteRows::operator[](std::size_t index) const {
  const char* block = block_.get();
  const std::size_t entry = kTableAt + index * kLineEntry;
  const char* texts = block + kTableAt + size() * kLineEntry;
  // A line starts where the previous line's content ended, the entry just before its own; the
  // first line has no such entry and starts at 0.
  const std::size_t start = index == 0 ? 0 : read_at<std::uint32_t>(block, entry - sizeof(std::uint32_t));
  const std::size_t date_end = read_at<std::uint32_t>(block, entry);
  const std::size_t author_end = read_at<std::uint32_t>(block, entry + sizeof(std::uint32_t));
  const std::size_t content_end = read_at<std::uint32_t>(block, entry + 2 * sizeof(std::uint32_t));
  return NoteRow(std::string_view(texts + start, date_end - start),
                 std::string_view(texts + date_end, author_end - date_end),
                 std::string_view(texts + author_end, content_end - author_end), read_at<std::int64_t>(block, 0));
}

bool NoteRows::operator==(const NoteRows& other) const {
  const std::size_t bytes = block_size();
  if (bytes != other.block_size()) return false;
  if (bytes == 0) return true;
  // Everything past the moment: the count, the table and the texts.
  if (std::memcmp(block_.get() + kCountAt, other.block_.get() + kCountAt, bytes - kCountAt) != 0) return false;
  // Same bytes and same moment mean the same ages, which spares building the age texts.
  if (read_at<std::int64_t>(block_.get(), 0) == read_at<std::int64_t>(other.block_.get(), 0)) return true;
  // With different moments the lines are equal only if each age reads the same, so a later moment
  // matters once it changes some line's wording.
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i].relative_time() != other[i].relative_time()) return false;
  }
  return true;
}

}  // namespace mw
