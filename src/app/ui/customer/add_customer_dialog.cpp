/*
 * Collects a new customer's details in a dialog and sends them to the server. The constructor
 * builds the form around text controllers the dialog owns, fitToWindow() sizes it and turns its
 * paired rows, and open() shows it and waits for the customer it closes with. save() works in a
 * fixed order: form validators, phone rule, custom fields, then the guarded add. The dialog can be
 * gone by the time an awaited step ends, so pickBirthDate() and save() check a QPointer before
 * they touch a member again.
 */
#include "ui/customer/add_customer_dialog.h"

#include "apis/authentication_api.h"
#include "database/db_cust_fields.h"
#include "helper/app_const.h"
#include "helper/dimen_helper.h"
#include "rules/customer_form.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/trevko_validator.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/common/dialog_surface.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

AddCustomerDialog::AddCustomerDialog(const QString &searchText, QWidget *parent)
    : AlertFrame(parent), m_name(new TextController({}, this)), m_phone(new TextController({}, this)),
      m_email(new TextController({}, this)), m_address(new TextController({}, this))
{
    trevko::dialogSurface(this, QStringLiteral("AddCustomerDialog"));
    // A search text with a digit in it fills the phone, any other the name: "98250" goes to the
    // phone field, "abc" to the name field.
    if (!searchText.isEmpty()) (customerForm::hasDigit(searchText) ? m_phone : m_name)->setText(searchText);
    // A failed read is only logged: the list stays empty, the additional section is left out
    // below, and a customer can still be added.
    try {
        m_fields = DBCustFields::getList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("custom fields unreadable: ") + QString::fromUtf8(e.what()));
    }

    const QString title = trevko::tr(QStringLiteral("customer_details"));
    column()->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("person_add")));

    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("form"));
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 4, 0);
    form->setSpacing(12);

    // The header strip.
    auto *strip = new QWidget(m_form);
    strip->setObjectName(QStringLiteral("headerStrip"));
    strip->setAttribute(Qt::WA_StyledBackground);
    strip->setStyleSheet(QStringLiteral("#headerStrip { background: %1; border-radius: 6px; }")
                             .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(10, 8, 10, 8);
    auto *stripIcon = new QLabel(strip);
    stripIcon->setPixmap(trevko::iconPixmap(QStringLiteral("account_circle"), 22, trevko::baseColor()));
    stripRow->addWidget(stripIcon);
    auto *stripText = new QLabel(title, strip);
    stripText->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;")
                                 .arg(trevko::css(trevko::baseColor())));
    stripRow->addWidget(stripText, 1);
    form->addWidget(strip);

    form->addWidget(section(QStringLiteral("txt_name"), m_form));
    TextFieldOpts nameOpts;
    nameOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_name"));
    nameOpts.textInputType = KeyboardKind::Name;
    TextFieldOpts phoneOpts;
    phoneOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_phone"));
    phoneOpts.textInputType = KeyboardKind::Phone;
    auto *names = customerui::pair(customerui::field(QStringLiteral("txt_name"), QStringLiteral("name"), m_name, nameOpts),
                                   customerui::field(QStringLiteral("txt_phone"), QStringLiteral("phone"), m_phone, phoneOpts));
    // The paired rows are remembered so that fitToWindow() can switch their direction later.
    m_pairs << names;
    form->addLayout(names);

    form->addWidget(section(QStringLiteral("birth_date"), m_form));
    // The returned task is dropped here. A QCoro task starts at once and runs on without its
    // handle, so the pick still finishes.
    auto *dates = customerui::birthAndEmail(m_birthField, m_email, [this] { pickBirthDate(); });
    m_pairs << dates;
    form->addLayout(dates);

    form->addWidget(section(QStringLiteral("txt_address"), m_form));
    form->addWidget(customerui::field(QStringLiteral("txt_address"), QStringLiteral("address"), m_address));

    if (!m_fields.empty()) {
        auto *extra = new QLabel(QStringLiteral("Additional details"), m_form);
        extra->setObjectName(QStringLiteral("additionalDetails"));
        extra->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700;")
                                 .arg(trevko::css(trevko::theme().onSurface)));
        form->addWidget(extra);
        // The host gets the address of m_fields, the same list save() collects from, so that
        // member has to stay in place while the form is in use.
        m_custom = new customerui::CustomFieldsHost(CustomField::Style::add, &m_fields, m_form);
        form->addWidget(m_custom);
    }
    form->addStretch(1);
    m_scroll = customerui::formScroll(m_form, this);
    // Only the form scrolls; the title above and the save button below stay in view however many
    // custom fields there are.
    column()->addWidget(m_scroll, 1);

    auto *saveBtn = new TrevkoButton(trevko::tr(QStringLiteral("txt_save")).toUpper(), [this] { save(); },
                                     TrevkoButton::Opts{.curved = true});
    saveBtn->setObjectName(QStringLiteral("save"));
    column()->addWidget(saveBtn);
}

