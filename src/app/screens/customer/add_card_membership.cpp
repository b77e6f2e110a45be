/*
 * Lets staff give a membership card to a new or an existing customer through one form. redraw()
 * rebuilds the widgets from the members, while the typed text lives in controllers owned by the
 * screen and so outlasts a rebuild. A record in m_chosen locks the personal fields and makes
 * submit() take addCard(); without one it takes addCust(). m_busy is up during the customer search
 * and the two add requests and keeps search() and submit() from starting meanwhile. Code that goes
 * on after a co_await first checks a QPointer, since the screen may have been closed.
 */
#include "screens/customer/add_card_membership.h"

#include "apis/api_response.h"
#include "apis/authentication_api.h"
#include "database/db_cust_fields.h"
#include "database/key_const.h"
#include "helper/app_const.h"
#include "rules/customer_form.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/custom_field.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/trevko_validator.h"
#include "ui/customer/customer_form_widgets.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/common/clear_layout.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// The constant exists for its initialiser: running the lambda registers the route as a side
// effect, and the value itself is not read here.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("AddCardMembership"), [](const RouteTarget &t) {
        // The values are positional, customer first and flag second. any_cast wants the exact
        // type: slot 0 must hold a std::optional<CustomerPojo>, and a bare CustomerPojo there
        // would throw std::bad_any_cast.
        return std::make_unique<AddCardMembership>(std::any_cast<std::optional<CustomerPojo>>(t.values.at(0)),
                                                   std::any_cast<bool>(t.values.at(1)));
    });
    return true;
}();

QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

void discard(QWidget *w) { trevko::discardWidget(w); }

void dropFocus()
{
    // focusWidget() is null when no widget of the application has the focus, hence the test.
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
}

} // namespace

// The controllers are children of the screen and are made before the body runs, because both the
// connection below and the first redraw() use them.
AddCardMembership::AddCardMembership(std::optional<CustomerPojo> customer, bool returnPhone, QWidget *parent)
    : QWidget(parent), m_returnPhone(returnPhone), m_search(new TextController({}, this)),
      m_name(new TextController({}, this)), m_phone(new TextController({}, this)), m_email(new TextController({}, this)),
      m_address(new TextController({}, this)), m_card(new TextController({}, this))
{
    setObjectName(QStringLiteral("AddCardMembership"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The card number follows the phone while the chip is on.
    connect(m_phone, &TextController::textChanged, this, [this](const QString &t) {
        if (m_samePhone) m_card->setText(t);
    });
    // Must come before the first redraw(), which reads the title settings and m_fields.
    getData();
    if (customer) {
        // Set before setCustData(), which ends in redraw(); that is where m_chosen decides whether
        // the fields are locked.
        m_chosen = customer;
        setCustData(*customer);
    } else {
        redraw();
    }
}

// Runs once, from the constructor, so an open screen keeps the settings and field definitions it
// started with.
void AddCardMembership::getData()
{
    m_cardSwitch = KeyConst::retriveString(QStringLiteral("cust_card_membership"));
    m_walletName = KeyConst::retriveString(QStringLiteral("wallet_name"));
    // If the read throws, m_fields stays empty and redraw() leaves out the custom field block; the
    // rest of the form still works.
    try {
        m_fields = DBCustFields::getList();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("custom fields unreadable: ") + QString::fromUtf8(e.what()));
    }
}

// Only the exact text "true" gives the card title; any other value, an empty one included, gives
// the wallet's name.
QString AddCardMembership::title() const
{
    return m_cardSwitch == QLatin1String("true") ? tx("item_add_new_membership_card") : m_walletName;
}

void AddCardMembership::toast(const QString &text) { ApiResponse().showMsg(this, text); }

void AddCardMembership::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Rebuilds only when the orientation flips. redraw() stores the new orientation, so further
    // resizes within it cost nothing.
    if (customerui::isPortrait(this) != m_portrait) redraw();
}

