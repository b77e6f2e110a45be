/*
 * Closes the cashier's day: reads the day's balance from the server, compares it with the cash in
 * hand and sends the closing figure. getData() fetches the balance and redraw() rebuilds the body
 * from m_reply, as a state panel or as the two cards. Typing or counting cash leads to
 * differenceUpdate(), and submit() checks the entries before sendData() posts them. The input
 * fields are made once and moved into each new body, so what was entered survives a rebuild. In a
 * blind close the expected cash, the difference and the note stay off the cards, and success ends
 * in a logout instead of the summary.
 */
#include "screens/dayclose/end_day_screen.h"

#include "apis/request_outcome.h"
#include "apis/api_service.h"
#include "apis/reply_message.h"
#include "apis/waiter_api_cash.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "flows/waiter_helper.h"
#include "helper/color_helper.h"
#include "rules/day_balance_rules.h"
#include "rules/day_close_rules.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "screens/dayclose/dayclose_widgets.h"
#include "ui/common/base_text.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/dayclose/cashier_summary_dialog.h"
#include "ui/dayclose/denomination_dialog.h"
#include "ui/staff/opening_balance_dialog.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace dayCloseUi;

namespace {

const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("EndDayScreen"),
                                   [](const RouteTarget &) { return std::make_unique<EndDayScreen>(); });
    return true;
}();

// The switch has no default label, so a compiler can warn when a new look is added without a
// colour; the last return covers a value outside the enum.
QColor lookColour(dayClose::DiffLook look)
{
    switch (look) {
    case dayClose::DiffLook::None: return ColorHelper::BASECLR();
    case dayClose::DiffLook::Even: return ColorHelper::clr_complete();
    case dayClose::DiffLook::Over: return trevko::orange();
    case dayClose::DiffLook::Short: return ColorHelper::REDCLR();
    }
    return ColorHelper::BASECLR();
}

// NoFocus keeps these computed figures out of the tab order; code can still set their text, since
// read-only stops just the user's editing.
QLineEdit *readOnlyField(const char *name, QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setReadOnly(true);
    f->setFocusPolicy(Qt::NoFocus);
    f->setAlignment(Qt::AlignRight);
    f->setMinimumHeight(40);
    return f;
}

} // namespace

EndDayScreen::EndDayScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EndDayScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // The bar sits in m_root outside m_body, so it stays in place while redraw() swaps the body
    // below it.
    m_root->addWidget(appBar(tk("txt_end_day").toUpper(), QStringLiteral("bedtime"), this));

    m_actual = new TrevkoLineEdit(this);
    m_actual->setObjectName(QStringLiteral("actualCash"));
    m_actual->setAlignment(Qt::AlignRight);
    m_actual->setMinimumHeight(40);
    m_actual->setFormatters({std::make_shared<DecimalTextInputFormatter>()});
    // Lets eventFilter() see a press on the field before the field does, so the press can open the
    // count instead of placing the cursor.
    m_actual->installEventFilter(this);
    m_expected = readOnlyField("expectedCash", this);
    m_difference = readOnlyField("difference", this);
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setPlaceholderText(tk("add_a_note"));
    m_note->setMaximumHeight(90);
    // They belong to the screen but to no layout yet. Left visible, they would lie over the body
    // at the top left corner until a card takes them in.
    for (QWidget *w : std::initializer_list<QWidget *>{m_actual, m_expected, m_difference, m_note}) w->hide();
    // Any change of the count, typed or counted.
    connect(m_actual, &QLineEdit::textChanged, this, [this] { differenceUpdate(); });

    redraw();
    getData();
}

