#pragma once
// The summary of one day's balance as the outlet server keeps it
// ("get_summary_by_end_day_id"): opening and closing, the sales by payment
// mode with cash in and out, returns and exchanges, cancellations and,
// after a day close, the cash settlement just entered. It prints the
// summary slip, prints the day's items with the cancelled ones for a
// signed-in user, and sends the summary through the messaging app.
// Route "BalanceSummary" with a map of texts: "balId" and, from the day
// close, "expected", "actual", "diffamt", "comment"; the day balance
// report adds "source" "report" for a past day.
//
// Closing today's summary signs a signed-in user out (and the day's
// balance id is cleared when it loads); a past day's summary only closes.

#include "model/report_records.h"
#include "rules/day_balance_rules.h"

#include <QMap>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

class BalanceSummaryScreen : public QWidget {
    Q_OBJECT
public:
    explicit BalanceSummaryScreen(QMap<QString, QString> arguments, QWidget *parent = nullptr);

    const std::optional<Json> &summaryReply() const { return m_summaryReply; }
    const BalancePojo &balance() const { return m_balance; }
    // Whether the day's summary in hand is the server's figures.
    bool summaryRead() const { return m_summaryReply && !m_summaryReply->contains("success"); }
    const std::optional<Json> &itemReply() const { return m_itemReply; }
    const Json &cancelItems() const { return m_cancelItems; }
    bool userSignedIn() const { return m_userSignedIn; }
    const dayBalance::SummaryArgs &args() const { return m_args; }

    QCoro::Task<void> getBalInfo();
    void printSummary();
    void printItems();
    QCoro::Task<void> share();
    void closeScreen();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void getInfo();
    void redraw();
    QWidget *buildBar();
    QWidget *buildBody();
    QWidget *buildSummary();
    QString amount(const QString &text) const;

    QMap<QString, QString> m_arguments;
    dayBalance::SummaryArgs m_args;
    std::optional<Json> m_summaryReply;
    BalancePojo m_balance;
    std::optional<Json> m_itemReply;
    Json m_cancelItems = Json::array();
    bool m_userSignedIn = false;
    QString m_currencyText;
    QVBoxLayout *m_root;
};
