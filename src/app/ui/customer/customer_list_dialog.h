#pragma once
// The pick list over the customers a search produced: closes with the
// tapped customer, or with nothing (close icon, tap beside it).

#include "model/customer_records.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class CustomerRows;

class CustomerListDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit CustomerListDialog(std::vector<CustomerPojo> customers, QWidget *parent = nullptr);

    CustomerRows *rowsUI() const { return m_rows; }

    static QCoro::Task<std::optional<CustomerPojo>> open(QWidget *context, std::vector<CustomerPojo> customers);
    // How every customer search uses the list: one hit is taken at once,
    // several are offered here, none gives nothing.
    static QCoro::Task<std::optional<CustomerPojo>> pickOne(QWidget *context, std::vector<CustomerPojo> found);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    CustomerRows *m_rows;
};
