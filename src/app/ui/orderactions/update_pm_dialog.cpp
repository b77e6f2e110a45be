/*
 * Shows what a placed order costs with the chosen discount and passes the result on for
 * confirmation. The constructor builds a busy page, a content page and the two text fields, then
 * starts getData, which makes the pricing model and turns to the content page. Taps on an offer, a
 * discount kind or a chip change the model and call redraw, which rebuilds the discount area and
 * ends in refresh. Typing calls refresh alone. continueClick reads the refund and payload from the
 * model, opens CancelOrderDialog with them and closes this dialog according to the answer.
 */
#include "ui/orderactions/update_pm_dialog.h"

#include "database/db_discount.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "rules/outlet_helper.h"
#include "rules/round_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/orderactions/cancel_order_dialog.h"
#include "ui/orderactions/order_dialog_parts.h"
#include "ui/common/dialog_surface.h"
#include "ui/common/base_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <chrono>

using namespace std::chrono_literals;

UpdatePaymentMode::UpdatePaymentMode(RepricingInput input, QWidget *parent) : AlertFrame(parent), m_input(std::move(input))
{
    trevko::dialogSurface(this, QStringLiteral("UpdatePaymentMode"));
    QWidget *title = AlertDialogStyle::title(this, orderui::tr(QStringLiteral("txt_grand_total")).toUpper(),
                                             QStringLiteral("payments"));
    m_grand = new QLabel(title);
    m_grand->setObjectName(QStringLiteral("grandTotal"));
    m_grand->setFont(trevko::font(18, QFont::Bold));
    m_grand->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::baseText())));
    // Inserting at count() - 1 puts the total before the title row's last item, which keeps its
    // place at the end: with three items the label goes in at index 2.
    if (auto *row = qobject_cast<QHBoxLayout *>(title->layout())) row->insertWidget(row->count() - 1, m_grand);
    column()->addWidget(title);

    m_stack = new QStackedWidget(this);
    // Added first, so this is index 0 and the page the stack shows until getData switches to index
    // 1. Swapping the two addWidget calls would break that switch.
    auto *busy = new QWidget;
    auto *bv = new QVBoxLayout(busy);
    QWidget *marker = TrevkoProgress::CustProgress(busy);
    marker->setObjectName(QStringLiteral("busy"));
    bv->addWidget(marker, 0, Qt::AlignCenter);
    m_stack->addWidget(busy);

    auto *page = new QWidget;
    auto *pv = new QVBoxLayout(page);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(10);
    auto *summary = new QWidget(page);
    m_summary = new QVBoxLayout(summary);
    m_summary->setContentsMargins(0, 0, 0, 0);
    m_summary->setSpacing(4);
    pv->addWidget(summary);
    auto *line = new QFrame(page);
    line->setFrameShape(QFrame::HLine);
    pv->addWidget(line);
    auto *discounts = new QWidget;
    m_discounts = new QVBoxLayout(discounts);
    m_discounts->setContentsMargins(0, 0, 0, 0);
    m_discounts->setSpacing(10);
    m_discountArea = orderui::scrolling(discounts, 320);
    pv->addWidget(m_discountArea, 1);
    // The callbacks hold a guarded pointer, which turns null when the dialog is destroyed, so a
    // late call ends quietly. The button also tests loading(), because continueClick dereferences
    // m_model without a test of its own.
    QPointer<UpdatePaymentMode> self(this);
    auto *go = new TrevkoButton(orderui::tr(QStringLiteral("btn_continue")), [self] {
        if (self && !self->loading()) self->continueClick();
    });
    go->setObjectName(QStringLiteral("continue"));
    pv->addWidget(go);
    m_stack->addWidget(page);
    column()->addWidget(m_stack, 1);

    // The two fields stay across redraws, so typing keeps the focus.
    auto decimal = [](TextFieldOpts &o) {
        o.textInputType = KeyboardKind::Decimal;
        o.inputFormatters.push_back(std::make_shared<DecimalTextInputFormatter>());
    };
    TextFieldOpts per;
    per.hintTxt = orderui::tr(QStringLiteral("enter_per_value"));
    decimal(per);
    // The typed text goes to the model first; refresh then shows the new totals and writes the
    // text back if the model kept a different one. Calling redraw here would take the field out of
    // its layout in the middle of typing.
    per.onChange = [self](const QString &t) {
        if (!self || !self->m_model) return;
        self->m_model->setPercentText(t);
        self->refresh();
    };
    m_perField = new TrevkoTextField(orderui::tr(QStringLiteral("txt_per")), per);
    m_perField->setObjectName(QStringLiteral("percent"));
    TextFieldOpts amt;
    amt.hintTxt = orderui::tr(QStringLiteral("enter_amount_value"));
    decimal(amt);
    amt.onChange = [self](const QString &t) {
        if (!self || !self->m_model) return;
        self->m_model->setAmountText(t);
        self->refresh();
    };
    m_amountField = new TrevkoTextField(orderui::tr(QStringLiteral("txt_amount")), amt);
    m_amountField->setObjectName(QStringLiteral("amount"));
    // Both fields are created without a parent and stay hidden until redraw puts one into the
    // discount layout, which then gives it a parent.
    m_perField->hide();
    m_amountField->hide();
    // Until the model exists the title shows the total that came with the input; the first refresh
    // replaces it with the model's own.
    m_grand->setText(orderui::currency() + orderui::fmt(this, ordertext::num(m_input.grand)));
    // Not awaited: getData runs up to its first wait and the constructor returns, so everything
    // getData uses later must be set up above this call.
    getData();
}

