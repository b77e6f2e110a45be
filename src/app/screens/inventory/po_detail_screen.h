#pragma once
// One purchase order or stock request (route "PODetail", or the landscape
// panel of the purchase order list). An order the server marks acceptable
// shows its dispatched lines with a field for the accepted quantity each,
// and accepting records the goods receipt and offers its note for printing;
// any other order shows its lines read-only, with a delete button per line
// in the stock request history.

#include "model/stock_records.h"
#include "screens/inventory/document_frame.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QStackedWidget;
class QVBoxLayout;
class TextController;

class PODetailScreen : public QWidget {
    Q_OBJECT
public:
    // A page of its own has an app bar; the list's panel passes both callbacks.
    PODetailScreen(QString orderId, QString action, std::function<void()> onRefresh = {},
                   std::function<void()> onClose = {}, bool withAppBar = true, QWidget *parent = nullptr);
    ~PODetailScreen() override;

    QString orderId() const { return m_orderId; }
    QString action() const { return m_action; }
    const std::optional<Json> &reply() const { return m_reply; }
    const std::optional<POPojo> &order() const { return m_order; }
    const std::vector<PurchaseDetails> &lines() const { return m_lines; }
    // The dispatch reply was no list: nothing can be accepted.
    bool dispatchFailed() const { return m_dispatchFailed; }
    QStringList acceptedTexts() const;
    TextController *acceptCtrl(int index) const;
    int loadsFinished() const { return m_loadsFinished; }
    bool isBusy() const { return m_running.any(); }

    QCoro::Task<void> getData();
    QCoro::Task<void> getDetail();
    QCoro::Task<void> deleteLine(QString lineId);
    QCoro::Task<void> sendData();

signals:
    void redrawn();
    void loadFinished();
    void acceptFinished(bool stored);

private:
    void redraw();
    QWidget *itemUI();
    QWidget *dispatchItemUI();
    void disposeCtrl();
    void leave();

    struct Running : RunningCount::Guard {
        explicit Running(PODetailScreen *s) : Guard(s, s->m_running) {}
    };

    QString m_orderId;
    QString m_action;
    std::function<void()> m_onRefresh, m_onClose;
    bool m_withAppBar;
    std::optional<Json> m_reply;
    std::optional<POPojo> m_order;
    std::vector<PurchaseDetails> m_lines;
    std::vector<TextController *> m_acceptCtrls;
    bool m_dispatchFailed = false;
    int m_loadsFinished = 0;
    RunningCount m_running;
    QStackedWidget *m_body = nullptr;
    QWidget *m_busyPage = nullptr;
    QWidget *m_failPage = nullptr;
    QWidget *m_content = nullptr;
};
