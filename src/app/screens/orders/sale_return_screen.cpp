/*
 * Takes back units of a sold bill: the cashier picks a quantity per line and a way to settle, and
 * the return is sent to the server or, for a replacement, handed on to checkout. Picks, units
 * returned before, mode and reason live in members, and redraw() rebuilds the widgets from them
 * after a change. Loading and submitting are coroutines that hold a QPointer to the screen, since
 * it may be closed while they wait. Once the server has recorded a return, m_recorded turns the
 * Refund button into a print button, so the same return is not sent again.
 */
#include "screens/orders/sale_return_screen.h"

#include <algorithm>

#include "apis/request_outcome.h"
#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/cuisine_dish_api_returns.h"
#include "apis/retail_api.h"
#include "apis/wallet_api.h"
#include "database/key_const.h"
#include "flows/server_order_recheck.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "print/retail_note_print.h"
#include "rules/print_format.h"
#include "screens/orders/delivery_widgets.h"
#include "screens/orders/order_widgets.h"
#include "screens/orders/refund_mode_chips.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/unanswered_send.h"
#include "ui/common/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

using orderWidgets::label;


void toast(QWidget *w, const QString &text) { ApiResponse().showMsg(w, text); }

// "Customer for credit": a phone and a name; answers {"phone", "name"}.
class CustomerForCreditDialog : public QFrame {
public:
    // Neither field is checked here: _ensureCustomer() trims both and rejects an empty one after
    // the dialog has closed. Cancel closes without a map, which the same method takes as a
    // refusal.
    CustomerForCreditDialog()
    {
        setObjectName(QStringLiteral("CustomerForCreditDialog"));
        setStyleSheet(QStringLiteral("#CustomerForCreditDialog{background:%1;border-radius:10px;}").arg(trevko::css(trevko::theme().surface)));
        setMinimumWidth(360);
        auto *v = new QVBoxLayout(this);
        v->addWidget(label(QStringLiteral("Customer for credit"), 17, QFont::Bold));
        v->addWidget(label(QStringLiteral("Store credit needs a customer. Add one:"), 14));
        m_phone = new QLineEdit(this);
        m_phone->setObjectName(QStringLiteral("phone"));
        m_phone->setPlaceholderText(QStringLiteral("Phone *"));
        m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
        v->addWidget(m_phone);
        m_name = new QLineEdit(this);
        m_name->setObjectName(QStringLiteral("name"));
        m_name->setPlaceholderText(QStringLiteral("Name *"));
        v->addWidget(m_name);
        auto *h = new QHBoxLayout;
        h->addStretch(1);
        auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
        cancel->setObjectName(QStringLiteral("cancel"));
        connect(cancel, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
        h->addWidget(cancel);
        // A single & in a QPushButton text marks a shortcut letter, so the label goes through
        // literalText() first.
        auto *create = new QPushButton(trevko::literalText(QStringLiteral("Create & continue")), this);
        create->setObjectName(QStringLiteral("create"));
        connect(create, &QPushButton::clicked, this, [this] {
            QVariantMap m;
            m.insert(QStringLiteral("phone"), m_phone->text());
            m.insert(QStringLiteral("name"), m_name->text());
            trevkoNav::closeDialog(this, QVariant(m));
        });
        h->addWidget(create);
        v->addLayout(h);
    }

private:
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_name = nullptr;
};

} // namespace

SaleReturnScreen::SaleReturnScreen(QString billNo, qint64 orderId, QString customerName,
                                   std::vector<std::map<QString, QString>> lines, QWidget *parent)
    : QWidget(parent), m_billNo(std::move(billNo)), m_orderId(orderId), m_givenName(std::move(customerName))
{
    setObjectName(QStringLiteral("SaleReturnScreen"));
    setAutoFillBackground(true);
    for (const auto &l : lines) m_lines.push_back(salereturn::lineOf(l));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // m_qty runs parallel to m_lines, one count per line. It must have its full size before
    // redraw(), because lineRow() indexes it.
    m_qty.assign(m_lines.size(), 0);
    m_custName = m_givenName;
    // Drawn before the earlier returns are known, so the cashier can start picking at once;
    // _loadReturned() corrects the limits when its answer comes.
    redraw();
    (void)_loadReturned();
}

