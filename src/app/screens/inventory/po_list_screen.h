#pragma once
// The purchase orders and stock dispatches this outlet has to accept
// (action "accept", filtered by status), or its own pending stock requests
// (action "history"), for a date range (route "POList"). An order opens in
// PODetailScreen: its own page in portrait, beside the list in landscape.

#include "helper/request_ticket.h"
#include "model/stock_records.h"
#include "screens/inventory/document_frame.h"
#include "screens/inventory/po_detail_screen.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;
class TextController;

class POListScreen : public QWidget {
    Q_OBJECT
public:
    POListScreen(QString action, QString stockType, QWidget *parent = nullptr);
    ~POListScreen() override;

    QString action() const { return m_action; }
    QString stockType() const { return m_stockType; }
    const QStringList &statusList() const { return m_statusList; }
    int statusIndex() const { return m_statusIndex; }
    const std::optional<Json> &reply() const { return m_reply; }
    const std::vector<POPojo> &orders() const { return m_orders; }
    QDateTime fromDate() const { return m_fromDate; }
    QDateTime toDate() const { return m_toDate; }
    bool isPortrait() const { return width() <= height(); }
    PODetailScreen *detailPanel() const { return m_detail; }
    int loadsFinished() const { return m_loadsFinished; }
    bool isBusy() const { return m_running.any(); }

    QCoro::Task<void> getData();
    void search();
    QCoro::Task<void> chooseStatus();
    QCoro::Task<void> selectDate(QString end);
    QCoro::Task<void> openOrder(POPojo order);

signals:
    void redrawn();
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void getInfo();
    void build();
    void redraw();
    void redrawList();
    void placeDetail();

    struct Running : RunningCount::Guard {
        explicit Running(POListScreen *s) : Guard(s, s->m_running) {}
    };

    QString m_action, m_stockType;
    QStringList m_statusList;
    int m_statusIndex = 1;
    std::optional<Json> m_reply;
    std::vector<POPojo> m_orders;
    LatestOnly m_searches;
    // The order taps: only the newest opens its detail.
    LatestOnly m_opens;
    QDateTime m_fromDate, m_toDate;
    QPointer<PODetailScreen> m_detail;
    QPointer<QWidget> m_detailPanel; // the card around m_detail
    int m_loadsFinished = 0;
    RunningCount m_running;
    bool m_lastPortrait = true;

    TextController *m_fromCtrl, *m_toCtrl;
    QStackedWidget *m_body = nullptr;
    QWidget *m_busy = nullptr, *m_noNet = nullptr, *m_error = nullptr, *m_main = nullptr;
    QWidget *m_statusTile = nullptr;
    QWidget *m_filter = nullptr;
    QVBoxLayout *m_filterCol = nullptr;
    QStackedWidget *m_listArea = nullptr;
    QWidget *m_listBusy = nullptr;
    QWidget *m_listEmpty = nullptr;
    QWidget *m_listRows = nullptr;
    QWidget *m_detailArea = nullptr;
    QVBoxLayout *m_detailCol = nullptr;
    QWidget *m_detailEmpty = nullptr;
};
