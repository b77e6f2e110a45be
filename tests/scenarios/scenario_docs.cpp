// Documents are the sale: on some days a sale's receipt is printed on a
// 58, 72 or 79 mm paper to a capture printer on 127.0.0.1 (now and then the
// screen that asked for it closing while the job waits on the printer), and
// at the end of the day some sales are reprinted from the order detail
// screen, which works from the server's copy (which may leave out a charge
// it holds none of). Each paper is read back and held to the stored sale:
// every line's amount, each charge, the tax of each rate, the total at the
// outlet's decimals, the bill number, and no figure the sale does not have.
// Drawn from a stream of their own, so the days without them stay the days
// they were.

#include "scenario_day.h"
#include "scenario_support.h"

#include "../print/escpos_transcript.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "model/send_order_pojo.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "screens/orders/order_detail_screen.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QPointer>
#include <QRegularExpression>

#include <memory>

namespace scen {

struct DayFixture::Docs {
    std::mt19937_64 rng;
    bool day = false;
    std::vector<std::string> printed; // bill numbers whose receipts were read back
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
};

namespace {

using Json = OrderBookServer::Json;

const char *const kPapers[] = {"58mm", "72mm", "79mm"};

int decimalsIn(const QString &t)
{
    const qsizetype dot = t.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? 0 : int(t.size() - dot - 1);
}

std::optional<Json> storedRow(const std::string &orderNo)
{
    for (int page = 0;; ++page) {
        const std::vector<LocalOrderPojo> rows = DBOrder::getOrders(page);
        for (const LocalOrderPojo &r : rows) {
            const Json j = Json::parse(r.orderdata.value_or(QString()).toStdString(), nullptr, false);
            if (j.is_object() && textOf(j, "order_no") == orderNo) return j;
        }
        if (int(rows.size()) < DBOrder::kPageSize) return std::nullopt;
    }
}

// The printer the receipt jobs go to, with every figure switched on.
void usePrinter(const TcpCapture &printer, const char *paper)
{
    PrinterInfo info;
    info.papersize = QString::fromLatin1(paper);
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(printer.port());
    KeyConst::saveString(QStringLiteral("cash_printer_info"), info.toText());
    for (const char *k : {"print_tax_list", "print_subtotal", "print_grand_total", "print_item_rates", "print_discount",
                          "print_invoice_no", "print_tip", "print_service_charge", "print_packaging_charge",
                          "print_delivery_charge"})
        KeyConst::saveString(QString::fromLatin1(k), QStringLiteral("true"));
}

QStringList textLines(const QByteArray &bytes)
{
    QStringList lines;
    for (QString l : readEscPos(bytes).transcript.split(QLatin1Char('\n'))) {
        l.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        lines << l.trimmed();
    }
    return lines;
}

QString lastAmount(const QString &l)
{
    static const QRegularExpression re(QStringLiteral("(-?\\d+(?:\\.\\d+)?)\\s*$"));
    const QRegularExpressionMatch m = re.match(l);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

void DayFixture::docsPlan()
{
    docs = std::make_shared<Docs>();
    docs->rng.seed(seed ^ 0x646f63732d73616cull);
    docs->day = std::bernoulli_distribution(0.35)(docs->rng);
}

// What the paper says against the stored sale; empty when it agrees.
std::string DayFixture::paperAgrees(const QStringList &lines, const Json &row) const
{
    const Outlet &o = ledger.outlet;
    auto shows = [&](const QString &shown, double stored) {
        return decimalsIn(shown) == o.decimals && o.toMinor(shown.toDouble()) == o.toMinor(stored);
    };
    // A row whose label starts so and whose last figure is the stored one.
    auto rowOf = [&](const QString &label, double stored, QString *seen) {
        bool found = false;
        for (const QString &l : lines)
            if (l.startsWith(label, Qt::CaseInsensitive)) {
                *seen += QStringLiteral(" '") + l + QStringLiteral("'");
                found |= shows(lastAmount(l), stored);
            }
        return found;
    };
    for (const QString &l : lines)
        if (l.contains(QLatin1String("null"), Qt::CaseInsensitive))
            return "it prints '" + l.toStdString() + "'; the sale's lines are stored as " +
                   (row.contains("order") ? row["order"].dump() : std::string("none"));
    const std::string no = textOf(row, "order_no");
    bool numbered = false;
    for (const QString &l : lines) numbered |= l.contains(QString::fromStdString(no));
    if (!numbered) return "it does not carry the bill number " + no;
    QString total;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("TOTAL"))) total = lastAmount(l);
    if (!shows(total, numberOf(row, "grand_total")))
        return "it prints TOTAL '" + total.toStdString() + "', the stored grand total is " + textOf(row, "grand_total");
    if (row.contains("taxes") && row["taxes"].is_array())
        for (const Json &t : row["taxes"]) {
            const double v = numberOf(t, "tax_value");
            if (o.toMinor(v) == 0) continue;
            const QString rate = QString::fromStdString(textOf(t, "tax_per"));
            QString printed;
            for (const QString &l : lines)
                if (l.contains(QLatin1Char('@') + rate + QLatin1Char('%')) ||
                    l.contains(QLatin1Char('@') + QString::number(rate.toDouble()) + QLatin1Char('%')))
                    printed = lastAmount(l);
            if (!shows(printed, v))
                return "it prints the tax at " + rate.toStdString() + " % as '" + printed.toStdString() + "', stored " +
                       textOf(t, "tax_value");
        }
    if (row.contains("order") && row["order"].is_array())
        for (const Json &l : row["order"]) {
            const QString name = QString::fromStdString(textOf(l, "dishname"));
            QString seen;
            if (!rowOf(name + QLatin1Char(' '), numberOf(l, "price"), &seen) && !rowOf(name, numberOf(l, "price"), &seen))
                return "it prints the line " + name.toStdString() + " as" + (seen.isEmpty() ? " nothing" : seen.toStdString()) +
                       ", stored amount " + textOf(l, "price");
        }
    // Each charge the sale carries, as stored.
    double tip = 0;
    if (const std::string t = textOf(row, "tip"); !t.empty()) {
        const Json j = Json::parse(t, nullptr, false);
        if (j.is_object()) tip = numberOf(j, "tip_amount");
    }
    const std::pair<const char *, double> charges[] = {{"Tip", tip},
                                                        {"Packaging charge", numberOf(row, "packaging_charge")},
                                                        {"Delivery charges", numberOf(row, "delivery_charge")},
                                                        {"Service Charge", numberOf(row, "service_charge")}};
    for (const auto &[label, v] : charges) {
        if (o.toMinor(v) == 0) continue;
        QString seen;
        if (!rowOf(QString::fromLatin1(label), v, &seen))
            return std::string("it prints the ") + label + " as" + (seen.isEmpty() ? " nothing" : seen.toStdString()) +
                   ", the sale carries " + money(v);
    }
    return {};
}

void DayFixture::checkDocuments(const Sale &sale)
{
    if (failed() || !docs || !docs->day || !docs->chance(0.5)) return;
    const std::optional<Json> row = storedRow(sale.orderNo);
    if (!row) return fail("documents are the sale", "sale " + sale.orderNo + " not stored for its receipt");
    const char *paper = kPapers[docs->pick(3)];
    const bool closes = docs->chance(0.5);
    step(std::string("  print the receipt of ") + sale.orderNo + " on " + paper + (closes ? ", its screen closing meanwhile" : ""));
    TcpCapture printer;
    usePrinter(printer, paper);
    auto context = std::make_unique<QWidget>();
    auto request = std::make_unique<OtherPrintReceipt>(context.get(), QStringLiteral("p_placeorder"));
    OtherPrintReceipt::Args args;
    args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromJson(*row));
    bool printed = false;
    auto job = inBackground([](OtherPrintReceipt *r, OtherPrintReceipt::Args a, bool *out) -> QCoro::Task<void> {
        *out = co_await r->createOtherReceiptData(std::move(a));
    }(request.get(), std::move(args), &printed));
    if (closes) {
        request.reset();
        context.reset();
    }
    testenv::waitUntil([&] { return job->done; }, 10000);
    KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
    if (!job->done || !printed || !printer.waitForClosed(1) || printer.connectionCount() == 0)
        return fail("documents are the sale", std::string("the receipt of ") + sale.orderNo + " on " + paper + " was not printed");
    const QStringList lines = textLines(printer.bytesOf(0));
    if (const std::string why = paperAgrees(lines, *row); !why.empty())
        return fail("documents are the sale", std::string("the receipt of ") + sale.orderNo + " on " + paper + ": " + why +
                                                  "\n    " + lines.join(QStringLiteral("\n    ")).toStdString());
    docs->printed.push_back(sale.orderNo);
}

