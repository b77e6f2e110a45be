/*
 * Finds the customer for a bill and closes with what the cashier decided: pay, redeem points
 * against a one-time code, carry on with the customer, skip, or close. The chosen customer lives
 * in m_cust, the points calculation in m_red and the code step in m_codeSent; redraw() rebuilds
 * the body from these. A lookup sets m_cust and then calls setCustData(), which fills the inputs
 * and works out the points. The type of the closing value carries the decision: false, the string
 * "skip", a CustomerPojo or a Json. Two openers registered at program start translate arguments
 * and results for checkout and for the payment dialog.
 */
#include "ui/loyalty/cust_loyalty_dialog.h"

#include "apis/authentication_api.h"
#include "apis/loyalty_api.h"
#include "database/db_cust_fields.h"
#include "database/db_customer.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "provider/place_order_link.h"
#include "provider/place_order_provider.h"
#include "rules/customer_form.h"
#include "rules/print_format.h"
#include "ui/alertDialog/add_cust_alert.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/trevko_validator.h"
#include "ui/customer/add_customer_dialog.h"
#include "ui/customer/address_list_dialog.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <chrono>

using namespace loyaltyui;
using namespace std::chrono_literals;

namespace {

// Treats a missing value and an empty one alike, so callers need a single isEmpty() test.
QString textOf(const OptText &t) { return t.value_or(QString()); }

// The trailing space is part of the result, so an amount can be appended directly; without a
// current provider the amount stands alone, with no leading space.
QString currencyText()
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    return p ? p->currency + QStringLiteral(" ") : QString();
}

} // namespace

// Prepares the state, draws once, and leaves filling and searching to a short task that runs after
// construction.
CustLoyaltyDialog::CustLoyaltyDialog(Args args, QWidget *parent)
    : LoyaltyFrame(QStringLiteral("CustLoyaltyDialog"), tl("loyalty_points"),
                   [this] { trevkoNav::closeDialog(this, QVariant(false)); }, parent),
      m_args(std::move(args)), m_search(new TextController({}, this)), m_name(new TextController({}, this)),
      m_phone(new TextController({}, this)), m_address(new TextController({}, this)),
      m_tax(new TextController({}, this)), m_otp(new TextController({}, this))
{
    // m_fill works through pointers to this dialog's own controllers and members. Reloading
    // m_fields below keeps its pointer valid, because it points to the list itself and not to an
    // entry.
    m_fill.name = m_name;
    m_fill.phone = m_phone;
    m_fill.address = m_address;
    m_fill.tax = m_tax;
    m_fill.birth = &m_birth;
    m_fill.custom = &m_fields;
    // Both lists share one try: if the customers fail, the custom fields are not read either; if
    // only the custom fields fail, the suggestions are kept. The dialog opens in each case.
    try {
        m_locals = DBCustomer::searchList();
        m_fields = DBCustFields::getList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("loyalty dialog data unreadable: ") + QString::fromUtf8(e.what()));
    }
    // With a card customer redraw() shows no search box, so the last number would have no place to
    // appear.
    if (!m_args.cardCust) m_lastCustNo = KeyConst::retriveString(QStringLiteral("last_custno"));
    m_rate = KeyConst::retriveString(QStringLiteral("amount_point"));
    // A rate that was never stored counts as "0", so the points calculation does not receive an
    // empty text.
    if (m_rate.isEmpty()) m_rate = QStringLiteral("0");
    m_addCustPh = KeyConst::retriveVal(QStringLiteral("add_custph"));
    // Until a customer is looked up, the whole amount is payable and the empty points text keeps
    // the redeem button hidden.
    m_red.amountAfter = m_args.amount;
    m_red.redeemPoints = QString();

    bool fillLater = false;
    // The first source that exists wins: card, then the sale's customer, then the order being
    // updated. A card customer only supplies the search text; m_cust stays empty, and so the form
    // stays hidden, until the lookup finds someone.
    if (m_args.cardCust) {
        m_search->setText(textOf(m_args.cardCust->phoneNo));
    } else if (PlaceOrderGlobals::saleCustomer) {
        m_cust = PlaceOrderGlobals::saleCustomer;
        fillLater = true;
        m_search->setText(textOf(m_cust->phoneNo));
    } else if (PlaceOrderGlobals::updatingOrder) {
        const SendOrderPojo &o = *PlaceOrderGlobals::updatingOrder;
        CustomerPojo c;
        c.name = o.custName;
        c.phoneNo = o.custPhone;
        c.email = o.custEmail;
        c.address = o.custAddress;
        c.taxId = o.custTaxId;
        c.birthDate = o.custBirthDate;
        m_cust = c;
        m_search->setText(textOf(o.custPhone));
    }
    redraw();
    QPointer<CustLoyaltyDialog> self(this);
    const bool searchLater = !m_search->text().isEmpty();
    if (fillLater || searchLater) {
        // The lambda captures nothing on purpose: the closure is a temporary that is gone after
        // this statement, while parameters are kept in the coroutine's own frame across the wait.
        [](QPointer<CustLoyaltyDialog> self, bool fill, bool find) -> QCoro::Task<void> {
            co_await Clock::current().delay(10ms);
            if (!self) co_return;
            // The known customer is filled in first, so the form is usable while the lookup is
            // still waiting; the reply may then replace that data.
            if (fill && self->m_cust) self->setCustData(*self->m_cust);
            if (find) co_await self->searchCust(self->m_search->text());
        }(self, fillLater, searchLater);
    }
}

