#pragma once
// Where the local database lives: "merrowin.db" in the folder "Merrowin" of
// the roaming application-data folder.

#include <filesystem>
#include <optional>

namespace mw {

// Empty when the roaming application-data folder cannot be determined.
std::optional<std::filesystem::path> database_path();

}  // namespace mw