void DayFixture::reprintsAtEndOfDay()
{
    if (failed() || !docs || !docs->day || docs->printed.empty() || outletSwitched) return;
    const int n = 1 + docs->pick(2);
    for (int i = 0; i < n && !failed(); ++i) {
        const std::string no = docs->printed[size_t(docs->pick(int(docs->printed.size())))];
        std::string id;
        for (auto &[oid, h] : outlet.held)
            if (textOf(h.detail, "order_no") == no) {
                id = oid;
                // A server that holds no service charge leaves the member out.
                if (ledger.outlet.toMinor(numberOf(h.detail, "service_charge")) == 0 && docs->chance(0.5)) h.detail.erase("service_charge");
            }
        const std::optional<Json> row = storedRow(no);
        if (id.empty() || !row) continue;
        const char *paper = kPapers[docs->pick(3)];
        const bool closes = docs->chance(0.5);
        step("reprint " + no + " from its order detail on " + paper + (closes ? ", the screen closing meanwhile" : ""));
        TcpCapture printer;
        usePrinter(printer, paper);
        auto d = std::make_unique<OrderDetailScreen>(QString::fromStdString(id), [] {});
        d->resize(800, 1000);
        d->show();
        OrderDetailScreen *raw = d.get();
        if (!testenv::waitUntil([&] { return raw->order().has_value() && raw->settingsRead(); })) {
            KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
            return fail("documents are the sale", "the order detail of " + no + " did not open");
        }
        auto job = inBackground(raw->btnClick(QStringLiteral("printBill")));
        if (closes) d.reset();
        const bool ended = testenv::waitUntil([&] { return job->done && printer.closedCount() >= 1; }, 10000);
        KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
        if (!ended || printer.connectionCount() == 0)
            return fail("documents are the sale", "the reprint of " + no + " on " + paper + " was not printed");
        const QStringList lines = textLines(printer.bytesOf(0));
        if (const std::string why = paperAgrees(lines, *row); !why.empty())
            return fail("documents are the sale", "the reprint of " + no + " from its order detail on " + paper + ": " + why +
                                                      "\n    " + lines.join(QStringLiteral("\n    ")).toStdString());
    }
}

} // namespace scen
