/*
 * Finds a label printer for a caller, who receives the protocol and an open connection.
 * getLabelPrinter() tries the saved profile first and falls back to the dialog, which can list
 * installed printers or take a host and port. Scanning and connecting are coroutines that share
 * m_busy and m_message, and refresh() derives the state of the controls from them. Both ways of
 * connecting go through keepsAttempt() and then finish(), which saves the profile, fills the
 * shared slot and closes the dialog. The connection travels as a unique_ptr, so it has one owner
 * at a time.
 */
#include "ui/labels/printer_connect_dialog.h"

#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 600;"));
    return l;
}

// Clicking a checkable button flips it by itself; the click handlers end in refresh(), which sets
// both chips again from m_transport, so a click on the active chip doesn't leave it unchecked.
QPushButton *chip(const QString &text, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setCheckable(true);
    b->setAutoDefault(false);
    b->setStyleSheet(labelui::outlinedButtonStyle());
    return b;
}

// One installed printer: icon, name, address.
QPushButton *printerRow(const USBPrinter &p, int index, QWidget *parent)
{
    auto *row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("printerRow_%1").arg(index));
    row->setAutoDefault(false);
    row->setMinimumHeight(52);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; text-align: left; background: transparent; }"
                                      "QPushButton:hover { background: %1; }")
                           .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *lay = new QHBoxLayout(row);
    lay->setContentsMargins(10, 4, 10, 4);
    lay->setSpacing(12);
    auto *icon = new QLabel(row);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("print"), 22, trevko::theme().icon));
    lay->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    // A missing name and an empty one are treated alike, so the row still has something to read.
    const QString name = p.name && !p.name->isEmpty() ? *p.name : QStringLiteral("Printer");
    auto *nameLabel = new ElidedLabel(name, row);
    nameLabel->setObjectName(QStringLiteral("printerName"));
    nameLabel->setStyleSheet(QStringLiteral("font-size: 14px;"));
    texts->addWidget(nameLabel);
    if (p.address && !p.address->isEmpty()) {
        auto *addr = new ElidedLabel(*p.address, row);
        addr->setObjectName(QStringLiteral("printerAddress"));
        addr->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(trevko::mediumGrey())));
        texts->addWidget(addr);
    }
    lay->addLayout(texts, 1);
    // The labels lie on top of the button and would otherwise be what the mouse hits; with this
    // the click and the hover reach the row.
    for (QLabel *l : row->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

} // namespace

