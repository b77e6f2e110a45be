/*
 * Runs the Bingage step of a payment: an action passes its input to m_flow, waits for the answer,
 * then shows a message, rebuilds the body or closes the dialog. The flow holds the state, and
 * redraw() turns that state into widgets, so a normal redemption goes search, redeem form, code
 * form, close. The text controllers belong to the dialog, not to the body, so they outlive a
 * redraw. The dialog can be destroyed during a wait, which is why methods test a QPointer before
 * touching members again. At program start the file also registers itself as the payment dialog's
 * Bingage opener.
 */
#include "ui/loyalty/bingage_loyalty_dialog.h"

#include "database/db_customer.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "provider/place_order_link.h"
#include "rules/customer_form.h"
#include "rules/loyalty_rules.h"
#include "rules/print_format.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

using namespace loyaltyui;
using namespace std::chrono_literals;

// Draws the body first and only then starts the lookup. The task returned by checkCardCust() is
// not awaited: it runs up to its first delay, the constructor returns, and the event loop resumes
// it.
BingageLoyaltyDialog::BingageLoyaltyDialog(std::optional<CustomerPojo> cardCust, QString payable, QWidget *parent)
    : LoyaltyFrame(QStringLiteral("BingageLoyaltyDialog"), tl("bingage_loyalty"), {}, parent),
      m_flow(std::move(payable)), m_search(new TextController({}, this)), m_otp(new TextController({}, this)),
      m_redeem(new TextController({}, this)), m_name(new TextController({}, this)),
      m_phone(new TextController({}, this))
{
    // An unreadable customer table costs only the local suggestions: m_locals stays empty and the
    // dialog still opens.
    try {
        m_locals = DBCustomer::searchList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("local customers unreadable: ") + QString::fromUtf8(e.what()));
    }
    redraw();
    checkCardCust(std::move(cardCust));
}

// The customer is taken by value because the coroutine outlives the constructor call that passes
// it.
QCoro::Task<void> BingageLoyaltyDialog::checkCardCust(std::optional<CustomerPojo> cardCust)
{
    QPointer<BingageLoyaltyDialog> self(this);
    // The short wait hands control back to the constructor, so the search does not run inside it.
    co_await Clock::current().delay(10ms);
    if (!self) co_return;
    // A card customer wins even without a phone: with such a card and a sale customer who has one,
    // `c` is the card customer and no lookup starts.
    const std::optional<CustomerPojo> c = cardCust ? cardCust : PlaceOrderGlobals::saleCustomer;
    // Only the sale's own customer is looked up here: a phone the cashier
    // typed meanwhile has its own search, which this one must not replace.
    const bool saleCustomer = c && c->phoneNo && !c->phoneNo->isEmpty();
    if (saleCustomer) {
        // This has to come before searchCust(), which takes its search text from this controller.
        m_search->setText(*c->phoneNo);
        customerForm::storeCust(*c); // kept locally when no row has the phone
    }
    redraw();
    if (saleCustomer) co_await searchCust();
}

// The empty check sits here because searchCust() has none; its other caller, checkCardCust(), has
// already made sure that there is a phone.
QCoro::Task<void> BingageLoyaltyDialog::search()
{
    if (m_search->text().isEmpty()) {
        toast(this, tl("empty_search"));
        co_return;
    }
    co_await searchCust();
}

// Copies the box into the flow and waits. The redraw follows with or without a message, since the
// flow's member state may have changed either way.
QCoro::Task<void> BingageLoyaltyDialog::searchCust()
{
    QPointer<BingageLoyaltyDialog> self(this);
    dropFocus();
    m_flow.searchText = m_search->text();
    const std::optional<QString> msg = co_await m_flow.searchCust(this);
    if (!self) co_return;
    if (msg) toast(this, *msg);
    redraw();
}

// Starts a redemption. The amount must pass redeemError() through the form's validator before
// initTrans() gets it together with the bill's items; the redraw then shows the code form if the
// flow has reached its code stage.
QCoro::Task<void> BingageLoyaltyDialog::redeem()
{
    QPointer<BingageLoyaltyDialog> self(this);
    dropFocus();
    // The pointer is set only while redraw() has the redeem form on screen, so a call in another
    // state does nothing.
    if (!m_redeemForm) co_return;
    if (!trevkoForm::validate(m_redeemForm)) {
        settle(); // room for the message under the field
        co_return;
    }
    trevkoForm::save(m_redeemForm);
    const std::optional<QString> msg = co_await m_flow.initTrans(this, m_redeem->text(), AppConst::dishorederlist);
    if (!self) co_return;
    if (msg) toast(this, *msg);
    redraw();
}

