#include "app/board/view_model.h"

#include <charconv>

namespace mw {
namespace {

// A decimal field at a fixed byte position; a leading sign is accepted.
std::optional<std::int64_t> field(std::string_view text, size_t pos, size_t len) {
  std::string_view part = text.substr(pos, len);
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  if (ec != std::errc{} || end != part.data() + part.size() || part.empty()) return std::nullopt;
  return value;
}

bool is_continuation(std::string_view text, size_t pos) {
  return pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80;
}

}  // namespace

CardViewModel CardViewModel::make(std::string recipient_id, std::string recipient_name, std::string status,
                                  std::optional<std::string> status_date, std::vector<std::string> product_names) {
  CardViewModel vm;
  vm.recipient_id = std::move(recipient_id);
  vm.recipient_name = std::move(recipient_name);
  vm.status = std::move(status);
  vm.status_date = std::move(status_date);
  vm.product_names = std::move(product_names);
  return vm;
}

NoteRow NoteRow::from_note(const Note& note, std::int64_t now_secs) {
  return NoteRow{
      .date = note.note_date,
      .content = note.content,
      .author = note.author && !note.author->empty() ? *note.author : std::string("You"),
      .relative_time = mw::relative_time(note.note_date, now_secs),
  };
}

std::int64_t days_from_civil(std::int64_t y, std::int64_t m, std::int64_t d) {
  if (m <= 2) y -= 1;
  const std::int64_t mp = m <= 2 ? m + 9 : m - 3;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

std::optional<std::int64_t> parse_timestamp_secs(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  const bool with_time = text.size() >= 19;
  // A multi-byte character across one of the field boundaries makes the text
  // no timestamp.
  for (size_t cut : {size_t{4}, size_t{5}, size_t{7}, size_t{8}, size_t{10}}) {
    if (is_continuation(text, cut)) return std::nullopt;
  }
  if (with_time) {
    for (size_t cut : {size_t{11}, size_t{13}, size_t{14}, size_t{16}, size_t{17}, size_t{19}}) {
      if (is_continuation(text, cut)) return std::nullopt;
    }
  }
  const auto year = field(text, 0, 4);
  const auto month = field(text, 5, 2);
  const auto day = field(text, 8, 2);
  if (!year || !month || !day) return std::nullopt;
  if (text[4] != '-' || text[7] != '-') return std::nullopt;
  std::int64_t hour = 0, minute = 0, second = 0;
  if (with_time) {
    if (text[13] == ':') {
      const auto h = field(text, 11, 2);
      if (!h) return std::nullopt;
      hour = *h;
    }
    if (text[16] == ':') {
      const auto mi = field(text, 14, 2);
      if (!mi) return std::nullopt;
      minute = *mi;
    }
    const auto s = field(text, 17, 2);
    if (!s) return std::nullopt;
    second = *s;
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  if (hour > 23 || minute > 59 || second > 60) return std::nullopt;
  return days_from_civil(*year, *month, *day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string relative_time(std::string_view timestamp, std::int64_t now_secs) {
  if (timestamp.empty()) return {};
  const auto secs = parse_timestamp_secs(timestamp);
  if (!secs) return std::string(timestamp);
  const std::int64_t d = now_secs - *secs;
  if (d < 60) return "just now";
  if (d < 3600) return std::to_string(d / 60) + "m ago";
  if (d < 86400) return std::to_string(d / 3600) + "h ago";
  if (d < 604800) return std::to_string(d / 86400) + "d ago";
  if (d < 2592000) return std::to_string(d / 604800) + "w ago";
  if (d < 31536000) return std::to_string(d / 2592000) + "mo ago";
  return std::string(timestamp);
}

}  // namespace mw
