/*
 * Prints labels of one item on an ESC/POS printer and lets the user pick the paper size and the
 * printer. The screen owns the printer object; the set-up sheet works on a bare pointer to it and
 * reports the connection kind back through a callback. Size, ticks and kind are read from the key
 * store before the widgets are built and written back together by saveConfig(). Scanning in the
 * sheet fills a device list, and tapping a row connects and saves that device, then closes the
 * sheet.
 */
#include "screens/labels/escpos_print_screen.h"

#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

using namespace labelRules;

namespace {

// Runs during static initialisation, so the route is known before any screen is opened; the bool
// only gives the lambda something to initialise. The first route value must hold exactly a
// std::optional<DishPojo>: for any other type any_cast gives null and the screen opens without an
// item.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("EscposPrintScreen"), [](const RouteTarget &t) {
        std::optional<DishPojo> item;
        if (!t.values.empty())
            if (const auto *d = std::any_cast<std::optional<DishPojo>>(&t.values.front())) item = *d;
        return std::make_unique<EscposPrintScreen>(item);
    });
    return true;
}();

// Shared by readTicks() and saveConfig(); changing it would leave ticks that are already stored
// unread.
const QString kPrefix = QStringLiteral("ep_chk_");

// Changes only the text on the chip, never the stored key: "80mm" shows as "80 mm", and a key such
// as "50x25" gets a real multiplication sign.
QString chipLabel(const QString &key)
{
    if (key.endsWith(QLatin1String("mm"))) return key.left(key.size() - 2) + QStringLiteral(" mm");
    QString l = key;
    return l.replace(QLatin1Char('x'), QChar(0x00D7));
}

} // namespace

// Stored settings are read before build(), so the widgets start from the saved choices. An empty
// stored string leaves the header's defaults in place, "80mm" and "usb".
EscposPrintScreen::EscposPrintScreen(std::optional<DishPojo> item, QWidget *parent)
    : LabelPrintScreen(QStringLiteral("EscposPrintScreen"), std::move(item), parent)
{
    const QString size = KeyConst::retriveString(QStringLiteral("escpos_paperSize"));
    if (!size.isEmpty()) m_sizeKey = size;
    m_ticks = readTicks(kPrefix);
    const QString conn = KeyConst::retriveString(QStringLiteral("ep_conn_type"));
    if (!conn.isEmpty()) m_connType = conn;
    QPointer<EscposPrintScreen> self(this);
    build(QStringLiteral("ESC/POS Label Print"),
          {iconButton(QStringLiteral("printerSetup"), QStringLiteral("print"), QStringLiteral("Printer Setup"),
                      [self] { if (self) self->showPrinterSetup(); })});
    // Fires from the event loop, so the constructor has finished by then. With the screen as
    // context object, the timer is dropped if the screen goes first.
    QTimer::singleShot(10, this, [self] {
        if (self) self->initPrinter();
    });
}

EscposPrintScreen::~EscposPrintScreen() = default;

QCoro::Task<void> EscposPrintScreen::initPrinter()
{
    QPointer<EscposPrintScreen> self(this);
    co_await m_printer.init(this);
    // The screen may have been closed during the wait, so the pointer is tested before anything is
    // drawn.
    if (self) redraw();
}

// Writes all the settings on each call, whichever one changed. Ticks are stored as "1" or "0"
// under the keys that tickKey() builds from the prefix.
void EscposPrintScreen::saveConfig()
{
    for (int i = 0; i < TickCount; ++i)
        KeyConst::saveString(tickKey(kPrefix, Tick(i)), m_ticks[size_t(i)] ? QStringLiteral("1") : QStringLiteral("0"));
    KeyConst::saveString(QStringLiteral("ep_conn_type"), m_connType);
    KeyConst::saveString(QStringLiteral("escpos_paperSize"), m_sizeKey);
}

void EscposPrintScreen::chooseSize(const QString &key)
{
    // Tapping the size already chosen causes neither a redraw nor a write.
    if (key == m_sizeKey) return;
    m_sizeKey = key;
    redraw();
    saveConfig();
}