// Loads the rounding settings, builds the model and shows the content page. The dialog can be
// destroyed during either wait, so self is tested after both, before a member is touched.
QCoro::Task<void> UpdatePaymentMode::getData()
{
    QPointer<UpdatePaymentMode> self(this);
    co_await Clock::current().delay(10ms);
    if (!self) co_return;
    const bool roundOn = KeyConst::retriveVal(QStringLiteral("isRoundFmt"));
    const RoundRule rule = co_await RoundHelper::currentRule();
    if (!self) co_return;
    // The model is filled as a local and moved into m_model at the end. loading() therefore stays
    // true, and the button and fields stay without effect, until offers and discount are in place.
    auto model = std::make_unique<OrderRepricing>(m_input, roundOn, rule, PrintFormat(this));
    model->setCustomChipLabel(orderui::tr(QStringLiteral("custom").toUpper()));
    std::vector<DiscountPojo> offers;
    // Bill offers are looked up only when no line has an offer id of its own. Otherwise the list
    // stays empty and redraw leaves out the offer section.
    if (model->lineOfferIds().isEmpty()) offers = DBDiscount::discountListDinIn(this, ordertext::num(m_input.grand));
    model->setOffers(std::move(offers), OutletHelper().checktarvellon());
    model->setDiscount();
    // Must come before redraw, which returns at once without a model.
    m_model = std::move(model);
    m_stack->setCurrentIndex(1);
    redraw();
}

QLabel *UpdatePaymentMode::valRow(const QString &key, double value, const QString &name)
{
    return orderui::valRow(orderui::tr(key).toUpper(), orderui::fmt(this, value), name);
}

// Rebuilds the total rows from the model and leaves the discount widgets in place, apart from
// correcting the text of the two fields.
void UpdatePaymentMode::refresh()
{
    if (!m_model) return;
    const OrderRepricing &m = *m_model;
    m_grand->setText(orderui::currency() + orderui::fmt(this, m.grandTotal()));
    orderui::clear(m_summary);
    m_summary->addWidget(valRow(QStringLiteral("txt_subtotal"), m.subtotal(), QStringLiteral("subtotal")));
    m_summary->addWidget(valRow(QStringLiteral("txt_discount"), m.totalDiscount(), QStringLiteral("discount")));
    m_summary->addWidget(valRow(QStringLiteral("txt_change_due"), 0, QStringLiteral("changeDue")));
    // A service or packaging charge that reads as 0 gets no row.
    const double service = ordertext::num(m.serviceCharge());
    if (service != 0) m_summary->addWidget(valRow(QStringLiteral("service_charge"), service, QStringLiteral("serviceCharge")));
    const double packaging = ordertext::num(m.packagingCharge());
    if (packaging != 0)
        m_summary->addWidget(valRow(QStringLiteral("txt_packaging_charge"), packaging, QStringLiteral("packagingCharge")));
    syncFields();
}

// Rebuilds the discount area after a choice that changes which widgets belong there, then brings
// the totals up to date.
void UpdatePaymentMode::redraw()
{
    if (!m_model) return;
    const OrderRepricing &m = *m_model;
    // The two fields are reused, unlike the other widgets here, so they leave the layout before it
    // is cleared. Left in, they would be cleared with the rest while m_perField and m_amountField
    // still point to them.
    m_discounts->removeWidget(m_perField);
    m_discounts->removeWidget(m_amountField);
    orderui::clear(m_discounts);
    if (!m.offers().empty()) m_discounts->addWidget(offerUI());
    if (m.manualShown()) m_discounts->addWidget(discountUI());
    // The percentage field needs kind "per" and the custom choice; the amount field needs just
    // kind "amount". With "per" and no custom choice neither shows, and the two never show
    // together.
    const bool perShown = m.manualShown() && m.kind() == QLatin1String("per") && m.customChosen();
    const bool amountShown = m.manualShown() && m.kind() == QLatin1String("amount");
    if (perShown) m_discounts->addWidget(m_perField);
    if (amountShown) m_discounts->addWidget(m_amountField);
    // Set after the fields have joined the layout: a field made visible while it has no parent
    // would open as a window of its own.
    m_perField->setVisible(perShown);
    m_amountField->setVisible(amountShown);
    m_discounts->addStretch(1);
    orderui::fitScrolling(m_discountArea, 320);
    refresh();
}

