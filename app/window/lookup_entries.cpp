/*
 * Flattens product results into one list of entries, works out where a key press lands in it, and
 * keeps a Qt list model in step with its source. A change inside the results reaches `rebuild`
 * through a queued call, while a new results object or product id calls it directly. `rebuild`
 * makes the whole new list with `append_entries`, then tells the view the difference as removals,
 * insertions and value changes, or as a reset. The key rules are free functions that keep no
 * state; the model passes its `entries_` to them, so an index they return holds only until the
 * next rebuild.
 */
#include "app/window/lookup_entries.h"

#include <algorithm>
#include <unordered_set>

#include "app/window/row_variant.h"

namespace mw {
namespace {

// `data` and `roleNames` both go by these values, so a new role needs a case in the one and a name
// in the other.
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
  // Reached only by a value outside the enumerators, as the switch covers each of them.
  return "";
}

// Two entries with one place key stand for the same thing: their delegate
// can stay and take the new values.
bool same_place(const LookupEntry& a, const LookupEntry& b) {
  // Headers and labels carry a default unit, so for them kind and product decide. The other fields
  // are left out on purpose: a changed count is a new value at the same place.
  return a.kind == b.kind && a.product.product_id == b.product.product_id && a.unit.serial_id == b.unit.serial_id;
}
// Must use the same three fields as `same_place`, since `rebuild` mixes the two tests. The
// separator keeps neighbouring ids apart: "1" with "23" and "12" with "3" would otherwise give one
// key.
std::string place_key(const LookupEntry& entry) {
  return std::to_string(static_cast<int>(entry.kind)) + '\x1f' + entry.product.product_id + '\x1f' +
         entry.unit.serial_id;
}

// Each entry starts as a copy of the header, so the header's counts and flag must be final before
// this runs.
void append_unit_list(std::vector<LookupEntry>& out, const LookupProduct& product, const LookupEntry& header,
                      bool new_serial_open) {
  auto add = [&](LookupEntryKind kind, const LookupUnit* unit = nullptr) {
    LookupEntry entry = header;
    entry.kind = kind;
    if (unit) entry.unit = *unit;
    out.push_back(std::move(entry));
  };
  // The label depends on the product's total, not on the query: with 3 available units of which 1
  // matches, the label and one unit row are added; with no match the label stands alone.
  if (product.available_count > 0) add(LookupEntryKind::available_label);
  for (const LookupUnit& unit : product.units)
    if (unit.available && unit.matches_query) add(LookupEntryKind::available_unit, &unit);
  if (product.assigned_count > 0) add(LookupEntryKind::assigned_label);
  for (const LookupUnit& unit : product.units)
    if (!unit.available && unit.matches_query) add(LookupEntryKind::assigned_unit, &unit);
  if (new_serial_open) add(LookupEntryKind::new_serial);
  add(LookupEntryKind::create_unit);
}

// The product's header and, when it is the expanded one, its unit list.
void append_entries(std::vector<LookupEntry>& out, const LookupProduct& product, std::string_view expanded_product_id,
                    std::string_view new_unit_product_id) {
  LookupEntry header{.kind = LookupEntryKind::product};
  // The units are left empty because this record is copied into each entry of the product and
  // compared again on each rebuild; the unit rows carry their own unit instead.
  header.product = LookupProduct{.assigned_count = product.assigned_count,
                                 .available_count = product.available_count,
                                 .enabled = product.enabled,
                                 .is_on_card = product.is_on_card,
                                 .matching_unit_count = product.matching_unit_count,
                                 .name = product.name,
                                 .needs_serial = product.needs_serial,
                                 .product_id = product.product_id,
                                 .units = {}};
  const bool expanded = product.product_id == expanded_product_id;
  if (expanded) {
    for (const LookupUnit& unit : product.units) {
      if (!unit.matches_query) continue;
      // The conditional yields the counter itself, so the increment lands in the header. The test
      // matches the one in `append_unit_list`, which keeps the counts equal to the rows listed.
      ++(unit.available ? header.shown_available : header.shown_assigned);
    }
    // Set only under an expanded product, so a new-unit id that names a collapsed one opens no
    // field.
    header.new_serial_open = product.product_id == new_unit_product_id;
  }
  out.push_back(header);
  if (expanded) append_unit_list(out, product, header, header.new_serial_open);
}

}  // namespace

std::vector<LookupEntry> lookup_entries(std::span<const LookupProduct> results, std::string_view expanded_product_id,
                                        std::string_view new_unit_product_id) {
  std::vector<LookupEntry> out;
  // Room for the headers alone; an expanded product's rows may still make the vector grow.
  out.reserve(results.size());
  for (const LookupProduct& product : results) append_entries(out, product, expanded_product_id, new_unit_product_id);
  return out;
}

bool lookup_entry_choosable(const LookupEntry& entry) {
  switch (entry.kind) {
    case LookupEntryKind::product:
      return entry.product.needs_serial;
    case LookupEntryKind::available_unit:
    case LookupEntryKind::assigned_unit:
      return !entry.unit.is_on_card;
    case LookupEntryKind::create_unit:
      return true;
    default:
      return false;
  }
}