// The dialog closes with the map built in _submit() once a return was recorded. It closes without
// a value after a plain Back, after a recheck that stops the return, and when an exchange starts.
QCoro::Task<DialogResult> SaleReturnScreen::open(QWidget *context, SaleReturnScreen *screen)
{
    co_return co_await trevkoAlert::openHosted(context, screen, DialogHost::Kind::Alert, false,
                                               [](DialogHost *host) { host->fillWindow(); });
}

// A QCoro task starts running at once, so the resets up to the first co_await still happen inside
// the constructor.
QCoro::Task<void> SaleReturnScreen::_loadReturned()
{
    QPointer<SaleReturnScreen> self(this);
    m_qty.assign(m_lines.size(), 0);
    m_custId.clear();
    m_memId.clear();
    m_custName = m_givenName;
    // An order id of 0 or below cannot be looked up, so the lines keep their full quantities.
    if (m_orderId <= 0) co_return;
    // _submit() calls cancelAll() on the same counter before its own read. This ticket then fails
    // isLatest(), and a slow answer cannot overwrite the newer counts.
    const int ticket = m_returnReads.begin();
    Json reply;
    try {
        reply = co_await retailAPI::getOrderReturns(m_orderId);
    } catch (const std::exception &) {
        // Nothing returned before, as far as this screen can tell.
        co_return;
    }
    // A Refund's re-read sent since is newer than this answer.
    if (!self || !m_returnReads.isLatest(ticket)) co_return;
    takeReturned(salereturn::returnedSoFar(reply));
    redraw();
}

// Both the read at opening and the recheck in _submit() bring their counts in here. It does not
// redraw, because _submit() first compares the fitted picks with those on screen.
void SaleReturnScreen::takeReturned(std::map<QString, int> returned)
{
    // Picks made before the count came are held to what it leaves at once,
    // so the lines and the Refund figure shown are what goes back.
    m_returned = std::move(returned);
    m_qty = salereturn::fitPicks(m_lines, m_returned, m_qty);
}

// With 5 sold and 3 returned before, 2 remain. The floor of 0 covers a returned count above what
// the line sold.
int SaleReturnScreen::_remaining(int index) const
{
    const salereturn::Line &l = m_lines.at(size_t(index));
    return std::max(0, salereturn::sold(l) - lineReturned(index));
}

// Earlier returns are counted per dish, not per line, so returnedPerLine() has to share a dish's
// count among its lines before one line's part can be read. The index must be valid, as at()
// throws otherwise.
int SaleReturnScreen::lineReturned(int index) const
{
    return salereturn::returnedPerLine(m_lines, m_returned).at(size_t(index));
}
double SaleReturnScreen::_refundTotal() const { return salereturn::refundTotal(m_lines, m_qty); }

// Counts lines with a pick, not units: picks of 3, 0 and 2 give 2. _submit() uses it only to tell
// whether anything is picked.
int SaleReturnScreen::_selectedCount() const
{
    int n = 0;
    for (int q : m_qty)
        if (q > 0) ++n;
    return n;
}

QString SaleReturnScreen::money(double v) const
{
    // The outlet's decimal count, as every amount of the outlet.
    return PrintFormat(const_cast<SaleReturnScreen *>(this)).setFormat(rec::numberText(v));
}

// Only the lower bound is set here; the upper one comes from fitPicks(), which looks at the lines
// together and may place a pick on another line of the same dish. An index outside the picks is
// ignored.
void SaleReturnScreen::setQty(int index, int qty)
{
    if (index < 0 || size_t(index) >= m_qty.size()) return;
    m_qty[size_t(index)] = std::max(0, qty);
    m_qty = salereturn::fitPicks(m_lines, m_returned, m_qty);
    redraw();
}

