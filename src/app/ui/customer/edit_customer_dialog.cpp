/*
 * Edits the customer of an existing order and sends the change to the server. The form starts with
 * the customer passed in; a search can replace it through the pick list, and m_current keeps the
 * customer last shown so that its saved addresses can be offered. m_fill moves customer data into
 * the inputs, and save() reads them back, checks them and closes with the new customer once the
 * server accepts it. Server calls and child dialogs are awaited, so each routine checks that the
 * dialog still exists before going on.
 */
#include "ui/customer/edit_customer_dialog.h"

#include "apis/authentication_api.h"
#include "apis/order_api.h"
#include "database/db_cust_fields.h"
#include "helper/app_const.h"
#include "helper/dimen_helper.h"
#include "rules/customer_form.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/trevko_validator.h"
#include "ui/customer/address_list_dialog.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/common/dialog_surface.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace {

// Takes the focus from the input being typed in before another dialog or a request takes over.
void dropFocus()
{
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
}

// A label that runs a routine when tapped.
class LinkLabel : public QLabel {
public:
    LinkLabel(const QString &text, std::function<void()> onTap, QWidget *parent)
        : QLabel(text, parent), m_tap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QLabel::mouseReleaseEvent(e);
        if (m_tap) m_tap();
    }

private:
    std::function<void()> m_tap;
};

} // namespace

// The order matters: the custom-field definitions are read before the form is built, since they
// decide whether it gets a custom column, and the customer is filled in last, when the inputs, the
// address link and m_fill are ready.
EditCustomerDialog::EditCustomerDialog(CustomerPojo cust, QString orderId, QWidget *parent)
    : AlertFrame(parent), m_current(std::move(cust)), m_orderId(std::move(orderId)),
      m_search(new TextController({}, this)), m_name(new TextController({}, this)),
      m_phone(new TextController({}, this)), m_email(new TextController({}, this)),
      m_address(new TextController({}, this)), m_tax(new TextController({}, this))
{
    trevko::dialogSurface(this, QStringLiteral("EditCustomerDialog"));
    // Definitions that cannot be read are logged and leave the list empty, so the order's customer
    // can still be edited, just without custom fields.
    try {
        m_fields = DBCustFields::getList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("custom fields unreadable: ") + QString::fromUtf8(e.what()));
    }
    column()->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("customer_details")), QStringLiteral("edit")));
    m_form = new QWidget;
    m_form->setObjectName(QStringLiteral("form"));
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 4, 0);
    form->setSpacing(12);

    auto *searchBox = new TrevkoSearch(m_search, {.hintTxt = trevko::tr(QStringLiteral("search_by_contact_number")),
                                                  .searchClick = [this] { search(); }},
                                       m_form);
    searchBox->setObjectName(QStringLiteral("search"));
    form->addWidget(searchBox);

    TextFieldOpts nameOpts;
    nameOpts.textInputType = KeyboardKind::Name;
    nameOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_name"));
    form->addWidget(customerui::field(QStringLiteral("txt_name"), QStringLiteral("name"), m_name, nameOpts));
    TextFieldOpts phoneOpts;
    phoneOpts.textInputType = KeyboardKind::Phone;
    phoneOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_phone"));
    form->addWidget(customerui::field(QStringLiteral("txt_phone"), QStringLiteral("phone"), m_phone, phoneOpts));
    TextFieldOpts mailOpts;
    mailOpts.textInputType = KeyboardKind::Email;
    form->addWidget(customerui::field(QStringLiteral("txt_email"), QStringLiteral("email"), m_email, mailOpts));
    form->addWidget(customerui::field(QStringLiteral("txt_address"), QStringLiteral("address"), m_address));
    m_selectLink = new LinkLabel(trevko::tr(QStringLiteral("btn_select")), [this] { selectAddress(); }, m_form);
    m_selectLink->setObjectName(QStringLiteral("selectAddress"));
    m_selectLink->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600; text-decoration: underline;")
                                    .arg(trevko::css(trevko::baseColor())));
    form->addWidget(m_selectLink, 0, Qt::AlignTrailing);
    form->addWidget(customerui::field(QStringLiteral("tax_no"), QStringLiteral("taxNo"), m_tax));
    if (!m_fields.empty()) {
        // The host keeps this pointer, so m_fields must remain the one vector that is filled,
        // drawn and collected.
        m_custom = new customerui::CustomFieldsHost(CustomField::Style::add, &m_fields, m_form);
        form->addWidget(m_custom);
    }
    form->addStretch(1);
    m_scroll = customerui::formScroll(m_form, this);
    column()->addWidget(m_scroll, 1);
    auto *saveBtn = new TrevkoButton(trevko::tr(QStringLiteral("complete_checkout")).toUpper(), [this] { save(); },
                                     TrevkoButton::Opts{.curved = true});
    saveBtn->setObjectName(QStringLiteral("save"));
    column()->addWidget(saveBtn);
    // This form has no birth date, so m_fill.birth stays null and a fill passes over it.
    m_fill.name = m_name;
    m_fill.phone = m_phone;
    m_fill.email = m_email;
    m_fill.address = m_address;
    m_fill.tax = m_tax;
    m_fill.custom = &m_fields;
    // The customer shown before goes too: no address of theirs to pick.
    m_fill.emptied = [this] { m_current = CustomerPojo{}; };
    // This first fill counts as a look-up result: if the very first search finds nobody, the
    // details the order came with are emptied as well.
    setCustData();
}