// The slot is shared with showPrinterConnectDialog(), which reads the choice after the dialog has
// closed; a member of the dialog could be gone by then.
PrinterConnectDialog::PrinterConnectDialog(Slot slot, QWidget *parent)
    : LabelDialogFrame(QStringLiteral("Connect printer"), parent), m_slot(std::move(slot))
{
    setObjectName(QStringLiteral("PrinterConnectDialog"));

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedWidth(380);
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    col->addWidget(heading(QStringLiteral("Protocol"), content));
    auto *protoRow = new QHBoxLayout;
    m_tspl = new QRadioButton(QStringLiteral("TSPL / TSC"), content);
    m_tspl->setObjectName(QStringLiteral("protocol_tspl"));
    m_escpos = new QRadioButton(QStringLiteral("ESC/POS"), content);
    m_escpos->setObjectName(QStringLiteral("protocol_escpos"));
    auto *protoGroup = new QButtonGroup(this);
    protoGroup->addButton(m_tspl);
    protoGroup->addButton(m_escpos);
    // Set before the handlers below are connected, so this doesn't write m_protocol: its initial
    // value has to agree with the button checked here.
    m_tspl->setChecked(true);
    protoRow->addWidget(m_tspl);
    protoRow->addWidget(m_escpos);
    protoRow->addStretch(1);
    col->addLayout(protoRow);
    // A switch makes both buttons emit toggled, one with false; only the one turned on writes the
    // protocol.
    connect(m_tspl, &QRadioButton::toggled, this, [this](bool on) {
        if (on) m_protocol = LabelProtocol::tspl;
    });
    connect(m_escpos, &QRadioButton::toggled, this, [this](bool on) {
        if (on) m_protocol = LabelProtocol::escpos;
    });

    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::theme().divider)));
    col->addWidget(divider);
    col->addWidget(heading(QStringLiteral("Connection"), content));
    auto *chips = new QHBoxLayout;
    m_chipInstalled = chip(QStringLiteral("Installed"), QStringLiteral("chip_installed"), content);
    m_chipNetwork = chip(QStringLiteral("Network"), QStringLiteral("chip_network"), content);
    chips->addWidget(m_chipInstalled);
    chips->addWidget(m_chipNetwork);
    chips->addStretch(1);
    col->addLayout(chips);
    connect(m_chipInstalled, &QPushButton::clicked, this, [this] { setTransport(Transport::installed); });
    connect(m_chipNetwork, &QPushButton::clicked, this, [this] { setTransport(Transport::network); });

    // The order of the pages matters: refresh() selects installed as index 0 and network as index
    // 1.
    m_panels = new QStackedWidget(content);
    // Installed printers.
    auto *installed = new QWidget;
    auto *icol = new QVBoxLayout(installed);
    icol->setContentsMargins(0, 0, 0, 0);
    auto *rescanRow = new QHBoxLayout;
    rescanRow->addStretch(1);
    m_rescan = new QPushButton(trevko::icon(QStringLiteral("refresh"), 18, trevko::baseColor()), QStringLiteral("Rescan"),
                               installed);
    m_rescan->setObjectName(QStringLiteral("rescan"));
    m_rescan->setAutoDefault(false);
    m_rescan->setStyleSheet(labelui::textButtonStyle());
    rescanRow->addWidget(m_rescan);
    icol->addLayout(rescanRow);
    auto *listScroll = new QScrollArea(installed);
    listScroll->setObjectName(QStringLiteral("printerList"));
    listScroll->setFixedHeight(180);
    listScroll->setWidgetResizable(true);
    listScroll->setStyleSheet(QStringLiteral("#printerList { border: 1px solid %1; border-radius: 6px; }")
                                  .arg(trevko::css(trevko::theme().divider)));
    m_listHolder = new QWidget;
    m_listColumn = new QVBoxLayout(m_listHolder);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    listScroll->setWidget(m_listHolder);
    labelui::clearScrollBackground(listScroll);
    icol->addWidget(listScroll);
    m_panels->addWidget(installed);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without
    // being awaited, which is why scan() guards itself after its wait.
    connect(m_rescan, &QPushButton::clicked, this, [this] { scan(); });
    // Network printer.
    auto *network = new QWidget;
    auto *ncol = new QVBoxLayout(network);
    ncol->setContentsMargins(0, 0, 0, 0);
    auto *nrow = new QHBoxLayout;
    ncol->addLayout(nrow);
    ncol->addStretch(1);
    // No address is offered: one made up would send the labels to whatever answers there.
    m_host = new QLineEdit(network);
    m_host->setObjectName(QStringLiteral("host"));
    m_host->setPlaceholderText(QStringLiteral("Printer IP or host name"));
    m_port = new QLineEdit(QStringLiteral("9100"), network);
    m_port->setObjectName(QStringLiteral("port"));
    m_port->setPlaceholderText(QStringLiteral("Port"));
    // Only a hint for on-screen keyboards. It doesn't filter what is typed, so connectNetwork()
    // still has to parse the text.
    m_port->setInputMethodHints(Qt::ImhDigitsOnly);
    // Puts a small caption over an edit. The returned layout has no parent until the addLayout()
    // call below takes it.
    auto field = [network](const QString &label, QLineEdit *edit) {
        auto *box = new QVBoxLayout;
        box->setSpacing(2);
        auto *l = new QLabel(label, network);
        l->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(trevko::mediumGrey())));
        box->addWidget(l);
        edit->setMinimumHeight(36);
        box->addWidget(edit);
        return box;
    };
    nrow->addLayout(field(QStringLiteral("Host / IP"), m_host), 2);
    nrow->addLayout(field(QStringLiteral("Port"), m_port), 1);
    m_panels->addWidget(network);
    col->addWidget(m_panels);

    m_messageLabel = new QLabel(content);
    m_messageLabel->setObjectName(QStringLiteral("message"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::redColor())));
    col->addWidget(m_messageLabel);
    col->addStretch(1);
    scroll->setWidget(content);
    labelui::clearScrollBackground(scroll);
    // The content is fixed at 380 and the horizontal scroll bar is off, so a narrower area would
    // cut it with no way to reach the rest; this asks for 384.
    scroll->setMinimumWidth(380 + 4);
    body()->addWidget(scroll);

    m_cancel = addButton(QStringLiteral("Cancel"), QStringLiteral("cancel"));
    // Closes without a result, which showPrinterConnectDialog() takes as no choice.
    connect(m_cancel, &QPushButton::clicked, this, [this] { labelui::closeLater(this); });
    m_connect = addButton(QStringLiteral("Connect"), QStringLiteral("connect"), true);
    // refresh() blanks the text while busy; the minimum width keeps the button from shrinking
    // around the ring.
    m_connect->setMinimumWidth(104);
    auto *ringLay = new QHBoxLayout(m_connect);
    ringLay->setContentsMargins(0, 0, 0, 0);
    m_ring = new TrevkoBusyIndicator(Qt::white, 18, m_connect);
    m_ring->setObjectName(QStringLiteral("connectRing"));
    ringLay->addWidget(m_ring, 0, Qt::AlignCenter);
    connect(m_connect, &QPushButton::clicked, this, [this] { connectNetwork(); });

    // refresh() touches the chips, panels, buttons and ring, so it can run only once they all
    // exist.
    refresh();
    rebuildList();
}

