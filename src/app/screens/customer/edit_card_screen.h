#pragma once
// Changes the number and the expiry date of one membership card on the
// outlet server. Route "EditCard" with the card; closes with "updated"
// after a save, with nothing by the back arrow. A save needs an expiry
// date: without one nothing is sent and the cashier is told.

#include "model/customer_records.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class TextController;

class EditCardScreen : public QWidget {
    Q_OBJECT
public:
    explicit EditCardScreen(CardPojo card, QWidget *parent = nullptr);

    QCoro::Task<void> selectDate();
    QCoro::Task<void> scan();
    void toggle25Years();
    QCoro::Task<void> submit();

    std::optional<QDate> expiry() const { return m_expiry; }
    bool years25() const { return m_years25; }
    TextController *cardNumber() const { return m_number; }

private:
    void redraw();

    CardPojo m_card;
    TextController *m_number;
    std::optional<QDate> m_expiry;
    bool m_years25 = false;
    bool m_busy = false;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_body;
    QPointer<QWidget> m_form;
};
