#pragma once
// Conversions of row fields and whole rows into the values QML reads: texts
// become QString, colours QColor, images their image://mw/ URL, nested row
// lists a list of maps (a small nested list needs no model of its own).
// UI thread only.

#include <QColor>
#include <QImage>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <string>
#include <vector>

#include "app/board/rows.h"
#include "app/window/window_images.h"

namespace mw {

inline QString to_qstring(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline QColor to_qcolor(Argb color) { return QColor::fromRgba(color.value); }
inline Argb to_argb(const QColor& color) { return Argb{color.rgba()}; }

inline QVariant to_variant(const std::string& value) { return to_qstring(value); }
inline QVariant to_variant(int value) { return value; }
inline QVariant to_variant(bool value) { return value; }
inline QVariant to_variant(Argb value) { return to_qcolor(value); }
inline QVariant to_variant(const QImage& value) { return image_url(value); }
inline QVariant to_variant(const Picture& value) { return image_url(value); }

template <typename Row>
QVariantMap row_to_map(const Row& row);

template <typename Row>
QVariant to_variant(const std::vector<Row>& rows) {
  QVariantList list;
  list.reserve(static_cast<qsizetype>(rows.size()));
  for (const Row& row : rows) list.append(row_to_map(row));
  return list;
}

template <typename Row>
QVariantMap row_to_map(const Row& row) {
  QVariantMap map;
  RowFields<Row>::each(
      [&](const char* name, auto member) { map.insert(QString::fromLatin1(name), to_variant(row.*member)); });
  return map;
}

}  // namespace mw
