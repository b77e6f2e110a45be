// Wallets, membership cards and service packages of the demo shop: the paged
// customer list with its list types, the wallet customer searches (by id,
// by phone or card, the food court's), card balances, top-ups, refunds,
// corrections and deletions with their ledger, the ledger as a PDF file,
// card issue and edit, the wallet-credit switch and the packages of a
// customer. Two regulars hold cards: Ravi Kumar (DM1001, 1,100 after this
// month's top-ups and purchases) and Priya Sharma (DM1002, 40, allowed
// wallet credit).
#include "demo_areas.h"
#include "demo_customers.h"
#include "demo_shop.h"
#include "demo_wallets.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;
using Reply = FakeOutletServer::Reply;

// Customers on one page of the list: page 2 starts at index 5.
constexpr int kPageSize = 5;

std::string field(const FakeOutletServer::Request &req, const char *key)
{
    return demoField(req, QString::fromLatin1(key));
}

// Amounts in paise.
int64_t paise(const std::string &text)
{
    // Text that is not a number gives 0, which the top-up, refund and correction handlers then
    // refuse as not above 0.
    bool ok = false;
    const double v = QString::fromStdString(text).trimmed().toDouble(&ok);
    // Rounds instead of cutting off: 19.99 * 100 is slightly below 1999 as a double, and a plain
    // cast would lose a paisa.
    return ok ? std::llround(v * 100) : 0;
}
// Always two decimals, so 110000 becomes "1100.00", the form in which balances are stored and
// sent.
std::string amountText(int64_t p) { return QString::number(double(p) / 100, 'f', 2).toStdString(); }

// The fixed layout matters: the first ten characters are the day, and days in this form sort
// correctly as plain text.
std::string stamp(const QDateTime &t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(); }

// One line of the ledger. The amount stays positive and the type gives its direction. An entry
// with an order number belongs to a purchase and can be neither changed nor deleted. addEntry
// fills the fields by position, so their order here must match it.
struct Entry {
    int id;
    int cardId;
    std::string type; // "credit" or "debit"
    int64_t amount;
    std::string time;
    std::string paymentMode;
    std::string paymentModeText;
    std::string orderNo;
    std::string comment;
    bool byTill = false; // a top-up or refund the till made (not the sample ledger)
};

// The ledger shared by all cards, with the counters for new ids. Cards start at 3 because the two
// sample cards take 1 and 2. The counters only go up, so the id of a deleted entry is not given
// out again.
struct Wallets {
    int nextCard = 3;
    int nextEntry = 1;
    std::vector<Entry> entries;
};

Wallets &wallets()
{
    // Built on first use, because seeding already runs while the program's static objects are
    // being set up.
    static Wallets w;
    return w;
}

// Points into the shared customer list, not at a copy, so a write through it changes the customer
// for every later request. Null when no customer has the id.
Json *customerById(const std::string &id)
{
    for (Json &c : demoCustomers::list())
        if (c.value("id", std::string()) == id) return &c;
    return nullptr;
}

// Builds a card as the till receives it, with ids as text. The zero balance is only a start:
// replay() writes the real one from the ledger.
Json card(int id, int customerId, const char *number, const char *issued, const char *expires)
{
    return Json{{"id", std::to_string(id)},   {"customer_id", std::to_string(customerId)},
                {"outlet_id", "101"},          {"card_number", number},
                {"card_issue_date", issued},   {"card_expiry_date", expires},
                {"created_at", std::string(issued) + " 10:00:00"},
                {"updated_at", std::string(issued) + " 10:00:00"},
                {"current_balance", "0.00"}};
}

// The balances follow from the ledger, replayed in order.
void replay()
{
    std::map<int, int64_t> balance;
    // For the first sample card this runs 1000.00 - 345.50 + 500.00 - 149.50 + 95.00 and ends at
    // 1100.00.
    for (const Entry &e : wallets().entries) balance[e.cardId] += e.type == "credit" ? e.amount : -e.amount;
    for (Json &c : demoCustomers::list()) {
        if (!c.contains("card_data")) continue;
        // A card without entries gets 0 from the map, so its balance is reset to "0.00". Card ids
        // must be numeric text here.
        for (Json &k : c["card_data"]) k["current_balance"] = amountText(balance[std::stoi(k.value("id", std::string("0")))]);
    }
}

