#pragma once
// Opens a link in the user's handler for it (xdg-open on Linux). Only https
// links and the Discord app's own "discord:" links are handed over; anything
// else is refused, so stored or remote text can never start another program,
// and so is a link with credentials or control characters, whoever checked it
// before.

#include <expected>
#include <string>
#include <string_view>

namespace mw::platform {

// An https or "discord:" link without control characters and without a user
// part (credentials) before its host: the only links open_url hands over.
bool is_openable_url(std::string_view url);
// An https link with something after "https://": what pages opened from
// stored addresses must be.
bool is_https_url(std::string_view url);
// An https link whose host is `host` (letters in any case), with no user
// part and no port: a stored address of one service's pages cannot lead to
// another site.
bool is_https_url_on_host(std::string_view url, std::string_view host);

// Refuses what is_openable_url refuses. Success means only that the
// hand-over worked, not that a page is showing.
std::expected<void, std::string> open_url(std::string_view url);

}  // namespace mw::platform
