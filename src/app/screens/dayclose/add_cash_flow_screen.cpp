/*
 * Takes one cash movement from entry to the outlet server, with cash in and cash out sharing the
 * same form and the mode choosing the differences. The constructor builds the bar and the lasting
 * input fields, then starts load(), which fetches the categories and, for cash out, the payment
 * types. redraw() is the one place that swaps the body: progress while m_reply is unset, a retry
 * dialog on code 101, otherwise the form from formUI(). The pickers change only members and then
 * call redraw(), so the form always mirrors that state. save() reads the fields, sends the entry
 * and leaves the screen on success.
 */
#include "screens/dayclose/add_cash_flow_screen.h"

#include "ui/common/unanswered_send.h"
#include "apis/api_service.h"
#include "apis/waiter_api_cash.h"
#include "database/db_payment_type.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "print/other_print_receipt.h"
#include "print/slip_print.h"
#include "rules/day_close_rules.h"
#include "screens/dayclose/dayclose_widgets.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/base_text.h"
#include "ui/common/trevko_theme.h"
#include "ui/dayclose/cash_flow_category_dialog.h"
#include "ui/dayclose/expense_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace dayCloseUi;

namespace {

// Runs during static initialisation, so the route exists before any navigation asks for it; the
// bool is there only to give the lambda an initialiser to run in.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("AddCashFlowScreen"), [](const RouteTarget &t) {
        QString mode;
        // The pointer form of any_cast yields null on another type instead of throwing, so a
        // missing or non-string argument leaves the mode empty, and cashOut() then treats the
        // screen as cash in.
        if (!t.values.empty())
            if (const auto *s = std::any_cast<QString>(&t.values[0])) mode = *s;
        return std::make_unique<AddCashFlowScreen>(mode);
    });
    return true;
}();

QColor modeColour(bool out) { return out ? ColorHelper::REDCLR() : ColorHelper::clr_complete(); }

// The entry that stands for "no category chosen". Its id "0" is also what save() falls back to, so
// an untouched selection and an empty id send the same value.
QVariantMap placeholder()
{
    QVariantMap m;
    m.insert(QStringLiteral("id"), QStringLiteral("0"));
    m.insert(QStringLiteral("category_name"), tk("select_category"));
    return m;
}

// Flattens one category object to text values, so that the id can be read as a string whether the
// server sent 7 or "7". A null becomes an invalid QVariant, which reads back as an empty string,
// and anything but an object gives an empty map.
QVariantMap toMap(const Json &o)
{
    QVariantMap m;
    if (!o.is_object()) return m;
    for (auto it = o.begin(); it != o.end(); ++it)
        m.insert(qs(it.key()), it->is_null() ? QVariant() : QVariant(rec::textForm(*it)));
    return m;
}

} // namespace

