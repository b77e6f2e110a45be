/*
 * Loads the cash rows of a range of days, lists them with the cash available and sends one deposit
 * against them. load() fills m_reply, m_rows and m_cashAvailable, and redraw() discards the body
 * and builds a new one from them, so a change to those fields shows only after a redraw(). The
 * deposit field, its error label and the note are made once and moved from body to body, which
 * keeps the typed text. submit() runs validate() first, because the difference it sends is the one
 * validate() stored. Coroutines that use the screen after a wait check a QPointer first, as it may
 * have closed meanwhile.
 */
#include "screens/dayclose/adv_bank_transfer_screen.h"

#include "ui/common/unanswered_send.h"
#include "apis/request_outcome.h"
#include "apis/api_service.h"
#include "apis/waiter_api_cash.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "provider/outlet_decimals.h"
#include "provider/place_order_provider.h"
#include "rules/day_close_rules.h"
#include "rules/print_format.h"
#include "screens/dayclose/dayclose_widgets.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace dayCloseUi;

namespace {

// The value itself is not read; initialising it runs the lambda during static initialisation, so
// the screen can be made by name without another file calling this one.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("AdvBankTransferScreen"),
                                   [](const RouteTarget &) { return std::make_unique<AdvBankTransferScreen>(); });
    return true;
}();

// Used in both directions: for the two dates sent to the server and to parse each row's
// date_param. kDisplay is for the eye only.
const QString kRequest = QStringLiteral("yyyy-MM-dd");
const QString kDisplay = QStringLiteral("dd MMMM yyyy");

// The outlet's amount decimals, as the amounts on the screen are shown.
int amountDecimals() { return outletAmountDecimals(); }

// A non-object, a missing key and a null all give an empty string. The checks run before the
// index, so a missing key is never looked up.
QString member(const Json &o, const char *key)
{
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return {};
    return rec::textForm(o[key]);
}

} // namespace

// The range starts as today to today. The bar is added to m_root once and stays; redraw() replaces
// only the widget below it.
AdvBankTransferScreen::AdvBankTransferScreen(QWidget *parent)
    : QWidget(parent), m_startText(new TextController(QString(), this)), m_endText(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("AdvBankTransferScreen"));
    m_start = m_end = clockNow().toLocalTime();
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(appBar(tk("item_bank_transfer").toUpper(), QStringLiteral("account_balance_wallet"), this));
    m_deposit = new TrevkoLineEdit(this);
    m_deposit->setObjectName(QStringLiteral("depositField"));
    m_deposit->setPlaceholderText(tk("enter_value"));
    m_deposit->setAlignment(Qt::AlignRight);
    m_deposit->setMinimumHeight(40);
    m_deposit->setFormatters({std::make_shared<DecimalTextInputFormatter>()});
    m_depositError = label(QString(), "depositError", QStringLiteral("color:%1; font-size:12px;").arg(trevko::css(ColorHelper::REDCLR())), this);
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("noteField"));
    m_note->setMaximumHeight(80);
    // They are children of the screen but in no layout yet, so without the hide they would appear
    // at its top left corner while the rows load.
    for (QWidget *w : std::initializer_list<QWidget *>{m_deposit, m_depositError, m_note}) w->hide();
    // m_reply is still empty here, so this first body is the loading state, in place before the
    // request goes out.
    redraw();
    load();
}

// Moves the range and its labels without asking the server: the rows stay those of the last load
// until search() or load() runs.
void AdvBankTransferScreen::setRange(const QDateTime &start, const QDateTime &end)
{
    m_start = start;
    m_end = end;
    redraw();
}

