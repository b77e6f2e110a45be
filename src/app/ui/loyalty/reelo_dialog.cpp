/*
 * Takes a customer from the phone search through choosing points or an offer to confirming the
 * redemption with a code. The flow object holds the state and decides which sections show; the
 * dialog passes it the typed texts and redraws after it changes. A chosen offer first has its
 * missing items added to the bill, and after that sendCode asks for the code and verify closes the
 * dialog with the result. Redeeming later, adding the customer and skipping each close it directly
 * with a value of their own.
 */
#include "ui/loyalty/reelo_dialog.h"

#include "database/db_customer.h"
#include "flows/billing_dialogs.h"
#include "helper/app_const.h"
#include "provider/place_order_link.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/loyalty/reward_alert_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

using namespace loyaltyui;

// The text controllers belong to the dialog and not to the drawn fields, so what was typed
// outlives each redraw.
ReeloDialog::ReeloDialog(QString billAmount, std::optional<CustomerPojo> cardCust, QWidget *parent)
    : LoyaltyFrame(QStringLiteral("ReeloDialog"), tl("reelo"), {}, parent), m_flow(std::move(billAmount)),
      m_search(new TextController({}, this)), m_otp(new TextController({}, this)),
      m_redeem(new TextController({}, this)), m_name(new TextController({}, this)),
      m_phone(new TextController({}, this))
{
    m_search->setText(loyaltyRules::firstPhone(cardCust));
    try {
        m_locals = DBCustomer::searchList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("local customers unreadable: ") + QString::fromUtf8(e.what()));
    }
    redraw();
    if (!m_search->text().isEmpty()) searchSoon(this);
}

QCoro::Task<void> ReeloDialog::searchCust()
{
    QPointer<ReeloDialog> self(this);
    dropFocus();
    m_flow.searchText = m_search->text();
    // The previous lookup is cleared and redrawn before the wait, so the earlier customer's points
    // and offers cannot be used while the new search runs.
    m_flow.clearLookup();
    redraw();
    const int ticket = m_searches.begin();
    co_await m_flow.searchCust(this);
    // If a second search starts while the first is waiting, the first one's ticket is no longer
    // the latest, and its return neither fills the phone field nor redraws.
    if (!self || !m_searches.isLatest(ticket)) co_return;
    m_phone->setText(m_flow.lookedUpPhone());
    redraw();
}

void ReeloDialog::setTab(const QString &tab)
{
    m_flow.setTab(tab);
    redraw();
}

QCoro::Task<void> ReeloDialog::tapCoupon(int refId)
{
    const bool selected = m_flow.tapCoupon(refId);
    redraw();
    // Items are checked only when the tap left the coupon selected; a tap that ends with none
    // selected stops after the redraw.
    if (selected) co_await checkItemExist();
}

// Asks which of the reward's items to add, punches them into the bill and then requests the code.
// No answer or an empty one ends here, with nothing added and no code requested.
QCoro::Task<void> ReeloDialog::checkItemExist()
{
    QPointer<ReeloDialog> self(this);
    // A declined reward is dropped.
    std::function<void()> declined = [this] {
        m_flow.deselect();
        redraw();
    };
    const std::optional<loyaltyRules::RewardChoice::Answer> r = co_await RewardAlertDialog::askMissing(
        this, m_flow.itemEntries(), loyaltyRules::CartQty::number, std::move(declined));
    if (!r) co_return;
    if (r->data.empty()) co_return;
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    // Dishes are added in the context of the order screen when there is one, otherwise of this
    // dialog. The guarded pointer turns null if that widget goes away between two items.
    QPointer<QWidget> screen(link ? link->screenWidget() : static_cast<QWidget *>(this));
    // Items and answers are paired by position, and the shorter list sets the end: three items
    // with two answers add two dishes.
    for (size_t i = 0; i < r->items.size() && i < r->data.size(); ++i) {
        const std::optional<QString> qty = QString::number(r->data[i].selQty);
        // Each dish is awaited before the next, so they are added in order, and the code is
        // requested only after the last one. If the dialog goes away in between, the remaining
        // dishes and the code are left out.
        co_await BillingPunch::current().dishClick(r->items[i], screen.data(), qty);
        if (!self) co_return;
    }
    co_await sendCode();
}