// The cast is needed because this method is const while PrintFormat takes a non-const widget.
QString CustLoyaltyDialog::fmt(const QString &v) const { return PrintFormat(const_cast<CustLoyaltyDialog *>(this)).setFormat(v); }

// One of the three is enough to make name and phone compulsory in the form; the validators in
// redraw() use this answer.
bool CustLoyaltyDialog::required() const { return m_args.partial || m_args.packInCart || m_addCustPh; }

// Skip is offered only when none of the four conditions holds, so a delivery order, a pack in the
// cart, a card customer or the stored setting each removes it. A partial payment plays no part
// here, unlike in required().
bool CustLoyaltyDialog::skipShown() const
{
    return !PlaceOrderGlobals::deliveryOrderMode && !m_args.packInCart && !m_args.cardCust && !m_addCustPh;
}

// Starts a new search from the box. The typed text goes to the phone input if it contains a digit
// and otherwise to the name input, so "12345" lands in phone and "Anna" in name.
QCoro::Task<void> CustLoyaltyDialog::search()
{
    const QString typed = m_search->text();
    if (typed.isEmpty()) {
        toast(this, tl("empty_search"));
        co_return;
    }
    dropFocus();
    // The previous customer, code step and points are dropped before the request, so that they
    // cannot be applied to the next customer. The redraw below then hides the form until a result
    // arrives.
    m_cust.reset();
    m_codeSent = false;
    m_red.redeemPoints = QStringLiteral("0");
    m_red.amountAfter = m_args.amount;
    (customerForm::hasDigit(typed) ? m_phone : m_name)->setText(typed);
    redraw();
    co_await searchCust(typed);
}