// The scan waits for the first show instead of running in the constructor, because scan() drops
// its list when isOpen() finds no host, and the dialog is built before it has one. Later show
// events don't scan again.
void PrinterConnectDialog::showEvent(QShowEvent *e)
{
    LabelDialogFrame::showEvent(e);
    // The dialog opens on the installed printers and lists them at once.
    if (!m_scanned) {
        m_scanned = true;
        scan();
    }
}

// False before the dialog has a host and after that host has closed. A closed dialog may still
// exist for a while, so the coroutines test this as well as their weak pointer.
bool PrinterConnectDialog::isOpen() const
{
    DialogHost *h = DialogHost::of(this);
    return h && !h->isClosed();
}

// Clears the message, as it belongs to the transport just left. Choosing installed scans each
// time, even when it was already selected.
void PrinterConnectDialog::setTransport(Transport t)
{
    m_transport = t;
    setMessage(QString());
    refresh();
    if (t == Transport::installed) scan();
}

void PrinterConnectDialog::setBusy(bool on)
{
    m_busy = on;
    refresh();
}

void PrinterConnectDialog::setMessage(const QString &text)
{
    m_message = text;
    refresh();
}

// The one place where state becomes visible; it can be called at any time and as often as needed.
// setChecked() doesn't emit clicked, so updating the chips here doesn't run setTransport() again.
void PrinterConnectDialog::refresh()
{
    m_chipInstalled->setChecked(m_transport == Transport::installed);
    m_chipNetwork->setChecked(m_transport == Transport::network);
    m_panels->setCurrentIndex(m_transport == Transport::installed ? 0 : 1);
    m_messageLabel->setText(m_message);
    m_messageLabel->setVisible(!m_message.isEmpty());
    m_cancel->setEnabled(!m_busy);
    m_rescan->setEnabled(!m_busy);
    // Covers the rows present now; rebuildList() sets the same state on the rows it makes.
    for (QPushButton *row : m_listHolder->findChildren<QPushButton *>()) row->setEnabled(!m_busy);
    m_connect->setVisible(m_transport == Transport::network);
    m_connect->setEnabled(!m_busy);
    // The text gives way to the ring, which is centred on the same spot.
    m_connect->setText(m_busy ? QString() : QStringLiteral("Connect"));
    m_ring->setVisible(m_busy);
}