// Checks the one-time code. A message and a result are handled independently: a reply with both
// shows the toast and then closes, one with only a message leaves the form open for another try.
QCoro::Task<void> BingageLoyaltyDialog::submitCode()
{
    QPointer<BingageLoyaltyDialog> self(this);
    if (!m_codeForm || !trevkoForm::validate(m_codeForm)) co_return;
    dropFocus();
    const BingageFlow::Verified v = co_await m_flow.verifyOTP(this, m_otp->text());
    if (!self) co_return;
    // This local hides the settle() that other methods call, so that function cannot be called by
    // its plain name below this line.
    const std::chrono::milliseconds settle = 20ms;
    co_await Clock::current().delay(settle);
    // The second wait is a new chance for the dialog to go away, so the first test does not cover
    // the lines below.
    if (!self) co_return;
    if (v.message) toast(this, *v.message);
    if (v.result) trevkoNav::closeDialog(this, QVariant::fromValue(*v.result));
}

// There is no redraw here, so the code field stays as it is while a new code is requested.
QCoro::Task<void> BingageLoyaltyDialog::resendCode()
{
    QPointer<BingageLoyaltyDialog> self(this);
    dropFocus();
    const std::optional<QString> msg = co_await m_flow.resendOTP(this);
    if (!self) co_return;
    if (msg) toast(this, *msg);
}

// Builds the answer and closes without waiting for anything, so no QPointer is needed. The
// registration travels in the returned Json.
void BingageLoyaltyDialog::saveRegistration()
{
    if (!m_registerForm || !trevkoForm::validate(m_registerForm)) return;
    trevkoForm::save(m_registerForm);
    const Json r = m_flow.registerResult(m_name->text(), m_phone->text(), AppConst::dishorederlist);
    trevkoNav::closeDialog(this, QVariant::fromValue(r));
}

// Skipping still returns a Json, which lets the caller tell it from a dismissed dialog, for which
// open() gives nothing.
void BingageLoyaltyDialog::skip()
{
    dropFocus();
    const Json r = m_flow.skipResult(AppConst::dishorederlist);
    trevkoNav::closeDialog(this, QVariant::fromValue(r));
}