AddCashFlowScreen::AddCashFlowScreen(QString mode, QWidget *parent) : QWidget(parent), m_mode(std::move(mode))
{
    setObjectName(QStringLiteral("AddCashFlowScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    QPointer<AddCashFlowScreen> self(this);
    auto *drawer = new QPushButton(trevko::icon(QStringLiteral("lock_open"), 20, Qt::white), tk("open_cash_register"));
    drawer->setObjectName(QStringLiteral("openDrawer"));
    drawer->setCursor(Qt::PointingHandCursor);
    drawer->setStyleSheet(QStringLiteral("QPushButton { color:white; background:transparent; border:1px solid white;"
                                         " border-radius:6px; padding:4px 10px; font-weight:600; }"));
    connect(drawer, &QPushButton::clicked, this, [self] {
        if (self) self->openDrawer();
    });
    // The title: a tile with + or - and the mode's name.
    const bool out = cashOut();
    m_root->addWidget(appBar((out ? tk("txt_cash_out") : tk("txt_cash_in")).toUpper(),
                             out ? QStringLiteral("remove_circle") : QStringLiteral("add_circle"), this, drawer));

    // The amount, its error line and the description are created once here and not in formUI(),
    // because the form is rebuilt on each redraw() and what the user typed has to outlive it.
    m_amount = new TrevkoLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setPlaceholderText(QStringLiteral("0.00"));
    m_amount->setMinimumHeight(40);
    m_amount->setFormatters({std::make_shared<DecimalTextInputFormatter>()});
    m_amountError = label(QString(), "amountError", QStringLiteral("color:%1; font-size:12px;").arg(trevko::css(ColorHelper::REDCLR())), this);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("descriptionField"));
    m_description->setPlaceholderText(tk("description"));
    m_description->setMinimumHeight(48);
    m_description->setMaximumHeight(110);
    // Until formUI() places them they are children of the screen outside any layout, and would
    // otherwise show in its top left corner over the progress view.
    for (QWidget *w : std::initializer_list<QWidget *>{m_amount, m_amountError, m_description}) w->hide();
    redraw();
    // Lets construction finish before loading starts. With this as the context object, the timer
    // is dropped if the screen is destroyed first.
    QTimer::singleShot(10, this, [self] {
        if (self) self->load();
    });
}

// Fills the state the form is built from and may run again from the retry button, so the lists are
// refilled from scratch and the category returns to the placeholder.
QCoro::Task<void> AddCashFlowScreen::load()
{
    QPointer<AddCashFlowScreen> self(this);
    if (cashOut()) {
        // A failed read is logged and leaves the list empty, so the category request still goes
        // ahead. The form then has no payment card, and save() stops at its payment check.
        try {
            m_paymentTypes = DBPaymentType::getPaymenttype();
        } catch (const std::exception &e) {
            qWarning().noquote() << "payment types not read:" << e.what();
            m_paymentTypes.clear();
        }
        // The first payment type is preselected, so a cash out can be saved without touching the
        // chips.
        m_payment = m_paymentTypes.empty() ? std::nullopt : std::optional<PaymentMode>(m_paymentTypes.front());
    }
    m_categories.clear();
    m_categories.push_back(placeholder());
    const QString kind = cashOut() ? QStringLiteral("2") : QStringLiteral("1");
    const Json reply = co_await cuisineDishAPI::getCFCategory(this, kind);
    // The screen may have been closed while the request was out; no member may be touched after a
    // co_await until this check has passed.
    if (!self) co_return;
    // An object is a status reply and is kept for redraw() to read its code. An array is the
    // category list itself; an empty object is stored in its place because redraw() takes an unset
    // m_reply as still loading.
    if (reply.is_object()) {
        m_reply = reply;
    } else if (reply.is_array()) {
        m_reply = Json::object();
        for (const Json &c : reply) m_categories.push_back(toMap(c));
    }
    m_selected = m_categories.front();
    m_currency = currencyText();
    redraw();
}

QCoro::Task<void> AddCashFlowScreen::pickCategory()
{
    QPointer<AddCashFlowScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new CashFlowCategoryDialog(m_categories, false));
    if (!self) co_return;
    // Only a map counts as a choice, so closing the dialog without one keeps the earlier category.
    if (r && r->typeId() == QMetaType::QVariantMap) m_selected = r->toMap();
    redraw();
}

// Works as a toggle: with "1" selected, tapping "1" clears the choice, while tapping "2" moves it
// to "2". A type without an id is compared as an empty string.
void AddCashFlowScreen::tapPayment(const QString &id)
{
    if (m_payment && m_payment->id.value_or(QString()) == id) {
        m_payment.reset();
    } else {
        for (const PaymentMode &p : m_paymentTypes)
            if (p.id.value_or(QString()) == id) m_payment = p;
    }
    redraw();
}

