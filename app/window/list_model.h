#pragma once
// One list model for every row record of the window. The window owns one
// instance per model property for its whole life, so QML views keep their
// model object; replacing the rows updates changed rows in place
// (dataChanged) and resets the model only when the row count changes. Rows
// are held shared and immutable, so a caller that keeps its rows (the board
// keeps one per card) hands the same row over again at the cost of a
// pointer, and an unchanged row is recognised without comparing it.
// UI thread only.

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <memory>
#include <optional>
#include <ranges>
#include <utility>
#include <vector>

#include "app/board/rows.h"
#include "app/window/row_variant.h"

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

  // The rows in order, as `const Row&`.
  auto rows() const {
    return std::views::transform(rows_, [](const SharedRow<Row>& row) -> const Row& { return *row; });
  }

  // The row at `index`, or nothing when the model has no such row.
  const Row* at(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
    return rows_[static_cast<std::size_t>(index)].get();
  }
  std::optional<Row> row(int index) const {
    const Row* found = at(index);
    return found ? std::optional<Row>(*found) : std::nullopt;
  }

  // Writes one row back; false when there is no row at `index`.
  bool set_row(int index, Row row) { return set_shared(index, std::make_shared<const Row>(std::move(row))); }

  void replace(std::vector<Row> rows) {
    std::vector<SharedRow<Row>> shared;
    shared.reserve(rows.size());
    for (Row& row : rows) shared.push_back(std::make_shared<const Row>(std::move(row)));
    replace(std::move(shared));
  }

  // The same for `count` rows given one by one (`row_at(k)` answers a
  // `const SharedRow<Row>&`): a row the model already holds at its place
  // costs one pointer comparison and no reference count, so redrawing 10,000
  // unchanged rows touches none of them.
  template <typename RowAt>
  void replace_each(std::size_t count, RowAt row_at) {
    if (count != rows_.size()) {
      std::vector<SharedRow<Row>> rows;
      rows.reserve(count);
      for (std::size_t k = 0; k < count; ++k) rows.push_back(row_at(k));
      replace(std::move(rows));
      return;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const SharedRow<Row>& row = row_at(k);
      if (rows_[k] != row) set_shared(static_cast<int>(k), row);
    }
  }

  void replace(std::vector<SharedRow<Row>> rows) {
    if (rows.size() != rows_.size()) {
      beginResetModel();
      rows_ = std::move(rows);
      endResetModel();
      emit count_changed();
      return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) set_shared(static_cast<int>(i), std::move(rows[i]));
  }

 private:
  bool set_shared(int index, SharedRow<Row> row) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
    SharedRow<Row>& slot = rows_[static_cast<std::size_t>(index)];
    if (slot == row) return true;
    const bool same = *slot == *row;
    slot = std::move(row);
    if (same) return true;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed);
    return true;
  }

  std::vector<SharedRow<Row>> rows_;
};

}  // namespace mw