// Only appends the entry. Stored balances stay as they were until the caller runs replay(), so
// several entries can be added before one pass.
void addEntry(int cardId, const std::string &type, int64_t amount, const QDateTime &when, const std::string &mode,
              const std::string &modeText, const std::string &orderNo = {})
{
    Wallets &w = wallets();
    w.entries.push_back({w.nextEntry++, cardId, type, amount, stamp(when), mode, modeText, orderNo, ""});
}

// The regulars' cards and a month of their ledger, made once.
void seed()
{
    static bool done = false;
    if (done) return;
    // Set before the work starts, so a second call returns at once and cannot add the sample
    // entries twice.
    done = true;
    if (Json *ravi = customerById("1")) {
        (*ravi)["card_data"] = Json::array({card(1, 1, "DM1001", "2026-01-05", "2027-01-04")});
        (*ravi)["wallet_credit_customer"] = "disable";
    }
    if (Json *priya = customerById("2")) {
        (*priya)["card_data"] = Json::array({card(2, 2, "DM1002", "2025-06-01", "2027-05-31")});
        (*priya)["wallet_credit_customer"] = "enable";
    }
    // These two dues give the "due_partial_payment" list something to show.
    if (Json *anil = customerById("3")) anil->operator[]("due_amt") = "350.00";
    if (Json *sunita = customerById("4")) sunita->operator[]("due_amt") = "120.50";
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime startOfMonth(QDate(now.date().year(), now.date().month(), 1), QTime(9, 30));
    // Takes a day counted from 0 and a clock time. The month's start is already at 09:30, so those
    // 34200 seconds are taken off again: at(2, 18, 42) is the 3rd at 18:42.
    auto at = [&](int day, int h, int m) {
        const QDateTime t = startOfMonth.addDays(day).addSecs(h * 3600 + m * 60 - 9 * 3600 - 1800);
        // Early in the month some sample times still lie ahead; they are moved to an hour ago so
        // that the ledger has no future entries.
        return t > now ? now.addSecs(-3600) : t;
    };
    // Top-ups carry no order number and purchases do, which is what later locks the purchases
    // against changes. Entries must be added in the order they should be replayed.
    addEntry(1, "credit", 100000, at(0, 10, 15), "1", "Cash");
    addEntry(1, "debit", 34550, at(2, 18, 42), "-6", "Demo Wallet", "1042");
    addEntry(1, "credit", 50000, at(4, 11, 5), "3", "UPI");
    addEntry(1, "debit", 14950, at(5, 14, 7), "-6", "Demo Wallet", "1057");
    addEntry(1, "credit", 9500, at(6, 16, 20), "1", "Cash");
    addEntry(2, "credit", 20000, at(1, 12, 0), "2", "Card");
    addEntry(2, "debit", 16000, at(3, 19, 30), "-6", "Demo Wallet", "1049");
    // Without this pass both sample cards would still show "0.00".
    replay();
}

// The order of the tests matters: a const object may only be indexed by a key that exists, so the
// presence check comes first.
bool hasCards(const Json &c) { return c.contains("card_data") && c["card_data"].is_array() && !c["card_data"].empty(); }

// Lowercase text for comparing. A missing member or one that is not text gives an empty string, so
// searches must rule out empty input themselves.
QString lower(const Json &c, const char *key)
{
    const auto it = c.find(key);
    return it != c.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()).toLower() : QString();
}

