/*
 * Gathers the customer's details for checkout and returns them with a note and the loyalty choice.
 * The constructor picks a starting customer, works out which fields the sale requires, builds the
 * form and only then fills it. Searches, the address picker and the date picker are coroutines
 * that write back into the same text controllers, m_birth and m_fields, while m_selected remembers
 * whose stored addresses can be offered. complete() validates, reads the inputs and closes with a
 * map, which answerOf() turns back into a typed answer for open() and the payment dialog.
 */
#include "ui/customer/customer_dialog.h"

#include "apis/authentication_api.h"
#include "database/db_cust_fields.h"
#include "database/db_customer.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "helper/dimen_helper.h"
#include "provider/place_order_link.h"
#include "rules/outlet_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/trevko_validator.h"
#include "ui/customer/address_list_dialog.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/common/dialog_surface.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

QString text(const OptText &t) { return t.value_or(QString()); }

// Suggestions are only a help while typing, so a database error is logged and gives an empty list
// instead of stopping the checkout.
std::vector<CustomerPojo> localSuggestions(const QString &typed)
{
    try {
        return DBCustomer::suggest(typed);
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("customer suggestions failed: ") + QString::fromUtf8(e.what()));
        return {};
    }
}

void dropFocus()
{
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
}

} // namespace

CustomerDialog::CustomerDialog(Args args, QWidget *parent)
    : AlertFrame(parent), m_args(std::move(args)), m_search(new TextController({}, this)),
      m_name(new TextController({}, this)), m_phone(new TextController({}, this)),
      m_email(new TextController({}, this)), m_address(new TextController({}, this)),
      m_tax(new TextController({}, this)), m_note(new TextController({}, this))
{
    trevko::dialogSurface(this, QStringLiteral("CustomerDialog"));
    // m_fill holds pointers to this dialog's own inputs, so one fill() call updates the text
    // controllers, the birth date and the custom fields together. They are set before anything
    // below can fill the form.
    m_fill.name = m_name;
    m_fill.phone = m_phone;
    m_fill.email = m_email;
    m_fill.address = m_address;
    m_fill.tax = m_tax;
    m_fill.birth = &m_birth;
    m_fill.custom = &m_fields;
    m_earnAll = KeyConst::retriveVal(QStringLiteral("earn_points_all_orders"));
    m_advLoyalty = KeyConst::retriveVal(QStringLiteral("advance_loyalty"));
    // The fields must be loaded before buildForm(), which adds their section only when the list is
    // not empty. An unreadable table is logged and the form goes on without that section.
    try {
        m_fields = DBCustFields::getList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("custom fields unreadable: ") + QString::fromUtf8(e.what()));
    }

    std::optional<CustomerPojo> fillWith;
    QString searchPrefill;
    // The starting customer is the first that applies: tax details, the customer passed in, the
    // customer of the current sale, the order being settled, then nobody. With tax details the
    // other sources are not looked at.
    if (!m_args.gstData) {
        if (m_args.cust) {
            m_selected = m_args.cust;
            fillWith = m_args.cust;
        } else if (PlaceOrderGlobals::saleCustomer) {
            // The stored settings are read only in the branches that call getInfo(); elsewhere the
            // two members keep their initial values.
            getInfo();
            m_selected = PlaceOrderGlobals::saleCustomer;
            fillWith = PlaceOrderGlobals::saleCustomer;
        } else if (PlaceOrderGlobals::updatingOrder) {
            // The stored delivery order being settled brings its own customer.
            const SendOrderPojo &o = *PlaceOrderGlobals::updatingOrder;
            // This record is put together from the order's texts and carries no address list, and
            // m_selected is left unset, so the change button stays hidden for it.
            CustomerPojo c;
            c.name = text(o.custName);
            c.phoneNo = text(o.custPhone);
            c.email = text(o.custEmail);
            c.address = text(o.custAddress);
            c.taxId = text(o.custTaxId);
            c.birthDate = text(o.custBirthDate);
            fillWith = c;
            searchPrefill = text(o.custPhone);
        } else {
            getInfo();
        }
    } else {
        // The controllers exist since the initializer list, so they can take text before
        // buildForm() attaches fields to them.
        m_tax->setText(rec::textFormOrWhenNull(*m_args.gstData, "gstNo", QString()));
        m_name->setText(rec::textFormOrWhenNull(*m_args.gstData, "legal_name", QString()));
    }

    // The context is put together after the branches above because getInfo() may have set
    // m_addCustPh, which it copies.
    customerForm::CheckoutContext ctx;
    ctx.deliveryOrder = PlaceOrderGlobals::deliveryOrderMode;
    ctx.partPaid = m_args.partPaid;
    ctx.packInCart = m_args.packInCart;
    ctx.travellon = OutletHelper().checktarvellon();
    ctx.addCustPh = m_addCustPh;
    ctx.customFieldsInUse = false; // read at the completion, from the inputs
    // The delivery type is compared with the translated word, so it has to arrive as the label in
    // the current language. An empty type never counts as home delivery.
    ctx.homeDelivery = !m_args.deliveryType.isEmpty() && m_args.deliveryType == trevko::tr(QStringLiteral("delivery"));
    ctx.payModeName = m_args.payModeName;
    m_context = ctx;
    m_needs = customerForm::checkoutNeeds(ctx);

    // The order matters: setCustData() ends in redraw(), which uses the birth field and the change
    // button without a null test, and the search box can take its text only once it exists.
    buildForm();
    if (fillWith) setCustData(*fillWith);
    if (m_searchBox && !searchPrefill.isEmpty()) m_searchBox->setText(searchPrefill);
    redraw();
}