// Makes the fields agree with the model and leaves a field alone when its text already matches.
// Needs m_model, which refresh has tested by then.
void UpdatePaymentMode::syncFields()
{
    // A listener that capped its value, or a chip, wrote the field.
    if (m_perField->text() != m_model->percentText()) m_perField->setText(m_model->percentText());
    if (m_amountField->text() != m_model->amountText()) m_amountField->setText(m_model->amountText());
}

// The chip index is the position in the model's offers(). The chips are drawn from the model's
// state, so a tap changes the model and redraws.
QWidget *UpdatePaymentMode::offerUI()
{
    QVBoxLayout *v = nullptr;
    QWidget *box = orderui::section(QString(), orderui::heading(orderui::tr(QStringLiteral("txt_offer")).toUpper()), &v);
    v->addWidget(orderui::offerChips(m_model->offers(), m_model->chosenOffer(), [this](size_t i) {
        m_model->tapOffer(i);
        redraw();
    }));
    return box;
}

// Builds the kind radios and, for "per", the percentage chips. The radios get their mark from the
// model when they are built, so a tap needs the redraw to move it.
QWidget *UpdatePaymentMode::discountUI()
{
    auto *box = new QWidget;
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    auto *head = new QHBoxLayout;
    head->addWidget(orderui::heading(orderui::tr(QStringLiteral("txt_discount")).toUpper()));
    auto *per = new TrevkoRadio(m_model->kind() == QLatin1String("per"), orderui::tr(QStringLiteral("txt_per")), 15, [this] {
        m_model->chooseKind(QStringLiteral("per"));
        redraw();
    });
    per->setObjectName(QStringLiteral("kindPer"));
    auto *amount = new TrevkoRadio(m_model->kind() == QLatin1String("amount"), orderui::tr(QStringLiteral("txt_amount")), 15,
                                   [this] {
                                       m_model->chooseKind(QStringLiteral("amount"));
                                       redraw();
                                   });
    amount->setObjectName(QStringLiteral("kindAmount"));
    head->addWidget(per);
    head->addWidget(amount);
    head->addStretch(1);
    v->addLayout(head);
    if (m_model->kind() == QLatin1String("per")) {
        const QStringList chips = m_model->chips();
        // The callbacks run after this method has returned, so they hold their own copy of the
        // chip list. The chosen chip is found by its text, not its index.
        v->addWidget(orderui::chipRow(
            chips, [this, chips](int i) { return m_model->chosenChip() == chips[i]; }, QStringLiteral("chip"),
            [this, chips](int i, bool) {
                m_model->tapChip(chips[i]);
                redraw();
            }));
    }
    return box;
}

// Needs a loaded model. Refund and payload are read before the confirmation opens, so both
// describe the pricing shown at the tap.
QCoro::Task<void> UpdatePaymentMode::continueClick()
{
    QPointer<UpdatePaymentMode> self(this);
    orderdialogs::CancelOrderArgs a;
    a.order = m_input.order;
    a.orderId = m_input.orderId;
    a.isUpdate = true;
    a.refundAmt = m_model->refundAmount();
    a.updateData = m_model->payload();
    a.returned = m_input.returned;
    const std::optional<orderdialogs::CancelOrderAnswer> r = co_await CancelOrderDialog::open(this, std::move(a));
    // No answer means the confirmation was left without a decision; this dialog then stays open
    // with its pricing.
    if (!self || !r) co_return;
    // The re-pricing was worked out from the stale read too.
    if (r->changed) trevkoNav::closeDialog(this, QVariant(QStringLiteral("changed")));
    // An answer with neither flag set also leaves the dialog open.
    if (!r->updated) co_return;
    trevkoNav::closeDialog(this, QVariant(QStringLiteral("updated")));
}

// Takes 90 % of the screen width, up to 520: a width of 500 gives 450, and 1000 gives 520 instead
// of 900.
void UpdatePaymentMode::fitToWindow(const QWidget *window)
{
    setMinimumWidth(std::min(520, int(trevko::screenSize(window).width() * 0.9)));
}

// True for the text "updated" alone. An empty result, a value of another type and "changed" all
// give false, so a caller cannot tell a stale order from a plain close.
QCoro::Task<bool> UpdatePaymentMode::open(QWidget *ctx, RepricingInput input)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, new UpdatePaymentMode(std::move(input)));
    co_return r && r->metaType() == QMetaType::fromType<QString>() && r->toString() == QLatin1String("updated");
}
