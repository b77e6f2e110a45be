/*
 * Lets the user pick, save and test the printer for one role: cash counter, label or barcode. The
 * constructor draws an empty form and then loads the stored record; after that, taps and scan
 * results change member fields and call redraw(), which builds the form and the bottom bar anew
 * from those fields. The connection type is a text code, "1" network, "2" Bluetooth, "3" USB and
 * "4" installed printer, and the form, save() and the test prints all branch on it. Work that
 * waits is written as coroutines, which check a QPointer to the screen before touching it again,
 * because the screen may be closed meanwhile.
 */
#include "screens/print/printer_screen.h"

#include "apis/api_response.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "helper/dimen_helper.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "ui/common/routegenerator.h"
#include "ui/dialog/image_dialog.h"
#include "print/escpos_builder.h"
#include "print/printer_info.h"
#include "print/receipt_layout.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <any>

using namespace std::chrono_literals;

namespace {

PosPaperSize posPaper(const QString &paper)
{
    // "79mm" and any other text print on 80 mm paper.
    if (paper == QLatin1String("58mm")) return PosPaperSize::mm58;
    if (paper == QLatin1String("72mm")) return PosPaperSize::mm72;
    return PosPaperSize::mm80;
}

// An unknown or empty tag falls through to the cash counter title. Other places compare the tag
// with "cash" exactly, so such a screen carries that title but gets neither the picture check box
// nor the "adv_bill" setting.
QString roleTitleKey(const QString &tag)
{
    if (tag == QLatin1String("label")) return QStringLiteral("label_printer");
    if (tag == QLatin1String("barcode")) return QStringLiteral("barcode_printer");
    return QStringLiteral("cash_counter_printer");
}

// Two digits each: "H:m:s" printed 11:32:00 as "11:32:0", which reads as a cut-off time.
QString demoDateTime() { return Clock::current().now().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")); }

// The sample bill every test print shows, whatever the printer: a shop's
// sale in the outlet's currency and decimals. `script` names the item in
// another script, for the picture, which can draw it.
struct SampleLine {
    // Every value is already formatted text, so the byte, label and picture versions of the test
    // print lay out the same figures without doing arithmetic of their own.
    QString name, script, qty, price, total;
};
struct SampleBill {
    std::vector<SampleLine> lines;
    QString total;
};

// Works out the bill from the fixed items: 1 x 120 + 2 x 82.5 + 3 x 30 = 120 + 165 + 90 = 375.
// Only the outlet's currency and number format vary, and they are read on each call, so a changed
// setting shows in the next test print.
SampleBill sampleBill(QObject *context)
{
    struct Item {
        const char *name, *script;
        int qty;
        double price;
    };
    static const Item items[] = {
        {"Basmati Rice 1kg", "\u092c\u093e\u0938\u092e\u0924\u0940 \u091a\u093e\u0935\u0932", 1, 120},
        {"Toor Dal 1kg", "\u0aa4\u0ac1\u0ab5\u0ac7\u0ab0 \u0aa6\u0abe\u0ab3", 2, 82.5},
        {"Green Tea", "\u0634\u0627\u064a \u0623\u062e\u0636\u0631", 3, 30},
    };
    const PrintFormat pf(context);
    const QString currency = KeyConst::retriveString(QStringLiteral("currency")).trimmed();
    // setFormat takes text, so the number is first written in plain decimal notation with six
    // places; 82.5 goes in as "82.500000" and never in exponent form.
    const auto amount = [&](double v) { return pf.setFormat(QString::number(v, 'f', 6)); };
    SampleBill bill;
    double total = 0;
    // The currency goes on the total only, as on a bill: an item's price and
    // total each keep to their column on the narrowest paper.
    for (const Item &it : items) {
        total += it.qty * it.price;
        bill.lines.push_back({QString::fromLatin1(it.name), QString::fromUtf8(it.script), QString::number(it.qty),
                              amount(it.price), amount(it.qty * it.price)});
    }
    // Without a stored currency the amount stands alone, so that no stray space leads the line.
    bill.total = currency.isEmpty() ? amount(total) : currency + QLatin1Char(' ') + amount(total);
    return bill;
}

// The one size sets both height and width, so the letters keep their proportions: centred(2) is
// double in both directions, and centred() is normal size.
PosStyles centred(int size = 1, bool bold = false)
{
    PosStyles s;
    s.align = PosAlign::center;
    s.height = size;
    s.width = size;
    s.bold = bold;
    return s;
}

// The columns given to each row in this code have widths that add up to 12: 8 + 4 for the order
// line, 5 + 1 + 3 + 3 for an item, 4 + 8 for the total. Keep that sum when a column is added or
// resized.
PosColumn col(const QString &text, int width, PosAlign align = PosAlign::left)
{
    PosColumn c;
    c.text = text;
    c.width = width;
    c.styles.align = align;
    return c;
}

QFrame *thinDivider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(trevko::dividerColor())));
    return line;
}

// Compares the optionals themselves, so two printers that both lack an address count as equal,
// while a missing address and an empty one differ.
bool sameAddress(const std::optional<QString> &a, const std::optional<QString> &b) { return a == b; }

