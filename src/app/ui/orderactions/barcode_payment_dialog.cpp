/*
 * Takes payment for one held order in a single page whose numbers come from a BillCounterPayment
 * model. The constructor lays out the fixed parts and starts getInfo, which builds the model after
 * a wait; until then m_model is null and taps and typing are ignored. Input goes to the model
 * first and then back to the screen: a tap runs redraw, which rebuilds the sections, while typing
 * runs refresh, which only rewrites amounts, cash chips and field texts. The continue button
 * starts a chain of coroutines, from the checks through the customer or loyalty step to buildjson,
 * which sends the settlement. The dialog can be destroyed during any wait, so the coroutines test
 * a QPointer to it before touching members again.
 */
#include "ui/orderactions/barcode_payment_dialog.h"

#include "apis/api_response.h"
#include "apis/order_api.h"
#include "billing/bill_adapter.h"
#include "database/db_discount.h"
#include "database/db_payment_type.h"
#include "database/key_const.h"
#include "provider/place_order_link.h"
#include "provider/place_order_provider.h"
#include "rules/order_repricing.h"
#include "rules/order_settlement.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_btn.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/unanswered_send.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

using Field = BillCounterPayment::Field;

BarcodePaymentDialog::BarcodePaymentDialog(Order_DetailPojo order, QWidget *parent)
    : QFrame(parent), m_order(std::move(order))
{
    setObjectName(QStringLiteral("BarcodePaymentDialog"));
    setAttribute(Qt::WA_StyledBackground);
    // The selector matches the object name set above, so the background applies to this frame and
    // is not inherited by the labels and fields inside it.
    setStyleSheet(QStringLiteral("#BarcodePaymentDialog { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 8, 16, 12);
    root->setSpacing(8);

    auto *bar = new QHBoxLayout;
    bar->addWidget(trevkoBtn::trevkoCloseBtn(this));
    auto *title = new QLabel(orderui::tr(QStringLiteral("txt_grand_total")).toUpper(), this);
    title->setFont(trevko::font(18, QFont::Bold));
    bar->addWidget(title, 1);
    m_payable = new QLabel(this);
    m_payable->setObjectName(QStringLiteral("payable"));
    m_payable->setFont(trevko::font(20, QFont::Bold));
    bar->addWidget(m_payable);
    root->addLayout(bar);

    m_subtotal = new QLabel(this);
    m_subtotal->setObjectName(QStringLiteral("subtotal"));
    m_discount = new QLabel(this);
    m_discount->setObjectName(QStringLiteral("discount"));
    m_change = new QLabel(this);
    // The change line is built with a span for its size and colour, so the label is told to read
    // it as markup instead of guessing from the text.
    m_change->setTextFormat(Qt::RichText);
    m_change->setObjectName(QStringLiteral("changeDue"));
    for (QLabel *l : {m_subtotal, m_discount}) {
        l->setFont(trevko::font(15, QFont::DemiBold));
        root->addWidget(l);
    }
    root->addWidget(m_change);

    auto *sections = new QWidget;
    m_sections = new QVBoxLayout(sections);
    m_sections->setContentsMargins(0, 0, 0, 0);
    m_sections->setSpacing(14);
    // The scrolling sections sit in a horizontal row so that amountUI can put the keypad beside
    // them in landscape; in portrait they have the row to themselves.
    m_body = new QHBoxLayout;
    m_body->setSpacing(16);
    m_body->addWidget(orderui::scrolling(sections), 3);
    root->addLayout(m_body, 1);

    // The callbacks below hold a QPointer instead of a bare this, so one that fires after the
    // dialog is gone does nothing.
    QPointer<BarcodePaymentDialog> self(this);
    auto *go = new TrevkoButton(orderui::tr(QStringLiteral("btn_continue")), [self] {
        // continueClick dereferences the model without a test of its own, so a tap made before
        // getInfo has finished must stop here.
        if (self && self->m_model) self->continueClick();
    });
    go->setObjectName(QStringLiteral("continue"));
    root->addWidget(go);

    // The array is indexed by the Field value, and syncFields walks it with the numbers 0 to 4, so
    // a new or reordered Field has to be matched in both places. Cash is the read-only one because
    // its text comes from the keypad.
    m_fields[int(Field::Cash)] = makeField(Field::Cash, QStringLiteral("txt_amount"), QStringLiteral("enter_amount_value"), true);
    m_fields[int(Field::DiscountAmount)] =
        makeField(Field::DiscountAmount, QStringLiteral("txt_amount"), QStringLiteral("enter_amount_value"), false);
    m_fields[int(Field::DiscountPercent)] =
        makeField(Field::DiscountPercent, QStringLiteral("txt_per"), QStringLiteral("enter_per_value"), false);
    m_fields[int(Field::ServicePercent)] =
        makeField(Field::ServicePercent, QStringLiteral("txt_per"), QStringLiteral("enter_service_charge"), false);
    m_fields[int(Field::ServiceAmount)] =
        makeField(Field::ServiceAmount, QStringLiteral("txt_amount"), QStringLiteral("enter_amount_value"), false);
    m_fields[int(Field::Cash)]->setObjectName(QStringLiteral("cash"));
    m_fields[int(Field::DiscountAmount)]->setObjectName(QStringLiteral("discountAmount"));
    m_fields[int(Field::DiscountPercent)]->setObjectName(QStringLiteral("discountPercent"));
    m_fields[int(Field::ServicePercent)]->setObjectName(QStringLiteral("servicePercent"));
    m_fields[int(Field::ServiceAmount)]->setObjectName(QStringLiteral("serviceAmount"));
    // The keypad writes to the model's cash text, and refresh then copies that text into the cash
    // field. The model stays the one source, and keypad and field follow it.
    m_keypad = new TrevkoKeyPadNew([self](const QString &t) {
        if (!self || !self->m_model) return;
        self->m_model->setText(Field::Cash, t);
        self->refresh();
    }, QString(), this);
    m_keypad->setObjectName(QStringLiteral("keypad"));
    m_keypad->hide();
    // The cash is typed on the keypad: the keyboard's digits type there too.
    attachKeyboard(this, [self]() -> TrevkoKeyPadBase * { return self ? self->m_keypad : nullptr; });

    // A first figure from the order itself, shown until the model exists; refresh then replaces it
    // with the model's payable.
    m_payable->setText(orderui::currency() + orderui::fmt(this, ordertext::num(m_order.grandTotal)));
    // Must stay last. The coroutine starts running inside this call, and if its wait is already
    // over it reaches redraw at once, which needs the fields, the keypad and the section layout.
    getInfo();
}

BarcodePaymentDialog::~BarcodePaymentDialog() = default;

TrevkoTextField *BarcodePaymentDialog::field(Field f) const { return m_fields[int(f)]; }

TrevkoTextField *BarcodePaymentDialog::makeField(Field f, const QString &label, const QString &hint, bool readOnly)
{
    TextFieldOpts o;
    o.hintTxt = orderui::tr(hint);
    o.textInputType = KeyboardKind::Decimal;
    o.inputFormatters.push_back(std::make_shared<DecimalTextInputFormatter>());
    o.isReadOnly = readOnly;
    QPointer<BarcodePaymentDialog> self(this);
    // Runs refresh and not redraw: redraw hides and reparents the fields, which would take the
    // focus away in the middle of typing.
    o.onChange = [self, f](const QString &t) {
        if (!self || !self->m_model) return;
        self->m_model->setText(f, t);
        self->refresh();
    };
    auto *field = new TrevkoTextField(orderui::tr(label), o, this);
    field->hide();
    return field;
}

// Reads the settings, waits for the calculator, then fills a new model and shows it. The model is
// kept in a local until it is complete, so callbacks that test m_model don't meet a half-filled
// one.
QCoro::Task<void> BarcodePaymentDialog::getInfo()
{
    QPointer<BarcodePaymentDialog> self(this);
    BillCounterPayment::Settings s;
    s.roundOn = KeyConst::retriveVal(QStringLiteral("isRoundFmt"));
    s.amountPoint = ordertext::num(KeyConst::retriveString(QStringLiteral("amount_point")));
    s.serviceChargeOn = KeyConst::retriveVal(QStringLiteral("service_charge"));
    if (s.serviceChargeOn) {
        s.serviceLabel = KeyConst::retriveString(QStringLiteral("custom_service_charge"));
        // A service charge that is switched on but has no name of its own falls back to the
        // translated standard label.
        if (s.serviceLabel.isEmpty()) s.serviceLabel = orderui::tr(QStringLiteral("service_charge"));
    }
    // There may be no current provider; the setting then keeps its default.
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) s.discountWithoutTax = p->discountPriceWithoutTax;
    const BillCalculator calc = co_await BillAdapter::calculatorFor(QPointer<QObject>(this), s.roundOn);
    if (!self) co_return;
    auto model = std::make_unique<BillCounterPayment>(m_order, s, calc, PrintFormat(this));
    model->setCustomAmountLabel(orderui::tr(QStringLiteral("custom")).toUpper());
    model->setModes(DBPaymentType::getPaymenttype());
    std::vector<DiscountPojo> offers;
    // Discounts are looked up, by the order's grand total, only when the order carries no offer
    // ids. Otherwise an empty list is passed on.
    if (model->offerIds().isEmpty()) offers = DBDiscount::discountList(this, ordertext::num(m_order.grandTotal));
    model->setDiscountChip(std::move(offers));
    model->setDiscount();
    m_model = std::move(model);
    redraw();
}

void BarcodePaymentDialog::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // A square window counts as portrait. For example 1280 by 800 gives 800 >= 1280, which is
    // false, so landscape. m_portrait starts as true, so a first size of this kind triggers a
    // redraw while a tall one does not. Resizes that keep the orientation rebuild nothing. If the
    // model is not there yet, redraw returns at once, but the stored orientation is used by the
    // first real one.
    const bool portrait = height() >= width();
    if (portrait != m_portrait) {
        m_portrait = portrait;
        redraw();
    }
}

