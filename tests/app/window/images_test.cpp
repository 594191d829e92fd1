// Window images as QML sees them: versioned image://mw/ URLs, the clips the
// provider renders, and images forgotten once nothing shows them.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <filesystem>

#include "app/window/list_model.h"
#include "app/window/window_images.h"
#include "tests/app/window_test_app.h"

namespace mw {
namespace {

QImage filled(QSize size, QColor color) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

QString path_of(const QString& url) { return url.mid(QStringLiteral("image://mw/").size()); }

TEST(WindowImages, UrlFollowsTheImage) {
  const QImage red = filled({4, 4}, Qt::red);
  const QString url = image_url(red);
  EXPECT_TRUE(url.startsWith(QStringLiteral("image://mw/")));
  EXPECT_EQ(image_url(red), url);
  QImage changed = red;
  changed.setPixelColor(0, 0, Qt::blue);
  EXPECT_NE(image_url(changed), url);
  EXPECT_EQ(image_url(QImage()), QString());
  EXPECT_EQ(find_window_image(path_of(url)), red);
  EXPECT_TRUE(find_window_image(QStringLiteral("12345678901")).isNull());
  EXPECT_TRUE(find_window_image(QStringLiteral("../x")).isNull());
}

TEST(WindowImages, ProviderRendersRoundAndRoundedClips) {
  const QImage wide = filled({30, 20}, Qt::green);
  const QString path = path_of(image_url(wide));
  const QImage round = find_window_image(path + QStringLiteral("/round"));
  ASSERT_EQ(round.size(), QSize(20, 20));
  EXPECT_EQ(qAlpha(round.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(round.pixel(10, 10)), 255);
  const QImage rounded = find_window_image(path + QStringLiteral("/rounded/6"));
  ASSERT_EQ(rounded.size(), QSize(30, 20));
  EXPECT_EQ(qAlpha(rounded.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(rounded.pixel(15, 0)), 255);

  WindowImageProvider provider;
  QSize size;
  const QImage scaled = provider.requestImage(path, &size, QSize(15, 10));
  EXPECT_EQ(size, QSize(30, 20));
  EXPECT_EQ(scaled.size(), QSize(15, 10));
}

TEST(WindowImages, ImagesNothingShowsAreForgotten) {
  QString path;
  { path = path_of(image_url(filled({2, 2}, Qt::yellow))); }
  const QImage kept = filled({2, 2}, Qt::cyan);
  const QString kept_path = path_of(image_url(kept));
  for (int i = 0; i < 64; ++i) image_url(filled({1, 1}, QColor(i, 0, 0)));
  EXPECT_TRUE(find_window_image(path).isNull());
  EXPECT_FALSE(find_window_image(kept_path).isNull());
}

TEST(WindowImages, RowImagesReachQmlAsUrls) {
  ListModel<ProductTile> model;
  const Picture picture = test::picture_of(filled({3, 3}, Qt::magenta));
  model.replace({ProductTile{.has_image = true, .image = picture}});
  const QString url = model.data(model.index(0), model.roleNames().key("image")).toString();
  EXPECT_TRUE(url.startsWith(QStringLiteral("image://mw/f"))) << url.toStdString();
  EXPECT_EQ(url, image_url(picture));
  EXPECT_EQ(model.get(0).value("image").toString(), url);
}

// A cached file becomes a URL without being decoded; the provider decodes
// it, only files registered so are read, and a changed file gets a new URL.
TEST(WindowImages, FilePicturesAreDecodedByTheProviderAndVersioned) {
  QTemporaryDir dir;
  const std::filesystem::path file = dir.filePath(QStringLiteral("p.png")).toStdString();
  ASSERT_TRUE(filled({5, 5}, Qt::red).save(QString::fromStdString(file.string()), "PNG"));
  const Picture picture = picture_file(file);
  ASSERT_FALSE(picture.empty());
  const QString url = image_url(picture);
  EXPECT_TRUE(url.startsWith(QStringLiteral("image://mw/f")));
  EXPECT_EQ(image_url(picture_file(file)), url);
  EXPECT_EQ(find_window_image(path_of(url)).pixelColor(2, 2), QColor(Qt::red));
  EXPECT_EQ(find_window_image(path_of(url) + QStringLiteral("/round")).size(), QSize(5, 5));
  EXPECT_TRUE(find_window_image(QStringLiteral("f999999")).isNull());

  ASSERT_TRUE(filled({6, 6}, Qt::blue).save(QString::fromStdString(file.string()), "PNG"));
  const QString changed = image_url(picture_file(file));
  EXPECT_NE(changed, url);
  EXPECT_EQ(find_window_image(path_of(changed)).size(), QSize(6, 6));

  // Missing files and folders are no picture; a file that holds none gets
  // no URL, and once the program's check is installed no picture either.
  EXPECT_TRUE(picture_file(dir.filePath(QStringLiteral("none.png")).toStdString()).empty());
  EXPECT_TRUE(picture_file(dir.path().toStdString()).empty());
  const std::filesystem::path text = dir.filePath(QStringLiteral("t.png")).toStdString();
  QFile out(QString::fromStdString(text.string()));
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write("not a picture");
  out.close();
  EXPECT_TRUE(image_url(picture_file(text)).isEmpty());
  set_picture_check(&picture_readable);
  EXPECT_TRUE(picture_file(text).empty());
  EXPECT_FALSE(picture_file(file).empty());
  set_picture_check(nullptr);
}

// A PNG whose header claims `size`: the picture behind it is one pixel, as in
// a hostile file of a few hundred bytes.
QByteArray png_claiming(QSize size) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  filled({1, 1}, Qt::red).save(&buffer, "PNG");
  qToBigEndian<quint32>(static_cast<quint32>(size.width()), png.data() + 16);
  qToBigEndian<quint32>(static_cast<quint32>(size.height()), png.data() + 20);
  quint32 crc = 0xFFFFFFFFu;  // over the IHDR chunk's type and data
  for (int i = 12; i < 29; ++i) {
    crc ^= static_cast<quint8>(png[i]);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  qToBigEndian<quint32>(~crc, png.data() + 29);
  return png;
}

// A picture is decoded within a bounded size whatever its file claims: one
// too large or too narrow is refused (the row shows its icon), a large one is
// decoded scaled down, and the fitted square never outgrows the cap.
TEST(WindowImages, PicturesAreDecodedWithinBounds) {
  QTemporaryDir dir;
  const struct {
    QSize size;
    bool header_only;  // the file only claims the size
    QSize decoded;     // empty: refused
  } cases[] = {
      {{1, 16000}, false, {}},    {{16000, 1}, false, {}},          {{51, 1}, false, {}},
      {{50, 1}, false, {50, 1}},  {{3000, 100}, false, {2048, 68}}, {{20000, 20000}, true, {}},
      {{100000, 3000}, true, {}},
  };
  for (const auto& c : cases) {
    const std::filesystem::path file =
        dir.filePath(QStringLiteral("%1x%2.png").arg(c.size.width()).arg(c.size.height())).toStdString();
    QFile out(QString::fromStdString(file.string()));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    if (c.header_only) {
      out.write(png_claiming(c.size));
    } else {
      ASSERT_TRUE(filled(c.size, Qt::green).save(&out, "PNG"));
    }
    out.close();
    const auto label = testing::Message() << c.size.width() << "x" << c.size.height();
    const Picture picture = picture_file(file);
    EXPECT_EQ(picture_readable(picture), !c.decoded.isEmpty()) << label;
    EXPECT_EQ(image_url(picture).isEmpty(), c.decoded.isEmpty()) << label;
    EXPECT_EQ(load_image_file(file).size(), c.decoded.isEmpty() ? QSize(0, 0) : c.decoded) << label;
    if (c.decoded.isEmpty()) continue;
    const QString path = path_of(image_url(picture));
    EXPECT_EQ(find_window_image(path + QStringLiteral("/fitted/48/4")).size(), QSize(1, 1) * c.decoded.width())
        << label;
    EXPECT_EQ(find_window_image(path + QStringLiteral("/fitted/48/4"), QSize(48, 48)).size().width(),
              std::min(48, c.decoded.width()))
        << label;
  }
  // The window's own images are held to the same bounds.
  EXPECT_TRUE(
      find_window_image(path_of(image_url(filled({1, 16000}, Qt::red))) + QStringLiteral("/fitted/48/4")).isNull());
  EXPECT_EQ(
      find_window_image(path_of(image_url(filled({4000, 2000}, Qt::red))) + QStringLiteral("/fitted/48/4")).size(),
      QSize(2048, 2048));
}

}  // namespace
}  // namespace mw