// Resets the state, shows the loading body, then sorts the answer. An object without "success" is
// the balance itself; "success" 1 and anything that is not an object become a refusal made here;
// other codes are kept as they came. The final redraw() then picks the panel or the cards from
// m_reply.
QCoro::Task<void> EndDayScreen::getData()
{
    // The screen can be closed while the request runs. After the wait, self must be tested before
    // any member is touched.
    QPointer<EndDayScreen> self(this);
    m_reply.reset();
    m_balanceRead = false;
    // The count in hand stays through a reload (after the opening balance
    // changed): the closing figure and its denominations go together.
    const OptText counted = m_counted ? m_balance.denominationJson : OptText();
    // The counted denominations were copied out just before, because this wipes them along with
    // the old figures.
    m_balance = BalancePojo{};
    // Nothing of an earlier answer may be sent after a refused reload.
    m_expected->clear();
    // With m_reply empty this draws the loading body and parks the input fields, hidden, on the
    // screen.
    redraw();
    const QString terminal = KeyConst::retriveString(QStringLiteral("terminal_id"));
    const Json reply = co_await waiterAPI::balanceInfo(terminal);
    if (!self) co_return;
    if (reply.is_object()) {
        m_reply = reply;
        if (!reply.contains("success")) {
            try {
                m_balance = BalancePojo::fromJson(reply);
                // Set only once fromJson() has returned without throwing; submit() refuses to go
                // on while it is false.
                m_balanceRead = true;
            } catch (const std::exception &e) {
                qWarning().noquote() << "day balance not read:" << e.what();
                m_balance = BalancePojo{};
                // Success 0 with a message makes replyStateBody() show the refusal with its retry,
                // in place of cards full of blank figures.
                m_reply = Json{{"success", 0}, {"message", "The day's balance could not be read"}};
            }
            // Without a count made on this screen, the denominations the server sent stay as they
            // are. After a count, the cashier's own list replaces them, to match the amount still
            // standing in m_actual.
            if (m_balanceRead && m_counted) m_balance.denominationJson = counted;
            KeyConst::saveString(QStringLiteral("endday_restriction"), m_balance.settlementRestriction.value_or(QString()));
            // Must be known before the redraw() at the end, as both cards leave out rows in a
            // blind close.
            m_blindClose = dayClose::isBlind(m_balance.settlementRestriction);
            m_expected->setText(PrintFormat(this).setFormat(m_balance.expectedAmount.value_or(QString())));
        } else if (api::successText(reply) == QLatin1String("1")) {
            // An acknowledgement without the day's figures is no balance.
            m_reply = Json{{"success", 0}, {"message", api::replyMessage(reply).isEmpty()
                                                            ? "The server sent no balance for the day"
                                                            : ss(api::replyMessage(reply))}};
        }
    } else {
        m_reply = Json{{"success", 0}, {"message", "The server sent no balance for the day"}};
    }
    try {
        m_pendingCount = DBOrder::getPendingcount();
    } catch (const std::exception &e) {
        qWarning().noquote() << "outbox not counted:" << e.what();
    }
    m_currencyText = currencyText();
    // The entered cash outlives a reload, so its difference has to be worked out again from the
    // new expected amount. That needs m_expected and m_blindClose set first.
    differenceUpdate();
    redraw();
}

// Recomputes the difference from the texts of the two cash fields, and drops the note when there
// is nothing to explain. Expected 500 and actual 500 give 0, so a note typed for an earlier wrong
// amount is cleared and not sent. An empty actual field counts as no difference, not as a shortage
// of the full amount.
void EndDayScreen::differenceUpdate()
{
    const QString actual = m_actual->text();
    if (!actual.isEmpty()) {
        const QString d = dayClose::difference(actual, m_expected->text());
        m_difference->setText(PrintFormat(this).setFormat(d));
        // Tests the raw result rather than the formatted text in the field.
        if (d.toDouble() == 0) m_note->clear();
    } else {
        m_difference->setText(PrintFormat(this).setFormat(QStringLiteral("0")));
        m_note->clear();
    }
    // In a blind close neither the difference field nor the note box is on a card, so there is
    // nothing to restyle.
    if (!m_blindClose) refreshSettlement();
}

// Styles the difference field by its value and shows the note box when a reason is wanted. A
// difference of 20 gets a 2px border at 0.9 opacity and the box; 0 gets 1px at 0.4 and no box.
void EndDayScreen::refreshSettlement()
{
    const QColor c = lookColour(dayClose::diffLook(m_difference->text()));
    const bool nonZero = m_difference->text().toDouble() != 0;
    m_difference->setStyleSheet(QStringLiteral("QLineEdit { color:%1; border:%2px solid %3; border-radius:6px;"
                                               " padding:0 8px; font-weight:700; }")
                                    .arg(trevko::css(c), nonZero ? QStringLiteral("2") : QStringLiteral("1"),
                                         trevko::css(trevko::withOpacity(c, nonZero ? 0.9 : 0.4))));
    // The pointer is null while a state panel is shown and in a blind close.
    if (m_noteBox) m_noteBox->setVisible(!m_blindClose && nonZero);
}