// The mode shows in the chips and in the Refund label, so a change rebuilds the screen, while a
// repeated value is dropped to avoid a needless rebuild.
void SaleReturnScreen::setMode(const QString &mode)
{
    if (mode == m_mode) return;
    m_mode = mode;
    redraw();
}

// Once m_recorded is set, a press no longer refunds: _submit() goes straight to printNote(), and
// the label has to say so.
QString SaleReturnScreen::refundText() const
{
    if (m_recorded) return QStringLiteral("Print credit note");
    return QStringLiteral("Refund ") + money(_refundTotal()) + QStringLiteral("  (") + salereturn::modeText(m_mode) + QLatin1Char(')');
}

void SaleReturnScreen::redraw()
{
    // The field goes away with the old content, so its text is saved here and put into the new
    // field below. Without this, each tap on plus, minus or a chip would wipe the reason typed so
    // far.
    if (m_reasonField) m_reason = m_reasonField->text();
    // redraw() often runs inside the click of a button that belongs to the old content. Deleting
    // that content on the spot would destroy the sender in the middle of its signal, so it is
    // handed to retire().
    deliveryui::retire(m_content);
    auto *content = new QWidget(this);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    QPointer<SaleReturnScreen> self(this);
    QWidget *bar = orderWidgets::appBar(this, QStringLiteral("Sale Return"));
    if (auto *back = bar->findChild<QToolButton *>(QStringLiteral("back"))) {
        // Back after a recorded return still tells the opener it was recorded.
        QObject::disconnect(back, &QToolButton::clicked, this, nullptr);
        // The disconnect above drops any handler appBar() tied to this screen, so one press closes
        // the dialog once and with the right value.
        connect(back, &QToolButton::clicked, this, [self] {
            if (!self) return;
            if (self->m_recorded) trevkoNav::closeDialog(self, QVariant(*self->m_recorded));
            else trevkoNav::closeDialog(self);
        });
    }
    v->addWidget(bar);

    auto *band = new QFrame(content);
    band->setObjectName(QStringLiteral("headerBand"));
    band->setStyleSheet(QStringLiteral("#headerBand{background:%1;}").arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *bv = new QVBoxLayout(band);
    QLabel *bill = label(QStringLiteral("Bill: ") + m_billNo, 15, QFont::Bold);
    bill->setObjectName(QStringLiteral("billNo"));
    bv->addWidget(bill);
    if (!m_givenName.isEmpty()) {
        QLabel *c = label(QStringLiteral("Customer: ") + m_givenName, 14);
        c->setObjectName(QStringLiteral("customer"));
        bv->addWidget(c);
    }
    v->addWidget(band);

    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent; setWidget() below makes the scroll area its owner.
    auto *rows = new QWidget;
    auto *rv = new QVBoxLayout(rows);
    for (int i = 0; i < int(m_lines.size()); ++i) {
        if (i > 0) {
            auto *d = new QFrame(rows);
            d->setFrameShape(QFrame::HLine);
            d->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().divider)));
            rv->addWidget(d);
        }
        rv->addWidget(lineRow(i));
    }
    rv->addStretch(1);
    scroll->setWidget(rows);
    v->addWidget(scroll, 1);

    auto *bottom = new QWidget(content);
    auto *bl = new QVBoxLayout(bottom);
    m_reasonField = new QLineEdit(bottom);
    m_reasonField->setObjectName(QStringLiteral("reason"));
    m_reasonField->setPlaceholderText(QStringLiteral("Reason (optional)"));
    m_reasonField->setText(m_reason);
    bl->addWidget(m_reasonField);
    // Built from m_mode, so the choice survives the rebuild. A tap comes back through setMode(),
    // whose redraw() replaces these very chips.
    auto *chips = new RefundModeChips(m_mode, [self](QString mode) {
        if (self) self->setMode(mode);
    }, bottom);
    chips->setObjectName(QStringLiteral("modeChips"));
    bl->addWidget(chips);
    auto *refund = new QPushButton(refundText(), bottom);
    refund->setObjectName(QStringLiteral("refundButton"));
    refund->setMinimumHeight(48);
    refund->setCursor(Qt::PointingHandCursor);
    refund->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:8px;font-weight:bold;font-size:15px;}")
                              .arg(trevko::css(trevko::baseColor())));
    // The button stays enabled while a submit is running; m_submitting turns the second press
    // away.
    connect(refund, &QPushButton::clicked, this, [self] {
        if (self) (void)self->_submit();
    });
    bl->addWidget(refund);
    v->addWidget(bottom);

    m_content = content;
    m_root->addWidget(content);
    content->show();
}

