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
// A row's picture is instead a file of the image caches (`Picture`): its URL
// names the file's registered key and version, and QML's loader thread
// decodes it, so filling rows never decodes a picture on the UI thread and an
// unchanged file keeps its URL (QML's pixmap cache serves it again).
// The registry is shared by the UI thread, QML's image loader threads and the
// threads that build rows (through `picture_readable`).

#include <QImage>
#include <QQuickImageProvider>
#include <QString>
#include <filesystem>

#include "app/board/picture.h"

namespace mw {

// The picture in `file`, decoded at most 2048 pixels on its longer side; a
// null image when the file is missing, does not decode, or claims a size too
// large or too narrow to show (logged).
QImage load_image_file(const std::filesystem::path& file);

// Whether the picture's file holds a picture Qt can read at a size it may
// show, from its header (read once per version, never the whole picture
// decoded): the check the program installs for the board's `picture_file`.
bool picture_readable(const Picture& picture);

// The URL of the picture, registering it; empty for an empty picture or one
// the window cannot show.
QString image_url(const QImage& image);
QString image_url(const Picture& picture);

// The registered image for the path after image://mw/ (clip applied), or a
// null image when the key is unknown or the picture's size is refused. A
// picture is decoded at most 2048 pixels on its longer side, and no more than
// the requested size's longer side for the plain and fitted forms.
QImage find_window_image(const QString& path, QSize requested_size = {});

class WindowImageProvider final : public QQuickImageProvider {
 public:
  // Always on QML's loader thread: a file picture is decoded there.
  WindowImageProvider()
      : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading) {}
  QImage requestImage(const QString& id, QSize* size, const QSize& requested_size) override;
};

}  // namespace mw
