#pragma once
// The day close of this terminal: the day's figures the outlet server keeps
// for it, the cash counted in the till (typed, or counted note by note)
// against the cash expected, a note when the two differ, no close while
// sales wait in the outbox; then the closing entry, and the day's balance
// summary in its place, or in a blind close (the outlet's settlement
// restriction) the user is signed out at once. Route "EndDay".

#include "model/report_records.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class TrevkoLineEdit;
class QLineEdit;

class EndDayScreen : public QWidget {
    Q_OBJECT
public:
    explicit EndDayScreen(QWidget *parent = nullptr);

    const std::optional<Json> &reply() const { return m_reply; }
    const BalancePojo &balance() const { return m_balance; }
    bool blindClose() const { return m_blindClose; }
    int64_t pendingCount() const { return m_pendingCount; }
    QString denominationJson() const { return m_balance.denominationJson.value_or(QString()); }
    TrevkoLineEdit *actualCashField() const { return m_actual; }
    QLineEdit *expectedCashField() const { return m_expected; }
    QLineEdit *differenceField() const { return m_difference; }
    QPlainTextEdit *noteField() const { return m_note; }

    QCoro::Task<void> getData();
    // The counted cash changed (typed or counted).
    void differenceUpdate();
    QCoro::Task<void> submit();
    QCoro::Task<void> sendData(QString difference);
    QCoro::Task<void> captureDenominations();
    QCoro::Task<void> changeOpeningBalance();
    QCoro::Task<void> cashierSummary();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    void refreshSettlement();
    QWidget *buildBody();
    QWidget *summaryCard();
    QWidget *settlementCard();

    std::optional<Json> m_reply;
    BalancePojo m_balance;
    bool m_blindClose = false;
    // Whether the day's balance in hand is the server's answer (the close is
    // sent from nothing else).
    bool m_balanceRead = false;
    // Whether the cashier counted by denomination (kept through a reload).
    bool m_counted = false;
    int64_t m_pendingCount = 0;
    QString m_currencyText;
    bool m_portrait = true;
    // The four fields live as long as the screen; redraws move them.
    TrevkoLineEdit *m_actual;
    QLineEdit *m_expected;
    QLineEdit *m_difference;
    QPlainTextEdit *m_note;
    QWidget *m_noteBox = nullptr;
    QLabel *m_actualMark = nullptr;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