// Copies the model's five texts into the fields and the cash text into the keypad. It writes only
// where the texts differ, so the field being typed in is left alone when the model already holds
// what was typed.
void BarcodePaymentDialog::syncFields()
{
    for (int i = 0; i < 5; ++i) {
        const QString t = m_model->text(Field(i));
        if (m_fields[i]->text() != t) m_fields[i]->setText(t);
    }
    if (m_keypad->text() != m_model->text(Field::Cash)) m_keypad->setText(m_model->text(Field::Cash));
}

void BarcodePaymentDialog::refresh()
{
    if (!m_model) return;
    const BillCounterPayment &m = *m_model;
    const QString cur = orderui::currency();
    m_payable->setText(cur + m.fmt(m.payable()));
    m_subtotal->setText(QStringLiteral("%1 : %2%3").arg(orderui::tr(QStringLiteral("txt_subtotal")).toUpper(), cur, m.fmt(m.subtotal())));
    m_discount->setText(
        QStringLiteral("%1 : %2%3").arg(orderui::tr(QStringLiteral("txt_discount")).toUpper(), cur, m.fmt(m.discountShown())));
    // Upper-casing comes before escaping, because the other way round would alter entity names
    // such as "&lt;". The texts are filled in by one arg call, so a percent sign inside one of
    // them is not taken for a placeholder. The amount turns red only below zero: -5 is red, 0
    // keeps the normal colour.
    m_change->setText(QStringLiteral("%1 : %2<span style=\"font-size:24px; font-weight:700; color:%4\">%3</span>")
                          .arg(orderui::tr(QStringLiteral("txt_change_due")).toUpper().toHtmlEscaped(), cur.toHtmlEscaped(),
                               m.fmt(m.changeDue()),
                               m.changeDue() < 0 ? trevko::css(trevko::redColor()) : trevko::css(trevko::theme().onSurface)));
    m_change->setProperty("negative", m.changeDue() < 0);
    // The heading exists only while the service section is on screen; scUI creates it without text
    // and this line fills it.
    if (m_scHeading)
        m_scHeading->setText(QStringLiteral("%1 : %2%3").arg(m.settings().serviceLabel, cur, m.fmt(m.serviceCharge())));
    fillCashChips();
    syncFields();
}