// Gate before sending: every result of submitCheck() other than Send ends here with a message,
// leaving the entries as they are. No member is used after either wait, so no guard pointer is
// needed.
QCoro::Task<void> EndDayScreen::submit()
{
    // No close from figures the server did not give.
    if (!m_balanceRead) co_return;
    int64_t n = 0;
    try {
        // Counted afresh, as orders may have been stored since the cards were drawn with
        // m_pendingCount.
        n = DBOrder::getPendingcount();
    } catch (const std::exception &e) {
        qWarning().noquote() << "outbox not counted:" << e.what();
    }
    // The same value is checked and then passed to sendData(), so what was validated is what gets
    // sent.
    const QString diff = dayClose::sentDifference(m_blindClose, m_difference->text());
    switch (dayClose::submitCheck(m_actual->text(), diff, m_note->toPlainText(), n)) {
    case dayClose::Submit::EmptyBalance: toast(this, tk("empty_balance")); co_return;
    case dayClose::Submit::InvalidBalance: toast(this, tk("invalid_amount")); co_return;
    case dayClose::Submit::EmptyNote: toast(this, tk("empty_note")); co_return;
    case dayClose::Submit::Pending:
        co_await TrevkoAlert::customAlert(QString(), QString::number(n) + QLatin1Char(' ') + tk("order_not_upload"), this);
        co_return;
    case dayClose::Submit::Send: break;
    }
    co_await sendData(diff);
}

// Posts the closing balance and leaves the screen on success. The difference is taken by value
// because a coroutine keeps such a parameter in its own frame, where it stays valid across the
// wait.
QCoro::Task<void> EndDayScreen::sendData(QString difference)
{
    QPointer<EndDayScreen> self(this);
    // Read before the request and reused for the summary, so both name the same balance.
    const QString balId = dayBalance::storedBalanceId();
    waiterAPI::BalanceOptions o;
    o.terminalId = KeyConst::retriveString(QStringLiteral("terminal_id"));
    // Filled by getData() in a blind close too, although no card shows it then.
    o.expactedAmt = m_expected->text();
    o.diffAmt = difference;
    o.reason = m_note->toPlainText();
    o.denomination = dayClose::denominationData(m_balance.denominationJson);
    const Json reply = co_await waiterAPI::updateBalance(this, QStringLiteral("closing"), m_actual->text(), balId, o);
    if (!self) co_return;
    // Any other outcome keeps the screen open with its entries, so the cashier can submit again.
    if (api::successCode(reply) != 1) co_return;
    toast(this, tk("closing_bal_success"));
    // The summary route receives the expected amount and the difference, the very figures a blind
    // close keeps off the cards. Hence the logout and the early return.
    if (m_blindClose) {
        WaiterHelper::logoutLocally(this);
        co_return;
    }
    const QMap<QString, QString> args = dayClose::summaryArguments(m_expected->text(), m_note->toPlainText(),
                                                                   m_actual->text(), m_difference->text(), balId);
    RouteMap m;
    for (auto it = args.begin(); it != args.end(); ++it) m[it.key()] = it.value();
    // Replaces this screen, so going back from the summary does not land on the form of a day
    // already closed.
    if (Navigator *nav = Navigator::root()) nav->pushReplacementNamed(QStringLiteral("BalanceSummary"), m);
}

// Opens the denomination grid with the current list and takes over its result: "list" becomes the
// stored denominations and "total" the actual cash. Text that cannot be parsed opens the grid with
// an empty array.
QCoro::Task<void> EndDayScreen::captureDenominations()
{
    QPointer<EndDayScreen> self(this);
    Json rows = Json::array();
    try {
        rows = rec::parse(denominationJson());
    } catch (const std::exception &e) {
        qWarning().noquote() << "denominations not read:" << e.what();
    }
    auto *dialog = new DenominationDialog(rows);
    auto fill = [](DialogHost *h) { h->fillWindow(); };
    const DialogResult r = co_await trevkoAlert::openHosted(this, dialog, DialogHost::Kind::Alert, false, fill);
    // A dialog closed without a map as its result leaves the earlier count and amount untouched.
    if (!self || !r || r->typeId() != QMetaType::QVariantMap) co_return;
    const QVariantMap m = r->toMap();
    m_balance.denominationJson = m.value(QStringLiteral("list")).toString();
    // Tells getData() to carry this list over a reload instead of taking the server's.
    m_counted = true;
    // The field is read-only while denominations are in use, which does not stop code from setting
    // it.
    m_actual->setTextKeep(dayClose::countedCashShown(m.value(QStringLiteral("total")).toDouble(), PrintFormat(this)));
    differenceUpdate();
}

