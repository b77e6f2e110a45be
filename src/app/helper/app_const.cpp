/*
 * Supplies the non-trivial parts of the window's shared state and helpers: resetting the exchange
 * hand-over, fixed texts, logging, the advertisement folder and report date ranges. The texts are
 * built once and handed out by reference. The device id, the time and the link state are asked for
 * on each call, so nothing here goes stale.
 */
#include "helper/app_const.h"

#include "helper/clock.h"
#include "platform/connectivity.h"
#include "platform/device_info.h"

#include <QDir>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cstdio>
#include <stdexcept>

namespace {
Q_LOGGING_CATEGORY(lcDev, "velnapos.dev")
}

void AppConst::clearExchange()
{
    exchangeActive = false;
    exchangeOrderId = 0;
    exchangeBillNo = QString();
    exchangeReturnedItems = QList<QVariantMap>();
    exchangeReturnTotal = 0.0;
    exchangeCustId = QString();
    exchangeCustName = QString();
}

const QString &AppConst::storeLink()
{
    static const QString link = QStringLiteral("https://velnapos.example/download");
    return link;
}

const QString &AppConst::share()
{
    // storeLink() is a function-local static too, so it is ready whichever of the two is called
    // first.
    static const QString text =
        QStringLiteral("Checkout this Amazing Cloud Based Point of Sale App! Download Velna POS Now! ") + storeLink();
    return text;
}

const QString &AppConst::sendBillFormat()
{
    static const QString text = QStringLiteral("Thank you for visiting {{brandname}} \nInvoice ")
                                + QStringLiteral("Amount:{{amount}} \nOrder Number:{{order_no}} \n");
    return text;
}

QString AppConst::getDeviceId() { return DeviceInfo::current().computerName(); }

void AppConst::printLog(const QString &value)
{
    std::fputs(value.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    // Flushed per line, so output sent to a pipe or file appears at once.
    std::fflush(stdout);
}

void AppConst::printLogString(const QString &text) { qCDebug(lcDev).noquote() << text; }

QString AppConst::createAndReturnAdDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // Without this check an empty base would make the path "/AdImg", at the root of the drive.
    if (base.isEmpty()) throw std::runtime_error("no application-support folder");
    const QString path = base + QStringLiteral("/AdImg");
    if (!QDir(path).exists() && !QDir().mkpath(path))
        throw std::runtime_error("cannot create " + path.toStdString());
    return path;
}

namespace appconst {

QMap<QString, QString> getDates(const QString &duration)
{
    // The clock is read once, so both ends come from the same day even around midnight.
    const QDate today = Clock::current().now().toLocalTime().date();
    QDate start = today, end = today;
    if (duration == QLatin1String("yesterday")) {
        start = end = today.addDays(-1);
    } else if (duration == QLatin1String("this_week")) {
        // The week runs Sunday to Saturday; dayOfWeek() counts Monday 1 .. Sunday 7.
        start = today.addDays(-(today.dayOfWeek() % 7));
        // On a Wednesday (3) the start goes back three days; on a Sunday 7 % 7 is 0, so the week
        // starts today. The end may lie in the future.
        end = start.addDays(6);
    } else if (duration == QLatin1String("this_month")) {
        start = QDate(today.year(), today.month(), 1);
        // The day before the next month's first handles every month length: 1 February 2024 gives
        // 1 March, then 29 February.
        end = start.addMonths(1).addDays(-1);
    } else if (duration == QLatin1String("last_month")) {
        // Stepping back from the first avoids day clamping and crosses the year: 1 January 2025
        // gives 1 December 2024.
        start = QDate(today.year(), today.month(), 1).addMonths(-1);
        end = start.addMonths(1).addDays(-1);
    }
    const QString fmt = QStringLiteral("yyyy-MM-dd");
    return {{QStringLiteral("start"), start.toString(fmt)},
            {QStringLiteral("end"), end.toString(fmt)},
            {QStringLiteral("duration"), duration}};
}

} // namespace appconst

namespace checkconnection {
bool isConnection() { return Connectivity::current().isConnected(); }
} // namespace checkconnection
