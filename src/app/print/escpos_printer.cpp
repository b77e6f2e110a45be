#include "print/escpos_printer.h"

#include "apis/api_response.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "model/record_rules.h"

#include <QDebug>
#include <QWidget>

namespace {

// The stored record as an object, or nothing when empty or not JSON.
std::optional<Json> savedRecord()
{
    const QString text = KeyConst::retriveString(QStringLiteral("escpos_printer_info"));
    if (text.trimmed().isEmpty()) return std::nullopt;
    Json v = Json::parse(ss(text), nullptr, false);
    if (v.is_discarded() || !v.is_object()) return std::nullopt;
    return v;
}

} // namespace

EscposPrinter::EscposPrinter() = default;
EscposPrinter::~EscposPrinter() = default;

QString EscposPrinter::savedPaperSize()
{
    const std::optional<Json> rec = savedRecord();
    if (!rec || !rec->contains("papersize") || !(*rec)["papersize"].is_string()) return QStringLiteral("80mm");
    return qs((*rec)["papersize"].get<std::string>());
}

QCoro::Task<void> EscposPrinter::init(QWidget *context)
{
    m_context = context;
    m_hadContext = context != nullptr;
    try {
        const QString text = KeyConst::retriveString(QStringLiteral("escpos_printer_info"));
        if (text.trimmed().isEmpty()) co_return;
        const Json rec = rec::parse(text);
        if (!rec.is_object()) throw RecordTypeError("escpos_printer_info is not an object");
        const QString type = rec.contains("deviceType") ? rec::textForm(rec["deviceType"]) : QString();
        if (type != QLatin1String("installed")) co_return;
        const Json device = rec::parse(rec.contains("device") ? rec::textForm(rec["device"]) : QString());
        if (!device.is_object()) throw RecordTypeError("the saved device is not an object");
        const QString address = device.contains("address") ? rec::textForm(device["address"]) : QString();
        const std::optional<int64_t> id = rec::wholeNumber(device, "id", true);
        const std::vector<USBPrinter> printers = co_await USBPrinterManager::discover();
        if (printers.empty()) co_return;
        const USBPrinter *pick = &printers.front();
        for (const USBPrinter &p : printers)
            if (p.address.value_or(QString()) == address && p.deviceId.value_or(0) == id.value_or(0)) {
                pick = &p;
                break;
            }
        const QString paper = rec.contains("papersize") ? rec::textForm(rec["papersize"]) : QStringLiteral("80mm");
        m_selected = *pick;
        m_manager = std::make_unique<USBPrinterManager>(m_selected, paper == QLatin1String("58mm") ? 58 : 80);
    } catch (const std::exception &e) {
        qDebug().noquote() << "EscposPrinter.init error: " + QString::fromUtf8(e.what());
    }
}

QCoro::Task<void> EscposPrinter::printNoteBytes(QByteArray bytes)
{
    if (!m_manager) {
        if (m_hadContext && m_context)
            ApiResponse().showMsg(m_context, AppLocalizations::of(m_context).translate(QStringLiteral("select_installed_printer")));
        co_return;
    }
    co_await m_manager->writeBytes(bytes, false);
}