QWidget *AddCustomerDialog::section(const QString &key, QWidget *parent)
{
    auto *l = new QLabel(trevko::tr(key), parent);
    // Named after the untranslated key, so the object name is the same in every language.
    l->setObjectName(QStringLiteral("section_") + key);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;")
                         .arg(trevko::css(trevko::theme().smallText)));
    return l;
}

void AddCustomerDialog::fitToWindow(const QWidget *window)
{
    const int minW = int(DimenHelper::contextBoxWidth(window));
    const int maxW = int(DimenHelper::contextBoxWidth(window, QStringLiteral("max")));
    setMinimumWidth(minW);
    setMaximumWidth(maxW);
    // For a window 800 high the dialog may take 720, and the scroll area is given 550; the 170
    // held back is for what lies outside it.
    const int maxH = int(trevko::screenSize(window).height() * 0.9);
    setMaximumHeight(maxH);
    customerui::fitScroll(m_scroll, maxH - 170);
    const bool portrait = customerui::isPortrait(window);
    for (QBoxLayout *p : m_pairs) customerui::setPortrait(p, portrait);
}

QCoro::Task<void> AddCustomerDialog::pickBirthDate()
{
    QPointer<AddCustomerDialog> self(this);
    const std::optional<QDate> picked = co_await CustomField::selectBirthDate(this, m_birth);
    // A cancelled pick returns no date and keeps the one chosen before.
    if (!self || !picked) co_return;
    m_birth = picked;
    m_birthField->setText(customerui::birthText(m_birth));
}

QCoro::Task<void> AddCustomerDialog::save()
{
    // A second press while an add is awaited does nothing, so one form cannot send the same
    // customer twice at once.
    if (m_saving) co_return;
    QPointer<AddCustomerDialog> self(this);
    if (!trevkoForm::validate(m_form)) co_return;
    const bool phoneOk = co_await trevkoValidator::validIndiaPhone(m_phone->text());
    if (!self) co_return;
    if (!phoneOk) {
        customerui::toast(this, trevko::tr(QStringLiteral("incorrect_phone")));
        co_return;
    }
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    customerForm::NewCustomer typed;
    typed.name = m_name->text();
    typed.phone = m_phone->text();
    typed.email = m_email->text();
    typed.address = m_address->text();
    typed.birthDate = m_birth;
    CustomerPojo customer = customerForm::newCustomer(typed);
    customerForm::Collected values = CustomField::collect(m_fields);
    // Missing custom fields stop the save before anything is sent, and the message is built from
    // the collected list.
    if (!values.missing.isEmpty()) {
        customerui::toast(this, customerForm::missingMessage(values.missing));
        co_return;
    }
    customer.customerCustomFields = std::move(values.fields);
    // Set only after the checks have passed, so their early returns cannot leave it on and the
    // corrected form can be saved again.
    m_saving = true;
    // An earlier add whose answer was lost may have created the customer.
    const QString phone = customer.phoneNo.value_or(QString());
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<recordAdd::Sent> adding =
        recordAdd::add(this, recordAdd::customerKey(phone), recordAdd::customerByPhone(phone),
                       QStringLiteral("customer"), [customer, this] { return authenticationAPI::addCustomer(this, customer); },
                       [](const Json &held) { return customerForm::heldCustomer(held).has_value(); });
    const recordAdd::Sent sent = co_await std::move(adding);
    // This check must come before m_saving is cleared, since the flag is a member of a dialog that
    // may no longer exist.
    if (!self) co_return;
    m_saving = false;
    // The customer was found to exist already. The dialog closes with that record just as it does
    // with a new one, so the caller of open() handles both alike.
    if (sent.go == recordAdd::Go::Held) {
        // Read before it was taken as held.
        if (std::optional<CustomerPojo> held = customerForm::heldCustomer(sent.record))
            trevkoNav::closeDialog(this, QVariant::fromValue(*held));
        co_return;
    }
    // Any other outcome than an add that went ahead has no reply to read; the typed values stay in
    // the form.
    if (sent.go != recordAdd::Go::Add) co_return;
    const Json &reply = sent.reply;
    const customerForm::AddReply r = customerForm::readAddReply(reply);
    if (!r.added) {
        // A refusal stays a refusal, customer details or not.
        if (!r.message.isEmpty()) customerui::toast(this, r.message);
        co_return;
    }
    customerui::toast(this, trevko::tr(QStringLiteral("txt_add_success")));
    if (r.customer) trevkoNav::closeDialog(this, QVariant::fromValue(*r.customer));
}

QCoro::Task<std::optional<CustomerPojo>> AddCustomerDialog::open(QWidget *context, QString searchText)
{
    auto *dlg = new AddCustomerDialog(searchText);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    // The type is compared exactly, so a dialog dismissed without a value, or closed with
    // something else, gives an empty result instead of a blank customer.
    if (r && r->metaType() == QMetaType::fromType<CustomerPojo>()) co_return r->value<CustomerPojo>();
    co_return std::nullopt;
}
