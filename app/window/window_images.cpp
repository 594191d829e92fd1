#include "app/window/window_images.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace mw {

namespace {

struct FileVersion {
  std::filesystem::path file;
  std::int64_t version = 0;
  bool operator==(const FileVersion&) const = default;
};

struct FileVersionHash {
  std::size_t operator()(const FileVersion& f) const {
    return std::filesystem::hash_value(f.file) ^ std::hash<std::int64_t>()(f.version);
  }
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<qint64, QImage> images;
  int inserts_since_sweep = 0;
  // File pictures: keys "f<n>", one per file version. Only files registered
  // here are ever read, whatever URL QML asks for.
  std::unordered_map<FileVersion, qint64, FileVersionHash> file_keys;
  std::unordered_map<qint64, std::filesystem::path> files;
  // Whether a file version holds a picture Qt can read (its header checked
  // once per version, never the whole picture decoded).
  std::unordered_map<FileVersion, bool, FileVersionHash> readable;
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

QImage load_image_file(const std::filesystem::path& file) {
  const std::string path = file.string();
  QImage image;
  image.load(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())));
  return image;
}

QImage WindowImage::decode() const { return image.isNull() && !file.empty() ? load_image_file(file) : image; }

WindowImage image_file(const std::filesystem::path& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (error || !std::filesystem::is_regular_file(status)) return {};
  const auto size = std::filesystem::file_size(file, error);
  const auto modified = std::filesystem::last_write_time(file, error);
  if (error) return {};
  const FileVersion key{file, static_cast<std::int64_t>(modified.time_since_epoch().count()) * 31 +
                                 static_cast<std::int64_t>(size)};
  Registry& r = registry();
  std::unique_lock lock(r.mutex);
  auto known = r.readable.find(key);
  if (known == r.readable.end()) {
    lock.unlock();
    const std::string path = file.string();
    const bool can_read = QImageReader(QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()))).canRead();
    lock.lock();
    known = r.readable.insert_or_assign(key, can_read).first;
  }
  if (!known->second) return {};
  WindowImage picture;
  picture.file = key.file;
  picture.version = key.version;
  return picture;
}

QString image_url(const WindowImage& picture) {
  if (!picture.image.isNull() || picture.file.empty()) return image_url(picture.image);
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  const auto [at, added] = r.file_keys.try_emplace(FileVersion{picture.file, picture.version},
                                                   static_cast<qint64>(r.file_keys.size()));
  if (added) r.files.emplace(at->second, picture.file);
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

QImage find_window_image(const QString& path) {
  const QStringList parts = path.split(QLatin1Char('/'));
  const QString head = parts.value(0);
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
    image = load_image_file(file);
    if (image.isNull()) return {};
  } else {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const auto found = r.images.find(key);
    if (found == r.images.end()) return {};
    image = found->second;
  }
  const QString shape = parts.value(1);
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

QImage WindowImageProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
  QImage image = find_window_image(id);
  if (size) *size = image.size();
  if (!image.isNull() && requested_size.width() > 0 && requested_size.height() > 0 && requested_size != image.size()) {
    image = image.scaled(requested_size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  }
  return image;
}

}  // namespace mw
