// The demo shop's answers to the sales that leave the till by another road
// than the ordinary upload: delivery orders (new and updated), free-of-charge
// orders over the day's limit and B2B sales with their e-invoice, each kept
// with the orders once; the invoice pages of a sale; the GST buyers the
// IGST and B2B sale looks up; and the password and e-mail requests, which
// the demo refuses with the reason, as it changes no password and sends no
// e-mail.

#include "demo_areas.h"
#include "demo_shop.h"

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;
using Request = FakeOutletServer::Request;

// One entry of the fixed GST directory. The members point at string literals, so nothing needs
// freeing.
struct Buyer {
    // Must be written in capitals, because the lookup turns the typed number into capitals before
    // comparing.
    const char *gstNo;
    const char *legalName;
    const char *tradeName;
    const char *state; // one of the demo's states
    const char *address;
};

// The registered businesses the demo's GST search finds.
const Buyer kBuyers[] = {
    {"29AABCB1234K1Z5", "Bengaluru Office Supplies Private Limited", "BOS Stationers", "Karnataka",
     "14, MG Road, Bengaluru, Karnataka 560001"},
    {"32AAECK5678L1Z3", "Kochi Spice Traders", "Kochi Spice Traders", "Kerala",
     "22, Marine Drive, Kochi, Kerala 682031"},
    {"33AADCC9012M1Z1", "Chennai Hotel Supplies LLP", "CHS Hotel Supplies", "Tamil Nadu",
     "5, Anna Salai, Chennai, Tamil Nadu 600002"},
};