// Looks the text up and settles on one customer: nobody found leads to an offer to add one, a
// single hit is taken at once, several open a list. Cancelling one of those dialogs leaves m_cust
// as it was.
QCoro::Task<void> CustLoyaltyDialog::searchCust(QString typed)
{
    QPointer<CustLoyaltyDialog> self(this);
    // Searches can overlap. If A is still waiting when B begins, A's reply is thrown away even if
    // it arrives after B's, so an old result cannot replace a newer one.
    const int ticket = m_searches.begin();
    std::vector<CustomerPojo> found = co_await authenticationAPI::searchCustomer(this, typed);
    if (!self || !m_searches.isLatest(ticket)) co_return;
    if (found.empty()) {
        m_fill.nobodyFound(typed);
        redraw();
        const DialogResult add = co_await trevkoAlert::openAlertDialog(this, new AddCustAlert, true);
        if (!self || !add || !add->toBool()) co_return;
        const std::optional<CustomerPojo> added = co_await AddCustomerDialog::open(this, typed);
        if (!self || !added) co_return;
        m_cust = added;
        setCustData(*added);
    } else if (found.size() == 1) {
        m_cust = found.front();
        setCustData(found.front());
    } else {
        // The list is moved because nothing below needs it; the choice comes back as its own copy.
        const std::optional<CustomerPojo> picked = co_await CustomerListDialog::open(this, std::move(found));
        if (!self || !picked) co_return;
        m_cust = picked;
        setCustData(*picked);
    }
}

// Puts a customer's data into the inputs and recalculates the redemption from the points, the rate
// and the amount. It does not set m_cust, so callers must do that first: the final redraw shows
// the form only when m_cust is set.
void CustLoyaltyDialog::setCustData(const CustomerPojo &c)
{
    m_fill.fill(c);
    m_red = loyaltyRules::pointsRedemption(c.points, m_rate, m_args.amount);
    customerForm::storeCust(c);
    redraw();
}

// The common gate before pay() and redeemAndPay(). It checks the form's validators, then the phone
// number, then the compulsory custom fields, and stops at the first failure. It writes to m_cust,
// so callers must make sure that a customer is present.
QCoro::Task<bool> CustLoyaltyDialog::checkForm()
{
    QPointer<CustLoyaltyDialog> self(this);
    // The form pointer is null while no customer is drawn, which counts as a failed check.
    if (!m_form || !trevkoForm::validate(m_form)) co_return false;
    const bool phoneOk = co_await trevkoValidator::validIndiaPhone(m_phone->text());
    if (!self) co_return false;
    if (!phoneOk) {
        toast(this, tl("incorrect_phone"));
        co_return false;
    }
    trevkoForm::save(m_form);
    dropFocus();
    customerForm::Collected values = CustomField::collect(m_fields);
    if (!values.missing.isEmpty()) {
        toast(this, customerForm::missingMessage(values.missing));
        co_return false;
    }
    // The inputs decide: a value the cashier emptied is not sent from the lookup.
    if (!m_fields.empty()) m_cust->customerCustomFields = std::move(values.fields);
    co_return true;
}

// Closes with the full amount to pay and no points spent. Only tax number, address and birth date
// are copied back from the inputs, since name and phone are read-only in the form.
QCoro::Task<void> CustLoyaltyDialog::pay()
{
    QPointer<CustLoyaltyDialog> self(this);
    if (!m_cust) co_return;
    const bool ok = co_await checkForm();
    if (!self || !ok) co_return;
    m_cust->taxId = m_tax->text();
    m_cust->address = m_address->text();
    // Without a date in the form, the customer's existing birth date is left alone. 5 March 1990
    // is written as 1990-03-05.
    if (m_birth) m_cust->birthDate = m_birth->toString(QStringLiteral("yyyy-MM-dd"));
    const Json r = loyaltyRules::payResult(*m_cust, m_rate, m_args.amount, [this](const QString &v) { return fmt(v); });
    trevkoNav::closeDialog(this, QVariant::fromValue(r));
}

// The first half of a redemption: it has a code sent and switches to the code step, while verify()
// finishes the job. Nothing is closed or spent here.
QCoro::Task<void> CustLoyaltyDialog::redeemAndPay()
{
    QPointer<CustLoyaltyDialog> self(this);
    if (!m_cust) co_return;
    const bool ok = co_await checkForm();
    if (!self || !ok) co_return;
    // Spending points asks the customer for the code the outlet server sends.
    const QString phone = textOf(m_cust->phoneNo);
    const QString id = textOf(m_cust->id);
    const Json reply = co_await orderAPI::sendOTP(phone, id, this);
    if (!self) co_return;
    // Only a "success" of 1 moves on. Otherwise m_codeSent stays false and the pay buttons remain,
    // so the cashier can try again.
    if (!loyaltyRules::codeIs(reply, "success", 1)) {
        if (const std::optional<QString> msg = loyaltyRules::failureMessage(reply); msg && !msg->isEmpty())
            toast(this, *msg);
        co_return;
    }
    m_codeSent = true;
    redraw();
}