// The chooser of the found addresses: a tap closes it with the address.
class SelectPrinterDialog : public AlertFrame {
public:
    SelectPrinterDialog(const QString &title, const QStringList &found, int width, QWidget *parent = nullptr)
        : AlertFrame(parent)
    {
        setObjectName(QStringLiteral("SelectPrinterDialog"));
        setFixedWidth(width);
        column()->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("print")));
        for (int i = 0; i < found.size(); ++i) {
            if (i > 0) column()->addWidget(thinDivider(this));
            // The row keeps its own copy of the address, because the click comes long after this
            // loop and the list passed in may be gone by then. The same text is the button's label
            // and the dialog's result, which selectScannedPrinter() reads back as a string.
            const QString address = found[i];
            auto *row = new QPushButton(trevko::icon(QStringLiteral("print"), 20, trevko::baseColor()), address, this);
            row->setObjectName(QStringLiteral("foundRow_%1").arg(i));
            row->setFlat(true);
            row->setStyleSheet(QStringLiteral("text-align: left; padding: 8px;"));
            QObject::connect(row, &QPushButton::clicked, this,
                             [this, address] { trevkoNav::closeDialog(this, QVariant(address)); });
            column()->addWidget(row);
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------

void PrinterScreen::registerRoute()
{
    // The route's values go by position: the role tag first, then the screen argument. The pointer
    // form of any_cast gives null for a value of another type, so a missing or mistyped value
    // leaves an empty string instead of throwing.
    RouteGenerator::registerScreen(QString::fromLatin1(kRouteName), [](const RouteTarget &t) {
        QString tag, screen;
        if (t.values.size() > 0)
            if (const auto *s = std::any_cast<QString>(&t.values[0])) tag = *s;
        if (t.values.size() > 1)
            if (const auto *s = std::any_cast<QString>(&t.values[1])) screen = *s;
        return std::unique_ptr<QWidget>(new PrinterScreen(tag, screen));
    });
}

namespace {
// The route table knows the screen as soon as the library is loaded.
const bool g_registered = (PrinterScreen::registerRoute(), true);
} // namespace

// The two text controllers and the scan belong to the screen, not to the form, since redraw()
// throws the form's widgets away; this is how typed text and a running scan outlast a rebuild. The
// port starts as 9100, and a stored network record may replace it.
PrinterScreen::PrinterScreen(QString roleTag, QString screen, QWidget *parent)
    : QWidget(parent), m_tag(std::move(roleTag)), m_screenArg(std::move(screen)),
      m_port(new TextController(QStringLiteral("9100"), this)), m_address(new TextController(QString(), this)),
      m_scan(new PrinterScan(this))
{
    Q_UNUSED(g_registered);
    setObjectName(QString::fromLatin1(kRouteName));
    // initState
    if (m_tag == QLatin1String("barcode")) m_deviceType = QStringLiteral("4");

    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(trevkoAppBar::trevkoAP1(tr_(roleTitleKey(m_tag).toLatin1().constData()), this));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("printerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *centre = new QWidget(scroll);
    auto *centreLayout = new QHBoxLayout(centre);
    centreLayout->addStretch();
    m_form = new QWidget(centre);
    m_form->setObjectName(QStringLiteral("printerForm"));
    m_formLayout = new QVBoxLayout(m_form);
    m_formLayout->setContentsMargins(16, 16, 16, 16);
    // This stretch stays last in the layout: redraw() inserts the body at index 0, above it, so
    // the form keeps to the top.
    m_formLayout->addStretch();
    centreLayout->addWidget(m_form, 0, Qt::AlignTop);
    centreLayout->addStretch();
    scroll->setWidget(centre);
    m_root->addWidget(scroll, 1);

    // The scan reports through signals while discover() is still waiting for its end. Each batch
    // of addresses replaces m_found as a whole, and the redraw shows it at once.
    QObject::connect(m_scan, &PrinterScan::scanningChanged, this, [this](bool) { redraw(); });
    QObject::connect(m_scan, &PrinterScan::progress, this, [this](const QStringList &found) {
        m_found = found;
        redraw();
    });

    // The first redraw creates m_body and m_bottom from the default values. The one at the end of
    // getData() then finds them and replaces them with what was stored.
    redraw();
    getData();
}

PrinterScreen::~PrinterScreen()
{
    // dispose: a running scan ends with the screen.
    m_scan->stop();
}

QString PrinterScreen::tr_(const char *key) const
{
    return AppLocalizations::of(this).translate(QString::fromLatin1(key));
}

QString PrinterScreen::portText() const { return m_port->text(); }
QString PrinterScreen::addressText() const { return m_address->text(); }

void PrinterScreen::showToast(const QString &text) { ApiResponse().showMsg(this, text); }

// --- loading ---------------------------------------------------------------

QCoro::Task<void> PrinterScreen::getData()
{
    // Nothing in this coroutine waits, and a QCoro task starts running when it is called, so the
    // fields are filled by the time the constructor goes on. Only the listings started from here
    // finish later.
    QPointer<PrinterScreen> guard(this);
    const QString key = PrinterInfo::keyFor(m_tag);
    const QString stored = KeyConst::retriveString(key);
    // Picture printing can be on for the cash role alone. For other roles m_image is false
    // whatever "adv_bill" holds, and as their form has no check box, it stays so.
    m_image = m_tag == QLatin1String("cash")
        && KeyConst::retriveString(QStringLiteral("adv_bill")) == QLatin1String("yes");
    std::optional<PrinterInfo> info;
    // An empty text means that nothing was saved for this role, and the defaults stay. A text that
    // cannot be parsed ends the same way, with a log line in place of an error on the screen.
    if (!stored.isEmpty()) {
        try {
            info = PrinterInfo::fromText(stored);
        } catch (const PrinterInfoError &e) {
            qDebug().noquote() << "Stored printer record unreadable:" << e.what();
        }
    }
    if (info) {
        // A record whose parts do not fit its type counts as none, too.
        try {
            // The parts of the device are read before m_deviceType and m_paperSize are assigned.
            // If one of them throws, the screen keeps its default type and paper, and the handler
            // below drops the picks that were half read. Moving the assignments up would leave a
            // type chosen with no device behind it.
            if (info->deviceType == QLatin1String("4")) {
                m_chosenInstalled = info->installedPrinter();
            } else if (info->deviceType == QLatin1String("3")) {
                m_usbDeviceObject = info->deviceObject();
                m_chosenUsb = info->usbDevice();
            } else if (info->deviceType == QLatin1String("2")) {
                m_btAddress = info->bluetoothAddress();
                const Json d = info->deviceObject();
                m_btName = rec::textFormIfPresent(d, "name");
            }
            m_deviceType = info->deviceType;
            m_paperSize = info->papersize;
            // The stored address goes to both places networkAddress() can read: the typed field,
            // used while no scan results are shown, and the pick, which marks the matching radio
            // once there are some. A part missing from the record becomes empty text, which also
            // replaces the default port.
            if (m_deviceType == QLatin1String("1")) {
                m_chosenAddress = info->ip.value_or(QString());
                m_port->setText(info->port.value_or(QString()));
                m_address->setText(info->ip.value_or(QString()));
            }
        } catch (const std::exception &e) {
            qDebug().noquote() << "Stored printer record unusable:" << e.what();
            m_chosenInstalled.reset();
            m_chosenUsb.reset();
            m_btAddress.reset();
            m_btName.reset();
        }
    }
    // Tests the type now in force, whether it came from the record or from the role's default.
    // Listing starts here because the radio that would otherwise start it is already selected and
    // may never be tapped.
    if (m_deviceType == QLatin1String("4")) usbScan();
    else if (m_deviceType == QLatin1String("3")) watchUsbThermal();

    // Read once for the heads of the test prints, which use these copies and not the settings.
    m_restaurantName = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    m_brandname = KeyConst::retriveString(QStringLiteral("brandname"));
    m_restaurantAddress = KeyConst::retriveString(QStringLiteral("restaurant_address"));
    m_restaurantPhone = KeyConst::retriveString(QStringLiteral("restaurant_phone"));
    m_gstno = KeyConst::retriveString(QStringLiteral("gstno"));
    m_username = KeyConst::retriveString(QStringLiteral("username"));
    m_loaded = true;
    if (guard) redraw();
    co_return;
}

// Lists the installed printers in the background. The old list is emptied and drawn first, so rows
// of an earlier listing cannot be tapped while the new one is on its way. An error is logged and
// ends like an empty list, with the notice in place of the rows.
QCoro::Task<void> PrinterScreen::usbScan()
{
    QPointer<PrinterScreen> guard(this);
    m_installed.clear();
    m_listing = true;
    redraw();
    std::vector<USBPrinter> list;
    try {
        list = co_await USBPrinterManager::discover();
    } catch (const std::exception &e) {
        qDebug().noquote() << "Installed printers:" << e.what();
    }
    // The result is held in a local until this check, because the screen may have been closed
    // during the listing and its members must not be written then.
    if (!guard) co_return;
    m_installed = std::move(list);
    m_listing = false;
    redraw();
}

QCoro::Task<void> PrinterScreen::watchUsbThermal()
{
    QPointer<PrinterScreen> guard(this);
    UsbPrinterPort &port = UsbPrinterPort::current();
    // Ends a discovery that may still run on the shared port before a new one is started. The port
    // is not owned by the screen, which is why the stop after the wait may come before the check
    // that the screen still exists.
    port.stopDiscovery();
    std::vector<UsbDeviceRecord> list;
    try {
        list = co_await port.discover();
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Failed to get usb devices list ") + QString::fromUtf8(e.what());
        co_return;
    }
    if (!list.empty()) port.stopDiscovery();
    if (!guard) co_return;
    redraw();
}

// --- layout ------------------------------------------------------------------

void PrinterScreen::redraw()
{
    const int minW = int(DimenHelper::contextBoxWidth(this, QStringLiteral("min")));
    const int maxW = int(DimenHelper::contextBoxWidth(this, QStringLiteral("max")));
    // The two widths are put in order first, so the form's minimum cannot exceed its maximum
    // whichever of them comes out larger. With 600 and 400 the limits become 400 and 600.
    m_form->setMinimumWidth(std::min(minW, maxW));
    m_form->setMaximumWidth(std::max(minW, maxW));

    QWidget *body = buildForm();
    if (m_body) {
        m_formLayout->replaceWidget(m_body, body);
        // Possibly redrawn from a tap inside the old body: let that event end first.
        m_body->hide();
        // Taking the old body out of the widget tree at once matters because the new one uses the
        // same object names; a search by name would otherwise find both until the deferred
        // deletion runs.
        m_body->setParent(nullptr);
        m_body->deleteLater();
    } else {
        m_formLayout->insertWidget(0, body);
    }
    m_body = body;

    QWidget *bottom = bottomActionBar();
    if (m_bottom) {
        m_root->replaceWidget(m_bottom, bottom);
        m_bottom->hide();
        m_bottom->setParent(nullptr);
        m_bottom->deleteLater();
    } else {
        m_root->addWidget(bottom);
    }
    m_bottom = bottom;
}

// Shows radios for the network and installed types only. Types "2" and "3" can still be in force,
// since getData() takes them from a stored record; then neither radio is selected and no panel is
// shown, while save() and the test print still handle them.
QWidget *PrinterScreen::buildForm()
{
    auto *body = new QWidget(m_form);
    body->setObjectName(QStringLiteral("printerBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    auto *header = new QFrame(body);
    header->setObjectName(QStringLiteral("headerCard"));
    header->setStyleSheet(QStringLiteral("#headerCard { border: 1px solid %1; border-radius: 8px; }")
                              .arg(trevko::css(trevko::dividerColor())));
    auto *hrow = new QHBoxLayout(header);
    auto *icon = new QLabel(header);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("print"), 36, trevko::baseColor()));
    hrow->addWidget(icon);
    auto *htexts = new QVBoxLayout;
    auto *htitle = new QLabel(tr_(roleTitleKey(m_tag).toLatin1().constData()), header);
    htitle->setObjectName(QStringLiteral("headerTitle"));
    htitle->setFont(trevko::font(18, QFont::Bold));
    htexts->addWidget(htitle);
    auto *hsub = new QLabel(QStringLiteral("Choose printer connection and paper profile"), header);
    hsub->setObjectName(QStringLiteral("headerSubtitle"));
    hsub->setWordWrap(true);
    htexts->addWidget(hsub);
    hrow->addLayout(htexts, 1);
    col->addWidget(header);

    // The choice changes only m_image here. It takes effect at the next test print, and save() is
    // what stores it.
    if (m_tag == QLatin1String("cash")) {
        auto *box = new TrevkoCheckBox(m_image, tr_("advanced_multilanguage"), 14, QFont::Normal, [this] {
            m_image = !m_image;
            redraw();
        }, false, body);
        box->setObjectName(QStringLiteral("imageCheck"));
        col->addWidget(box);
    }

    if (m_tag != QLatin1String("barcode")) {
        auto *net = new TrevkoRadio(m_deviceType == QLatin1String("1"), tr_("device_type_net"), 14, [this] {
            m_deviceType = QStringLiteral("1");
            redraw();
        }, body);
        net->setObjectName(QStringLiteral("networkRadio"));
        col->addWidget(net);
    }
    if (m_deviceType == QLatin1String("1")) col->addWidget(wifiUI(body));

    auto *installed = new TrevkoRadio(m_deviceType == QLatin1String("4"), tr_("installed_printer"), 14, [this] {
        // The order matters in part: a running network scan is stopped first, then the printers
        // are listed if none are known yet. usbScan() already redraws before its first wait, while
        // the type is still the old one, so the redraw below is needed to show the panel.
        stopWifiScan();
        if (m_installed.empty()) usbScan();
        m_deviceType = QStringLiteral("4");
        redraw();
    }, body);
    installed->setObjectName(QStringLiteral("installedRadio"));
    col->addWidget(installed);
    if (m_deviceType == QLatin1String("4")) col->addWidget(installedUI(body));
    return body;
}

// Builds the network panel in one of two forms. While m_found is empty it has a field for typing
// the address; as soon as a scan has found something, radios take the field's place.
// networkAddress() makes the same distinction, so the two must change together.
QWidget *PrinterScreen::wifiUI(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("wifiUI"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);

    auto *title = new QLabel(tr_("device_type_net"), panel);
    title->setObjectName(QStringLiteral("networkTitle"));
    title->setFont(trevko::font(15, QFont::Bold));
    col->addWidget(title);

    TextFieldOpts portOpts;
    portOpts.hintTxt = tr_("txt_port");
    portOpts.ctrl = m_port;
    portOpts.textInputType = KeyboardKind::Number;
    // An empty port is refused in every case, but a port that cannot be parsed only while
    // m_checkPortNumber is set, which validateNetwork() does for saving. A test print lets such a
    // text pass, and testPrint() then uses 9100.
    portOpts.validatorFun = [this](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return tr_("empty_port");
        if (m_checkPortNumber && !PrinterInfo::parsePort(t)) return tr_("invalid_port");
        return std::nullopt;
    };
    auto *port = new TrevkoTextField(tr_("txt_port"), portOpts, panel);
    port->setObjectName(QStringLiteral("portField"));
    col->addWidget(port);

    const bool scanning = m_scan->isScanning();
    TrevkoButton::Opts bopts;
    bopts.color = scanning ? trevko::redColor() : trevko::baseColor();
    // The label, colour and icon come from the scan's state when the panel was built, but the tap
    // asks the scan again, so it acts on the state at that moment. The change of state itself
    // causes a redraw through scanningChanged.
    auto *scanBtn = new TrevkoButton(scanning ? QStringLiteral("Stop Scan") : QStringLiteral("Scan WiFi/LAN"), [this] {
        if (m_scan->isScanning()) stopWifiScan();
        else discover();
    }, bopts, panel);
    scanBtn->setObjectName(QStringLiteral("scanButton"));
    scanBtn->button()->setIcon(trevko::icon(scanning ? QStringLiteral("stop") : QStringLiteral("search"), 18,
                                            Qt::white));
    col->addWidget(scanBtn);

    if (scanning) {
        auto *row = new QHBoxLayout;
        auto *spinner = new QLabel(QStringLiteral("\u25CC"), panel);
        row->addWidget(spinner);
        auto *line = new QLabel(QStringLiteral("Scanning port ") + PrinterScan::scanPort(m_port->text())
                                    + QStringLiteral("..."), panel);
        line->setObjectName(QStringLiteral("scanProgress"));
        row->addWidget(line, 1);
        col->addLayout(row);
    }

    if (!m_found.isEmpty()) {
        auto *ipTitle = new QLabel(tr_("txt_ip_address"), panel);
        ipTitle->setObjectName(QStringLiteral("foundTitle"));
        col->addWidget(ipTitle);
        for (int i = 0; i < m_found.size(); ++i) {
            const QString address = m_found[i];
            // Picking an address changes only m_chosenAddress; the text in m_address stays as it
            // was, and is not read while found addresses are shown.
            auto *radio = new TrevkoRadio(m_chosenAddress == address, address, 14, [this, address] {
                m_chosenAddress = address;
                redraw();
            }, panel);
            radio->setObjectName(QStringLiteral("foundRadio_%1").arg(i));
            col->addWidget(radio);
        }
    } else {
        TextFieldOpts ipOpts;
        ipOpts.hintTxt = tr_("txt_ip_address");
        ipOpts.ctrl = m_address;
        ipOpts.textInputType = KeyboardKind::Decimal;
        // Checks only that something was typed. Whether the address can be reached shows in a test
        // print, not on saving.
        ipOpts.validatorFun = [this](const QString &t) -> std::optional<QString> {
            if (t.isEmpty()) return tr_("empty_ip_address");
            return std::nullopt;
        };
        auto *ip = new TrevkoTextField(tr_("txt_ip_address"), ipOpts, panel);
        ip->setObjectName(QStringLiteral("addressField"));
        col->addWidget(ip);
    }
    return panel;
}

QWidget *PrinterScreen::installedUI(QWidget *parent)
{
    auto *panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("installedUI"));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 0);
    if (m_installed.empty()) {
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel(panel);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("print"), 24, trevko::grayColor()));
        row->addWidget(icon);
        auto *notice = new QLabel(QStringLiteral("No installed printer found"), panel);
        notice->setObjectName(QStringLiteral("noInstalledNotice"));
        row->addWidget(notice, 1);
        col->addLayout(row);
        return panel;
    }
    for (size_t i = 0; i < m_installed.size(); ++i) {
        // A copy, because the radio's handler runs later, when usbScan() may have emptied or
        // replaced m_installed; a reference into the vector would then point at nothing.
        const USBPrinter p = m_installed[i];
        // The selection follows the address, not the name or the position, so a printer restored
        // from the stored record is marked again in a fresh listing even if the order has changed.
        const bool selected = m_chosenInstalled && sameAddress(m_chosenInstalled->address, p.address);
        auto *radio = new TrevkoRadio(selected, p.name.value_or(QString()) + QLatin1Char('\n') + p.address.value_or(QString()),
                                      14, [this, p] {
                                          m_chosenInstalled = p;
                                          redraw();
                                      }, panel);
        radio->setObjectName(QStringLiteral("installedRadio_%1").arg(i));
        col->addWidget(radio);
    }
    return panel;
}

