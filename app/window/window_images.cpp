#include "app/window/window_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace mw {

namespace {

struct Registry {
  std::mutex mutex;
  std::unordered_map<qint64, QImage> images;
  int inserts_since_sweep = 0;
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
  bool ok = false;
  const qint64 key = parts.value(0).toLongLong(&ok);
  if (!ok) return {};
  QImage image;
  {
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