// A row shows the counts of the moment it was built and is never updated in place: a step goes
// through setQty(), which rebuilds them all. The click handlers therefore keep only the index and
// read m_qty when pressed.
QWidget *SaleReturnScreen::lineRow(int i)
{
    const salereturn::Line &l = m_lines[size_t(i)];
    const int remaining = _remaining(i);
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("line_") + QString::number(i));
    auto *h = new QHBoxLayout(w);
    auto *col = new QVBoxLayout;
    QLabel *name = label(l.dishName, 15, QFont::DemiBold);
    name->setObjectName(QStringLiteral("title"));
    col->addWidget(name);
    // subtitle() gets this line's share under the dish id, not the dish's whole count, so two
    // lines of one dish do not both show the same returned units.
    QLabel *sub = label(salereturn::subtitle(l, {{l.dishId, lineReturned(i)}}, [this](double v) { return money(v); }), 12, QFont::Normal, trevko::theme().hint);
    sub->setObjectName(QStringLiteral("subtitle"));
    col->addWidget(sub);
    h->addLayout(col, 1);
    QPointer<SaleReturnScreen> self(this);
    auto *minus = new QToolButton(w);
    minus->setObjectName(QStringLiteral("minus"));
    minus->setIcon(trevko::icon(QStringLiteral("remove_circle_outline"), 24, trevko::baseColor()));
    minus->setAutoRaise(true);
    // A step the dearest-first count would put on another line of the dish
    // is not offered.
    auto steps = [this, i](int by) {
        // Tries the step on a copy and allows it only if fitPicks() leaves this line's count as
        // asked. Say a dish stands on two lines, at 10 and at 8, with nothing picked or returned:
        // plus on the cheaper line asks for 0 and 1, the dearest-first fit gives 1 and 0, so that
        // plus is disabled until the dearer line is used up.
        std::vector<int> q = m_qty;
        q[size_t(i)] += by;
        return q[size_t(i)] >= 0 && salereturn::fitPicks(m_lines, m_returned, q)[size_t(i)] == q[size_t(i)];
    };
    minus->setEnabled(m_qty[size_t(i)] >= 1 && steps(-1));
    connect(minus, &QToolButton::clicked, this, [self, i] {
        if (self) self->setQty(i, self->m_qty[size_t(i)] - 1);
    });
    h->addWidget(minus);
    QLabel *qty = label(QString::number(m_qty[size_t(i)]), 15, QFont::Bold);
    qty->setObjectName(QStringLiteral("qty"));
    qty->setMinimumWidth(24);
    qty->setAlignment(Qt::AlignCenter);
    h->addWidget(qty);
    auto *plus = new QToolButton(w);
    plus->setObjectName(QStringLiteral("plus"));
    plus->setIcon(trevko::icon(QStringLiteral("add_circle_outline"), 24, trevko::baseColor()));
    plus->setAutoRaise(true);
    plus->setEnabled(m_qty[size_t(i)] < remaining && steps(1));
    connect(plus, &QToolButton::clicked, this, [self, i] {
        if (self) self->setQty(i, self->m_qty[size_t(i)] + 1);
    });
    h->addWidget(plus);
    // Greys the text of a line with nothing left; its plus is already disabled, since no pick is
    // below 0.
    if (remaining == 0) {
        name->setEnabled(false);
        sub->setEnabled(false);
    }
    return w;
}