// Checks the input, asks whether an earlier unanswered send allows this one, then posts.
// Everything sent is copied into locals before the first wait, so later edits to the fields cannot
// alter the entry under way.
QCoro::Task<void> AddCashFlowScreen::save()
{
    QPointer<AddCashFlowScreen> self(this);
    const std::optional<QString> checked = checkedAmount(m_amount->text(), m_amountError);
    if (!checked) co_return;
    const QString amount = *checked;
    const QString description = m_description->toPlainText();
    // Needed because tapPayment() can clear the preselected type. Cash in has no payment type and
    // sends an empty one.
    if (cashOut() && !m_payment) {
        toast(this, tk("empty_payment_mode"));
        co_return;
    }
    if (QWidget *f = focusWidget()) f->clearFocus();
    const QString payMode = m_payment ? m_payment->id.value_or(QString()) : QString();
    QString catId = m_selected.value(QStringLiteral("id")).toString();
    if (catId.isEmpty()) catId = QStringLiteral("0");
    const QString type = cashOut() ? QStringLiteral("dr") : QStringLiteral("cr");
    // The key includes the direction, so an unanswered cash out ("dr") is tracked apart from a
    // cash in ("cr").
    const QString key = unansweredSend::keyFor(QStringLiteral("cash_flow_entry"), type);
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the day's cash entries before sending it again.")))
        co_return;
    if (!self) co_return;
    const Json reply = co_await waiterAPI::addcashFlow(type, amount, description, payMode, catId, this);
    // Recorded before the check on self, since the outcome matters to the next attempt even if
    // this screen has gone; key and reply are locals and still valid then.
    unansweredSend::note(key, reply);
    if (!self) co_return;
    // Any other code keeps the screen open with the fields as typed, so the user can try again.
    if (api::successCode(reply) == 1) trevkoNav::pop(this);
}

QCoro::Task<void> AddCashFlowScreen::openDrawer()
{
    // The call returns a reason when the drawer did not open and nothing when it did. The reason
    // goes to the log only, and no member is used afterwards, so self needs no check.
    if (const std::optional<QString> why = co_await kickCashDrawer(this))
        qWarning().noquote() << "cash drawer not opened:" << *why;
}

QCoro::Task<void> AddCashFlowScreen::viewExpenses()
{
    co_await trevkoAlert::openAlertDialog(this, new ExpenseDialog(), true);
}

void AddCashFlowScreen::redraw()
{
    // The three fields sit inside the old body once formUI() has run, and a Qt parent deletes its
    // children, so they are named here to be kept when that body is dropped.
    dropBody(this, m_root, m_body, {m_amount, m_amountError, m_description});
    QPointer<AddCashFlowScreen> self(this);
    if (!m_reply) {
        m_body = TrevkoProgress::CustProgress();
        m_body->setObjectName(QStringLiteral("loading"));
    } else if (api::successCode(*m_reply) == 101) {
        // Retry clears m_reply first so that redraw() shows progress again, then repeats the whole
        // load.
        m_body = new NoInternetDialog([self] {
            if (!self) return;
            self->m_reply.reset();
            self->redraw();
            self->load();
        });
    } else {
        m_body = formUI();
    }
    m_root->addWidget(m_body, 1);
}

