/*
 * Looks a customer up on the server, shows the wallet details and closes as paid, asking first for
 * a one-time code where the outlet requires it. Three pieces of state decide what redraw shows:
 * m_found, m_codeRequired, which is empty until the outlet identity is known, and m_codeReply, the
 * answer to the latest code request. Each step changes one of these and the host area is then
 * rebuilt from scratch. Searches and code requests share m_busy, so the customer cannot change
 * while a code is being requested. Both ways of paying end in btnClick.
 */
#include "ui/wallet/cust_wallet_dialog.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/wallet_api.h"
#include "database/db_customer.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "rules/customer_form.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/wallet/wallet_widgets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>

namespace {

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// Feeds the search box while typing. A local table that cannot be read gives an empty list, so the
// server search stays usable.
std::vector<CustomerPojo> suggestions(const QString &text)
{
    try {
        return DBCustomer::suggest(text);
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("local customers unreadable: ") + QString::fromUtf8(e.what()));
    }
    return {};
}

} // namespace

CustWalletDialog::CustWalletDialog(QString payable, std::optional<CustomerPojo> customer, QWidget *parent)
    : WalletDialogBase(QStringLiteral("CustWalletDialog"), std::move(payable), parent), m_given(std::move(customer)),
      m_code(new TextController({}, this))
{
    column()->addWidget(AlertDialogStyle::title(this, tx("search_customer"), QStringLiteral("account_balance_wallet")));
    QPointer<CustWalletDialog> self(this);
    // An empty optional means the text is accepted; only an empty search is refused.
    Validator notEmpty = [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return trevko::tr(QStringLiteral("empty_search"));
        return std::nullopt;
    };
    m_box = new TrevkoAutoComplete(&suggestions, m_search, [self] {
        if (self) self->submitSearch(self->m_box);
    }, notEmpty, std::nullopt, trevko::tr(QStringLiteral("txt_search")), this);
    m_box->setObjectName(QStringLiteral("search"));
    column()->addWidget(m_box);
    addHost(0, 10);
    // The code switch first: a search started by getInfo then knows it.
    start();
    getInfo();
}

// The credit setting is read before anything is drawn or searched, as figures() depends on it. Of
// the given customer only the phone is used: the record itself is looked up again, so the balance
// shown comes from the reply. Without a phone the dialog just draws its empty state.
void CustWalletDialog::getInfo()
{
    m_credit = KeyConst::retriveString(QStringLiteral("outlet_wallet_credit"));
    if (m_given && !m_given->phoneNo.value_or(QString()).isEmpty()) {
        m_box->setText(*m_given->phoneNo);
        // searchCust reads m_search, while m_box is what the user sees, so both are set.
        m_search->setText(*m_given->phoneNo);
        searchCust();
    } else {
        redraw();
    }
}

// Runs up to its first wait and then returns to the constructor. If the outlet identity is not
// there at once, getInfo goes ahead first and a found customer is shown without a pay button until
// the redraw at the end here.
QCoro::Task<void> CustWalletDialog::start()
{
    QPointer<CustWalletDialog> self(this);
    // Whether a code is asked for follows the outlet identity; until it is
    // known, no pay action is offered.
    co_await m_outlet.getoutletInfo();
    if (!self) co_return;
    // From here on the optional holds a definite yes or no, and actions() can offer payment.
    m_codeRequired = m_outlet.isOmbra();
    redraw();
}

walletRules::Figures CustWalletDialog::figures() const
{
    // Without a customer the result is a default Figures, so callers need no test of their own.
    if (!m_found) return walletRules::Figures{};
    return walletRules::custWallet(*m_found, m_payable, m_credit);
}

void CustWalletDialog::redraw()
{
    walletui::clear(m_hostLayout);
    if (m_found) {
        const walletRules::Figures f = figures();
        m_hostLayout->addWidget(detailsPanel(*m_found, f));
        // A customer without a card gets the details only, with neither a top-up nor a payment.
        if (walletRules::hasCards(*m_found)) m_hostLayout->addWidget(actions(f));
    }
    m_host->setVisible(m_found.has_value());
    adjustSize();
}