// Sees to it that store credit has a customer id to go to. It tries the id already held, then the
// phone and name of the bill, then the dialog, and last adds or finds the customer by phone. The
// id stays in m_custId, so a retry after a failed return does not add the customer again.
QCoro::Task<bool> SaleReturnScreen::_ensureCustomer()
{
    QPointer<SaleReturnScreen> self(this);
    if (!m_custId.isEmpty()) co_return true;
    // The bill's own customer takes the credit; the cashier is asked for one
    // only when the bill names none.
    QString phone = m_seen ? m_seen->custPhone.value_or(QString()).trimmed() : QString();
    QString name = m_seen ? m_seen->custName.value_or(QString()).trimmed() : QString();
    if (name.isEmpty()) name = m_givenName.trimmed();
    // Both values are needed: a bill with a name but no phone still opens the dialog, and its
    // answers then replace both.
    if (phone.isEmpty() || name.isEmpty()) {
        const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new CustomerForCreditDialog());
        if (!self || !r || r->typeId() != QMetaType::QVariantMap) co_return false;
        phone = r->toMap().value(QStringLiteral("phone")).toString().trimmed();
        name = r->toMap().value(QStringLiteral("name")).toString().trimmed();
    }
    if (phone.isEmpty() || name.isEmpty()) {
        toast(this, QStringLiteral("Phone and name are required"));
        co_return false;
    }
    CustomerPojo c;
    c.name = name;
    c.phoneNo = phone;
    c.address = QString();
    c.email = QString();
    // An earlier add whose answer was lost may have created the customer.
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<recordAdd::Sent> adding =
        recordAdd::add(this, recordAdd::customerKey(phone), recordAdd::customerByPhone(phone),
                       QStringLiteral("customer"), [c, this] { return authenticationAPI::addCustomer(this, c); });
    const recordAdd::Sent sent = co_await std::move(adding);
    if (!self || sent.go == recordAdd::Go::Stop) co_return false;
    // Three outcomes are told apart: Stop has ended the method above, Held brings an existing
    // customer in sent.record, and Add means the request went out, so its reply must carry
    // customer_details to count.
    const Json &reply = sent.reply;
    if (sent.go == recordAdd::Go::Add
        && (!reply.is_object() || !reply.contains("customer_details") || !reply["customer_details"].is_object())) {
        // A lost answer was said as such by the request's own check.
        if (!api::outcomeUnknown(reply)) toast(this, QStringLiteral("Could not create customer"));
        co_return false;
    }
    const Json &d = sent.go == recordAdd::Go::Held ? sent.record : reply["customer_details"];
    // A missing or null id becomes an empty string, which makes the method answer false and stops
    // the submit before the return is sent.
    m_custId = d.contains("id") && !d["id"].is_null() ? rec::textForm(d["id"]) : QString();
    m_custName = name;
    m_memId.clear();
    co_return !m_custId.isEmpty() && m_custId != QLatin1String("null");
}

// Answers true when no note is waiting or when promptPrint() returned without an exception.
// m_pendingNote is cleared only then, so a failed print leaves the note in place for the next
// press of the button.
QCoro::Task<bool> SaleReturnScreen::printNote()
{
    if (!m_pendingNote) co_return true;
    try {
        const Json note = *m_pendingNote;
        co_await RetailNotePrint::promptPrint(this, note, QStringLiteral("credit"));
    } catch (const std::exception &e) {
        toast(this, QStringLiteral("Return recorded; the credit note was not printed: ") + QString::fromUtf8(e.what()));
        co_return false;
    }
    m_pendingNote.reset();
    co_return true;
}

namespace {
// Why the store credit of a recorded return was not added, from the
// add_wallet_balance reply; nothing when the server confirmed it.
std::optional<QString> creditFailureOf(const Json &reply)
{
    // The order of the checks matters. A lost answer is tested before the reply's own message, so
    // the cashier is told to look at the wallet first and not that the credit was refused. Code
    // 102 gets its general text only when the reply brought no message.
    if (api::successText(reply) == QLatin1String("1")) return std::nullopt;
    if (api::successCode(reply) == 101) return QStringLiteral("no network");
    if (api::outcomeUnknown(reply))
        return QStringLiteral("the server gave no answer and may have added it; check the wallet first");
    const QString said = api::replyMessage(reply).trimmed();
    if (!said.isEmpty()) return said;
    if (api::successCode(reply) == 102) return QStringLiteral("the request failed");
    return QStringLiteral("the server refused it");
}
} // namespace

