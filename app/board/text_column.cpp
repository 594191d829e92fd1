/*
 * Texts lie end to end in one string, and each entry finds its own by offset and size. A
 * replacement that is no longer than the old text overwrites it; a longer one goes to the end and
 * leaves the old bytes unread. The unread count decides when compaction rebuilds the string, which
 * moves offsets and ends earlier views.
 */
#include "app/board/text_column.h"

#include <algorithm>
#include <limits>

namespace mw {

namespace {

constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

}  // namespace

TextColumn::Entry TextColumn::append(std::string_view text) {
  if (bytes_.size() + text.size() > kMaxBytes) compact();
  // A text past four GiB of texts is kept as nothing rather than misplaced.
  if (bytes_.size() + text.size() > kMaxBytes) return Entry{};
  const Entry entry{static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(text.size())};
  bytes_.append(text);
  return entry;
}

void TextColumn::push_back(std::string_view text) {
  // A view into the buffer would dangle once the buffer grows.
  if (!bytes_.empty() && text.data() >= bytes_.data() && text.data() < bytes_.data() + bytes_.size()) {
    const std::string copy(text);
    entries_.push_back(append(copy));
    return;
  }
  entries_.push_back(append(text));
}

void TextColumn::set(std::size_t i, std::string_view text) {
  if (!bytes_.empty() && text.data() >= bytes_.data() && text.data() < bytes_.data() + bytes_.size()) {
    // The copy lies outside the buffer, so the call below takes the other path and recurses just
    // once.
    const std::string copy(text);
    set(i, copy);
    return;
  }
  if (text.size() <= entries_[i].size) {
    // Fits where the old text lay.
    std::ranges::copy(text, bytes_.begin() + entries_[i].offset);
    // Replacing 10 bytes with 4 adds 6 unread bytes.
    unread_ += entries_[i].size - text.size();
    entries_[i].size = static_cast<std::uint32_t>(text.size());
  } else {
    unread_ += entries_[i].size;
    entries_[i] = append(text);
  }
  // The floor spares small columns constant rebuilding; a 10,000-byte buffer compacts at 5,001
  // unread bytes.
  if (unread_ > 4096 && unread_ > bytes_.size() / 2) compact();
}

void TextColumn::compact() {
  std::string bytes;
  bytes.reserve(bytes_.size() - unread_);
  for (Entry& entry : entries_) {
    // Taken before the append: sizes 3 and 5 land at offsets 0 and 3.
    const auto offset = static_cast<std::uint32_t>(bytes.size());
    bytes.append(bytes_, entry.offset, entry.size);
    entry.offset = offset;
  }
  bytes_ = std::move(bytes);
  unread_ = 0;
}

void TextColumn::shrink_to_fit() {
  if (unread_ > 0) compact();
  bytes_.shrink_to_fit();
  entries_.shrink_to_fit();
}

bool TextColumn::operator==(const TextColumn& other) const {
  if (size() != other.size()) return false;
  for (std::size_t i = 0; i < size(); ++i) {
    if ((*this)[i] != other[i]) return false;
  }
  return true;
}

}  // namespace mw
