/*
 * Ties this device to a terminal of one outlet, by finding the one it already has, binding one
 * from a list or creating a new one. The first show starts load(), which ends in finish(), in the
 * pending view or in the list; bind(), addNew() and recheck() continue from there. Flags for
 * loading, binding, creating and checking block repeated requests and steer what redraw() builds,
 * so each change of them is followed by a redraw. Every coroutine tests after a wait that the
 * dialog still exists and is not closed before it touches members. The last block registers the
 * dialog as the opener used by TerminalHelper.
 */
#include "ui/staff/terminal_pairing_dialog.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/endpoint.h"
#include "apis/request_outcome.h"
#include "apis/terminal_api.h"
#include "helper/app_const.h"
#include "helper/color_helper.h"
#include "flows/terminal_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/record_add_guard.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QString val(const OptText &t) { return t.value_or(QString()); }
// An absent value and an empty one both give the dash, so the dereference is reached only when
// there is text.
QString orDash(const OptText &t) { return val(t).isEmpty() ? QStringLiteral("-") : *t; }

// The reply's terminal when "success" reads "1" (as the device lookup reads it).
std::optional<TerminalPojo> terminalOf(const Json &reply)
{
    // Presence is tested before the value is read, so a reply without "success" counts as no
    // terminal.
    if (!reply.is_object() || !reply.contains("success") || rec::textForm(reply["success"]) != QLatin1String("1"))
        return std::nullopt;
    const Json &t = reply["terminal"];
    if (!t.is_object()) return std::nullopt;
    try {
        return TerminalPojo::fromJson(t);
    } catch (const RecordTypeError &) {
        // A record whose fields have the wrong types is treated like no terminal, so the error
        // does not escape into the coroutines that call this.
        return std::nullopt;
    }
}

// What the server holds for the device in the outlet: its terminal, or its
// own "none" ("success" 0 with a 2xx status, or another outlet's terminal);
// anything else is a refusal.
QCoro::Task<recordAdd::ReadBack> deviceTerminal(QString outlet, QString device)
{
    recordAdd::ReadBack out;
    // Shared, because the arguments are moved into the call while the status is read here
    // afterwards. The start value 0 lies outside the 2xx range, so a request that never got a
    // status is not taken for "none".
    const auto status = std::make_shared<int>(0);
    api::Args args = api::Args().set("device_id", device);
    args.httpStatus = status;
    const Json reply = co_await api::call(terminalAPI::kGetTerminalByDevice, nullptr, std::move(args));
    const std::optional<TerminalPojo> found = terminalOf(reply);
    if (found && TerminalHelper::ofOutlet(*found, outlet)) {
        out.held = true;
        // Keeps the raw record; addNew() wraps it in a reply of its own and parses it with
        // terminalOf().
        out.record = reply["terminal"];
    } else if (found || (*status >= 200 && *status < 300 && api::successCode(reply) == 0)) {
        out.absent = true;
    } else {
        out.reason = recordAdd::refusalOf(reply);
    }
    co_return out;
}
} // namespace

TerminalPairingDialog::TerminalPairingDialog(QString outletId, bool dismissible, QWidget *parent)
    : QFrame(parent), m_outletId(std::move(outletId)), m_dismissible(dismissible)
{
    trevko::dialogSurface(this, QStringLiteral("TerminalPairingDialog"));
    auto *col = new QVBoxLayout(this);
    auto *head = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("point_of_sale"), 24, ColorHelper::BASECLR()));
    head->addWidget(icon);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("pairingTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600;"));
    head->addWidget(m_title, 1);
    // Without this button, the dialog's own code closes it only through finish().
    if (m_dismissible) {
        auto *close = new QToolButton(this);
        close->setObjectName(QStringLiteral("pairingClose"));
        close->setText(QStringLiteral("\u2715"));
        close->setAutoRaise(true);
        connect(close, &QToolButton::clicked, this, [this] {
            // Set before closing, so a request still under way stops at its next check and neither
            // saves a terminal nor closes the dialog a second time.
            m_closed = true;
            trevkoNav::closeDialog(this);
        });
        head->addWidget(close);
    }
    col->addLayout(head);
    m_bodyHolder = new QVBoxLayout;
    col->addLayout(m_bodyHolder, 1);
    redraw();
}

