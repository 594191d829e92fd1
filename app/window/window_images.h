#pragma once
// How the window's images reach QML: every QImage handed to QML (an image
// property, an image field of a row) becomes the URL image://mw/<key>, where
// the key is the image's cache key. An unchanged image keeps its URL and a new
// image gets a new one, so QML's pixmap cache never shows a stale picture.
// The provider also renders round and rounded clips:
//   image://mw/<key>/round            the largest centred circle
//   image://mw/<key>/rounded/<radius> corners rounded by radius pixels
//   image://mw/<key>/fitted/<box>/<radius>
//                                     the image centred on a square of its
//                                     longer side, clipped as a box of `box`
//                                     units with corners of `radius` units
// The registry is shared by the UI thread and QML's image loader threads.

#include <QQuickImageProvider>
#include <QString>
#include <filesystem>

namespace mw {

// The picture in `file`; a null image when the file is missing or does not
// decode.
QImage load_image_file(const std::filesystem::path& file);

// The URL of `image`, registering it; empty for a null image.
QString image_url(const QImage& image);

// The registered image for the path after image://mw/ (clip applied), or a
// null image when the key is unknown.
QImage find_window_image(const QString& path);

class WindowImageProvider final : public QQuickImageProvider {
 public:
  WindowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

}  // namespace mw
