#pragma once
// Issues a membership card: to a new customer (the outlet server creates
// the customer with the card) or to an existing customer found by a search
// on this screen. Opened with a customer, that customer is chosen at once;
// opened with true, the screen closes after an issue with the card holder's
// phone number, otherwise it clears itself for the next card. Route
// "AddCardMembership"; the same screen serves outlets with a wallet of
// their own name.

#include "model/customer_records.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;
class TextController;
namespace customerui {
class CustomFieldsHost;
}

class AddCardMembership : public QWidget {
    Q_OBJECT
public:
    AddCardMembership(std::optional<CustomerPojo> customer, bool returnPhone, QWidget *parent = nullptr);

    QCoro::Task<void> search();
    QCoro::Task<void> searchCust(QString text);
    void setCustData(const CustomerPojo &c);
    QCoro::Task<void> submit();
    QCoro::Task<void> addCust();
    QCoro::Task<void> addCard();
    void resetCtrl();
    QCoro::Task<void> selectDate();
    QCoro::Task<void> scan();
    void toggleSamePhone();

    const std::optional<CustomerPojo> &chosen() const { return m_chosen; }
    std::optional<QDate> birthDate() const { return m_birth; }
    bool samePhone() const { return m_samePhone; }
    std::vector<FieldPojo> &fields() { return m_fields; }
    QString title() const;
    TextController *searchText() const { return m_search; }

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void getData();
    void redraw();
    void toast(const QString &text);

    bool m_returnPhone;
    std::optional<CustomerPojo> m_chosen;
    std::optional<QDate> m_birth;
    bool m_samePhone = false;
    QString m_cardSwitch, m_walletName;
    std::vector<FieldPojo> m_fields;
    bool m_portrait = true;
    bool m_busy = false;
    TextController *m_search, *m_name, *m_phone, *m_email, *m_address, *m_card;

    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_form;
};
