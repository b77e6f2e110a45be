#pragma once
// The picker of another outlet of the brand, the receiver of a transfer.

#include "model/login_records.h"
#include "ui/inventory/supplier_dialog.h"

class OutletsDialog : public InventoryListPicker {
    Q_OBJECT
public:
    explicit OutletsDialog(const std::vector<RestaurantPojo> &outlets, QWidget *parent = nullptr);
    // The outlet tapped, or none.
    static QCoro::Task<std::optional<RestaurantPojo>> open(QWidget *context, std::vector<RestaurantPojo> outlets);
};