void EscposPrintScreen::buildSettings(QVBoxLayout *into)
{
    QWidget *holder = into->parentWidget();
    QPointer<EscposPrintScreen> self(this);
    const auto chips = [&](const QStringList &keys) {
        QList<QWidget *> out;
        for (const QString &k : keys) {
            // Whether a chip is marked is settled here, when it is made, so a new size shows only
            // after the chips are built again. The key is captured by value because k ends with
            // its loop pass.
            QWidget *c = trevkoCustom::trevkoChip1(holder, k == m_sizeKey, chipLabel(k),
                                                   [self, k] { if (self) self->chooseSize(k); }, true);
            c->setObjectName(QStringLiteral("size_") + k);
            out << c;
        }
        return out;
    };
    into->addWidget(heading(AppLocalizations::instance().translate(QStringLiteral("papersize")), holder));
    into->addWidget(heading(QStringLiteral("Receipt (continuous)"), holder));
    into->addWidget(chipGrid(chips(EscposPrinter::receiptSizes()), 80, 3, 5, holder));
    into->addWidget(heading(QStringLiteral("Label (fixed height)"), holder));
    into->addWidget(chipGrid(chips(EscposPrinter::labelSizes()), 80, 3, 5, holder));
}

void EscposPrintScreen::startPrint(const QVariantMap &values)
{
    m_printer.setData(values, m_sizeKey); // not waited for
}

void EscposPrintScreen::startTestPrint(const QString &dateComment)
{
    // Set before the job starts, since demoData() itself is handed only the size.
    m_printer.setExtraComment(dateComment);
    m_printer.demoData(m_sizeKey); // not waited for
}

QCoro::Task<void> EscposPrintScreen::showPrinterSetup()
{
    QPointer<EscposPrintScreen> self(this);
    // The sheet gets copies of the size and kind but a bare pointer to the printer, so the screen
    // must outlive the sheet's use of it. The callback runs while the sheet is still open.
    auto *sheet = new EscposPrinterSetupSheet(&m_printer, m_sizeKey, m_connType, [self](const QString &kind) {
        if (!self) return;
        self->m_connType = kind;
        self->saveConfig();
        self->redraw();
    });
    const DialogResult r = co_await trevkoAlert::openBottomSheetDialog(this, sheet);
    (void)r;
    // Drawn again however the sheet was closed, as the connected printer may have changed.
    if (self) redraw();
}

// --- the set-up sheet ------------------------------------------------------------------

EscposPrinterSetupSheet::EscposPrinterSetupSheet(EscposPrinter *printer, QString sizeKey, QString connType,
                                                 std::function<void(const QString &)> onConnType, QWidget *parent)
    : QFrame(parent), m_printer(printer), m_sizeKey(std::move(sizeKey)), m_connType(std::move(connType)),
      m_onConnType(std::move(onConnType))
{
    setObjectName(QStringLiteral("PrinterSetupSheet"));
    setMaximumHeight(520);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Printer Setup"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    head->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("close"));
    close->setIcon(trevko::icon(QStringLiteral("close"), 20, trevko::grayColor()));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { trevkoNav::closeDialog(this); });
    head->addWidget(close);
    col->addLayout(head);
    m_scan = new QPushButton(this);
    m_scan->setObjectName(QStringLiteral("scan"));
    m_scan->setMinimumHeight(42);
    m_scan->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                         " font-size: 15px; font-weight: 600; } QPushButton:disabled { background: %2; }")
                              .arg(trevko::css(trevko::baseColor()), trevko::css(trevko::grayColor())));
    connect(m_scan, &QPushButton::clicked, this, [this] { scanUsb(); });
    col->addWidget(m_scan);
    m_statusLabel = new QLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("status"));
    col->addWidget(m_statusLabel);
    m_list = new QVBoxLayout;
    m_list->setSpacing(4);
    col->addLayout(m_list);
    col->addStretch(1);
    // Must come last: redraw() uses the scan button, the status label and the list layout without
    // null checks.
    redraw();
}