void PrinterConnectDialog::rebuildList()
{
    // Takes out everything, the placeholder and the closing stretch included, and frees the layout
    // items, which takeAt() hands over.
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once; deleted later, as its own click may still be running.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    if (m_printers.empty()) {
        auto *none = new QLabel(QStringLiteral("—"), m_listHolder);
        none->setObjectName(QStringLiteral("noPrinters"));
        none->setAlignment(Qt::AlignCenter);
        none->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(trevko::css(trevko::mediumGrey())));
        m_listColumn->addWidget(none, 1);
    } else {
        for (size_t i = 0; i < m_printers.size(); ++i) {
            QPushButton *row = printerRow(m_printers[i], int(i), m_listHolder);
            // scan() rebuilds the list while still busy, so new rows start disabled and its
            // setBusy(false) enables them.
            row->setEnabled(!m_busy);
            // The row carries a position, not a printer; selectInstalled() checks it against the
            // list as it is at the click.
            connect(row, &QPushButton::clicked, this, [this, i] { selectInstalled(i); });
            m_listColumn->addWidget(row);
        }
        m_listColumn->addStretch(1);
    }
}

// Empties the list, asks for the installed printers and shows them, unless a newer scan has begun.
// Say this scan takes ticket 1 and a click on the Installed chip starts another with ticket 2:
// when the first answers, 1 no longer equals m_scanTicket, so it leaves the list, message and busy
// state to the second.
QCoro::Task<void> PrinterConnectDialog::scan()
{
    QPointer<PrinterConnectDialog> self(this);
    const int ticket = ++m_scanTicket;
    m_printers.clear();
    rebuildList();
    // Written straight to the field, since setBusy() refreshes right after and shows both changes
    // together.
    m_message = QStringLiteral("Loading printers…");
    setBusy(true);
    std::vector<USBPrinter> list = co_await LabelConnection::discoverWindowsInstalled();
    // A later scan's list is the one to show.
    if (!self || !isOpen() || ticket != m_scanTicket) co_return;
    m_printers = std::move(list);
    rebuildList();
    // Set before setBusy(false) for the same reason: its refresh shows the new message, or hides
    // the label when the text is empty.
    m_message = m_printers.empty() ? QStringLiteral("No installed printers found") : QString();
    setBusy(false);
}

QCoro::Task<void> PrinterConnectDialog::selectInstalled(size_t index)
{
    // Refuses a second attempt while one is running, and a position that the list no longer has.
    if (m_busy || index >= m_printers.size()) co_return;
    QPointer<PrinterConnectDialog> self(this);
    // A copy, because a new scan can clear m_printers during the wait, and the profile below still
    // needs the name, address and device id.
    const USBPrinter printer = m_printers[index];
    setBusy(true);
    auto conn = std::make_unique<LabelConnection>();
    const bool ok = co_await conn->connectWindowsInstalled(printer);
    // On false keepsAttempt() has already dealt with the outcome, so there is nothing left to do
    // but leave.
    if (!co_await keepsAttempt(self, ok, *conn)) co_return;
    LabelPrinterProfile profile;
    // Read after connecting, so the protocol that is selected at this moment is the one saved and
    // returned.
    profile.protocol = m_protocol;
    profile.transport = LabelTransport::winInstalled;
    profile.winName = printer.name;
    profile.winAddress = printer.address;
    profile.winDeviceId = printer.deviceId;
    co_await finish(std::move(profile), std::move(conn));
}