void BarcodePaymentDialog::fillCashChips()
{
    // Null unless the last redraw built the cash section, so refresh can call this in any payment
    // mode.
    if (!m_cashChips) return;
    orderui::clear(m_cashChips);
    const QStringList chips = m_model->amountChips();
    // The chip list is captured by value because the callbacks are used after this method has
    // returned. A tap needs the full redraw, since it can change whether the custom cash field and
    // keypad are shown.
    m_cashChips->addWidget(orderui::chipRow(
        chips, [this, chips](int i) { return m_model->amountChip() == chips[i]; }, QStringLiteral("cashChip"),
        [this, chips](int i, bool) {
            m_model->tapAmountChip(chips[i]);
            redraw();
        }));
}

// Rebuilds the sections from the model's present state. The order matters: rescue the fields and
// keypad, drop the pointers into the old sections, clear them, add the sections that apply, then
// refresh to fill in the amounts.
void BarcodePaymentDialog::redraw()
{
    if (!m_model) return;
    const BillCounterPayment &m = *m_model;
    // The lasting fields and the keypad leave the sections before they go.
    for (TrevkoTextField *f : m_fields) {
        f->hide();
        f->setParent(this);
    }
    m_keypad->hide();
    m_keypad->setParent(this);
    // These two point into the sections about to be cleared. scUI and amountUI set them again if
    // their section is built; otherwise they stay null, and refresh and fillCashChips skip them.
    m_scHeading = nullptr;
    m_cashChips = nullptr;
    orderui::clear(m_sections);
    if (!m.modes().empty()) m_sections->addWidget(payModeUI());
    if (m.settings().serviceChargeOn) m_sections->addWidget(scUI());
    if (!m.offers().empty()) m_sections->addWidget(offerUI());
    if (m.manualDiscount()) m_sections->addWidget(discountUI());
    if (m.cashMode()) m_sections->addWidget(amountUI());
    m_sections->addStretch(1);
    // Needed even after a full rebuild: the service heading and the cash chip row are created
    // empty and get their content here.
    refresh();
}