// Rebuilds the whole body. The form pointers are cleared along with the old widgets and set again
// only for a form that is drawn; redeem(), submitCode() and saveRegistration() rely on that to
// know whether their form exists.
void BingageLoyaltyDialog::redraw()
{
    clearBody();
    m_registerForm = m_redeemForm = m_codeForm = nullptr;
    auto *search = new TrevkoAutoComplete(m_locals, m_search, [this] { this->search(); }, {}, std::nullopt,
                                          tl("search_by_contact_number"));
    search->setObjectName(QStringLiteral("search"));
    search->setText(m_search->text());
    body()->addWidget(search);
    const PrintFormat fmt(this);
    // Member and non-member are tested separately, so when the flow reports neither, only the
    // search box and the skip button appear.
    if (m_flow.notMember()) {
        m_registerForm = new QWidget;
        m_registerForm->setObjectName(QStringLiteral("registration"));
        auto *col = new QVBoxLayout(m_registerForm);
        col->setContentsMargins(0, 0, 0, 0);
        TextFieldOpts nameOpts;
        nameOpts.textInputType = KeyboardKind::Name;
        nameOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_name"));
        col->addWidget(customerui::field(QStringLiteral("txt_name"), QStringLiteral("name"), m_name, nameOpts));
        TextFieldOpts phoneOpts;
        phoneOpts.textInputType = KeyboardKind::Phone;
        phoneOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_phone"));
        col->addWidget(customerui::field(QStringLiteral("txt_phone"), QStringLiteral("phone"), m_phone, phoneOpts));
        body()->addWidget(m_registerForm);
        body()->addWidget(button(tl("btn_save"), QStringLiteral("save"), [this] { saveRegistration(); }));
    }
    if (m_flow.isMember()) {
        const Json &m = *m_flow.memberReply();
        body()->addWidget(text(tl("customer_details"), QStringLiteral("detailsHeading"), 16, true));
        body()->addWidget(text(loyaltyRules::text(m, "name"), QStringLiteral("memberName")));
        body()->addWidget(text(loyaltyRules::text(m, "contactNumber"), QStringLiteral("memberPhone")));
        body()->addWidget(text(tl("txt_payable_amount") + QStringLiteral(": ") + fmt.setFormat(m_flow.payable()),
                               QStringLiteral("payable")));
        if (!m_flow.balance().isEmpty()) {
            // Only the exact mark "debit" gets the normal text colour; any other mark, an empty
            // one included, is drawn in red.
            const bool debit = m_flow.mark() == QLatin1String("debit");
            const QColor colour = debit ? trevko::theme().onSurface : trevko::redColor();
            QLabel *bal = text(tl("current_balance") + QStringLiteral(": ") + fmt.setFormat(m_flow.balance()),
                               QStringLiteral("balance"), 15, false, &colour);
            bal->setProperty("mark", m_flow.mark());
            body()->addWidget(bal);
        }
        // The code stage is tested first, so the amount form disappears once a code is awaited and
        // the two are not shown together.
        if (m_flow.codeStage()) {
            m_codeForm = new QWidget;
            m_codeForm->setObjectName(QStringLiteral("codeForm"));
            auto *col = new QVBoxLayout(m_codeForm);
            col->setContentsMargins(0, 0, 0, 0);
            TextFieldOpts opts;
            opts.hintTxt = tl("txt_otp");
            opts.textInputType = KeyboardKind::Number;
            opts.inputFormatters = {std::make_shared<DigitsOnlyFormatter>()};
            opts.validatorFun = customerui::requiredText(QStringLiteral("empty_otp"));
            opts.txtAlign = Qt::AlignHCenter;
            col->addWidget(customerui::field(QStringLiteral("txt_otp"), QStringLiteral("otp"), m_otp, opts));
            body()->addWidget(m_codeForm);
            body()->addWidget(button(tl("btn_submit"), QStringLiteral("submit"), [this] { submitCode(); }));
            auto *resend = new QPushButton(tl("resend_otp"));
            resend->setObjectName(QStringLiteral("resend"));
            // Push buttons in a QDialog are auto-default, so without this Enter could press resend
            // while the cashier is typing the code.
            resend->setAutoDefault(false);
            resend->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
            connect(resend, &QPushButton::clicked, this, [this] { resendCode(); });
            body()->addWidget(resend, 0, Qt::AlignHCenter);
        } else if (m_flow.showRedeemForm()) {
            m_redeemForm = new QWidget;
            m_redeemForm->setObjectName(QStringLiteral("redeemForm"));
            auto *col = new QVBoxLayout(m_redeemForm);
            col->setContentsMargins(0, 0, 0, 0);
            TextFieldOpts opts;
            opts.hintTxt = tl("redeem_point");
            opts.textInputType = KeyboardKind::Decimal;
            opts.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
            opts.txtAlign = Qt::AlignHCenter;
            // The validator keeps a pointer to the flow, not a copy, so it checks against the
            // flow's state at the time of validation. The flow is a member of the dialog and
            // outlives the form.
            const BingageFlow *flow = &m_flow;
            opts.validatorFun = [flow](const QString &t) {
                return flow->redeemError(t, tl("txt_max"), tl("txt_allowd"), tl("empty_value"), tl("invalid_amount"));
            };
            col->addWidget(customerui::field(QStringLiteral("redeem_point"), QStringLiteral("redeemPoint"), m_redeem, opts));
            body()->addWidget(m_redeemForm);
            body()->addWidget(button(tl("txt_redeem"), QStringLiteral("redeem"), [this] { redeem(); }));
        }
    }
    body()->addWidget(button(tl("btn_skip"), QStringLiteral("skip"), [this] { skip(); }));
    body()->addStretch(1);
    settle();
}

// Only a Json result counts as an answer; a dismissed dialog or a value of another type becomes
// nullopt.
QCoro::Task<std::optional<Json>> BingageLoyaltyDialog::open(QWidget *context, std::optional<CustomerPojo> cardCust,
                                                            QString payable)
{
    auto *dlg = new BingageLoyaltyDialog(std::move(cardCust), std::move(payable));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    if (!r) co_return std::nullopt;
    if (r->metaType() == QMetaType::fromType<Json>()) co_return r->value<Json>();
    co_return std::nullopt;
}

namespace {

// The constant exists for its initialiser, which puts the opener in place during static
// initialisation, before a payment can ask for it.
const bool kInstalled = paymentdialogs::install([](paymentdialogs::Openers &o) {
    o.bingage = [](QWidget *ctx, std::optional<CustomerPojo> card, QString payable)
        -> QCoro::Task<std::optional<paymentdialogs::BingageAnswer>> {
        const std::optional<Json> r = co_await BingageLoyaltyDialog::open(ctx, std::move(card), std::move(payable));
        co_return r;
    };
});

} // namespace
