#pragma once
// One customer as the outlet server keeps them: the wallet-credit switch,
// the loyalty points, the wallet balance, the membership cards and the
// wallet ledger of a date range (also as a PDF file, offered to share). Its
// buttons lead to a top-up, a refund or the change of a ledger entry (each
// behind the wallet PIN where it is set), a new card, a card's edit and
// the customer's order history. Route "CustomerDetail" with the customer.

#include "helper/request_ticket.h"
#include "model/customer_records.h"
#include "model/record_rules.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

class CustomerDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit CustomerDetailScreen(CustomerPojo customer, QWidget *parent = nullptr);

    void getInfo();
    QCoro::Task<void> searchCust();
    QCoro::Task<void> getLedger();
    QCoro::Task<void> selectDate(bool start);
    QCoro::Task<void> fetchLedgerPDF();
    // The download itself; the saved file's path, or nothing.
    QCoro::Task<std::optional<QString>> downloadFile(QString address, QString path);
    QCoro::Task<void> setCredit(bool on);
    QCoro::Task<void> openAddWallet();
    QCoro::Task<void> refundClick();
    QCoro::Task<void> tapLedger(int index);
    QCoro::Task<void> editCard(int index);
    QCoro::Task<void> newCardClick();
    QCoro::Task<void> orderHistoryClick();

    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }
    void setDates(QDate start, QDate end);
    const std::optional<CustomerPojo> &fetched() const { return m_fetched; }
    const std::optional<Json> &customerReply() const { return m_custReply; }
    const std::vector<LedgerPojo> &ledger() const { return m_ledger; }
    const std::optional<Json> &ledgerReply() const { return m_ledgerReply; }
    bool creditOn() const { return m_creditOn; }
    bool walletOn() const;

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *content(QWidget *parent);
    QWidget *boxesRow(QWidget *parent);
    QWidget *cardPanel(QWidget *parent);
    QWidget *ledgerPanel(QWidget *parent);
    QWidget *ledgerRow(int index, QWidget *parent);
    QWidget *buttonUI(QWidget *parent);
    QString money(const OptText &amount) const;

    CustomerPojo m_listed;
    QDate m_start, m_end;
    std::optional<CustomerPojo> m_fetched;
    std::optional<Json> m_custReply;
    LatestOnly m_reads; // a read again after an action overtakes the one still out
    std::vector<LedgerPojo> m_ledger;
    std::optional<Json> m_ledgerReply;
    bool m_creditOn = false;
    bool m_pointsOn = false;
    QString m_walletStatus, m_walletSettings, m_walletName, m_cardSwitch;
    bool m_portrait = true;
    bool m_busy = false;

    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_body;
};
