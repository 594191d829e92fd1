#include "app/window/window_images.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "platform/log.h"

namespace mw {

namespace {

// Pictures come from files that remote services fill: a few hundred bytes of
// PNG can claim a picture of any size, and the fitted shape paints a square
// of the longer side. So a picture is decoded at most kMaxImageSide pixels
// on its longer side, and one whose header claims more than
// kMaxSourcePixels, or a longer side more than kMaxAspect times the shorter,
// is refused (its view shows the icon instead).
constexpr int kMaxImageSide = 2048;
constexpr qint64 kMaxSourcePixels = 64LL * 1024 * 1024;
constexpr int kMaxAspect = 50;

bool sane_size(QSize size) {
  if (size.width() <= 0 || size.height() <= 0) return false;
  const qint64 w = size.width(), h = size.height();
  return w * h <= kMaxSourcePixels && std::max(w, h) <= kMaxAspect * std::min(w, h);
}

QString qt_path(const std::filesystem::path& file) {
  const std::string path = file.string();
  return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
}

void log_refused(const std::filesystem::path& file, QSize size) {
  logf("[image] Refusing {} ({}x{} pixels): too large or too narrow to show", file.string(), size.width(),
       size.height());
}

// `size` made to fit within `max_side` pixels on its longer side.
QSize fit_within(QSize size, int max_side) {
  if (std::max(size.width(), size.height()) <= max_side) return size;
  return size.scaled(max_side, max_side, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// The picture in `file` decoded at most `max_side` pixels on its longer side;
// null when it does not decode or its size is refused. `source_size` gets the
// size the file claims.
QImage decode_bounded(const std::filesystem::path& file, int max_side, QSize* source_size = nullptr) {
  QImageReader reader(qt_path(file));
  const QSize size = reader.size();
  if (source_size) *source_size = size;
  if (!size.isValid()) return {};  // not a picture, or one that hides its size
  if (!sane_size(size)) {
    log_refused(file, size);
    return {};
  }
  if (std::max(size.width(), size.height()) > max_side) reader.setScaledSize(fit_within(size, max_side));
  return reader.read();
}

// An image of the window's own (not read from a file) held to the same
// bounds: refused when absurd, scaled down when larger than the cap.
QImage bounded(QImage image, int max_side) {
  if (image.isNull()) return image;
  if (!sane_size(image.size())) return {};
  if (std::max(image.width(), image.height()) > max_side) {
    image = image.scaled(max_side, max_side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

struct PictureHash {
  std::size_t operator()(const Picture& p) const {
    return std::filesystem::hash_value(p.path) ^ std::hash<std::int64_t>()(p.version);
  }
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<qint64, QImage> images;
  int inserts_since_sweep = 0;
  // File pictures: keys "f<n>", one per file version. Only files registered
  // here are ever read, whatever URL QML asks for.
  std::unordered_map<Picture, qint64, PictureHash> file_keys;
  std::unordered_map<qint64, std::filesystem::path> files;
  // Whether a file version holds a picture Qt can read (its header checked
  // once per version, never the whole picture decoded).
  std::unordered_map<Picture, bool, PictureHash> readable;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// Drops images that only the registry still holds: no row or property shows
// them any more. Caller holds the mutex.
void sweep(Registry& r) {
  for (auto it = r.images.begin(); it != r.images.end();) {
    it = it->second.isDetached() ? r.images.erase(it) : std::next(it);
  }
  r.inserts_since_sweep = 0;
}

QImage clipped(const QImage& source, const QPainterPath& path, QSize size) {
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipPath(path);
  painter.drawImage(QRect(QPoint(0, 0), size), source);
  return out;
}

}  // namespace

QImage load_image_file(const std::filesystem::path& file) { return decode_bounded(file, kMaxImageSide); }

bool picture_readable(const Picture& picture) {
  if (picture.empty()) return false;
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  if (const auto known = r.readable.find(picture); known != r.readable.end()) return known->second;
  lock.unlock();
  QImageReader reader(qt_path(picture.path));
  bool can_read = reader.canRead();
  if (can_read && !sane_size(reader.size())) {
    log_refused(picture.path, reader.size());
    can_read = false;
  }
  lock.lock();
  return r.readable.insert_or_assign(picture, can_read).first->second;
}

QString image_url(const Picture& picture) {
  if (!picture_readable(picture)) return {};
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto [at, added] = r.file_keys.try_emplace(picture, static_cast<qint64>(r.file_keys.size()));
  if (added) r.files.emplace(at->second, picture.path);
  return QStringLiteral("image://mw/f%1").arg(at->second);
}

QString image_url(const QImage& image) {
  if (image.isNull()) return {};
  Registry& r = registry();
  const qint64 key = image.cacheKey();
  {
    std::lock_guard lock(r.mutex);
    if (r.images.try_emplace(key, image).second && ++r.inserts_since_sweep >= 64) sweep(r);
  }
  return QStringLiteral("image://mw/%1").arg(key);
}

namespace {

// The size the shape named in `parts` gives a picture of `source` size.
QSize shaped_size(QSize source, const QStringList& parts) {
  const QString shape = parts.value(1);
  if (shape == QLatin1String("round")) return QSize(1, 1) * std::min(source.width(), source.height());
  if (shape == QLatin1String("fitted") && parts.value(2).toDouble() > 0) {
    return QSize(1, 1) * std::max(source.width(), source.height());
  }
  return source;
}

// `find_window_image`; `full_size` gets the size the shaped picture has when
// no smaller size is requested.
QImage find_image(const QString& path, QSize requested_size, QSize* full_size) {
  const QStringList parts = path.split(QLatin1Char('/'));
  const QString head = parts.value(0);
  const QString shape = parts.value(1);
  // A plain or fitted picture shown in a box of the requested size needs no
  // more pixels than the box's longer side.
  int max_side = kMaxImageSide;
  if (requested_size.width() > 0 && requested_size.height() > 0 &&
      (shape.isEmpty() || shape == QLatin1String("fitted"))) {
    max_side = std::min(max_side, std::max(requested_size.width(), requested_size.height()));
  }
  const bool is_file = head.startsWith(QLatin1Char('f'));
  bool ok = false;
  const qint64 key = (is_file ? head.mid(1) : head).toLongLong(&ok);
  if (!ok) return {};
  QImage image;
  if (is_file) {
    std::filesystem::path file;
    {
      Registry& r = registry();
      std::lock_guard lock(r.mutex);
      const auto found = r.files.find(key);
      if (found == r.files.end()) return {};
      file = found->second;
    }
    QSize source;
    image = decode_bounded(file, max_side, &source);
    if (image.isNull()) return {};
    if (full_size) *full_size = shaped_size(fit_within(source, kMaxImageSide), parts);
  } else {
    {
      Registry& r = registry();
      std::lock_guard lock(r.mutex);
      const auto found = r.images.find(key);
      if (found == r.images.end()) return {};
      image = found->second;
    }
    if (full_size) *full_size = shaped_size(fit_within(image.size(), kMaxImageSide), parts);
    image = bounded(std::move(image), max_side);
    if (image.isNull()) return {};
  }
  if (shape == QLatin1String("round")) {
    const int side = std::min(image.width(), image.height());
    const QImage square = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    return clipped(square, circle, QSize(side, side));
  }
  if (shape == QLatin1String("rounded")) {
    const double radius = parts.value(2).toDouble();
    QPainterPath rect;
    rect.addRoundedRect(QRectF(QPointF(0, 0), image.size()), radius, radius);
    return clipped(image, rect, image.size());
  }
  if (shape == QLatin1String("fitted")) {
    // The whole picture centred on a transparent square, so a view that fits
    // the square into its box shows the picture clipped to the box's corners.
    const double box = parts.value(2).toDouble();
    if (box <= 0) return image;
    const int side = std::max(image.width(), image.height());
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter(&square).drawImage(QPoint((side - image.width()) / 2, (side - image.height()) / 2), image);
    const double radius = parts.value(3).toDouble() * side / box;
    QPainterPath rect;
    rect.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    return clipped(square, rect, square.size());
  }
  return image;
}

}  // namespace

QImage find_window_image(const QString& path, QSize requested_size) {
  return find_image(path, requested_size, nullptr);
}

QImage WindowImageProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
  QSize full_size;
  QImage image = find_image(id, requested_size, &full_size);
  if (size) *size = image.isNull() ? image.size() : full_size;
  if (!image.isNull() && requested_size.width() > 0 && requested_size.height() > 0 && requested_size != image.size()) {
    image = image.scaled(requested_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

}  // namespace mw
