#pragma once
// The current stock of every item by category ("current_stock_report_new"),
// as the server computes it when asked: one collapsible section per
// category, one row per item with its stock as received. No date filter
// and no search: it loads when it opens. Route "ReportStock"; e-mails
// "item_stock_report" without dates, prints "p_stock".

#include "screens/reports/report_screen.h"

class StockReport : public ReportScreen {
    Q_OBJECT
public:
    explicit StockReport(Host host = {}, QWidget *parent = nullptr);

protected:
    QString title() const override { return tx("report_stock"); }
    QCoro::Task<Json> request() override;
    QWidget *buildBody() override;
    FilterLook filterLook() const override { return FilterLook::None; }
    bool hasSearch() const override { return false; }
    bool hasEmail() const override { return true; }
    bool hasPrint() const override { return true; }
    QString emailTag() const override { return QStringLiteral("item_stock_report"); }
    ReportEmailArgs emailArgs() const override { return ReportEmailArgs{emailTag(), {}, {}, {}, {}, {}, {}}; }
    QString slipKind() const override { return QStringLiteral("p_stock"); }
    std::optional<SlipData> printData() const override;
    const char *noDataKey() const override { return "empty_list"; }
};

// A section that opens and closes under its heading (open at first).
class ReportFoldSection : public QWidget {
    Q_OBJECT
public:
    ReportFoldSection(const QString &heading, QWidget *body, QWidget *parent = nullptr);
    bool isOpen() const;
    void setOpen(bool open);
    QString heading() const;

private:
    class QLabel *m_heading;
    class QLabel *m_arrow;
    QWidget *m_body;
};
