#pragma once
// The wallet payment of a food-court outlet: the customer is looked up by
// phone among the customers of the outlet's food court, whose record brings
// its wallet balance. The sale goes on only when the balance covers the
// amount; no credit, no top-up, no code. Found customers are kept in the
// local customer table. Closes with {"bal", "cust"} or with nothing.

#include "model/customer_records.h"
#include "rules/wallet_rules.h"
#include "ui/common/alert_dialog_style.h"
#include "ui/common/dialog_helper.h"

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class TextController;
class TrevkoSearch;

class FoodCourtWalletDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit FoodCourtWalletDialog(QString payable, QWidget *parent = nullptr);

    QCoro::Task<void> searchCust();
    void continueClick();

    walletRules::Figures figures() const;
    const std::optional<CustomerPojo> &found() const { return m_found; }
    TextController *searchText() const { return m_search; }

    static QCoro::Task<DialogResult> open(QWidget *context, QString payable);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void redraw();

    QString m_payable;
    std::optional<CustomerPojo> m_found;
    TextController *m_search;
    TrevkoSearch *m_box = nullptr;
    QWidget *m_host = nullptr;
    QVBoxLayout *m_hostLayout = nullptr;
    bool m_busy = false;
};
