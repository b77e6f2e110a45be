// The stock slip, the stock transfer list, the payment slip with its QR code
// and the slip of one text.
#include "print/report_slips.h"

#include "print/report_slip_frame.h"

#include <QDebug>
#include <QFile>
#include <QImage>

namespace reportslips {

namespace {

using namespace slipdata;
using namespace sliplabel;
using Table = SlipFrame::Table;

// A value the slip needs as a text; missing counts as empty.
QString textValue(const Json &map, const char *key)
{
    // A missing key and a value of the wrong type are kept apart: the first gives an empty text,
    // the second throws with the key in the message, which stops the slip.
    const Json *v = find(map, key);
    if (!v) return {};
    if (!v->is_string()) throw SlipDataError(std::string(key) + " is not a text");
    return SlipFrame::clean(qs(v->get<std::string>()));
}

} // namespace

// Walks two nested lists, the groups under "data" and the dishes under each group's "dish_data",
// and prints one row per dish in the order received. Group borders leave no mark on the paper.
QCoro::Task<void> printStock(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    SlipFrame f(request, job);

    f.reportHeader();
    for (const Json &e : list(*data, "data")) {
        const Json &group = entry(e, "data");
        for (const Json &d : list(group, "dish_data")) {
            const Json &dish = entry(d, "dish_data");
            f.twoColumn(name(dish, "dish_name"), text(dish, "in_stock"));
        }
    }
    f.divider();
    f.closing(Table::print);
}

QCoro::Task<void> printTransferStock(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    const Json &d = *data;
    SlipFrame f(request, job);

    f.centred(en("transfer_item_stock"), true);
    f.feed();
    f.centred(f.printTime());
    f.twoColumn(QStringLiteral("From Outlet"), textValue(d, "transfer_from_outlet"));
    f.twoColumn(QStringLiteral("To Outlet"), textValue(d, "transfer_to_outlet"));
    f.divider();
    const Json *lines = find(d, "transfer_stock");
    // A missing list is an error just like one of the wrong type. An empty list passes, and the
    // slip then shows the outlets with nothing between the two dividers.
    if (!lines || !lines->is_array()) throw SlipDataError("transfer_stock is not a list");
    for (const Json &e : *lines) {
        const Json &line = entry(e, "transfer_stock");
        // Quantity and unit must be texts, or textValue throws. A qty of "5", unitName "kg" and
        // itemName "Rice" give "5kg X Rice".
        f.centred(textValue(line, "qty") + textValue(line, "unitName") + " X " + text(line, "itemName"));
    }
    f.divider();
    f.closing(Table::print);
}

// Waits twice, for the QR file and for the footer, and uses request and job after that. Both are
// references, so the caller must keep them alive until the task ends.
QCoro::Task<void> printQRReceipt(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    const Json &d = *data;
    // Every value is checked before the first row: the slip is all or nothing.
    const QString orderNo = textValue(d, "order_no"), token = textValue(d, "token"), total = textValue(d, "total");
    (void)textValue(d, "text");
    // The code carries the payment text as the dialog gave it.
    const Json *payText = find(d, "text");
    // The get cannot meet a wrong type, since the discarded textValue call above has already
    // thrown for it. The text is not passed through clean, which could change what the code says.
    const QString raw = payText ? qs(payText->get<std::string>()) : QString();
    SlipFrame f(request, job);

    f.centred(SlipFrame::clean(request.brandname), true);
    f.feed();
    f.centred(SlipFrame::clean(request.restaurantName));
    if (request.sw(QStringLiteral("print_token"))) f.centred(pr("txt_token").toUpper() + " # " + token);
    if (request.sw(QStringLiteral("print_invoice_no")))
        f.centred(pr(job.estimate ? "estimate_no" : "invoice_no").toUpper() + " # " + orderNo);
    f.centred(pr("txt_total") + total);
    f.divider();
    QString file;
    try {
        // A failure here is logged and leaves the path empty, so the slip goes on without the
        // code.
        file = co_await f.format().generateTextQRCode(raw);
    } catch (const std::exception &e) {
        qDebug().noquote() << "payment QR error:" << e.what();
    }
    // The image is left out when there is no path, no file at that path, or a file QImage cannot
    // read.
    if (!file.isEmpty() && QFile::exists(file)) {
        const QImage img(file);
        if (!img.isNull()) f.image(img);
    }
    f.divider();
    const QString footer = co_await f.format().defFooterTxt();
    f.centred(SlipFrame::clean(footer));
    f.feed();
    f.cut();
    f.drawerKick();
}

QCoro::Task<void> printBarcodeData(OtherPrintReceipt &request, PrintJob &job)
{
    const Json *data = jsonMap(job);
    if (!data) co_return;
    SlipFrame f(request, job);
    f.centred(text(*data, "data"));
    f.feed();
    f.cut();
}

} // namespace reportslips
