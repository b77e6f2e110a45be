#pragma once
// The day's figures per cashier as the outlet server computes them (orders,
// sales, refunds, dues, cash in and out, sales and cash-outs per payment
// mode), one expandable tile per cashier. For the brands whose summary is
// per signed-in cashier it also prints that cashier's summary slip. Opened
// over the day-close screen and the side drawer; closes with nothing.

#include "model/record_rules.h"
#include "model/report_records.h"
#include "ui/common/alert_dialog_style.h"

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class OtherPrintReceipt;
class PrintFormat;
class QVBoxLayout;

class CashierSummaryDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit CashierSummaryDialog(QWidget *parent = nullptr);
    ~CashierSummaryDialog() override;

    // One row of a cashier's tile: a label and a value, or a heading.
    struct DataRow {
        QString label;
        QString value;
        bool heading = false;
    };
    // The rows of one cashier, amounts as the currency label followed by
    // the formatted amount.
    static std::vector<DataRow> rowsOf(const CashierWiseSummary &s, const QString &currency, const PrintFormat &format);
    // The tile's title: the full name, else the user name.
    static QString titleOf(const CashierWiseSummary &s);
    // Whether this brand prints the summary (and is sent the cashier alone).
    static bool printsFor(const QString &brandId);

    const std::optional<Json> &reply() const { return m_reply; }
    const CashierSummaryPojo &summary() const { return m_summary; }
    QString currencyLabel() const { return m_currency; }
    bool printOffered() const;

    // Loads the summary (on opening and on retry).
    QCoro::Task<void> getData();
    // Prints the first cashier's summary; the dialog stays open.
    QCoro::Task<void> printSummary();

protected:
    void showEvent(QShowEvent *e) override;
    void fitToWindow(const QWidget *window) override;

private:
    void redraw();
    QWidget *rowUI();
    QWidget *cashierRow(const CashierWiseSummary &s);
    QWidget *dataUI(const DataRow &row);

    std::optional<Json> m_reply;
    CashierSummaryPojo m_summary;
    QString m_currency;
    std::shared_ptr<OtherPrintReceipt> m_printer;
    QPointer<QWidget> m_content;
    bool m_started = false;
    int m_width = 480;
};