// Discards the bar and the body and builds both anew. State that has to survive belongs in a
// member or a controller, not in a widget made here.
void AddCardMembership::redraw()
{
    m_portrait = customerui::isPortrait(this);
    discard(m_bar);
    discard(m_body);
    m_bar = orderWidgets::appBar(this, title());
    m_root->addWidget(m_bar);

    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("cardBody"));
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = body;
    m_root->addWidget(body, 1);

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("cardForm"));
    m_form = form;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    // The callbacks capture this guarded pointer, so one that fires after the screen is deleted
    // does nothing.
    QPointer<AddCardMembership> self(this);

    auto *box = new TrevkoSearch(m_search, {.searchClick = [self] {
                                                if (self) self->search();
                                            }},
                                 form);
    box->setObjectName(QStringLiteral("search"));
    col->addWidget(box);

    // addCard() sends only the customer's id and the card number, so changes to an existing
    // customer's personal fields would be lost; they are read-only instead.
    const bool locked = m_chosen.has_value();
    TextFieldOpts nameOpts;
    nameOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_name"));
    nameOpts.textInputType = KeyboardKind::Name;
    nameOpts.isReadOnly = locked;
    col->addWidget(customerui::field(QStringLiteral("txt_name"), QStringLiteral("name"), m_name, nameOpts));
    TextFieldOpts phoneOpts;
    phoneOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_phone"));
    phoneOpts.textInputType = KeyboardKind::Phone;
    phoneOpts.isReadOnly = locked;
    col->addWidget(customerui::field(QStringLiteral("txt_phone_number"), QStringLiteral("phone"), m_phone, phoneOpts));
    TextFieldOpts birthOpts;
    // The date is never typed. The field has no controller and shows a snapshot of m_birth, so a
    // new date appears only after another redraw(). For a locked customer no click handler is set.
    birthOpts.isReadOnly = true;
    birthOpts.val = customerui::birthText(m_birth);
    birthOpts.suffix = QStringLiteral("calendar_today");
    if (!locked)
        birthOpts.onClick = [self] {
            if (self) self->selectDate();
        };
    col->addWidget(customerui::field(QStringLiteral("birth_date"), QStringLiteral("birthDate"), nullptr, birthOpts));
    TextFieldOpts mailOpts;
    mailOpts.textInputType = KeyboardKind::Email;
    mailOpts.isReadOnly = locked;
    col->addWidget(customerui::field(QStringLiteral("txt_email"), QStringLiteral("email"), m_email, mailOpts));
    TextFieldOpts addressOpts;
    addressOpts.isReadOnly = locked;
    col->addWidget(customerui::field(QStringLiteral("address"), QStringLiteral("address"), m_address, addressOpts));

    auto *scanBtn = new QToolButton;
    scanBtn->setObjectName(QStringLiteral("scanCard"));
    scanBtn->setIcon(trevko::icon(QStringLiteral("qr_code_scanner"), 22, trevko::baseColor()));
    scanBtn->setAutoRaise(true);
    connect(scanBtn, &QToolButton::clicked, this, [self] {
        if (self) self->scan();
    });
    TextFieldOpts cardOpts;
    cardOpts.validatorFun = customerui::requiredText(QStringLiteral("empty_card_number"));
    cardOpts.suffixWidget = scanBtn;
    col->addWidget(customerui::field(QStringLiteral("card_number"), QStringLiteral("cardNumber"), m_card, cardOpts));

    auto *chip = new ItemMasterChip(tx("cardno_same_phone"), m_samePhone, [self] {
        if (self) self->toggleSamePhone();
    }, form);
    chip->setObjectName(QStringLiteral("samePhone"));
    col->addWidget(chip, 0, Qt::AlignLeft);

    if (!m_fields.empty()) {
        // The host gets the address of m_fields, not a copy, so the vector must outlive it; as a
        // member of the screen that holds the host, it does.
        auto *custom = new customerui::CustomFieldsHost(CustomField::Style::card, &m_fields, form);
        col->addWidget(custom);
    }
    QPushButton *submitBtn = ItemMasterTheme::saveBtn(tx("btn_submit"), [self] {
        if (self) self->submit();
    }, form);
    submitBtn->setObjectName(QStringLiteral("submit"));
    col->addWidget(submitBtn);
    col->addStretch(1);

    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("cardScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A fixed-width column in landscape, the whole width in portrait.
    auto *holder = new ItemMasterDialogBody(form);
    scroll->setWidget(holder);
    holder->fitTo(this);
    outer->addWidget(scroll, 1);
}

