#pragma once
// Creates a customer on the outlet server from what the cashier types, after
// a search found nobody. Closes with the customer as the server returned
// it, or with nothing.

#include "model/customer_records.h"
#include "ui/common/alert_dialog_style.h"

#include <QDate>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QBoxLayout;
class QScrollArea;
class TextController;
class TrevkoTextField;
namespace customerui {
class CustomFieldsHost;
}

class AddCustomerDialog : public AlertFrame {
    Q_OBJECT
public:
    // `searchText` goes into the phone field when it holds a digit, else
    // into the name field.
    explicit AddCustomerDialog(const QString &searchText = QString(), QWidget *parent = nullptr);

    static QCoro::Task<std::optional<CustomerPojo>> open(QWidget *context, QString searchText);

    QCoro::Task<void> save();
    QCoro::Task<void> pickBirthDate();
    std::optional<QDate> birthDate() const { return m_birth; }
    std::vector<FieldPojo> &fields() { return m_fields; }

protected:
    void fitToWindow(const QWidget *window) override;

private:
    QWidget *section(const QString &title, QWidget *parent);

    TextController *m_name, *m_phone, *m_email, *m_address;
    std::optional<QDate> m_birth;
    std::vector<FieldPojo> m_fields;
    QWidget *m_form = nullptr;
    QScrollArea *m_scroll = nullptr;
    TrevkoTextField *m_birthField = nullptr;
    customerui::CustomFieldsHost *m_custom = nullptr;
    QList<QBoxLayout *> m_pairs;
    bool m_saving = false;
};
