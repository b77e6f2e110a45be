/*
 * Prints an order as a run of small tickets, one for each unit of a line, on a label printer or
 * through the barcode printer. createLabelReceipt waits for its turn, flattens the lines into a
 * list of line indexes and passes them one by one to processPrint, which picks the route for that
 * ticket. Both routes end in readyToPrint and printKitchenReceipt, where the same values become
 * printed rows and a JSON map. A Job holds what belongs to one ticket, while the order, the lines
 * and the printer switches are members shared by the whole batch, so they may change only while
 * the batch lane is held.
 */
#include "print/label_print_receipt.h"

#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "platform/printer_transport.h"
#include "print/background_print_progress.h"
#include "print/escpos_builder.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "print/serial_lane.h"
#include "rules/print_format.h"

#include <QDateTime>
#include <QDebug>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <exception>

using namespace std::chrono_literals;

namespace {

// A missing text and an empty one come out alike, and every later emptiness test looks at the
// cleaned text rather than the stored one.
QString t(const OptText &v) { return EscPosBuilder::cleanText(v.value_or(QString())); }

// Batches of different sales follow one another on the label printers.
SerialLane &batchLane()
{
    // One lane for the whole process, so batches queue even when each sale has its own
    // LabelPrintReceipt object.
    static SerialLane lane;
    return lane;
}

// The names of a list held as an optional or a shared vector; none when it is not there.
template <typename L, typename F> QStringList names(const L &list, F name)
{
    QStringList out;
    // The truth test and the dereference work for an optional and for a shared pointer alike.
    // Blank names are kept, so the result has as many entries as the source list.
    if (list)
        for (const auto &e : *list) out << t(name(e));
    return out;
}

// The choice depends on whether the list has entries, not on the joined text: orElse is used only
// for a list without entries.
QString firstOf(const QStringList &joinedList, const QString &sep, const QString &orElse)
{
    return joinedList.isEmpty() ? orElse : joinedList.join(sep);
}

// A value that is not an object, a missing member and a null member all give empty text, so
// callers need no check of their own.
QString mapText(const Json &m, const char *key)
{
    if (!m.is_object()) return {};
    auto it = m.find(key);
    if (it == m.end() || it->is_null()) return {};
    return EscPosBuilder::cleanText(rec::textForm(*it));
}

// Decides whether a weight is left off the item row: "", "0" and "0.000" count as zero, "0.5" does
// not. Text that is not a number also gives false and is therefore printed as it stands.
bool zeroOrEmpty(const QString &weight)
{
    if (weight.trimmed().isEmpty()) return true;
    bool ok = false;
    const double v = weight.trimmed().toDouble(&ok);
    return ok && v == 0.0;
}

} // namespace

// --- lines -----------------------------------------------------------------

int KotLine::unitsOf(const QString &quantity)
{
    bool ok = false;
    // Read as a double so that "3.0" is accepted as 3. Infinite and not-a-number values must go
    // before the comparisons below, since infinity equals its own floor and would end up as 999
    // tickets.
    const double q = quantity.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(q)) return 1;
    // Tested before the fraction rule, so "-0.5" gives no ticket while "2.5" gives one.
    if (q <= 0) return 0;
    if (q != std::floor(q)) return 1;
    // A typing slip of a huge quantity must not print for hours.
    return int(std::min(q, 999.0));
}

KotLine KotLine::fromCartLine(const DishOrderPojo &l)
{
    KotLine k;
    k.quantity = t(l.qty);
    k.units = unitsOf(k.quantity);
    // The changed name wins whenever it holds text after cleaning; the dish name is the fallback.
    k.name = !t(l.changename).isEmpty() ? t(l.changename) : t(l.dishname);
    k.modifierRow = firstOf(names(l.preArray, [](const VarPojo &v) { return v.name; }), QStringLiteral(", "), t(l.prenm));
    k.comment = t(l.comment);
    k.comboRow = names(l.comboItem, [](const ComboItem &c) { return c.itemName; }).join(QStringLiteral(", "));
    k.weight = t(l.weight);
    k.unitShortName = t(l.sortName);
    k.status = t(l.status);
    k.categoryId = t(l.cusineid);
    return k;
}