// The second half of a redemption, valid only after redeemAndPay() has set m_codeSent. A rejected
// code leaves the dialog and its code form in place for another attempt.
QCoro::Task<void> CustLoyaltyDialog::verify()
{
    QPointer<CustLoyaltyDialog> self(this);
    if (!m_cust || !m_codeSent) co_return;
    if (m_otpForm && !trevkoForm::validate(m_otpForm)) co_return;
    dropFocus();
    const QString phone = textOf(m_cust->phoneNo);
    const QString id = textOf(m_cust->id);
    const Json reply = co_await orderAPI::verifyOTP(phone, m_otp->text(), id, this);
    if (!self) co_return;
    if (!loyaltyRules::codeIs(reply, "success", 1)) {
        if (const std::optional<QString> msg = loyaltyRules::failureMessage(reply)) toast(this, *msg);
        co_return;
    }
    // m_red still holds the calculation made when the customer was filled in, so the result
    // matches the points and amount shown on the redeem button.
    const Json r = loyaltyRules::redeemResult(*m_cust, m_rate, m_args.amount, m_red,
                                              [this](const QString &v) { return fmt(v); });
    trevkoNav::closeDialog(this, QVariant::fromValue(r));
}

// Hands the customer back without a payment. The custom fields go into a copy, so m_cust is
// unchanged, and closing with a CustomerPojo instead of a Json is how the opener recognises this
// case.
void CustLoyaltyDialog::continueClick()
{
    if (!m_cust) return;
    customerForm::Collected values = CustomField::collect(m_fields);
    if (!values.missing.isEmpty()) {
        toast(this, customerForm::missingMessage(values.missing));
        return;
    }
    CustomerPojo c = *m_cust;
    if (!m_fields.empty()) c.customerCustomFields = std::move(values.fields);
    trevkoNav::closeDialog(this, QVariant::fromValue(c));
}

QCoro::Task<void> CustLoyaltyDialog::pickBirthDate()
{
    QPointer<CustLoyaltyDialog> self(this);
    dropFocus();
    const std::optional<QDate> picked = co_await CustomField::selectBirthDate(this, m_birth);
    if (!self || !picked) co_return;
    m_birth = picked;
    // The birth field is built from the value of m_birth and has no controller, so a new date
    // shows only after a rebuild.
    redraw();
}

// Replaces the address input with a stored address. The controller updates the field, so no redraw
// is needed, and m_cust takes the new text only when pay() copies it.
QCoro::Task<void> CustLoyaltyDialog::changeAddress()
{
    if (!m_cust || !m_cust->addressJson || m_cust->addressJson->empty()) co_return;
    QPointer<CustLoyaltyDialog> self(this);
    const std::optional<QString> chosen = co_await AddressListDialog::open(this, *m_cust->addressJson);
    if (!self || !chosen) co_return;
    m_address->setText(*chosen);
}