QCoro::Task<void> AdvBankTransferScreen::load()
{
    QPointer<AdvBankTransferScreen> self(this);
    // Each call takes the next number. If load 1 is still waiting when load 2 starts, m_loadSerial
    // is 2 and the late reply of load 1 is dropped, so it can't overwrite the newer range.
    const int serial = ++m_loadSerial;
    // Emptied before the wait, so a refused or failed load leaves no rows or cash of the previous
    // range behind for a deposit.
    m_rows = Json::array();
    m_cashAvailable = 0;
    const Json reply = co_await waiterAPI::getDepositData(m_start.toString(kRequest), m_end.toString(kRequest));
    // Only the latest load fills the table.
    if (!self || serial != m_loadSerial) co_return;
    if (reply.is_object()) {
        // An object carries a status instead of rows; replyStateBody() turns it into the error,
        // refusal or offline view.
        m_reply = reply;
    } else if (reply.is_array()) {
        // A bare array has no status of its own, so a success of 1 is put in its place; bodyUI()
        // then gets no state view and draws the table.
        m_reply = Json{{"success", 1}};
        m_rows = reply;
        for (const Json &r : m_rows) m_cashAvailable += dayClose::dayCash(r);
    }
    redraw();
}

QCoro::Task<void> AdvBankTransferScreen::search()
{
    // An empty m_reply is what selects the loading view. It also keeps the deposit field and
    // submit button off the screen until the new rows are in.
    m_reply.reset();
    redraw();
    co_await load();
}

// Changes one end of the range and redraws; the rows wait for the search button. A dismissed
// picker returns no date and leaves the range alone.
QCoro::Task<void> AdvBankTransferScreen::pickDate(bool start)
{
    QPointer<AdvBankTransferScreen> self(this);
    const std::optional<QDate> initial = (start ? m_start : m_end).date();
    const std::optional<QDate> last = clockNow().toLocalTime().date();
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, initial, std::nullopt, last);
    if (!self || !picked) co_return;
    // Taken only after the wait and the check above, because it refers into the screen. setDate()
    // keeps the time of day, which the request format leaves out.
    QDateTime &bound = start ? m_start : m_end;
    bound.setDate(*picked);
    redraw();
}

bool AdvBankTransferScreen::validate()
{
    const dayClose::DepositCheck c = dayClose::checkDeposit(m_deposit->text(), m_cashAvailable, amountDecimals());
    // An amount refused as invalid_amount still updates the difference; other errors leave the
    // earlier value. submit() goes on only without an error, so what it sends always comes from
    // the check just made.
    if (!c.error || *c.error == QLatin1String("invalid_amount")) m_difference = c.difference;
    m_depositError->setText(c.error ? tk(c.error->toLatin1().constData()) : QString());
    m_depositError->setVisible(c.error.has_value());
    return !c.error;
}

// Checks the amount, asks for confirmation, asks whether the send may go, then sends. A no at any
// of these steps ends it with the typed values untouched.
QCoro::Task<void> AdvBankTransferScreen::submit()
{
    QPointer<AdvBankTransferScreen> self(this);
    if (!validate()) co_return;
    QWidget *ctx = this;
    // The dialog is looked up when its button is pressed, as it doesn't exist yet when these
    // closures are made. The text passed to closeWith() is what the answer is compared with below.
    auto yes = [ctx] {
        if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("yes")));
    };
    auto no = [ctx] {
        if (DialogHost *top = DialogHost::topmost(ctx)) top->closeWith(QVariant(QStringLiteral("no")));
    };
    const DialogResult r = co_await TrevkoAlert::customAlertDialog(tk("txt_are_sure"), tk("alert_msg_bank_deposite"), yes, no, this);
    // Only an explicit yes goes on; a dialog closed without a result counts as no.
    if (!self || !r || r->toString() != QLatin1String("yes")) co_return;
    // Built before the next wait, so a reload or an edit during that wait doesn't change what is
    // sent.
    const Json document = dayClose::depositDocument(m_rows, KeyConst::retriveString(QStringLiteral("rest_id")),
                                                    KeyConst::retriveString(QStringLiteral("waiterid")), m_deposit->text(),
                                                    m_difference, m_note->toPlainText());
    // mayGo() and note() must get the same key, since it ties the reply of this send to the
    // question asked before the next one.
    const QString key = QStringLiteral("add_advance_bank_deposit");
    if (!co_await unansweredSend::mayGo(this, key, QStringLiteral("Check the days' deposits before sending it again.")))
        co_return;
    if (!self) co_return;
    const Json reply = co_await waiterAPI::sendBankDeposit(document, this);
    // Comes before the check of self because it needs only the key and the reply: the outcome is
    // noted even if the screen closed while sending.
    unansweredSend::note(key, reply);
    if (!self) co_return;
    if (api::successCode(reply) == 1) {
        trevkoNav::pop(this);
    } else if (api::outcomeUnknown(reply)) {
        // The request said so; the days are read again as the server has them.
        co_await search();
    } else if (reply.is_object() && reply.contains("message")) {
        toast(this, member(reply, "message"));
    }
}

void AdvBankTransferScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize s = trevko::screenSize(this);
    // Rebuilds only when the orientation flips, not at every size step. At 800 x 600 the test
    // gives false, so a portrait body is rebuilt once; redraw() then stores false and further
    // landscape sizes do nothing. A square counts as portrait.
    if ((s.width() <= s.height()) != m_portrait) redraw();
}

void AdvBankTransferScreen::redraw()
{
    // Must come first: it lifts the three lasting fields out of the old body, which would
    // otherwise take them along when it is deleted.
    dropBody(this, m_root, m_body, {m_deposit, m_depositError, m_note});
    const QSize s = trevko::screenSize(this);
    // Set before filterUI() runs, which places the search button by it.
    m_portrait = s.width() <= s.height();
    m_startText->setText(m_start.toString(kDisplay));
    m_endText->setText(m_end.toString(kDisplay));
    m_body = new QWidget;
    auto *col = new QVBoxLayout(m_body);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(12);
    col->addWidget(filterUI());
    col->addWidget(bodyUI(), 1);
    m_root->addWidget(m_body, 1);
}

// The date fields are new each time but share the screen's text controllers, which outlive them.
QWidget *AdvBankTransferScreen::filterUI()
{
    QPointer<AdvBankTransferScreen> self(this);
    auto *box = new QWidget;
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *c = card("filterPanel", box);
    auto *cl = new QVBoxLayout(c);
    cl->setContentsMargins(14, 12, 14, 12);
    cl->addWidget(heading(QStringLiteral("account_balance_wallet"), tk("item_bank_transfer"),
                          m_start.toString(kDisplay) + QStringLiteral(" - ") + m_end.toString(kDisplay), c));
    auto *row = new QWidget(c);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto *s = new TrevkoIconField(tk("txt_start_date"), QStringLiteral("calendar_today"), [self] {
        if (self) self->pickDate(true);
    }, m_startText, row);
    s->setObjectName(QStringLiteral("startDate"));
    auto *e = new TrevkoIconField(tk("txt_end_date"), QStringLiteral("calendar_today"), [self] {
        if (self) self->pickDate(false);
    }, m_endText, row);
    e->setObjectName(QStringLiteral("endDate"));
    h->addWidget(s, 1);
    h->addWidget(e, 1);
    auto *searchBtn = filled(tk("txt_search"), QStringLiteral("search"), "searchButton", trevko::baseColor());
    connect(searchBtn, &QPushButton::clicked, this, [self] {
        if (self) self->search();
    });
    // Landscape puts the button in line with the dates; portrait puts it below the card.
    if (!m_portrait) h->addWidget(searchBtn);
    cl->addWidget(row);
    outer->addWidget(c);
    if (m_portrait) outer->addWidget(searchBtn);
    return box;
}