KotLine KotLine::fromOrderLine(const Order &l)
{
    KotLine k;
    k.quantity = t(l.quantity);
    k.units = unitsOf(k.quantity);
    k.name = !t(l.dishName).isEmpty() ? t(l.dishName) : t(l.dishnm);
    k.modifierRow =
        firstOf(names(l.preferencesData, [](const VarPojo &v) { return v.name; }), QStringLiteral(", "), t(l.prenm));
    k.comment = t(l.dishComment);
    // An order line can also carry its combo as plain text, which is used only when the component
    // list has no entries.
    k.comboRow = firstOf(names(l.comboItem, [](const ComboItem &c) { return c.itemName; }), QStringLiteral(", "),
                         t(l.combo));
    k.weight = t(l.weight);
    k.unitShortName = t(l.unitSortNm);
    k.status = t(l.status);
    k.categoryId = t(l.cuisineid);
    return k;
}

KotLine KotLine::fromDetailLine(const OrderDetailPojo &l)
{
    KotLine k;
    k.quantity = t(l.quantity);
    k.units = unitsOf(k.quantity);
    k.name = t(l.dishname);
    const QStringList variations = names(l.preferencesJson, [](const VarPojo &v) { return v.name; });
    const QStringList modifiers = names(l.pre, [](const Pre &p) { return p.prenm; });
    // The two sources are never mixed: one variation is enough to leave the modifiers out.
    k.modifierRow = !variations.isEmpty() ? variations.join(QStringLiteral(", "))
                                          : modifiers.join(QStringLiteral(",  "));
    k.comment = t(l.comment);
    k.comboRow = names(l.comboItem, [](const ComboItem &c) { return c.itemName; }).join(QStringLiteral(", "));
    k.weight = t(l.weight);
    k.unitShortName = t(l.displayName);
    k.status = t(l.status);
    k.categoryId = t(l.cusineid);
    return k;
}

KotLine KotLine::fromMap(const Json &m)
{
    KotLine k;
    if (!m.is_object()) return k;
    k.quantity = mapText(m, "qty");
    // A missing or unreadable "qty" gives one ticket; only a number of zero or less, such as "0",
    // gives none.
    k.units = m.contains("qty") ? unitsOf(k.quantity) : 1;
    k.name = mapText(m, "name");
    k.modifierRow = mapText(m, "prenm");
    k.comment = mapText(m, "dish_comment");
    k.comboRow = mapText(m, "combo");
    k.weight = mapText(m, "weight");
    k.unitShortName = mapText(m, "sortnm");
    k.status = mapText(m, "status");
    k.categoryId = mapText(m, "cusineid");
    return k;
}

// --- one job -----------------------------------------------------------------

struct LabelPrintReceipt::Job {
    // The barcode route reads no printer record and keeps this default, which readyToPrint treats
    // like 80mm paper.
    QString paperSize = QStringLiteral("79mm");
    bool centred = true;
    // Borrowed, not owned: it points at a connection local to labelPrinterJob and is set only
    // while that connection is open. Its presence also decides which builder and which output the
    // rows use.
    NetworkPrinterConnection *net = nullptr;
    std::unique_ptr<EscPosBuilder> netBuilder;
    std::unique_ptr<EscPosBuilder> builder;
    // Filled only for an installed printer, which gets the whole ticket in one write.
    QByteArray bytes;
    std::unique_ptr<PrintFormat> format;
    // Filled on every route, but handed on only when toBarcodePrinter is set.
    Json ticket = Json::object();
    bool toBarcodePrinter = false;

    // Null on the barcode route, where neither a connection nor a builder exists; guarded then
    // skips the row.
    EscPosBuilder *esc() const { return net ? netBuilder.get() : builder.get(); }
    void send(const QByteArray &b)
    {
        if (net) net->send(b);
        else if (builder) bytes += b;
    }
};

LabelPrintReceipt::LabelPrintReceipt(QWidget *context) : m_context(context), m_barcode(context) { getInfo(); }

LabelPrintReceipt::~LabelPrintReceipt() = default;