// Builds the paper chips and the buttons. The barcode role has no chips, as its test label states
// its own size in its commands. A chip's value, not its label, is what goes into m_paperSize and
// the record, so the labels can be translated freely.
QWidget *PrinterScreen::bottomActionBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setStyleSheet(QStringLiteral("#bottomBar { border-top: 1px solid %1; }")
                           .arg(trevko::css(trevko::dividerColor())));
    auto *col = new QVBoxLayout(bar);
    col->setContentsMargins(16, 8, 16, 8);
    if (m_tag != QLatin1String("barcode")) {
        auto *label = new QLabel(tr_("papersize"), bar);
        label->setObjectName(QStringLiteral("paperLabel"));
        col->addWidget(label);
        auto *chips = new QHBoxLayout;
        struct Chip {
            QString label, value, name;
        };
        const std::vector<Chip> list = {
            {tr_("paper_width_58"), QStringLiteral("58mm"), QStringLiteral("paperChip58")},
            {QStringLiteral("72mm"), QStringLiteral("72mm"), QStringLiteral("paperChip72")},
            {tr_("paper_width_78"), QStringLiteral("79mm"), QStringLiteral("paperChip79")},
            {tr_("paper_width_80"), QStringLiteral("80mm"), QStringLiteral("paperChip80")},
        };
        for (const Chip &c : list) {
            const bool selected = m_paperSize == c.value;
            auto *chip = new TrevkoChipButton(c.label, selected, true, bar);
            chip->setObjectName(c.name);
            chip->setBaseSheet(QStringLiteral("QPushButton { border-radius: 14px; padding: 6px 12px; border: 1px solid %1;"
                                              " background: %2; color: %3; }")
                                   .arg(trevko::css(trevko::baseColor()),
                                        selected ? trevko::css(trevko::baseColor()) : QStringLiteral("transparent"),
                                        selected ? QStringLiteral("white") : trevko::css(trevko::theme().onSurface)),
                               QString());
            const QString value = c.value;
            QObject::connect(chip, &QPushButton::clicked, this, [this, value] {
                m_paperSize = value;
                redraw();
            });
            chips->addWidget(chip);
        }
        col->addLayout(chips);
    }
    auto *buttons = new QHBoxLayout;
    if (testPrintShown()) {
        auto *test = new TrevkoGRAYButton(tr_("cmd_test_print"), [this] { testPrintAction(); }, 0, bar);
        test->setObjectName(QStringLiteral("testPrintButton"));
        buttons->addWidget(test);
    }
    auto *saveBtn = new TrevkoButton(tr_("txt_save"), [this] { save(); }, bar);
    saveBtn->setObjectName(QStringLiteral("saveButton"));
    buttons->addWidget(saveBtn);
    col->addLayout(buttons);
    return bar;
}

