#pragma once
// One list model for every row record of the window. The window owns one
// instance per model property for its whole life, so QML views keep their
// model object; replacing the rows updates changed rows in place
// (dataChanged) and resets the model only when the row count changes. Rows
// are held shared and immutable, so a caller that keeps its rows (the board
// keeps one per card) hands the same row over again at the cost of a
// pointer, and an unchanged row is recognised without comparing it. A
// model may also be given its rows by a source that makes each one when it
// is first read (`replace_lazy`): a board of 10,000 cards then holds rows
// only for the cards a view has shown. UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <string_view>
#include <utility>
#include <vector>

#include "app/board/rows.h"
#include "app/window/row_variant.h"

namespace mw {

// The QObject side shared by every ListModel<Row>: the row count for QML and
// a row as a map for views that want a whole row.
class RowListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS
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

  // The rows in order, as `const Row&`; rows not made yet are made now.
  auto rows() const {
    for (std::size_t k = 0; k < rows_.size(); ++k) made(k);
    return std::views::transform(rows_, [](const SharedRow<Row>& row) -> const Row& { return *row; });
  }
  std::size_t size() const { return rows_.size(); }

  // The first position whose row has `key` in `field`, without making the
  // rows not made yet (their source names them), or -1.
  int position_of(std::string_view key, std::string Row::*field) const {
    for (std::size_t k = 0; k < rows_.size(); ++k) {
      const bool found = rows_[k] ? std::string_view((*rows_[k]).*field) == key : key_ && key_(k) == key;
      if (found) return static_cast<int>(k);
    }
    return -1;
  }

  // The row at `index`, or nothing when the model has no such row.
  const Row* at(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
    return made(static_cast<std::size_t>(index)).get();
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

  // `count` rows from a source: `cached(k)` is the row the source holds for
  // position k already (null: none), `make(k)` makes it and `key(k)` names
  // it without making it. A row the model already holds at its place costs
  // one pointer comparison, so redrawing 10,000 unchanged rows touches none
  // of them; a row no view has read stays unmade until one does. The source
  // must stay valid until the model's rows are next replaced.
  void replace_lazy(std::size_t count, const std::function<const SharedRow<Row>&(std::size_t)>& cached,
                    std::function<SharedRow<Row>(std::size_t)> make, std::function<std::string_view(std::size_t)> key) {
    make_ = std::move(make);
    key_ = std::move(key);
    if (count > rows_.size() && append_lazy(count, cached)) return;
    if (count != rows_.size()) {
      std::vector<SharedRow<Row>> rows;
      rows.reserve(count);
      for (std::size_t k = 0; k < count; ++k) rows.push_back(cached(k));
      beginResetModel();
      rows_ = std::move(rows);
      endResetModel();
      emit count_changed();
      return;
    }
    for (std::size_t k = 0; k < count; ++k) {
      const SharedRow<Row>& row = cached(k);
      SharedRow<Row>& slot = rows_[k];
      if (slot == row) continue;  // the same row, or one no view has read
      if (!slot) {
        slot = row;  // no view has read this place
        continue;
      }
      // A view read the row at this place: it is told when the new one differs.
      set_shared(static_cast<int>(k), row ? row : make_(k));
    }
  }

  void replace(std::vector<SharedRow<Row>> rows) {
    make_ = nullptr;
    key_ = nullptr;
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
  // Where every row a view has read stays as it is, the new rows only follow
  // the old ones: they are inserted after them, so the views keep what they
  // show (their items, their place) instead of building it all again. False,
  // with nothing changed, when a row a view has read would change.
  bool append_lazy(std::size_t count, const std::function<const SharedRow<Row>&(std::size_t)>& cached) {
    const std::size_t old = rows_.size();
    std::vector<SharedRow<Row>> rows;
    rows.reserve(count);
    for (std::size_t k = 0; k < old; ++k) {
      const SharedRow<Row>& slot = rows_[k];
      SharedRow<Row> row = cached(k);
      if (slot && slot != row) {
        if (!row) row = make_(k);
        if (!(*slot == *row)) return false;
      }
      rows.push_back(std::move(row));
    }
    for (std::size_t k = old; k < count; ++k) rows.push_back(cached(k));
    for (std::size_t k = 0; k < old; ++k) rows_[k] = std::move(rows[k]);
    beginInsertRows(QModelIndex(), static_cast<int>(old), static_cast<int>(count) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin() + static_cast<std::ptrdiff_t>(old)),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
    emit count_changed();
    return true;
  }

  bool set_shared(int index, SharedRow<Row> row) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return false;
    SharedRow<Row>& slot = rows_[static_cast<std::size_t>(index)];
    if (slot == row) return true;
    const bool same = slot && *slot == *row;
    slot = std::move(row);
    if (same) return true;
    const QModelIndex changed = this->index(index);
    emit dataChanged(changed, changed);
    return true;
  }

  // The row at k, made from the source when it has not been yet.
  const SharedRow<Row>& made(std::size_t k) const {
    SharedRow<Row>& slot = rows_[k];
    if (!slot && make_) slot = make_(k);
    return slot;
  }

  // Null where a row has not been made yet; only a model with a source has such.
  mutable std::vector<SharedRow<Row>> rows_;
  std::function<SharedRow<Row>(std::size_t)> make_;
  std::function<std::string_view(std::size_t)> key_;
};

}  // namespace mw