// Reads the last customer number, offered by the search box, and the setting that goes into the
// checkout context, so it has to run before both are built.
void CustomerDialog::getInfo()
{
    m_lastCustNo = KeyConst::retriveString(QStringLiteral("last_custno"));
    m_addCustPh = KeyConst::retriveVal(QStringLiteral("add_custph"));
}

void CustomerDialog::buildForm()
{
    column()->addWidget(
        AlertDialogStyle::title(this, trevko::tr(QStringLiteral("customer_details")), QStringLiteral("person_add")));
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("form"));
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 4, 0);
    form->setSpacing(12);

    // With a customer or tax details passed in there is nobody to look for. The search box is then
    // not created, which is why its other uses test the pointer.
    if (!m_args.cust && !m_args.gstData) {
        const std::optional<QString> last =
            m_lastCustNo.isEmpty() ? std::nullopt : std::optional<QString>(m_lastCustNo);
        m_searchBox = new TrevkoAutoComplete(&localSuggestions, m_search, [this] { search(); }, {}, last,
                                             trevko::tr(QStringLiteral("search_by_contact_number")), m_form);
        m_searchBox->setObjectName(QStringLiteral("search"));
        form->addWidget(m_searchBox);
    }

    // A customer passed in by the caller keeps name and phone read-only; the remaining details can
    // still be edited.
    const bool fixed = m_args.cust.has_value();
    const customerForm::CheckoutNeeds needs = m_needs;
    TextFieldOpts nameOpts;
    nameOpts.isReadOnly = fixed;
    nameOpts.textInputType = KeyboardKind::Name;
    // The validator holds its own copy of the needs, which do not change while the dialog is open.
    // The phone rule below differs because it depends on the inputs.
    nameOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_name"), [needs] { return needs.name; });
    TextFieldOpts phoneOpts;
    phoneOpts.isReadOnly = fixed;
    phoneOpts.textInputType = KeyboardKind::Phone;
    phoneOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_phone"), [this] {
        // Whether custom fields are in use is known only from what has been entered, so the needs
        // are worked out again at each validation. Filling in a custom field can thus make the
        // phone required after the form was built.
        customerForm::CheckoutContext ctx = m_context;
        ctx.customFieldsInUse = customerForm::customFieldsInUse(m_fields);
        return customerForm::checkoutNeeds(ctx).phone;
    });
    auto *names = customerui::pair(customerui::field(QStringLiteral("txt_name"), QStringLiteral("name"), m_name, nameOpts),
                                   customerui::field(QStringLiteral("txt_phone"), QStringLiteral("phone"), m_phone, phoneOpts));
    // The side-by-side rows are remembered so that fitToWindow() can switch their direction with
    // the window's orientation.
    m_pairs << names;
    form->addLayout(names);

    // The choice is offered only when advanced loyalty is on and points are not already earned on
    // all orders.
    if (!m_earnAll && m_advLoyalty) {
        m_loyaltyChip = new ItemMasterChip(QStringLiteral("Earn Loyalty Points"), m_applyLoyalty, [this] {
            m_applyLoyalty = !m_applyLoyalty;
            // The tap changes m_applyLoyalty alone; redraw() then brings the chip in line with it.
            redraw();
        }, m_form);
        m_loyaltyChip->setObjectName(QStringLiteral("earnLoyalty"));
        form->addWidget(m_loyaltyChip, 0, Qt::AlignLeading);
    }

    auto *dates = customerui::birthAndEmail(m_birthField, m_email, [this] { pickBirthDate(); });
    m_pairs << dates;
    form->addLayout(dates);

    TextFieldOpts addressOpts;
    addressOpts.textInputType = KeyboardKind::Multiline;
    addressOpts.minLine = 1;
    addressOpts.maxLine = 5;
    addressOpts.validatorFun =
        customerui::requiredText(QStringLiteral("empty_address"), [needs] { return needs.address; });
    auto *addressRow = new QHBoxLayout;
    addressRow->setSpacing(10);
    addressRow->addWidget(customerui::field(QStringLiteral("txt_address"), QStringLiteral("address"), m_address, addressOpts), 1);
    m_changeAddress = new QPushButton(trevko::icon(QStringLiteral("swap_horiz"), 20, trevko::baseColor()),
                                      trevko::tr(QStringLiteral("txt_change")), m_form);
    m_changeAddress->setObjectName(QStringLiteral("changeAddress"));
    m_changeAddress->setCursor(Qt::PointingHandCursor);
    m_changeAddress->setAutoDefault(false);
    m_changeAddress->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    connect(m_changeAddress, &QPushButton::clicked, this, [this] { changeAddress(); });
    addressRow->addWidget(m_changeAddress, 0, Qt::AlignBottom);
    form->addLayout(addressRow);

    if (m_args.gstData) {
        auto *banner = new QLabel(m_form);
        banner->setObjectName(QStringLiteral("gstBanner"));
        banner->setTextFormat(Qt::PlainText);
        banner->setText(QStringLiteral("State: ") +
                        rec::textFormOrWhenNull(*m_args.gstData, "place_of_supply", QString()));
        banner->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px; padding: 8px;"
                                             " font-size: 14px; font-weight: 600; }")
                                  .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08)),
                                       trevko::css(trevko::baseColor())));
        auto *bannerRow = new QHBoxLayout;
        auto *pin = new QLabel(m_form);
        pin->setPixmap(trevko::iconPixmap(QStringLiteral("location_on"), 20, trevko::baseColor()));
        bannerRow->addWidget(pin);
        bannerRow->addWidget(banner, 1);
        form->addLayout(bannerRow);
    }

    TextFieldOpts taxOpts;
    // The tax number comes from the tax details when these are given, and cannot be edited then.
    taxOpts.isReadOnly = m_args.gstData.has_value();
    form->addWidget(customerui::field(QStringLiteral("tax_no"), QStringLiteral("taxNo"), m_tax, taxOpts));

    if (!m_fields.empty()) {
        // The host works on m_fields through a pointer, so what is typed there is what the phone
        // rule and complete() read.
        m_custom = new customerui::CustomFieldsHost(CustomField::Style::checkout, &m_fields, m_form);
        form->addWidget(m_custom);
    }

    TextFieldOpts noteOpts;
    noteOpts.textInputType = KeyboardKind::Multiline;
    noteOpts.minLine = 1;
    noteOpts.maxLine = 5;
    noteOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_note"), [needs] { return needs.note; });
    form->addWidget(customerui::field(QStringLiteral("txt_note"), QStringLiteral("note"), m_note, noteOpts));
    form->addStretch(1);
    m_scroll = customerui::formScroll(m_form, this);
    column()->addWidget(m_scroll, 1);

    QPushButton *done =
        ItemMasterTheme::saveBtn(trevko::tr(QStringLiteral("complete_checkout")).toUpper(), [this] { complete(); }, this);
    done->setObjectName(QStringLiteral("complete"));
    column()->addWidget(done);
}