Json customerList(const FakeOutletServer::Request &req)
{
    // Missing or non-numeric page numbers read as 0 and are raised to page 1, which also keeps the
    // start index below from going negative.
    const int page = std::max(1, std::atoi(field(req, "page_no").c_str()));
    const std::string type = field(req, "type");
    Json matching = Json::array();
    // Filters before cutting into pages, so each page but the last is full. A type other than the
    // two tested here lists everyone.
    for (const Json &c : demoCustomers::list()) {
        if (type == "wallet_customers" && !hasCards(c)) continue;
        if (type == "due_partial_payment" && paise(c.value("due_amt", std::string())) <= 0) continue;
        matching.push_back(c);
    }
    Json out = Json::array();
    // Page 2 covers indexes 5 to 9. A page past the end gives an empty list, not an error.
    for (size_t i = size_t((page - 1) * kPageSize); i < matching.size() && out.size() < size_t(kPageSize); ++i)
        out.push_back(matching[i]);
    return out;
}

// Compares the whole card number, not a part of it. The text must already be in lower case, as
// both callers make it.
bool cardMatches(const Json &c, const QString &text)
{
    if (!hasCards(c)) return false;
    for (const Json &k : c["card_data"])
        if (lower(k, "card_number") == text) return true;
    return false;
}

Json walletSearch(const FakeOutletServer::Request &req)
{
    const std::string id = field(req, "customer_id");
    const QString text = QString::fromStdString(field(req, "search_str")).trimmed().toLower();
    Json out = Json::array();
    for (const Json &c : demoCustomers::list()) {
        // A customer id takes precedence: when one is sent, the search text is ignored.
        if (!id.empty()) {
            if (c.value("id", std::string()) == id) out.push_back(c);
            continue;
        }
        // Every string contains the empty one, so without this check an empty search would return
        // all customers.
        if (text.isEmpty()) continue;
        // Phone and name match on any part, a card only on its full number.
        if (lower(c, "phone_no").contains(text) || lower(c, "name").contains(text) || cardMatches(c, text))
            out.push_back(c);
    }
    return out;
}

Json phoneOrCard(const FakeOutletServer::Request &req)
{
    const QString text = QString::fromStdString(field(req, "search_str")).trimmed().toLower();
    Json out = Json::array();
    // A customer without a phone reads as empty text and would equal an empty search, so that case
    // ends here.
    if (text.isEmpty()) return out;
    // Stricter than the wallet search: only card holders count, and the phone or card number must
    // match in full.
    for (const Json &c : demoCustomers::list())
        if (hasCards(c) && (lower(c, "phone_no") == text || cardMatches(c, text))) out.push_back(c);
    return out;
}

Json foodCourt(const FakeOutletServer::Request &req)
{
    const std::string phone = field(req, "phone_no");
    for (const Json &c : demoCustomers::list())
        if (c.value("phone_no", std::string()) == phone && hasCards(c)) {
            // Works on a copy, so the extra balance member goes out in the reply without being
            // stored with the customer.
            Json f = c;
            // Takes the first card's balance, even when the customer holds several.
            f["wallet_balance"] = c["card_data"][0]["current_balance"];
            return f;
        }
    return Json{{"success", 0}, {"message", "No food court customer with this phone number."}};
}

// Searches the cards of all customers and returns a pointer to the stored card. The holder is set
// only when the card is found, so callers must test the result before they use it.
Json *cardById(const std::string &cardId, Json **holder = nullptr)
{
    for (Json &c : demoCustomers::list()) {
        if (!hasCards(c)) continue;
        for (Json &k : c["card_data"])
            if (k.value("id", std::string()) == cardId) {
                if (holder) *holder = &c;
                return &k;
            }
    }
    return nullptr;
}

std::string modeName(const std::string &id)
{
    if (id == "1") return "Cash";
    if (id == "2") return "Card";
    if (id == "3") return "UPI";
    return "Other";
}