QWidget *AdvBankTransferScreen::bodyUI()
{
    QPointer<AdvBankTransferScreen> self(this);
    // While there is no usable reply the state view is the whole body, and the three lasting
    // fields stay hidden under the screen.
    if (QWidget *state = replyStateBody(
            m_reply,
            [self] {
                if (self) self->search();
            },
            this))
        return state;
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *c = card("depositBody");
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(14, 12, 14, 12);
    auto *table = new QWidget(c);
    table->setObjectName(QStringLiteral("dayTable"));
    auto *g = new QGridLayout(table);
    g->setContentsMargins(0, 0, 0, 0);
    const char *heads[] = {"txt_date", "sale_cash", "txt_cash_out", "cash"};
    for (int i = 0; i < 4; ++i) {
        auto *l = label(tk(heads[i]), "columnTitle", QStringLiteral("font-weight:700;"), table);
        l->setAlignment(Qt::AlignCenter);
        g->addWidget(l, 0, i);
    }
    PrintFormat fmt(this);
    const QString accent = trevko::css(ColorHelper::DARKBLUECLR());
    // Row 0 holds the titles. After the loop r is the first free row and takes the total: 4 after
    // three days, 1 when there are none.
    int r = 1;
    for (const Json &row : m_rows) {
        // A date that doesn't parse is shown as the server wrote it rather than left blank.
        const QDate d = QDate::fromString(member(row, "date_param"), kRequest);
        g->addWidget(label(d.isValid() ? d.toString(kDisplay) : member(row, "date_param"), "dayDate", {}, table), r, 0);
        // A missing figure counts as 0. A cash_sale of 500 with a cash_expense of 120 shows 500,
        // 120 and 380.
        const double sale = row.contains("cash_sale") ? dayClose::numberOf(row["cash_sale"]) : 0;
        const double expense = row.contains("cash_expense") ? dayClose::numberOf(row["cash_expense"]) : 0;
        const QString cells[] = {fmt.setFormat(rec::numberText(sale)), fmt.setFormat(rec::numberText(expense)),
                                 fmt.setFormat(rec::numberText(sale - expense))};
        for (int i = 0; i < 3; ++i) {
            auto *l = label(cells[i], i == 2 ? "dayCash" : "dayAmount",
                            i == 2 ? QStringLiteral("font-weight:700; color:%1;").arg(accent) : QString(), table);
            l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->addWidget(l, r, i + 1);
        }
        ++r;
    }
    g->addWidget(label(tk("cash_avaliable"), "availableLabel", QStringLiteral("font-weight:800;"), table), r, 0, 1, 3);
    auto *avail = label(fmt.setFormat(rec::numberText(m_cashAvailable)), "cashAvailable",
                        QStringLiteral("font-weight:800; color:%1;").arg(accent), table);
    avail->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    g->addWidget(avail, r, 3);
    col->addWidget(table);
    auto *dr = new QWidget(c);
    auto *dh = new QHBoxLayout(dr);
    dh->setContentsMargins(0, 8, 0, 0);
    dh->addWidget(label(tk("deposite_cash"), "depositLabel", QStringLiteral("font-weight:700;"), dr), 1);
    // Moved into the new row and shown again, since dropBody() hid it; its text comes along.
    m_deposit->setParent(dr);
    m_deposit->setStyleSheet(QStringLiteral("QLineEdit { border:1px solid #b0b0b0; border-radius:6px; padding:0 8px; font-size:15px; }"));
    m_deposit->show();
    dh->addWidget(m_deposit, 1);
    col->addWidget(dr);
    m_depositError->setParent(c);
    // The message of the last validate() survives a rebuild such as a rotation, and an empty label
    // takes no space.
    m_depositError->setVisible(!m_depositError->text().isEmpty());
    col->addWidget(m_depositError, 0, Qt::AlignRight);
    col->addWidget(label(tk("add_a_note"), "noteLabel", {}, c));
    m_note->setParent(c);
    m_note->show();
    col->addWidget(m_note);
    auto *submitBtn = filled(tk("btn_submit"), QString(), "submitButton", trevko::baseColor(), c);
    submitBtn->setFixedWidth(180);
    connect(submitBtn, &QPushButton::clicked, this, [self] {
        if (self) self->submit();
    });
    col->addWidget(submitBtn, 0, Qt::AlignRight);
    col->addStretch(1);
    scroll->setWidget(c);
    return scroll;
}