void CustomerDialog::redraw()
{
    if (m_loyaltyChip) m_loyaltyChip->setSelectedChip(m_applyLoyalty);
    m_birthField->setText(customerui::birthText(m_birth));
    // The change button needs a selected customer with at least one stored address; an address
    // that was only typed does not bring it up.
    const bool addresses = m_selected && m_selected->addressJson && !m_selected->addressJson->empty();
    m_changeAddress->setVisible(addresses);
}

void CustomerDialog::fitToWindow(const QWidget *window)
{
    // In portrait the dialog takes the full screen width and the paired fields follow the
    // orientation; in landscape the width may vary between two limits.
    const bool portrait = customerui::isPortrait(window);
    if (portrait) {
        setFixedWidth(trevko::screenSize(window).width());
    } else {
        setMinimumWidth(int(DimenHelper::contextBoxWidth(window)));
        setMaximumWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("max"))));
    }
    for (QBoxLayout *p : m_pairs) customerui::setPortrait(p, portrait);
    // On a screen 1000 high the dialog may reach 920, and the scroll area is fitted with 760,
    // which leaves 160 for what lies outside it.
    const int maxH = int(trevko::screenSize(window).height() * 0.92);
    setMaximumHeight(maxH);
    customerui::fitScroll(m_scroll, maxH - 160);
}