void LabelPrintReceipt::getInfo()
{
    // These three values are kept from construction or the last getInfo call, unlike the printer
    // switches, which each batch reads afresh.
    m_allowDisplayToken = KeyConst::retriveVal(QStringLiteral("allow_dt"));
    m_restaurantName = EscPosBuilder::cleanText(KeyConst::retriveString(QStringLiteral("restaurant_name")));
    m_username = EscPosBuilder::cleanText(KeyConst::retriveString(QStringLiteral("username")));
}

QCoro::Task<void> LabelPrintReceipt::createLabelReceipt(std::shared_ptr<SendOrderPojo> order,
                                                        const std::vector<DishOrderPojo> &lines, bool showProgress)
{
    // The vector is only a reference to the caller's data, so it is converted into independent
    // KotLine values before the first wait.
    std::vector<KotLine> kot;
    kot.reserve(lines.size());
    for (const DishOrderPojo &l : lines) kot.push_back(KotLine::fromCartLine(l));
    co_await createLabelReceipt(std::move(order), std::move(kot), showProgress);
}

QCoro::Task<void> LabelPrintReceipt::createLabelReceipt(std::shared_ptr<SendOrderPojo> order,
                                                        std::vector<KotLine> lines, bool showProgress)
{
    auto waiter = batchLane().acquire();
    // The turn is a local, so it lasts until the coroutine ends, including the early returns
    // below. The members are assigned only after it is granted, because an earlier batch on this
    // same object may still be reading them.
    SerialLane::Turn turn = co_await waiter;

    // A null order is replaced by an empty one, so the rest of the batch can dereference m_order
    // without a check.
    m_order = order ? std::move(order) : std::make_shared<SendOrderPojo>();
    m_labelPrinter = KeyConst::retriveVal(QStringLiteral("labelprinter"));
    m_barcodePrinter = KeyConst::retriveVal(QStringLiteral("barcodeprinter"));
    if (!m_labelPrinter && !m_barcodePrinter) co_return;

    m_lines = std::move(lines);
    // The order's own lines are used only when no lines were passed; passed lines that are all
    // cancelled do not bring them in.
    if (m_lines.empty() && m_order->order)
        for (const Order &l : *m_order->order) m_lines.push_back(KotLine::fromOrderLine(l));

    // A cancelled line leaves the kitchen with nothing: it gets no ticket.
    std::vector<int> entries;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        if (m_lines[size_t(i)].status == QLatin1String("3")) continue;
        // Each unit repeats its line's index. Lines with 2 units, a cancelled one and 1 unit give
        // 0, 0, 2, so the tickets are numbered 1/3, 2/3 and 3/3.
        for (int u = 0; u < m_lines[size_t(i)].units; ++u) entries.push_back(i);
    }
    const int total = int(entries.size());
    if (total == 0) co_return;

    // A guarded pointer: if the widget is destroyed during one of the waits, the progress calls
    // receive null instead of a dangling address.
    const QPointer<QWidget> context = m_context;
    BackgroundPrintProgress &progress = BackgroundPrintProgress::current();
    if (showProgress) progress.show(context.data(), 0, total);
    const QDateTime start = Clock::current().now();
    for (int k = 0; k < total; ++k) {
        // Every due time is measured from the same start, so delays do not add up. If the first
        // ticket runs from 1 s to 3.5 s, the second, due at 2 s, has a wait of -1500 ms and starts
        // at once.
        const qint64 wait = Clock::current().now().msecsTo(start.addMSecs(qint64(k + 1) * 1000));
        if (wait > 0) co_await Clock::current().delay(std::chrono::milliseconds(wait));
        const QString unitText = QString::number(k + 1) + QLatin1Char('/') + QString::number(total);
        try {
            co_await processPrint(entries[size_t(k)], unitText);
        } catch (const std::exception &e) {
            // One failed ticket does not end the batch; the loop goes on with the next unit.
            qDebug().noquote() << "kitchen label" << unitText << "failed:" << e.what();
        }
        // Counts the tickets that were tried, so it also moves on after one that failed.
        if (showProgress) progress.show(context.data(), k + 1, total);
    }
    if (showProgress) progress.hide(context.data());
}

