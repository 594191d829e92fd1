#pragma once
// Where the program keeps its files. On Linux the roaming application-data
// folder is $XDG_CONFIG_HOME (else ~/.config), the local one $XDG_DATA_HOME
// (else ~/.local/share), and the temporary folder $TMPDIR (else /tmp).

#include <filesystem>
#include <optional>

namespace mw::platform {

// Empty when neither the XDG variable nor HOME gives an absolute folder.
std::optional<std::filesystem::path> roaming_app_data_dir();
std::optional<std::filesystem::path> local_app_data_dir();
std::filesystem::path temp_dir();

}  // namespace mw::platform