QCoro::Task<void> EscposPrinterSetupSheet::scanUsb()
{
    QPointer<EscposPrinterSetupSheet> self(this);
    m_scanning = true;
    // Old rows go before the wait, so a device from the previous scan can't be tapped while the
    // new one runs.
    m_devices.clear();
    m_status = QStringLiteral("Scanning USB...");
    redraw();
    try {
        std::vector<USBPrinter> found = co_await USBPrinterManager::discover();
        // The sheet may be closed during discovery; no member may be touched before this test.
        if (!self) co_return;
        m_devices = std::move(found);
        // An empty status makes redraw() hide the label once there are devices to show.
        m_status = m_devices.empty() ? QStringLiteral("No printers found") : QString();
    } catch (const std::exception &e) {
        if (!self) co_return;
        m_status = QStringLiteral("Scan error: ") + QString::fromUtf8(e.what());
    }
    // Reached after success and after an error alike, so the scan button is enabled again in both
    // cases.
    m_scanning = false;
    redraw();
}

void EscposPrinterSetupSheet::selectDevice(int index)
{
    if (index < 0 || index >= int(m_devices.size())) return;
    // A copy, so the rest of the method doesn't depend on m_devices staying unchanged.
    const USBPrinter p = m_devices[size_t(index)];
    m_printer->connectWindowsInstalled(p, m_sizeKey);
    EscposPrinter::savePrinterInfo(EscposPrinter::deviceText(p), m_sizeKey);
    // The kind reported is "installed" for whichever device is tapped; the screen stores it before
    // the sheet closes and showPrinterSetup() resumes.
    if (m_onConnType) m_onConnType(QStringLiteral("installed"));
    trevkoNav::closeDialog(this);
}

void EscposPrinterSetupSheet::redraw()
{
    m_scan->setText(m_scanning ? QStringLiteral("Scanning...") : QStringLiteral("Scan / Refresh"));
    m_scan->setEnabled(!m_scanning);
    m_statusLabel->setText(m_status);
    m_statusLabel->setVisible(!m_status.isEmpty());
    // takeAt() hands over the layout item, which must be deleted here. Deleting it doesn't delete
    // the row widget, hence the separate deleteLater().
    while (QLayoutItem *it = m_list->takeAt(0)) {
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    for (int i = 0; i < int(m_devices.size()); ++i) {
        const USBPrinter &p = m_devices[size_t(i)];
        // The row remembers its index, not its device. That holds because scanUsb() redraws after
        // each change to m_devices.
        auto *row = new TapFrame([this, i] { selectDevice(i); }, this);
        row->setObjectName(QStringLiteral("device%1").arg(i));
        row->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(8, 8, 8, 8);
        auto *icon = new QLabel(row);
        icon->setPixmap(trevko::iconPixmap(m_connType == QLatin1String("bluetooth") ? QStringLiteral("bluetooth")
                                                                                    : QStringLiteral("usb"),
                                           24, trevko::baseColor()));
        h->addWidget(icon);
        auto *texts = new QVBoxLayout;
        // A missing name and an empty one both show as "Printer"; the name is dereferenced only
        // when it has text.
        auto *name = new QLabel(p.name.value_or(QString()).isEmpty() ? QStringLiteral("Printer") : *p.name, row);
        name->setObjectName(QStringLiteral("deviceName"));
        name->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
        texts->addWidget(name);
        if (!p.address.value_or(QString()).isEmpty()) {
            auto *addr = new QLabel(*p.address, row);
            addr->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(trevko::css(trevko::grayColor())));
            texts->addWidget(addr);
        }
        h->addLayout(texts, 1);
        auto *arrow = new QLabel(row);
        arrow->setPixmap(trevko::iconPixmap(QStringLiteral("arrow_forward_ios"), 16, trevko::grayColor()));
        h->addWidget(arrow);
        m_list->addWidget(row);
    }
}
