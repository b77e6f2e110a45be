/*
 * Turns one kitchen ticket into a list of TSPL commands and sends them to the barcode printer as
 * separate raw jobs. init() has to find a printer first; setData() then copies the ticket's texts,
 * builds the commands and starts a coroutine that nobody waits for. One lane shared by all
 * instances keeps a label's commands together, and whenSent() takes a turn in that lane to learn
 * that the earlier labels are done.
 */
#include "print/barcode_print_kot.h"

#include "apis/screen_feedback.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "print/serial_lane.h"
#include "print/tspl_text.h"

#include <QDateTime>
#include <QDebug>
#include <QTimer>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <exception>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Labels go out one at a time, on whatever printer each was made for.
SerialLane &tsplLane()
{
    static SerialLane lane;
    return lane;
}

// Missing keys, nulls and a map that is no object all give an empty text, so a ticket with gaps
// still makes a label.
QString member(const Json &map, const char *key)
{
    if (!map.is_object()) return {};
    auto it = map.find(key);
    if (it == map.end() || it->is_null()) return {};
    return rec::textForm(*it);
}

QCoro::Task<void> sendCommand(USBPrinterManager &manager, QString command)
{
    // Starts as an error so that an exception also leads to the failure line below. Failures are
    // only logged, and the label's remaining commands still go out.
    ConnectionResponse r = ConnectionResponse::jobError;
    try {
        r = co_await manager.writeBytes(command.toUtf8(), false);
    } catch (const std::exception &e) {
        qDebug().noquote() << "TSPL command error:" << e.what();
    }
    if (r != ConnectionResponse::success)
        qDebug().noquote() << "TSPL command failed (" << int(r) << "):" << command.trimmed();
}

// The manager and the commands are taken by value because they must outlive the suspensions; the
// BarcodePrintKOT that started the label may be gone or have another printer by then.
QCoro::Task<void> sendLabel(std::shared_ptr<USBPrinterManager> manager, QStringList commands)
{
    auto waiter = tsplLane().acquire();
    SerialLane::Turn turn = co_await waiter;
    for (const QString &command : commands) {
        co_await sendCommand(*manager, command);
        // Spooler calls block; let the screen breathe between the jobs.
        QTimer pause;
        pause.setSingleShot(true);
        // A zero timeout fires on a later pass of the event loop, which gives waiting events their
        // chance.
        pause.start(0);
        co_await pause;
    }
}

} // namespace

BarcodePrintKOT::BarcodePrintKOT(QWidget *context) : m_context(context) {}

BarcodePrintKOT::~BarcodePrintKOT() = default;

QCoro::Task<void> BarcodePrintKOT::init(QWidget *context)
{
    m_context = context;
    // Dropped before the search, so a search that finds nothing does not leave the old printer in
    // use. Labels already started hold their own reference.
    m_manager.reset();
    const std::optional<USBPrinter> found = co_await PrinterInfo::findInstalled(
        QStringLiteral("barcode"), QStringLiteral("Barcode printer record:"), QStringLiteral("Installed printers:"));
    if (found) m_manager = std::make_shared<USBPrinterManager>(*found, int(PosPaperSize::mm80));
}

void BarcodePrintKOT::noPrinter()
{
    ScreenFeedback::current().showToast(m_context,
                                        OtherPrintReceipt::uiText(QStringLiteral("select_installed_printer"),
                                                                  QStringLiteral("Select an installed printer")));
}

void BarcodePrintKOT::setData(const Json &ticket)
{
    if (!m_manager) {
        noPrinter();
        return;
    }
    m_token = member(ticket, "token");
    m_time = dateTimeFormat(member(ticket, "time"));
    // Cleared first, so a ticket without items does not print the dish of the ticket before it.
    m_itemName.clear();
    m_modifier.clear();
    m_unitText.clear();
    const auto items = ticket.is_object() ? ticket.find("item") : ticket.end();
    if (items != ticket.end() && items->is_array() && !items->empty()) {
        const Json &first = items->front();
        m_itemName = member(first, "name");
        m_modifier = member(first, "prenm");
        m_unitText = member(first, "qtyNo");
    }
    m_orderType = member(ticket, "ordertype");
    m_copies = 1;
    qDebug().noquote() << m_itemName << m_unitText;
    print50x25();
}

QCoro::Task<void> BarcodePrintKOT::whenSent()
{
    auto waiter = tsplLane().acquire();
    // Getting the turn is the whole point; it is given up again as the coroutine ends.
    SerialLane::Turn turn = co_await waiter;
}

QString BarcodePrintKOT::dateTimeFormat(const QString &time)
{
    const QDateTime dt = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return dt.isValid() ? dt.toString(QStringLiteral("dd-MM HH:mm")) : time;
}

// For example text(1, 2, "Tea", 90) puts Tea at y 90, in normal width and double height.
QString BarcodePrintKOT::text(int xMul, int yMul, const QString &t, int y)
{
    return QStringLiteral("TEXT ") + QString::number(10) + QStringLiteral(", ") + QString::number(y)
           + QStringLiteral(", \"") + QStringLiteral("3.EFT") + QStringLiteral("\", 0, ") + QString::number(xMul)
           + QStringLiteral(" , ") + QString::number(yMul) + QStringLiteral(", \"") + tsplText(t)
           + QStringLiteral("\" ") + kCrLf;
}

QStringList BarcodePrintKOT::labelCommands() const
{
    // CLS empties the image buffer, so it stands before the drawing commands; PRINT comes last
    // because it puts out what they drew.
    return {
        QStringLiteral("SIZE 60 mm,40 mm") + kCrLf,
        QStringLiteral("GAP 1.5 mm,0 mm") + kCrLf,
        QStringLiteral("CLS") + kCrLf,
        QStringLiteral("REFERENCE 0,0") + kCrLf,
        text(2, 2, QStringLiteral("Token :") + m_token + QLatin1Char(' '), 10),
        text(1, 1, m_time + QStringLiteral("   ") + m_orderType + QStringLiteral("   ") + m_unitText, 55),
        text(1, 2, m_itemName, 90),
        QStringLiteral("BLOCK 25, 130, 400, 500, \"ROMAN.TTF\",  0, 10, 10, 0, 1, \"") + tsplText(m_modifier)
            + QStringLiteral("\" ") + kCrLf,
        QStringLiteral("PRINT ") + QString::number(m_copies) + kCrLf,
    };
}

void BarcodePrintKOT::print50x25()
{
    // The command list is built here and now, so a later setData() cannot change a label still
    // waiting for its turn.
    sendLabel(m_manager, labelCommands()); // not waited for
}

void BarcodePrintKOT::demoData()
{
    if (!m_manager) noPrinter();
}