// The panel is made without a parent and gets one when redraw adds it to the host layout. It takes
// the figures from redraw, so the panel and the buttons agree.
QWidget *CustWalletDialog::detailsPanel(const CustomerPojo &c, const walletRules::Figures &f)
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("details"));
    panel->setAttribute(Qt::WA_StyledBackground);
    // The #details selector keeps the background and rounding to this panel; the widgets inside it
    // do not take them on.
    panel->setStyleSheet(QStringLiteral("#details { background: %1; border-radius: 8px; }")
                             .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.06))));
    auto *grid = new QGridLayout(panel);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    auto *heading = new QWidget(panel);
    auto *hr = new QHBoxLayout(heading);
    hr->setContentsMargins(0, 0, 0, 0);
    auto *icon = new QLabel(heading);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("person"), 20, trevko::baseColor()));
    hr->addWidget(icon);
    auto *ht = new QLabel(tx("customer_details"), heading);
    ht->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    hr->addWidget(ht, 1);
    // Next free grid row. With a tax number the heading is in row 0, name and phone in 1, tax in
    // 2, payable and balance in 3 and the warning in 4; without one, the last two move up to 2 and
    // 3.
    int row = 0;
    grid->addWidget(heading, row++, 0, 1, 2);
    grid->addWidget(walletui::miniInfoBox(tx("txt_customer_name"), c.name.value_or(QString()), QStringLiteral("custName")),
                    row, 0);
    grid->addWidget(walletui::miniInfoBox(tx("txt_customer_phone"), c.phoneNo.value_or(QString()),
                                          QStringLiteral("custPhone")),
                    row++, 1);
    const QString tax = c.taxId.value_or(QString());
    if (!tax.isEmpty())
        grid->addWidget(walletui::miniInfoBox(tx("txt_tax"), QStringLiteral("# ") + tax, QStringLiteral("custTax")), row++,
                        0, 1, 2);
    const QString cur = walletui::currency();
    grid->addWidget(walletui::miniInfoBox(tx("txt_payable_amount"), cur + walletui::amount(this, m_payable),
                                          QStringLiteral("payable")),
                    row, 0);
    if (const std::optional<CardPojo> card = walletRules::firstCard(c)) {
        // The balance is shown in red in every mode but debit.
        const bool debit = f.mode == walletRules::Mode::debit;
        grid->addWidget(walletui::miniInfoBox(tx("current_balance"), cur + walletui::amount(this, card->currentBalance),
                                              QStringLiteral("balance"),
                                              debit ? std::nullopt : std::optional<QColor>(trevko::redColor())),
                        row, 1);
    }
    // Stands outside the card test because the payable amount has used this row even when there is
    // no balance beside it.
    ++row;
    if (f.warning) {
        auto *warn = new QLabel(tx("insufficient_wallet_balance"), panel);
        warn->setObjectName(QStringLiteral("warning"));
        warn->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(trevko::css(trevko::redColor())));
        grid->addWidget(warn, row++, 0, 1, 2);
    }
    return panel;
}