QWidget *BarcodePaymentDialog::payModeUI()
{
    QVBoxLayout *v = nullptr;
    QWidget *box = orderui::section(QStringLiteral("payModeSection"),
                                    orderui::heading(orderui::tr(QStringLiteral("txt_payment_method")).toUpper()), &v);
    // The chosen mode decides, through cashMode, whether the cash section exists at all, so a tap
    // rebuilds everything.
    v->addWidget(orderui::payModeChips(m_model->modes(), m_model->selectedMode(), [this](size_t i) {
        m_model->tapMode(i);
        redraw();
    }));
    return box;
}

namespace {
// Builds the percent and amount radios with their state taken from kind; with any other kind
// neither is checked. They are not switched here: choose updates the model, and the redraw that
// follows creates new radios. The object names join prefix and choice, so "sc" gives "scPer" and
// "scAmount".
QHBoxLayout *kindRadios(const QString &kind, const QString &prefix, std::function<void(const QString &)> choose)
{
    auto *row = new QHBoxLayout;
    auto *per = new TrevkoRadio(kind == QLatin1String("per"), orderui::tr(QStringLiteral("txt_per")), 15,
                                [choose] { choose(QStringLiteral("per")); });
    per->setObjectName(prefix + QStringLiteral("Per"));
    auto *amount = new TrevkoRadio(kind == QLatin1String("amount"), orderui::tr(QStringLiteral("txt_amount")), 15,
                                   [choose] { choose(QStringLiteral("amount")); });
    amount->setObjectName(prefix + QStringLiteral("Amount"));
    row->addWidget(per);
    row->addWidget(amount);
    row->addStretch(1);
    return row;
}
} // namespace

