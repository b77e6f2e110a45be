/*
 * Downloads all customers page by page behind a waiting card and then replaces the stored ones in
 * one go. The first show event starts two coroutines side by side: one moves the status text on
 * each second, the other fetches the pages. The pages are gathered in memory, so a failure on the
 * way leaves the table untouched. Each outcome goes through finish(), which sets m_done; that flag
 * also stops the status text.
 */
#include "ui/dialog/sync_customer_dialog.h"

#include "apis/api_service.h"
#include "apis/endpoint.h"
#include "apis/screen_feedback.h"
#include "apis/wallet_api.h"
#include "database/db_cuisine.h"
#include "database/db_customer.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "ui/dialog/sync_dialog.h"
#include "ui/common/dialog_helper.h"

#include <QDebug>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Empties tblcustomer and stores the downloaded customers, all or nothing.
void replaceCustomers(const std::vector<CustomerPojo> &customers)
{
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::Transaction tx(db);
    DBCustomer::deleteAllCust();
    // An exception here leaves before commit(), so the deletion above does not take effect either.
    for (const CustomerPojo &c : customers) DBCustomer::checkCust(c);
    tx.commit();
}

} // namespace

SyncCustomerDialog::SyncCustomerDialog(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SyncCustomerDialog"));
    auto *col = new QVBoxLayout(this);
    col->setAlignment(Qt::AlignCenter);
    auto *card = SyncDialog::waitingCard(tr_("progress_dialog_txt"), m_statusText, m_status);
    col->addWidget(card, 0, Qt::AlignHCenter);
}

SyncCustomerDialog::~SyncCustomerDialog() { m_done = true; }

QString SyncCustomerDialog::tr_(const char *key) const
{
    if (!AppLocalizations::isInitialized()) return QString::fromLatin1(key);
    return AppLocalizations::of(this).translate(QLatin1String(key));
}

void SyncCustomerDialog::tick()
{
    m_statusText = SyncDialog::nextStatus(tr_("progress_dialog_txt1"), m_statusText);
    if (isVisible()) m_status->setText(m_statusText);
}

void SyncCustomerDialog::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    // A widget gets a show event each time it is shown again, but the download must run once. The
    // flag is set before start(), which begins running at once.
    if (m_started) return;
    m_started = true;
    start();
}

QCoro::Task<void> SyncCustomerDialog::start()
{
    // Not awaited: the loop ends only when the dialog is done, so waiting for it would keep
    // getData() from starting.
    dotTimer();
    co_await getData();
}

QCoro::Task<void> SyncCustomerDialog::dotTimer()
{
    QPointer<SyncCustomerDialog> self(this);
    while (self && !self->m_done) {
        co_await Clock::current().delay(std::chrono::milliseconds(1000));
        // Both are tested again because the dialog may have finished or gone during the delay.
        if (!self || self->m_done) co_return;
        self->tick();
    }
}

void SyncCustomerDialog::finish(bool ok)
{
    if (m_done) return;
    // Set before the signal, so a listener that leads back here changes nothing. Listeners hear
    // the outcome before the dialog is closed.
    m_done = true;
    emit downloadFinished(ok);
    trevkoNav::closeDialog(this);
}

// Asks for pages until an empty array comes. Replies of 50 customers, 20 customers and an empty
// array give 70 customers from three requests. If the first page is empty, the table ends up
// empty.
QCoro::Task<bool> SyncCustomerDialog::getData()
{
    QPointer<SyncCustomerDialog> self(this);
    std::vector<CustomerPojo> collected;
    for (;;) {
        const int page = m_pageNo;
        const Json reply = co_await walletAPI::getCustomers(page);
        if (!self) co_return false;
        // A page is an array; an object means the request gave no page. Only code 102 shows a
        // message, other codes close the dialog silently.
        if (reply.is_object()) {
            const auto code = api::successCode(reply);
            if (code && *code == 102) ScreenFeedback::current().showToast(this, tr_("api_catch_error_msg"));
            finish(false);
            co_return false;
        }
        if (!reply.is_array()) {
            // Neither a page nor a failure: stop without touching the stored customers.
            finish(false);
            co_return false;
        }
        if (reply.empty()) break;
        std::vector<CustomerPojo> pageCustomers;
        try {
            pageCustomers = api::listOf<CustomerPojo>(reply);
        } catch (const std::exception &e) {
            // A page of the wrong shape ends the download as a failed request does.
            qWarning().noquote() << "customer page" << page << "cannot be read:" << e.what();
            ScreenFeedback::current().showToast(this, tr_("api_catch_error_msg"));
            finish(false);
            co_return false;
        }
        // Reached only when the whole page could be read, so no part of a bad page is taken over.
        for (CustomerPojo &c : pageCustomers) collected.push_back(std::move(c));
        ++m_pageNo;
    }
    bool ok = true;
    try {
        replaceCustomers(collected);
    } catch (const std::exception &e) {
        qWarning().noquote() << "customer download not stored:" << e.what();
        ok = false;
    }
    // Logged after a failed store too; it then counts the customers still in the table.
    qInfo().noquote() << "----Get customer:" << DBCustomer::getCustCount();
    finish(ok);
    co_return ok;
}