QString TerminalPairingDialog::titleText() const
{
    return m_pending ? QStringLiteral("Terminal Pending") : QStringLiteral("Select POS Terminal");
}

void TerminalPairingDialog::showEvent(QShowEvent *e)
{
    QFrame::showEvent(e);
    // A dialog that is hidden and shown again keeps its state and does not repeat the lookup.
    if (m_started) return;
    m_started = true;
    (void)load();
}

// A blank binding counts as free, and so does one to this very device. It relies on m_deviceId,
// which load() sets before any list is shown.
bool TerminalPairingDialog::boundToOther(const TerminalPojo &t) const
{
    const QString bound = val(t.deviceId).trimmed();
    return !bound.isEmpty() && bound != m_deviceId;
}

void TerminalPairingDialog::snack(const QString &text) { ApiResponse().showMsg(this, text); }

// The one exit with a result. The terminal is saved first, so it is already stored when the opener
// resumes, and m_closed then stops the other coroutines.
void TerminalPairingDialog::finish(const TerminalPojo &t)
{
    TerminalHelper::saveTerminal(t);
    m_closed = true;
    trevkoNav::closeDialog(this, QVariant::fromValue(t));
}

// Looks up the device's own terminal first and fetches the outlet's list only if there is none. It
// runs again after a failed binding or a rejected request, so it reads the device and saved ids
// afresh.
QCoro::Task<void> TerminalPairingDialog::load()
{
    QPointer<TerminalPairingDialog> self(this);
    m_loading = true;
    redraw();
    m_deviceId = AppConst::getDeviceId();
    m_savedTerminalId = TerminalHelper::getSavedTerminalId();
    const QString device = m_deviceId;
    std::optional<TerminalPojo> found = co_await terminalAPI::getTerminalByDevice(device);
    // The pointer must be tested first: m_closed is itself a member and cannot be read once the
    // dialog is gone. The same pair of checks follows each wait in this class.
    if (!self || m_closed) co_return;
    // A terminal of another outlet is no use here, so the user gets this outlet's list instead.
    if (found && !TerminalHelper::ofOutlet(*found, m_outletId)) found.reset();
    if (found && found->isPending()) {
        m_pending = found;
        m_loading = false;
        redraw();
        co_return;
    }
    if (found) {
        // A device that already has an approved terminal passes through without the user choosing
        // anything.
        finish(*found);
        co_return;
    }
    const QString outlet = m_outletId;
    std::vector<TerminalPojo> list = co_await terminalAPI::getTerminals(outlet);
    if (!self || m_closed) co_return;
    m_terminals = std::move(list);
    m_loading = false;
    redraw();
}

// Takes the terminal by value, because the redraw below discards the row that holds the clicked
// copy.
QCoro::Task<void> TerminalPairingDialog::bind(TerminalPojo terminal)
{
    if (m_binding) co_return;
    // Checked against the list as loaded, which spares a request; the server can still answer that
    // another device was faster, and that case is handled below.
    if (boundToOther(terminal)) {
        snack(QStringLiteral("This terminal is already in use on another device."));
        co_return;
    }
    QPointer<TerminalPairingDialog> self(this);
    m_binding = true;
    redraw();
    const QString id = val(terminal.id), device = m_deviceId;
    const terminalAPI::TerminalBindResult r = co_await terminalAPI::terminalBind(id, device);
    if (!self || m_closed) co_return;
    if (r.terminal) {
        // m_binding stays set here, as the dialog is closing and its rows must not come back to
        // life.
        finish(*r.terminal);
        co_return;
    }
    m_binding = false;
    if (r.inUse) {
        snack(r.reason.isEmpty() ? QStringLiteral("This terminal is already in use on another device.") : r.reason);
        // Another device took the terminal since the list was loaded. Loading again marks its row
        // as in use, and the redraw inside load() also enables the free rows.
        co_await load();
        co_return;
    }
    snack(QStringLiteral("Could not bind this device. Please retry."));
    redraw();
}