// Serves top-ups and refunds alike: checks that the card is the customer's, checks the amount,
// adds a credit or debit to the ledger, then replays it. A refused request changes nothing.
Json balanceChange(const FakeOutletServer::Request &req, bool refund)
{
    Json *holder = nullptr;
    Json *k = cardById(field(req, "customer_membership_id"), &holder);
    // The card is tested first because the holder is still null when no card was found.
    if (!k || holder->value("id", std::string()) != field(req, "customer_id"))
        return Json{{"success", 0}, {"message", "This card does not belong to the customer."}};
    const int64_t amount = paise(field(req, "amount"));
    if (amount <= 0) return Json{{"success", 0}, {"message", "The amount must be above 0."}};
    // Refunding the exact balance is allowed: with 1100.00 on the card, 1100.00 passes and 1100.01
    // is refused.
    if (refund && amount > paise(k->value("current_balance", std::string())))
        return Json{{"success", 0}, {"message", "The refund is more than the wallet balance."}};
    QDateTime when = QDateTime::fromString(QString::fromStdString(field(req, "transaction_date_time")),
                                           QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A missing or unreadable time falls back to now, so the entry always has a valid stamp.
    if (!when.isValid()) when = QDateTime::currentDateTime();
    const std::string mode = field(req, "payment_mode");
    // The entry goes to the end of the ledger whatever its time, and balances follow that order,
    // not the stamps.
    addEntry(std::stoi(k->value("id", std::string("0"))), refund ? "debit" : "credit", amount, when, mode, modeName(mode));
    // Marks the entry just added, which is still the last one. topUpsOf relies on this to leave
    // out the sample ledger.
    wallets().entries.back().byTill = true;
    replay();
    return Json{{"success", 1}, {"message", refund ? "Wallet balance refunded." : "Wallet balance added."}};
}

} // namespace

namespace demoWallets {

// The day's top-ups made through the till, without refunds and sample entries. It reads the live
// ledger, so a corrected amount shows as corrected and a deleted top-up is gone.
Json topUpsOf(const QDate &day)
{
    Json out = Json::array();
    for (const Entry &e : wallets().entries)
        if (e.byTill && e.type == "credit" && QDate::fromString(QString::fromStdString(e.time).left(10), Qt::ISODate) == day)
            out.push_back(Json{{"type", "Wallet top-up"}, {"amount", amountText(e.amount)}, {"date_added", e.time}});
    return out;
}

} // namespace demoWallets

