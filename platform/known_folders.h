#pragma once
// Where the program keeps its files. On Linux the roaming application-data
// folder is $XDG_CONFIG_HOME (else ~/.config), the local one $XDG_DATA_HOME
// (else ~/.local/share), and the temporary folder $TMPDIR (else /tmp).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <system_error>

namespace mw::platform {

// Empty when neither the XDG variable nor HOME gives an absolute folder.
std::optional<std::filesystem::path> roaming_app_data_dir();
std::optional<std::filesystem::path> local_app_data_dir();
std::filesystem::path temp_dir();

// Creates `dir` and every missing folder above it, each readable by its
// owner only (0700) whatever the umask; folders that exist stay as they are.
std::error_code create_private_folders(const std::filesystem::path& dir);

// Takes the group's and others' rights off `root` and every folder and file
// below it (symbolic links are neither followed nor changed), for what an
// earlier version left readable by other accounts. Returns how many it
// changed.
std::size_t make_owner_only(const std::filesystem::path& root);

}  // namespace mw::platform