// Works through fixed stages, and leaving at one means the later ones have not run. The counts are
// refreshed and the picks checked first; an exchange leaves next; then come the question about an
// unanswered send and the customer. Only after that is the return sent, followed by its credit,
// the result map and the printed note.
QCoro::Task<void> SaleReturnScreen::_submit()
{
    QPointer<SaleReturnScreen> self(this);
    // tryStart() gives nothing while an earlier submit still runs, so a double press ends here.
    // The hold is a local of the coroutine and lives until it ends, whichever co_return is taken.
    std::optional<OneAtATime::Hold> hold = m_submitting.tryStart();
    if (!hold) co_return;
    // Typing alone does not reach m_reason; without this line, text entered since the last redraw
    // would be missing from the request and the note.
    if (m_reasonField) m_reason = m_reasonField->text();
    if (m_recorded) {
        // Recorded already: only the credit note is left to print.
        const bool printed = co_await printNote();
        // Closes only after a successful print; otherwise the screen stays open and the button can
        // be pressed again.
        if (self && printed) trevkoNav::closeDialog(this, QVariant(*m_recorded));
        co_return;
    }
    // What is left is counted as the server has it now: another till may
    // have returned units, taken lines out or cancelled the order since
    // this screen opened.
    if (m_seen && m_orderId > 0) {
        const QString id = QString::number(m_orderId);
        const orderrecheck::Fetch fetch = orderrecheck::historyFetch(id);
        const Order_DetailPojo seen = *m_seen;
        orderrecheck::Options opts;
        opts.readReturns = true;
        // The screen's first read, if still out, answers older than this one.
        m_returnReads.cancelAll();
        TrevkoProgress::showProgress(this);
        const std::optional<orderrecheck::Current> now = co_await orderrecheck::recheck(this, fetch, seen, id, opts);
        if (!self) co_return;
        TrevkoProgress::hideProgress(this);
        if (!now) {
            // The cashier was told; the detail shows the order as it is now.
            trevkoNav::closeDialog(this);
            co_return;
        }
        // Units another till returned since may leave less of a line, or
        // move a dish's picks onto a cheaper one: the cashier sees the
        // refund that would go and presses again.
        const std::vector<int> shown = m_qty;
        takeReturned(now->returned);
        // If 3 units were picked and only 2 are left, the fit lowers the pick to 2, the vectors
        // differ, and the submit stops before anything is sent. New counts that leave the picks as
        // they were let it go on without a question.
        if (m_qty != shown) {
            redraw();
            toast(this, QStringLiteral("Another till returned units of this bill: check what goes back and press Refund again"));
            co_return;
        }
    }
    if (_selectedCount() == 0) {
        toast(this, QStringLiteral("Select at least one item to return"));
        co_return;
    }
    // Lines and total are taken together from the same picks, with no wait in between, and the
    // rest of the method uses only these copies. A later change to m_qty during a dialog or a
    // request cannot make the amount disagree with the lines sent.
    const Json items = salereturn::returnedLines(m_lines, m_qty);
    const double total = _refundTotal();
    if (m_mode == QLatin1String("replace")) {
        // An exchange sends no return from here: lines, value and customer are left in AppConst
        // for the checkout that finishes it. The old state is cleared first, because the items
        // below are appended to a list.
        AppConst::clearExchange();
        AppConst::exchangeActive = true;
        AppConst::exchangeOrderId = m_orderId;
        AppConst::exchangeBillNo = m_billNo;
        for (const Json &l : items) {
            QVariantMap m;
            m.insert(QStringLiteral("dish_id"), qs(l["dish_id"].get<std::string>()));
            m.insert(QStringLiteral("dish_name"), qs(l["dish_name"].get<std::string>()));
            m.insert(QStringLiteral("qty"), l["qty"].get<int>());
            AppConst::exchangeReturnedItems.push_back(m);
        }
        AppConst::exchangeReturnTotal = total;
        AppConst::exchangeCustId = m_custId;
        AppConst::exchangeCustName = m_custName;
        // Shown on the window, because this screen closes on the next statement.
        toast(window(), QStringLiteral("Returning ") + money(total)
                            + QStringLiteral(" \u2014 add the replacement item(s), then checkout to finish the exchange."));
        trevkoNav::closeDialog(this);
        if (Navigator *nav = Navigator::root()) nav->pushNamedAndRemoveAll(QStringLiteral("HomeScreen"));
        co_return;
    }
    // A return of this bill whose answer was lost may be on the server; the
    // re-read above cannot tell it from another till's, so the cashier says.
    const QString sendKey = unansweredSend::billReturnKey(m_billNo);
    // The key comes from the bill number and is used twice: mayGo() asks about it here, and note()
    // files the reply under it after the send.
    if (!co_await unansweredSend::mayGo(this, sendKey, QStringLiteral("Check the bill's returns before refunding again.")))
        co_return;
    if (!self) co_return;
    // Asked only after mayGo(), so no customer is created for a return the cashier then calls off.
    // A cash refund goes on with whatever m_custId holds, even if it is empty.
    if (m_mode == QLatin1String("store_credit")) {
        const bool ok = co_await _ensureCustomer();
        if (!self || !ok) co_return;
    }
    const QString userId = KeyConst::signedInUserId();
    const QString restId = KeyConst::retriveString(QStringLiteral("rest_id"));
    const QString today = Clock::current().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    // This formatted text goes into both the return and the wallet call, so the two carry the same
    // amount; total stays a number for the result and the note.
    const QString amount = money(total);

    Json doc = Json::object();
    doc["order_no"] = ss(m_billNo);
    doc["order_id"] = ss(QString::number(m_orderId));
    doc["cust_id"] = ss(m_custId);
    doc["cust_name"] = ss(m_custName);
    doc["refund_mode"] = ss(m_mode);
    doc["refund_amount"] = ss(amount);
    doc["reason"] = ss(m_reason);
    // The lines travel as JSON text in a string field, not as a nested array.
    doc["items_json"] = items.dump();
    doc["user_id"] = ss(userId);
    doc["post_wallet"] = "1";
    doc["customer_membership_id"] = "";
    doc["outlet_id"] = ss(restId);

    TrevkoProgress::showProgress(this);
    Json reply;
    try {
        reply = co_await cuisineDishAPI::createSaleReturn(doc);
    } catch (const std::exception &e) {
        if (self) {
            TrevkoProgress::hideProgress(this);
            toast(this, QStringLiteral("Return failed: ") + QString::fromUtf8(e.what()));
        }
        co_return;
    }
    // Noted before the check on self, because the outcome of the send matters for the bill even if
    // this screen is gone.
    unansweredSend::note(sendKey, reply);
    if (!self) co_return;
    // A reply that is not an object, or whose success is missing or null, counts as not recorded.
    const bool ok = reply.is_object() && reply.contains("success") && !reply["success"].is_null()
                    && rec::textForm(reply["success"]) == QLatin1String("1");
    // The credit belongs to a recorded return only: a refused attempt
    // credits nothing, and the recorded one is never sent again.
    const bool credited = reply.is_object() && reply.contains("wallet_credited") && reply["wallet_credited"].is_boolean()
                          && reply["wallet_credited"].get<bool>();
    // The return is recorded before its credit is asked for: a credit the
    // server does not confirm is said as such, never announced as added.
    std::optional<QString> creditFailure;
    // The wallet is asked separately only if the reply did not report the credit as done,
    // otherwise the customer would be credited twice. Without a customer id, or with a total of 0,
    // there is nothing to ask for.
    if (ok && m_mode == QLatin1String("store_credit") && !m_custId.isEmpty() && total > 0 && !credited) {
        Json credit;
        try {
            credit = co_await walletAPI::addBalance(m_custId, QString(), amount, today, QStringLiteral("store_credit"),
                                                    nullptr);
        } catch (const std::exception &e) {
            // The return is recorded by now, so an exception must not end the submit; it is turned
            // into a reply with a message and judged by creditFailureOf() like the others.
            credit = Json{{"message", e.what()}};
        }
        if (!self) co_return;
        creditFailure = creditFailureOf(credit);
    }
    TrevkoProgress::hideProgress(this);
    if (!ok) {
        // A lost answer must not read as an invitation to retry, since the return may already be
        // on the server.
        toast(this, api::outcomeUnknown(reply) ? api::unknownOutcomeText(QStringLiteral("The return"))
                                               : QStringLiteral("Return failed, please retry"));
        co_return;
    }
    const QString noteNo = reply.contains("credit_note_no") && !reply["credit_note_no"].is_null()
                               ? rec::textForm(reply["credit_note_no"])
                               : QString();
    // The replace mode has left earlier, so what is not cash here is store credit. With an amount
    // of 50.00 and no network, the text begins "Return recorded, but store credit 50.00 was NOT
    // added: no network".
    QString message = m_mode == QLatin1String("cash") ? QStringLiteral("Bill updated & refund recorded")
                      : creditFailure
                          ? QStringLiteral("Return recorded, but store credit ") + amount
                                + QStringLiteral(" was NOT added: ") + *creditFailure
                                + QStringLiteral("\nAdd it from the customer's wallet.")
                          : QStringLiteral("Store credit ") + amount + QStringLiteral(" added");
    if (!noteNo.isEmpty()) message += QStringLiteral("\nCredit note: ") + noteNo;
    toast(this, message);

    QVariantMap result;
    result.insert(QStringLiteral("status"), QStringLiteral("returned"));
    result.insert(QStringLiteral("mode"), m_mode);
    // The key is present only after a failure, so its absence does not mean that a credit was
    // made; a cash refund lacks it too.
    if (creditFailure) result.insert(QStringLiteral("credit_added"), false);
    QVariantList returnedItems;
    for (const Json &l : items) {
        QVariantMap m;
        m.insert(QStringLiteral("dish_id"), qs(l["dish_id"].get<std::string>()));
        m.insert(QStringLiteral("dish_name"), qs(l["dish_name"].get<std::string>()));
        m.insert(QStringLiteral("qty"), l["qty"].get<int>());
        m.insert(QStringLiteral("price"), l["price"].get<double>());
        m.insert(QStringLiteral("amount"), l["amount"].get<double>());
        returnedItems << m;
    }
    result.insert(QStringLiteral("items"), returnedItems);
    result.insert(QStringLiteral("amount"), total);
    result.insert(QStringLiteral("credit_note_no"), noteNo);
    // From here the return counts as done for Back, the button label and _submit(). It is set
    // before the print is awaited, so that Back still hands the result to the opener while the
    // note waits or after its print has failed.
    m_recorded = result;
    // Without a credit note number there is nothing to print, and the screen closes with the
    // result at once.
    if (!noteNo.isEmpty()) {
        Json note = Json::object();
        note["note_no"] = ss(noteNo);
        note["party_label"] = "Customer";
        // The customer the credit went to: the one the return named, or the
        // one made for it.
        note["party_name"] = ss(m_custName);
        note["ref_label"] = "Bill No";
        note["ref_no"] = ss(m_billNo);
        note["date"] = ss(today);
        note["reason"] = ss(m_reason);
        note["mode"] = ss(m_mode);
        Json lines = Json::array();
        for (const Json &l : items)
            lines.push_back(Json{{"name", l["dish_name"]}, {"qty", l["qty"]}, {"price", l["price"]}, {"amount", l["amount"]}});
        note["items"] = lines;
        note["total"] = total;
        m_pendingNote = note;
        const bool printed = co_await printNote();
        if (!self) co_return;
        if (!printed) {
            redraw(); // the button now prints the note again
            co_return;
        }
    }
    trevkoNav::closeDialog(this, QVariant(*m_recorded));
}
