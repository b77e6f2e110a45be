#pragma once
// The report hub: every report the outlet can run, by business type. In
// portrait a tapped row opens its report as a page; in landscape the report
// shows in the panel beside the list and hands its e-mail and print actions
// to the hub's app bar. Retail reports and the supplier ledger always open
// as screens of their own. Route "ReportMaster".
//
// Reports reached by a route register with ReportScreen::registerReport;
// the rows created directly (the reprint report, the retail reports)
// register here. The supplier choice opens SupplierDialog and then the
// supplier's ledger.

#include "rules/report_rules.h"
#include "screens/reports/report_screen.h"

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QVBoxLayout;

class ReportMaster : public QWidget {
    Q_OBJECT
public:
    explicit ReportMaster(QWidget *parent = nullptr);
    ~ReportMaster() override;

    const std::vector<reportRules::HubRow> &rows() const { return m_rows; }
    QString businessType() const { return m_businessType; }
    bool stockHistoryOn() const { return m_stockHistory; }
    bool isPortrait() const { return m_portrait; }
    QString selectedRoute() const { return m_selected; }
    QWidget *shownReport() const { return m_shown; }
    bool hasEmailFun() const { return bool(m_emailFun); }
    bool hasPrintFun() const { return bool(m_printFun); }

    QCoro::Task<void> tapRow(QString route);
    QCoro::Task<void> supplierChoice();
    QCoro::Task<void> runEmail();
    QCoro::Task<void> runPrint();

    // A screen a row creates itself (no route of the table).
    using DirectFactory = std::function<std::unique_ptr<QWidget>()>;
    static void registerDirectScreen(const QString &route, DirectFactory factory);

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    void showInPanel();
    QWidget *buildList(QWidget *parent);
    QCoro::Task<void> openOwn(std::unique_ptr<QWidget> screen);
    std::unique_ptr<QWidget> createReport(const QString &route);

    QString m_businessType;
    bool m_stockHistory = false;
    bool m_portrait = true;
    std::vector<reportRules::HubRow> m_rows;
    QString m_selected;
    QString m_shownRoute;
    QPointer<QWidget> m_shown;
    ReportScreen::Action m_emailFun;
    ReportScreen::Action m_printFun;
    QVBoxLayout *m_root;
    QPointer<QWidget> m_panel;
};
