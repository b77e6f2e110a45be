/*
 * Sends one amount with a note to the bank deposit request and, where the outlet shows history,
 * lists the deposits already held with a delete button on each. redraw() builds the whole body
 * from m_currency and m_history, while the amount field, its error label and the note last for the
 * screen's life and are moved into each new body. save() and remove() don't edit the list
 * themselves; they call getHistory(), which reads it again and redraws. A QPointer guards the
 * screen after the waits, as it can close while a dialog or request is open.
 */
#include "screens/dayclose/bank_transfer_screen.h"

#include "ui/common/unanswered_send.h"
#include "apis/request_outcome.h"
#include "apis/api_service.h"
#include "apis/waiter_api_cash.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "rules/day_close_rules.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "screens/dayclose/dayclose_widgets.h"
#include "ui/alertDialog/delete_alert.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace dayCloseUi;

namespace {

// Runs during static initialisation, which is how the route generator learns to make this screen
// by its name.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("BankTransferScreen"),
                                   [](const RouteTarget &) { return std::make_unique<BankTransferScreen>(); });
    return true;
}();

// Gives an empty string for a non-object, a missing key or a null, so the list below can show
// partial records without checks of its own.
QString member(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return {};
    return rec::textForm(o[key]);
}

} // namespace

// Draws the entry form at once and leaves the currency and history to a timer, so the form is up
// before the server is asked.
BankTransferScreen::BankTransferScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("BankTransferScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(appBar(tk("item_bank_transfer").toUpper(), QStringLiteral("account_balance"), this));
    m_amount = new TrevkoLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    m_amount->setMinimumHeight(40);
    m_amount->setFormatters({std::make_shared<DecimalTextInputFormatter>()});
    m_amountError = label(QString(), "amountError", QStringLiteral("color:%1; font-size:12px;").arg(trevko::css(ColorHelper::REDCLR())), this);
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setMaximumHeight(90);
    // Parented to the screen but not yet laid out; hidden so they don't show over the bar before
    // redraw() places them.
    for (QWidget *w : std::initializer_list<QWidget *>{m_amount, m_amountError, m_note}) w->hide();
    // Must be known before redraw(), which tests it for the currency prefix, and before the timer
    // is set: with false, the constructor asks for no history.
    m_withHistory = !OutletHelper().isBrivo();
    redraw();
    if (m_withHistory) {
        QPointer<BankTransferScreen> self(this);
        // Fires after the constructor has returned. The currency is set before getHistory()
        // because the redraw at its end is what first shows the prefix.
        QTimer::singleShot(10, this, [self] {
            if (!self) return;
            self->m_currency = currencyText();
            self->getHistory();
        });
    }
}

QCoro::Task<void> BankTransferScreen::getHistory()
{
    QPointer<BankTransferScreen> self(this);
    // Only the data is emptied here; the old rows stay on screen until the redraw below. A reply
    // that isn't an array leaves the list empty, and the history panel is then left out.
    m_history = Json::array();
    const Json reply = co_await waiterAPI::getBankHistory(this);
    if (!self) co_return;
    if (reply.is_array()) m_history = reply;
    redraw();
}

// The entry is taken by value so that it lives in the coroutine. The button that started it, and
// the copy its handler holds, may be gone after a redraw during one of the waits.
QCoro::Task<void> BankTransferScreen::remove(Json entry)
{
    QPointer<BankTransferScreen> self(this);
    const DialogResult answer =
        co_await trevkoAlert::openAlertDialog(this, new DeleteAlert(tk("delete_alert"), tk("are_you_sure_to_delete")));
    // A dialog closed without an answer is treated as a no.
    if (!self || !answer || answer->toString() != QLatin1String("yes")) co_return;
    // The balance id and the deposit time together name the record to delete; a field missing from
    // the entry goes out as empty text.
    const Json reply = co_await waiterAPI::deleteBankDeposite(member(entry, "daily_balance_id"), member(entry, "deposite_time"), this);
    if (!self) co_return;
    if (api::successCode(reply) == 1) {
        // Half a second passes before the list is read again. This is one more wait in which the
        // screen can close, hence the second check.
        co_await Clock::current().delay(std::chrono::milliseconds(500));
        if (!self) co_return;
        co_await getHistory();
    } else if (reply.is_object() && reply.contains("message")) {
        toast(this, member(reply, "message"));
    }
}

