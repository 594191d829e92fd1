#pragma once
// The desktop's "open file" dialog, run as a separate program (zenity, else
// kdialog) so any thread may show it and wait for the answer without the
// toolkit's event loop.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw::platform {

// What the dialog shows: its title and one named filter of file extensions
// (without dots).
struct FilePickerRequest {
  std::string title;
  std::string filter_name;
  std::vector<std::string> extensions;
};

// The one file the user picked; none when the dialog was cancelled; an error
// when no dialog program could be run.
std::expected<std::optional<std::filesystem::path>, std::string> pick_file(const FilePickerRequest& request);

}  // namespace mw::platform
