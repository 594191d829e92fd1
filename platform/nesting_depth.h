#pragma once
// A cheap look at how deeply a JSON text nests, taken before a parser builds
// it. Readers of outside text refuse a text past kMaxNestingDepth: the values
// they build are copied, printed and freed by recursive code, and a document
// nested a hundred thousand deep would overflow a thread's stack there.

#include <cstddef>
#include <string_view>

namespace mw::platform {

// Far beyond anything the system writes or reads (two or three levels), far
// below what a thread's stack survives.
inline constexpr std::size_t kMaxNestingDepth = 64;

// Whether the arrays and objects of a JSON text nest no deeper than
// `max_depth` (a bare array is depth 1). Brackets inside strings do not
// count. Says nothing about whether the text is valid JSON.
bool json_nesting_within(std::string_view text, std::size_t max_depth = kMaxNestingDepth);

}  // namespace mw::platform