// --- scan --------------------------------------------------------------------

QCoro::Task<void> PrinterScreen::discover()
{
    // One scan at a time. The scan may also answer "busy" itself, which the switch below passes
    // over in silence.
    if (m_scan->isScanning()) co_return;
    QPointer<PrinterScreen> guard(this);
    // Scanning empties the list shown and forgets the pick (before the first batch).
    QObject::connect(m_scan, &PrinterScan::scanningChanged, this, [this](bool on) {
        if (!on) return;
        m_found.clear();
        m_chosenAddress.clear();
    }, Qt::SingleShotConnection);
    PrinterScan *scan = m_scan;
    const QString port = m_port->text();
    // True only while the screen exists and the network type is still selected. It holds the guard
    // and not a bare pointer, since the scan may call it after the screen has been closed.
    std::function<bool()> wanted = [guard] { return guard && guard->m_deviceType == QLatin1String("1"); };
    const PrinterScan::Outcome outcome = co_await scan->discover(port, wanted);
    if (!guard) co_return;
    switch (outcome) {
    case PrinterScan::Outcome::noNetwork:
        showToast(QStringLiteral("Connect to WiFi/LAN and try again"));
        break;
    case PrinterScan::Outcome::badAddress:
        showToast(QStringLiteral("Unable to read network IP"));
        break;
    case PrinterScan::Outcome::finished: {
        // Takes the full list once more from the scan, so the form shows the final result whatever
        // the progress signals delivered before.
        m_found = m_scan->found();
        redraw();
        if (!m_found.isEmpty()) {
            // The chooser gets its own copy, because m_found can change while the dialog is open.
            const QStringList found = m_found;
            co_await selectScannedPrinter(found);
        } else {
            showToast(QStringLiteral("No WiFi/LAN printer found"));
        }
        break;
    }
    // These two outcomes need no message: either another scan is running or nobody waits for this
    // result any more.
    case PrinterScan::Outcome::busy:
    case PrinterScan::Outcome::stale:
        break;
    }
}