// Switching on copies the phone at once, because the textChanged handler only sees later edits.
// Switching off leaves the card number as it stands: with phone 5550001 copied, a later edit to
// 5550002 keeps card 5550001.
void AddCardMembership::toggleSamePhone()
{
    m_samePhone = !m_samePhone;
    if (m_samePhone) m_card->setText(m_phone->text());
    // The chip is updated in place, without a rebuild. m_form is a QPointer and is null when no
    // form exists.
    if (m_form)
        if (auto *chip = m_form->findChild<ItemMasterChip *>(QStringLiteral("samePhone"))) chip->setSelectedChip(m_samePhone);
}

QCoro::Task<void> AddCardMembership::search()
{
    const QString text = m_search->text();
    if (text.isEmpty() || m_busy) co_return;
    dropFocus();
    m_chosen.reset();
    // The old customer's data goes before the request is sent, so a search that finds nobody
    // leaves an unlocked form for a new customer, with the searched text already in the phone or
    // the name field. resetCtrl() does not touch m_search, so the text also stays in the search
    // box.
    resetCtrl();
    (customerForm::hasDigit(text) ? m_phone : m_name)->setText(text);
    redraw();
    co_await searchCust(text);
}

// One hit is taken without asking, several open a list to pick from, and none leaves the form as
// search() prepared it.
QCoro::Task<void> AddCardMembership::searchCust(QString text)
{
    QPointer<AddCardMembership> self(this);
    m_busy = true;
    std::vector<CustomerPojo> found = co_await authenticationAPI::searchCustomer(this, text);
    if (!self) co_return;
    m_busy = false;
    if (found.size() == 1) {
        m_chosen = found.front();
        setCustData(found.front());
    } else if (found.size() > 1) {
        // The list is moved into the dialog, so found must not be read after this call. Closing
        // the dialog without a choice changes nothing.
        const std::optional<CustomerPojo> picked = co_await CustomerListDialog::open(this, std::move(found));
        if (!self || !picked) co_return;
        m_chosen = picked;
        setCustData(*picked);
    }
}

// Copies a record into the form, with absent values shown as empty text. It does not set m_chosen;
// callers do that first because of the redraw() at the end.
void AddCardMembership::setCustData(const CustomerPojo &c)
{
    m_name->setText(c.name.value_or(QString()));
    m_phone->setText(c.phoneNo.value_or(QString()));
    m_email->setText(c.email.value_or(QString()));
    m_birth.reset();
    const QString birth = c.birthDate.value_or(QString());
    // The date may be missing or be the word "null". Only a real calendar date is kept:
    // "1990-02-28" is stored, while "1990-02-30" fails isValid() and leaves m_birth empty.
    if (!birth.isEmpty() && birth != QLatin1String("null")) {
        const QDate d = QDate::fromString(birth, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) m_birth = d;
    }
    // The first entry of the address list wins; the plain address is used only when the list is
    // absent or empty.
    if (c.addressJson && !c.addressJson->empty()) m_address->setText(c.addressJson->front().addressText());
    else m_address->setText(c.address.value_or(QString()));
    CustomField::fill(m_fields, c.customerCustomFields);
    redraw();
}

QCoro::Task<void> AddCardMembership::submit()
{
    if (m_busy || !m_form) co_return;
    QPointer<AddCardMembership> self(this);
    // The check of the form's fields comes first, so the awaited phone check runs only for a form
    // that passed it.
    if (!trevkoForm::validate(m_form)) co_return;
    const bool phoneOk = co_await trevkoValidator::validIndiaPhone(m_phone->text());
    if (!self) co_return;
    if (!phoneOk) {
        toast(tx("incorrect_phone"));
        co_return;
    }
    dropFocus();
    if (m_chosen) co_await addCard();
    else co_await addCust();
}