void EditCustomerDialog::fitToWindow(const QWidget *window)
{
    setMinimumWidth(int(DimenHelper::contextBoxWidth(window)));
    setMaximumWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("max"))));
    const int maxH = int(trevko::screenSize(window).height() * 0.92);
    setMaximumHeight(maxH);
    // On a screen 1000 high the dialog may take 920 and the form area asks for at most 750; a
    // longer form scrolls.
    customerui::fitScroll(m_scroll, maxH - 170);
}

void EditCustomerDialog::setCustData()
{
    const CustomerPojo &c = m_current;
    // Fills the inputs from m_current, so callers set that first.
    m_fill.fill(c);
    redrawCustomer();
}

void EditCustomerDialog::redrawCustomer()
{
    // A fill changes the values in m_fields behind the widgets' back; the column has to be rebuilt
    // to show them.
    if (m_custom) m_custom->redraw();
    // The link appears only for a customer with saved addresses, the same condition
    // selectAddress() checks.
    m_selectLink->setVisible(m_current.addressJson && !m_current.addressJson->empty());
}

QCoro::Task<void> EditCustomerDialog::search()
{
    const QString typed = m_search->text();
    // An empty text or a request already under way ends the search here; m_busy is shared with
    // save(), so the customer is not replaced while it is being sent.
    if (typed.isEmpty() || m_busy) co_return;
    QPointer<EditCustomerDialog> self(this);
    dropFocus();
    (customerForm::hasDigit(typed) ? m_phone : m_name)->setText(typed);
    m_busy = true;
    std::vector<CustomerPojo> found = co_await authenticationAPI::searchCustomer(this, typed);
    // The dialog may have been closed while the server answered; no member may be touched before
    // this check.
    if (!self) co_return;
    // Released before the pick list opens, as only the request itself needs the guard.
    m_busy = false;
    if (found.empty()) {
        // Nobody: the searched text stays, and nothing of the customer shown
        // before goes out with it.
        m_fill.nobodyFound(typed);
        // m_fill has by now emptied m_current if a customer was shown, so this also hides the
        // address link.
        redrawCustomer();
        co_return;
    }
    const std::optional<CustomerPojo> picked = co_await CustomerListDialog::pickOne(this, std::move(found));
    if (!self || !picked) co_return;
    // Kept before filling so that the link and selectAddress() work with the picked customer's
    // addresses, not those of the one shown before.
    m_current = *picked;
    setCustData();
}

QCoro::Task<void> EditCustomerDialog::selectAddress()
{
    if (!m_current.addressJson || m_current.addressJson->empty()) co_return;
    QPointer<EditCustomerDialog> self(this);
    dropFocus();
    const std::optional<QString> chosen = co_await AddressListDialog::open(this, *m_current.addressJson);
    if (!self || !chosen) co_return;
    // Only the text input changes; m_current keeps its list, so another address can still be
    // picked.
    m_address->setText(*chosen);
}

QCoro::Task<void> EditCustomerDialog::save()
{
    if (m_busy) co_return;
    QPointer<EditCustomerDialog> self(this);
    // Checks run from the form's own validators through the phone check to the custom fields; the
    // first one that fails ends the save with nothing sent and the typed text kept.
    if (!trevkoForm::validate(m_form)) co_return;
    const bool phoneOk = co_await trevkoValidator::validIndiaPhone(m_phone->text());
    if (!self) co_return;
    if (!phoneOk) {
        customerui::toast(this, trevko::tr(QStringLiteral("incorrect_phone")));
        co_return;
    }
    dropFocus();
    // Built from the inputs alone: what m_current holds beyond them, such as its list of saved
    // addresses, is neither sent nor returned to the caller.
    CustomerPojo c;
    c.name = m_name->text();
    c.phoneNo = m_phone->text();
    c.email = m_email->text();
    c.address = m_address->text();
    c.taxId = m_tax->text();
    customerForm::Collected values = CustomField::collect(m_fields);
    // Values for required custom fields are checked after collecting; one message names what is
    // missing.
    if (!values.missing.isEmpty()) {
        customerui::toast(this, customerForm::missingMessage(values.missing));
        co_return;
    }
    c.customerCustomFields = std::move(values.fields);
    m_busy = true;
    const Json reply = co_await orderAPI::updateOrderCustomer(m_orderId, c, this);
    if (!self) co_return;
    m_busy = false;
    // The dialog closes with the customer just sent only when the reply passes this test.
    // Otherwise it stays open with the inputs as they were, and m_busy is already clear for
    // another try.
    if (customerForm::successIs(reply, 1)) trevkoNav::closeDialog(this, QVariant::fromValue(c));
}

QCoro::Task<std::optional<CustomerPojo>> EditCustomerDialog::open(QWidget *context, CustomerPojo cust, QString orderId)
{
    auto *dlg = new EditCustomerDialog(std::move(cust), std::move(orderId));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dlg, true);
    // Only a successful save closes with a customer; leaving the dialog gives nothing, which tells
    // the caller that no change was confirmed.
    if (r && r->metaType() == QMetaType::fromType<CustomerPojo>()) co_return r->value<CustomerPojo>();
    co_return std::nullopt;
}