void PrinterScreen::stopWifiScan() { m_scan->stop(); }

// Turns the scan's result into a pick. A single address is taken without asking; with two or more
// the chooser opens. Closing it without a choice changes nothing here, and the radios of the found
// addresses stay on the form for picking one there.
QCoro::Task<void> PrinterScreen::selectScannedPrinter(QStringList found)
{
    if (found.isEmpty()) co_return;
    QPointer<PrinterScreen> guard(this);
    QString taken;
    if (found.size() == 1) {
        taken = found.first();
    } else {
        const int width = int(DimenHelper::minDialogWidth(this));
        auto *content = new SelectPrinterDialog(tr_("txt_select_printer"), found, width);
        const DialogResult r = co_await trevkoAlert::openAlertDialog(this, content);
        if (!guard) co_return;
        if (!r || r->toString().isEmpty()) co_return;
        taken = r->toString();
    }
    m_chosenAddress = taken;
    // The field gets the address as well, although it is hidden now: when a later scan empties
    // m_found, the field comes back and shows the last pick.
    m_address->setText(taken);
    m_found = found;
    redraw();
}

// --- save ------------------------------------------------------------------------

bool PrinterScreen::validateNetwork(bool forSave)
{
    m_checkPortNumber = forSave;
    const bool ok = trevkoForm::validate(m_body);
    m_checkPortNumber = false;
    return ok;
}

// Follows what the panel shows: with found addresses on screen the pick counts and may still be
// empty, which save() and testPrintAction() check beforehand; otherwise the typed text counts.
QString PrinterScreen::networkAddress() const
{
    return m_found.isEmpty() ? m_address->text() : m_chosenAddress;
}