QCoro::Task<void> TerminalPairingDialog::addNew()
{
    if (m_creating) co_return;
    QPointer<TerminalPairingDialog> self(this);
    m_creating = true;
    redraw();
    // Copies for the two lambdas, which may still run after the dialog has been destroyed.
    const QString outlet = m_outletId, device = m_deviceId;
    // An earlier add whose answer was lost may have created the device's terminal.
    // Named first: a temporary inside an awaited call is destroyed twice by GCC 12.
    QCoro::Task<recordAdd::Sent> adding = recordAdd::add(
        this, recordAdd::key(QStringLiteral("terminal_add"), device), [outlet, device] { return deviceTerminal(outlet, device); },
        QStringLiteral("terminal"), [outlet, device] {
            return api::call(terminalAPI::kTerminalAdd, nullptr,
                             api::Args().set("restaurant_id", outlet).set("device_id", device));
        });
    const recordAdd::Sent sent = co_await std::move(adding);
    if (!self || m_closed) co_return;
    m_creating = false;
    const std::optional<TerminalPojo> created =
        sent.go == recordAdd::Go::Held ? terminalOf(Json{{"success", "1"}, {"terminal", sent.record}})
        : sent.go == recordAdd::Go::Add ? terminalOf(sent.reply)
                                        : std::nullopt;
    if (!created) {
        // A stop was said by the guard; a lost answer is said as not known.
        if (sent.go == recordAdd::Go::Add)
            snack(api::outcomeUnknown(sent.reply) ? api::unknownOutcomeText(QString())
                                                  : QStringLiteral("Could not create a terminal. Please retry."));
        redraw();
        co_return;
    }
    // A new terminal normally waits for approval and switches the dialog to the pending view; one
    // that is already approved is finished at once.
    if (created->isPending()) {
        m_pending = created;
        redraw();
        co_return;
    }
    finish(*created);
}

QCoro::Task<void> TerminalPairingDialog::recheck()
{
    if (m_checking) co_return;
    QPointer<TerminalPairingDialog> self(this);
    m_checking = true;
    redraw();
    // The reply itself, so a failed request is not taken for a rejection.
    const Json reply = co_await api::call(terminalAPI::kGetTerminalByDevice, nullptr,
                                          api::Args().set("device_id", m_deviceId));
    if (!self || m_closed) co_return;
    const auto code = api::successCode(reply);
    // These two codes are handled as an unreachable server: the pending terminal is kept, so the
    // user can check again, and is not reported as rejected.
    if (code == std::optional<int64_t>(101) || code == std::optional<int64_t>(102)) {
        m_checking = false;
        snack(QStringLiteral("Could not reach the server. Check the network and try again."));
        redraw();
        co_return;
    }
    std::optional<TerminalPojo> found = terminalOf(reply);
    if (found && !TerminalHelper::ofOutlet(*found, m_outletId)) found.reset();
    if (found && !found->isPending()) {
        finish(*found);
        co_return;
    }
    if (!found) {
        // Cleared before loading, because redraw() prefers the pending view as long as m_pending
        // is set and the list would not appear.
        m_pending.reset();
        m_checking = false;
        snack(QStringLiteral("Your terminal request was rejected. Please pick or add again."));
        co_await load();
        co_return;
    }
    m_checking = false;
    snack(QStringLiteral("Still waiting for admin approval."));
    redraw();
}

void TerminalPairingDialog::redraw()
{
    m_title->setText(titleText());
    // The old body may hold the very button whose click led here, since a coroutine runs straight
    // through to its first wait. Deleting it at once would destroy the sender within its own
    // signal, so it is only detached and deleted later by the event loop.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    QWidget *body;
    // The order sets the priority: loading hides everything else, and a pending terminal hides the
    // list.
    if (m_loading) {
        body = new QWidget(this);
        body->setObjectName(QStringLiteral("pairingLoading"));
        body->setFixedHeight(120);
        auto *l = new QVBoxLayout(body);
        l->addWidget(new TrevkoBusyIndicator(ColorHelper::BASECLR(), 40, body), 0, Qt::AlignCenter);
    } else if (m_pending) {
        body = pendingView();
    } else {
        body = listView();
    }
    body->setFixedWidth(380);
    m_body = body;
    m_bodyHolder->addWidget(body);
}

