#pragma once
// Changes the customer of an order the server already holds: the cashier
// edits the details or searches the server for another customer, and the
// dialog sends them with "update_order_customer". Closes with the edited
// customer once the server accepted it, or with nothing.

#include "model/customer_records.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/customer/customer_form_widgets.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class TextController;

class EditCustomerDialog : public AlertFrame {
    Q_OBJECT
public:
    EditCustomerDialog(CustomerPojo cust, QString orderId, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<CustomerPojo>> open(QWidget *context, CustomerPojo cust, QString orderId);

    QCoro::Task<void> search();
    QCoro::Task<void> save();
    QCoro::Task<void> selectAddress();
    void setCustData();

    const CustomerPojo &current() const { return m_current; }
    std::vector<FieldPojo> &fields() { return m_fields; }

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void redrawCustomer();

    CustomerPojo m_current;
    QString m_orderId;
    TextController *m_search, *m_name, *m_phone, *m_email, *m_address, *m_tax;
    std::vector<FieldPojo> m_fields;
    QWidget *m_form = nullptr;
    QScrollArea *m_scroll = nullptr;
    QLabel *m_selectLink = nullptr;
    customerui::CustomFieldsHost *m_custom = nullptr;
    customerui::LookupFill m_fill;
    bool m_busy = false;
};
