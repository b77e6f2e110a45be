/*
 * Tops up a customer's wallet, refunds from it, or changes or deletes one ledger entry, depending
 * on the tag the route brings. The tag decides the title, the form's fields, the buttons and which
 * request is sent. Amount, comment and chosen payment type live in the screen, while redraw()
 * rebuilds the widgets around them. A click handler checks the form and hands over to the
 * coroutine that sends the request; m_busy keeps a second request from starting meanwhile. A
 * successful request closes the screen with an answer for the caller, and a refused one leaves it
 * open.
 */
#include "screens/customer/wallet_balance_screen.h"

#include "ui/common/unanswered_send.h"
#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/endpoint.h"
#include "apis/wallet_api.h"
#include "database/db_payment_type.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "print/other_print_receipt.h"
#include "rules/customer_form.h"
#include "rules/print_format.h"
#include "screens/orders/order_widgets.h"
#include "ui/alertDialog/delete_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/flow_layout.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/clear_layout.h"
#include "ui/common/field_rules.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

#include <exception>
#include <memory>

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("WalletBalanceScreen"), [](const RouteTarget &t) {
        const auto &v = t.values;
        // The values are read by position, and std::any_cast needs the exact type: the card
        // number, ledger entry and current balance must be stored as std::optional even when they
        // are present, as a plain QString in their place would throw.
        return std::make_unique<WalletBalanceScreen>(
            std::any_cast<QString>(v.at(0)), std::any_cast<QString>(v.at(1)), std::any_cast<CustomerPojo>(v.at(2)),
            std::any_cast<std::optional<QString>>(v.at(3)), std::any_cast<std::optional<LedgerPojo>>(v.at(4)),
            std::any_cast<std::optional<QString>>(v.at(5)));
    });
    return true;
}();

QString tx(const QString &key) { return trevko::tr(key); }
QString tx(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

void discard(QWidget *w) { trevko::discardWidget(w); }

} // namespace

// The tag is read by tagOf() and then moved into m_tagText. Members are initialised in the order
// the class declares them, so m_tag has to stay declared before m_tagText, or it would be worked
// out from a moved-from string.
WalletBalanceScreen::WalletBalanceScreen(QString tag, QString cardId, CustomerPojo cust, std::optional<QString> cardNo,
                                         std::optional<LedgerPojo> ledger, std::optional<QString> currentBal,
                                         QWidget *parent)
    : QWidget(parent), m_tag(walletRules::tagOf(tag)), m_tagText(std::move(tag)), m_cardId(std::move(cardId)),
      m_cust(std::move(cust)), m_cardNo(std::move(cardNo)), m_ledger(std::move(ledger)),
      m_currentBal(std::move(currentBal)), m_amount(new TextController({}, this)), m_comment(new TextController({}, this))
{
    setObjectName(QStringLiteral("WalletBalanceScreen"));
    setAutoFillBackground(true);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    const std::optional<QString> title = walletRules::titleKey(m_tag);
    m_root->addWidget(orderWidgets::appBar(this, title ? tx(*title) : QString()));
    getData();
}

// Loads the payment types, then draws the body for the first time. If they can't be read, the
// failure is logged and the screen still opens; an edit needs none of them, but a top-up or refund
// can't pass saveClick() without a chosen type.
void WalletBalanceScreen::getData()
{
    try {
        m_types = DBPaymentType::getPaymenttype();
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("payment types unreadable: ") + QString::fromUtf8(e.what()));
    }
    // Only an edit starts from an amount, that of the ledger entry; this comes before redraw() so
    // that the keypad is built with it.
    if (m_tag == walletRules::Tag::edit && m_ledger) m_amount->setText(m_ledger->amount.value_or(QString()));
    redraw();
}

QString WalletBalanceScreen::amount() const { return m_amount->text(); }
void WalletBalanceScreen::setAmount(const QString &text) { m_amount->setText(text); }

void WalletBalanceScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Rebuilds only when the orientation flips, not on each resize step. The typed text and the
    // chosen type are kept outside the body and show again in the new one.
    if (orderWidgets::isPortrait(this) != m_portrait) redraw();
}