namespace {
// The service charge or the manual discount: percent or amount, then the
// percent chips (and the own percent field) or the amount field.
struct KindSection {
    QString name;
    QWidget *heading;
    // "per" shows the percent chips, "amount" the amount field; with any other value the section
    // holds just the radios.
    QString kind;
    QString radioPrefix;
    std::function<void(const QString &)> choose;
    QString chip;
    QString chipPrefix;
    std::function<void(const QString &)> tapChip;
    // Whether the free percent field is shown under the chips; it has no effect unless kind is
    // "per".
    bool customPercent;
    // Both fields are borrowed from the dialog. They are placed in the section for now, and redraw
    // takes them back before the section is cleared.
    TrevkoTextField *percentField;
    TrevkoTextField *amountField;
};

QWidget *kindSection(const KindSection &k)
{
    QVBoxLayout *v = nullptr;
    QWidget *box = orderui::section(k.name, k.heading, &v);
    v->addLayout(kindRadios(k.kind, k.radioPrefix, k.choose));
    if (k.kind == QLatin1String("per")) {
        const QStringList chips = BillCounterPayment::percentChips();
        // The description passed in may be a temporary that ends with this call, so what the chip
        // callbacks need is copied out of it.
        const QString current = k.chip;
        auto tap = k.tapChip;
        v->addWidget(orderui::chipRow(
            chips, [current, chips](int i) { return current == chips[i]; }, k.chipPrefix,
            [tap, chips](int i, bool) { tap(chips[i]); }));
        if (k.customPercent) {
            v->addWidget(k.percentField);
            // redraw hid the field explicitly, and such a widget does not reappear with its
            // parent, so it has to be shown by hand.
            k.percentField->show();
        }
    } else if (k.kind == QLatin1String("amount")) {
        v->addWidget(k.amountField);
        k.amountField->show();
    }
    return box;
}
} // namespace

QWidget *BarcodePaymentDialog::scUI()
{
    const BillCounterPayment &m = *m_model;
    // Kept in a member so that refresh can update the charge in the heading while the user types,
    // without rebuilding the section.
    m_scHeading = orderui::heading(QString(), QStringLiteral("serviceHeading"));
    return kindSection({.name = QStringLiteral("serviceSection"),
                        .heading = m_scHeading,
                        .kind = m.serviceKind(),
                        .radioPrefix = QStringLiteral("sc"),
                        .choose = [this](const QString &k) {
                            m_model->chooseServiceKind(k);
                            redraw();
                        },
                        .chip = m.serviceChip(),
                        .chipPrefix = QStringLiteral("scChip"),
                        .tapChip = [this](const QString &c) {
                            m_model->tapServiceChip(c);
                            redraw();
                        },
                        .customPercent = m.customService(),
                        .percentField = m_fields[int(Field::ServicePercent)],
                        .amountField = m_fields[int(Field::ServiceAmount)]});
}

QWidget *BarcodePaymentDialog::offerUI()
{
    QVBoxLayout *v = nullptr;
    QWidget *box = orderui::section(QStringLiteral("offerSection"),
                                    orderui::heading(orderui::tr(QStringLiteral("txt_offer")).toUpper()), &v);
    // The index is the chip's position in the model's offer list.
    v->addWidget(orderui::offerChips(m_model->offers(), m_model->selectedOffer(), [this](size_t i) {
        m_model->tapOffer(i);
        redraw();
    }));
    return box;
}

QWidget *BarcodePaymentDialog::discountUI()
{
    const BillCounterPayment &m = *m_model;
    // Unlike the service section, the heading is fixed text; the discount amount appears in the
    // label at the top of the page.
    return kindSection({.name = QStringLiteral("discountSection"),
                        .heading = orderui::heading(orderui::tr(QStringLiteral("txt_discount")).toUpper()),
                        .kind = m.discountKind(),
                        .radioPrefix = QStringLiteral("disc"),
                        .choose = [this](const QString &k) {
                            m_model->chooseDiscountKind(k);
                            redraw();
                        },
                        .chip = m.discountChip(),
                        .chipPrefix = QStringLiteral("discChip"),
                        .tapChip = [this](const QString &c) {
                            m_model->tapDiscountChip(c);
                            redraw();
                        },
                        .customPercent = m.customDiscount(),
                        .percentField = m_fields[int(Field::DiscountPercent)],
                        .amountField = m_fields[int(Field::DiscountAmount)]});
}