// Chooses the buttons by how far the code question has come: not known yet, no code needed, code
// not requested, code sent, or code request refused. In the last case only the top-up is left, and
// that only outside debit mode, until a new search clears the reply.
QWidget *CustWalletDialog::actions(const walletRules::Figures &f)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("actions"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    QPointer<CustWalletDialog> self(this);
    const QString label = walletRules::actionKey(f.mode);
    // Copied for the click handler, because f refers to a local of redraw that is gone by the time
    // the button is clicked.
    const walletRules::Mode mode = f.mode;
    const double remaining = f.remaining;
    // Capturing by reference is fine here, as this lambda is called only before actions() returns.
    // In debit mode it adds nothing.
    auto addBalance = [&] {
        if (f.mode == walletRules::Mode::debit) return;
        QPushButton *b = ItemMasterTheme::saveBtn(tx("add_balance"), [self] {
            if (self) self->addBalanceClick();
        }, w);
        b->setObjectName(QStringLiteral("addBalance"));
        col->addWidget(b);
    };
    if (!m_codeRequired) {
        // Not known yet whether the payment asks for a code: no way to pay.
        addBalance();
        return w;
    }
    if (!*m_codeRequired) {
        addBalance();
        // An empty label means the mode has no action, for instance when paying is not possible,
        // and so no button.
        if (!label.isEmpty()) {
            QPushButton *pay = ItemMasterTheme::saveBtn(trevko::tr(label), [self, mode, remaining] {
                if (self) self->btnClick(mode, remaining);
            }, w);
            pay->setObjectName(QStringLiteral("pay"));
            col->addWidget(pay);
        }
        return w;
    }
    if (!m_codeReply) {
        QPushButton *get = ItemMasterTheme::saveBtn(QStringLiteral("Get OTP"), [self] {
            if (self) self->getOtp();
        }, w);
        get->setObjectName(QStringLiteral("getOtp"));
        col->addWidget(get);
    } else if (m_codeReply->sent) {
        auto *row = new QWidget(w);
        row->setObjectName(QStringLiteral("codeRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(8);
        TextFieldOpts o;
        // The controller belongs to the dialog, not to the field, so typed digits survive a redraw
        // that replaces the field. searchCust clears it.
        o.ctrl = m_code;
        o.hintTxt = tx("txt_otp");
        o.textInputType = KeyboardKind::Number;
        o.maxLen = 6;
        o.inputFormatters = {std::make_shared<DigitsOnlyFormatter>()};
        // otpError returns a translation key or nothing; the key is translated here for the field
        // to show.
        o.validatorFun = [](const QString &t) -> std::optional<QString> {
            const std::optional<QString> key = walletRules::otpError(t);
            if (!key) return std::nullopt;
            return trevko::tr(*key);
        };
        auto *field = new TrevkoTextField(tx("enter_otp"), o, row);
        field->setObjectName(QStringLiteral("otp"));
        h->addWidget(field, 1);
        // Without an action for the mode, the code field appears with no confirm button.
        if (!label.isEmpty()) {
            QPushButton *confirm = ItemMasterTheme::saveBtn(trevko::tr(label), [self] {
                if (self) self->confirmOtp();
            }, row);
            confirm->setObjectName(QStringLiteral("confirmOtp"));
            h->addWidget(confirm, 1, Qt::AlignTop);
        }
        col->addWidget(row);
    }
    addBalance();
    return w;
}

// Starts from a clean state: the customer, the code reply and the typed code are dropped together,
// so a code requested for one customer is not carried over to the next.
QCoro::Task<void> CustWalletDialog::searchCust()
{
    // Tested before anything is cleared, so a search refused for being busy leaves the current
    // customer and code in place.
    if (m_busy) co_return;
    QPointer<CustWalletDialog> self(this);
    m_found.reset();
    m_codeReply.reset();
    m_code->clear();
    AppConst::printLog(QStringLiteral("ASK OTP:") + (m_codeRequired.value_or(false) ? QStringLiteral("true")
                                                                                  : QStringLiteral("false")));
    const QString text = m_search->text();
    m_busy = true;
    const Json reply = co_await walletAPI::searchCustomer(QString(), this, text, true);
    if (!self) co_return;
    // Must be cleared before takeCustomers, which is given searchPhone; that search would
    // otherwise be turned away by the busy test.
    m_busy = false;
    const std::function<QCoro::Task<void>(QString)> searchPhone = [self](QString phone) -> QCoro::Task<void> {
        if (!self) co_return;
        self->m_box->setText(phone);
        self->m_search->setText(phone);
        co_await self->searchCust();
    };
    co_await takeCustomers(reply, searchPhone);
}

QCoro::Task<void> CustWalletDialog::getOtp()
{
    if (!m_found || m_busy) co_return;
    QPointer<CustWalletDialog> self(this);
    m_busy = true;
    const QString id = m_found->id.value_or(QString());
    const Json reply = co_await walletAPI::sendWalletOTP(id, this);
    if (!self) co_return;
    m_busy = false;
    // m_codeReply stays empty for such a reply, so the button for requesting a code remains and
    // can be used again.
    if (!reply.is_object() || !reply.contains("success")) co_return;
    CodeReply r;
    // Only success 1 together with a non-null otp counts as sent. Success 1 without one leaves
    // sent false and shows no message; any other success value shows the server's message if there
    // is one.
    if (customerForm::successIs(reply, 1)) {
        const auto it = reply.find("otp");
        if (it != reply.end() && !it->is_null()) {
            r.sent = true;
            r.code = rec::textForm(*it);
        }
    } else {
        const QString message = rec::textFormOrWhenNull(reply, "message", QString());
        if (!message.isEmpty()) ApiResponse().showMsg(this, message);
    }
    // A refusal is stored too, which is what takes the request button away in actions().
    m_codeReply = r;
    redraw();
}

QCoro::Task<void> CustWalletDialog::confirmOtp()
{
    if (!m_codeReply || !m_codeReply->sent) co_return;
    // The row is looked up by name because each redraw builds a new one; a kept pointer would go
    // stale.
    auto *row = findChild<QWidget *>(QStringLiteral("codeRow"));
    if (!row || !trevkoForm::validate(row)) co_return;
    // Saving comes after validation and before the typed code is read from m_code below.
    trevkoForm::save(row);
    if (!walletRules::codeMatches(m_codeReply->code, m_code->text())) {
        ApiResponse().showMsg(this, tx("invalid_otp"));
        co_return;
    }
    // Worked out again from the current customer, not taken from the time the button was drawn.
    const walletRules::Figures f = figures();
    co_await btnClick(f.mode, f.remaining);
}

// Shared last step of the direct payment and of the one confirmed by code.
QCoro::Task<void> CustWalletDialog::btnClick(walletRules::Mode mode, double remaining)
{
    co_await closePaid(mode, remaining);
}

QCoro::Task<void> CustWalletDialog::openAddWallet()
{
    QPointer<CustWalletDialog> self(this);
    const TopUp t = co_await topUpFirstCard();
    // Nothing added means nothing to refresh, so a code already requested stays usable. After a
    // real top-up the search below fetches the new balance and also drops the code, which must
    // then be requested again.
    if (!self || !t.added) co_return;
    if (t.phone) {
        m_box->setText(*t.phone);
        m_search->setText(*t.phone);
    }
    co_await searchCust();
}

QCoro::Task<DialogResult> CustWalletDialog::open(QWidget *context, QString payable, std::optional<CustomerPojo> customer)
{
    // With a customer that has a phone, the search already starts inside this constructor, before
    // the dialog is shown.
    auto *d = new CustWalletDialog(std::move(payable), std::move(customer));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, d, true);
    co_return r;
}
