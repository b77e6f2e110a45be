/*
 * Finds one customer through the food-court search, draws the record and, when the figures come
 * out as a debit, closes with the answer. A search fills m_found or leaves it empty, and redraw
 * rebuilds the host from m_found alone. The figures are worked out afresh for each drawing and
 * each click, so no computed amount is kept in between.
 */
#include "ui/wallet/food_court_wallet_dialog.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/endpoint.h"
#include "apis/wallet_api.h"
#include "rules/customer_form.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_theme.h"
#include "ui/wallet/wallet_widgets.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {
QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
} // namespace

FoodCourtWalletDialog::FoodCourtWalletDialog(QString payable, QWidget *parent)
    : WalletDialogBase(QStringLiteral("FoodCourtWalletDialog"), std::move(payable), parent)
{
    // The host must exist before redraw, which sets its visibility; with m_found still empty, this
    // first pass leaves it hidden.
    addTitledSearch();
    addHost(4, 6);
    redraw();
}

walletRules::Figures FoodCourtWalletDialog::figures() const
{
    if (!m_found) return walletRules::Figures{};
    return walletRules::foodCourtWallet(*m_found, m_payable);
}

void FoodCourtWalletDialog::redraw()
{
    walletui::clear(m_hostLayout);
    if (m_found) {
        const walletRules::Figures f = figures();
        std::optional<OptText> balance;
        if (f.hasBalance) balance = m_found->walletBalance;
        walletui::detailLines(m_hostLayout, this, *m_found, m_payable, balance, f.mode == walletRules::Mode::debit,
                              f.warning);
        if (f.mode == walletRules::Mode::debit) {
            QPointer<FoodCourtWalletDialog> self(this);
            auto *go = new TrevkoButton(tx("btn_continue"), [self] {
                if (self) self->continueClick();
            }, TrevkoButton::Opts{.curved = true}, m_host);
            go->setObjectName(QStringLiteral("continue"));
            m_hostLayout->addWidget(go);
        }
    }
    m_host->setVisible(m_found.has_value());
    adjustSize();
}

void FoodCourtWalletDialog::continueClick()
{
    // The former customer's button stays on screen while a new search runs, because searchCust
    // empties m_found at once but redraws only after the reply. This check makes a click in that
    // time do nothing.
    if (!m_found) return;
    const walletRules::Figures f = figures();
    if (f.mode != walletRules::Mode::debit) return;
    trevkoNav::closeDialog(this, answer(f.remaining, *m_found));
}

QCoro::Task<void> FoodCourtWalletDialog::searchCust()
{
    if (m_busy) co_return;
    QPointer<FoodCourtWalletDialog> self(this);
    m_found.reset();
    m_busy = true;
    const Json reply = co_await walletAPI::searchFoodCourtCust(m_search->text(), this);
    // The dialog may be gone when the reply arrives, so no member may be touched before this
    // check.
    if (!self) co_return;
    m_busy = false;
    if (reply.is_object()) {
        // An object holding "success" is a failure reply here; one without it is read as the
        // customer record itself.
        if (reply.contains("success")) {
            QString text;
            if (api::successCode(reply) == 101) text = api::noNetMsg(this);
            else text = rec::textFormOrWhenNull(reply, "message", QString());
            if (text.isEmpty()) text = api::apiCatchErrorMsg(this);
            ApiResponse().showMsg(this, text);
        } else {
            try {
                m_found = CustomerPojo::fromJson(reply);
                customerForm::storeCust(*m_found);
            } catch (const RecordTypeError &) {
                // Matters when the throw comes after m_found was set, so that a customer reported
                // as failed is not drawn.
                m_found.reset();
                ApiResponse().showMsg(this, api::apiCatchErrorMsg(this));
            }
        }
    }
    redraw();
}

QCoro::Task<DialogResult> FoodCourtWalletDialog::open(QWidget *context, QString payable)
{
    const DialogResult r =
        co_await trevkoAlert::openAlertDialog(context, new FoodCourtWalletDialog(std::move(payable)), true);
    co_return r;
}