QWidget *BarcodePaymentDialog::amountUI()
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("amountSection"));
    auto *left = new QVBoxLayout(box);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(orderui::heading(orderui::tr(QStringLiteral("txt_amount")).toUpper()));
    // Left empty here and filled by fillCashChips, which the refresh at the end of redraw runs.
    m_cashChips = new QVBoxLayout;
    m_cashChips->setContentsMargins(0, 0, 0, 0);
    left->addLayout(m_cashChips);
    // The read-only cash field and the keypad come together, and only while the model asks for a
    // custom cash amount. With a suggested amount, the chips alone are shown.
    if (m_model->customCash()) {
        left->addWidget(m_fields[int(Field::Cash)]);
        m_fields[int(Field::Cash)]->show();
        // Portrait: the keypad under the field; landscape: at the right of the list.
        if (m_portrait)
            left->addWidget(m_keypad);
        else
            m_body->addWidget(m_keypad, 2);
        m_keypad->show();
    }
    return box;
}

// Checks run from cheap to costly: a mode is chosen, the cash covers the bill, then the staff PIN
// if the setting asks for it. A failed check leaves the dialog open with its input kept.
QCoro::Task<void> BarcodePaymentDialog::continueClick()
{
    QPointer<BarcodePaymentDialog> self(this);
    // openCustomerDialog dereferences the selected mode, so nothing may pass here without one.
    if (!m_model->selectedMode()) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("empty_payment_mode")));
        co_return;
    }
    if (m_model->cashShort()) {
        ApiResponse().showMsg(this, orderui::tr(QStringLiteral("cash_below_payable")));
        co_return;
    }
    if (KeyConst::retriveVal(QStringLiteral("cashierPin"))) {
        const bool ok = co_await orderui::staffPin(this, std::nullopt, QStringLiteral("waiterpin"), false);
        // The dialog is tested first because it may have closed while the PIN was being asked.
        if (!self || !ok) co_return;
    }
    co_await paymentDone();
}

QCoro::Task<void> BarcodePaymentDialog::paymentDone()
{
    // Just one of the two steps runs, and each goes on to buildjson itself when it gets a usable
    // answer.
    if (m_model->opensLoyalty())
        co_await openLoyaltyDialog();
    else
        co_await openCustomerDialog();
}

QCoro::Task<void> BarcodePaymentDialog::openCustomerDialog()
{
    QPointer<BarcodePaymentDialog> self(this);
    // The customer dialog must not take its customer from an order being updated.
    PlaceOrderGlobals::updatingOrder.reset();
    // The dialog is reached through a registered opener, which can be unset; then a notice is
    // shown and nothing is sent.
    auto opener = paymentdialogs::openers().customer;
    if (!opener) {
        paymentdialogs::notAvailable(this);
        co_return;
    }
    paymentdialogs::CustomerArgs a;
    a.modeName = m_model->selectedMode()->type.value_or(QString());
    const std::optional<paymentdialogs::CustomerAnswer> r = co_await opener(this, std::move(a));
    // No answer means the customer step was dismissed: nothing is sent and the payment page stays
    // open for another try.
    if (!self || !r) co_return;
    co_await buildjson(r->cust, r->comment, std::nullopt);
}

QCoro::Task<void> BarcodePaymentDialog::openLoyaltyDialog()
{
    QPointer<BarcodePaymentDialog> self(this);
    PlaceOrderGlobals::updatingOrder.reset();
    auto opener = paymentdialogs::openers().custLoyalty;
    if (!opener) {
        paymentdialogs::notAvailable(this);
        co_return;
    }
    paymentdialogs::LoyaltyArgs a;
    // The payable is handed over as plain number text, not through the print format the labels
    // use.
    a.payable = rec::numberText(m_model->payable());
    const std::optional<paymentdialogs::LoyaltyAnswer> r = co_await opener(this, std::move(a));
    if (!self || !r) co_return;
    using Kind = paymentdialogs::LoyaltyAnswer::Kind;
    if (r->kind == Kind::skip) {
        // No points: the whole bill, with no customer.
        co_await buildjson(CustomerPojo{}, QString(), std::nullopt);
    } else if (r->kind == Kind::customer) {
        // A customer without redeemed points: the bill stays as it is and no points data goes into
        // the body. A map answer that is not an object matches no branch, so nothing is sent.
        co_await buildjson(r->cust, QString(), std::nullopt);
    } else if (r->kind == Kind::map && r->map.is_object()) {
        const Json &m = r->map;
        const double payAmt = ordertext::num(m.contains("payamt") ? rec::textForm(m["payamt"]) : QString());
        // Must come before buildjson, which takes both the terminal amount and the request body
        // from the model. The redraw below shows the changed amounts while the send is running.
        m_model->redeemed(payAmt);
        const CustomerPojo cust = m.contains("cust") && m["cust"].is_object() ? CustomerPojo::fromJson(m["cust"]) : CustomerPojo{};
        // Stays unset when the answer has no "json" entry, so that buildjson can tell missing
        // points data from data that is present.
        std::optional<Json> points;
        if (m.contains("json")) points = m["json"];
        redraw();
        co_await buildjson(cust, QString(), points);
    }
}

