#pragma once
// The pickers of the other party of a stock document: a supplier of the
// brand, a location that takes stock requests (another outlet to transfer
// to is in outlets_dialog.h). Each answers the entry of the row tapped.

#include "model/login_records.h"
#include "ui/inventory/list_picker.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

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