// Rebuilds the body from the current state. Both form pointers are reset first because their
// widgets go with the old body, and checkForm() and verify() test them.
void CustLoyaltyDialog::redraw()
{
    clearBody();
    m_form = nullptr;
    m_otpForm = nullptr;
    // With the search box gone during the code step, the cashier cannot switch to another customer
    // between sending the code and checking it.
    if (!m_args.cardCust && !m_codeSent) {
        const std::optional<QString> last = m_lastCustNo.isEmpty() ? std::nullopt : std::optional<QString>(m_lastCustNo);
        auto *s = new TrevkoAutoComplete(m_locals, m_search, [this] { search(); }, {}, last,
                                         tl("search_by_contact_number"));
        s->setObjectName(QStringLiteral("search"));
        s->setText(m_search->text());
        body()->addWidget(s);
    }
    if (m_cust) {
        m_form = new QWidget;
        m_form->setObjectName(QStringLiteral("form"));
        auto *col = new QVBoxLayout(m_form);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(10);
        const bool req = required();
        TextFieldOpts nameOpts;
        nameOpts.isReadOnly = true;
        nameOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_name"), [req] { return req; });
        TextFieldOpts phoneOpts;
        phoneOpts.isReadOnly = true;
        phoneOpts.textInputType = KeyboardKind::Phone;
        phoneOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_phone"), [req] { return req; });
        col->addLayout(sideBySide(customerui::field(QStringLiteral("txt_name"), QStringLiteral("name"), m_name, nameOpts),
                                  customerui::field(QStringLiteral("txt_phone"), QStringLiteral("phone"), m_phone, phoneOpts)));
        TrevkoTextField *birth = customerui::birthField(m_birth, [this] { pickBirthDate(); });
        col->addLayout(sideBySide(birth, customerui::field(QStringLiteral("tax_no"), QStringLiteral("taxNo"), m_tax)));
        if (!m_fields.empty()) col->addWidget(new customerui::CustomFieldsHost(CustomField::Style::checkout, &m_fields, m_form));
        // The order type is compared with the translated "delivery" label, so callers have to pass
        // the label in the current language. An empty type does not make the address compulsory.
        const bool needAddress = PlaceOrderGlobals::deliveryOrderMode && !m_args.orderType.isEmpty() &&
                                 m_args.orderType == tl("delivery");
        TextFieldOpts addressOpts;
        addressOpts.textInputType = KeyboardKind::Multiline;
        addressOpts.minLine = 1;
        addressOpts.maxLine = 5;
        addressOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_address"), [needAddress] { return needAddress; });
        auto *addressRow = new QHBoxLayout;
        addressRow->addWidget(customerui::field(QStringLiteral("txt_address"), QStringLiteral("address"), m_address, addressOpts), 1);
        if (m_cust->addressJson && !m_cust->addressJson->empty()) {
            addressRow->addWidget(customerui::changeAddressButton(tl("txt_change"), m_form, [this] { changeAddress(); }),
                                  0, Qt::AlignBottom);
        }
        col->addLayout(addressRow);
        const QString points = textOf(m_cust->points);
        // This compares text, not numbers: "0" and an empty value hide the points, while "0.0"
        // would be shown.
        if (!points.isEmpty() && points != QLatin1String("0")) {
            col->addWidget(text(tl("txt_current_point"), QStringLiteral("currentPointLabel")));
            col->addWidget(text(points, QStringLiteral("currentPoints"), 20, true));
        }
        body()->addWidget(m_form);
        if (m_codeSent) {
            m_otpForm = addCodeForm(body(), m_otp, [this] { verify(); });
        } else if (!m_red.redeemPoints.isEmpty() && m_red.redeemPoints != QLatin1String("0") && !m_args.continueMode) {
            // With 50 points and 150 left to pay, the label names 50 points first and then the
            // currency and the formatted 150. It is left out in continue mode, where no payment is
            // made.
            body()->addWidget(button(tl("txt_redeem") + QStringLiteral(" ") + m_red.redeemPoints + QStringLiteral(" ") +
                                         tl("txt_points") + QStringLiteral("    ") + tl("btn_pay") + QStringLiteral(" ") +
                                         currencyText() + fmt(m_red.amountAfter),
                                     QStringLiteral("redeemPay"), [this] { redeemAndPay(); }));
        }
    } else {
        body()->addSpacing(24);
    }
    // These buttons disappear during the code step, so a plain payment cannot be chosen while a
    // code is pending.
    if (m_cust && !m_codeSent) {
        if (!m_args.continueMode)
            body()->addWidget(button(tl("btn_pay") + QStringLiteral(" ") + currencyText() + fmt(m_args.amount),
                                     QStringLiteral("pay"), [this] { pay(); }));
        else
            body()->addWidget(button(tl("btn_continue"), QStringLiteral("continue"), [this] { continueClick(); }));
    }
    // Closes with the same false as the frame's own close handler, so both ways out look alike to
    // the caller.
    auto *close = redButton(tl("txt_close"), QStringLiteral("close"), [this] { trevkoNav::closeDialog(this, QVariant(false)); });
    if (skipShown()) {
        body()->addLayout(sideBySide(close, redButton(tl("btn_skip").toUpper(), QStringLiteral("skip"), [this] {
                                         // Skip is a string and close is a bool, so the opener can
                                         // tell them apart by type.
                                         trevkoNav::closeDialog(this, QVariant(QStringLiteral("skip")));
                                     })));
    } else {
        body()->addWidget(close);
    }
    body()->addStretch(1);
    settle();
}