QCoro::Task<void> ReeloDialog::redeemNow()
{
    // On the offers view a coupon has to be chosen first; elsewhere the redemption goes straight
    // to the code request.
    if (m_flow.showOffers() && !m_flow.selected()) {
        toast(this, tl("offer_not_selected"));
        co_return;
    }
    co_await sendCode();
}

QCoro::Task<void> ReeloDialog::sendCode()
{
    QPointer<ReeloDialog> self(this);
    dropFocus();
    // The points text goes along as it stands in the field. The redraw afterwards shows the code
    // form if the flow has moved to its code stage.
    co_await m_flow.verifyCoupon(this, m_redeem->text());
    if (!self) co_return;
    redraw();
}

// Checks the code field, then lets the flow verify the code together with the points text. A
// result closes the dialog; a message is shown and the dialog stays open for another try.
QCoro::Task<void> ReeloDialog::verify()
{
    QPointer<ReeloDialog> self(this);
    // The form pointer is null outside the code stage, and the field check is then passed over.
    if (m_otpForm && !trevkoForm::validate(m_otpForm)) co_return;
    dropFocus();
    const ReeloFlow::Verified v = co_await m_flow.verifyOTP(this, m_otp->text(), m_redeem->text());
    if (!self) co_return;
    if (v.result) {
        trevkoNav::closeDialog(this, QVariant::fromValue(*v.result));
        co_return;
    }
    if (v.message) toast(this, *v.message);
}

void ReeloDialog::redeemLater() { trevkoNav::closeDialog(this, QVariant::fromValue(m_flow.redeemLaterResult())); }

void ReeloDialog::addWithReelo()
{
    trevkoNav::closeDialog(this, QVariant::fromValue(m_flow.addWithReeloResult(m_name->text())));
}

// Closes with the bare text "skip", whereas the other buttons close with a value built by the
// flow.
void ReeloDialog::skip() { trevkoNav::closeDialog(this, QVariant(QStringLiteral("skip"))); }

void ReeloDialog::addOffers()
{
    body()->addWidget(text(tl("avaliable_offer"), QStringLiteral("offersHeading"), 15, true));
    const std::optional<Json> &sel = m_flow.selected();
    for (const Json &c : m_flow.coupons()) {
        const int refId = c.value("refId", -1);
        // The two fallbacks differ on purpose of the comparison: a coupon without a refId counts
        // as -1 and a selection without one as -2, so two missing ids never match and no chip is
        // marked by mistake.
        const bool selected = sel && sel->value("refId", -2) == refId;
        body()->addWidget(offerChip(ReeloFlow::couponLabel(c), selected, QStringLiteral("coupon%1").arg(refId),
                                    [this, refId] { tapCoupon(refId); }));
    }
    body()->addLayout(redeemLaterOrNow([this] { redeemLater(); }, [this] { redeemNow(); }));
}

