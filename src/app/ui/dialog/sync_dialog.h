#pragma once
// The master-data download page: runs the download chain and owns its
// state. It closes with `true` after the final navigation and with `false`
// after a failed step, so the opener stays where it is; `updatetime` is
// stored only when every list arrived.
#include "model/record_rules.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QFrame;
class QLabel;
class QVariantAnimation;

class SyncDialog : public QWidget {
    Q_OBJECT
public:
    SyncDialog(bool fromHome, bool settingsOnly, QString syncType, QWidget *parent = nullptr);
    ~SyncDialog() override;

    // The whole chain; true when it reached its end. Started by the first
    // show; tests may call it themselves instead. A reply it cannot read
    // ends it as a failed request (stepFailed(102), closed with false).
    QCoro::Task<bool> run();

    QString statusText() const { return m_statusText; }
    // Advances the status dots (done every second by the dot timer).
    void tick();

    // The next status line after `current`.
    static QString nextStatus(const QString &base, const QString &current);
    // The waiting card both download dialogs show: heading, the status line
    // (handed back through `status`) and a running bar.
    static QFrame *waitingCard(const QString &heading, const QString &statusText, QLabel *&status);

signals:
    void routeOpened(const QString &route);
    void downloadFinished(bool ok);
    // A step failed: the reply's "success" code (101 no network, 102 a
    // failed request; 0 when it had none), just before the dialog closes.
    void stepFailed(int code);

protected:
    void showEvent(QShowEvent *e) override;

private:
    enum class Step { Next, Fail, Stop };

    QCoro::Task<void> start();
    QCoro::Task<void> dotTimer();
    QCoro::Task<bool> runChain();
    QCoro::Task<Step> fetchData();
    QCoro::Task<Step> fetchCuisine();
    QCoro::Task<Step> fetchDish();
    QCoro::Task<Step> fetchPaymentMode();
    QCoro::Task<Step> fetchUnits();
    QCoro::Task<Step> fetchItemCmt();
    QCoro::Task<Step> fetchDiscountOffers();
    QCoro::Task<Step> fetchTimingGroup();
    QCoro::Task<Step> fetchCuisineGroup();
    QCoro::Task<Step> fetchTax();
    QCoro::Task<Step> fetchState();
    QCoro::Task<Step> fetchSalesman();
    QCoro::Task<Step> checkStock();
    QCoro::Task<void> redirectScreen();
    QCoro::Task<bool> listChain(int from);

    void fail(const Json &reply);
    void failUnreadable();
    void finish(bool ok);
    void openRoute(const QString &route);
    void storeUpdateTime();
    QString tr_(const char *key) const;

    const bool m_fromHome;
    const bool m_settingsOnly;
    const QString m_syncType;
    QString m_statusText = QStringLiteral("Please Wait...");
    QString m_syncTime; // the time of this download, stored as updatetime at the end
    bool m_started = false;
    bool m_done = false;
    QLabel *m_status = nullptr;
    QVariantAnimation *m_syncAnimCtrl = nullptr;
    double m_pulse = 1.0;
};

// Writes a `last_sync_data` text; reads its "brandId|restId" key ("" when
// it is not a JSON object).
QString lastSyncKey(const QString &lastSyncData);
