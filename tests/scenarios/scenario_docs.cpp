// Documents are the sale: on some days a sale's receipt is printed on a
// 58, 72 or 79 mm paper to a capture printer on 127.0.0.1 (now and then the
// screen that asked for it closing while the job waits on the printer), its
// A4 invoice is written (read back through pdftotext) and its full bill is
// sent through the messaging link (its screen now and then closing first);
// at the end of the day some sales are reprinted from the order detail
// screen, which works from the server's copy (which may leave out a charge
// it holds none of), and their A4 invoice and full bill are made there too;
// on some days a sale is reprinted from the server order detail of the
// delivery and online order lists (and its A4 invoice made there), and an
// online or delivery order with lines, charges and taxes is accepted on that
// screen or by the auto-accept queue, its bill printed on the accept and
// held to the order as accepted (the screen or the online orders' screen
// now and then closing while the job waits on the printer).
// Each is read back and held to the stored sale: every line's amount, each
// charge, the points redeemed, the tax of each rate, the total at the
// outlet's decimals, the invoice's amount in words, the bill number, and no
// figure the sale does not have.
// Drawn from a stream of their own, so the days without them stay the days
// they were.

#include "scenario_day.h"
#include "scenario_support.h"

#include "../documents/pdf_tools.h"
#include "../print/escpos_transcript.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "flows/notify_order_helper.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "rules/invoice_outlet.h"
#include "screens/orders/delivery_detail_screen.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/placeorder/place_order_state.h"
#include "support/recording_launcher.h"
#include "support/recording_pdf_output.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/print/digital_receipt_helper.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <qcoro/qcorotimer.h>

#include <cmath>
#include <memory>

namespace scen {

struct DayFixture::Docs {
    std::mt19937_64 rng;
    // The invoices and bills sent, drawn apart so the receipts drawn stay those they were.
    std::mt19937_64 sent;
    bool day = false;
    std::vector<std::string> printed; // bill numbers whose receipts were read back
    bool bulkDone = false;            // a day has one line as wide as a column
    std::string bulkSale;             // ... and the sale that carried it
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    bool sentChance(double p) { return std::bernoulli_distribution(p)(sent); }
    // The server order detail's reprints and the accepted orders' bills,
    // drawn apart so the documents above stay those they were.
    std::mt19937_64 orders;
    bool ordersDay = false;
    int acceptedIds = 0;
    int ordersPick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(orders)); }
    bool ordersChance(double p) { return std::bernoulli_distribution(p)(orders); }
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
                          "print_delivery_charge", "print_loyalty_points"})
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

// A member stored as JSON text (redeem_points, tip).
Json innerOf(const Json &row, const char *k)
{
    const std::string t = textOf(row, k);
    if (t.empty()) return Json();
    const Json j = Json::parse(t, nullptr, false);
    return j.is_discarded() ? Json() : j;
}

double redeemedWorth(const Json &row)
{
    const Json p = innerOf(row, "redeem_points");
    return p.is_object() ? numberOf(p, "redeem_amount") : 0;
}

double tipOf(const Json &row)
{
    const Json t = innerOf(row, "tip");
    return t.is_object() ? numberOf(t, "tip_amount") : 0;
}

