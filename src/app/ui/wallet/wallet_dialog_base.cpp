/*
 * Carries the shared steps of a wallet payment: the search box action starts the subclass's
 * searchCust, a list of customers goes through takeCustomers into m_found, and closePaid turns
 * m_found into the dialog's answer. A subclass calls addHost before its redraw uses m_host. The
 * steps wait on other dialogs and screens, and this one may be destroyed meanwhile, so a step that
 * goes on to use members holds a QPointer and checks it after the wait.
 */
#include "ui/wallet/wallet_dialog_base.h"

#include "apis/api_response.h"
#include "helper/dimen_helper.h"
#include "rules/customer_form.h"
#include "ui/alertDialog/add_cust_alert.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/wallet/wallet_gate.h"
#include "ui/wallet/wallet_widgets.h"

#include <QApplication>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Entries that are not objects are skipped too: three entries with one malformed give two
// customers. A list with no usable entry comes back empty, which takeCustomers treats as nobody
// found.
std::vector<CustomerPojo> customersOf(const Json &reply)
{
    std::vector<CustomerPojo> out;
    for (const Json &e : reply) {
        if (!e.is_object()) continue;
        try {
            out.push_back(CustomerPojo::fromJson(e));
        } catch (const RecordTypeError &) {
            // a malformed customer is left out
        }
    }
    return out;
}

} // namespace

WalletDialogBase::WalletDialogBase(const QString &objectName, QString payable, QWidget *parent)
    : AlertFrame(parent), m_payable(std::move(payable)), m_search(new TextController({}, this))
{
    setObjectName(objectName);
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                      .arg(objectName, trevko::css(trevko::theme().surface)));
}

void WalletDialogBase::fitToWindow(const QWidget *window)
{
    setMinimumWidth(int(DimenHelper::contextBoxWidth(window)));
    setMaximumWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("max"))));
}

void WalletDialogBase::addTitledSearch()
{
    column()->addWidget(trevkoAppBar::trevkoAP(tx("search_customer"), this));
    QPointer<WalletDialogBase> self(this);
    // The action reads m_titledSearch when clicked, not when the lambda is made, because the
    // member is assigned only after the box has been built.
    m_titledSearch = new TrevkoSearch(m_search, {.searchClick = [self] {
                                                     if (self) self->submitSearch(self->m_titledSearch);
                                                 }},
                                      this);
    m_titledSearch->setObjectName(QStringLiteral("search"));
    column()->addWidget(m_titledSearch);
}

void WalletDialogBase::addHost(int margin, int spacing)
{
    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("walletHost"));
    m_hostLayout = new QVBoxLayout(m_host);
    m_hostLayout->setContentsMargins(margin, 0, margin, 0);
    m_hostLayout->setSpacing(spacing);
    column()->addWidget(m_host);
    m_host->hide();
}

void WalletDialogBase::submitSearch(QWidget *box)
{
    if (!trevkoForm::validate(box)) return;
    trevkoForm::save(box);
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped, so the click handler returns while the search waits.
    searchCust();
}

// The openers' answerOf accepts "cust" only as exactly a CustomerPojo, so the keys and the stored
// type must change in both places together.
QVariantMap WalletDialogBase::answer(double remaining, const CustomerPojo &c)
{
    QVariantMap m;
    m.insert(QStringLiteral("bal"), remaining);
    m.insert(QStringLiteral("cust"), QVariant::fromValue(c));
    return m;
}

// searchPhone is held by reference across the waits, so the caller must keep the function alive
// until this task ends. m_found is set here but never emptied, so a caller must reset it first if
// a failed or empty search is to remove the former customer.
QCoro::Task<void> WalletDialogBase::takeCustomers(Json reply,
                                                  const std::function<QCoro::Task<void>(QString phone)> &searchPhone)
{
    QPointer<WalletDialogBase> self(this);
    if (reply.is_array()) {
        std::vector<CustomerPojo> found = customersOf(reply);
        if (found.empty()) {
            redraw();
            const DialogResult yes = co_await trevkoAlert::openAlertDialog(this, new AddCustAlert, true);
            if (!self || !yes || !yes->toBool()) co_return;
            const QString route = QStringLiteral("AddCardMembership");
            const DialogResult phone = co_await trevkoNav::openRoute(this, route, QVariant(true));
            if (!self || !phone || phone->typeId() != QMetaType::QString) co_return;
            co_await searchPhone(phone->toString());
            co_return;
        }
        if (found.size() == 1) {
            m_found = found.front();
        } else {
            // Closing the picker without a choice leaves m_found as it was.
            const std::optional<CustomerPojo> picked = co_await CustomerListDialog::open(this, std::move(found));
            if (!self) co_return;
            if (picked) {
                m_found = picked;
                customerForm::storeCust(*picked);
            }
        }
        redraw();
        co_return;
    }
    if (const std::optional<QString> failure = walletui::searchFailure(this, reply))
        ApiResponse().showMsg(this, *failure);
    redraw();
}

// Without a customer, or with mode none, the dialog stays open. The result is built before the
// question, so the customer and balance handed over are those the cashier was asked about, even if
// m_found changes meanwhile.
QCoro::Task<void> WalletDialogBase::closePaid(walletRules::Mode mode, double remaining)
{
    if (!m_found || mode == walletRules::Mode::none) co_return;
    QPointer<WalletDialogBase> self(this);
    const QVariantMap result = answer(remaining, *m_found);
    if (mode == walletRules::Mode::credit) {
        auto onYes = [] { trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("yes"))); };
        auto onNo = [] { trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("no"))); };
        const QString title = tx("txt_are_sure");
        const QString message = tx("wallet_credit_alert_msg");
        const DialogResult r = co_await TrevkoAlert::customAlertDialog(title, message, onYes, onNo, this);
        if (!self) co_return;
        // A question dismissed without an answer counts as a no.
        if (!r || r->toString() != QLatin1String("yes")) co_return;
    }
    trevkoNav::closeDialog(this, result);
}

QCoro::Task<void> WalletDialogBase::addBalanceClick()
{
    QPointer<WalletDialogBase> self(this);
    const bool ok = co_await walletui::passWalletPin(this);
    if (!self || !ok) co_return;
    co_await openAddWallet();
}

// Reads no member after the wait, so it needs no guard itself; a caller that goes on to use its
// members does. The screen may answer with the text "added", which brings no phone, or with a map
// that can carry one in "cust_phno"; other answers count as not added.
QCoro::Task<WalletDialogBase::TopUp> WalletDialogBase::topUpFirstCard()
{
    if (!m_found) co_return TopUp{};
    const std::optional<CardPojo> card = walletRules::firstCard(*m_found);
    if (!card) co_return TopUp{};
    walletui::WalletRequest req;
    req.tag = QStringLiteral("add");
    req.cardId = card->id.value_or(QString());
    req.cust = *m_found;
    req.currentBal = card->currentBalance;
    // The PIN was asked for by the button already.
    const DialogResult r = co_await walletui::openWalletRoute(this, req);
    if (r && r->typeId() == QMetaType::QString && r->toString() == QLatin1String("added")) co_return TopUp{.added = true};
    if (const std::optional<Json> m = walletui::topUpOf(r); m && walletui::isAdded(r))
        co_return TopUp{.added = true, .phone = rec::textFormOrWhenNull(*m, "cust_phno", QString())};
    co_return TopUp{};
}
