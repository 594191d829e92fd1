#pragma once
// One list model for every row record of the window. The window owns one
// instance per model property for its whole life, so QML views keep their
// model object; replacing the rows updates changed rows in place
// (dataChanged) and resets the model only when the row count changes.
// UI thread only.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <optional>
#include <utility>
#include <vector>

#include "app/window/row_variant.h"
#include "app/window/rows.h"

namespace mw {

// The QObject side shared by every ListModel<Row>: the row count for QML and
// a row as a map for views that want a whole row.
class RowListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY count_changed)

 public:
  using QAbstractListModel::QAbstractListModel;
  int count() const { return rowCount(); }
  Q_INVOKABLE virtual QVariantMap get(int index) const = 0;

 signals:
  void count_changed();
};

template <typename Row>
class ListModel final : public RowListModel {
 public:
  explicit ListModel(QObject* parent = nullptr) : RowListModel(parent) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    const Row* row = at(index.row());
    if (!row) return {};
    QVariant value;
    int field_role = Qt::UserRole;
    RowFields<Row>::each([&](const char*, auto member) {
      if (field_role++ == role) value = to_variant(row->*member);
    });
    return value;
  }

  QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    int role = Qt::UserRole;
    RowFields<Row>::each([&](const char* name, auto) { names.insert(role++, QByteArray(name)); });
    return names;
  }

  QVariantMap get(int index) const override {
    const Row* row = at(index);
    return row ? row_to_map(*row) : QVariantMap{};
  }

  const std::vector<Row>& rows() const { return rows_; }

  // The row at `index`, or nothing when the model has no such row.
  const Row* at(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
  }
  std::optional<Row> row(int index) const {
    const Row* found = at(index);
    return found ? std::optional<Row>(*found) : std::nullopt;
  }

  // Writes one row back; false when there is no row at `index`.
  bool set_row(int index, Row row) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
    Row& slot = rows_[static_cast<std::size_t>(index)];
    if (slot == row) return true;
    slot = std::move(row);
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed);
    return true;
  }

  void replace(std::vector<Row> rows) {
    if (rows.size() != rows_.size()) {
      beginResetModel();
      rows_ = std::move(rows);
      endResetModel();
      emit count_changed();
      return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) set_row(static_cast<int>(i), std::move(rows[i]));
  }

 private:
  std::vector<Row> rows_;
};

}  // namespace mw