QWidget *TerminalPairingDialog::listView()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("pairingList"));
    auto *col = new QVBoxLayout(w);
    if (m_terminals.empty()) {
        auto *none = new QLabel(QStringLiteral("No terminals yet. Add one below."), w);
        none->setObjectName(QStringLiteral("pairingEmpty"));
        none->setAlignment(Qt::AlignCenter);
        col->addWidget(none);
    } else {
        auto *scroll = new QScrollArea(w);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QWidget;
        auto *rows = new QVBoxLayout(inner);
        rows->setSpacing(0);
        for (size_t i = 0; i < m_terminals.size(); ++i) {
            // A line goes before each row but the first, so three rows get two lines.
            if (i) {
                auto *div = new QFrame(inner);
                div->setFrameShape(QFrame::HLine);
                div->setFixedHeight(1);
                rows->addWidget(div);
            }
            rows->addWidget(terminalRow(m_terminals[i], int(i)));
        }
        scroll->setWidget(inner);
        scroll->setMaximumHeight(300);
        // A short list is shown whole and a long one scrolls at 300. Ten rows of 56 with nine
        // lines already come to 569, so the height stops at 300, while three rows need about 170
        // plus margins.
        scroll->setMinimumHeight(std::min(300, inner->sizeHint().height()));
        col->addWidget(scroll);
    }
    auto *add = new QPushButton(m_creating ? QStringLiteral("Creating\u2026") : QStringLiteral("Add new terminal"), w);
    add->setIcon(trevko::icon(m_creating ? QStringLiteral("hourglass_empty") : QStringLiteral("add"), 18, ColorHelper::BASECLR()));
    add->setObjectName(QStringLiteral("pairingAdd"));
    add->setEnabled(!m_creating);
    add->setStyleSheet(QStringLiteral("QPushButton{border:1px solid %1;border-radius:6px;padding:8px;color:%1;}")
                           .arg(ColorHelper::BASECLR().name()));
    connect(add, &QPushButton::clicked, this, [this] { (void)addNew(); });
    col->addWidget(add);
    auto *note = new QLabel(QStringLiteral("A new terminal needs admin approval before it can bill."), w);
    note->setAlignment(Qt::AlignCenter);
    note->setStyleSheet(QStringLiteral("color:grey;font-size:11px;"));
    col->addWidget(note);
    return w;
}