// Builds a new form from the members on each call and moves the lasting fields into it. The caller
// owns placing the returned scroll area.
QWidget *AddCashFlowScreen::formUI()
{
    QPointer<AddCashFlowScreen> self(this);
    const bool out = cashOut();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget;
    auto *oh = new QHBoxLayout(outer);
    auto *page = new QWidget(outer);
    page->setObjectName(QStringLiteral("cashFlowForm"));
    page->setMaximumWidth(560);
    oh->addWidget(page, 1, Qt::AlignTop | Qt::AlignHCenter);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    if (out) {
        auto *c = card("expenseLinkCard", page);
        auto *h = new QHBoxLayout(c);
        h->addStretch(1);
        auto *link = new QPushButton(trevko::icon(QStringLiteral("receipt_long"), 18, ColorHelper::REDCLR()),
                                     tk("view_todays_expense"), c);
        link->setObjectName(QStringLiteral("viewExpenses"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        link->setStyleSheet(QStringLiteral("QPushButton { color:%1; border:none; font-weight:700; }").arg(trevko::css(ColorHelper::REDCLR())));
        connect(link, &QPushButton::clicked, this, [self] {
            if (self) self->viewExpenses();
        });
        h->addWidget(link);
        col->addWidget(c);
    }
    auto *details = card("detailsCard", page);
    auto *dl = new QVBoxLayout(details);
    dl->setContentsMargins(14, 12, 14, 12);
    dl->setSpacing(6);
    dl->addWidget(label(tk("please_enter_details"), "detailsTitle", QStringLiteral("font-weight:800; color:%1;").arg(trevko::css(trevko::onTheme(trevko::baseColor()))), details));
    dl->addWidget(label(tk("txt_category"), "categoryLabel", {}, details));
    const QString name = m_selected.value(QStringLiteral("category_name")).toString();
    auto *category = new QPushButton(trevko::icon(QStringLiteral("category"), 18, trevko::baseColor()),
                                     name.isEmpty() ? tk("txt_category") : name, details);
    category->setObjectName(QStringLiteral("categoryField"));
    category->setCursor(Qt::PointingHandCursor);
    category->setMinimumHeight(40);
    category->setStyleSheet(QStringLiteral("QPushButton { text-align:left; border:1px solid #b0b0b0; border-radius:6px; padding:0 10px; }"));
    connect(category, &QPushButton::clicked, this, [self] {
        if (self) self->pickCategory();
    });
    dl->addWidget(category);
    // The currency is added only when there is one: " $ " is trimmed and gives the amount text
    // followed by " ($)", while blank text gives no empty brackets.
    dl->addWidget(label(m_currency.trimmed().isEmpty() ? tk("txt_amount") : tk("txt_amount") + QStringLiteral(" (") + m_currency.trimmed() + QLatin1Char(')'),
                        "amountLabel", {}, details));
    // setParent() hides a widget, so each field has to be shown again after the move.
    m_amount->setParent(details);
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { border:1px solid #b0b0b0; border-radius:6px; padding:0 8px; font-size:15px; }"));
    m_amount->show();
    dl->addWidget(m_amount);
    m_amountError->setParent(details);
    // Shown only while it holds a message, so an error from a rejected amount survives a redraw
    // and an empty line takes no space.
    m_amountError->setVisible(!m_amountError->text().isEmpty());
    dl->addWidget(m_amountError);
    dl->addWidget(label(tk("description"), "descriptionLabel", {}, details));
    m_description->setParent(details);
    m_description->show();
    dl->addWidget(m_description);
    col->addWidget(details);
    if (out && !m_paymentTypes.empty()) {
        auto *pc = card("paymentCard", page);
        auto *pl = new QVBoxLayout(pc);
        pl->setContentsMargins(14, 12, 14, 12);
        pl->addWidget(label(tk("txt_payment_method"), "paymentTitle", QStringLiteral("font-weight:800; color:%1;").arg(trevko::css(trevko::onTheme(trevko::baseColor()))), pc));
        auto *chips = new QWidget(pc);
        auto *ch = new QHBoxLayout(chips);
        ch->setContentsMargins(0, 0, 0, 0);
        for (const PaymentMode &p : m_paymentTypes) {
            const QString id = p.id.value_or(QString());
            // The selected look is fixed when the chip is built, which is why tapPayment() ends in
            // a redraw().
            const bool on = m_payment && m_payment->id.value_or(QString()) == id;
            auto *chip = new QPushButton(p.type.value_or(QString()), chips);
            chip->setObjectName(QStringLiteral("paymentChip"));
            chip->setCheckable(true);
            chip->setChecked(on);
            chip->setProperty("paymentId", id);
            chip->setCursor(Qt::PointingHandCursor);
            chip->setStyleSheet(on ? QStringLiteral("QPushButton { background:%1; color:white; border-radius:14px; padding:6px 14px; font-weight:700; }").arg(trevko::css(trevko::baseColor()))
                                   : QStringLiteral("QPushButton { background:%1; border-radius:14px; padding:6px 14px; }")
                                         .arg(trevko::css(dayCloseUi::quietFill())));
            // The id is captured by value because the click comes long after this loop's locals
            // are gone.
            connect(chip, &QPushButton::clicked, this, [self, id] {
                if (self) self->tapPayment(id);
            });
            ch->addWidget(chip);
        }
        ch->addStretch(1);
        pl->addWidget(chips);
        col->addWidget(pc);
    }
    auto *saveBtn = filled(tk("txt_save"), out ? QStringLiteral("remove") : QStringLiteral("add"), "saveButton", modeColour(out), page);
    connect(saveBtn, &QPushButton::clicked, this, [self] {
        if (self) self->save();
    });
    col->addWidget(saveBtn);
    col->addStretch(1);
    scroll->setWidget(outer);
    return scroll;
}
