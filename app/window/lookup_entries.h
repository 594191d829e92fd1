#pragma once
// The product lookup's result list as one flat list of entries: each product
// header, and under the expanded product its section labels, the units that
// apply to each section, the new-unit serial field and "Create New Unit".
// One flat list lets the dialog's list view create delegates only for what is
// on screen, unit rows included, and keep its place when a product opens or
// closes (entries are inserted and removed, not reset). Units that do not
// apply to a section are left out rather than kept at zero height: a view
// cannot skip zero-height delegates. UI thread only.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/board/rows.h"
#include "app/window/list_model.h"

namespace mw {

enum class LookupEntryKind {
  product,
  available_label,
  available_unit,
  assigned_label,
  assigned_unit,
  new_serial,
  create_unit
};

struct LookupEntry {
  LookupEntryKind kind = LookupEntryKind::product;
  LookupProduct product;    // without its units
  LookupUnit unit;          // the unit rows' own; empty otherwise
  int shown_available = 0;  // units the "Available" section lists
  int shown_assigned = 0;   // units the "Assigned" section lists
  bool new_serial_open = false;

  bool operator==(const LookupEntry&) const = default;
};

// The entries for the result rows, the expanded product and the product whose
// new-unit field is open (exact text comparisons).
std::vector<LookupEntry> lookup_entries(std::span<const LookupProduct> results, std::string_view expanded_product_id,
                                        std::string_view new_unit_product_id);

// Whether a key can choose the entry: a product header the list shows, a unit
// not on the card yet (its "+" assigns or moves it) and "Create New Unit".
// Labels, hidden headers, units already on the card and the serial field
// (which holds its own caret) are passed over.
bool lookup_entry_choosable(const LookupEntry& entry);

// Where Up (`step` -1) or Down (+1) goes from entry `from` (-1: above the
// first): the nearest choosable entry that way, or -1 when there is none.
int next_lookup_choice(std::span<const LookupEntry> entries, int from, int step);

// The keys of the result rows. `choose` is Return or Enter.
enum class LookupKey { up, down, left, right, choose, other };

// What a key does from the current entry (`current`, -1 for none) with or
// without its "+" marked. The key acts from `start`: the current entry, or
// the first choosable one when the current one cannot be chosen. Up and Down
// move to the next choosable entry that way (Up from the first one leaves
// the rows, Down from the last stays), Right marks a product's "+" and Left
// the row again, and `choose` does what a click on the entry (or its "+")
// would. Any other key is not taken, though it too starts at `start`.
struct LookupKeyStep {
  int start = -1;
  int current = -1;
  bool add_marked = false;
  bool accepted = false;
  bool leave = false;
  bool choose = false;

  bool operator==(const LookupKeyStep&) const = default;
};
LookupKeyStep lookup_key_step(std::span<const LookupEntry> entries, int current, bool add_marked, LookupKey key);

// The entries as a list model that follows the window's `lookup-results` and
// the two product ids. Roles: `kind` (text: "product", "available-label",
// "available-unit", "assigned-label", "assigned-unit", "new-serial",
// "create-unit"), `product` and `unit` (the records as maps),
// `shown_available`, `shown_assigned`, `new_serial_open`.
class LookupEntriesModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QObject* results READ results WRITE set_results NOTIFY results_changed)
  Q_PROPERTY(QString expanded_product_id MEMBER expanded_product_id_ WRITE set_expanded_product_id NOTIFY
                 expanded_product_id_changed)
  Q_PROPERTY(QString new_unit_product_id MEMBER new_unit_product_id_ WRITE set_new_unit_product_id NOTIFY
                 new_unit_product_id_changed)

 public:
  explicit LookupEntriesModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

  // `next_lookup_choice` over the current entries, for the list's keys.
  Q_INVOKABLE int next_choice(int from, int step) const;
  Q_INVOKABLE bool choosable(int index) const;
  // `lookup_key_step` for a Qt key over the current entries, as a map of
  // its fields.
  Q_INVOKABLE QVariantMap key_step(int current, bool add_marked, int key) const;
  // The entry's `kind`, `product` and `unit` as one map, as its roles give
  // them; an empty map for an index out of range.
  Q_INVOKABLE QVariant entry(int index) const;

  QObject* results() const { return results_; }
  void set_results(QObject* results);
  void set_expanded_product_id(const QString& id);
  void set_new_unit_product_id(const QString& id);

 signals:
  void results_changed();
  void expanded_product_id_changed();
  void new_unit_product_id_changed();

 private:
  void schedule_rebuild();
  void rebuild();

  QPointer<RowListModel> results_;
  const ListModel<LookupProduct>* rows_ = nullptr;
  QString expanded_product_id_;
  QString new_unit_product_id_;
  std::vector<LookupEntry> entries_;
  bool rebuild_pending_ = false;
};

}  // namespace mw
