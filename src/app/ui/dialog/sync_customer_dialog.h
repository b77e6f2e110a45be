#pragma once
// Downloads the outlet's customers page by page into tblcustomer. Every page
// is collected first and the table is replaced in one transaction after the
// last (empty) page, so a failing page leaves the stored customers whole.
#include "model/customer_records.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QLabel;

class SyncCustomerDialog : public QWidget {
    Q_OBJECT
public:
    explicit SyncCustomerDialog(QWidget *parent = nullptr);
    ~SyncCustomerDialog() override;

    // The whole download; true when every page arrived and was stored.
    // Started by the first show; tests may call it themselves instead.
    QCoro::Task<bool> getData();

    QString statusText() const { return m_statusText; }
    int pageNo() const { return m_pageNo; }
    // Advances the status dots (done every second by the dot timer).
    void tick();

signals:
    void downloadFinished(bool ok);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QCoro::Task<void> start();
    QCoro::Task<void> dotTimer();
    void finish(bool ok);
    QString tr_(const char *key) const;

    QString m_statusText = QStringLiteral("Please Wait...");
    int m_pageNo = 1;
    bool m_started = false;
    bool m_done = false;
    QLabel *m_status = nullptr;
};