// The amount words of an invoice ("TWELVE AND 345/1000 ONLY") read back in
// minor units at `decimals`; empty `why` when they read as one. A fraction
// named in a unit of other decimals than the outlet's is no reading.
int64_t wordsValue(const QStringList &words, int decimals, std::string *why)
{
    static const QStringList ones = {"ZERO",    "ONE",     "TWO",       "THREE",    "FOUR",     "FIVE",    "SIX",
                                     "SEVEN",   "EIGHT",   "NINE",      "TEN",      "ELEVEN",   "TWELVE",  "THIRTEEN",
                                     "FOURTEEN", "FIFTEEN", "SIXTEEN",  "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
    static const QStringList tens = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
    static const QRegularExpression fraction(QStringLiteral("^(\\d+)/(\\d+)$"));
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    int64_t total = 0, current = 0, whole = 0, minor = 0;
    bool negative = false, fractionSeen = false;
    auto group = [&] {
        const int64_t v = total + current;
        total = current = 0;
        return v;
    };
    for (const QString &w : words) {
        if (const int i = int(ones.indexOf(w)); i >= 0) current += i;
        else if (const int t = int(tens.indexOf(w)); t >= 2) current += 10 * t;
        else if (w == QLatin1String("HUNDRED")) current *= 100;
        else if (w == QLatin1String("THOUSAND")) total += current * 1000, current = 0;
        else if (w == QLatin1String("LAKH")) total += current * 100000, current = 0;
        else if (w == QLatin1String("CRORE")) total = (total + current) * 10000000, current = 0;
        else if (w == QLatin1String("MINUS")) negative = true;
        else if (w == QLatin1String("AND")) whole = group();
        else if (const QRegularExpressionMatch m = fraction.match(w); m.hasMatch()) {
            if (m.captured(2).toLongLong() != scale) *why = "it states the fraction as " + w.toStdString();
            minor = m.captured(1).toLongLong();
            fractionSeen = true;
        } else {
            // The minor unit's name: hundredths or thousandths.
            const bool hundredths = QStringList{"PAISE", "CENTS", "PENCE", "HALALAS"}.contains(w);
            const bool thousandths = QStringList{"FILS", "BAISA", "MILLIMES"}.contains(w);
            if ((hundredths && decimals != 2) || (thousandths && decimals != 3) || (!hundredths && !thousandths))
                *why = "it names the fraction " + w.toStdString() + " at " + std::to_string(decimals) + " decimals";
            minor = group();
            fractionSeen = true;
        }
    }
    if (!fractionSeen) whole = group();
    const int64_t v = whole * scale + minor;
    return negative ? -v : v;
}

// The link's text= part as the customer receives it.
QStringList linkLines(const QString &url)
{
    const qsizetype at = url.indexOf(QStringLiteral("?text="));
    QStringList lines;
    if (at < 0) return lines;
    for (const QString &l : QUrl::fromPercentEncoding(url.mid(at + 6).toUtf8()).split(QLatin1Char('\n'))) lines << l.trimmed();
    return lines;
}

// The settings the full bill goes out with, put back when it is sent.
struct FullBillSettings {
    QString waBill = KeyConst::retriveString(QStringLiteral("wa_bill"));
    QString country = KeyConst::retriveString(QStringLiteral("countrycode"));
    FullBillSettings()
    {
        KeyConst::saveVal(QStringLiteral("wa_bill"), true);
        KeyConst::saveString(QStringLiteral("countrycode"), QStringLiteral("+91"));
    }
    ~FullBillSettings()
    {
        KeyConst::saveString(QStringLiteral("wa_bill"), waBill);
        KeyConst::saveString(QStringLiteral("countrycode"), country);
    }
};

} // namespace

void DayFixture::docsPlan()
{
    docs = std::make_shared<Docs>();
    docs->rng.seed(seed ^ 0x646f63732d73616cull);
    docs->day = std::bernoulli_distribution(0.35)(docs->rng);
    docs->sent.seed(seed ^ 0x646f63732d73656eull);
    docs->orders.seed(seed ^ 0x646f63732d737276ull);
    docs->ordersDay = docs->ordersChance(0.4);
}