QCoro::Task<void> LabelPrintReceipt::processPrint(int lineIndex, QString unitText)
{
    Job job;
    // Read again for every ticket, so a change of the printer record takes effect within a running
    // batch.
    const QString labelInfo = KeyConst::retriveString(PrinterInfo::keyFor(QStringLiteral("label")));
    if (m_labelPrinter && !labelInfo.isEmpty()) {
        // A stored label printer takes the ticket even with the barcode printer on.
        job.toBarcodePrinter = false;
        co_await labelPrinterJob(job, lineIndex);
        co_return;
    }
    job.toBarcodePrinter = true;
    // The barcode printer is initialised before the ticket is built, because printKitchenReceipt
    // passes it the data as its last step.
    co_await m_barcode.init(m_context.data());
    readyToPrint(job, lineIndex, unitText);
}

QCoro::Task<void> LabelPrintReceipt::labelPrinterJob(Job &job, int lineIndex)
{
    PrinterInfo info;
    try {
        info = PrinterInfo::fromText(KeyConst::retriveString(PrinterInfo::keyFor(QStringLiteral("label"))));
    } catch (const std::exception &e) {
        qDebug().noquote() << "Label printer record:" << e.what();
        // An unreadable record skips this ticket with a log entry only; the batch goes on.
        co_return;
    }
    job.paperSize = info.papersize;
    // Only "58mm" selects the narrow paper; any other size text is built as 80 mm.
    const PosPaperSize paper = info.papersize == QLatin1String("58mm") ? PosPaperSize::mm58 : PosPaperSize::mm80;
    if (info.deviceType == QLatin1String("1")) {
        job.centred = true;
        const auto port = PrinterInfo::parsePort(info.port.value_or(QString()));
        if (!port) {
            qDebug().noquote() << "Label printer port is not a number:" << info.port.value_or(QString());
            co_return;
        }
        // The connection belongs to this one ticket: it is opened, used and closed again before
        // the next ticket starts.
        NetworkPrinterConnection printer;
        job.netBuilder = std::make_unique<EscPosBuilder>(paper, CapabilityProfile::load(), 5);
        const auto res = co_await printer.connect(info.ip.value_or(QString()), *port, 5000ms);
        if (res != NetworkPrinterConnection::Result::success) {
            qDebug().noquote() << "Label printer not reachable:" << info.ip.value_or(QString()) << printer.lastError();
            co_return;
        }
        // Set only after a successful connect. From here on Job::send writes straight to the
        // printer instead of filling a buffer.
        job.net = &printer;
        job.send(job.netBuilder->reset());
        readyToPrint(job, lineIndex, QString());
        // Cleared before the close, so the job cannot reach the connection any more. This line is
        // reached even when a row throws, because guarded keeps row errors to itself.
        job.net = nullptr;
        co_await printer.close();
    } else if (info.deviceType == QLatin1String("4")) {
        // Only a starting value: readyToPrint turns centring back on for 79mm and 80mm, so
        // narrower paper keeps the two-column rows.
        job.centred = false;
        job.builder = std::make_unique<EscPosBuilder>(paper, CapabilityProfile::load(), 10);
        USBPrinter printer;
        try {
            printer = info.installedPrinter();
        } catch (const std::exception &e) {
            qDebug().noquote() << "Label printer device:" << e.what();
            co_return;
        }
        USBPrinterManager manager(printer, int(paper));
        readyToPrint(job, lineIndex, QString());
        // The rows have only filled job.bytes so far; this is the point where the ticket reaches
        // the printer.
        const auto r = co_await manager.writeBytes(job.bytes, false);
        if (r != ConnectionResponse::success) qDebug() << "Label printer job failed:" << int(r);
    }
    // Bluetooth and USB label printers are not served.
}

void LabelPrintReceipt::readyToPrint(Job &job, int lineIndex, const QString &labelQty)
{
    job.format = std::make_unique<PrintFormat>(m_context.data());
    // The paper size must be set before the first row, since the padding calls in the row methods
    // go through this format object.
    job.format->setPaperSize(job.paperSize);
    if (job.paperSize == QLatin1String("80mm") || job.paperSize == QLatin1String("79mm")) job.centred = true;
    printKitchenReceipt(job, lineIndex, labelQty);
}

