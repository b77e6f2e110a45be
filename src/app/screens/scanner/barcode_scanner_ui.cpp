/*
 * Runs one camera scan per page and closes the page with the result. The first show event queues
 * scan(), which waits for the camera and then pops the page, with the code when one was read and
 * without a value otherwise.
 */
#include "screens/scanner/barcode_scanner_ui.h"

#include "platform/camera_scanner.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// The comma operator runs the registration during static initialisation and then yields true for
// the flag.
const bool g_routeRegistered = (RouteGenerator::registerScreen(QString::fromLatin1(BarcodeScannerUI::kScreenName),
                                                               [](const RouteTarget &) {
                                                                   return std::unique_ptr<QWidget>(new BarcodeScannerUI());
                                                               }),
                                true);
} // namespace

BarcodeScannerUI::BarcodeScannerUI(QWidget *parent) : QWidget(parent)
{
    (void)g_routeRegistered;
    setObjectName(QString::fromLatin1(kScreenName));
    // Lets the palette colour set below be painted when the page is a child widget.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, trevko::theme().pageBg);
    setPalette(pal);
    auto *col = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Scanning..."), this);
    text->setObjectName(QStringLiteral("scanning"));
    text->setAlignment(Qt::AlignCenter);
    col->addWidget(text, 1);
}

void BarcodeScannerUI::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_started) return;
    // Set before the scan is queued, so showing the page again cannot start a second one.
    m_started = true;
    // On the next turn: the page is shown before the navigator has it on
    // top, and a scan that ends at once must find it there to close it.
    QMetaObject::invokeMethod(this, [this] { scan(); }, Qt::QueuedConnection);
}

QCoro::Task<void> BarcodeScannerUI::scan()
{
    QPointer<BarcodeScannerUI> self(this);
    const QColor line{QLatin1String(kLineColor)};
    const QString cancel = QStringLiteral("Cancel");
    const QString code = co_await CameraScanner::current().scanBarcode(this, line, cancel);
    if (!self) co_return;
    // An empty code and kCancelled are treated alike: both close the page without a value.
    if (code.isEmpty() || code == QLatin1String(CameraScanner::kCancelled)) {
        trevkoNav::pop(this);
        co_return;
    }
    trevkoNav::pop(this, QVariant(code));
}