// Reloads the day only when the dialog reports "added"; after a cancel, the figures on screen
// still hold.
QCoro::Task<void> EndDayScreen::changeOpeningBalance()
{
    QPointer<EndDayScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new OpeningBalanceDialog(true));
    if (!self || !r || r->toString() != QLatin1String("added")) co_return;
    toast(this, tk("opening_bal_update_msg"));
    co_await getData();
}

QCoro::Task<void> EndDayScreen::cashierSummary()
{
    co_await trevkoAlert::openAlertDialog(this, new CashierSummaryDialog());
}

// Turns a press on the cash field or its mark into the count dialog. With no denominations the
// press passes through, and the amount is typed by hand. Returning true consumes the press, so the
// field does not handle it as well.
bool EndDayScreen::eventFilter(QObject *o, QEvent *e)
{
    // The field and the grid mark beside it both open the count.
    if ((o == m_actual || (m_actualMark && o == m_actualMark)) && e->type() == QEvent::MouseButtonPress
        && !denominationJson().isEmpty()) {
        captureDenominations();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void EndDayScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize s = trevko::screenSize(this);
    // Rebuilds just when the orientation flips, not at each resize step. Going from 800 by 600 to
    // 600 by 800 does so; 800 by 600 to 900 by 600 does not. Equal sides count as portrait.
    if ((s.width() <= s.height()) != m_portrait) redraw();
}

// Swaps the body for one that fits m_reply and the orientation. It can run at any time, as the
// entered values live in the kept fields and not in the cards.
void EndDayScreen::redraw()
{
    // Both point into the body about to be dropped. Cleared first, they cannot be used by
    // refreshSettlement() or eventFilter() once their widgets are gone.
    m_noteBox = nullptr;
    m_actualMark = nullptr;
    // The fields outlive the cards they sit in.
    dropBody(this, m_root, m_body, {m_actual, m_expected, m_difference, m_note});
    const QSize s = trevko::screenSize(this);
    // Set before buildBody(), which chooses its arrangement by it.
    m_portrait = s.width() <= s.height();
    m_body = buildBody();
    m_root->addWidget(m_body, 1);
    // A balance carries no success code, so this holds when the cards were built. A new note box
    // starts out visible, and this call hides it again when the difference is 0.
    if (m_reply && !api::successCode(*m_reply).has_value()) refreshSettlement();
}

// Returns the state panel when there is no balance to show, otherwise the cards with the warning
// strip.
QWidget *EndDayScreen::buildBody()
{
    QPointer<EndDayScreen> self(this);
    if (QWidget *state = replyStateBody(
            m_reply,
            [self] {
                if (self) self->getData();
            },
            this))
        return state;
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("endDayBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 12, 12, 8);
    col->setSpacing(10);
    auto scrolled = [](QWidget *inner) {
        auto *sa = new QScrollArea;
        sa->setWidgetResizable(true);
        sa->setFrameShape(QFrame::NoFrame);
        sa->setWidget(inner);
        return sa;
    };
    // Portrait stacks both cards in one scrolling page; landscape sets them side by side, and each
    // scrolls by itself.
    if (m_portrait) {
        auto *page = new QWidget;
        auto *pc = new QVBoxLayout(page);
        pc->setContentsMargins(0, 0, 0, 0);
        pc->setSpacing(12);
        pc->addWidget(summaryCard());
        pc->addWidget(settlementCard());
        pc->addStretch(1);
        col->addWidget(scrolled(page), 1);
    } else {
        auto *row = new QWidget(w);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(12);
        h->addWidget(scrolled(summaryCard()), 1);
        h->addWidget(scrolled(settlementCard()), 1);
        col->addWidget(row, 1);
    }
    // Added outside the scroll areas, so the warning stays in view however far the cards are
    // scrolled.
    auto *strip = new QWidget(w);
    strip->setObjectName(QStringLiteral("warningStrip"));
    auto *sh = new QHBoxLayout(strip);
    sh->addStretch(1);
    auto *icon = new QLabel(strip);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("warning"), 20, trevko::orange()));
    sh->addWidget(icon);
    auto *alert = label(tk("end_day_alert"), "endDayAlert", QStringLiteral("color:%1; font-weight:600;").arg(trevko::css(trevko::orange())), strip);
    alert->setWordWrap(false);
    sh->addWidget(alert);
    sh->addStretch(1);
    col->addWidget(strip);
    return w;
}