QCoro::Task<void> AddCardMembership::addCust()
{
    QPointer<AddCardMembership> self(this);
    CustomerPojo c;
    c.name = m_name->text();
    c.phoneNo = m_phone->text();
    c.email = m_email->text();
    c.address = m_address->text();
    if (m_birth) c.birthDate = m_birth->toString(QStringLiteral("yyyy-MM-dd"));
    customerForm::Collected values = CustomField::collect(m_fields);
    // Stops before m_busy is raised, so the user can fill in the missing fields and submit again.
    if (!values.missing.isEmpty()) {
        toast(customerForm::missingMessage(values.missing));
        co_return;
    }
    c.customerCustomFields = std::move(values.fields);
    // Copied before the wait, since the fields can change while the request runs; the screen must
    // hand back the phone that was sent.
    const QString phone = m_phone->text();
    const QString card = m_card->text();
    m_busy = true;
    // An earlier add whose answer was lost may have created the customer.
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<recordAdd::Sent> adding =
        recordAdd::add(this, recordAdd::customerKey(phone), recordAdd::customerByPhone(phone),
                       QStringLiteral("customer"), [c, card, this] { return authenticationAPI::addCustomer(this, c, card); });
    const recordAdd::Sent sent = co_await std::move(adding);
    if (!self) co_return;
    m_busy = false;
    // Stop leaves the form filled in. After Add the reply must report success 1; an outcome that
    // is neither goes straight on to the success message.
    if (sent.go == recordAdd::Go::Stop) co_return;
    if (sent.go == recordAdd::Go::Add && !customerForm::successIs(sent.reply, 1)) co_return;
    m_search->clear();
    toast(tx("new_membership_card_success_msg"));
    if (m_returnPhone) {
        trevkoNav::pop(this, QVariant(phone));
        co_return;
    }
    resetCtrl();
}

QCoro::Task<void> AddCardMembership::addCard()
{
    if (!m_chosen) co_return;
    QPointer<AddCardMembership> self(this);
    // The id and the card number are copied so that the request and its key use the same values
    // throughout the wait.
    const QString id = m_chosen->id.value_or(QString());
    const QString card = m_card->text();
    m_busy = true;
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<recordAdd::Sent> adding =
        recordAdd::add(this, recordAdd::cardKey(card), recordAdd::cardOf(id, card), QStringLiteral("card"),
                       [id, card, this] { return authenticationAPI::addCustomerCard(this, id, card); });
    const recordAdd::Sent sent = co_await std::move(adding);
    if (!self) co_return;
    m_busy = false;
    if (sent.go == recordAdd::Go::Stop) co_return;
    if (sent.go == recordAdd::Go::Add && !customerForm::successIs(sent.reply, 1)) co_return;
    toast(tx("new_membership_card_success_msg"));
    m_search->clear();
    if (m_returnPhone) {
        // The phone is read here, while it is still filled; resetCtrl() below would clear it.
        trevkoNav::pop(this, QVariant(m_phone->text()));
        co_return;
    }
    resetCtrl();
}

// Empties the form for the next card but keeps the search text and the same-phone choice. Callers
// that also want the search box empty clear it themselves.
void AddCardMembership::resetCtrl()
{
    m_chosen.reset();
    for (TextController *c : {m_name, m_phone, m_email, m_address, m_card}) c->clear();
    m_birth.reset();
    for (FieldPojo &f : m_fields) {
        // The input keeps its kind: a text becomes an empty text and a list an empty list. Inputs
        // of another kind are left as they are.
        if (std::holds_alternative<QString>(f.inputState)) f.inputState = QString();
        else if (std::holds_alternative<QStringList>(f.inputState)) f.inputState = QStringList();
    }
    redraw();
}

QCoro::Task<void> AddCardMembership::selectDate()
{
    // Backs up the missing click handler for direct calls: a chosen customer's birth date is not
    // changed here.
    if (m_chosen) co_return;
    dropFocus();
    QPointer<AddCardMembership> self(this);
    const std::optional<QDate> picked = co_await CustomField::selectBirthDate(this, m_birth);
    if (!self || !picked) co_return;
    m_birth = picked;
    redraw();
}

QCoro::Task<void> AddCardMembership::scan()
{
    QPointer<AddCardMembership> self(this);
    const std::optional<QString> code = co_await customerui::scanCardNumber(this);
    if (!self || !code) co_return;
    // Replaces whatever the field held. While the same-phone chip is on, the next edit of the
    // phone replaces the scanned number again.
    m_card->setText(*code);
}
