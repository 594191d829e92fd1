#pragma once
// A row's picture: a file of the image caches named with its version, which
// changes whenever the file does (its modification time and size). The board
// never decodes a picture: the window turns it into an image URL and QML's
// loader thread decodes the file when a view shows it, so building rows never
// decodes a picture and an unchanged file keeps its URL.

#include <cstdint>
#include <filesystem>

namespace mw {

struct Picture {
  std::filesystem::path path;
  std::int64_t version = 0;

  bool empty() const { return path.empty(); }
  bool operator==(const Picture&) const = default;
};

// Whether the window can show the picture, from the file's header alone. The
// program installs the window's check before any row is built; until a check
// is installed every regular file counts. Any thread may call it.
using PictureCheck = bool (*)(const Picture& picture);
void set_picture_check(PictureCheck check);

// `file` as a row picture, without decoding it: empty when there is no such
// regular file or the installed check refuses it.
Picture picture_file(const std::filesystem::path& file);

}  // namespace mw
