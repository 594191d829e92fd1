#pragma once
// Asking the user for one file: the desktop's "open file" dialog, shown over
// the window on the UI thread while the event loop goes on.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace mw {

class MainWindow;

// What the dialog shows: its title and one named filter of file extensions
// (without dots).
struct OpenFileRequest {
  std::string title;
  std::string filter_name;
  std::vector<std::string> extensions;
};

// Opens the dialog; `chosen` runs on the UI thread with the picked local
// file, `cancelled` when the user closes the dialog without one. One dialog
// at a time: false, with nothing shown, while one is open or when the dialog
// cannot be made.
bool open_file_dialog(MainWindow& window, const OpenFileRequest& request,
                      std::function<void(const std::filesystem::path&)> chosen, std::function<void()> cancelled);

}  // namespace mw
