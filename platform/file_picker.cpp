/*
 * Builds one command line for each dialog program and runs them in turn until one starts; its
 * output and exit status become the picked path or a cancel.
 */
#include "platform/file_picker.h"

#include "platform/process.h"

namespace mw::platform {
namespace {

std::string patterns(const FilePickerRequest& request) {
  std::string out;
  // The extensions `png` and `jpg` give `*.png *.jpg`; an empty list gives an empty pattern text.
  for (const std::string& extension : request.extensions) {
    if (!out.empty()) out += ' ';
    out += "*." + extension;
  }
  return out;
}

ProcessRequest zenity(const FilePickerRequest& request) {
  return {.program = "zenity",
          .args = {"--file-selection", "--title=" + request.title,
                   "--file-filter=" + request.filter_name + " | " + patterns(request)}};
}

ProcessRequest kdialog(const FilePickerRequest& request) {
  // The patterns stand before the bar and the name after it, the reverse of zenity's order.
  return {.program = "kdialog",
          .args = {"--title", request.title, "--getopenfilename", ".", patterns(request) + "|" + request.filter_name}};
}

}  // namespace

std::expected<std::optional<std::filesystem::path>, std::string> pick_file(const FilePickerRequest& request) {
  std::string failure;
  for (const ProcessRequest& program : {zenity(request), kdialog(request)}) {
    auto ran = run_process(program);
    if (!ran) {
      // A later failure replaces an earlier one, so when neither program runs the caller gets
      // kdialog's error.
      failure = ran.error();
      continue;  // not installed: try the next dialog
    }
    // Both answer the chosen path on one line and exit with 1 on cancel.
    std::string_view path = ran->stdout_text;
    if (path.ends_with('\n')) path.remove_suffix(1);
    // Once a dialog has run, the other is not tried, so a user who cancels is not asked again.
    if (!ran->success() || path.empty()) return std::nullopt;
    return std::filesystem::path(path);
  }
  return std::unexpected(failure);
}

}  // namespace mw::platform
