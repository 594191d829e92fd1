#pragma once
// What a listed or paged read hands back: the rows it read whole, and whether
// they are all there is. Every row dropped between the answer and the store
// counts: a listing is not whole when it or a step after it refused a row
// (a field of another type, a text past its bound, no key to store it by, a
// cut list of field values), when a page held more than asked, was
// malformed or wrong-typed, or carried errors beside its data, or when the
// list stopped at the most its query asks for. Only a whole listing may
// remove, archive or re-create anything because it is missing from the rows;
// a partial one still updates the rows it read and logs what it left out
// (`left_out_summary`). A paged read stopped by one of its bounds or by a
// repeated cursor (PageWalk) is no partial listing but a failed read: the
// peer misbehaves, and nothing of it is applied.

#include <string>
#include <utility>
#include <vector>

namespace mw::http {

template <class Row>
struct Listing {
  std::vector<Row> rows;
  // Why the rows are not all there is, one reason per entry ("refused issue
  // #40: its body is over 64 KiB", "stopped at 1000 issues"); empty when whole.
  std::vector<std::string> left_out;

  bool whole() const { return left_out.empty(); }
  void leave_out(std::string why) { left_out.push_back(std::move(why)); }
};

// The reasons of a partial listing on one line, the first few with a count of
// the rest, for the pass's "left out" log line.
std::string left_out_summary(const std::vector<std::string>& left_out);

}  // namespace mw::http