// Replaces the whole body. Portrait stacks form, buttons and keypad; landscape puts form and
// buttons on the left and the keypad on the right. The keypad is left out when the screen isn't
// editable.
void WalletBalanceScreen::redraw()
{
    m_portrait = orderWidgets::isPortrait(this);
    discard(m_body);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("walletBody"));
    auto *outer = new QVBoxLayout(body);
    outer->setContentsMargins(12, 12, 12, 12);
    m_body = body;
    m_root->addWidget(body, 1);

    // An unknown tag gets a note in place of the form, so there is no button from which a request
    // could start.
    if (m_tag == walletRules::Tag::unknown) {
        auto *note = new QLabel(QStringLiteral("This wallet change is not known; nothing was changed."), body);
        note->setObjectName(QStringLiteral("unknownTask"));
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        outer->addWidget(note, 1);
        return;
    }

    auto *panel = new QFrame(body);
    panel->setObjectName(QStringLiteral("walletPanel"));
    panel->setStyleSheet(ItemMasterTheme::softPanel(this).styleSheet(QStringLiteral("walletPanel")));
    outer->addWidget(panel, 1);
    const bool withPad = editable();
    if (m_portrait) {
        auto *col = new QVBoxLayout(panel);
        col->setContentsMargins(14, 14, 14, 14);
        col->setSpacing(12);
        QWidget *form = formUI(panel);
        col->addWidget(form, 4);
        col->addWidget(btnUI(panel));
        if (withPad) col->addWidget(keyPadUI(panel), 6);
        else col->addStretch(6);
    } else {
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(16);
        auto *left = new QWidget(panel);
        auto *lc = new QVBoxLayout(left);
        lc->setContentsMargins(0, 0, 0, 0);
        lc->setSpacing(12);
        lc->addWidget(formUI(left));
        lc->addWidget(btnUI(left));
        lc->addStretch(1);
        row->addWidget(left, 1);
        if (withPad) row->addWidget(keyPadUI(panel), 1);
    }
}

QWidget *WalletBalanceScreen::formUI(QWidget *parent)
{
    auto *form = new QWidget(parent);
    form->setObjectName(QStringLiteral("walletForm"));
    // The click handlers validate through this pointer, so it has to follow each rebuild.
    m_form = form;
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    TextFieldOpts amountOpts;
    amountOpts.ctrl = m_amount;
    amountOpts.hintTxt = tx("enter_value");
    // The field takes no typing; the amount arrives from the keypad through the shared controller.
    amountOpts.isReadOnly = true;
    // amountError() gives a translation key for a bad amount and nothing for a good one; the key
    // is turned into text here.
    amountOpts.validatorFun = [](const QString &t) -> std::optional<QString> {
        const std::optional<QString> key = walletRules::amountError(t);
        if (!key) return std::nullopt;
        return trevko::tr(*key);
    };
    auto *amountField = new TrevkoTextField(tx("enter_value"), amountOpts, form);
    amountField->setObjectName(QStringLiteral("amount"));
    col->addWidget(amountField);
    col->addWidget(payModeUI(form));
    // Only an edit has a comment. As it is part of the validated form, both updating and deleting
    // require it to be filled in.
    if (m_tag == walletRules::Tag::edit) {
        TextFieldOpts commentOpts;
        commentOpts.ctrl = m_comment;
        commentOpts.hintTxt = tx("txt_comment");
        commentOpts.validatorFun = trevko::requiredText(QStringLiteral("empty_comment"));
        auto *comment = new TrevkoTextField(tx("txt_comment"), commentOpts, form);
        comment->setObjectName(QStringLiteral("comment"));
        comment->setEnabled(editable());
        col->addWidget(comment);
    }
    col->addStretch(1);
    return form;
}

