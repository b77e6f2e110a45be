#include "ui/wallet/canteen_wallet_dialog.h"

#include "apis/api_response.h"
#include "apis/wallet_api.h"
#include "database/db_customer.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "helper/dimen_helper.h"
#include "rules/customer_form.h"
#include "ui/alertDialog/add_cust_alert.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/wallet/cust_wallet_dialog.h"
#include "ui/wallet/wallet_gate.h"
#include "ui/wallet/wallet_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace {

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

std::vector<CustomerPojo> customersOf(const Json &reply)
{
    std::vector<CustomerPojo> out;
    for (const Json &e : reply) {
        if (!e.is_object()) continue;
        try {
            out.push_back(CustomerPojo::fromJson(e));
        } catch (const RecordTypeError &) {
        }
    }
    return out;
}

} // namespace

CanteenWalletDialog::CanteenWalletDialog(QString payable, QWidget *parent)
    : AlertFrame(parent), m_payable(std::move(payable)), m_search(new TextController({}, this))
{
    setObjectName(QStringLiteral("CanteenWalletDialog"));
    setStyleSheet(QStringLiteral("#CanteenWalletDialog { background: %1; border-radius: 8px; }")
                      .arg(trevko::css(trevko::theme().surface)));
    column()->addWidget(trevkoAppBar::trevkoAP(tx("search_customer"), this));
    QPointer<CanteenWalletDialog> self(this);
    m_box = new TrevkoSearch(m_search, {.searchClick = [self] {
                                            if (!self || !trevkoForm::validate(self->m_box)) return;
                                            trevkoForm::save(self->m_box);
                                            if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
                                            self->searchCust();
                                        }},
                             this);
    m_box->setObjectName(QStringLiteral("search"));
    column()->addWidget(m_box);
    m_host = new QWidget(this);
    m_host->setObjectName(QStringLiteral("walletHost"));
    m_hostLayout = new QVBoxLayout(m_host);
    m_hostLayout->setContentsMargins(4, 0, 4, 0);
    m_hostLayout->setSpacing(6);
    column()->addWidget(m_host);
    m_host->hide();
    getInfo();
}

void CanteenWalletDialog::fitToWindow(const QWidget *window)
{
    setMinimumWidth(int(DimenHelper::contextBoxWidth(window)));
    setMaximumWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("max"))));
}

void CanteenWalletDialog::getInfo()
{
    m_credit = KeyConst::retriveString(QStringLiteral("outlet_wallet_credit"));
    redraw();
}

walletRules::Figures CanteenWalletDialog::figures() const
{
    if (!m_found) return walletRules::Figures{};
    return walletRules::canteenWallet(*m_found, m_payable, m_credit);
}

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
    m_host->setVisible(m_found.has_value());
    adjustSize();
}

QCoro::Task<void> CanteenWalletDialog::searchCust()
{
    m_found.reset();
    std::vector<CustomerPojo> local;
    try {
        local = DBCustomer::searchCustomer(m_search->text());
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("local customers unreadable: ") + QString::fromUtf8(e.what()));
    }
    if (!local.empty()) {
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
    const Json reply = co_await walletAPI::searchByPhoneCard(m_search->text(), this);
    if (!self) co_return;
    m_busy = false;
    if (reply.is_array()) {
        std::vector<CustomerPojo> found = customersOf(reply);
        if (found.empty()) {
            redraw();
            const DialogResult yes = co_await trevkoAlert::openAlertDialog(this, new AddCustAlert, true);
            if (!self || !yes || !yes->toBool()) co_return;
            const QString route = QStringLiteral("AddCardMembership");
            const DialogResult phone = co_await trevkoNav::openRoute(this, route, QVariant(true));
            if (!self || !phone || phone->typeId() != QMetaType::QString) co_return;
            m_search->setText(phone->toString());
            co_await searchCustO();
            co_return;
        }
        if (found.size() == 1) {
            m_found = found.front();
        } else {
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

QCoro::Task<void> CanteenWalletDialog::checkBal()
{
    if (!m_found || m_busy) co_return;
    const std::optional<CardPojo> card = walletRules::firstCard(*m_found);
    if (!card) co_return;
    QPointer<CanteenWalletDialog> self(this);
    const QString custId = m_found->id.value_or(QString());
    const QString phone = m_found->phoneNo.value_or(QString());
    m_busy = true;
    const Json reply = co_await walletAPI::checkBalance(custId, card->id.value_or(QString()), this);
    if (!self) co_return;
    m_busy = false;
    if (!reply.is_object() || !reply.contains("current_balance")) co_return;
    const QString balance = rec::textForm(reply, "current_balance");
    ApiResponse().showMsg(this, tx("txt_balance") + QStringLiteral(":") + balance);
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
    if (!m_found) co_return;
    const walletRules::Figures f = figures();
    if (f.mode == walletRules::Mode::none) co_return;
    QPointer<CanteenWalletDialog> self(this);
    const QVariantMap result = CustWalletDialog::answer(f.remaining, *m_found);
    if (f.mode == walletRules::Mode::credit) {
        auto onYes = [] { trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("yes"))); };
        auto onNo = [] { trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("no"))); };
        const QString title = tx("txt_are_sure");
        const QString message = tx("wallet_credit_alert_msg");
        const DialogResult r = co_await TrevkoAlert::customAlertDialog(title, message, onYes, onNo, this);
        if (!self) co_return;
        if (!r || r->toString() != QLatin1String("yes")) co_return;
    }
    trevkoNav::closeDialog(this, result);
}

QCoro::Task<void> CanteenWalletDialog::addBalanceClick()
{
    QPointer<CanteenWalletDialog> self(this);
    const bool ok = co_await walletui::passWalletPin(this);
    if (!self || !ok) co_return;
    co_await openAddWallet();
}

QCoro::Task<void> CanteenWalletDialog::openAddWallet()
{
    if (!m_found) co_return;
    const std::optional<CardPojo> card = walletRules::firstCard(*m_found);
    if (!card) co_return;
    QPointer<CanteenWalletDialog> self(this);
    walletui::WalletRequest req;
    req.tag = QStringLiteral("add");
    req.cardId = card->id.value_or(QString());
    req.cust = *m_found;
    req.currentBal = card->currentBalance;
    const DialogResult r = co_await walletui::openWalletRoute(this, req);
    if (!self) co_return;
    if (r && r->typeId() == QMetaType::QString && r->toString() == QLatin1String("added")) {
        co_await checkBal();
        co_return;
    }
    if (const std::optional<Json> m = walletui::topUpOf(r); m && walletui::isAdded(r)) {
        m_search->setText(rec::textFormOrWhenNull(*m, "cust_phno", QString()));
        co_await checkBal();
    }
}

QCoro::Task<DialogResult> CanteenWalletDialog::open(QWidget *context, QString payable)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new CanteenWalletDialog(std::move(payable)), true);
    co_return r;
}