// Draws the rows that dayClose::summaryRows() decides on, so which figures a blind close leaves
// out is settled there and not here. The formatting lambdas refer to the local fmt and must not
// outlive this call.
QWidget *EndDayScreen::summaryCard()
{
    auto *c = card("summaryCard");
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(2);
    col->addWidget(label(tk("txt_end_day").toUpper(), "summaryTitle",
                         QStringLiteral("font-weight:800; color:%1;").arg(trevko::css(trevko::onTheme(trevko::baseColor()))), c));
    PrintFormat fmt(this);
    const auto trf = [](const char *k) { return tk(k); };
    const auto amt = [this, &fmt](const QString &t) { return m_currencyText + fmt.setFormat(t); };
    const auto plainFmt = [&fmt](const QString &t) { return fmt.setFormat(t); };
    OutletHelper outlet;
    const bool changeOffered = !outlet.checktarvellon() && !outlet.ismirel();
    QPointer<EndDayScreen> self(this);
    for (const dayClose::CardRow &r : dayClose::summaryRows(m_balance, m_blindClose, m_pendingCount, trf, amt, plainFmt)) {
        // The pending row turns orange from one waiting order on; at 0 it looks like the others.
        const QString style = r.pending && m_pendingCount >= 1
                                  ? QStringLiteral("color:%1;").arg(trevko::css(trevko::orange()))
                                  : QString();
        QWidget *row = valueRow(r.label, r.value, c, style);
        row->setObjectName(r.pending ? QStringLiteral("pendingRow") : QStringLiteral("summaryRow"));
        if (r.opening && changeOffered) {
            auto *change = new QPushButton(tk("txt_change"), row);
            change->setObjectName(QStringLiteral("changeOpening"));
            change->setCursor(Qt::PointingHandCursor);
            change->setStyleSheet(QStringLiteral("QPushButton { color:%1; border:1px solid %1; border-radius:4px;"
                                                 " padding:1px 8px; font-size:11px; }")
                                      .arg(trevko::css(trevko::onTheme(trevko::baseColor()))));
            connect(change, &QPushButton::clicked, this, [self] {
                if (self) self->changeOpeningBalance();
            });
            // The cast relies on valueRow() using a QHBoxLayout; a different layout there would
            // break this line. Index 1 puts the button right after the first item of the row.
            static_cast<QHBoxLayout *>(row->layout())->insertWidget(1, change);
        }
        col->addWidget(row);
    }
    col->addStretch(1);
    return c;
}