// Writes the role's record, and leaves the screen only when everything needed is there. The result
// of the field check is kept and acted on last, so the fields show their errors even when one of
// the toasts below stops the saving first.
void PrinterScreen::save()
{
    const bool network = m_deviceType == QLatin1String("1");
    const bool valid = network ? validateNetwork(true) : true;
    // Needed besides the field check: once addresses have been found, the address field is not on
    // the form, and no validator would notice that none was picked.
    if (network && !m_found.isEmpty() && m_chosenAddress.isEmpty()) {
        showToast(tr_("empty_ip_address"));
        return;
    }
    if (m_deviceType == QLatin1String("3") && !m_chosenUsb) {
        showToast(tr_("select_usb_device"));
        return;
    }
    if (m_deviceType == QLatin1String("2") && !m_btAddress) {
        showToast(tr_("select_bluetooth_printer"));
        return;
    }
    if (m_deviceType == QLatin1String("4") && !m_chosenInstalled) return;
    if (!valid) return;

    // The record always has the paper size and the type; the rest depends on the type. Network
    // adds "ip" and "port", the others a "device". That device is JSON written out as text inside
    // the record, not a nested object, and getData() reads it back through PrinterInfo, so both
    // sides must keep to this shape.
    Json record = Json::object();
    record["papersize"] = ss(m_paperSize);
    record["deviceType"] = ss(m_deviceType);
    if (network) {
        record["ip"] = ss(networkAddress());
        record["port"] = ss(m_port->text());
    } else if (m_deviceType == QLatin1String("4")) {
        record["device"] = PrinterInfo::installedDevice(*m_chosenInstalled).dump();
    } else if (m_deviceType == QLatin1String("3")) {
        record["device"] = m_usbDeviceObject.dump();
    } else if (m_deviceType == QLatin1String("2")) {
        Json d = Json::object();
        d["remoteId"] = ss(*m_btAddress);
        d["name"] = m_btName ? Json(ss(*m_btName)) : Json(nullptr);
        record["device"] = d.dump();
    }
    KeyConst::saveString(PrinterInfo::keyFor(m_tag), qs(record.dump()));
    if (m_tag == QLatin1String("cash"))
        KeyConst::saveString(QStringLiteral("adv_bill"), m_image ? QStringLiteral("yes") : QStringLiteral("no"));
    // The result "added" goes to whoever opened the screen. The stores above come first, so that
    // the opener can read the new record as soon as it gets the result.
    trevkoNav::pop(this, QVariant(QStringLiteral("added")));
}

// --- test prints -------------------------------------------------------------------

QString PrinterScreen::demoImageFile()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + QString::number(Clock::current().now().time().msec()) + QStringLiteral(".png");
}

// Prints with the choices on the form, saved or not, except for the barcode role, where
// testBarcodePrinter() uses the stored record. The checks mirror save(), but with the looser port
// rule.
QCoro::Task<void> PrinterScreen::testPrintAction()
{
    QPointer<PrinterScreen> guard(this);
    const bool network = m_deviceType == QLatin1String("1");
    const bool valid = network ? validateNetwork(false) : true;
    if (network && !m_found.isEmpty() && m_chosenAddress.isEmpty()) {
        showToast(tr_("empty_ip_address"));
        co_return;
    }
    if (m_deviceType == QLatin1String("3") && !m_chosenUsb) {
        showToast(tr_("select_usb_device"));
        co_return;
    }
    if (m_deviceType == QLatin1String("2") && !m_btAddress) {
        showToast(tr_("select_bluetooth_printer"));
        co_return;
    }
    if (!valid) co_return;

    std::optional<QString> imageFile;
    if (m_image) {
        const QString text = createDemoText();
        const std::optional<QByteArray> png = multilineTextImage(text);
        if (!png) {
            showToast(tr_("api_catch_error_msg"));
            co_return;
        }
        const QString path = demoImageFile();
        QFile f(path);
        // A short write counts as a failure too: comparing the byte count with the picture's size
        // keeps a cut-off PNG from being shown or printed.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(*png) != png->size()) {
            showToast(tr_("api_catch_error_msg"));
            co_return;
        }
        f.close();
        imageFile = path;
        auto *preview = new ShowImg(path);
        // Printing waits until the preview is closed, however it is closed; its result does not
        // decide anything. The guard is needed after it because the screen may go away while the
        // dialog is open.
        const DialogResult closed = co_await trevkoAlert::openAlertDialog(this, preview);
        Q_UNUSED(closed);
        if (!guard) co_return;
    }

    if (network) {
        const QString address = networkAddress();
        co_await testPrint(address, imageFile);
    } else if (m_deviceType == QLatin1String("4") && m_tag == QLatin1String("barcode")) {
        co_await testBarcodePrinter();
    } else if (m_deviceType == QLatin1String("4")) {
        co_await testInstalled(imageFile);
    } else if (m_deviceType == QLatin1String("3")) {
        co_await testUsb(imageFile);
    } else if (m_deviceType == QLatin1String("2")) {
        co_await printTestBT(imageFile);
    }
}

// Both arguments are taken by value. A coroutine keeps copies of its value parameters across
// waits, while a reference could outlive what it refers to.
QCoro::Task<void> PrinterScreen::testPrint(QString address, std::optional<QString> imageFile)
{
    QPointer<PrinterScreen> guard(this);
    EscPosBuilder builder(posPaper(m_paperSize), CapabilityProfile::load());
    const std::optional<quint16> parsed = PrinterInfo::parsePort(m_port->text());
    // Gives a test print a usable port where the loose check let a text through: anything
    // parsePort() refuses becomes 9100. The failure toast names this port, not the text typed.
    const quint16 port = parsed.value_or(9100);
    NetworkPrinterConnection printer;
    const std::chrono::milliseconds connectLimit = 5000ms;
    const auto result = co_await printer.connect(address, port, connectLimit);
    const bool connected = result == NetworkPrinterConnection::Result::success;
    if (!connected && !printer.lastError().isEmpty())
        qDebug().noquote() << QStringLiteral("Test WiFi connect error: ") + printer.lastError();
    if (connected) {
        // Only the receipt needs the screen, since it reads the shop's fields. If the screen is
        // gone, nothing is sent, but the connection is still closed properly below; it lives in
        // the coroutine and not in the screen.
        if (guard) {
            printDemoReceipt(printer, builder, imageFile);
        }
        // Leaves half a second after sending before the connection is looked at, so that a loss
        // during printing can show up in the log. The close then gets up to five seconds for its
        // flush.
        const std::chrono::milliseconds settle = 500ms;
        co_await Clock::current().delay(settle);
        if (!printer.isConnected()) qDebug().noquote() << QStringLiteral("Test WiFi print error: connection lost");
        const std::chrono::milliseconds flush = 5000ms;
        co_await printer.close(flush);
        co_return;
    }
    // Nothing was sent on this path, so closing has nothing to wait for and the toast comes at
    // once.
    const std::chrono::milliseconds noFlush = 0ms;
    co_await printer.close(noFlush);
    if (guard)
        showToast(QStringLiteral("Printer ") + address + QLatin1Char(':') + QString::number(port)
                  + QStringLiteral(" connection failed"));
}