// Sends the settlement in a fixed order: rule out an earlier unanswered payment, read the order
// again, take the money at the terminal if the mode needs it, then post. The checks come before
// the terminal so that no money is taken for an order that may already be paid or has changed. The
// arguments are passed by value because they must outlive the waits.
QCoro::Task<void> BarcodePaymentDialog::buildjson(CustomerPojo customer, QString comment, std::optional<Json> pointJSON)
{
    QPointer<BarcodePaymentDialog> self(this);
    // A terminal mode takes the payable at the terminal first; one taken on
    // a try whose send failed settles this one.
    const QString orderId = m_order.orderId.value_or(QString());
    // A payment whose answer was lost may have settled the order already.
    const QString key = unansweredSend::keyFor(QStringLiteral("barcode_payment_order_pay"), orderId);
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the order's payment before paying it again."))) {
        if (!self) co_return;
        m_model->storedNothing();
        redraw();
        co_return;
    }
    if (!self) co_return;
    // The second test runs after the wait has ended, so it also catches a dialog that closed
    // during the reread.
    if (!co_await orderui::stillAsSeen(this, m_reread) || !self) co_return;
    settlement::Try t;
    t.mode = m_model->selectedMode().value_or(PaymentMode{});
    t.orderNo = m_order.orderNo.value_or(QString());
    t.token = m_order.token.value_or(QString());
    // Read from the model now, after any redemption, so the terminal is asked for the amount the
    // page shows.
    t.amount = m_model->fmt(m_model->payable());
    t.context = this;
    const settlement::Step step = co_await settlement::terminalStep(t, settlement::forOrder(orderId));
    if (!self) co_return;
    if (!step.go) {
        // The terminal took nothing: no redemption of this try stays on the bill.
        m_model->storedNothing();
        redraw();
        co_return;
    }
    Json body = m_model->body(customer, comment, pointJSON);
    // Added only when the terminal step supplied a transaction id.
    if (step.txn) body["txn_id"] = ss(*step.txn);
    const Json reply = co_await orderAPI::updateBarcodePayment(body, this);
    // This note and the settled call come before the dialog is tested. The server's answer counts
    // even if the page has closed meanwhile, and both use local copies of the ids instead of
    // members.
    unansweredSend::note(key, reply);
    const bool stored = orderui::successOne(reply);
    // Only a stored payment clears the terminal record for this order. After a failed send it
    // stays, so that the next try can use the money already taken.
    if (stored) settlement::settled(orderId);
    if (!self) co_return;
    if (!stored) {
        // Nothing was stored: the next try starts from the bill, not from
        // what a redemption of this one lowered it to.
        m_model->storedNothing();
        redraw();
        co_return;
    }
    orderui::toastUnder(this, orderui::tr(QStringLiteral("payment_successful")));
    // The value must be exactly this QString, since open compares both type and text.
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("updated")));
}

// Shows the page over the whole window and waits for it to close. The result is true only for
// "updated"; closing without a value, or with anything else, gives false.
QCoro::Task<bool> BarcodePaymentDialog::open(QWidget *ctx, Order_DetailPojo order, orderrecheck::Reread reread)
{
    auto *d = new BarcodePaymentDialog(std::move(order));
    // Set after construction, although getInfo is already running by then. That is fine because
    // the reread is first used in buildjson, which needs a tap on the continue button.
    d->setReread(std::move(reread));
    const DialogResult r = co_await trevkoAlert::openHosted(ctx, d, DialogHost::Kind::Alert, false,
                                                            [](DialogHost *host) { host->fillWindow(); });
    co_return r && r->metaType() == QMetaType::fromType<QString>() && r->toString() == QLatin1String("updated");
}