QCoro::Task<DialogResult> CustLoyaltyDialog::open(QWidget *context, Args args)
{
    auto *dlg = new CustLoyaltyDialog(std::move(args));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    co_return r;
}

namespace {

// Registers the dialog by name for callers that pass a loose map. A key that is absent reads as an
// empty text or false, and the card customer is accepted only if the variant really holds a
// CustomerPojo.
const bool kCheckout = [] {
    billingdlg::install(QStringLiteral("CustLoyaltyDialog"), [](QWidget *ctx, QVariantMap a) -> QCoro::Task<DialogResult> {
        CustLoyaltyDialog::Args args;
        args.amount = a.value(QStringLiteral("amount")).toString();
        args.packInCart = a.value(QStringLiteral("isPackExist")).toBool();
        args.partial = a.value(QStringLiteral("flag1")).toBool();
        args.orderType = a.value(QStringLiteral("text")).toString();
        args.continueMode = a.value(QStringLiteral("flag2")).toBool();
        const QVariant c = a.value(QStringLiteral("cardCust"));
        if (c.metaType() == QMetaType::fromType<CustomerPojo>()) args.cardCust = c.value<CustomerPojo>();
        const DialogResult r = co_await CustLoyaltyDialog::open(ctx, std::move(args));
        co_return r;
    });
    return true;
}();

// Does the same for the payment dialog, with typed arguments, and turns the closing value into a
// LoyaltyAnswer.
const bool kPayment = paymentdialogs::install([](paymentdialogs::Openers &o) {
    o.custLoyalty = [](QWidget *ctx, paymentdialogs::LoyaltyArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::LoyaltyAnswer>> {
        CustLoyaltyDialog::Args args;
        args.packInCart = a.isPackExist;
        args.cardCust = a.cardMembership;
        args.partial = a.forPartial;
        args.orderType = a.deliveryType;
        args.amount = a.payable;
        args.continueMode = a.atCheckout;
        const DialogResult r = co_await CustLoyaltyDialog::open(ctx, std::move(args));
        if (!r) co_return std::nullopt;
        using K = paymentdialogs::LoyaltyAnswer::Kind;
        paymentdialogs::LoyaltyAnswer answer;
        // The type is tested as well as the text, because toString() also converts values that are
        // not strings.
        if (r->metaType() == QMetaType::fromType<QString>() && r->toString() == QLatin1String("skip")) {
            answer.kind = K::skip;
        } else if (r->metaType() == QMetaType::fromType<CustomerPojo>()) {
            answer.kind = K::customer;
            answer.cust = r->value<CustomerPojo>();
        } else if (r->metaType() == QMetaType::fromType<Json>() && r->value<Json>().is_object()) {
            answer.kind = K::map;
            answer.map = r->value<Json>();
        } else {
            co_return std::nullopt; // false: the payment dialog stays as it was
        }
        co_return answer;
    };
});

} // namespace