// Builds the entry side: cash fields, note, and either the submit button or the pending banner. It
// moves the long-lived fields into new rows, so it belongs to a redraw() that has first taken them
// out of the old body.
QWidget *EndDayScreen::settlementCard()
{
    auto *c = card("settlementCard");
    auto *col = new QVBoxLayout(c);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    col->addWidget(label(QStringLiteral("CASH SETTLEMENT"), "settlementTitle",
                         QStringLiteral("font-weight:800; color:%1;").arg(trevko::css(trevko::onTheme(trevko::baseColor()))), c));
    const QString prefix = m_currencyText.isEmpty() ? QString() : m_currencyText + QLatin1Char(' ');
    auto fieldRow = [&](const QString &text, QWidget *field, const char *name) {
        auto *w = new QWidget(c);
        w->setObjectName(QString::fromLatin1(name));
        auto *h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(label(text, "fieldLabel", {}, w), 1);
        auto *pre = label(prefix, "currencyPrefix", mutedText(), w);
        pre->setWordWrap(false);
        h->addWidget(pre);
        // Qt hides a widget when its parent changes, so show() has to follow. The layout is
        // returned so that the caller can append to the row.
        field->setParent(w);
        field->show();
        h->addWidget(field, 2);
        col->addWidget(w);
        return h;
    };
    if (!m_blindClose) fieldRow(tk("expected_cash"), m_expected, "expectedRow");
    // With denominations present the amount must come from the grid, so typing and the on-screen
    // keyboard are switched off. Both settings are written either way, because the same field is
    // reused after a reload.
    const bool counted = !denominationJson().isEmpty();
    m_actual->setReadOnly(counted);
    m_actual->setAttribute(Qt::WA_InputMethodEnabled, !counted);
    m_actual->setStyleSheet(QStringLiteral("QLineEdit { border:1px solid #b0b0b0; border-radius:6px; padding:0 8px;"
                                           " font-weight:700; font-size:15px; }"));
    QHBoxLayout *ah = fieldRow(tk("actual_cash"), m_actual, "actualRow");
    if (counted) {
        // The parent is the row that fieldRow() has just made, so this has to come after that
        // call.
        m_actualMark = new QLabel(m_actual->parentWidget());
        m_actualMark->setObjectName(QStringLiteral("countMark"));
        m_actualMark->setPixmap(trevko::iconPixmap(QStringLiteral("grid_view"), 20, trevko::baseColor()));
        m_actualMark->setToolTip(QStringLiteral("edit"));
        m_actualMark->setCursor(Qt::PointingHandCursor);
        m_actualMark->installEventFilter(this);
        ah->addWidget(m_actualMark);
        m_actual->setCursor(Qt::PointingHandCursor);
    }
    if (!m_blindClose) {
        fieldRow(tk("txt_difference"), m_difference, "differenceRow");
        m_noteBox = new QWidget(c);
        m_noteBox->setObjectName(QStringLiteral("noteBox"));
        auto *nl = new QVBoxLayout(m_noteBox);
        nl->setContentsMargins(0, 4, 0, 0);
        nl->addWidget(label(tk("add_a_note"), "noteLabel", {}, m_noteBox));
        // Same move as in fieldRow(): the kept note goes into the new box and is shown again. The
        // box itself is shown or hidden by refreshSettlement().
        m_note->setParent(m_noteBox);
        m_note->show();
        nl->addWidget(m_note);
        col->addWidget(m_noteBox);
    }
    QPointer<EndDayScreen> self(this);
    if (!m_blindClose) {
        auto *summary = outlined(tk("check_cashier_summary").toUpper(), QStringLiteral("summarize"), "cashierSummaryButton",
                                 trevko::baseColor(), c);
        connect(summary, &QPushButton::clicked, this, [self] {
            if (self) self->cashierSummary();
        });
        col->addWidget(summary);
    }
    // Waiting orders take the submit button away: with 3 pending, the card shows the banner with
    // that number instead. The button comes back when a later getData() counts 0.
    if (m_pendingCount != 0) {
        auto *banner = new QFrame(c);
        banner->setObjectName(QStringLiteral("pendingBanner"));
        banner->setStyleSheet(QStringLiteral("#pendingBanner { background:%1; border-radius:8px; }").arg(trevko::css(trevko::orange())));
        auto *bh = new QHBoxLayout(banner);
        bh->setContentsMargins(12, 10, 12, 10);
        bh->addStretch(1);
        auto *i = new QLabel(banner);
        i->setPixmap(trevko::iconPixmap(QStringLiteral("hourglass_top"), 20, Qt::white));
        bh->addWidget(i);
        auto *t = label(QString::number(m_pendingCount) + QLatin1Char(' ') + tk("order_pending"), "pendingText",
                        QStringLiteral("color:white; font-weight:700;"), banner);
        t->setWordWrap(false);
        bh->addWidget(t);
        bh->addStretch(1);
        col->addWidget(banner);
    } else {
        auto *submitBtn = filled(tk("btn_submit").toUpper(), QString(), "submitButton", trevko::baseColor(), c);
        connect(submitBtn, &QPushButton::clicked, this, [self] {
            if (self) self->submit();
        });
        col->addWidget(submitBtn);
    }
    col->addStretch(1);
    return c;
}