// Gives a field as text: strings as they are, other values in their JSON spelling, and an empty
// string for null or a missing key. On a value that is no object find() returns end(), so that
// case is empty too.
std::string text(const Json &o, const char *k)
{
    const auto it = o.find(k);
    if (it == o.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Local time, used as the moment at which an updated delivery order is stored.
QString now() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// The invoice pages handed out while the outlet runs, by number.
std::map<int, QByteArray> &invoices()
{
    // Lives as long as the process and is not written anywhere, so the addresses given out stop
    // working after a restart.
    static std::map<int, QByteArray> pages;
    return pages;
}

// Order text goes into HTML, so a name such as "Tom & Co <1>" has to be shown as text and not read
// as markup.
QString esc(const std::string &s) { return QString::fromStdString(s).toHtmlEscaped(); }

// Renders one order as a complete page. The order must be a JSON object, as value() throws on
// anything else; missing fields simply leave their place blank.
QByteArray invoicePage(const Json &order, bool eInvoice)
{
    QString rows;
    const Json lines = order.value("order", Json::array());
    // An "order" field that is not a list is treated as an empty one, giving a page with the
    // table's heading and no rows.
    for (const Json &l : lines.is_array() ? lines : Json::array()) {
        std::string name = text(l, "dishname");
        // Order lines spell the item's name in two ways; dishname is preferred and dish_name is
        // the fallback.
        if (name.empty()) name = text(l, "dish_name");
        // All values go into one arg() call, which fills the places in a single pass. With chained
        // calls, a dish name containing "%2" would be taken for a placeholder.
        rows += QStringLiteral("<tr><td>%1</td><td class=n>%2</td><td class=n>%3</td></tr>")
                    .arg(esc(name), esc(text(l, "quantity")), esc(text(l, "price")));
    }
    // The GSTIN part is added only when the order names a tax id, so an ordinary customer's line
    // does not end in an empty label.
    const std::string buyerTax = text(order, "cust_tax_id");
    // %1 appears twice, in the title and in the bill line, and one argument fills both. The
    // finished rows go in as %6 and must not be escaped again, since they are already markup whose
    // texts were escaped one by one.
    QString page = QStringLiteral(
                       "<!doctype html><html><head><meta charset=utf-8><title>Invoice %1</title><style>"
                       "body{font-family:sans-serif;max-width:640px;margin:2em auto}td,th{padding:4px 8px;text-align:left}"
                       ".n{text-align:right}table{border-collapse:collapse;width:100%}tr{border-bottom:1px solid #ddd}"
                       "</style></head><body><h1>Demo Mart</h1><p>Outlet 101, Demo Retail</p><h2>%2</h2>"
                       "<p>Bill %1, %3</p><p>Customer: %4%5</p>"
                       "<table><tr><th>Item</th><th class=n>Qty</th><th class=n>Amount</th></tr>%6</table>"
                       "<p><b>Total: Rs %7</b></p><p>%8</p></body></html>")
                       .arg(esc(text(order, "order_no")), eInvoice ? QStringLiteral("Tax invoice (B2B)") : QStringLiteral("Tax invoice"),
                            esc(text(order, "order_time")), esc(text(order, "cust_name")),
                            buyerTax.empty() ? QString() : QStringLiteral(", GSTIN ") + esc(buyerTax), rows,
                            esc(text(order, "grand_total")),
                            eInvoice ? QStringLiteral("Demo invoice: not registered on the e-invoice portal, so it has no IRN.")
                                     : QStringLiteral("Demo invoice."));
    return page.toUtf8();
}

// Keeps the page and yields its address.
std::string invoiceUrl(DemoShop &shop, const Json &order, bool eInvoice)
{
    // Pages are added and not removed, so size + 1 is a free number: the first page is 1, the next
    // 2. Removing pages would make this hand out numbers still in use.
    const int number = int(invoices().size()) + 1;
    invoices()[number] = invoicePage(order, eInvoice);
    // The path is the "demo/invoice" endpoint answered further down, and its no parameter is the
    // key just stored. It is appended without a slash, so baseUrl() has to end in one.
    return (shop.baseUrl() + QStringLiteral("demo/invoice?no=%1").arg(number)).toStdString();
}

// The reply for a request the demo turns down: success is 0 and the reason travels in the message
// for the till to show.
Json refused(const char *message) { return Json{{"success", 0}, {"message", message}}; }

// Shared by delivery and free-of-charge orders. The order_no sent back is the number the order was
// kept under.
Json placed(const DemoShop::Kept &k, const char *message)
{
    return Json{{"success", 1}, {"status", 200}, {"message", message}, {"order_no", k.number}};
}

// An update of a delivery order takes the place of the held one; one the
// demo does not hold (its own sample orders) is kept as it comes.
Reply updateDelivery(DemoShop &shop, const Request &req)
{
    // Parsing with exceptions switched off turns unreadable text into a discarded value. That is
    // no object either, so the one check below covers broken JSON as well as valid JSON of the
    // wrong kind.
    const Json order = Json::parse(req.body.toStdString(), nullptr, false);
    if (!order.is_object())
        return Reply::json(Json{{"success", 0}, {"status", 400}, {"message", "The order is not a JSON object."}});
    // Guards the storing: an exception from the order book becomes a reply with status 500 and a
    // line on stderr instead of leaving the handler.
    try {
        int number = 0;
        // Both names are searched because an update that finds no held order is itself stored as
        // "delivery_update_order". A second update of that order can then replace the first
        // instead of adding another entry.
        if (const std::optional<int> held = shop.orders().findNumber({"delivery_order_add", "delivery_update_order"}, order)) {
            number = *held;
            // The held number is reused, so the reply carries the same order_no as the order that
            // was replaced.
            shop.orders().replace(number, order, now());
        } else {
            number = shop.orders().add(order, now(), "delivery_update_order");
        }
        std::fprintf(stderr, "demo outlet: delivery order %d updated\n", number);
        return Reply::json(Json{{"success", 1}, {"status", 200}, {"message", "Order updated"}, {"order_no", number}});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "demo outlet: %s\n", e.what());
        return Reply::json(Json{{"success", 0}, {"status", 500}, {"message", "The order could not be stored."}});
    }
}

// Compares the endpoint with each road in turn and returns an empty result for one it does not
// know. Sales go through shop.keepSale(), and the function passed along only shapes the reply from
// what was kept.
std::optional<Reply> answerSaleRoads(DemoShop &shop, const Request &req)
{
    const QString &e = req.endpoint;
    // Refers to req instead of copying it, which is fine as it is used only during this call.
    auto field = [&req](const char *k) { return demoField(req, QString::fromLatin1(k)); };

    if (e == QLatin1String("delivery_order_add"))
        return shop.keepSale(req, "delivery_order_add", false,
                             [](const DemoShop::Kept &k) { return placed(k, "Delivery order placed"); });
    if (e == QLatin1String("delivery_update_order")) return updateDelivery(shop, req);
    if (e == QLatin1String("foc_order_add"))
        return shop.keepSale(req, "foc_order_add", false,
                             [](const DemoShop::Kept &k) { return placed(k, "FOC order placed"); });
    // Here the reply needs more than a number: the invoice page is made from the kept order, and
    // the function captures shop because the page's address starts with its base address.
    if (e == QLatin1String("generate_einvoice_using_order_json"))
        return shop.keepSale(req, "generate_einvoice_using_order_json", false, [&shop](const DemoShop::Kept &k) {
            return Json{{"success", 1}, {"message", "Invoice generated"}, {"order_no", k.number},
                        {"file_url", invoiceUrl(shop, k.order, true)}};
        });
    // Only draws a page. The order itself is not kept, and so the reply has no order_no.
    if (e == QLatin1String("generate_invoice_pdf_using_order_json")) {
        const Json order = Json::parse(req.body.toStdString(), nullptr, false);
        if (!order.is_object()) return Reply::json(refused("The order is not a JSON object."));
        return Reply::json(Json{{"success", 1}, {"message", "Invoice generated"}, {"file_url", invoiceUrl(shop, order, false)}});
    }
    if (e == QLatin1String("demo/invoice")) {
        // A missing or unreadable number reads as 0. Pages are numbered from 1, so this ends in
        // the 404 page just like a number from before a restart.
        const auto it = invoices().find(std::atoi(field("no").c_str()));
        if (it == invoices().end())
            return Reply::raw("<!doctype html><p>This invoice is no longer held: the demo outlet keeps invoice pages "
                              "while it runs.</p>",
                              404, "text/html; charset=utf-8");
        return Reply::raw(it->second, 200, "text/html; charset=utf-8");
    }

    if (e == QLatin1String("fetch_gst_details")) {
        // Spaces around the number and small letters are forgiven, but the rest has to match in
        // full; a part of a number finds nothing.
        const QString number = QString::fromStdString(field("gst_no")).trimmed().toUpper();
        for (const Buyer &b : kBuyers)
            if (number == QLatin1String(b.gstNo))
                return Reply::json(Json{{"success", 1}, {"message", ""}, {"gst_no", b.gstNo},
                                        {"legal_name", b.legalName}, {"trade_name", b.tradeName},
                                        {"place_of_supply", b.state}, {"address", b.address},
                                        {"gst_status", "Active"}});
        return Reply::json(refused("No business is registered under this GST number. The demo knows "
                                   "29AABCB1234K1Z5, 32AAECK5678L1Z3 and 33AADCC9012M1Z1."));
    }

    // The demo's sign-ins stay as shown: owner / demo, asha with PIN 1234.
    if (e == QLatin1String("outlet_forgot_pwd"))
        return Reply::json(refused("The demo outlet sends no e-mails. Its password is demo (owner: owner / demo)."));
    // Both paths refuse and no password is changed. The check only picks the message, so that a
    // wrong current password gets the answer a real outlet would give.
    if (e == QLatin1String("outlet_change_pwd")) {
        if (field("current_password") != "demo") return Reply::json(refused("The current password is not right."));
        return Reply::json(refused("The demo shop's password stays demo: the demo does not change passwords."));
    }
    // Works as the outlet password does, but compares with the shared staff PIN, so the check
    // follows that constant if it changes.
    if (e == QLatin1String("cashier_change_pwd")) {
        if (field("current_password") != DemoShop::kStaffPin) return Reply::json(refused("The current PIN is not right."));
        return Reply::json(refused("asha's PIN stays 1234: the demo does not change PINs."));
    }
    if (e == QLatin1String("send_mail_query"))
        return Reply::json(refused("The demo outlet sends no e-mails, so your query was not sent."));
    return std::nullopt;
}

// Registers under its own name during static initialization, with the handler above as the
// function to call.
const DemoArea area("saleroads", &answerSaleRoads);

} // namespace