QCoro::Task<void> PrinterConnectDialog::connectNetwork()
{
    if (m_busy) co_return;
    QPointer<PrinterConnectDialog> self(this);
    m_message.clear();
    setBusy(true);
    // Host and port are taken before the wait, so the profile names the printer that was reached
    // even if the fields are edited meanwhile.
    const QString host = m_host->text().trimmed();
    bool isNumber = false;
    int port = m_port->text().trimmed().toInt(&isNumber);
    // An empty or non-numeric port falls back to the default: "abc" gives kDefaultPort, " 9200 "
    // gives 9200.
    if (!isNumber) port = LabelPrinterProfile::kDefaultPort;
    auto conn = std::make_unique<LabelConnection>();
    const bool ok = co_await conn->connectNetwork(host, port);
    if (!co_await keepsAttempt(self, ok, *conn)) co_return;
    LabelPrinterProfile profile;
    profile.protocol = m_protocol;
    profile.transport = LabelTransport::network;
    profile.host = host;
    profile.port = port;
    co_await finish(std::move(profile), std::move(conn));
}

// Decides whether a finished attempt goes on. It reaches the dialog only through self, which turns
// null if the dialog was destroyed during the wait. The connection is borrowed: the caller's frame
// owns it and is suspended until this returns.
QCoro::Task<bool> PrinterConnectDialog::keepsAttempt(QPointer<PrinterConnectDialog> self, bool ok,
                                                     LabelConnection &conn)
{
    if (!self || !self->isOpen()) {
        // Dismissed while connecting: nothing is saved and the printer is let go.
        if (ok) co_await conn.close();
        co_return false;
    }
    if (!ok) {
        // The dialog stays open after a failure, and ending the busy state makes the controls
        // usable for another try.
        self->m_message = QStringLiteral("Could not connect");
        self->setBusy(false);
        co_return false;
    }
    co_return true;
}

// Last step of both ways of connecting; it takes over the connection. Busy is left on, so no
// further attempt can start before the dialog closes.
QCoro::Task<void> PrinterConnectDialog::finish(LabelPrinterProfile profile, std::unique_ptr<LabelConnection> conn)
{
    QPointer<PrinterConnectDialog> self(this);
    co_await profile.save();
    if (!self || !isOpen()) {
        // The dialog went away during the save, so nobody will collect the connection and it is
        // closed here. The profile has been passed to save() by then.
        co_await conn->close();
        co_return;
    }
    *m_slot = PrinterChoice{profile.protocol, std::move(conn)};
    // The slot is filled first: true tells the waiting caller that a choice is there to take.
    labelui::closeLater(this, QVariant(true));
}

namespace printer_connect_dialog {

// Shows the dialog and waits for it. A choice is returned only when the dialog closed with true
// and the slot is filled; otherwise the answer is empty.
QCoro::Task<std::optional<PrinterChoice>> showPrinterConnectDialog(QWidget *context)
{
    // Shared ownership lets the dialog write and this coroutine read, whichever of the two ends
    // first.
    auto slot = std::make_shared<std::optional<PrinterChoice>>();
    auto *dialog = new PrinterConnectDialog(slot);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    if (r && r->toBool() && slot->has_value()) co_return std::move(*slot);
    // Tapped away after a connection was made (the close was still on its way).
    if (slot->has_value() && (*slot)->connection) co_await (*slot)->connection->close();
    co_return std::nullopt;
}

// Answers with the saved printer if it can be reached, else with what the user picks; empty means
// neither. With forcePick the saved profile isn't tried at all.
QCoro::Task<std::optional<PrinterChoice>> getLabelPrinter(QWidget *context, bool forcePick)
{
    QPointer<QWidget> guard(context);
    if (!forcePick) {
        const std::optional<LabelPrinterProfile> saved = co_await LabelPrinterProfile::load();
        if (saved) {
            std::unique_ptr<LabelConnection> conn = co_await saved->connect();
            // A null connection isn't an error here: control falls through to the dialog, where
            // another printer can be picked.
            if (conn) co_return PrinterChoice{saved->protocol, std::move(conn)};
        }
    }
    // Only the dialog needs the context, so this is tested after the saved printer: a connection
    // made from the profile is returned even if the widget has gone.
    if (!guard) co_return std::nullopt;
    std::optional<PrinterChoice> picked = co_await showPrinterConnectDialog(guard.data());
    co_return picked;
}

} // namespace printer_connect_dialog