// Collects the whole receipt in one byte array and sends it in a single call. With a picture, the
// picture is the receipt: only reset, image and cut go out, and a file that cannot be loaded
// leaves just the reset and the cut.
void PrinterScreen::printDemoReceipt(NetworkPrinterConnection &printer, EscPosBuilder &b,
                                     const std::optional<QString> &imageFile) const
{
    QByteArray out = b.reset();
    if (imageFile) {
        const QImage img(*imageFile);
        if (!img.isNull()) out += b.imageRaster(img);
        out += b.cut();
        printer.send(out);
        return;
    }
    // The line is as long as the builder's characters per line, so it fits the chosen paper;
    // text() with a fixed count would wrap or fall short on another width.
    const QString rule(b.charsPerLine(), QLatin1Char('-'));
    auto clean = [](const QString &t) { return EscPosBuilder::cleanText(t); };
    out += b.text(clean(m_brandname), centred(2), 1);
    out += b.text(clean(m_restaurantName), centred());
    out += b.text(clean(m_restaurantAddress), centred());
    out += b.text(clean(m_restaurantPhone), centred());
    if (!m_gstno.isEmpty()) out += b.text(clean(m_gstno), centred());
    out += b.text(rule);
    out += b.row({col(QStringLiteral("Order By:") + clean(m_username), 8), col(demoDateTime(), 4, PosAlign::right)});
    out += sampleBytes(b);
    out += b.feed(2);
    out += b.text(QStringLiteral("Thank you!"), centred(1, true));
    out += b.feed(1);
    out += b.cut();
    printer.send(out);
}

// The part of the test print that the network receipt and the one for other connections share,
// from the title to the total. It starts with neither reset nor cut, which are left to the
// callers, so it can be placed anywhere in a receipt.
QByteArray PrinterScreen::sampleBytes(EscPosBuilder &b) const
{
    const QString rule(b.charsPerLine(), QLatin1Char('-'));
    // The cast is needed because this method is const while sampleBill() takes a plain QObject
    // pointer, which it hands to PrintFormat as its context.
    const SampleBill bill = sampleBill(const_cast<PrinterScreen *>(this));
    auto clean = [](const QString &t) { return EscPosBuilder::cleanText(t); };
    QByteArray out = b.text(QStringLiteral("TEST PRINT"), centred(1, true));
    out += b.text(rule);
    out += b.row({col(QStringLiteral("Item"), 5), col(QStringLiteral("Qty"), 1), col(QStringLiteral("Price"), 3, PosAlign::right),
                  col(QStringLiteral("Total"), 3, PosAlign::right)});
    for (const SampleLine &l : bill.lines)
        out += b.row({col(clean(l.name), 5), col(l.qty, 1), col(clean(l.price), 3, PosAlign::right),
                      col(clean(l.total), 3, PosAlign::right)});
    out += b.text(rule);
    out += b.row({col(QStringLiteral("TOTAL"), 4), col(clean(bill.total), 8, PosAlign::right)});
    return out;
}

// Builds the bytes for installed, USB and Bluetooth printers and leaves the sending to the caller.
// Its head is shorter than the network one: the restaurant's name only, without brand, address,
// phone or tax number.
QByteArray PrinterScreen::printUBDemoReceipt(const std::optional<QString> &imageFile) const
{
    EscPosBuilder b(posPaper(m_paperSize), CapabilityProfile::load());
    QByteArray out = b.reset();
    if (imageFile) {
        const QImage img(*imageFile);
        if (!img.isNull()) {
            out += b.imageRaster(img);
            out += b.feed(2);
        }
    } else {
        const QString rule(b.charsPerLine(), QLatin1Char('-'));
        out += b.text(EscPosBuilder::cleanText(m_restaurantName), centred());
        out += b.text(rule);
        out += b.row({col(QStringLiteral("Order By:") + EscPosBuilder::cleanText(m_username), 8),
                      col(demoDateTime(), 4, PosAlign::right)});
        out += sampleBytes(b);
    }
    out += b.cut();
    // The picture has already been read into the bytes, so its file can go. A file can therefore
    // be used for one call only; a second call with the same path would find no image.
    if (imageFile) QFile::remove(*imageFile);
    return out;
}

QCoro::Task<void> PrinterScreen::testInstalled(std::optional<QString> imageFile)
{
    if (!m_chosenInstalled) co_return;
    // All that is needed from the screen is gathered before the first wait, and nothing of it is
    // touched afterwards, which is why this coroutine has no guard.
    const QByteArray bytes = printUBDemoReceipt(imageFile);
    USBPrinterManager manager(*m_chosenInstalled, 80);
    const auto r = co_await manager.writeBytes(bytes, false);
    Q_UNUSED(r);
}

QCoro::Task<void> PrinterScreen::testUsb(std::optional<QString> imageFile)
{
    if (!m_chosenUsb) co_return;
    const QByteArray bytes = printUBDemoReceipt(imageFile);
    // The device is copied for the same reason: the pick may be replaced, or the screen closed,
    // while the bytes are being sent.
    const UsbDeviceRecord device = *m_chosenUsb;
    try {
        const bool ok = co_await UsbPrinterPort::current().send(device, bytes);
        Q_UNUSED(ok);
    } catch (const std::exception &) {
    }
}

// Connects, pauses for 300 ms and writes. An exception and a plain false are treated alike at both
// steps: the flag stays false and the user gets one toast for that step, with details of an
// exception in the log only.
QCoro::Task<void> PrinterScreen::printTestBT(std::optional<QString> imageFile)
{
    QPointer<PrinterScreen> guard(this);
    if (!m_btAddress) {
        showToast(tr_("select_bluetooth_printer"));
        co_return;
    }
    // The bytes and the address are taken before connecting, so the print itself goes on if the
    // screen is closed meanwhile; only the toasts depend on the guard.
    const QByteArray bytes = printUBDemoReceipt(imageFile);
    const QString address = *m_btAddress;
    BluetoothPrinterPort &bt = BluetoothPrinterPort::current();
    bool connected = false;
    try {
        connected = co_await bt.connect(address);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Test BT connect error: ") + QString::fromUtf8(e.what());
    }
    if (!connected) {
        if (guard) showToast(QStringLiteral("Bluetooth printer connection failed"));
        co_return;
    }
    const std::chrono::milliseconds pause = 300ms;
    co_await Clock::current().delay(pause);
    bool written = false;
    try {
        written = co_await bt.write(bytes);
    } catch (const std::exception &e) {
        qDebug().noquote() << QStringLiteral("Test BT print error: ") + QString::fromUtf8(e.what());
    }
    if (!written && guard) showToast(QStringLiteral("Bluetooth print failed"));
}

