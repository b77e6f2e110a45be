#pragma once
// The pickers of the other party of a stock document: a supplier of the
// brand, a location that takes stock requests, another outlet to transfer
// to. Each shows the whole list it is handed, in order, and answers the
// index of the row tapped (the caller keeps the element itself), or nothing
// when closed. They fetch, filter and remember nothing.

#include "model/login_records.h"
#include "model/record_rules.h"
#include "ui/common/dialog_helper.h"

#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class InventoryDialogFrame;
class InventoryPickerTile;

// The shared frame of the three pickers: one tile per row text.
class InventoryListPicker : public QWidget {
    Q_OBJECT
public:
    QList<InventoryPickerTile *> tiles() const { return m_tiles; }
    InventoryDialogFrame *frame() const { return m_frame; }
    // Taps row `index` (closes with it).
    void pick(int index);

protected:
    InventoryListPicker(const char *name, const QString &titleKey, const QString &titleIcon, const QString &rowIcon,
                        const QStringList &rows, QWidget *parent);

private:
    QList<InventoryPickerTile *> m_tiles;
    InventoryDialogFrame *m_frame;
};

// Suppliers as "get_supplier_list" returns them; rows show "supplier_name".
class SupplierDialog : public InventoryListPicker {
    Q_OBJECT
public:
    explicit SupplierDialog(const Json &suppliers, QWidget *parent = nullptr);
    // The entry tapped (an element of `suppliers`), or none.
    static QCoro::Task<std::optional<Json>> open(QWidget *context, Json suppliers);
};

// Locations as "get_warehouse_outlet_list" returns them; rows show "name".
class LocationDialog : public InventoryListPicker {
    Q_OBJECT
public:
    explicit LocationDialog(const Json &locations, QWidget *parent = nullptr);
    static QCoro::Task<std::optional<Json>> open(QWidget *context, Json locations);
};

// The element of a JSON list whose index a picker answered; none for no
// answer, or one that is not an index of the list.
std::optional<Json> pickedEntry(const Json &list, const DialogResult &answer);