// Nothing is sent until checkedAmount() accepts the text and mayGo() agrees. The amount that goes
// out is the normalised one, not the raw text of the field.
QCoro::Task<void> BankTransferScreen::save()
{
    QPointer<BankTransferScreen> self(this);
    const std::optional<QString> checked = checkedAmount(m_amount->text(), m_amountError);
    if (!checked) co_return;
    const QString amount = *checked;
    if (QWidget *f = focusWidget()) f->clearFocus();
    // The same key goes to mayGo() and note(), so the reply noted now is the one asked about
    // before the next send.
    const QString key = QStringLiteral("update_bank_deposite");
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the deposits below before sending it again.")))
        co_return;
    if (!self) co_return;
    const Json reply = co_await waiterAPI::bankTransfer(amount, m_note->toPlainText(), this);
    // Needs no screen, so it stands before the check of self and records the outcome even when the
    // user has left.
    unansweredSend::note(key, reply);
    if (!self) co_return;
    if (api::successCode(reply) == 1) trevkoNav::pop(this);
    // The request said the outcome is unknown; the history shows what the
    // server holds now.
    else if (api::outcomeUnknown(reply)) co_await getHistory();
}

void BankTransferScreen::redraw()
{
    // Lifts the lasting fields out before the old body is deleted; without it they would be
    // destroyed with it and the pointers left dangling.
    dropBody(this, m_root, m_body, {m_amount, m_amountError, m_note});
    QPointer<BankTransferScreen> self(this);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *outer = new QWidget;
    auto *oh = new QHBoxLayout(outer);
    auto *page = new QWidget(outer);
    // The form stays between 320 and 620 pixels wide and is centred, so it doesn't stretch across
    // a wide screen.
    page->setMinimumWidth(320);
    page->setMaximumWidth(620);
    oh->addWidget(page, 1, Qt::AlignTop | Qt::AlignHCenter);
    auto *col = new QVBoxLayout(page);
    col->setSpacing(12);

    auto *entry = card("entryPanel", page);
    auto *el = new QVBoxLayout(entry);
    el->setContentsMargins(14, 12, 14, 12);
    el->addWidget(heading(QStringLiteral("account_balance"), tk("item_bank_transfer"), tk("txt_save"), entry));
    el->addWidget(label(tk("txt_amount"), "amountLabel", {}, entry));
    auto *ar = new QWidget(entry);
    auto *ah = new QHBoxLayout(ar);
    ah->setContentsMargins(0, 0, 0, 0);
    // The first redraw() comes before the currency is read, so the prefix appears only from the
    // next one on.
    if (m_withHistory && !m_currency.isEmpty()) {
        auto *pre = label(m_currency, "currencyPrefix", mutedText(), ar);
        pre->setWordWrap(false);
        ah->addWidget(pre);
    }
    // The field changes parent here and has to be shown again, because dropBody() hides what it
    // keeps.
    m_amount->setParent(ar);
    m_amount->setStyleSheet(QStringLiteral("QLineEdit { border:1px solid #b0b0b0; border-radius:6px; padding:0 8px; font-size:15px; }"));
    m_amount->show();
    ah->addWidget(m_amount, 1);
    el->addWidget(ar);
    m_amountError->setParent(entry);
    // Keeps a message from checkedAmount() in view across a redraw and hides the label when there
    // is none.
    m_amountError->setVisible(!m_amountError->text().isEmpty());
    el->addWidget(m_amountError);
    el->addWidget(label(tk("txt_note"), "noteLabel", {}, entry));
    m_note->setParent(entry);
    m_note->show();
    el->addWidget(m_note);
    auto *saveBtn = filled(tk("txt_save"), QString(), "saveButton", trevko::baseColor(), entry);
    saveBtn->setFixedWidth(180);
    connect(saveBtn, &QPushButton::clicked, this, [self] {
        if (self) self->save();
    });
    el->addWidget(saveBtn, 0, Qt::AlignRight);
    col->addWidget(entry);

    // Without entries there is no panel at all, not even its heading; with some, the heading
    // carries their number.
    if (!m_history.empty()) {
        auto *hist = card("historyPanel", page);
        auto *hl = new QVBoxLayout(hist);
        hl->setContentsMargins(14, 12, 14, 12);
        hl->addWidget(heading(QStringLiteral("history"), tk("txt_history"), QString::number(m_history.size()), hist));
        auto *head = new QWidget(hist);
        auto *hh = new QHBoxLayout(head);
        auto *sl = new QLabel(head);
        sl->setPixmap(trevko::iconPixmap(QStringLiteral("tune"), 18, trevko::theme().hint));
        hh->addWidget(sl);
        hh->addWidget(label(tk("txt_amount"), "amountTitle", QStringLiteral("font-weight:700;"), head), 1);
        auto *tt = label(tk("time_title"), "timeTitle", QStringLiteral("font-weight:700;"), head);
        tt->setAlignment(Qt::AlignRight);
        hh->addWidget(tt, 1);
        hl->addWidget(head);
        PrintFormat fmt(this);
        // Read once before the loop, so all rows are judged by the same day even if midnight
        // passes while they are built.
        const QDate today = clockNow().toLocalTime().date();
        for (const Json &e : m_history) {
            auto *row = new QWidget(hist);
            row->setObjectName(QStringLiteral("depositRow"));
            auto *rl = new QVBoxLayout(row);
            rl->setContentsMargins(0, 6, 0, 6);
            auto *top = new QHBoxLayout;
            auto *del = new QToolButton(row);
            del->setObjectName(QStringLiteral("deleteDeposit"));
            del->setToolTip(tk("delete_alert"));
            // Only a deposit that depositOfToday() accepts can be deleted. Older rows keep the
            // button, greyed and disabled, so the columns stay aligned.
            const bool todays = dayClose::depositOfToday(member(e, "deposite_time"), today);
            del->setEnabled(todays);
            del->setIcon(trevko::icon(QStringLiteral("delete"), 20, todays ? ColorHelper::REDCLR() : QColor(0xb0, 0xb0, 0xb0)));
            del->setAutoRaise(true);
            // The handler needs its own copy: getHistory() replaces m_history while this row is
            // still on screen, and a reference to e would then point at freed data.
            const Json copy = e;
            connect(del, &QToolButton::clicked, this, [self, copy] {
                if (self) self->remove(copy);
            });
            top->addWidget(del);
            top->addWidget(label(fmt.setFormat(member(e, "bank_deposite")), "depositAmount", QStringLiteral("font-weight:700;"), row), 1);
            auto *time = label(member(e, "deposite_time"), "depositTime", {}, row);
            time->setAlignment(Qt::AlignRight);
            top->addWidget(time, 1);
            rl->addLayout(top);
            const QString notes = member(e, "notes");
            // A deposit without notes gets no second line, so its row is shorter.
            if (!notes.isEmpty()) rl->addWidget(label(notes, "depositNotes", mutedText(), row));
            hl->addWidget(row);
        }
        col->addWidget(hist);
    }
    col->addStretch(1);
    scroll->setWidget(outer);
    // Kept in m_body so that the next dropBody() knows which widget to take out of m_root.
    m_body = scroll;
    m_root->addWidget(m_body, 1);
}
