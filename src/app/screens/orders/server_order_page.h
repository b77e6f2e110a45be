#pragma once
// The frame of the order pages that only read the outlet server, fetched
// whole each time (cancelled kitchen orders, free-of-charge orders, a
// customer's orders): an app bar and a body rebuilt on every redraw, the
// server's last reply, and the parts those pages draw alike.

#include "helper/request_ticket.h"
#include "model/order_records.h"
#include "model/record_rules.h"

#include <QFont>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace deliveryui {
class TapCard;
}

namespace serverOrderParts {

// The reply's "success" as text; empty without one.
QString code(const std::optional<Json> &reply);
QLabel *label(const QString &text, int px, int weight = QFont::Normal);
QFrame *divider(Qt::Orientation o);
QScrollArea *scrolling(QWidget *content);
// A body of a list (3 parts) beside a pane (7 parts).
QWidget *sideBySide(QWidget *list, QWidget *pane);
// A list row for an order: a card tapped to open it, paler while the
// order is not cancelled.
deliveryui::TapCard *orderCard(const QString &objectName, bool cancelled, std::function<void()> onTap);
// The rows one under the other with a divider after each, scrolling.
QWidget *rowColumn(const QString &objectName, const std::vector<QWidget *> &rows);
// A line of the console log.
void logLine(const QString &line);

} // namespace serverOrderParts

class ServerOrderPage : public QWidget {
    Q_OBJECT
public:
    explicit ServerOrderPage(QWidget *parent = nullptr);

    virtual QCoro::Task<void> getData() = 0;
    const std::optional<Json> &replyState() const { return m_reply; }

protected:
    void setPage(QWidget *bar, QWidget *body);
    void resizeEvent(QResizeEvent *e) override;
    virtual void redraw() = 0;
    // The reply dropped, the page redrawn and read again.
    void readAgain();
    // The progress mark while no reply is in, the failed reply's body (its
    // retry reads again); null for a reply to show.
    QWidget *replyBody();
    QWidget *failedBody();
    // A list reply's rows into `rows`; any other reply stays as the failure.
    template <typename Row>
    void takeList(const Json &reply, std::vector<Row> &rows, const QString &skipped)
    {
        if (!reply.is_array()) {
            m_reply = reply.is_object() ? reply : Json::object();
            return;
        }
        m_reply = Json::object();
        std::vector<Row> read;
        for (const Json &e : reply) {
            try {
                read.push_back(Row::fromJson(e));
            } catch (const RecordTypeError &err) {
                serverOrderParts::logLine(skipped + QString::fromUtf8(err.what()));
            }
        }
        rows = std::move(read);
    }
    // A tap on an order of a list: its page in portrait (the list read again
    // after it closes); in landscape the pane shows it afresh (`select` sets
    // or drops the selection).
    QCoro::Task<void> openOrder(QString route, QString orderId, std::function<void(bool)> select);
    // The same for a list entry with an orderId; `selected` is the page's
    // selection.
    template <typename Entry>
    QCoro::Task<void> openEntry(QString route, Entry entry, std::optional<Entry> *selected)
    {
        const std::function<void(bool)> select = [entry, selected](bool on) {
            if (on) *selected = entry;
            else selected->reset();
        };
        const QString orderId = entry.orderId.value_or(QString());
        co_await openOrder(route, orderId, select);
    }

    bool m_portrait = true;
    std::optional<Json> m_reply;
    // Each getData takes a ticket; only the newest read's answer is shown
    // (a search or a retry sent while an earlier read is still out).
    LatestOnly m_reads;

private:
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_bar, m_body;
};
