#pragma once
// What the wallet payment dialogs share: the search box over a host the
// found customer is drawn into, the customer search reply of the outlet
// server (add a new customer when none, pick one of several), the question
// before a payment on credit, and the top-up of the first card behind the
// wallet PIN. Each dialog brings its own search, figures and drawing.

#include "model/customer_records.h"
#include "rules/wallet_rules.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/common/dialog_helper.h"

#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;
class TextController;

class WalletDialogBase : public AlertFrame {
    Q_OBJECT
public:
    virtual QCoro::Task<void> searchCust() = 0;
    QCoro::Task<void> addBalanceClick();
    virtual QCoro::Task<void> openAddWallet() = 0;

    const std::optional<CustomerPojo> &found() const { return m_found; }
    TextController *searchText() const { return m_search; }

    // What the dialogs close with: {"bal": the balance left, "cust": the customer}.
    static QVariantMap answer(double remaining, const CustomerPojo &c);

protected:
    WalletDialogBase(const QString &objectName, QString payable, QWidget *parent);

    void fitToWindow(const QWidget *window) override;
    virtual void redraw() = 0;

    // The canteen and food-court heading and search box; the box is named "search".
    void addTitledSearch();
    // The host of the found customer's lines, hidden until one is found.
    void addHost(int margin, int spacing);
    // The search box's action: its fields checked and saved, then the search.
    void submitSearch(QWidget *box);
    // Takes the server's customer search reply: none found offers to add one
    // (and searches again by the new phone), several are picked from, a
    // failure is shown.
    QCoro::Task<void> takeCustomers(Json reply, const std::function<QCoro::Task<void>(QString phone)> &searchPhone);
    // Closes with the answer; on credit only after the cashier says yes.
    QCoro::Task<void> closePaid(walletRules::Mode mode, double remaining);

    struct TopUp {
        bool added = false;
        std::optional<QString> phone; // the topped-up customer's phone, when the screen gave one
    };
    // The wallet balance screen for the found customer's first card.
    QCoro::Task<TopUp> topUpFirstCard();

    QString m_payable;
    std::optional<CustomerPojo> m_found;
    TextController *m_search;
    QWidget *m_host = nullptr;
    QVBoxLayout *m_hostLayout = nullptr;
    bool m_busy = false;

private:
    QWidget *m_titledSearch = nullptr;
};