// What the paper says against the stored sale; empty when it agrees.
std::string DayFixture::paperAgrees(const QStringList &lines, const Json &row) const
{
    const Outlet &o = ledger.outlet;
    auto shows = [&](const QString &shown, double stored) {
        return decimalsIn(shown) == o.decimals && o.toMinor(shown.toDouble()) == o.toMinor(stored);
    };
    // A row whose label starts so and whose last figure is the stored one. A
    // label too long to share its line leaves the figure alone on the next.
    static const QRegularExpression figureAlone(QStringLiteral("^\\s*-?\\d+(?:\\.\\d+)?\\s*$"));
    auto rowOf = [&](const QString &label, double stored, QString *seen) {
        bool found = false;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString &l = lines[i];
            if (!l.startsWith(label, Qt::CaseInsensitive)) continue;
            *seen += QStringLiteral(" '") + l + QStringLiteral("'");
            QString figure = lastAmount(l);
            if (figure.isEmpty() && i + 1 < lines.size() && figureAlone.match(lines[i + 1]).hasMatch()) {
                *seen += QStringLiteral(" '") + lines[i + 1] + QStringLiteral("'");
                figure = lines[i + 1].trimmed();
            }
            found |= shows(figure, stored);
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
    const std::pair<const char *, double> charges[] = {{"Tip", tipOf(row)},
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
    if (const double worth = redeemedWorth(row); o.toMinor(worth) != 0) {
        QString seen;
        if (!rowOf(QStringLiteral("Redeem"), worth, &seen))
            return "it prints the points redeemed as" + (seen.isEmpty() ? std::string(" nothing") : seen.toStdString()) +
                   ", the sale took " + money(worth) + " off for them";
    }
    return {};
}

void DayFixture::checkDocuments(const Sale &sale)
{
    if (failed() || !docs || !docs->day) return;
    // The sale of a wide line prints, on a paper drawn apart.
    const bool bulk = docs->bulkDone && docs->bulkSale.empty();
    if (bulk) docs->bulkSale = sale.orderNo;
    if (docs->chance(0.5)) printReceipt(sale, docs->rng);
    else if (bulk) printReceipt(sale, docs->sent);
    if (!failed()) sendDocuments(sale, bulk);
}

void DayFixture::printReceipt(const Sale &sale, std::mt19937_64 &g)
{
    const std::optional<Json> row = storedRow(sale.orderNo);
    if (!row) return fail("documents are the sale", "sale " + sale.orderNo + " not stored for its receipt");
    const char *paper = kPapers[std::uniform_int_distribution<int>(0, 2)(g)];
    const bool closes = std::bernoulli_distribution(0.5)(g);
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
    reprintFromDetail();
    serverCopiesAtEndOfDay();
    serverOrderReprint();
    acceptedOrderBill();
}

void DayFixture::reprintFromDetail()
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

// What the A4 invoice says against the stored sale; empty when it agrees.
// Its amounts are the outlet's currency and figure, a whole one without
// decimals.
std::string DayFixture::invoiceAgrees(const QString &text, const Json &row) const
{
    const Outlet &o = ledger.outlet;
    if (text.contains(QLatin1String("null"), Qt::CaseInsensitive)) return "it prints \"null\"";
    const std::string no = textOf(row, "order_no");
    if (!text.contains(QString::fromStdString(no))) return "it does not carry the bill number " + no;
    const QString flat = pdftools::squeezed(text);
    const QString rs = QRegularExpression::escape(KeyConst::retriveString(QStringLiteral("currency")));
    auto shows = [&](const QString &shown, double stored) {
        const int d = decimalsIn(shown);
        return o.toMinor(shown.toDouble()) == o.toMinor(stored) &&
               (d == o.decimals || (d == 0 && o.toMinor(stored) % o.unit() == 0));
    };
    // Every figure after the label; true when one is the stored one.
    auto labelled = [&](const QString &label, double stored, QString *seen) {
        const QRegularExpression re(label + QStringLiteral("\\s+-?") + rs + QStringLiteral("(-?\\d+(?:\\.\\d+)?)"));
        bool found = false;
        for (auto it = re.globalMatch(flat); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            *seen += QStringLiteral(" '") + m.captured(0) + QStringLiteral("'");
            found |= shows(m.captured(1), stored);
        }
        return found;
    };
    QString seen;
    if (!labelled(QStringLiteral("GRAND TOTAL"), numberOf(row, "grand_total"), &seen))
        return "it prints" + (seen.isEmpty() ? std::string(" no GRAND TOTAL") : seen.toStdString()) +
               ", the stored grand total is " + textOf(row, "grand_total");
    if (row.contains("taxes") && row["taxes"].is_array())
        for (const Json &t : row["taxes"]) {
            const double v = numberOf(t, "tax_value");
            if (o.toMinor(v) == 0) continue;
            const QString rate = QString::number(numberOf(t, "tax_per"), 'f', 1);
            seen.clear();
            if (!labelled(QStringLiteral("\\(") + QRegularExpression::escape(rate) + QStringLiteral("%\\)"), v, &seen))
                return "it prints the tax at " + rate.toStdString() + " % as" + (seen.isEmpty() ? " nothing" : seen.toStdString()) +
                       ", stored " + textOf(t, "tax_value");
        }
    // Each line's row ends in its amount.
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QRegularExpression amount(rs + QStringLiteral("(-?\\d+(?:\\.\\d+)?)"));
    if (row.contains("order") && row["order"].is_array())
        for (const Json &l : row["order"]) {
            const QString name = QString::fromStdString(textOf(l, "dishname"));
            const QRegularExpression word(QStringLiteral("\\b") + QRegularExpression::escape(name) + QStringLiteral("\\b"));
            bool found = false;
            seen.clear();
            for (const QString &t : lines)
                if (t.contains(word)) {
                    seen += QStringLiteral(" '") + t.simplified() + QStringLiteral("'");
                    QString last;
                    for (auto it = amount.globalMatch(t); it.hasNext();) last = it.next().captured(1);
                    found |= shows(last, numberOf(l, "price"));
                }
            if (!found)
                return "it prints the line " + name.toStdString() + " as" + (seen.isEmpty() ? " nothing" : seen.toStdString()) +
                       ", stored amount " + textOf(l, "price");
        }
    const std::pair<const char *, double> charges[] = {{"Tip", tipOf(row)},
                                                        {"Packaging Charges", numberOf(row, "packaging_charge")},
                                                        {"Delivery Charges", numberOf(row, "delivery_charge")},
                                                        {"Service Charges", numberOf(row, "service_charge")},
                                                        {"Redeem Points", redeemedWorth(row)}};
    for (const auto &[label, v] : charges) {
        if (o.toMinor(v) == 0) continue;
        seen.clear();
        if (!labelled(QString::fromLatin1(label), v, &seen))
            return std::string("it prints the ") + label + " as" + (seen.isEmpty() ? " nothing" : seen.toStdString()) +
                   ", the sale carries " + money(v);
    }
    // The amount in words: the grand total at the outlet's decimals.
    const qsizetype from = flat.indexOf(QLatin1String("AMOUNT IN WORDS"));
    const qsizetype to = from < 0 ? -1 : flat.indexOf(QLatin1String(" ONLY"), from);
    if (to < 0) return "it carries no amount in words";
    QStringList words;
    static const QRegularExpression wordLike(QStringLiteral("^(?:[A-Z]+|\\d+/\\d+)$"));
    for (const QString &w : flat.mid(from + 15, to - from - 15).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        if (wordLike.match(w).hasMatch() && w != QLatin1String("GRAND") && w != QLatin1String("TOTAL")) words << w;
    std::string why;
    const int64_t said = wordsValue(words, o.decimals, &why);
    if (why.empty() && said != o.toMinor(numberOf(row, "grand_total")))
        why = "it reads " + std::to_string(said) + " minor units";
    if (!why.empty())
        return "its amount in words '" + words.join(QLatin1Char(' ')).toStdString() + " ONLY': " + why + ", the grand total is " +
               textOf(row, "grand_total");
    return {};
}

bool DayFixture::invoiceIsTheSale(const QByteArray &pdf, const Json &row, const std::string &what)
{
    if (pdf.isEmpty()) return fail("documents are the sale", what + " was not written"), false;
    const QString text = pdftools::text(pdf);
    if (const std::string why = invoiceAgrees(text, row); !why.empty())
        return fail("documents are the sale", what + ": " + why + "\n" + text.toStdString()), false;
    return true;
}

bool DayFixture::fullBillIsTheSale(const RecordingLauncher &launcher, const Json &row, const std::string &what)
{
    if (launcher.opened.size() != 1)
        return fail("documents are the sale", what + " went out " + std::to_string(launcher.opened.size()) + " times"), false;
    const QStringList lines = linkLines(launcher.opened[0]);
    if (const std::string why = paperAgrees(lines, row); !why.empty())
        return fail("documents are the sale", what + ": " + why + "\n    " + lines.join(QStringLiteral("\n    ")).toStdString()),
               false;
    return true;
}

// The A4 invoice and the full bill of a sale just stored, made from the
// stored sale as the success dialog makes them.
void DayFixture::sendDocuments(const Sale &sale, bool bulk)
{
    const bool invoice = docs->sentChance(0.4), bill = docs->sentChance(0.4) || bulk;
    if (!invoice && !bill) return;
    const std::optional<Json> row = storedRow(sale.orderNo);
    if (!row) return fail("documents are the sale", "sale " + sale.orderNo + " not stored for its invoice");
    auto record = std::make_shared<SendOrderPojo>(SendOrderPojo::fromJson(*row));
    if (invoice) {
        step("  the A4 invoice of " + sale.orderNo);
        const auto &make = paymentdialogs::openers().invoicePdf;
        if (!make) return fail("documents are the sale", "no A4 invoice can be made");
        const QByteArray pdf = testenv::run(make(invoiceOutlet::shop(), invoiceOutlet::logo(), record));
        if (!invoiceIsTheSale(pdf, *row, "the A4 invoice of " + sale.orderNo)) return;
    }
    if (bill) {
        const bool closes = docs->sentChance(0.5);
        step("  send the full bill of " + sale.orderNo + " through the messaging link" + (closes ? ", its screen closing meanwhile" : ""));
        FullBillSettings on;
        RecordingLauncher launcher;
        if (record->custPhone.value_or(QString()).isEmpty())
            DialogScript::push(QStringLiteral("PhoneDialog"), DialogResult(QVariant(QStringLiteral("9000000003"))));
        auto context = std::make_unique<QWidget>();
        DigitalReceiptHelper helper;
        auto job = inBackground(helper.shareOnWA(record, context.get(), QStringLiteral("p_placeorder")));
        if (closes) context.reset();
        if (!testenv::waitUntil([&] { return job->done; }, 10000))
            return fail("documents are the sale", "the full bill of " + sale.orderNo + " was not sent");
        fullBillIsTheSale(launcher, *row, "the full bill of " + sale.orderNo);
    }
}

// On some docs days, once, a line of one item as wide as a column takes (a
// line amount of eight or nine figures, a total of nine), punched by a cart
// code before the sale is paid.
void DayFixture::wideLine()
{
    if (failed() || !docs || !docs->day || docs->bulkDone || !docs->sentChance(0.35)) return;
    const Outlet &o = ledger.outlet;
    const CatalogueItem *top = nullptr;
    for (int i = 0; i < ledger.plainCount(); ++i)
        if (!top || ledger.catalogue[size_t(i)].unitWithTax(o) > top->unitWithTax(o)) top = &ledger.catalogue[size_t(i)];
    if (!top) return;
    // A line of 10000.00 (1000.000) or of 100000.00 (10000.000).
    const double wide = (o.decimals == 3 ? 1000.0 : 10000.0) * (docs->sentChance(0.5) ? 10.0 : 1.2);
    const int64_t qty = int64_t(std::ceil(wide / top->unitWithTax(o)));
    if (qty > 400) return;
    docs->bulkDone = true;
    const std::string code = std::to_string(1000 + top->id) + "@" + std::to_string(qty);
    step("cart code " + code + " (" + top->name + ", a line as wide as its column)");
    testenv::run(st().onBarcode(QString::fromStdString(code)));
    ledger.cart().add(top->id, qty);
    checkCart("cart code");
}

// The A4 invoice and the full bill made on the order detail screen, from
// the server's copy, held to the stored sale.
void DayFixture::serverCopiesAtEndOfDay()
{
    if (failed() || !docs || !docs->day || outletSwitched || ledger.sales.empty() || !docs->sentChance(0.6)) return;
    const std::string no = ledger.sales[size_t(docs->sent() % ledger.sales.size())].orderNo;
    std::string id;
    for (auto &[oid, h] : outlet.held)
        if (textOf(h.detail, "order_no") == no) id = oid;
    const std::optional<Json> row = storedRow(no);
    if (id.empty() || !row) return;
    const bool invoice = docs->sentChance(0.7), bill = docs->sentChance(0.7);
    if (!invoice && !bill) return;
    step(std::string("the order detail of ") + no + " makes" + (invoice ? " its A4 invoice" : "") + (invoice && bill ? " and" : "") +
         (bill ? " its full bill" : ""));
    QWidget window;
    std::unique_ptr<OrderDetailScreen> d =
        openOrderDetail(window, id, [this](const std::string &m) { fail("documents are the sale", m); });
    if (failed()) return;
    if (invoice) {
        RecordingPdfOutput pdfs;
        testenv::run(d->btnClick(QStringLiteral("localPdfInvoice")));
        if (pdfs.shared.size() != 1)
            return fail("documents are the sale", "the order detail's A4 invoice of " + no + " was handed on " +
                                                      std::to_string(pdfs.shared.size()) + " times");
        if (!invoiceIsTheSale(pdfs.shared[0].pdf, *row, "the order detail's A4 invoice of " + no)) return;
    }
    if (bill) {
        FullBillSettings on;
        RecordingLauncher launcher;
        if (d->order()->custPhone.value_or(QString()).isEmpty())
            DialogScript::push(QStringLiteral("PhoneDialog"), DialogResult(QVariant(QStringLiteral("9000000003"))));
        testenv::run(d->btnClick(QStringLiteral("whatsApp")));
        fullBillIsTheSale(launcher, *row, "the order detail's full bill of " + no);
    }
}

namespace {

// The outlet server's answers for one step's orders, before the day's own;
// the day's put back when the step ends.
struct ServerAnswers {
    using Handler = std::function<std::optional<OrderBookServer::Reply>(const FakeOutletServer::Request &)>;
    // Answers a request, or nullopt for the day's answer; it may ask the day's first.
    using Mine = std::function<std::optional<OrderBookServer::Reply>(const FakeOutletServer::Request &, const Handler &)>;
    OrderBookServer &server;
    Handler saved;
    ServerAnswers(OrderBookServer &s, Mine mine) : server(s), saved(s.other)
    {
        server.other = [mine = std::move(mine), prev = saved](const FakeOutletServer::Request &r) -> std::optional<OrderBookServer::Reply> {
            if (std::optional<OrderBookServer::Reply> a = mine(r, prev)) return a;
            return prev ? prev(r) : std::nullopt;
        };
    }
    ~ServerAnswers() { server.other = saved; }
};

// The settings a step switches, put back when it ends.
struct SettingsKept {
    std::vector<std::pair<QString, QString>> was;
    explicit SettingsKept(std::initializer_list<const char *> keys)
    {
        for (const char *k : keys) was.emplace_back(QString::fromLatin1(k), KeyConst::retriveString(QString::fromLatin1(k)));
    }
    ~SettingsKept()
    {
        for (const auto &[k, v] : was) KeyConst::saveString(k, v);
    }
};

// The order id a status request names, on any of its roads.
std::string orderIdOf(const FakeOutletServer::Request &r)
{
    for (const char *k : {"order_id", "orderid"})
        if (const QString v = r.field(QString::fromLatin1(k)); !v.isEmpty()) return v.toStdString();
    return {};
}

} // namespace

// The receipt job holds at the printer, the clock stopped, until the screen
// that asked has closed: it lays its figures out only after its first wait.
// True once the printer has the job's connection; the clock runs again
// whatever happened.
static bool reachesPrinter(ManualClock &clock, const TcpCapture &printer, const Running &job, std::unique_ptr<QWidget> *closing)
{
    clock.setAutoAdvance(false);
    const bool reached = testenv::waitUntil([&] { return printer.connectionCount() > 0 || job.done; }, 10000) &&
                         printer.connectionCount() > 0;
    if (closing) closing->reset();
    clock.setAutoAdvance(true);
    // The delays asked meanwhile, fired in their order.
    std::chrono::milliseconds step(300);
    for (int i = 0; i < 40 && clock.pendingDelays() > 0; ++i, step *= 2) clock.advance(step);
    return reached;
}

// A sale of the day reprinted from the server order detail of the delivery
// and online order lists, which reads the server's copy (which may leave the
// service charge out or send it as null), and its A4 invoice made there.
void DayFixture::serverOrderReprint()
{
    if (failed() || !docs || !docs->ordersDay || outletSwitched || ledger.sales.empty() || !docs->ordersChance(0.7)) return;
    const std::string no = ledger.sales[size_t(docs->ordersPick(int(ledger.sales.size())))].orderNo;
    std::string id;
    for (auto &[oid, h] : outlet.held)
        if (textOf(h.detail, "order_no") == no) id = oid;
    const std::optional<Json> row = storedRow(no);
    if (id.empty() || !row) return;
    Json served = outlet.held[id].detail;
    served["success"] = 1;
    const int noCharge = ledger.outlet.toMinor(numberOf(served, "service_charge")) == 0 ? docs->ordersPick(3) : 0;
    if (noCharge == 1) served.erase("service_charge");
    if (noCharge == 2) served["service_charge"] = nullptr;
    const char *paper = kPapers[docs->ordersPick(3)];
    const bool closes = docs->ordersChance(0.5), invoice = docs->ordersChance(0.5);
    step("reprint " + no + " from the server order detail on " + paper + (invoice ? " with its A4 invoice" : "") +
         (noCharge == 1 ? ", the server holding no service charge" : noCharge == 2 ? ", the server's service charge null" : "") +
         (closes ? ", the screen closing meanwhile" : ""));
    ServerAnswers answers(outlet, [id, served](const FakeOutletServer::Request &r, const ServerAnswers::Handler &)
                                      -> std::optional<OrderBookServer::Reply> {
        if (r.endpoint == QLatin1String("get_delivery_order_details") && orderIdOf(r) == id) return OrderBookServer::Reply::json(served);
        return std::nullopt;
    });
    TcpCapture printer;
    usePrinter(printer, paper);
    auto d = std::make_unique<DeliveryDetailScreen>(Order_DetailPojo::fromJson(served), [] {});
    d->resize(1280, 800);
    d->show();
    DeliveryDetailScreen *raw = d.get();
    if (!testenv::waitUntil([&] { return raw->reply().has_value() && raw->helper() != nullptr; })) {
        KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
        return fail("documents are the sale", "the server order detail of " + no + " did not open");
    }
    if (invoice) {
        RecordingPdfOutput pdfs;
        testenv::run(raw->btnClick(QStringLiteral("localPdfInvoice")));
        if (pdfs.shared.size() != 1) {
            KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
            return fail("documents are the sale", "the server order detail's A4 invoice of " + no + " was handed on " +
                                                      std::to_string(pdfs.shared.size()) + " times");
        }
        if (!invoiceIsTheSale(pdfs.shared[0].pdf, *row, "the server order detail's A4 invoice of " + no)) {
            KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
            return;
        }
    }
    auto job = inBackground(raw->btnClick(QStringLiteral("print")));
    if (closes) d.reset();
    const bool ended = testenv::waitUntil([&] { return job->done && printer.closedCount() >= 1; }, 10000);
    KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
    if (!ended || printer.connectionCount() == 0)
        return fail("documents are the sale", "the reprint of " + no + " from the server order detail on " + paper + " was not printed");
    const QStringList lines = textLines(printer.bytesOf(0));
    if (const std::string why = paperAgrees(lines, *row); !why.empty())
        return fail("documents are the sale", "the reprint of " + no + " from the server order detail on " + paper + ": " + why +
                                                  "\n    " + lines.join(QStringLiteral("\n    ")).toStdString());
}

// An online or delivery order of the catalogue's items, with a tip and the
// delivery, packaging and service charges now and then, accepted on its
// detail screen or by the auto-accept queue, each printing its bill on the
// accept: the bill is held to the order as accepted, under the number the
// accept gave it.
void DayFixture::acceptedOrderBill()
{
    if (failed() || !docs || !docs->ordersDay || outletSwitched || ledger.plainCount() == 0 || !docs->ordersChance(0.7)) return;
    const Outlet &o = ledger.outlet;
    const std::string id = std::to_string(6101 + docs->acceptedIds++);
    const bool delivery = docs->ordersChance(0.35);
    const bool queue = !delivery && docs->ordersChance(0.5);
    const bool closes = docs->ordersChance(0.5);
    const char *paper = kPapers[docs->ordersPick(3)];
    auto fig = [&](Minor m) { return QString::number(o.toMajor(m), 'f', o.decimals).toStdString(); };

    // Its lines, their tax in their price, and the tax of each rate.
    Json lines = Json::array(), rowLines = Json::array(), taxes = Json::array();
    std::map<double, Minor> byRate;
    Minor sub = 0;
    const int n = 1 + docs->ordersPick(3);
    for (int i = 0; i < n; ++i) {
        const CatalogueItem &c = ledger.catalogue[size_t(docs->ordersPick(ledger.plainCount()))];
        const int qty = 1 + docs->ordersPick(3);
        const Minor unit = o.toMinor(c.unitWithTax(o)), price = unit * qty;
        const Minor tax = Minor(std::llround(double(price) * c.rate / (100.0 + c.rate)));
        const std::string rate = QString::number(c.rate).toStdString();
        lines.push_back(Json{{"orderdetailid", "A" + id + "-" + std::to_string(i + 1)}, {"dishid", std::to_string(c.id)},
                             {"dishname", c.name}, {"quantity", std::to_string(qty)}, {"priceperdish", fig(unit)},
                             {"price", fig(price)}, {"discount", "0"},
                             {"taxes_data", Json::array({Json{{"tax_name", "GST"}, {"tax_per", rate}, {"tax_value", fig(tax)}}})},
                             {"status", "2"}});
        rowLines.push_back(Json{{"dishname", c.name}, {"price", fig(price)}});
        byRate[c.rate] += tax;
        sub += price;
    }
    for (const auto &[rate, v] : byRate)
        taxes.push_back(Json{{"tax_name", "GST"}, {"tax_per", QString::number(rate).toStdString()}, {"tax_value", fig(v)}});
    auto charge = [&] { return docs->ordersChance(0.6) ? Minor(1 + docs->ordersPick(int(40 * o.unit()))) : Minor(0); };
    const Minor tip = charge(), deliveryCharge = charge(), packaging = charge(), service = charge();
    const Minor grand = sub + tip + deliveryCharge + packaging + service;
    Json order{{"success", 1},
               {"order_id", id},
               {"order_no", ""},
               {"token", ""},
               {"order_type", delivery ? "delivery" : "customer_app"},
               {"platform_type", delivery ? "pos" : "app"},
               {"status", "6"},
               {"cust_name", "Online Customer"},
               {"cust_phone", "9000000004"},
               {"total_amt", fig(sub)},
               {"discount", "0"},
               {"grand_total", fig(grand)},
               {"order_details", lines},
               {"taxes_data", taxes}};
    if (tip) order["tip"] = Json{{"tip_amount", fig(tip)}}.dump();
    // A charge the order has none of is left out or sent as nothing.
    const std::pair<const char *, Minor> charges[] = {
        {"delivery_charge", deliveryCharge}, {"packaging_charge", packaging}, {"service_charge", service}};
    for (const auto &[k, v] : charges) {
        if (v) order[k] = fig(v);
        else if (const int none = docs->ordersPick(3); none == 1) order[k] = "0";
        else if (none == 2) order[k] = nullptr;
    }
    step(std::string(delivery ? "delivery" : "online") + " order " + id + " of " + std::to_string(n) + " lines, total " + fig(grand) +
         (tip ? ", tip " + fig(tip) : "") + (deliveryCharge ? ", delivery " + fig(deliveryCharge) : "") +
         (packaging ? ", packaging " + fig(packaging) : "") + (service ? ", service " + fig(service) : "") +
         (queue ? ", accepted by the auto-accept queue" : ", accepted on its detail screen") + ", its bill printed on " + paper +
         (closes ? (queue ? ", the online orders' screen closing meanwhile" : ", the screen closing meanwhile") : ""));

    // The server holds it as new until the accept, then as accepted under the accept's number.
    struct Book {
        Json order;
        int accepts = 0;
    };
    auto book = std::make_shared<Book>(Book{order, 0});
    ServerAnswers answers(outlet, [id, book](const FakeOutletServer::Request &r, const ServerAnswers::Handler &prev)
                                      -> std::optional<OrderBookServer::Reply> {
        if (orderIdOf(r) != id) return std::nullopt;
        if (r.endpoint == QLatin1String("get_delivery_order_details")) return OrderBookServer::Reply::json(book->order);
        ++book->accepts;
        book->order["status"] = "1";
        for (const char *k : {"order_no", "token"})
            if (const QString v = r.field(QString::fromLatin1(k)); !v.isEmpty()) book->order[k] = v.toStdString();
        // The day's book of online accepts hears of it too (each number given once).
        if (r.endpoint == QLatin1String("outlet_online_order_update_status") && prev)
            if (std::optional<OrderBookServer::Reply> a = prev(r)) return a;
        return OrderBookServer::Reply::json(Json{{"success", 1}, {"status", 200}, {"message", "ok"}});
    });
    SettingsKept kept{"auto_accept", "auto_print", "auto_print_bill", "delivery_order_print_bill"};
    TcpCapture printer;
    usePrinter(printer, paper);
    std::unique_ptr<QWidget> owner;
    std::shared_ptr<Running> job;
    if (!queue) {
        KeyConst::saveVal(QStringLiteral("delivery_order_print_bill"), true);
        auto d = std::make_unique<DeliveryDetailScreen>(Order_DetailPojo::fromJson(order), [] {});
        d->resize(1280, 800);
        d->show();
        DeliveryDetailScreen *raw = d.get();
        if (!testenv::waitUntil([&] { return raw->reply().has_value() && raw->helper() != nullptr; })) {
            KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
            return fail("documents are the sale", "the detail of order " + id + " did not open");
        }
        job = inBackground(raw->btnClick(QStringLiteral("accept_order")));
        owner = std::move(d);
    } else {
        KeyConst::saveVal(QStringLiteral("auto_accept"), true);
        KeyConst::saveVal(QStringLiteral("auto_print"), true);
        KeyConst::saveVal(QStringLiteral("auto_print_bill"), true);
        owner = std::make_unique<QWidget>();
        auto notify = std::make_shared<NotifyOrderHelper>(owner.get());
        job = inBackground([](std::shared_ptr<NotifyOrderHelper> q, QString oid) -> QCoro::Task<void> {
            q->storeValue(oid);
            for (int pass = 0; pass < 500 && (q->processing() || NotifyOrderHelper::queuedIds().contains(oid)); ++pass) {
                co_await QCoro::sleepFor(std::chrono::milliseconds(10));
                if (!q->processing() && NotifyOrderHelper::queuedIds().contains(oid)) co_await q->processData();
            }
            q->removeValue(oid);
        }(notify, QString::fromStdString(id)));
    }
    const bool reached = reachesPrinter(clock, printer, *job, closes ? &owner : nullptr);
    const bool ended = testenv::waitUntil([&] { return job->done && (!reached || printer.closedCount() >= 1); }, 10000);
    KeyConst::saveString(QStringLiteral("cash_printer_info"), QString());
    owner.reset();
    const std::string what = std::string("the bill of ") + (delivery ? "delivery" : "online") + " order " + id + " printed on its accept on " + paper;
    if (book->accepts != 1)
        return fail("documents are the sale", "order " + id + "'s accept reached the server " + std::to_string(book->accepts) + " times");
    const std::string no = textOf(book->order, "order_no");
    if (no.empty()) return fail("documents are the sale", "order " + id + " was accepted under no bill number");
    if (!reached || !ended) return fail("documents are the sale", what + " was not printed");
    Json row{{"order_no", no}, {"grand_total", fig(grand)}, {"taxes", taxes}, {"order", rowLines}};
    if (order.contains("tip")) row["tip"] = order["tip"];
    for (const auto &[k, v] : charges) row[k] = fig(v);
    const QStringList paperLines = textLines(printer.bytesOf(0));
    if (const std::string why = paperAgrees(paperLines, row); !why.empty())
        return fail("documents are the sale", what + ": " + why + "\n    " + paperLines.join(QStringLiteral("\n    ")).toStdString());
}

} // namespace scen