// Only the sign of `step` counts. The search starts beside `from`, so -1 going down begins at
// entry 0 and the entry count going up begins at the last one.
int next_lookup_choice(std::span<const LookupEntry> entries, int from, int step) {
  if (step == 0) return -1;
  const int count = static_cast<int>(entries.size());
  for (int i = from + (step > 0 ? 1 : -1); i >= 0 && i<count; i += step> 0 ? 1 : -1)
    if (lookup_entry_choosable(entries[static_cast<std::size_t>(i)])) return i;
  return -1;
}

LookupKeyStep lookup_key_step(std::span<const LookupEntry> entries, int current, bool add_marked, LookupKey key) {
  const int count = static_cast<int>(entries.size());
  auto choosable = [&](int index) {
    return index >= 0 && index < count && lookup_entry_choosable(entries[static_cast<std::size_t>(index)]);
  };
  LookupKeyStep step;
  // Say entry 0 is a choosable product, 1 a label, 2 a unit on the card and 3 a unit not on it.
  // Down from 0 gives 3; Down from the label first falls back to start 0 and so also gives 3. With
  // nothing choosable, start is -1.
  step.start = choosable(current) ? current : next_lookup_choice(entries, -1, 1);
  step.current = step.start;
  // A new current entry starts with its row marked.
  step.add_marked = step.start == current && add_marked;
  step.accepted = key != LookupKey::other;
  switch (key) {
    case LookupKey::up:
    case LookupKey::down: {
      const int next = next_lookup_choice(entries, step.start, key == LookupKey::up ? -1 : 1);
      if (next >= 0) {
        step.current = next;
        // Moving drops the mark, while a Down that finds no further entry leaves both the place
        // and the mark as they were.
        step.add_marked = false;
      }
      step.leave = next < 0 && key == LookupKey::up;
      break;
    }
    case LookupKey::left:
    case LookupKey::right: {
      const LookupEntry* entry = choosable(step.start) ? &entries[static_cast<std::size_t>(step.start)] : nullptr;
      // Left gives false here, and so does Right on anything but a product that is not on the card
      // yet.
      step.add_marked =
          key == LookupKey::right && entry && entry->kind == LookupEntryKind::product && !entry->product.is_on_card;
      break;
    }
    case LookupKey::choose:
      // Set even when `start` is -1, so the caller has to look at `start` before acting on it.
      step.choose = true;
      break;
    case LookupKey::other:
      break;
  }
  return step;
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

int LookupEntriesModel::next_choice(int from, int step) const {
  // The search itself does not correct a far-off start. With 5 entries, 99 becomes 5, from where
  // Up begins at entry 4, and -7 becomes -1, from where Down begins at entry 0.
  return next_lookup_choice(entries_, std::clamp(from, -1, static_cast<int>(entries_.size())), step);
}

bool LookupEntriesModel::choosable(int index) const {
  return index >= 0 && index < rowCount() && lookup_entry_choosable(entries_[static_cast<std::size_t>(index)]);
}

QVariantMap LookupEntriesModel::key_step(int current, bool add_marked, int key) const {
  const LookupKey which = key == Qt::Key_Up                               ? LookupKey::up
                          : key == Qt::Key_Down                           ? LookupKey::down
                          : key == Qt::Key_Left                           ? LookupKey::left
                          : key == Qt::Key_Right                          ? LookupKey::right
                          : key == Qt::Key_Return || key == Qt::Key_Enter ? LookupKey::choose
                                                                          : LookupKey::other;
  const LookupKeyStep step = lookup_key_step(entries_, current, add_marked, which);
  return {{"start", step.start},       {"current", step.current}, {"add_marked", step.add_marked},
          {"accepted", step.accepted}, {"leave", step.leave},     {"choose", step.choose}};
}

QVariant LookupEntriesModel::entry(int index) const {
  if (index < 0 || index >= rowCount()) return QVariantMap();
  const QModelIndex at = this->index(index);
  return QVariantMap{{"kind", data(at, kind_role)}, {"product", data(at, product_role)}, {"unit", data(at, unit_role)}};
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
  // Drops the old model's connections to this object, so its later changes no longer schedule a
  // rebuild here.
  if (results_) disconnect(results_, nullptr, this, nullptr);
  results_ = qobject_cast<RowListModel*>(results);
  // Null for a list model of another row type, as for no results at all; `rebuild` then produces
  // an empty list.
  rows_ = dynamic_cast<const ListModel<LookupProduct>*>(results_.data());
  if (results_) {
    // `ListModel::replace` reports a changed row count as a reset and a changed row as
    // `dataChanged`.
    connect(results_, &QAbstractItemModel::modelReset, this, &LookupEntriesModel::schedule_rebuild);
    connect(results_, &QAbstractItemModel::dataChanged, this, &LookupEntriesModel::schedule_rebuild);
  }
  emit results_changed();
  rebuild();
}

// Replacing the results changes them row by row: one rebuild after the last.
void LookupEntriesModel::schedule_rebuild() {
  // A setter may rebuild while a queued call is waiting. That clears the flag, and the queued call
  // then compares equal lists and emits nothing, unless something changed in between.
  if (rebuild_pending_) return;
  rebuild_pending_ = true;
  QMetaObject::invokeMethod(this, &LookupEntriesModel::rebuild, Qt::QueuedConnection);
}

void LookupEntriesModel::set_expanded_product_id(const QString& id) {
  if (id == expanded_product_id_) return;
  expanded_product_id_ = id;
  // Sent before the rebuild, so a directly connected handler still finds the old entries.
  emit expanded_product_id_changed();
  rebuild();
}

void LookupEntriesModel::set_new_unit_product_id(const QString& id) {
  if (id == new_unit_product_id_) return;
  new_unit_product_id_ = id;
  emit new_unit_product_id_changed();
  rebuild();
}

// Entries that went are removed and entries that came are inserted, run by
// run; the rest change in place, so the view keeps its delegates and the
// user's place. Only a new order of the results resets the model.
void LookupEntriesModel::rebuild() {
  rebuild_pending_ = false;
  std::vector<LookupEntry> next;
  if (rows_) {
    const std::string expanded = expanded_product_id_.toStdString();
    const std::string new_unit = new_unit_product_id_.toStdString();
    next.reserve(static_cast<std::size_t>(rows_->rowCount()));
    // `rows()` makes any row its source has not made yet, so a rebuild reads the complete results.
    for (const LookupProduct& product : rows_->rows()) append_entries(next, product, expanded, new_unit);
  }

  // The unchanged head and tail need no keys: a header click changes the
  // entries between the two products only.
  const std::size_t common = std::min(entries_.size(), next.size());
  std::size_t head = 0;
  while (head < common && same_place(entries_[head], next[head])) ++head;
  // Bounded by what the head left over, so no entry counts in both: from one entry A to A, A the
  // head is 1 and the tail must stay 0.
  std::size_t tail = 0;
  while (tail < common - head && same_place(entries_[entries_.size() - 1 - tail], next[next.size() - 1 - tail])) ++tail;

  std::unordered_set<std::string> next_keys;
  bool in_step = true;
  // A repeated key leaves no clear match between old and new, so it forces the reset below. The
  // insert stands before `&&` so that later keys are still collected.
  for (std::size_t i = head; i < next.size() - tail; ++i)
    in_step = next_keys.insert(place_key(next[i])).second && in_step;
  std::unordered_set<std::string> old_keys;
  for (std::size_t i = head; i < entries_.size() - tail; ++i) old_keys.insert(place_key(entries_[i]));

  // Runs from the back, so a removal does not shift the positions still to be visited. Closing a
  // product with three rows, with one header before and one after it, removes rows 1 to 3 in one
  // step.
  for (std::size_t end = entries_.size() - tail; in_step && end > head;) {
    if (next_keys.contains(place_key(entries_[end - 1]))) {
      --end;
      continue;
    }
    std::size_t begin = end - 1;
    while (begin > head && !next_keys.contains(place_key(entries_[begin - 1]))) --begin;
    beginRemoveRows({}, static_cast<int>(begin), static_cast<int>(end - 1));
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(begin),
                   entries_.begin() + static_cast<std::ptrdiff_t>(end));
    endRemoveRows();
    end = begin;
  }
  std::size_t at = head;
  for (std::size_t from = head; in_step && from < next.size() - tail;) {
    if (at < entries_.size() - tail && same_place(entries_[at], next[from])) {
      ++at;
      ++from;
      continue;
    }
    // The entry exists in the old list but not at this point, so the order changed: A, B becoming
    // B, A stops here. Inserting it would show it twice.
    if (old_keys.contains(place_key(next[from]))) {
      in_step = false;
      break;
    }
    std::size_t to = from + 1;
    while (to < next.size() - tail && !old_keys.contains(place_key(next[to]))) ++to;
    // The last row is inclusive. Opening the first of two products with three rows has `at` 1,
    // `from` 1 and `to` 4, which gives rows 1 to 3.
    beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + to - from - 1));
    // Copied, not moved, because the reset or the comparison below still needs `next` whole.
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at),
                    next.begin() + static_cast<std::ptrdiff_t>(from), next.begin() + static_cast<std::ptrdiff_t>(to));
    endInsertRows();
    at += to - from;
    from = to;
  }
  // Old entries left unmatched also end here. Removals and insertions already announced do no harm
  // to the result, since the reset replaces the list entirely.
  if (!in_step || at != entries_.size() - tail) {
    beginResetModel();
    entries_ = std::move(next);
    endResetModel();
    return;
  }
  // Both lists now have the same length and the same places. The head and tail are checked too, as
  // they were matched by place and not by value.
  for (std::size_t i = 0; i < next.size(); ++i) {
    if (entries_[i] == next[i]) continue;
    entries_[i] = std::move(next[i]);
    emit dataChanged(index(static_cast<int>(i)), index(static_cast<int>(i)));
  }
}

}  // namespace mw