// An existing entry's payment type is shown as plain text and can't be changed. The other tasks
// get one chip per payment type, with the chosen one marked again after a rebuild.
QWidget *WalletBalanceScreen::payModeUI(QWidget *parent)
{
    if (m_tag == walletRules::Tag::edit) {
        auto *box = new QLabel(tx("payment_type") + QStringLiteral(": ")
                                   + (m_ledger ? m_ledger->paymentModeText.value_or(QString()) : QString()),
                               parent);
        box->setObjectName(QStringLiteral("entryPaymentType"));
        box->setStyleSheet(QStringLiteral("QLabel { background:%1; border-radius:8px; padding:10px; font-size:14px;"
                                          " font-weight:600; }")
                               .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
        return box;
    }
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("paymentTypes"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    col->addWidget(new ItemMasterSectionTitle(tx("payment_type"), QStringLiteral("payments"), w));
    auto *chips = new QWidget(w);
    chips->setObjectName(QStringLiteral("typeChips"));
    auto *flow = new FlowLayout(8, 8, chips);
    QPointer<WalletBalanceScreen> self(this);
    for (size_t i = 0; i < m_types.size(); ++i) {
        const PaymentMode &m = m_types[i];
        const bool selected = m_chosen && m_chosen->id == m.id;
        // The callback keeps the position instead of a reference to the type, and tapType() checks
        // it against the list at the time of the tap.
        const int index = int(i);
        auto *chip = new ItemMasterChip(m.type.value_or(QString()), selected, [self, index] {
            if (self) self->tapType(index);
        }, chips);
        chip->setObjectName(QStringLiteral("typeChip%1").arg(index));
        flow->addWidget(chip);
    }
    m_chips = chips;
    col->addWidget(chips);
    return w;
}

// Allows one chosen type at most, and a second tap takes the choice back: tapping chip 0, then 2,
// then 2 again gives type 0, then type 2, then none.
void WalletBalanceScreen::tapType(int index)
{
    if (index < 0 || index >= int(m_types.size())) return;
    const PaymentMode &m = m_types[size_t(index)];
    if (m_chosen && m_chosen->id == m.id) m_chosen.reset();
    else m_chosen = m;
    if (!m_chips) return;
    // Updates the existing chips in place instead of rebuilding the body. They are found by the
    // object names payModeUI() gave them, so both places must use the same pattern.
    for (int i = 0; i < int(m_types.size()); ++i)
        if (auto *chip = m_chips->findChild<ItemMasterChip *>(QStringLiteral("typeChip%1").arg(i)))
            chip->setSelectedChip(m_chosen && m_chosen->id == m_types[size_t(i)].id);
}

// Pad and amount are tied both ways: a key press writes the pad's text into the controller, and a
// change of the controller is passed back to the pad. The pad starts from the current amount, so a
// rebuild in the middle of typing loses nothing.
QWidget *WalletBalanceScreen::keyPadUI(QWidget *parent)
{
    QPointer<WalletBalanceScreen> self(this);
    auto *pad = new TrevkoKeyPad1([self](const QString &t) {
        if (!self) return;
        self->m_amount->setText(t);
        if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    }, m_amount->text(), false, std::nullopt, parent);
    pad->setObjectName(QStringLiteral("walletKeypad"));
    // The pad is the connection's context object. The controller outlives it, and Qt drops the
    // connection when a rebuild destroys the pad.
    connect(m_amount, &TextController::textChanged, pad, [pad](const QString &t) { pad->setText(t); });
    return pad;
}

// A top-up can be saved with or without a slip, a refund only saved, and an entry updated or
// deleted. An entry that may not be edited gets an empty row.
QWidget *WalletBalanceScreen::btnUI(QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("walletButtons"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    QPointer<WalletBalanceScreen> self(this);
    switch (m_tag) {
    case walletRules::Tag::add: {
        row->addWidget(ItemMasterTheme::saveBtn(tx("txt_save"), [self] {
            if (self) self->saveClick(false);
        }, w), 1);
        auto *print = new QPushButton(QStringLiteral("Save && Print"), w); // "&&": one shown "&"
        print->setObjectName(QStringLiteral("savePrint"));
        print->setIcon(trevko::icon(QStringLiteral("print"), 20, trevko::baseColor()));
        print->setMinimumHeight(46);
        print->setCursor(Qt::PointingHandCursor);
        print->setStyleSheet(QStringLiteral("QPushButton { border:1.5px solid %1; border-radius:10px; color:%1;"
                                            " font-size:15px; font-weight:600; background:transparent; }")
                                 .arg(trevko::css(trevko::baseColor())));
        connect(print, &QPushButton::clicked, this, [self] {
            if (self) self->saveClick(true);
        });
        row->addWidget(print, 1);
        break;
    }
    case walletRules::Tag::refund:
        row->addWidget(ItemMasterTheme::saveBtn(tx("txt_save"), [self] {
            if (self) self->saveClick(false);
        }, w), 1);
        break;
    case walletRules::Tag::edit:
        if (!editable()) break;
        row->addWidget(ItemMasterTheme::saveBtn(tx("btn_update"), [self] {
            if (self) self->updateClick();
        }, w), 1);
        row->addWidget(ItemMasterTheme::deleteBtn(tx("btn_delete"), [self] {
            if (self) self->deleteClick();
        }, w), 1);
        break;
    case walletRules::Tag::unknown: break;
    }
    return w;
}

void WalletBalanceScreen::toast(const QString &key) { ApiResponse().showMsg(this, tx(key)); }

void WalletBalanceScreen::close(const QVariant &answer) { trevkoNav::pop(this, answer); }

// Shared start of top-up and refund. The form is checked before the payment type, since the type
// is no form field and the validators don't cover it; without one the cashier is told and nothing
// is sent.
QCoro::Task<void> WalletBalanceScreen::saveClick(bool print)
{
    if (m_busy || !editable() || m_tag == walletRules::Tag::edit) co_return;
    if (!m_form || !trevkoForm::validate(m_form)) co_return;
    if (!m_chosen) {
        toast(QStringLiteral("empty_payment_type"));
        co_return;
    }
    if (m_tag == walletRules::Tag::add) co_await addBal(print);
    else co_await refundBal();
}

QCoro::Task<void> WalletBalanceScreen::updateClick()
{
    if (m_busy || m_tag != walletRules::Tag::edit || !editable()) co_return;
    if (!m_form || !trevkoForm::validate(m_form)) co_return;
    co_await editBal();
}

// The form is validated before the question is asked, because the comment goes to the server with
// the deletion. Only the answer "yes" deletes; closing the dialog in another way leaves the entry
// alone.
QCoro::Task<void> WalletBalanceScreen::deleteClick()
{
    if (m_busy || m_tag != walletRules::Tag::edit || !editable()) co_return;
    if (!m_form || !trevkoForm::validate(m_form)) co_return;
    QPointer<WalletBalanceScreen> self(this);
    const DialogResult answer = co_await trevkoAlert::openAlertDialog(
        this, new DeleteAlert(tx("txt_are_sure"), tx("are_you_sure_to_delete")), true);
    if (!self) co_return;
    if (answer && answer->toString() == QLatin1String("yes")) co_await delBal();
}

namespace {
QString now() { return clockNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The client codes of a reply; true when one was reported.
bool reportClientCode(QWidget *screen, const Json &reply)
{
    const QString text = api::clientCodeText(screen, reply);
    if (text.isEmpty()) return false;
    ApiResponse().showMsg(screen, text);
    return true;
}
} // namespace

// Sends the top-up, optionally prints its slip, then closes. Money moves here, so unansweredSend
// is asked before the request goes out and is given the reply afterwards, both under a key made
// from the operation and the customer.
QCoro::Task<void> WalletBalanceScreen::addBal(bool print)
{
    QPointer<WalletBalanceScreen> self(this);
    // Set before the first wait, since mayGo() can suspend and the buttons stay clickable
    // meanwhile. Each path that leaves the screen open has to clear it again.
    m_busy = true;
    const QString custId = m_cust.id.value_or(QString());
    // Copied before the waits, so the closing result and the slip carry the amount that was sent
    // even if the field changes in between.
    const QString amountText = m_amount->text();
    const QString mode = m_chosen ? m_chosen->id.value_or(QString()) : QString();
    const QString key = unansweredSend::keyFor(QStringLiteral("add_wallet_balance"), custId);
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the wallet's balance before adding it again."))) {
        if (self) m_busy = false;
        co_return;
    }
    if (!self) co_return;
    const Json reply = co_await walletAPI::addBalance(custId, m_cardId, amountText, now(), mode, this);
    // Has to come before the check of self: the reply belongs to the request, and must be noted
    // even when the screen closed while waiting. It uses only locals, so this works without the
    // screen.
    unansweredSend::note(key, reply);
    if (!self) co_return;
    m_busy = false;
    // Without success the screen stays open with its entries, and nothing is printed.
    if (!customerForm::successIs(reply, 1)) {
        reportClientCode(this, reply);
        co_return;
    }
    toast(QStringLiteral("msg_wallet_bal_added"));
    Json result = walletRules::topUpResult(m_cust, m_cardNo, m_currentBal, amountText,
                                           m_chosen ? m_chosen->type.value_or(QString()) : QString(), reply);
    if (print) {
        // Locked again because the screen stays open while the slip prints, and another save would
        // add the amount a second time.
        m_busy = true;
        // The top-up is stored: a slip that cannot be printed changes
        // nothing of it (the printer reports its own problems).
        try {
            auto request = std::make_unique<OtherPrintReceipt>(this, PrintFormat::pWallet);
            OtherPrintReceipt::Args args;
            args.data = SlipData(result);
            co_await request->createOtherReceiptData(args);
        } catch (const std::exception &e) {
            AppConst::printLog(QStringLiteral("wallet slip not printed: ") + QString::fromUtf8(e.what()));
        }
        if (!self) co_return;
        m_busy = false;
    }
    // Added after the slip data was built, as it is meant for the caller. A top-up closes with
    // this whole object, whereas refund, update and delete close with the plain string "added", so
    // a caller has to handle both forms.
    result["result"] = "added";
    close(QVariant::fromValue(result));
}

// Follows the same order as addBal(), with its own operation name in the key, so a refund and a
// top-up for one customer are tracked apart. It prints nothing.
QCoro::Task<void> WalletBalanceScreen::refundBal()
{
    QPointer<WalletBalanceScreen> self(this);
    m_busy = true;
    const QString custId = m_cust.id.value_or(QString());
    const QString amountText = m_amount->text();
    const QString mode = m_chosen ? m_chosen->id.value_or(QString()) : QString();
    const QString key = unansweredSend::keyFor(QStringLiteral("refund_wallet_balance"), custId);
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the wallet's balance before refunding it again."))) {
        if (self) m_busy = false;
        co_return;
    }
    if (!self) co_return;
    const Json reply = co_await walletAPI::refundBalance(custId, m_cardId, amountText, now(), mode, this);
    unansweredSend::note(key, reply);
    if (!self) co_return;
    m_busy = false;
    if (customerForm::successIs(reply, 1)) {
        toast(QStringLiteral("msg_wallet_bal_refund"));
        close(QVariant(QStringLiteral("added")));
        co_return;
    }
    // A client code takes precedence; the server's own message is shown only when no code was
    // reported, so the cashier doesn't get two messages for one refusal.
    if (reportClientCode(this, reply)) co_return;
    if (reply.is_object() && reply.contains("message") && reply["message"].is_string()) {
        const QString message = rec::textForm(reply, "message");
        if (!message.isEmpty()) ApiResponse().showMsg(this, message);
    }
}

// Changes the amount of the entry the screen was opened with and sends the comment along. The
// payment type isn't sent, which matches the form showing it as fixed text.
QCoro::Task<void> WalletBalanceScreen::editBal()
{
    QPointer<WalletBalanceScreen> self(this);
    m_busy = true;
    const QString txn = m_ledger ? m_ledger->id.value_or(QString()) : QString();
    const QString amountText = m_amount->text();
    const QString comment = m_comment->text();
    const Json reply = co_await walletAPI::updateBalance(txn, amountText, comment, this);
    if (!self) co_return;
    m_busy = false;
    if (customerForm::successIs(reply, 1)) {
        toast(QStringLiteral("balance_updated"));
        close(QVariant(QStringLiteral("added")));
        co_return;
    }
    reportClientCode(this, reply);
}

// Reached only after the "yes" in deleteClick(). It sends the entry's id and the comment; an
// amount changed on the keypad plays no part.
QCoro::Task<void> WalletBalanceScreen::delBal()
{
    QPointer<WalletBalanceScreen> self(this);
    m_busy = true;
    const QString txn = m_ledger ? m_ledger->id.value_or(QString()) : QString();
    const QString comment = m_comment->text();
    const Json reply = co_await walletAPI::deleteBalance(txn, comment, this);
    if (!self) co_return;
    m_busy = false;
    if (customerForm::successIs(reply, 1)) {
        toast(QStringLiteral("msg_delete_wallet_balance"));
        // The caller gets the same answer as after a refund or an update, so it can't tell a
        // deletion from those by the answer alone.
        close(QVariant(QStringLiteral("added")));
        co_return;
    }
    reportClientCode(this, reply);
}
