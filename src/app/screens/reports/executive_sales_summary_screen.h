#pragma once
// One page of the owner's figures for a period of days, per terminal or
// for all: the Summary tab ("executive_sales_summary_report") and the Item
// Summary tab ("item_summary_by_category_report"), with the outbox orders
// still waiting for upload. Exports: a receipt-style PDF of the tab, the
// server's spreadsheet download of the summary, and the cash printer's
// slip. Route "ExecutiveSalesSummary"; fixed English texts.

#include "helper/request_ticket.h"
#include "model/login_records.h"
#include "model/record_rules.h"
#include "print/report_pdf_generator.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;
class TextController;

class ExecutiveSalesSummaryScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExecutiveSalesSummaryScreen(QWidget *parent = nullptr);
    ~ExecutiveSalesSummaryScreen() override;

    int tab() const { return m_tab; }
    QDate startDt() const { return m_startDt; }
    QDate endDt() const { return m_endDt; }
    const std::vector<TerminalPojo> &terminals() const { return m_terminals; }
    QString terminalId() const { return m_terminalId; }
    const std::optional<Json> &summary() const { return m_summary; }
    const std::optional<Json> &itemSummary() const { return m_itemSummary; }
    bool summaryLoading() const { return m_summaryLoading; }
    bool itemLoading() const { return m_itemLoading; }
    bool itemRequested() const { return m_itemRequested; }
    int pendingCount() const { return m_pendingCount; }

    QCoro::Task<void> getData();
    QCoro::Task<void> getItemData();
    using SummaryRequest = QCoro::Task<Json> (*)(QWidget *, QString, QString, QString);
    // One summary of the chosen dates and terminal; nothing unless the reply
    // says success 1.
    QCoro::Task<std::optional<Json>> fetchSummary(SummaryRequest request);
    QCoro::Task<void> searchCurrent();
    void selectTab(int n);
    void chooseTerminal(const QString &id);
    QCoro::Task<void> pickDate(bool start);

    // The exports of the app bar.
    std::vector<PdfLine> summaryPdfLines() const;
    std::vector<PdfLine> itemSummaryPdfLines() const;
    QCoro::Task<void> exportPdf();
    QCoro::Task<void> download();
    QCoro::Task<void> printReport();
    QCoro::Task<void> printItemReport();

    // An amount as shown: the currency text, the number in the outlet's decimals.
    static QString amt(const Json &value);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QCoro::Task<void> loadTerminals();
    QWidget *buildFilter();
    QWidget *buildSummary();
    QWidget *buildItems();

    int m_tab = 0;
    QDate m_startDt, m_endDt;
    std::vector<TerminalPojo> m_terminals;
    QString m_terminalId;
    std::optional<Json> m_summary;
    bool m_summaryLoading = false;
    std::optional<Json> m_itemSummary;
    bool m_itemLoading = false;
    bool m_itemRequested = false;
    // The period each tab's figures were loaded for: exports name it, not
    // the dates picked since.
    struct Period {
        QDate start, end;
    };
    Period m_summaryPeriod, m_itemPeriod;
    // The summary tab's figures are for another terminal or period than
    // the item tab's last search: it loads again when shown.
    bool m_summaryStale = false;
    LatestOnly m_summaryLoads, m_itemLoads;
    int m_pendingCount = 0;
    bool m_portrait = true;

    QVBoxLayout *m_root;
    TextController *m_startText;
    TextController *m_endText;
};
