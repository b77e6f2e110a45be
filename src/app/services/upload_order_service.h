#pragma once
// Carries the sales waiting in the order outbox (tblorder, state "no") to the
// outlet server in the background, one row at a time, and silently. A pass
// starts on a 180-second timer, when the PC comes back on a network while
// rows wait, after each sale, and for a just-shared order.
//
// One uploader per process: creating a service stops the one before it (its
// timer and network subscription), so a new home screen replaces the
// uploader instead of adding a second one. At most one pass runs in the
// process at a time, whichever service started it; a pass outlives the
// service that started it and always ends with its rows in "no" or "yes".
// A pass first puts rows left "queue" back to "no" (no upload of this process
// is in flight then: those are of a process killed during their upload), so
// it sends them too.
//
// A row that fails in a pass (refused, failed request, text that cannot be
// read) is left "no" and skipped for the rest of that pass, so one bad order
// never holds back the ones behind it; it is tried again next pass. When the
// network is gone (101) the pass stops.
//
// The timer waits through Clock: with a ManualClock, tests turn auto-advance
// off, or the timer ticks without end.
//
// uploadOne sends one row at a person's request (the order detail's upload
// button) through the same upload routine. It waits for a running pass to
// end and holds the pass lock while it runs, so the row is never in flight
// twice and no pass resets it to "no" under it.

#include "model/record_rules.h"
#include "platform/connectivity.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QWidget;

class UploadOrderService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod{180000};

    // Starts the service (see above); starts no pass.
    explicit UploadOrderService(QObject *parent = nullptr);
    ~UploadOrderService() override;

    // One upload pass, `orderId` (a row id as text) tried first. Does
    // nothing when a pass is already running.
    QCoro::Task<void> getData(std::optional<QString> orderId = std::nullopt);
    // getData without waiting for it (the sale and shared-link triggers).
    void startPass(std::optional<QString> orderId = std::nullopt);

    // Cancels the timer and the network subscription. A running pass goes
    // on to its end.
    void stopService();

    // True while an upload pass runs in this process.
    bool busy() const;
    // The same without a service at hand.
    static bool passRunning();
    // True until stopService (or a newer service replaced this one).
    bool isActive() const { return m_active; }

    // The process's uploader, or nullptr.
    static UploadOrderService *current();

    struct UploadOne {
        enum class Outcome {
            Sent,            // the upload was made; `reply` holds the answer
            AlreadyUploaded, // the row is uploaded (or gone): nothing sent
            Unreadable,      // its stored order cannot be read: nothing sent
        };
        Outcome outcome = Outcome::Sent;
        Json reply;
    };
    // Uploads outbox row `rowId` now, as it stands in the table when its
    // turn comes: any row not in "yes". With a context the progress dialog
    // and the request's no-network and failure messages show over it. A row
    // whose reply tells neither outcome goes back to "no".
    static QCoro::Task<UploadOne> uploadOne(QString rowId, QWidget *context);

private:
    void onLinksChanged(const QList<Connectivity::Link> &links);
    void tick();
    static QCoro::Task<void> timerLoop(QPointer<UploadOrderService> self);

    bool m_active = true;
    QMetaObject::Connection m_subscription;
    std::optional<QList<Connectivity::Link>> m_lastLinks;
    std::unique_ptr<QCoro::Task<void>> m_timer;
};