namespace {

// Points into the ledger's vector, so the result must not be kept across adding or deleting an
// entry.
Entry *entryById(const std::string &id)
{
    for (Entry &e : wallets().entries)
        if (std::to_string(e.id) == id) return &e;
    return nullptr;
}

Json updateEntry(const FakeOutletServer::Request &req)
{
    Entry *e = entryById(field(req, "txn_id"));
    // An unknown entry and a purchase get the same answer; only entries without an order number
    // may change.
    if (!e || !e->orderNo.empty()) return Json{{"success", 0}, {"message", "This entry cannot be changed."}};
    const int64_t amount = paise(field(req, "updated_amount"));
    if (amount <= 0) return Json{{"success", 0}, {"message", "The amount must be above 0."}};
    // Type, time and mode stay as they were. Raising the sample top-up of 95.00 to 100.00 takes
    // that card from 1100.00 to 1105.00 once replayed.
    e->amount = amount;
    // The comment is replaced each time, so an empty one clears the earlier text.
    e->comment = field(req, "comment");
    replay();
    return Json{{"success", 1}, {"message", "Wallet entry updated."}};
}

Json deleteEntry(const FakeOutletServer::Request &req)
{
    auto &list = wallets().entries;
    const std::string id = field(req, "txn_id");
    // Looks the entry up by iterator, since erase needs its position and not just a pointer to it.
    const auto it = std::find_if(list.begin(), list.end(), [&](const Entry &e) { return std::to_string(e.id) == id; });
    if (it == list.end() || !it->orderNo.empty()) return Json{{"success", 0}, {"message", "This entry cannot be deleted."}};
    list.erase(it);
    // Later entries now build on a different balance, so the stored balances must be worked out
    // again.
    replay();
    return Json{{"success", 1}, {"message", "Wallet entry deleted."}};
}

// The entries of a customer's cards between two days, with the balances
// before and after each.
std::vector<Json> ledgerOf(const std::string &customerId, const std::string &from, const std::string &to)
{
    std::vector<Json> out;
    const Json *c = nullptr;
    for (const Json &x : demoCustomers::list())
        if (x.value("id", std::string()) == customerId) c = &x;
    // An unknown customer or one without cards gives an empty ledger, not an error.
    if (!c || !hasCards(*c)) return out;
    std::vector<int> cards;
    for (const Json &k : (*c)["card_data"]) cards.push_back(std::stoi(k.value("id", std::string("0"))));
    // Each card runs its own balance, even when a customer's cards are mixed in one ledger.
    std::map<int, int64_t> balance;
    for (const Entry &e : wallets().entries) {
        if (std::find(cards.begin(), cards.end(), e.cardId) == cards.end()) continue;
        const int64_t before = balance[e.cardId];
        const int64_t after = before + (e.type == "credit" ? e.amount : -e.amount);
        // Kept up before the date test, so entries ahead of the period still count. If the period
        // starts at the first card's purchase of 345.50, that row still opens at 1000.00 and
        // closes at 654.50.
        balance[e.cardId] = after;
        const std::string day = e.time.substr(0, 10);
        // Days are compared as text, which works because they are written year first. Both end
        // days are included.
        if (day < from || day > to) continue;
        // In this reply "current_balance" is the balance before the entry and "new_balance" the
        // one after it. Exactly one of the added and minus amounts is not "0.00".
        out.push_back(Json{{"id", std::to_string(e.id)},
                           {"customer_id", customerId},
                           {"customer_membership_id", std::to_string(e.cardId)},
                           {"amount", amountText(e.amount)},
                           {"transaction_type", e.type},
                           {"current_balance", amountText(before)},
                           {"added_balance", e.type == "credit" ? amountText(e.amount) : "0.00"},
                           {"new_balance", amountText(after)},
                           {"minus_balance", e.type == "debit" ? amountText(e.amount) : "0.00"},
                           {"transaction_date_time", e.time},
                           {"outlet_id", "101"},
                           {"user_id", "7"},
                           {"payment_mode", e.paymentMode},
                           {"order_id", e.orderNo.empty() ? "0" : e.orderNo},
                           {"comment", e.comment},
                           {"created_at", e.time},
                           {"updated_at", e.time},
                           {"order_no", e.orderNo},
                           {"order_time", e.orderNo.empty() ? "" : e.time},
                           {"currency", "INR"},
                           {"payment_mode_text", e.paymentModeText}});
    }
    return out;
}

// A one-page PDF of the ledger, written by hand (Helvetica, no images).
QByteArray ledgerPdf(const std::string &customerId, const std::string &from, const std::string &to)
{
    // An unknown customer still gets a valid PDF, with "?" for the name and no entries.
    const Json *c = customerById(customerId);
    QStringList lines;
    lines << QStringLiteral("Demo Mart - Wallet ledger");
    lines << QStringLiteral("Customer: %1 (%2)")
                 .arg(c ? QString::fromStdString(c->value("name", std::string())) : QStringLiteral("?"),
                      c ? QString::fromStdString(c->value("phone_no", std::string())) : QString());
    lines << QStringLiteral("From %1 to %2").arg(QString::fromStdString(from), QString::fromStdString(to));
    lines << QString();
    for (const Json &e : ledgerOf(customerId, from, to))
        lines << QStringLiteral("%1  %2  %3  balance %4")
                     .arg(QString::fromStdString(e["transaction_date_time"].get<std::string>()),
                          QString::fromStdString(e["transaction_type"].get<std::string>()).leftJustified(6),
                          QString::fromStdString(e["amount"].get<std::string>()).rightJustified(9),
                          QString::fromStdString(e["new_balance"].get<std::string>()));
    // Starts the text near the top left with a line spacing of 14 points, which each T* below uses
    // to step down one line.
    QByteArray content = "BT /F1 11 Tf 50 800 Td 14 TL\n";
    for (const QString &l : lines) {
        QByteArray t = l.toLatin1();
        // Backslashes must be doubled first; done last, it would also double those just added
        // before the brackets.
        t.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
        content += "(" + t + ") Tj T*\n";
    }
    content += "ET\n";
    // The order here is fixed: an object's number is its index plus one, and references such as "2
    // 0 R" point to it. The stream's length has to match the content's bytes, so the content is
    // finished before this list is built.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is written, because the table below needs the byte where each
        // one starts. The first is 9, right after the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // One more than the objects, for the free entry 0 that opens the table.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each table entry must be exactly 20 bytes: ten digits for the offset and ten for the rest,
    // including the space before the line break.
    for (qsizetype o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Only customer 1 has packages. Anyone else gets an empty list.
Json packagesOf(const std::string &customerId)
{
    if (customerId != "1") return Json::array();
    // Counted from today, so the first package never shows up as expired. The second one carries
    // no end date at all.
    const QDate end = QDate::currentDate().addMonths(2);
    return Json::array({
        Json{{"package_id", "5"},
             {"package_name", "Monthly Essentials Pack"},
             {"main_order_id", "88012"},
             {"end_date", end.toString(QStringLiteral("yyyy-MM-dd")).toStdString()},
             {"package_item",
              Json::array({Json{{"item_id", "1"}, {"item_name", "Basmati Rice 1kg"}, {"qty", "4"}, {"remaining_qty", "3"}},
                           Json{{"item_id", "10"}, {"item_name", "White Bread 400g"}, {"qty", "8"}, {"remaining_qty", "5"}}})}},
        Json{{"package_id", "6"},
             {"package_name", "Tea Lovers Pack"},
             {"main_order_id", "88040"},
             {"package_item", Json::array({Json{{"item_id", "7"}, {"item_name", "Masala Chai"}, {"qty", "10"},
                                                {"remaining_qty", "10"}}})}},
    });
}

// Picks the handler by endpoint name. Refusals go out as normal JSON with "success" 0, and an
// empty result means that the endpoint is not one of this area's.
std::optional<Reply> answer(DemoShop &, const FakeOutletServer::Request &req)
{
    seed();
    const QString &e = req.endpoint;
    if (e == QLatin1String("customer_list")) return Reply::json(customerList(req));
    if (e == QLatin1String("search_customer_by_number_membership")) return Reply::json(walletSearch(req));
    if (e == QLatin1String("search_customer_by_phone_and_card")) return Reply::json(phoneOrCard(req));
    if (e == QLatin1String("search_food_court_customer")) return Reply::json(foodCourt(req));
    if (e == QLatin1String("get_card_current_balance")) {
        // Checks only that the card exists, not whose it is, and returns the balance as last
        // replayed.
        Json *k = cardById(field(req, "customer_membership_id"));
        if (!k) return Reply::json(Json{{"success", 0}, {"message", "No such card."}});
        return Reply::json(Json{{"success", 1}, {"current_balance", (*k)["current_balance"]}});
    }
    if (e == QLatin1String("send_otp_for_wallet_payment"))
        return Reply::json(Json{{"success", 1}, {"message", "The code was sent to the customer."}, {"otp", "482913"}});
    if (e == QLatin1String("add_wallet_balance")) return Reply::json(balanceChange(req, false));
    if (e == QLatin1String("refund_wallet_balance")) return Reply::json(balanceChange(req, true));
    if (e == QLatin1String("update_wallet")) return Reply::json(updateEntry(req));
    if (e == QLatin1String("delete_wallet")) return Reply::json(deleteEntry(req));
    if (e == QLatin1String("get_ledger_by_customer")) {
        Json out = Json::array();
        for (Json &x : ledgerOf(field(req, "customer_id"), field(req, "start_date"), field(req, "end_date")))
            out.push_back(std::move(x));
        return Reply::json(out);
    }
    if (e == QLatin1String("get_ledger_pdf_by_customer")) {
        // Customer and dates are packed into the file name, so nothing is stored between this
        // reply and the download.
        const std::string name = field(req, "customer_id") + "_" + field(req, "start_date") + "_" + field(req, "end_date");
        // Uses the host the request came in on, so the link leads back to the address at which the
        // till reached this server.
        const std::string url = "http://" + req.header("host").toStdString() + "/demo/ledger/" + name + ".pdf";
        return Reply::json(Json{{"success", 1}, {"message", "Ledger ready."}, {"file_url", url}});
    }
    if (e.startsWith(QLatin1String("demo/ledger/")) && e.endsWith(QLatin1String(".pdf"))) {
        // Drops the 12 characters of the path and the 4 of ".pdf", so "1_2026-01-01_2026-01-31"
        // splits into customer, first day and last day. A name with more or fewer parts is
        // answered with 404.
        const QStringList parts = e.mid(12).chopped(4).split(QLatin1Char('_'));
        if (parts.size() != 3) return Reply::html(404);
        return Reply::raw(ledgerPdf(parts[0].toStdString(), parts[1].toStdString(), parts[2].toStdString()), 200,
                          "application/pdf");
    }
    if (e == QLatin1String("add_customer_card")) {
        Json *c = customerById(field(req, "customer_id"));
        const std::string number = field(req, "card_number");
        if (!c || number.empty()) return Reply::json(Json{{"success", 0}, {"message", "Unknown customer."}});
        demoWallets::issueCard(*c, number);
        return Reply::json(Json{{"success", 1}, {"message", "Card issued."}});
    }
    if (e == QLatin1String("update_customer_card_data")) {
        // Entries refer to the card by its id, so a new card number leaves the ledger and balance
        // as they are.
        Json *k = cardById(field(req, "card_id"));
        if (!k) return Reply::json(Json{{"success", 0}, {"message", "No such card."}});
        (*k)["card_number"] = field(req, "card_number");
        (*k)["card_expiry_date"] = field(req, "card_expiry_date");
        return Reply::json(Json{{"success", 1}, {"message", "Card updated."}});
    }
    if (e == QLatin1String("update_customer")) {
        Json *c = customerById(field(req, "id"));
        if (!c) return Reply::json(Json{{"success", 0}, {"message", "Unknown customer."}});
        // Only these members can be changed. A field left empty keeps the stored value, so a
        // request may send just what is new.
        for (const char *k : {"name", "address", "email", "phone_no", "wallet_credit_customer"}) {
            const std::string v = field(req, k);
            if (!v.empty()) (*c)[k] = v;
        }
        return Reply::json(Json{{"success", 1}, {"message", "Customer updated."}});
    }
    if (e == QLatin1String("get_customer_current_package")) return Reply::json(packagesOf(field(req, "cust_id")));
    return std::nullopt;
}

// Built during program start, so the wallet endpoints are handed over under this name before main
// runs.
const DemoArea area("wallets", &answer);
// The cards are there before any till asks (the customer download too).
const bool seeded = (seed(), true);

} // namespace

namespace demoWallets {

// Adds a card to the customer, valid for one year from today. No replay is needed, as a new card
// has no entries and starts at "0.00".
void issueCard(Json &customer, const std::string &number)
{
    // Must run first: seeding replaces the sample customers' whole card list and would wipe out a
    // card issued to them before it.
    seed();
    const QDate today = QDate::currentDate();
    // A missing or malformed card list is replaced by an empty one, so that the new card can be
    // appended.
    if (!customer.contains("card_data") || !customer["card_data"].is_array()) customer["card_data"] = Json::array();
    const std::string issued = today.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const std::string expires = today.addYears(1).toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    customer["card_data"].push_back(card(wallets().nextCard++, std::stoi(customer.value("id", std::string("0"))),
                                         number.c_str(), issued.c_str(), expires.c_str()));
}

} // namespace demoWallets
