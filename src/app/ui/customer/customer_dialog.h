#pragma once
// The customer step of a checkout: the cashier searches the outlet server
// by phone number or name, picks one of several matches, or types a new
// customer; the dialog checks what this sale requires and closes with
// {"cust", "comment", "applyLoyalty"}. It sends nothing to the server
// itself (the order carries the customer) but keeps every customer it finds
// in the local customer table. The payment dialog opens it through its
// customer opener, which this file installs.

#include "model/customer_records.h"
#include "model/record_rules.h"
#include "helper/request_ticket.h"
#include "rules/customer_form.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/customer/customer_form_widgets.h"

#include <QDate>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class ItemMasterChip;
class QBoxLayout;
class QPushButton;
class QScrollArea;
class TextController;
class TrevkoAutoComplete;
class TrevkoTextField;

class CustomerDialog : public AlertFrame {
    Q_OBJECT
public:
    struct Args {
        bool partPaid = false;   // a part payment is recorded for this sale
        bool packInCart = false; // the cart holds a service package
        QString deliveryType;    // the translated "pick_up" / "delivery" of a delivery order, else ""
        QString payModeName;     // the chosen mode's type name
        std::optional<CustomerPojo> cust;
        std::optional<Json> gstData; // "gstNo", "legal_name", "place_of_supply"
    };
    struct Answer {
        CustomerPojo cust;
        QString comment;
        bool applyLoyalty = false;
    };

    explicit CustomerDialog(Args args, QWidget *parent = nullptr);

    static QCoro::Task<std::optional<Answer>> open(QWidget *context, Args args);
    // The closing value read back.
    static std::optional<Answer> answerOf(const std::optional<QVariant> &result);

    QCoro::Task<void> search();
    QCoro::Task<void> complete();
    QCoro::Task<void> changeAddress();
    QCoro::Task<void> pickBirthDate();
    void setCustData(const CustomerPojo &customer);

    const std::optional<CustomerPojo> &selected() const { return m_selected; }
    const customerForm::CheckoutNeeds &needs() const { return m_needs; }
    std::optional<QDate> birthDate() const { return m_birth; }
    bool applyLoyalty() const { return m_applyLoyalty; }
    std::vector<FieldPojo> &fields() { return m_fields; }

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void getInfo();
    void buildForm();
    void redraw();
    QCoro::Task<void> searchCust(QString text);

    Args m_args;
    TextController *m_search, *m_name, *m_phone, *m_email, *m_address, *m_tax, *m_note;
    std::optional<QDate> m_birth;
    std::optional<CustomerPojo> m_selected;
    std::vector<FieldPojo> m_fields;
    bool m_earnAll = false;
    bool m_advLoyalty = false;
    bool m_addCustPh = false;
    QString m_lastCustNo;
    bool m_applyLoyalty = false;
    customerForm::CheckoutNeeds m_needs;
    customerForm::CheckoutContext m_context;
    customerui::LookupFill m_fill;
    LatestOnly m_searches;

    QWidget *m_form = nullptr;
    QScrollArea *m_scroll = nullptr;
    TrevkoAutoComplete *m_searchBox = nullptr;
    TrevkoTextField *m_birthField = nullptr;
    ItemMasterChip *m_loyaltyChip = nullptr;
    QPushButton *m_changeAddress = nullptr;
    customerui::CustomFieldsHost *m_custom = nullptr;
    QList<QBoxLayout *> m_pairs;
};
