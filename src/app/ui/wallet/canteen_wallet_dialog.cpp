/*
 * Finds a canteen customer, shows the card balance against the amount and closes as paid in the
 * mode the wallet rules allow. A search sets m_found, and redraw rebuilds the host area from it;
 * the figures are worked out anew from m_found, m_payable and m_credit each time they are needed.
 * Server searches and balance checks share m_busy, so only one of them runs at a time, while
 * m_searches marks replies that a later local hit has overtaken. After each server reply the
 * dialog may be gone, so a QPointer is tested before members are touched.
 */
#include "ui/wallet/canteen_wallet_dialog.h"

#include "apis/api_response.h"
#include "apis/wallet_api.h"
#include "database/db_customer.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_theme.h"
#include "ui/wallet/wallet_widgets.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace {
QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
} // namespace

CanteenWalletDialog::CanteenWalletDialog(QString payable, QWidget *parent)
    : WalletDialogBase(QStringLiteral("CanteenWalletDialog"), std::move(payable), parent)
{
    addTitledSearch();
    addHost(4, 6);
    // Comes last because it ends in redraw, which fills the host area added above.
    getInfo();
}

void CanteenWalletDialog::getInfo()
{
    // The setting is read once when the dialog opens; a later change to it shows only after
    // another getInfo.
    m_credit = KeyConst::retriveString(QStringLiteral("outlet_wallet_credit"));
    redraw();
}

walletRules::Figures CanteenWalletDialog::figures() const
{
    if (!m_found) return walletRules::Figures{};
    return walletRules::canteenWallet(*m_found, m_payable, m_credit);
}

// Without a card only the detail lines appear. In debit mode there is no button for adding
// balance; in other modes there is one, and the pay button follows only if the mode has an action
// label.
void CanteenWalletDialog::redraw()
{
    walletui::clear(m_hostLayout);
    if (m_found) {
        const walletRules::Figures f = figures();
        const std::optional<CardPojo> card = walletRules::firstCard(*m_found);
        std::optional<OptText> balance;
        if (card) balance = card->currentBalance;
        walletui::detailLines(m_hostLayout, this, *m_found, m_payable, balance, f.mode == walletRules::Mode::debit,
                              f.warning);
        if (card) {
            QPointer<CanteenWalletDialog> self(this);
            auto *check = new TrevkoButtonOrange(tx("check_online_balance"), [self] {
                // The returned task is dropped on purpose-free ground: a QCoro task starts at once
                // and runs on without being awaited.
                if (self) self->checkBal();
            }, true, m_host);
            check->setObjectName(QStringLiteral("checkBalance"));
            m_hostLayout->addWidget(check);
            if (f.mode != walletRules::Mode::debit) {
                auto *add = new TrevkoButton(tx("add_balance"), [self] {
                    if (self) self->addBalanceClick();
                }, TrevkoButton::Opts{.curved = true}, m_host);
                add->setObjectName(QStringLiteral("addBalance"));
                m_hostLayout->addWidget(add);
            }
            const QString label = walletRules::actionKey(f.mode);
            if (!label.isEmpty()) {
                auto *pay = new TrevkoButton(trevko::tr(label), [self] {
                    if (self) self->actionClick();
                }, TrevkoButton::Opts{.curved = true}, m_host);
                pay->setObjectName(QStringLiteral("pay"));
                m_hostLayout->addWidget(pay);
            }
        }
    }
    // With no customer the host is hidden, and adjustSize then fits the dialog to what is left.
    m_host->setVisible(m_found.has_value());
    adjustSize();
}

QCoro::Task<void> CanteenWalletDialog::searchCust()
{
    m_found.reset();
    std::vector<CustomerPojo> local;
    // An unreadable local table is logged and counts as no match, so the search goes on to the
    // server.
    try {
        local = DBCustomer::searchCustomer(m_search->text());
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("local customers unreadable: ") + QString::fromUtf8(e.what()));
    }
    if (!local.empty()) {
        // A server search still on its way answers an earlier text.
        m_searches.cancelAll();
        // When several local customers match, the first one is taken without asking.
        m_found = local.front();
        redraw();
        co_return;
    }
    co_await searchCustO();
}

QCoro::Task<void> CanteenWalletDialog::searchCustO()
{
    if (m_busy) co_return;
    QPointer<CanteenWalletDialog> self(this);
    m_found.reset();
    m_busy = true;
    // While this request is out, searchCust may find a local customer and cancel the ticket; the
    // reply is then dropped instead of replacing that customer.
    const int ticket = m_searches.begin();
    const Json reply = co_await walletAPI::searchByPhoneCard(m_search->text(), this);
    if (!self) co_return;
    // Cleared before the ticket is tested, since a dropped reply would otherwise leave the dialog
    // busy for good.
    m_busy = false;
    if (!m_searches.isLatest(ticket)) co_return;
    // Repeats the search on the server with a given phone, passing over the local table. The
    // closure stays in this local until takeCustomers has finished, which matters because a lambda
    // coroutine reads self from its closure.
    const std::function<QCoro::Task<void>(QString)> searchPhone = [self](QString phone) -> QCoro::Task<void> {
        if (!self) co_return;
        self->m_search->setText(phone);
        co_await self->searchCustO();
    };
    co_await takeCustomers(reply, searchPhone);
}

QCoro::Task<void> CanteenWalletDialog::checkBal()
{
    if (!m_found || m_busy) co_return;
    const std::optional<CardPojo> card = walletRules::firstCard(*m_found);
    if (!card) co_return;
    QPointer<CanteenWalletDialog> self(this);
    // Copied before the wait, because searchCust does not look at m_busy and can replace m_found
    // in the meantime.
    const QString custId = m_found->id.value_or(QString());
    const QString phone = m_found->phoneNo.value_or(QString());
    m_busy = true;
    const Json reply = co_await walletAPI::checkBalance(custId, card->id.value_or(QString()), this);
    if (!self) co_return;
    m_busy = false;
    // A reply without a balance ends the check here, leaving the local record and the display as
    // they were.
    if (!reply.is_object() || !reply.contains("current_balance")) co_return;
    const QString balance = rec::textForm(reply, "current_balance");
    ApiResponse().showMsg(this, tx("txt_balance") + QStringLiteral(":") + balance);
    // The new balance goes into the local table first, because searchCust below reads that table
    // first and so picks it up for the new figures. If storing fails, the search still runs on
    // what the table holds.
    try {
        DBCustomer::updateCustBal(balance, custId);
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("local balance not stored: ") + QString::fromUtf8(e.what()));
    }
    m_search->setText(phone);
    co_await searchCust();
}

QCoro::Task<void> CanteenWalletDialog::actionClick()
{
    // A search clears m_found before its reply redraws the buttons, so an old pay button can still
    // be clicked; it then does nothing.
    if (!m_found) co_return;
    const walletRules::Figures f = figures();
    co_await closePaid(f.mode, f.remaining);
}

QCoro::Task<void> CanteenWalletDialog::openAddWallet()
{
    QPointer<CanteenWalletDialog> self(this);
    const TopUp t = co_await topUpFirstCard();
    // A top-up that added nothing leaves the customer and figures untouched. Otherwise checkBal
    // fetches the balance from the server and searches again itself.
    if (!self || !t.added) co_return;
    if (t.phone) m_search->setText(*t.phone);
    co_await checkBal();
}

QCoro::Task<DialogResult> CanteenWalletDialog::open(QWidget *context, QString payable)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new CanteenWalletDialog(std::move(payable)), true);
    co_return r;
}
