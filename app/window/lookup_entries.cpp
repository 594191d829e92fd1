#include "app/window/lookup_entries.h"

#include <QQmlEngine>
#include <algorithm>

#include "app/window/row_variant.h"

namespace mw {
namespace {

enum Role {
  kind_role = Qt::UserRole,
  product_role,
  unit_role,
  shown_available_role,
  shown_assigned_role,
  new_serial_open_role
};

const char* kind_name(LookupEntryKind kind) {
  switch (kind) {
    case LookupEntryKind::product:
      return "product";
    case LookupEntryKind::available_label:
      return "available-label";
    case LookupEntryKind::available_unit:
      return "available-unit";
    case LookupEntryKind::assigned_label:
      return "assigned-label";
    case LookupEntryKind::assigned_unit:
      return "assigned-unit";
    case LookupEntryKind::new_serial:
      return "new-serial";
    case LookupEntryKind::create_unit:
      return "create-unit";
  }
  return "";
}

// Two entries at one place of the list stand for the same thing: their
// delegate can stay and take the new values.
bool same_place(const LookupEntry& a, const LookupEntry& b) {
  return a.kind == b.kind && a.product.product_id == b.product.product_id && a.unit.serial_id == b.unit.serial_id;
}

void append_unit_list(std::vector<LookupEntry>& out, const LookupProduct& product, const LookupEntry& header,
                      bool new_serial_open) {
  auto add = [&](LookupEntryKind kind, const LookupUnit* unit = nullptr) {
    LookupEntry entry = header;
    entry.kind = kind;
    if (unit) entry.unit = *unit;
    out.push_back(std::move(entry));
  };
  if (product.available_count > 0) add(LookupEntryKind::available_label);
  for (const LookupUnit& unit : product.units)
    if (unit.available && unit.matches_query) add(LookupEntryKind::available_unit, &unit);
  if (product.assigned_count > 0) add(LookupEntryKind::assigned_label);
  for (const LookupUnit& unit : product.units)
    if (!unit.available && unit.matches_query) add(LookupEntryKind::assigned_unit, &unit);
  if (new_serial_open) add(LookupEntryKind::new_serial);
  add(LookupEntryKind::create_unit);
}

}  // namespace

std::vector<LookupEntry> lookup_entries(std::span<const LookupProduct> results, std::string_view expanded_product_id,
                                        std::string_view new_unit_product_id) {
  std::vector<LookupEntry> out;
  out.reserve(results.size());
  for (const LookupProduct& product : results) {
    LookupEntry header{.kind = LookupEntryKind::product};
    header.product = product;
    header.product.units.clear();
    const bool expanded = product.product_id == expanded_product_id;
    if (expanded) {
      for (const LookupUnit& unit : product.units) {
        if (!unit.matches_query) continue;
        ++(unit.available ? header.shown_available : header.shown_assigned);
      }
      header.new_serial_open = product.product_id == new_unit_product_id;
    }
    out.push_back(header);
    if (expanded) append_unit_list(out, product, header, header.new_serial_open);
  }
  return out;
}

LookupEntriesModel::LookupEntriesModel(QObject* parent) : QAbstractListModel(parent) {}

int LookupEntriesModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant LookupEntriesModel::data(const QModelIndex& index, int role) const {
  if (index.row() < 0 || index.row() >= rowCount()) return {};
  const LookupEntry& entry = entries_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case kind_role:
      return QString::fromLatin1(kind_name(entry.kind));
    case product_role:
      return row_to_map(entry.product);
    case unit_role:
      return row_to_map(entry.unit);
    case shown_available_role:
      return entry.shown_available;
    case shown_assigned_role:
      return entry.shown_assigned;
    case new_serial_open_role:
      return entry.new_serial_open;
    default:
      return {};
  }
}

QHash<int, QByteArray> LookupEntriesModel::roleNames() const {
  return {{kind_role, "kind"},
          {product_role, "product"},
          {unit_role, "unit"},
          {shown_available_role, "shown_available"},
          {shown_assigned_role, "shown_assigned"},
          {new_serial_open_role, "new_serial_open"}};
}

void LookupEntriesModel::set_results(QObject* results) {
  if (results == results_) return;
  if (results_) disconnect(results_, nullptr, this, nullptr);
  results_ = qobject_cast<RowListModel*>(results);
  rows_ = dynamic_cast<const ListModel<LookupProduct>*>(results_.data());
  if (results_) {
    connect(results_, &QAbstractItemModel::modelReset, this, &LookupEntriesModel::rebuild);
    connect(results_, &QAbstractItemModel::dataChanged, this, &LookupEntriesModel::rebuild);
  }
  emit results_changed();
  rebuild();
}

void LookupEntriesModel::set_expanded_product_id(const QString& id) {
  if (id == expanded_product_id_) return;
  expanded_product_id_ = id;
  emit expanded_product_id_changed();
  rebuild();
}

void LookupEntriesModel::set_new_unit_product_id(const QString& id) {
  if (id == new_unit_product_id_) return;
  new_unit_product_id_ = id;
  emit new_unit_product_id_changed();
  rebuild();
}

// Only the entries between the unchanged head and tail are removed and
// inserted; the rest change in place, so the view keeps its delegates and its
// scroll position.
void LookupEntriesModel::rebuild() {
  std::vector<LookupEntry> next;
  if (rows_)
    next = lookup_entries(rows_->rows(), expanded_product_id_.toStdString(), new_unit_product_id_.toStdString());
  const std::size_t common = std::min(entries_.size(), next.size());
  std::size_t head = 0;
  while (head < common && same_place(entries_[head], next[head])) ++head;
  std::size_t tail = 0;
  while (tail < common - head && same_place(entries_[entries_.size() - 1 - tail], next[next.size() - 1 - tail])) ++tail;

  const auto first = static_cast<std::ptrdiff_t>(head);
  const std::size_t removed = entries_.size() - head - tail;
  const std::size_t inserted = next.size() - head - tail;
  if (removed > 0) {
    beginRemoveRows({}, static_cast<int>(head), static_cast<int>(head + removed - 1));
    entries_.erase(entries_.begin() + first, entries_.begin() + first + static_cast<std::ptrdiff_t>(removed));
    endRemoveRows();
  }
  if (inserted > 0) {
    beginInsertRows({}, static_cast<int>(head), static_cast<int>(head + inserted - 1));
    entries_.insert(entries_.begin() + first, next.begin() + first,
                    next.begin() + first + static_cast<std::ptrdiff_t>(inserted));
    endInsertRows();
  }
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (entries_[i] == next[i]) continue;
    entries_[i] = std::move(next[i]);
    emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
  }
}

void LookupEntriesModel::register_type() {
  static const int id = qmlRegisterType<LookupEntriesModel>("Merrowin.Window", 1, 0, "LookupEntriesModel");
  (void)id;
}

}  // namespace mw