void LabelPrintReceipt::printKitchenReceipt(Job &job, int lineIndex, const QString &labelQty)
{
    const SendOrderPojo &o = *m_order;
    const AppLocalizations &l10n = AppLocalizations::of(m_context.data());
    auto tr = [&](const char *key) { return l10n.translate(QString::fromLatin1(key)); };

    // The display token needs both the setting and a text of its own; otherwise the ordinary token
    // is printed.
    const QString token = (m_allowDisplayToken && !t(o.displayToken).isEmpty()) ? t(o.displayToken) : t(o.token);
    const QString orderNo = t(o.orderNo), orderTime = t(o.orderTime), orderType = t(o.orderType);
    const QString channelId = t(o.channelOrderId), payMode = t(o.payMode), payModeText = t(o.payModeTxt);
    const QString table = t(o.tableName), sitting = t(o.sitting);
    const QString custName = t(o.custName), custPhone = t(o.custPhone), comment = t(o.orderComment);
    const QDateTime when = QDateTime::fromString(orderTime, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Only the printed row gets the day-first form. A time that does not parse is printed
    // unchanged, and the map always carries the stored text.
    const QString shownTime = when.isValid() ? when.toString(QStringLiteral("dd-MM-yyyy HH:mm:ss")) : orderTime;

    // A reference into the job, filled alongside the rows so that the barcode route gets the same
    // values.
    Json &map = job.ticket;
    map["token"] = ss(token);
    map["restname"] = ss(m_restaurantName);
    map["order_no"] = ss(orderNo);
    map["time"] = ss(orderTime);

    printOneRow(job, tr("txt_token").toUpper() + " # " + token, true);
    printOneRow(job, m_restaurantName);
    printOneRow(job, tr("invoice_no") + " # " + orderNo);
    printRow(job, tr("txt_order_by") + " : " + m_username, shownTime);

    // At most one of these rows is printed, and the first match wins: a table order with a known
    // payment shows just its table. An online order without a channel number falls through to the
    // later tests.
    if (OtherPrintReceipt::onlinePlatformTypes().contains(orderType) && !channelId.isEmpty()) {
        printRow(job, tr("channel_order_no") + " # " + channelId, payMode);
        map["channelorderid"] = ss(channelId);
    } else if (!table.isEmpty()) {
        printOneRow(job, tr("table").toUpper() + " # " + table);
        map["table"] = ss(table);
    } else if (!sitting.isEmpty()) {
        printOneRow(job, " #" + sitting);
        map["sitting"] = ss(sitting);
    } else if (payMode == QLatin1String("0") && !payModeText.isEmpty()) {
        printRow(job, tr("payment_by") + ": " + payModeText, orderType);
    } else if (!orderType.isEmpty()) {
        printOneRow(job, orderType);
    }
    // Written whichever row was chosen above, so the map holds the type and payment even when the
    // printed ticket does not show them.
    map["ordertype"] = ss(orderType);
    map["paymentmode"] = ss(payModeText);
    map["paymode"] = ss(payMode);

    const QString customer = custName + (custPhone.isEmpty() ? QString() : " " + custPhone);
    if (!customer.isEmpty()) printOneRow(job, tr("customer") + " " + customer);
    if (!custName.isEmpty()) map["custnm"] = ss(custName);
    if (!custPhone.isEmpty()) map["custph"] = ss(custPhone);
    if (!comment.isEmpty()) {
        printOneRow(job, tr("order_cmt") + " " + comment);
        map["ordercmt"] = ss(comment);
    }

    // An index outside the list, or a cancelled line, leaves a ticket with its heading rows but no
    // item.
    if (lineIndex >= 0 && lineIndex < int(m_lines.size()) && m_lines[size_t(lineIndex)].status != QLatin1String("3")) {
        const KotLine &line = m_lines[size_t(lineIndex)];
        // Always one, because each unit has its own ticket. A quantity of "3" prints three tickets
        // with "1 X", while the map keeps "qty" as "3" and, for the barcode printer, "qtyNo" as
        // "2/3" on the second.
        QString itemRow = "1 X " + line.name;
        // A weight of "0.5" with the unit "kg" is added as " 0.5kg"; a zero weight adds neither
        // number nor unit.
        if (!zeroOrEmpty(line.weight)) itemRow += " " + line.weight + line.unitShortName;
        printLeftRow(job, itemRow);
        if (!line.modifierRow.isEmpty()) printLeftRow_var(job, "  " + line.modifierRow);
        if (!line.comment.isEmpty()) printLeftRow_var(job, "   " + line.comment);
        if (!line.comboRow.isEmpty()) printLeftRow_var(job, "   " + line.comboRow);
        Json item = {{"qty", ss(line.quantity)},   {"name", ss(line.name)},         {"cusineid", ss(line.categoryId)},
                     {"weight", ss(line.weight)},  {"status", ""},                  {"prenm", ss(line.modifierRow)},
                     {"dish_comment", ss(line.comment)}, {"combo", ss(line.comboRow)}, {"sortnm", ss(line.unitShortName)}};
        if (job.toBarcodePrinter) item["qtyNo"] = ss(labelQty);
        map["item"] = Json::array({item});
    }

    if (job.toBarcodePrinter) {
        qDebug().noquote() << "Send Data-------" << qs(map.dump());
        // On this route the row calls above only wrote to the log, so the map is the whole ticket.
        m_barcode.setData(map);
    }
}

// --- rows --------------------------------------------------------------------

// Logs the row and hands f the job's builder (without one nothing is sent);
// a row that fails prints "..." instead.
template <typename F> void LabelPrintReceipt::guarded(Job &job, const QString &logged, F &&f)
{
    try {
        // Logged before the builder is looked up, so the barcode route leaves its rows in the log
        // as well.
        qDebug().noquote() << logged;
        if (EscPosBuilder *b = job.esc()) f(*b);
    } catch (...) {
        printCatch(job);
    }
}

void LabelPrintReceipt::printCatch(Job &job)
{
    // Has its own try block because it runs inside a catch handler: an error while printing the
    // dots must not escape and end the ticket.
    try {
        qDebug().noquote() << "....";
        if (EscPosBuilder *b = job.esc()) job.send(b->text(QStringLiteral("...")));
    } catch (...) {
    }
}

void LabelPrintReceipt::printOneRow(Job &job, const QString &text, bool isBig)
{
    guarded(job, text, [&](EscPosBuilder &b) {
        PosStyles st;
        st.bold = true;
        st.align = PosAlign::center;
        if (isBig) st.height = 2;
        const QString row = (!isBig && job.centred) ? job.format->padLine4(text) : text;
        // The widths 1, 10 and 1 fill the twelve-part row and leave a margin on both sides; the
        // other route sends the text as a plain centred line.
        if (job.net)
            job.send(b.row({PosColumn{QString(), 1, {}}, PosColumn{row, 10, st}, PosColumn{QString(), 1, {}}}));
        else job.send(b.text(row, st));
    });
}

void LabelPrintReceipt::printRow(Job &job, const QString &left, const QString &right)
{
    guarded(job, left + QLatin1Char(' ') + right, [&](EscPosBuilder &b) {
        // Centred jobs get both texts padded into one line by the format object; the others get
        // two columns of six parts, the right one aligned to the edge.
        if (job.centred) {
            PosStyles st;
            st.bold = true;
            st.align = PosAlign::center;
            job.send(b.text(job.format->padLine2(left, right), st));
            return;
        }
        PosStyles l, r;
        l.bold = r.bold = true;
        r.align = PosAlign::right;
        job.send(b.row({PosColumn{left, 6, l}, PosColumn{right, 6, r}}));
    });
}

void LabelPrintReceipt::printLeftRow(Job &job, const QString &text)
{
    guarded(job, text, [&](EscPosBuilder &b) {
        PosStyles st;
        st.bold = true;
        st.width = 2;
        if (job.net) {
            st.fontB = true;
        } else {
            // The reset makes the row start from the printer's default settings, whatever the row
            // before it had set. It has to come before the styled text.
            job.send(b.reset());
        }
        job.send(b.text(text, st));
    });
}

void LabelPrintReceipt::printLeftRow_var(Job &job, const QString &text)
{
    guarded(job, text, [&](EscPosBuilder &b) {
        PosStyles st;
        st.bold = true;
        if (!job.net) job.send(b.reset());
        job.send(b.text(text, st));
    });
}
