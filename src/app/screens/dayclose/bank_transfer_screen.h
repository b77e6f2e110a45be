#pragma once
// Cash taken from the till to the bank: an amount and a note sent with the
// current time, and the deposits the server holds for the outlet, a
// deposit of today with its delete. Route "BankDeposite".

#include "model/record_rules.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class TrevkoLineEdit;

class BankTransferScreen : public QWidget {
    Q_OBJECT
public:
    explicit BankTransferScreen(QWidget *parent = nullptr);

    const Json &history() const { return m_history; }
    TrevkoLineEdit *amountField() const { return m_amount; }
    QPlainTextEdit *noteField() const { return m_note; }
    bool showsHistory() const { return m_withHistory; }

    QCoro::Task<void> getHistory();
    QCoro::Task<void> remove(Json entry);
    QCoro::Task<void> save();

private:
    void redraw();

    bool m_withHistory = true;
    QString m_currency;
    Json m_history = Json::array();
    TrevkoLineEdit *m_amount;
    QLabel *m_amountError;
    QPlainTextEdit *m_note;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