// Needs a built form. The custom fields are redrawn separately because their inputs are not text
// controllers of this dialog, and the customer is also passed to storeCust(). Callers set
// m_selected beforehand, since redraw() reads it for the change button.
void CustomerDialog::setCustData(const CustomerPojo &c)
{
    m_fill.fill(c);
    if (m_custom) m_custom->redraw();
    customerForm::storeCust(c);
    redraw();
}

QCoro::Task<void> CustomerDialog::search()
{
    // The typed text is copied to the phone or name field before the server answers: "98 765" goes
    // to the phone, "Anna" to the name. If nobody is found, the cashier need not type it again.
    const QString typed = m_search->text();
    if (typed.isEmpty()) {
        customerui::toast(this, trevko::tr(QStringLiteral("empty_search")));
        co_return;
    }
    dropFocus();
    (customerForm::hasDigit(typed) ? m_phone : m_name)->setText(typed);
    co_await searchCust(typed);
}

QCoro::Task<void> CustomerDialog::searchCust(QString typed)
{
    QPointer<CustomerDialog> self(this);
    // The ticket is taken before the wait. If a second search starts meanwhile, the first one is
    // no longer the latest and its late answer is dropped instead of replacing the newer customer.
    const int ticket = m_searches.begin();
    std::vector<CustomerPojo> found = co_await authenticationAPI::searchCustomer(this, typed);
    if (!self || !m_searches.isLatest(ticket)) co_return;
    if (found.empty()) {
        // Nobody: the searched text stays for a new customer's details, and
        // nothing of the customer shown before goes with it.
        m_selected.reset();
        m_fill.nobodyFound(typed);
        if (m_custom) m_custom->redraw();
        redraw();
    } else if (found.size() == 1) {
        // A single match is taken without asking. m_selected is set first so that the redraw
        // inside setCustData() shows the change button for the right customer.
        m_selected = found.front();
        setCustData(found.front());
    } else if (found.size() > 1) {
        const std::optional<CustomerPojo> picked = co_await CustomerListDialog::open(this, std::move(found));
        // Closing the list without a pick leaves the form and the selected customer as they were.
        if (!self || !picked) co_return;
        m_selected = picked;
        setCustData(*picked);
        if (m_searchBox) m_searchBox->setText(QString());
    }
}

QCoro::Task<void> CustomerDialog::changeAddress()
{
    // Also guards the dereferences below, as the method does not rely on the button being hidden.
    if (!m_selected || !m_selected->addressJson || m_selected->addressJson->empty()) co_return;
    QPointer<CustomerDialog> self(this);
    dropFocus();
    // The sheet gets its own copy of the addresses, so it does not depend on m_selected staying
    // the same while it is open.
    const std::optional<QString> chosen = co_await AddressListDialog::open(this, *m_selected->addressJson);
    if (!self || !chosen) co_return;
    // Only the text in the form changes; the stored addresses of the selected customer are left
    // alone.
    m_address->setText(*chosen);
}

QCoro::Task<void> CustomerDialog::pickBirthDate()
{
    QPointer<CustomerDialog> self(this);
    const std::optional<QDate> picked = co_await CustomField::selectBirthDate(this, m_birth);
    // A cancelled picker keeps the date that was set before.
    if (!self || !picked) co_return;
    m_birth = picked;
    redraw();
}