QWidget *TerminalPairingDialog::terminalRow(const TerminalPojo &t, int index)
{
    const bool other = boundToOther(t);
    // Created without a parent; the layout that takes it in listView() gives it one.
    auto *row = new QPushButton;
    row->setObjectName(QStringLiteral("terminalRow%1").arg(index));
    row->setFlat(true);
    // Rows are locked while any binding runs, so a second terminal cannot be picked before the
    // first answer.
    row->setEnabled(!other && !m_binding);
    auto *h = new QHBoxLayout(row);
    const QString code = val(t.code);
    auto *badge = new QLabel(code.isEmpty() ? QStringLiteral("?") : code, row);
    badge->setObjectName(QStringLiteral("terminalBadge"));
    badge->setFixedSize(34, 34);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:17px;")
                             .arg(other ? QStringLiteral("grey") : ColorHelper::BASECLR().name()));
    h->addWidget(badge);
    auto *texts = new QVBoxLayout;
    // Falls back to the code when there is no name: code "3" gives "Terminal 3".
    const QString name = val(t.name).isEmpty() ? QStringLiteral("Terminal ") + code : *t.name;
    auto *title = new QLabel(name, row);
    title->setObjectName(QStringLiteral("terminalName"));
    texts->addWidget(title);
    auto *sub = new QLabel(other ? QStringLiteral("In use on another device")
                                 : QStringLiteral("Outlet ") + orDash(t.outletId) + QStringLiteral("  \u2022  Code ")
                                       + orDash(t.code),
                           row);
    sub->setObjectName(QStringLiteral("terminalSubtitle"));
    if (other) sub->setStyleSheet(QStringLiteral("color:red;"));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    QString trailing = QStringLiteral("\u203A");
    // The tick marks the terminal saved earlier on this device. The empty check matters, because
    // without a saved id any terminal lacking an id would match. A terminal held by another device
    // gets the lock below instead.
    if (!other && !m_savedTerminalId.isEmpty() && m_savedTerminalId == val(t.id)) trailing = QStringLiteral("\u2713");
    auto *tail = new QLabel(other ? QString() : trailing, row);
    if (other) tail->setPixmap(trevko::iconPixmap(QStringLiteral("lock"), 18, Qt::gray));
    else if (trailing == QStringLiteral("\u2713")) tail->setStyleSheet(QStringLiteral("color:%1;").arg(ColorHelper::BASECLR().name()));
    tail->setObjectName(QStringLiteral("terminalTrailing"));
    h->addWidget(tail);
    row->setMinimumHeight(56);
    // The parameter refers into m_terminals, which load() replaces, so the click handler keeps a
    // copy of its own.
    const TerminalPojo copy = t;
    connect(row, &QPushButton::clicked, this, [this, copy] { (void)bind(copy); });
    return row;
}

QWidget *TerminalPairingDialog::pendingView()
{
    auto *w = new QWidget(this);
    w->setObjectName(QStringLiteral("pairingPending"));
    auto *col = new QVBoxLayout(w);
    auto *glass = new QLabel(w);
    glass->setAlignment(Qt::AlignCenter);
    glass->setPixmap(trevko::iconPixmap(QStringLiteral("hourglass_empty"), 46, ColorHelper::BASECLR()));
    col->addWidget(glass);
    // Needs m_pending to be set; redraw() calls this view only in that case.
    auto *created = new QLabel(QStringLiteral("Terminal ") + val(m_pending->code) + QStringLiteral(" created"), w);
    created->setObjectName(QStringLiteral("pendingCreated"));
    created->setAlignment(Qt::AlignCenter);
    created->setStyleSheet(QStringLiteral("font-weight:bold;"));
    col->addWidget(created);
    auto *text = new QLabel(QStringLiteral("This terminal is waiting for admin approval. Ask your admin to approve it in "
                                           "Admin \u2192 Terminals. Billing stays locked until then."),
                            w);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text);
    auto *go = new QPushButton(m_checking ? QStringLiteral("Checking\u2026")
                                          : QStringLiteral("I've been approved \u2014 Continue"),
                               w);
    go->setIcon(trevko::icon(m_checking ? QStringLiteral("hourglass_empty") : QStringLiteral("refresh"), 18, Qt::white));
    go->setObjectName(QStringLiteral("pairingRecheck"));
    // Disabled during a check; recheck() also returns at once if one is running, so a second
    // request cannot start.
    go->setEnabled(!m_checking);
    go->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:white;border-radius:6px;padding:10px;}")
                          .arg(ColorHelper::BASECLR().name()));
    connect(go, &QPushButton::clicked, this, [this] { (void)recheck(); });
    col->addWidget(go);
    return w;
}

namespace {

// The terminal helper opens this dialog through the opener it declares.
const bool registered = [] {
    // Runs while the program's static objects are initialised, so the opener is in place without a
    // call from elsewhere. The helper thus needs no knowledge of this class.
    TerminalHelper::installPairingOpener(
        [](QWidget *ctx, QString outletId, bool dismissible) -> QCoro::Task<DialogResult> {
            auto *dialog = new TerminalPairingDialog(std::move(outletId), dismissible);
            // Waits until the dialog is closed and hands its result on to whoever asked for the
            // pairing.
            DialogResult r = co_await trevkoAlert::openAlertDialog(ctx, dialog, dismissible);
            co_return r;
        });
    return true;
}();

} // namespace