// Builds the sample label as printer commands, each ending in CR LF. The order counts: size and
// gap describe the label, CLS empties the image buffer, the texts are drawn into it, and PRINT
// comes last to put it on paper.
QStringList PrinterScreen::barcodeTestLabel() const
{
    const QString crlf = QStringLiteral("\r\n");
    auto text = [&](int xMul, int yMul, const QString &t, int y) {
        // For example, text(2, 2, "TEST PRINT", 10) gives TEXT 10, 10, "3.EFT", 0, 2 , 2, "TEST
        // PRINT". The content is filled in last, so a percent sign followed by a digit in it is
        // not taken for another placeholder.
        return QStringLiteral("TEXT 10, %1, \"3.EFT\", 0, %2 , %3, \"%4\" ").arg(y).arg(xMul).arg(yMul).arg(t) + crlf;
    };
    const QString time = Clock::current().now().toString(QStringLiteral("dd-MM HH:mm"));
    const SampleLine item = sampleBill(const_cast<PrinterScreen *>(this)).lines.front();
    QStringList cmds;
    cmds << QStringLiteral("SIZE 60 mm,40 mm") + crlf << QStringLiteral("GAP 1.5 mm,0 mm") + crlf
         << QStringLiteral("CLS") + crlf << QStringLiteral("REFERENCE 0,0") + crlf
         << text(2, 2, QStringLiteral("TEST PRINT"), 10)
         << text(1, 1, time, 55)
         << text(1, 2, item.name, 90)
         << QStringLiteral("BLOCK 25, 130, 400, 500, \"ROMAN.TTF\",  0, 10, 10, 0, 1, \"%1\" ").arg(EscPosBuilder::cleanText(item.price)) + crlf
         << QStringLiteral("PRINT 1") + crlf;
    return cmds;
}

// Prints on the saved barcode printer, not on the one picked on the form, so a new pick has to be
// saved before it can be tested here.
QCoro::Task<void> PrinterScreen::testBarcodePrinter()
{
    QPointer<PrinterScreen> guard(this);
    // The stored barcode printer, found again among the installed ones by its address.
    std::optional<USBPrinter> stored;
    const QString text = KeyConst::retriveString(PrinterInfo::keyFor(QStringLiteral("barcode")));
    if (!text.isEmpty()) {
        try {
            // A record that cannot be parsed or does not describe an installed printer leaves
            // `stored` empty. The listing is then skipped, and the user is asked to select a
            // printer, just as when nothing was saved.
            stored = PrinterInfo::fromText(text).installedPrinter();
        } catch (const std::exception &) {
        }
    }
    std::optional<USBPrinter> found;
    if (stored) {
        std::vector<USBPrinter> list;
        try {
            list = co_await USBPrinterManager::discover();
        } catch (const std::exception &e) {
            qDebug().noquote() << "Installed printers:" << e.what();
        }
        for (const USBPrinter &p : list)
            if (p.address == stored->address) {
                found = p;
                break;
            }
    }
    if (!guard) co_return;
    // Covers three cases with one message: no usable record, a failed listing, and a stored
    // printer that is no longer installed.
    if (!found) {
        showToast(tr_("select_installed_printer"));
        co_return;
    }
    USBPrinterManager manager(*found, 80);
    // Built in full before the first write, so the loop works on locals only and finishes the
    // label even if the screen closes in between.
    const QStringList commands = barcodeTestLabel();
    for (const QString &cmd : commands) {
        const QByteArray bytes = cmd.toUtf8();
        const auto r = co_await manager.writeBytes(bytes, false);
        // A failed command is logged and the following ones are still sent; the loop does not stop
        // at the first error.
        if (r != ConnectionResponse::success) qDebug().noquote() << "Barcode test label command failed:" << cmd.trimmed();
    }
}

// --- demo text and image ---------------------------------------------------------

QString PrinterScreen::createDemoText() const
{
    PrintFormat pf(const_cast<PrinterScreen *>(this));
    pf.setPaperSize(m_paperSize);
    QStringList lines;
    lines << pf.padLine4(m_brandname) << pf.padLine2(m_restaurantName, QString())
          << pf.padLine2(m_restaurantAddress, QString()) << pf.padLine2(m_restaurantPhone, QString());
    if (!m_gstno.isEmpty()) lines << pf.padLine2(m_gstno, QString());
    lines << pf.divider();
    lines << pf.padLine2(QStringLiteral("Order By:") + m_username,
                         Clock::current().now().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")));
    const SampleBill bill = sampleBill(const_cast<PrinterScreen *>(this));
    lines << pf.padLine4(QStringLiteral("TEST PRINT")) << pf.divider();
    lines << pf.padLine1(QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("Total"));
    // Each item in another script too: the picture is how those get printed.
    for (const SampleLine &l : bill.lines) lines << pf.padLine1(l.name, l.qty, l.price, l.total) << pf.padLine2(l.script, QString());
    lines << pf.divider();
    // The two empty strings become two blank lines when the list is joined, and set the closing
    // line apart from the total.
    lines << pf.padLine2(QStringLiteral("TOTAL"), bill.total) << QString() << QString()
          << pf.padLine4(QStringLiteral("Thank you!"));
    return lines.join(QLatin1Char('\n'));
}

// Draws the text black on white, 500 pixels wide and as tall as it needs, and returns it as PNG
// bytes, or nothing when the encoding fails.
std::optional<QByteArray> PrinterScreen::multilineTextImage(const QString &text)
{
    constexpr int width = 500;
    QFont font(ReceiptLayout::resolveFamily(QStringLiteral("NotoSans")));
    font.setPixelSize(24);
    font.setWeight(QFont::Bold);
    const QFontMetricsF fm(font);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    // Measures with the same font, width and flags that drawText() uses below, so lines wrap at
    // the same places in both. The height of 1e6 only keeps the measuring from being limited; any
    // change to the flags or the width has to apply to both calls.
    const QRectF bounds = fm.boundingRect(QRectF(0, 0, width, 1e6), flags, text);
    // At least one pixel, because an image with a height of zero is a null image that can be
    // neither painted nor saved.
    const int height = std::max(1, int(bounds.height()));
    QImage img(width, height, QImage::Format_ARGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image is saved, so that all drawing is
        // finished by then.
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::black);
        // Fixes the direction, since the lines include Arabic text; left to be derived from the
        // text, it could move left-aligned lines to the right edge.
        p.setLayoutDirection(Qt::LeftToRight);
        p.drawText(QRectF(0, 0, width, height), flags, text);
    }
    QByteArray png;
    QBuffer buf(&png);
    if (!buf.open(QIODevice::WriteOnly) || !img.save(&buf, "PNG")) return std::nullopt;
    return png;
}