QCoro::Task<void> CustomerDialog::complete()
{
    QPointer<CustomerDialog> self(this);
    // The required fields are checked first, at no cost, and the phone check, which has to be
    // awaited, runs only on a form that passed.
    if (!trevkoForm::validate(m_form)) co_return;
    const bool phoneOk = co_await trevkoValidator::validIndiaPhone(m_phone->text());
    // The dialog may have been closed during the phone check, so this test comes before any use of
    // its members.
    if (!self) co_return;
    if (!phoneOk) {
        customerui::toast(this, trevko::tr(QStringLiteral("incorrect_phone")));
        co_return;
    }
    const QString comment = m_note->text();
    dropFocus();
    CustomerPojo c;
    c.name = m_name->text();
    c.phoneNo = m_phone->text();
    c.email = m_email->text();
    c.address = m_address->text();
    c.taxId = m_tax->text();
    // The date travels as text with the year first: 5 March 1990 becomes "1990-03-05". Without a
    // date the record's birth date is left unset.
    if (m_birth) c.birthDate = m_birth->toString(QStringLiteral("yyyy-MM-dd"));
    // Collecting returns both the values and the names of required fields left empty. Any missing
    // name stops the checkout here with a message, and the dialog stays open with its inputs
    // intact.
    customerForm::Collected values = CustomField::collect(m_fields);
    if (!values.missing.isEmpty()) {
        customerui::toast(this, customerForm::missingMessage(values.missing));
        co_return;
    }
    c.customerCustomFields = std::move(values.fields);
    QVariantMap result;
    // These three keys and their types are what answerOf() reads back, so the two methods have to
    // change together.
    result.insert(QStringLiteral("cust"), QVariant::fromValue(c));
    result.insert(QStringLiteral("comment"), comment);
    result.insert(QStringLiteral("applyLoyalty"), m_applyLoyalty);
    trevkoNav::closeDialog(this, QVariant(result));
}

std::optional<CustomerDialog::Answer> CustomerDialog::answerOf(const std::optional<QVariant> &r)
{
    if (!r || r->typeId() != QMetaType::QVariantMap) return std::nullopt;
    const QVariantMap m = r->toMap();
    const QVariant cust = m.value(QStringLiteral("cust"));
    // A map without the "cust" key yields an invalid value, whose type differs too, so it is
    // refused here rather than read as an empty customer.
    if (cust.metaType() != QMetaType::fromType<CustomerPojo>()) return std::nullopt;
    Answer a;
    a.cust = cust.value<CustomerPojo>();
    a.comment = m.value(QStringLiteral("comment")).toString();
    a.applyLoyalty = m.value(QStringLiteral("applyLoyalty")).toBool();
    return a;
}

QCoro::Task<std::optional<CustomerDialog::Answer>> CustomerDialog::open(QWidget *context, Args args)
{
    auto *dlg = new CustomerDialog(std::move(args));
    // The coroutine rests here until the dialog closes; a dialog closed without completing comes
    // out of answerOf() as nullopt.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    co_return answerOf(r);
}

namespace {

// The payment dialog's customer step.
const bool kInstalled = paymentdialogs::install([](paymentdialogs::Openers &o) {
    // Registered at program start, this opener translates between the payment dialog's argument
    // and answer types and the ones used here, so that dialog does not depend on this class.
    o.customer = [](QWidget *ctx, paymentdialogs::CustomerArgs a)
        -> QCoro::Task<std::optional<paymentdialogs::CustomerAnswer>> {
        CustomerDialog::Args args;
        args.partPaid = a.partPayment;
        args.packInCart = a.isPackExist;
        args.deliveryType = a.deliveryType;
        args.payModeName = a.modeName;
        args.cust = a.customer;
        args.gstData = a.gstDetail;
        const std::optional<CustomerDialog::Answer> r = co_await CustomerDialog::open(ctx, std::move(args));
        // No answer is passed on as no answer, so the payment step can tell a closed dialog from a
        // completed one with empty fields.
        if (!r) co_return std::nullopt;
        paymentdialogs::CustomerAnswer answer;
        answer.cust = r->cust;
        answer.comment = r->comment;
        answer.applyLoyalty = r->applyLoyalty;
        co_return answer;
    };
});

} // namespace
