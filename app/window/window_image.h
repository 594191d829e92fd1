#pragma once
// A picture as the window's rows and properties carry it, and its URL for
// QML (see window_images.h for the URL forms and the provider behind them).

#include <QImage>
#include <QString>
#include <cstdint>
#include <filesystem>

namespace mw {

// A picture of a row: decoded in memory, or a cached image file that is
// decoded only when a view shows it. `version` changes whenever the file
// does (its modification time and size).
struct WindowImage {
  QImage image;
  std::filesystem::path file;
  std::int64_t version = 0;

  WindowImage() = default;
  WindowImage(QImage decoded) : image(std::move(decoded)) {}  // NOLINT: a decoded picture is a WindowImage
  bool isNull() const { return image.isNull() && file.empty(); }
  // The picture itself: the in-memory image, else the file decoded now.
  QImage decode() const;
  bool operator==(const WindowImage&) const = default;
};

// The picture in `file`, decoded at most 2048 pixels on its longer side; a
// null image when the file is missing, does not decode, or claims a size too
// large or too narrow to show (logged).
QImage load_image_file(const std::filesystem::path& file);

// `file` as a row picture, without decoding it; null when there is no such
// regular file or it holds no picture Qt can read at a size it may show.
WindowImage image_file(const std::filesystem::path& file);

// The URL of `image`, registering it; empty for a null image.
QString image_url(const QImage& image);
QString image_url(const WindowImage& image);

}  // namespace mw