// Rebuilds the whole body from the flow's state, top to bottom. Any method that changes what the
// flow shows has to call this afterwards, as the drawn widgets do not follow the flow by
// themselves.
void ReeloDialog::redraw()
{
    clearBody();
    // clearBody has just discarded the old form, so the pointer is reset and set again only if the
    // code stage is drawn below; otherwise verify would check a deleted widget.
    m_otpForm = nullptr;
    auto *search = new TrevkoAutoComplete(m_locals, m_search, [this] { searchCust(); }, {}, std::nullopt,
                                          tl("search_customer"));
    search->setObjectName(QStringLiteral("search"));
    search->setText(m_search->text());
    body()->addWidget(search);
    if (m_flow.showTabs()) body()->addWidget(tabs(m_flow.activeTab(), [this](QString t) { setTab(t); }));
    if (m_flow.showNameForm()) {
        TextFieldOpts nameOpts;
        nameOpts.textInputType = KeyboardKind::Name;
        body()->addWidget(customerui::field(QStringLiteral("txt_name"), QStringLiteral("name"), m_name, nameOpts));
        TextFieldOpts phoneOpts;
        phoneOpts.textInputType = KeyboardKind::Phone;
        // The phone comes from the lookup that searchCust made and cannot be edited here; only the
        // name is typed.
        phoneOpts.isReadOnly = true;
        body()->addWidget(customerui::field(QStringLiteral("txt_phone"), QStringLiteral("phone"), m_phone, phoneOpts));
        body()->addWidget(button(tl("add_with_reelo"), QStringLiteral("addWithReelo"), [this] { addWithReelo(); }));
    } else if (m_flow.showOffers()) {
        addOffers();
    }
    if (m_flow.showCouponBox()) {
        // The selection is dereferenced unchecked, so showCouponBox may be true only while a
        // coupon is selected.
        body()->addWidget(box(ReeloFlow::couponLabel(*m_flow.selected()), QStringLiteral("couponBox")));
        if (!m_flow.applyOn().isEmpty())
            body()->addWidget(text(QStringLiteral("Apply on:") + m_flow.applyOn(), QStringLiteral("applyOn")));
    }
    if (m_flow.showPoints()) {
        body()->addWidget(text(m_flow.pointsText(tl("txt_points")), QStringLiteral("pointsText"), 15, true));
        if (!m_flow.minimumBill()) {
            TextFieldOpts opts;
            opts.textInputType = KeyboardKind::Decimal;
            opts.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
            opts.isReadOnly = !m_flow.pointsEditable();
            opts.onChange = [this](const QString &t) {
                // Runs on each change of the text: a value returned by clampRedeem replaces what
                // was typed, and no value leaves it alone. While the maximum is unknown, 0 is
                // passed as the limit.
                if (const std::optional<QString> c = loyaltyRules::clampRedeem(t, m_flow.maxPoints().value_or(0)))
                    m_redeem->setText(*c);
            };
            body()->addWidget(customerui::field(QStringLiteral("redeem_point"), QStringLiteral("redeemPoint"), m_redeem, opts));
        }
    }
    if (m_flow.minimumBill()) {
        const QColor alert = trevko::redColor();
        body()->addWidget(text(m_flow.minimumText(), QStringLiteral("minimumBill"), 14, false, &alert));
    }
    // In the code stage the verify button takes the place of the redeem buttons, so a second code
    // request cannot be started from this row.
    if (m_flow.codeStage()) {
        m_otpForm = addCodeForm(body(), m_otp, [this] { verify(); }, tl("enter_otp"));
    } else if (m_flow.showPoints()) {
        body()->addLayout(redeemLaterOrNow([this] { redeemLater(); }, [this] { redeemNow(); }));
    }
    if (m_flow.showSkip()) body()->addWidget(redButton(tl("btn_skip"), QStringLiteral("skip"), [this] { skip(); }));
    body()->addStretch(1);
    settle();
}

QCoro::Task<DialogResult> ReeloDialog::open(QWidget *context, QString billAmount, std::optional<CustomerPojo> cardCust)
{
    auto *dlg = new ReeloDialog(std::move(billAmount), std::move(cardCust));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    co_return r;
}

namespace {

std::optional<CustomerPojo> cardOf(const QVariantMap &args)
{
    const QVariant c = args.value(QStringLiteral("cardCust"));
    // The type is compared exactly, so a missing entry or one of another type counts as no card.
    if (c.metaType() == QMetaType::fromType<CustomerPojo>()) return c.value<CustomerPojo>();
    return std::nullopt;
}

const bool kInstalled = [] {
    // The arguments are taken by value, which keeps them in the coroutine's own frame however long
    // the dialog stays open.
    billingdlg::install(QStringLiteral("ReeloDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        const DialogResult r =
            co_await ReeloDialog::open(ctx, args.value(QStringLiteral("amount")).toString(), cardOf(args));
        co_return r;
    });
    return true;
}();

} // namespace
