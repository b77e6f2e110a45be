/*
 * Takes a customer through loyalty at checkout as a view over m_flow: the flow decides which parts
 * show, and redraw() rebuilds the body from it. The text controllers belong to the dialog and not
 * to the rebuilt widgets, so typed text outlives a rebuild. Actions that touch the dialog after a
 * wait hold a QPointer to it, since it may be closed meanwhile. A redemption runs from
 * redeemNow(), which has the code sent, to verify(), which closes with the verified result. The
 * other ways out are a later redemption, the entered customer, or the word "skip".
 */
#include "ui/loyalty/velnapos_loyalty_dialog.h"

#include "database/db_cust_fields.h"
#include "database/db_customer.h"
#include "database/key_const.h"
#include "flows/billing_dialogs.h"
#include "helper/app_const.h"
#include "provider/place_order_link.h"
#include "rules/customer_form.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/customer/address_list_dialog.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/loyalty/reward_alert_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace loyaltyui;

namespace {

// The list only feeds the search box's suggestions, so a database error is logged and gives an
// empty list instead of keeping the dialog from opening.
std::vector<CustomerPojo> locals()
{
    try {
        return DBCustomer::searchList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("local customers unreadable: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

// The billing screen's widget, where reward items are put into the cart.
QWidget *billingScreen(QWidget *fallback)
{
    // With no billing screen registered, the caller's own widget serves as the context.
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    return link ? link->screenWidget() : fallback;
}

} // namespace

VelnaPOSLoyaltyDialog::VelnaPOSLoyaltyDialog(QString billAmount, QWidget *parent)
    : LoyaltyFrame(QStringLiteral("VelnaPOSLoyaltyDialog"), QStringLiteral("VelnaPOS Loyalty"), {}, parent),
      m_flow(std::move(billAmount)), m_search(new TextController({}, this)), m_otp(new TextController({}, this)),
      m_redeem(new TextController({}, this)), m_name(new TextController({}, this)),
      m_phone(new TextController({}, this)), m_email(new TextController({}, this)),
      m_address(new TextController({}, this)), m_tax(new TextController({}, this))
{
    // m_fill works on the dialog's own controllers, birth date and custom fields through pointers.
    // A lookup therefore fills exactly what the details form shows and continueClick() reads, and
    // these members must live as long as m_fill is used.
    m_fill.name = m_name;
    m_fill.phone = m_phone;
    m_fill.email = m_email;
    m_fill.address = m_address;
    m_fill.tax = m_tax;
    m_fill.birth = &m_birth;
    m_fill.custom = &m_fields;
    m_search->setText(loyaltyRules::firstPhone(std::nullopt));
    m_earnAll = KeyConst::retriveVal(QStringLiteral("earn_points_all_orders"));
    // If the custom fields can't be read, m_fields stays empty: the form leaves them out and
    // continueClick() skips their check.
    try {
        m_fields = DBCustFields::getList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("custom fields unreadable: ") + QString::fromUtf8(e.what()));
    }
    m_locals = locals();
    redraw();
    // With a phone already in the box the lookup is started from here; an empty box waits for the
    // cashier.
    if (!m_search->text().isEmpty()) searchSoon(this);
}

QCoro::Task<void> VelnaPOSLoyaltyDialog::searchCust()
{
    QPointer<VelnaPOSLoyaltyDialog> self(this);
    dropFocus();
    // The text is kept in a local because the box can be edited during the wait, and nobodyFound()
    // needs the text this search was made with.
    const QString typed = m_search->text();
    m_flow.searchText = typed;
    // Clearing the lookup before the redraw takes the previous member off the screen while the new
    // search runs.
    m_flow.clearLookup();
    redraw();
    const int ticket = m_searches.begin();
    const bool filled = co_await m_flow.searchCust(this);
    // When two searches overlap, only the one begun last may fill the form. If A starts, then B,
    // and A's answer comes in after B's, A's ticket is no longer the latest and it leaves here.
    if (!self || !m_searches.isLatest(ticket)) co_return;
    // A phone that is no member goes out as typed, with none of the details
    // of the member shown before.
    if (filled && m_flow.member()) setCustData(*m_flow.member());
    else m_fill.nobodyFound(typed);
    redraw();
}

void VelnaPOSLoyaltyDialog::setCustData(const CustomerPojo &c)
{
    m_fill.fill(c);
}

void VelnaPOSLoyaltyDialog::setTab(const QString &tab)
{
    m_flow.setTab(tab);
    redraw();
}

QCoro::Task<void> VelnaPOSLoyaltyDialog::tapReward(int refId)
{
    const bool selected = m_flow.tapReward(refId);
    redraw();
    // The cart is checked only when the tap left the reward selected; a tap that clears the
    // selection ends with the redraw.
    if (selected) co_await checkItemExist();
}

QCoro::Task<void> VelnaPOSLoyaltyDialog::checkItemExist()
{
    QPointer<VelnaPOSLoyaltyDialog> self(this);
    // A declined reward is dropped.
    std::function<void()> declined = [this] {
        // This runs on a bare this pointer, which holds because askMissing() calls it only after
        // seeing that the dialog still exists.
        m_flow.deselect();
        redraw();
    };
    const std::optional<loyaltyRules::RewardChoice::Answer> r = co_await RewardAlertDialog::askMissing(
        this, m_flow.itemEntries(), loyaltyRules::CartQty::whole, std::move(declined));
    // No answer means there is nothing to add. After a refusal the callback above has already
    // dropped the reward and redrawn.
    if (!r) co_return;
    if (!r->data.empty()) {
        QWidget *screen = billingScreen(this);
        QPointer<QWidget> screenGuard(screen);
        // items and data run in parallel, one quantity entry per dish, and the loop stops at the
        // shorter of the two. Each dish is awaited before the next one is added.
        for (size_t i = 0; i < r->items.size() && i < r->data.size(); ++i) {
            const loyaltyRules::RewardQty &q = r->data[i];
            std::optional<QString> pre;
            // pre and its preid are both optional; if either is missing the dish is added without
            // one.
            if (q.pre && q.pre->preid) pre = *q.pre->preid;
            const std::optional<QString> qty = QString::number(q.selQty);
            // The guard passes null if the billing screen goes away between two dishes, where the
            // plain pointer would dangle.
            co_await BillingPunch::current().dishClickWithPre(r->items[i], screenGuard.data(), qty, pre);
            if (!self) co_return;
        }
        // With the items in the cart the redemption goes straight on, so the cashier need not
        // press redeem again.
        co_await redeemNow();
        co_return;
    }
    redraw();
}

QCoro::Task<void> VelnaPOSLoyaltyDialog::redeemNow()
{
    QPointer<VelnaPOSLoyaltyDialog> self(this);
    // Only the offers view needs a selection; a redemption of points passes this test without one.
    if (m_flow.showOffers() && !m_flow.selected()) {
        toast(this, tl("offer_not_selected"));
        co_return;
    }
    dropFocus();
    if (!m_flow.member()) {
        // Points or a reward without the member's record: nobody to send a code to.
        toast(this, tl("loyalty_member_unknown"));
        co_return;
    }
    co_await m_flow.sendPhoneOTP(this);
    if (!self) co_return;
    // The flow now knows whether it is at the code stage, and the redraw shows the code form if it
    // is.
    redraw();
}

QCoro::Task<void> VelnaPOSLoyaltyDialog::verify()
{
    QPointer<VelnaPOSLoyaltyDialog> self(this);
    // m_otpForm is null unless the last redraw built the code form; then there is nothing to
    // validate and the flow gets the text as it is.
    if (m_otpForm && !trevkoForm::validate(m_otpForm)) co_return;
    dropFocus();
    const AdvanceLoyaltyFlow::Verified v = co_await m_flow.verifyPhoneOTP(this, m_otp->text(), m_redeem->text());
    if (!self) co_return;
    // A result closes the dialog with it. Otherwise the dialog stays open for another try, with a
    // toast if the flow gave a message.
    if (v.result) {
        trevkoNav::closeDialog(this, QVariant::fromValue(*v.result));
        co_return;
    }
    if (v.message) toast(this, *v.message);
}

void VelnaPOSLoyaltyDialog::redeemLater() { trevkoNav::closeDialog(this, QVariant::fromValue(m_flow.redeemLaterResult())); }

void VelnaPOSLoyaltyDialog::skip() { trevkoNav::closeDialog(this, QVariant(QStringLiteral("skip"))); }

// Gathers the details form into a customer and closes with it. A failed validation or a missing
// custom field returns before the close, so the dialog stays open with what was typed.
void VelnaPOSLoyaltyDialog::continueClick()
{
    if (!m_form || !trevkoForm::validate(m_form)) return;
    trevkoForm::save(m_form);
    dropFocus();
    CustomerPojo c;
    // The id is carried over only for a known customer; for anyone else c.id keeps its default,
    // even though the other fields are filled.
    if (m_flow.knownCustomer() && m_flow.member()) c.id = m_flow.member()->id;
    c.name = m_name->text();
    c.phoneNo = m_phone->text();
    c.email = m_email->text();
    c.address = m_address->text();
    c.taxId = m_tax->text();
    // The date goes out year first, so 5 March 1990 becomes "1990-03-05"; with no date picked
    // birthDate is left untouched.
    if (m_birth) c.birthDate = m_birth->toString(QStringLiteral("yyyy-MM-dd"));
    if (!m_fields.empty()) {
        customerForm::Collected values = CustomField::collect(m_fields);
        if (!values.missing.isEmpty()) {
            toast(this, customerForm::missingMessage(values.missing));
            return;
        }
        c.customerCustomFields = std::move(values.fields);
    }
    trevkoNav::closeDialog(this, QVariant::fromValue(AdvanceLoyaltyFlow::continueResult(c, m_flow.earnPoints)));
}

QCoro::Task<void> VelnaPOSLoyaltyDialog::pickBirthDate()
{
    QPointer<VelnaPOSLoyaltyDialog> self(this);
    dropFocus();
    const std::optional<QDate> picked = co_await CustomField::selectBirthDate(this, m_birth);
    // Cancelling the picker returns no date and keeps the one chosen before.
    if (!self || !picked) co_return;
    m_birth = picked;
    redraw();
}

QCoro::Task<void> VelnaPOSLoyaltyDialog::changeAddress()
{
    // m refers into the flow, so it is read only before the wait; a search that ends meanwhile may
    // replace the member behind it.
    const std::optional<CustomerPojo> &m = m_flow.member();
    if (!m || !m->addressJson || m->addressJson->empty()) co_return;
    QPointer<VelnaPOSLoyaltyDialog> self(this);
    const std::optional<QString> chosen = co_await AddressListDialog::open(this, *m->addressJson);
    if (!self || !chosen) co_return;
    // No redraw is needed, as the address field shows this controller's text.
    m_address->setText(*chosen);
}

void VelnaPOSLoyaltyDialog::toggleMore()
{
    m_moreOpen = !m_moreOpen;
    redraw();
}

void VelnaPOSLoyaltyDialog::redeemEdited(const QString &typed)
{
    // With no known maximum the limit is 0. The box is rewritten only when clampRedeem() returns a
    // replacement; otherwise the typing is left alone.
    if (const std::optional<QString> clamped = loyaltyRules::clampRedeem(typed, m_flow.maxPoints().value_or(0)))
        m_redeem->setText(*clamped);
}

void VelnaPOSLoyaltyDialog::addDetailsForm()
{
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("details"));
    auto *col = new QVBoxLayout(m_form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    TextFieldOpts nameOpts;
    nameOpts.textInputType = KeyboardKind::Name;
    nameOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_name"));
    col->addWidget(customerui::field(QStringLiteral("txt_name"), QStringLiteral("name"), m_name, nameOpts));
    TextFieldOpts phoneOpts;
    phoneOpts.textInputType = KeyboardKind::Phone;
    // A known customer's phone can't be edited, so the id passed on by continueClick() stays with
    // the number it was found under.
    phoneOpts.isReadOnly = m_flow.knownCustomer();
    col->addWidget(customerui::field(QStringLiteral("txt_phone"), QStringLiteral("phone"), m_phone, phoneOpts));
    // When the outlet's setting gives points on all orders there is no box to tick, and the flow's
    // earnPoints goes out as it stands.
    if (!m_earnAll) {
        auto *earn = new TrevkoCheckBox(m_flow.earnPoints, QStringLiteral("Earn Loyalty Points"), 15, 500, [this] {
            m_flow.earnPoints = !m_flow.earnPoints;
            redraw();
        }, false, m_form);
        earn->setObjectName(QStringLiteral("earnLoyalty"));
        col->addWidget(earn);
    }
    auto *more = new QPushButton(QStringLiteral("More Detail "), m_form);
    more->setObjectName(QStringLiteral("moreDetail"));
    more->setIcon(trevko::icon(m_moreOpen ? QStringLiteral("expand_less") : QStringLiteral("expand_more"), 20,
                               trevko::baseColor()));
    more->setLayoutDirection(Qt::RightToLeft);
    // In a QDialog a push button is auto-default, and Enter in a text field could then open or
    // close this section.
    more->setAutoDefault(false);
    more->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    connect(more, &QPushButton::clicked, this, [this] { toggleMore(); });
    col->addWidget(more, 0, Qt::AlignLeading);
    // A closed section builds no widgets, but its values remain in the controllers, m_birth and
    // m_fields. continueClick() therefore still sends an email or address that is out of sight,
    // and still checks the custom fields.
    if (m_moreOpen) {
        TrevkoTextField *birth = customerui::birthField(m_birth, [this] { pickBirthDate(); });
        TextFieldOpts mailOpts;
        mailOpts.textInputType = KeyboardKind::Email;
        col->addLayout(sideBySide(birth, customerui::field(QStringLiteral("txt_email"), QStringLiteral("email"), m_email, mailOpts)));
        TextFieldOpts addressOpts;
        addressOpts.textInputType = KeyboardKind::Multiline;
        addressOpts.minLine = 1;
        addressOpts.maxLine = 5;
        auto *addressRow = new QHBoxLayout;
        addressRow->addWidget(customerui::field(QStringLiteral("txt_address"), QStringLiteral("address"), m_address, addressOpts), 1);
        const std::optional<CustomerPojo> &m = m_flow.member();
        if (m && m->addressJson && !m->addressJson->empty()) {
            addressRow->addWidget(customerui::changeAddressButton(trevko::tr(QStringLiteral("txt_change")), m_form,
                                                                  [this] { changeAddress(); }),
                                  0, Qt::AlignBottom);
        }
        col->addLayout(addressRow);
        col->addWidget(customerui::field(QStringLiteral("tax_no"), QStringLiteral("taxNo"), m_tax));
        // The host gets a pointer to m_fields, so the entries are the same ones continueClick()
        // collects.
        if (!m_fields.empty()) col->addWidget(new customerui::CustomFieldsHost(CustomField::Style::checkout, &m_fields, m_form));
    }
    body()->addWidget(m_form);
    body()->addWidget(button(tl("btn_continue"), QStringLiteral("continue"), [this] { continueClick(); }));
}

void VelnaPOSLoyaltyDialog::addOffers()
{
    body()->addWidget(text(tl("avaliable_offer"), QStringLiteral("offersHeading"), 15, true));
    auto *chips = new QVBoxLayout;
    chips->setSpacing(8);
    const std::optional<Json> &sel = m_flow.selected();
    for (const Json &r : m_flow.rewards()) {
        const int refId = r.value("refId", -1);
        QString label = loyaltyRules::text(r, "reward_name");
        if (r.contains("points_value")) label += QStringLiteral("\nPoints Value:") + loyaltyRules::text(r, "points_value");
        // The two fallbacks differ on purpose of the comparison: a reward without a refId counts
        // as -1 and a selection without one as -2, so they never match and such a chip is not
        // shown as selected.
        const bool selected = sel && sel->value("refId", -2) == refId;
        chips->addWidget(offerChip(label, selected, QStringLiteral("reward%1").arg(refId), [this, refId] { tapReward(refId); }));
    }
    body()->addLayout(chips);
    body()->addLayout(redeemLaterOrNow([this] { redeemLater(); }, [this] { redeemNow(); }));
}

void VelnaPOSLoyaltyDialog::addPoints()
{
    body()->addWidget(text(m_flow.pointsText(tl("txt_points")), QStringLiteral("pointsText"), 15, true));
    TextFieldOpts opts;
    opts.textInputType = KeyboardKind::Decimal;
    opts.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    opts.isReadOnly = !m_flow.pointsEditable();
    // Each edit passes through redeemEdited(), which holds the number to the member's maximum.
    opts.onChange = [this](const QString &t) { redeemEdited(t); };
    body()->addWidget(customerui::field(QStringLiteral("redeem_point"), QStringLiteral("redeemPoint"), m_redeem, opts));
}

void VelnaPOSLoyaltyDialog::redraw()
{
    clearBody();
    // The forms went with the old body. Clearing both pointers keeps continueClick() and verify()
    // from validating a deleted widget when the new body has no such form.
    m_form = nullptr;
    m_otpForm = nullptr;
    // At the code stage the search box is left out, so the member can't be changed from it while a
    // code is pending.
    if (!m_flow.codeStage()) {
        auto *search = new TrevkoAutoComplete(m_locals, m_search, [this] { searchCust(); }, {}, std::nullopt,
                                              tl("search_customer"));
        search->setObjectName(QStringLiteral("search"));
        search->setText(m_search->text());
        body()->addWidget(search);
    }
    if (m_flow.member()) {
        // Name and phone come from the controllers and not from the member record, so searchCust()
        // has to fill them before it redraws.
        body()->addWidget(text(QStringLiteral("Member : ") + m_name->text() + QStringLiteral("\t") + m_phone->text(),
                               QStringLiteral("memberLine"), 20, true));
    }
    if (m_flow.showTabs()) body()->addWidget(tabs(m_flow.activeTab(), [this](QString t) { setTab(t); }));
    // The details form and the offers exclude each other, and the form wins if the flow asks for
    // both.
    if (m_flow.showDetailsForm())
        addDetailsForm();
    else if (m_flow.showOffers())
        addOffers();
    if (m_flow.showRewardBox()) {
        // The selection is read without a test, so showRewardBox() may be true only while a reward
        // is selected.
        const Json &r = *m_flow.selected();
        QString label = loyaltyRules::text(r, "reward_name");
        if (r.contains("points_value")) label += QStringLiteral("\nPoints Value:") + loyaltyRules::text(r, "points_value");
        body()->addWidget(box(label, QStringLiteral("rewardBox")));
        if (!m_flow.applyOn().isEmpty())
            body()->addWidget(text(QStringLiteral("Apply on:") + m_flow.applyOn(), QStringLiteral("applyOn")));
    }
    if (m_flow.showPoints()) addPoints();
    if (m_flow.codeStage()) {
        // The code form takes the place of the redeem buttons. The offers view brings its own pair
        // from addOffers(), so the branch below adds them for points only.
        m_otpForm = addCodeForm(body(), m_otp, [this] { verify(); });
    } else if (m_flow.showPoints()) {
        body()->addLayout(redeemLaterOrNow([this] { redeemLater(); }, [this] { redeemNow(); }));
    }
    if (m_flow.showSkip())
        body()->addWidget(redButton(tl("btn_skip"), QStringLiteral("skip"), [this] { skip(); }));
    body()->addStretch(1);
    settle();
}

QCoro::Task<DialogResult> VelnaPOSLoyaltyDialog::open(QWidget *context, QString billAmount)
{
    auto *dlg = new VelnaPOSLoyaltyDialog(std::move(billAmount));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    co_return r;
}

namespace {

// Initialising this constant registers the dialog under its name, so callers can open it without
// including its class; the value itself carries nothing. A missing "amount" argument arrives as an
// empty string.
const bool kInstalled = [] {
    billingdlg::install(QStringLiteral("VelnaPOSLoyaltyDialog"), [](QWidget *ctx, QVariantMap args) -> QCoro::Task<DialogResult> {
        const DialogResult r = co_await VelnaPOSLoyaltyDialog::open(ctx, args.value(QStringLiteral("amount")).toString());
        co_return r;
    });
    return true;
}();

} // namespace
