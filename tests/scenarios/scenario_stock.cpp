// The back office at the day's end, on some days: a stock-in document
// scanned on the stock document screen (now and then with an item scanned
// while it is being sent), a purchase return and a payment to a supplier,
// and a bank deposit against the cash of past days, each through its real
// screen. The outlet server keeps the stock, the supplier's payable and the
// deposits as it records them, and now and then closes the connection
// without answering; the cashier then taps again (or leaves the stock screen
// and comes back to scan the same lines). The server must hold each once, a
// lost answer be said as not known, every unit scanned be in the document
// the server took or still on the screen, and the screens show the stock
// and payable the server holds. Drawn from a stream of its own. On days of
// their own, the same for the audit, consumption, reconcile and stock
// request, and a purchase order's goods accepted (its order read back after
// a lost answer): the stock moves once.

#include "scenario_day.h"
#include "scenario_support.h"

#include "screens/dayclose/adv_bank_transfer_screen.h"
#include "screens/inventory/po_detail_screen.h"
#include "screens/inventory/purchase_return_screen.h"
#include "screens/inventory/stock_documents.h"
#include "screens/inventory/transfer_stock_screen.h"
#include "screens/reports/supplier_ledger_screen.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/inventory/stock_dialog.h"
#include "ui/inventory/transfer_stock_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace scen {

namespace {

using OJson = OrderBookServer::Json;
using OReply = OrderBookServer::Reply;

// The outlet's stock items: id, name, barcode, stock at the day's start.
struct StockItem {
    // Also the key of the server's stock and payable-style maps, the suffix of the screens' row
    // widgets ("item_501") and, behind "P-", the product number.
    const char *id;
    const char *name;
    const char *barcode;
    // Copied into the server's book when the day's Office is built; the book moves on from there
    // and this figure stays as it was.
    double start;
};
// One static table that is not changed after it is built, so pointers to its elements stay valid.
// The lists of refused scans and the purchase order's lines keep such pointers, and acceptOrder()
// compares addresses to find the last item.
const std::vector<StockItem> &stockItems()
{
    static const std::vector<StockItem> s = {{"501", "Carry Bags", "8907000000501", 40},
                                             {"502", "Till Rolls", "8907000000502", 12},
                                             {"503", "Gift Wrap", "8907000000503", 0},
                                             {"504", "Price Labels", "8907000000504", 7}};
    return s;
}

// The endpoints that count as a move. answer() turns away whatever is not listed here after its
// reads, so an endpoint given a branch there but left out of this set would not be recorded, and
// the road waiting for it would fail as having reached nothing. Each endpoint in docKinds() has to
// be here too.
const std::set<std::string> &officeMoves()
{
    static const std::set<std::string> m = {"add_stock", "transfer_item_stock", "create_purchase_return",
                                            "add_supplier_ledger_entry", "add_advance_bank_deposit",
                                            "add_end_day_stock", "damage_minus_stock", "reconcile_item_stock",
                                            "add_item_purchase_order", "accept_po_items"};
    return m;
}

// Stream formatting drops trailing zeros: 40.0 gives "40" and 2.5 gives "2.5", where
// std::to_string would give "40.000000". It keeps six significant digits, which is ample for these
// quantities. Used for the stock sent to the screens as well as for messages.
std::string units(double v)
{
    std::ostringstream o;
    o << v;
    return o.str();
}

} // namespace

// Both sides of the counter in one object: answer() plays the server and keeps its book, while the
// roads (stockIn, transfer and so on) play the cashier. A road sets `stall` and `lose`, taps, and
// waits; the next move to arrive uses the flags up and is appended to `moves`; the road then
// compares the till's screen and toasts with that book.
struct DayFixture::Office {
    DayFixture &f;
    std::mt19937_64 rng;
    QWidget window;
    Navigator nav;
    std::optional<QCoro::Task<void>> base;

    // --- the outlet's book ---
    struct Move {
        std::string endpoint;
        OJson form;
        // Stays false while the request is held open and when its answer was lost. The unit count
        // of a stock document adds up answered moves alone, since lines without an answer have to
        // remain on the screen.
        bool answered = false;
    };
    // Appended to and not cleared between roads. A road notes the size before it taps and passes
    // it on as `from`, so that it counts its own requests and not those of an earlier road.
    std::vector<Move> moves;
    // Holds a figure for each item of the table from the constructor on, which the at() calls in
    // inventory() and in the checks rely on.
    std::map<std::string, double> stock;   // by stock item id
    std::map<std::string, double> payable; // by supplier id
    int notes = 0;                         // debit notes given
    int requests = 0;                      // stock requests filed
    // How the next request of the road is answered.
    bool lose = false;  // closed unanswered
    // Used together with `lose` when a road wants both: the request is held first, and its answer
    // is lost at the release.
    bool stall = false; // held open until the day releases it
    // Raised when the till really did not get its answer, not when a road asks for a loss:
    // lostAnswer() may report that the answer got through. The roads therefore branch on this
    // count and not on `lose`. For a held request it goes up at the release. Each road sets it to
    // 0 before it sends.
    int lostCount = 0;

    // The payable's keys are the ids that get_supplier_list hands out, as text.
    Office(DayFixture &day, uint64_t s) : f(day), rng(s)
    {
        for (const StockItem &i : stockItems()) stock[i.id] = i.start;
        payable["7"] = 5000;
        payable["8"] = 1800;
    }
    // Each call takes from `rng`, so the order and number of draws make up the day. A draw added
    // in the middle changes what later roads do under the same seed.
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    // Gives 0 to n - 1, both included; n must be at least 1, as an empty range is undefined for
    // the distribution. Thus 1 + pick(4) is one to four.
    int pick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }

    // Built from the book at the time of the call, so a screen that reads the list again after a
    // move gets the moved figures. That is what the checks at the end of a stock document compare.
    OJson inventory() const
    {
        OJson items = OJson::array();
        for (const StockItem &i : stockItems())
            items.push_back(OJson{{"stock_item_id", i.id}, {"stock_item_name", i.name}, {"barcode_no", i.barcode},
                                  {"prodct_no", std::string("P-") + i.id}, {"sold_by", "each"},
                                  {"purchased_unit_id", "1"}, {"purchased_unit_name", "pcs"}, {"used_unit_id", "1"},
                                  {"used_unit_name", "pcs"}, {"actual_stock", units(stock.at(i.id))}});
        return OJson::array({OJson{{"cuisine_name", "Store Supplies"}, {"inventory_item_data", items}}});
    }
    // Reads are answered first and leave `stall` and `lose` alone, so a list the screen happens to
    // load between the flags being set and the send does not use them up. Endpoints that are
    // neither reads nor moves of the office give nullopt.
    std::optional<OReply> answer(const FakeOutletServer::Request &r)
    {
        const std::string ep = r.endpoint.toStdString();
        if (ep == "get_inventory_item_category_wise") return OReply::json(inventory());
        if (ep == "get_warehouse_outlet_list")
            return OReply::json(OJson::array({OJson{{"id", "11"}, {"name", "Central Warehouse"}}}));
        // After an acceptance the order reads "received" with no accept button, even if the till
        // did not hear that it went through. Reading the order back is how the screen can learn
        // that the goods were taken in.
        if (ep == "po_detail")
            return OReply::json(OJson{{"id", po.id}, {"purchase_order_no", "PO-" + po.id}, {"status", po.accepted ? "received" : "dispatched"},
                                      {"show_accept_btn", po.accepted ? "no" : "yes"}, {"send_to_outlet_name", "Central Warehouse"},
                                      {"purchase_details", poDetail()}});
        // An accepted order has nothing left to take in, so the list is empty from then on.
        if (ep == "po_dispatch_data") return OReply::json(po.accepted ? OJson::array() : poDetail());
        if (ep == "get_outlet_for_item_stock_transfer")
            return OReply::json(OJson::array({OJson{{"id", "205"}, {"name", "Second Store"}}}));
        if (ep == "get_transfer_item") {
            OJson items = OJson::array();
            for (const StockItem &i : stockItems())
                items.push_back(OJson{{"item_id", i.id}, {"item_name", i.name}, {"sold_by", "each"},
                                      {"purchased_unit_id", "1"}, {"purchased_unit_name", "pcs"}, {"used_unit_id", "1"},
                                      {"used_unit_name", "pcs"}, {"barcode_no", i.barcode}});
            return OReply::json(items);
        }
        // The first id is sent as a number and the second as text. Their order matters:
        // purchaseReturn() picks a supplier by its position in this list.
        if (ep == "get_supplier_list")
            return OReply::json(OJson::array({OJson{{"supplier_id", 7}, {"supplier_name", "Fresh Farms"}},
                                              OJson{{"supplier_id", "8"}, {"supplier_name", "Metro Wholesale"}}}));
        if (ep == "get_supplier_statement") {
            std::string id;
            for (const auto &[k, v] : r.form)
                if (k == QLatin1String("supplier_id")) id = v.toStdString();
            // The count() test keeps a read from adding an unknown supplier to the book, as
            // operator[] would do; such a supplier has a balance of 0.
            return OReply::json(OJson{{"success", 1}, {"closing_balance", f.money(payable.count(id) ? payable[id] : 0)},
                                      {"entries", OJson::array()}});
        }
        if (ep == "get_date_wise_data_for_bank_deposit") {
            // A row for each day asked for: its cash sales and cash spent.
            std::string start, end;
            for (const auto &[k, v] : r.form) {
                if (k == QLatin1String("start_date")) start = v.toStdString();
                if (k == QLatin1String("end_date")) end = v.toStdString();
            }
            // Rows are made for the first and the last day of the range. Two different days give
            // 1200 less 150 and 900 less 0; a range of one day gives a single row, so that day is
            // not counted twice.
            OJson rows = OJson::array({OJson{{"date", start}, {"cash_sale", "1200"}, {"cash_expense", "150"}}});
            if (end != start) rows.push_back(OJson{{"date", end}, {"cash_sale", "900"}, {"cash_expense", "0"}});
            return OReply::json(rows);
        }
        // From here on the book changes. Nothing above this line may alter stock, payables or the
        // flags.
        if (!officeMoves().count(ep)) return std::nullopt;
        // The server acts on the request as it arrives.
        Move m;
        m.endpoint = ep;
        m.form = requestJson(r);
        OJson reply = OJson{{"success", 1}};
        // The book is changed before it is decided whether the answer gets through, so a lost
        // answer still leaves the stock moved. Repeats are not refused either: the same document
        // sent twice moves the stock twice and is listed twice in `moves`, where heldOnce() finds
        // it.
        if (ep == "add_stock") {
            for (const OJson &l : m.form.value("stock_update", OJson::array()))
                stock[textOf(l, "stock_item_id")] += numberOf(l, "stock");
            reply = OJson{{"status", 200}};
        } else if (ep == "transfer_item_stock") {
            // Nothing stops the figure at zero: Gift Wrap starts at 0, and a transfer of 2 would
            // leave -2 in the book.
            for (const OJson &l : m.form.value("transfer_stock", OJson::array()))
                stock[textOf(l, "stock_item_id")] -= numberOf(l, "stock");
            reply = OJson{{"status", 200}, {"message", "ok"}};
        } else if (ep == "create_purchase_return") {
            // A return and a payment both lower what is owed: 5000 with a return of 300 becomes
            // 4700, and a payment of 200 after that makes 4500.
            payable[textOf(m.form, "supplier_id")] -= numberOf(m.form, "total_amount");
            reply["debit_note_no"] = "DN-" + std::to_string(++notes);
        } else if (ep == "add_supplier_ledger_entry") {
            payable[textOf(m.form, "supplier_id")] -= numberOf(m.form, "amount");
        } else if (ep == "accept_po_items") {
            // Adds the accepted quantity of each line, which may be less than was dispatched.
            for (const OJson &l : m.form.value("stock_dispatch", OJson::array()))
                stock[textOf(l, "item_id")] += numberOf(l, "accepted_qty");
            // Set even when the answer is then lost, so the next po_detail no longer offers
            // acceptance.
            po.accepted = true;
            reply["grn_no"] = "GRN-" + po.id;
        } else {
            // The stock documents: a count and a reconcile set the stock, a
            // consumption takes from it, a request files an order.
            for (const DocKind &k : docKinds()) {
                // The endpoints in docKinds() differ from each other, so one kind at most matches
                // a request.
                if (ep != k.ep) continue;
                for (const auto &[id, q] : docLines(k, m.form)) {
                    // With Carry Bags at 40, a consumption of 3 leaves 37, while an audit or a
                    // reconcile of 3 leaves 3. A stock request changes no stock at all.
                    if (ep == "damage_minus_stock") stock[id] -= q;
                    else if (!k.request) stock[id] = q;
                }
                // An audit and a consumption keep the plain success reply set above; a reconcile
                // and a request are answered with a status instead.
                if (ep == "reconcile_item_stock" || k.request) reply = OJson{{"status", 200}};
                if (k.request) ++requests;
            }
        }
        // Read before both flags are cleared below, as the decision to hold is made further down.
        const bool held = stall;
        bool dropped = false;
        std::optional<OReply> instead;
        if (lose) {
            bool reached = false;
            instead = f.lostAnswer(OReply::json(reply), &reached);
            dropped = !reached;
        }
        // Each flag counts for one request. Were they left standing, the cashier's second tap
        // would be held or lost as well.
        stall = lose = false;
        m.answered = !held && !dropped;
        moves.push_back(std::move(m));
        // Kept until releaseHeld() sends it. A loss is not counted yet, because the till is still
        // waiting and has not noticed anything.
        if (held) {
            heldReply = instead.value_or(OReply::json(reply));
            heldLost = dropped;
            return OReply::stalled();
        }
        if (instead) {
            if (dropped) ++lostCount;
            return *instead;
        }
        return OReply::json(reply);
    }
    OReply heldReply;
    // Whether the held request's answer will be lost; releaseHeld() reads it to choose between
    // counting a loss and marking the move as answered.
    bool heldLost = false;
    // The held request answered now (or its connection closed, as chosen).
    bool releaseHeld(const char *ep)
    {
        // Searches the server's own request log from the newest back, since its index is what
        // release() and dropStalled() take; an index into `moves` would not do, as the log also
        // holds the reads. False when no request to `ep` is found.
        const std::vector<FakeOutletServer::Request> all = f.outlet.server.requests();
        for (int i = int(all.size()) - 1; i >= 0; --i) {
            if (all[size_t(i)].endpoint != QLatin1String(ep)) continue;
            if (heldLost) {
                ++lostCount;
                // A lost answer takes one of two forms: the connection is closed, or the reply
                // that lostAnswer() put in its place is sent.
                return heldReply.drop ? f.outlet.server.dropStalled(i) : f.outlet.server.release(i, heldReply);
            }
            // The newest move to this endpoint is the one being held. Marking it as answered makes
            // its lines count as taken by the server in the road's sum.
            for (auto it = moves.rbegin(); it != moves.rend(); ++it)
                if (it->endpoint == ep) {
                    it->answered = true;
                    break;
                }
            return f.outlet.server.release(i, heldReply);
        }
        return false;
    }

    size_t count(const char *ep, size_t from) const
    {
        // Compares the text of the endpoint, as one side is a std::string, and adds 1 for each
        // match.
        size_t n = 0;
        for (size_t i = from; i < moves.size(); ++i) n += moves[i].endpoint == ep;
        return n;
    }
    bool toastHas(size_t toastFrom, const char *part) const
    {
        // Toasts before `toastFrom` are left out, so that a message from an earlier scan or road
        // is not taken for this one's.
        const std::vector<QString> all = f.feedback.toasts();
        for (size_t i = toastFrom; i < all.size(); ++i)
            if (all[i].contains(QLatin1String(part))) return true;
        return false;
    }
    std::string said(size_t toastFrom) const { return toastsSince(f.feedback, toastFrom); }
    bool saidUnknown(size_t toastFrom) const { return saidNotKnown(f.feedback, toastFrom); }
    // A running total for the process, not the number open now. The roads note it before a second
    // tap and wait for it to grow, which shows that the screen asked before sending again.
    qsizetype asked() const { return DialogScript::opened().count(QStringLiteral("TrevkoQuestionDialog")); }
    template <typename T>
    static T *dialog()
    {
        // Waits, because the dialog may open some turns of the event loop after the tap. It looks
        // at the content of each open host; if several hold a T the last one is taken. Null when
        // none appears in time, so callers must test it.
        T *found = nullptr;
        testenv::waitUntil([&] {
            for (DialogHost *h : DialogHost::openHosts())
                if (auto *c = qobject_cast<T *>(h->content())) found = c;
            return found != nullptr;
        });
        return found;
    }
    // `ep` of the road reached the server (since `from`); else the road failed.
    bool reachedServer(const std::string &road, const char *ep, size_t from, size_t toastFrom)
    {
        // Waits on the book and not on the screen, so it also returns for a request that is held
        // or whose answer is lost. At least one such move is certain afterwards, which is why
        // heldOnce() looks for too many and not for none.
        if (testenv::waitUntil([&] { return count(ep, from) > 0; }, 8000)) return true;
        // Answers queued for dialogs that did not open are thrown away, or the next road's dialogs
        // would be given them.
        DialogScript::clear();
        f.fail("identity", road + ": nothing reached the server; the till said" + said(toastFrom));
        return false;
    }
    // The request reached the server once; a lost answer was said as not known.
    void heldOnce(const std::string &road, const char *ep, size_t from, size_t toastFrom)
    {
        // Keeps the first failure as the one reported.
        if (f.failed()) return;
        const size_t n = count(ep, from);
        if (n > 1)
            return f.fail("identity", road + " sent " + ep + " " + std::to_string(n) + " times" +
                                          (lostCount ? " (the server had lost its answer to the first)" : ""));
        // Applies when an answer was really lost. A till that says nothing, or names some other
        // outcome, fails here even though it sent the request once.
        if (lostCount > 0 && !saidUnknown(toastFrom))
            f.fail("identity", road + ": the server recorded " + ep + " and its answer was lost; the till said" +
                                   said(toastFrom) + ", not that it does not know the outcome");
    }

    // --- a stock-in on the stock document screen ---------------------------------------
    AddStockScreen *openStockIn()
    {
        auto pushed = nav.pushNamed(QStringLiteral("AddItemStock"));
        (void)pushed;
        auto *s = topPage<AddStockScreen>(nav);
        if (!s) return nullptr;
        // All three are needed: a finished first load, nothing still running, and the panel on
        // view. A scan before the items are loaded would find no item. Null tells the caller that
        // this did not come about in time.
        if (!testenv::waitUntil([&] { return s->loadsFinished() >= 1 && !s->isBusy() && s->isPanelVisible(); })) return nullptr;
        return s;
    }
    // One scan of the item; true when the screen took it (false: refused while sending).
    bool scanOne(AddStockScreen *s, const StockItem &i)
    {
        // Judged by the total growing and not by a return value, since the screen refuses a scan
        // while it is sending. One pass of the event loop is given for the scan to take effect.
        const double before = s->totalQty();
        s->searchStockItem(QString::fromLatin1(i.barcode));
        QCoreApplication::processEvents();
        return s->totalQty() > before;
    }
    std::map<std::string, double> onScreen(const AddStockScreen *s) const
    {
        std::map<std::string, double> m;
        // Several lines of one item are added together, and a line without a quantity counts as 0.
        for (const StockItemPojo &l : s->stockLines()) m[l.stockItemId.value_or(QString()).toStdString()] += l.addStock.value_or(QString()).toDouble();
        return m;
    }
    void tapDone(AddStockScreen *s, const char *again)
    {
        // The answers are queued before the tap because the dialogs take them as they open.
        // `again` answers the question dialog: "yes" at the first send, "no" at a repeat. What is
        // not used stays queued, so callers clear the script afterwards.
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QString::fromLatin1(again)));
        // Suppliers on file, none chosen: "no" completes a plain stock-in.
        DialogScript::push(QStringLiteral("AddInvDialog"),
                           QVariant(QVariantMap{{QStringLiteral("btn"), QStringLiteral("no")}, {QStringLiteral("note"), QString()}}));
        tapNamed(s, "doneBtn");
    }
    void stockIn()
    {
        AddStockScreen *s = openStockIn();
        if (!s) return f.fail("the ledger", "the stock-in screen did not open or load");
        std::map<std::string, double> scanned;
        std::string what;
        // One to four scans, drawn with repeats, so the same item may be scanned twice and should
        // then count as 2 units.
        for (int n = 1 + pick(4); n > 0; --n) {
            const StockItem &i = stockItems()[size_t(pick(int(stockItems().size())))];
            // Counts what the screen took. `what` names each item scanned, taken or not, as it is
            // only for the log.
            if (scanOne(s, i)) ++scanned[i.id];
            what += std::string(what.empty() ? "" : ", ") + i.name;
        }
        const bool behind = chance(0.5);
        const bool loseIt = chance(0.5);
        // Both marks are set before the tap. Taken later, they could miss the request or the toast
        // they are meant to bound.
        const size_t from = moves.size(), toastFrom = f.feedback.toasts().size();
        lostCount = 0;
        // Set right before the tap, so that the stock-in is the move that uses them up.
        stall = behind;
        lose = loseIt;
        f.step("a stock-in scanned: " + what + (behind ? "; more scanned while it is sent" : "") +
               (loseIt ? " (the server records it and loses its answer)" : ""));
        tapDone(s, "yes");
        // With the request held, this returns while the till is still waiting for its answer,
        // which gives the scans below their moment.
        if (!reachedServer("the stock-in", "add_stock", from, toastFrom)) return;
        std::vector<const StockItem *> refused;
        if (behind) {
            // Under the send's progress dialog, the cashier scans on.
            for (int n = 1 + pick(2); n > 0; --n) {
                const StockItem &i = stockItems()[size_t(pick(int(stockItems().size())))];
                const size_t t = f.feedback.toasts().size();
                // A scan taken now counts towards the total and must turn up on the screen later.
                // One turned down with the "being sent" toast is kept for another try once the
                // send has ended.
                if (scanOne(s, i)) ++scanned[i.id];
                else if (toastHas(t, "being sent")) refused.push_back(&i);
                f.step(std::string("  ") + i.name + " scanned while it is sent");
            }
            if (!releaseHeld("add_stock")) return f.fail("identity", "the stock-in's request was not held at the server");
        }
        // Applies to a held and a plain send alike. The screen's lines can be compared once it is
        // idle, since until then the sent lines may still be on it.
        const bool ended = testenv::waitUntil([&] { return !s->isBusy(); }, 8000);
        DialogScript::clear();
        if (!ended) return f.fail("identity", "the stock-in's send did not end");
        // A scan the screen turned down while sending is scanned again.
        for (const StockItem *i : refused)
            if (scanOne(s, *i)) ++scanned[i->id];
        if (!refused.empty()) f.step("  the " + std::to_string(refused.size()) + " turned down scanned again");
        // Every unit scanned is in the document the server took or on the screen.
        std::map<std::string, double> sent;
        // Two bags scanned and answered, and a third scanned during the send: 2 sent and 1 left
        // make the 3 scanned. With the answer lost, nothing counts as sent and all 3 must still be
        // on the screen.
        for (size_t k = from; k < moves.size(); ++k)
            if (moves[k].endpoint == "add_stock" && moves[k].answered)
                for (const OJson &l : moves[k].form.value("stock_update", OJson::array()))
                    sent[textOf(l, "stock_item_id")] += numberOf(l, "stock");
        const std::map<std::string, double> left = onScreen(s);
        for (const StockItem &i : stockItems()) {
            const double got = (sent.count(i.id) ? sent.at(i.id) : 0) + (left.count(i.id) ? left.at(i.id) : 0);
            const double want = scanned.count(i.id) ? scanned.at(i.id) : 0;
            // Quantities are doubles read back from text, so they are compared with a small
            // tolerance. A larger sum means a unit both sent and kept, a smaller one a unit gone.
            if (std::fabs(got - want) > 1e-9)
                return f.fail("the ledger", std::string("the stock-in: ") + units(want) + " x " + i.name + " scanned, " +
                                                units(sent.count(i.id) ? sent.at(i.id) : 0) + " in the document the server took and " +
                                                units(left.count(i.id) ? left.at(i.id) : 0) + " left on the screen");
        }
        if (lostCount > 0) {
            // heldOnce() reports the failure here. Going on would have the cashier tap again after
            // a message that already misled them.
            if (!saidUnknown(toastFrom)) return heldOnce("the stock-in", "add_stock", from, toastFrom);
            f.step("  no answer to add_stock; the till said:" + said(toastFrom));
            // Noted before the second tap, so that the wait below can tell a new question or a new
            // request from the earlier ones.
            const qsizetype q = asked();
            const size_t sentNow = count("add_stock", from);
            if (chance(0.5)) {
                // The cashier leaves the screen, comes back and scans the same lines again.
                f.step("  the cashier leaves the stock-in, opens it again and scans the same lines");
                // Taken from what was on the screen before it closes, including scans made during
                // the send, so that the reopened screen holds the same document.
                const std::map<std::string, double> lines = left;
                nav.pop();
                // `s` has to be pointed at the new screen: the popped one must not be used again,
                // and the waits below read through it.
                s = openStockIn();
                if (!s) return f.fail("the ledger", "the stock-in screen did not open again");
                for (const auto &[id, n] : lines)
                    for (const StockItem &i : stockItems())
                        if (id == i.id)
                            for (int k = 0; k < int(n); ++k) scanOne(s, i);
            } else {
                f.step("  the cashier taps done again");
            }
            // "no" is the answer to being asked whether to send again. A screen that asks sends
            // nothing further; one that sends without asking brings the count to 2, and heldOnce()
            // fails the road.
            tapDone(s, "no");
            testenv::waitUntil([&] { return count("add_stock", from) > sentNow || asked() > q; }, 5000);
            testenv::waitUntil([&] { return !s->isBusy(); }, 5000);
            DialogScript::clear();
        }
        heldOnce("the stock-in", "add_stock", from, toastFrom);
        // After a loss the road ends here, as the screen had no answer on which to read the stock
        // again.
        if (f.failed() || lostCount > 0) return;
        // Answered: the screen read the list again; it shows the stock the server holds.
        if (!testenv::waitUntil([&] { return s->loadsFinished() >= 2 && !s->isBusy(); }, 5000))
            return f.fail("the ledger", "the stock-in did not read the stock again after it was stored");
        for (const CatInventoryPojo &c : s->categories())
            for (const StockItemPojo &item : c.inventoryItemData.value_or(std::vector<StockItemPojo>{})) {
                const std::string id = item.stockItemId.value_or(QString()).toStdString();
                const double shown = item.actualStock.value_or(QString()).toDouble();
                // Carry Bags at 40 with 2 scanned must now read 42. Items the book does not know
                // are passed over.
                if (stock.count(id) && std::fabs(shown - stock.at(id)) > 1e-9)
                    return f.fail("the ledger", "after the stock-in the screen shows " + units(shown) + " of " +
                                                    item.stockItemName.value_or(QString()).toStdString() +
                                                    ", the server holds " + units(stock.at(id)));
            }
    }

    // --- a stock transfer to the other outlet ----------------------------------------------
    TransferStockScreen *openTransfer()
    {
        auto pushed = nav.pushNamed(QStringLiteral("TransferStock"));
        (void)pushed;
        auto *s = topPage<TransferStockScreen>(nav);
        // The same wait as for a stock-in, without a panel to look for. `s` is tested first, since
        // the wait reads through it.
        if (!s || !testenv::waitUntil([&] { return s->loadsFinished() >= 1 && !s->isBusy(); })) return nullptr;
        return s;
    }
    // Through the item's quantity dialog; false when no line came of it.
    bool addTransferLine(TransferStockScreen *s, const StockItem &i, int qty)
    {
        // Rows are found by object name, "item_" and the stock id, so the screen has to keep
        // naming them that way.
        QWidget *row = s->findChild<QWidget *>(QStringLiteral("item_") + QString::fromLatin1(i.id));
        if (!row) return false;
        const double before = s->totalQty();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        auto *d = dialog<TransferStockDialog>();
        // The dialog can be open before it is ready for input; keys typed too early could be lost.
        if (!d || !testenv::waitUntil([d] { return d->isReady(); })) return false;
        auto *field = d->findChild<TrevkoTextField *>(QStringLiteral("qtyField"));
        if (!field || !field->lineEdit()) return false;
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), QString::number(qty));
        tapNamed(d, "doneBtn");
        // The total growing is the proof that the line was added, as the tap itself reports
        // nothing.
        return testenv::waitUntil([&] { return s->totalQty() > before; }, 3000);
    }
    void transfer()
    {
        TransferStockScreen *s = openTransfer();
        if (!s) return f.fail("the ledger", "the stock transfer did not open or load");
        std::string what;
        for (int n = 1 + pick(2); n > 0; --n) {
            const StockItem &i = stockItems()[size_t(pick(int(stockItems().size())))];
            const int qty = 1 + pick(3);
            if (!addTransferLine(s, i, qty)) return f.fail("the ledger", std::string("the stock transfer took no line of ") + i.name);
            what += (what.empty() ? "" : ", ") + std::to_string(qty) + " x " + i.name;
        }
        const size_t from = moves.size(), toastFrom = f.feedback.toasts().size();
        lostCount = 0;
        lose = chance(0.6);
        f.step("a stock transfer of " + what + " to the second store" +
               (lose ? " (the server records it and loses its answer)" : ""));
        // The screen may close and be destroyed once the transfer is stored, so it is watched
        // through a guarded pointer; the waits below treat a null one as finished.
        QPointer<TransferStockScreen> alive(s);
        const auto tapDone = [&](const char *again) {
            // Used for both taps. It queues an answer to the question whether to send again, then
            // the confirmation with its comment, before it taps.
            DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QString::fromLatin1(again)));
            DialogScript::push(QStringLiteral("TSConfirmationDialog"),
                               QVariant(QVariantMap{{QStringLiteral("cmt"), QStringLiteral("for the weekend")},
                                                    {QStringLiteral("inv"), QStringLiteral("no")}}));
            tapNamed(alive, "doneBtn");
        };
        tapDone("yes");
        if (!reachedServer("the stock transfer", "transfer_item_stock", from, toastFrom)) return;
        testenv::waitUntil([&] { return !alive || !alive->isBusy(); }, 8000);
        DialogScript::clear();
        // A second tap makes sense when the answer was lost and the screen is still the top page.
        // If it has closed, the road goes straight to heldOnce().
        if (lostCount > 0 && alive && nav.topPage() == alive.data()) {
            f.step("  no answer to transfer_item_stock; the till said:" + said(toastFrom));
            const qsizetype q = asked();
            f.step("  the cashier taps done again");
            tapDone("no");
            // Either a second request or the question ends the wait. The first request is already
            // counted, hence "more than 1".
            testenv::waitUntil([&] { return count("transfer_item_stock", from) > 1 || asked() > q; }, 5000);
            testenv::waitUntil([&] { return !alive || !alive->isBusy(); }, 5000);
            DialogScript::clear();
        }
        heldOnce("the stock transfer", "transfer_item_stock", from, toastFrom);
    }

    // --- the other stock documents: audit, consumption, reconcile, request ---------------
    // Each through its real screen: lines scanned (the audit) or added through
    // the item's dialog, now and then more while it is sent, its answer now
    // and then lost, then done tapped again or the screen opened anew.
    std::mt19937_64 docRng; // the documents' own stream
    bool docChance(double p) { return std::bernoulli_distribution(p)(docRng); }
    int docPick(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(docRng)); }
    struct DocKind {
        // `ep` is the endpoint the document is sent to; `linesKey` names the array of lines in its
        // form and `qtyKey` the quantity within a line. docLines() reads each kind's form by these
        // two.
        const char *what, *route, *ep, *linesKey, *qtyKey;
        // `scans`: lines are added by barcode and not through the item's dialog. `request`: the
        // document files an order, so the server's stock stays as it is and a warehouse must be
        // chosen first.
        bool scans, request;
    };
    static const std::vector<DocKind> &docKinds()
    {
        // The order is part of the contract: playDocuments() draws 0 to 3 as positions in this
        // table and 4 as the purchase order. A row added here needs its numbers changed too.
        static const std::vector<DocKind> k = {
            {"a stock audit", "AuditStockScreen", "add_end_day_stock", "physical_stock", "stock", true, false},
            {"a consumption", "ConsumptionStock", "damage_minus_stock", "damage_minus_stock", "minus_stock", false, false},
            {"a reconcile", "ReconcileStock", "reconcile_item_stock", "reconcile_stock", "stock", false, false},
            {"a stock request", "RequestStock", "add_item_purchase_order", "stock_update", "stock", false, true}};
        return k;
    }
    StockDocumentScreen *openDoc(const DocKind &k)
    {
        // The request's route is pushed with an argument; the other three take none.
        auto pushed = k.request ? nav.pushNamed(QString::fromLatin1(k.route), std::any(QStringLiteral("outlet")))
                                : nav.pushNamed(QString::fromLatin1(k.route));
        (void)pushed;
        auto *s = topPage<StockDocumentScreen>(nav);
        if (!s || !testenv::waitUntil([&] { return s->loadsFinished() >= 1 && !s->isBusy() && s->isPanelVisible(); }))
            return nullptr;
        // The cast succeeds for the stock request alone, so the other documents skip this step.
        // Because it is done here, a request opened anew after a lost answer has its warehouse
        // chosen again.
        if (auto *r = qobject_cast<RequestStockScreen *>(s)) {
            // The request goes to the warehouse, chosen on its button.
            DialogScript::push(QStringLiteral("LocationDialog"), QVariant(0));
            tapNamed(s, "partyBtn");
            if (!testenv::waitUntil([&] { return r->selectedLocation().has_value(); }, 5000)) return nullptr;
            // An answer the dialog did not use would otherwise wait for the next one of that name.
            DialogScript::clear();
        }
        return s;
    }
    // `qty` units of the item on the document (a scan each on the audit, else
    // its dialog); the units the screen took (0: turned down while sending).
    int addUnits(StockDocumentScreen *s, const DocKind &k, const StockItem &i, int qty)
    {
        // The result is the growth of the total, so a part taken is reported as such: 3 scans of
        // which the screen took 1 give 1.
        const double before = s->totalQty();
        if (k.scans) {
            for (int n = 0; n < qty; ++n) s->searchStockItem(QString::fromLatin1(i.barcode));
            QCoreApplication::processEvents();
            return int(std::lround(s->totalQty() - before));
        }
        QWidget *row = s->findChild<QWidget *>(QStringLiteral("item_") + QString::fromLatin1(i.id));
        if (!row) return 0;
        // Marks where this try's toasts begin, so that an older "being sent" does not end the wait
        // below early.
        const size_t t = f.feedback.toasts().size();
        QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
        auto *d = dialog<StockDialog>();
        if (!d) return 0;
        auto typeInto = [d](const char *name, const QString &text) {
            auto *field = d->findChild<TrevkoTextField *>(QString::fromLatin1(name));
            // The field may be a single-line or a multi-line one, so whichever editor it has is
            // used. A field this dialog does not have is skipped without a failure; a quantity
            // that was not typed shows in the result as units not taken.
            QWidget *editor = !field ? nullptr : field->lineEdit() ? static_cast<QWidget *>(field->lineEdit())
                                                                   : static_cast<QWidget *>(field->textEdit());
            if (!editor) return;
            editor->setFocus();
            QTest::keyClicks(editor, text);
        };
        typeInto("qtyField", QString::number(qty));
        typeInto("commentField", QStringLiteral("counted"));
        tapNamed(d, "doneBtn");
        // Ends on either outcome, the line added or the screen saying that it is sending. With
        // neither, the wait runs out and the result is 0.
        testenv::waitUntil([&] { return s->totalQty() > before || toastHas(t, "being sent"); }, 3000);
        return int(std::lround(s->totalQty() - before));
    }
    // The server's book of a document's lines: item id -> quantity.
    std::map<std::string, double> docLines(const DocKind &k, const OJson &form) const
    {
        std::map<std::string, double> m;
        for (const OJson &l : form.value(k.linesKey, OJson::array())) {
            std::string id = textOf(l, "stock_item_id");
            // A line without a stock item id is matched by its product number: "P-502" gives
            // "502", the form inventory() sends out.
            if (id.empty() && textOf(l, "product_no").rfind("P-", 0) == 0) id = textOf(l, "product_no").substr(2);
            // Lines of one item are summed. This matters to an audit and a reconcile, which set
            // the stock: lines of 2 and 3 set it to 5, not to the last 3.
            m[id] += numberOf(l, k.qtyKey);
        }
        return m;
    }
    void tapDocDone(StockDocumentScreen *s, const char *again)
    {
        // As tapDone() for the stock-in, but the confirming dialog is answered "yes" for these
        // documents.
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QString::fromLatin1(again)));
        DialogScript::push(QStringLiteral("AddInvDialog"),
                           QVariant(QVariantMap{{QStringLiteral("btn"), QStringLiteral("yes")}, {QStringLiteral("note"), QString()}}));
        tapNamed(s, "doneBtn");
    }
    // The screen shows the stock the server holds.
    void showsServersStock(const StockDocumentScreen *s, const std::string &road)
    {
        // Stops at the first item that differs. It has to run after the screen has loaded again,
        // or it would compare the figures from before the document.
        for (const CatInventoryPojo &c : s->categories())
            for (const StockItemPojo &item : c.inventoryItemData.value_or(std::vector<StockItemPojo>{})) {
                const std::string id = item.stockItemId.value_or(QString()).toStdString();
                const double shown = item.actualStock.value_or(QString()).toDouble();
                if (stock.count(id) && std::fabs(shown - stock.at(id)) > 1e-9)
                    return f.fail("stock", "after " + road + " the screen shows " + units(shown) + " of " +
                                               item.stockItemName.value_or(QString()).toStdString() + ", the server holds " +
                                               units(stock.at(id)));
            }
    }
    void stockDocument(const DocKind &k)
    {
        StockDocumentScreen *s = openDoc(k);
        if (!s) return f.fail("stock", std::string(k.what) + ": its screen did not open or load");
        std::map<std::string, double> added;
        std::string what;
        // Adds what the screen took to the running total in any case, and tells whether that was
        // the full quantity. It reads `s` by reference, so it follows the screen it is called
        // with.
        auto add = [&](const StockItem &i, int qty) {
            const int took = addUnits(s, k, i, qty);
            added[i.id] += took;
            return took == qty;
        };
        for (int n = 1 + docPick(3); n > 0; --n) {
            const StockItem &i = stockItems()[size_t(docPick(int(stockItems().size())))];
            const int qty = 1 + docPick(3);
            const size_t t = f.feedback.toasts().size();
            // Nothing is being sent yet, so there is no reason for a unit to be turned down; a
            // part taken is a failure too.
            if (!add(i, qty)) return f.fail("stock", std::string(k.what) + " took no line of " + i.name + "; the till said" + said(t));
            what += (what.empty() ? "" : ", ") + std::to_string(qty) + " x " + i.name;
        }
        const bool behind = docChance(0.5), loseIt = docChance(0.5);
        const size_t from = moves.size(), toastFrom = f.feedback.toasts().size();
        lostCount = 0;
        stall = behind;
        lose = loseIt;
        const std::string road = k.what;
        f.step(road + ": " + what + (behind ? "; more added while it is sent" : "") +
               (loseIt ? " (the server records it and loses its answer)" : ""));
        // Noted before the send and compared with "greater than" at the end, so the check does not
        // depend on how many loads the opening took.
        const int loads = s->loadsFinished();
        tapDocDone(s, "yes");
        if (!reachedServer(road, k.ep, from, toastFrom)) return;
        // Item and the units still owed to it: 2 asked for and 1 taken leaves 1 to add later.
        std::vector<std::pair<const StockItem *, int>> refused;
        if (behind) {
            for (int n = 1 + docPick(2); n > 0; --n) {
                const StockItem &i = stockItems()[size_t(docPick(int(stockItems().size())))];
                const int qty = 1 + docPick(2);
                const int took = addUnits(s, k, i, qty);
                added[i.id] += took;
                if (took < qty) refused.emplace_back(&i, qty - took);
                f.step("  " + std::to_string(qty) + " x " + i.name + " added while it is sent" + (took < qty ? " (turned down)" : ""));
            }
            if (!releaseHeld(k.ep)) return f.fail("identity", road + ": its request was not held at the server");
        }
        // Waits for both, as the lines may be added and compared only when the screen is neither
        // loading nor sending.
        const bool ended = testenv::waitUntil([&] { return !s->isBusy() && !s->isSending(); }, 8000);
        DialogScript::clear();
        if (!ended) return f.fail("identity", road + ": its send did not end");
        // Tried once more now that the screen is free. What it takes goes into `added`, so the sum
        // below expects these units on the screen.
        for (const auto &[i, qty] : refused) added[i->id] += addUnits(s, k, *i, qty);
        // Every unit added is in the document the server took or on the screen.
        std::map<std::string, double> sent;
        // Reads the forms as sent and not the server's stock, so the sum means the same for
        // documents that set, lower or leave the stock.
        for (size_t m = from; m < moves.size(); ++m)
            if (moves[m].endpoint == k.ep && moves[m].answered)
                for (const auto &[id, q] : docLines(k, moves[m].form)) sent[id] += q;
        std::map<std::string, double> left;
        for (const StockItemPojo &l : s->stockLines())
            left[l.stockItemId.value_or(QString()).toStdString()] += l.addStock.value_or(QString()).toDouble();
        for (const StockItem &i : stockItems()) {
            // operator[] gives 0 for an item not in a map, so items nobody touched are checked as
            // 0 against 0.
            const double got = sent[i.id] + left[i.id], want = added[i.id];
            if (std::fabs(got - want) > 1e-9)
                return f.fail("stock", road + ": " + units(want) + " x " + i.name + " added, " + units(sent[i.id]) +
                                           " in the document the server took and " + units(left[i.id]) + " left on the screen");
        }
        if (lostCount > 0) {
            if (!saidUnknown(toastFrom)) return heldOnce(road, k.ep, from, toastFrom);
            f.step("  no answer to " + std::string(k.ep) + "; the till said:" + said(toastFrom));
            const qsizetype q = asked();
            const size_t sentNow = count(k.ep, from);
            if (docChance(0.5)) {
                f.step("  the cashier leaves it, opens it again and adds the same lines");
                // The old screen is gone after this, and its lines are added again from `left`,
                // which was copied from it before.
                nav.pop();
                s = openDoc(k);
                if (!s) return f.fail("stock", road + ": its screen did not open again");
                for (const auto &[id, n] : left)
                    for (const StockItem &i : stockItems())
                        if (id == i.id && n > 0) addUnits(s, k, i, int(std::lround(n)));
            } else {
                f.step("  the cashier taps done again");
            }
            // As with the stock-in, "no" means that a screen which asks sends no second document,
            // and one which does not ask is caught by the count.
            tapDocDone(s, "no");
            testenv::waitUntil([&] { return count(k.ep, from) > sentNow || asked() > q; }, 5000);
            testenv::waitUntil([&] { return !s->isBusy() && !s->isSending(); }, 5000);
            DialogScript::clear();
        }
        heldOnce(road, k.ep, from, toastFrom);
        if (f.failed() || lostCount > 0) return;
        // Answered: the screen read the list again; it shows the server's stock.
        if (!testenv::waitUntil([&] { return s->loadsFinished() > loads && !s->isBusy(); }, 5000))
            return f.fail("stock", road + ": the list was not read again after it was stored");
        showsServersStock(s, road);
    }

    // --- a purchase order's goods accepted ------------------------------------------------
    // The warehouse dispatched an order; the cashier accepts what came. A lost
    // answer: the screen reads the order back, and accepts again only if it
    // still offers to. The stock moves once.
    struct Dispatched {
        std::string id = "61";
        // Pointers into the static item table. The position in this list is also the number by
        // which acceptOrder() addresses the screen's quantity fields.
        std::vector<std::pair<const StockItem *, int>> lines; // item, units dispatched
        // Set by answer() when the acceptance arrives and cleared when a new order is drawn up. It
        // decides what the order's reads say.
        bool accepted = false;
    } po;
    OJson poDetail() const
    {
        OJson lines = OJson::array();
        int n = 0;
        // Rows are numbered 701, 702 and so on in the order of the lines. The server books an
        // acceptance by `item_id`, not by these row numbers.
        for (const auto &[i, q] : po.lines)
            lines.push_back(OJson{{"id", std::to_string(700 + ++n)}, {"item_id", i->id}, {"item_name", i->name},
                                  {"unit_id", "1"}, {"unit_name", "pcs"}, {"order_qty", std::to_string(q)},
                                  {"qty", std::to_string(q)}, {"price", "0"}, {"total", "0"}});
        return lines;
    }
    void acceptOrder()
    {
        // The order must be complete before the screen is pushed, as its first load already reads
        // it.
        po.lines.clear();
        po.accepted = false;
        for (const StockItem &i : stockItems())
            if (docChance(0.5) || (po.lines.empty() && &i == &stockItems().back())) po.lines.emplace_back(&i, 1 + docPick(5));
        // A snapshot, as earlier roads may have moved the stock away from the day's starting
        // figures.
        const std::map<std::string, double> before = stock;
        auto pushed = nav.push(std::make_unique<PODetailScreen>(QString::fromStdString(po.id), QStringLiteral("accept")));
        (void)pushed;
        auto *s = topPage<PODetailScreen>(nav);
        if (!s || !testenv::waitUntil([&] { return s->loadsFinished() >= 1 && !s->isBusy(); }))
            return f.fail("stock", "the purchase order did not open or load");
        // The loop below addresses fields by line number, so the count has to agree first.
        if (s->lines().size() != po.lines.size())
            return f.fail("stock", "the purchase order shows " + std::to_string(s->lines().size()) + " dispatched lines, the server holds " +
                                       std::to_string(po.lines.size()));
        std::map<std::string, double> accepted;
        std::string what;
        for (size_t i = 0; i < po.lines.size(); ++i) {
            // All that was dispatched or one less: 5 gives 5 or 4, and 1 may give 0, a line of
            // which nothing came.
            const int q = po.lines[i].second - docPick(2);
            s->acceptCtrl(int(i))->setText(QString::number(q));
            accepted[po.lines[i].first->id] += q;
            what += (what.empty() ? "" : ", ") + std::to_string(q) + " of " + std::to_string(po.lines[i].second) + " " + po.lines[i].first->name;
        }
        const size_t from = moves.size(), toastFrom = f.feedback.toasts().size();
        lostCount = 0;
        lose = docChance(0.6);
        f.step("purchase order " + po.id + " accepted: " + what + (lose ? " (the server records it and loses its answer)" : ""));
        // The offer to print the goods receipt is dismissed.
        DialogScript::push(QStringLiteral("NotePrintPrompt"), std::nullopt);
        const int loads = s->loadsFinished();
        tapNamed(s, "acceptBtn");
        if (!reachedServer("the purchase order's acceptance", "accept_po_items", from, toastFrom)) return;
        // The screen reads the order again both after a success and after a lost answer, so a
        // further load marks the end of either.
        testenv::waitUntil([&] { return s->loadsFinished() > loads && !s->isBusy(); }, 8000);
        if (lostCount > 0) {
            f.step("  no answer to accept_po_items; the till said:" + said(toastFrom));
            // Looked up anew after the reload. Since the server recorded the acceptance, the order
            // it reads back offers none; if the button is still enabled and the tap sends again,
            // the count becomes 2 and heldOnce() fails the road.
            QWidget *again = s->findChild<QWidget *>(QStringLiteral("acceptBtn"));
            if (again && again->isEnabled()) {
                f.step("  the order offers accept again; the cashier taps it");
                const int l2 = s->loadsFinished();
                tapNamed(s, "acceptBtn");
                testenv::waitUntil([&] { return s->loadsFinished() > l2 && !s->isBusy(); }, 5000);
            }
        }
        DialogScript::clear();
        heldOnce("the purchase order's acceptance", "accept_po_items", from, toastFrom);
        if (f.failed()) return;
        // Goes through the whole table, so an item that was not on the order must not have moved
        // either. Till Rolls at 12 with 3 accepted must stand at 15, not at 18.
        for (const StockItem &i : stockItems()) {
            const double want = before.at(i.id) + (accepted.count(i.id) ? accepted.at(i.id) : 0);
            if (std::fabs(stock.at(i.id) - want) > 1e-9)
                return f.fail("stock", "purchase order " + po.id + ": " + units(accepted.count(i.id) ? accepted.at(i.id) : 0) + " x " +
                                           i.name + " accepted, the server's stock of it moved from " + units(before.at(i.id)) +
                                           " to " + units(stock.at(i.id)));
        }
    }
    void playDocuments()
    {
        std::vector<int> roads = {0, 1, 2, 3, 4};
        std::shuffle(roads.begin(), roads.end(), docRng);
        // The five roads are shuffled and the first one or two kept, so no document is played
        // twice in a day.
        roads.resize(size_t(1 + docPick(2)));
        for (int r : roads) {
            if (f.failed()) break;
            if (r < 4) stockDocument(docKinds()[size_t(r)]);
            else acceptOrder();
            // Each road starts from the base page, whatever the one before it left open, also when
            // it returned early.
            closeToBase(nav);
        }
    }

    // --- a purchase return ---------------------------------------------------------------
    std::string supplierId = "7";
    void purchaseReturn()
    {
        const int supplier = pick(2);
        supplierId = supplier == 0 ? "7" : "8";
        // Keeps the open dialog's task, so that its completion can be tested further down: the
        // task being ready is how the road sees that the return has closed.
        std::optional<QCoro::Task<bool>> page;
        page.emplace(PurchaseReturnScreen::open(nav.topPage()));
        auto *s = dialog<PurchaseReturnScreen>();
        if (!s) return f.fail("the ledger", "the purchase return did not open");
        // Answered by position: 0 is supplier 7 and 1 is supplier 8, in the order of the list the
        // server sends.
        DialogScript::push(QStringLiteral("SupplierDialog"), QVariant(supplier));
        tapNamed(s, "supplierRow");
        if (!testenv::waitUntil([&] { return s->supplier().has_value(); }))
            return f.fail("the ledger", "the purchase return's supplier was not chosen");
        std::string what;
        for (int n = 1 + pick(2); n > 0; --n) {
            const CatalogueItem &c = f.ledger.catalogue[size_t(pick(f.ledger.plainCount()))];
            const QString name = QString::fromStdString(c.name);
            const size_t before = s->lines().size();
            // Run when the search dialog opens, after this turn of the loop may have ended, so the
            // name is captured by value. It takes the first result; with no result the dialog is
            // dismissed and no line is added.
            DialogScript::pushFn(QStringLiteral("ReturnItemSearchDialog"), [name](QWidget *content) -> DialogResult {
                auto *d = qobject_cast<ReturnItemSearchDialog *>(content);
                d->search(name);
                if (d->results().empty()) return std::nullopt;
                return QVariant::fromValue(d->results().front());
            });
            tapNamed(s, "addItem");
            // Ends when a line is added or when the dialog has used its script. The second case
            // covers a search that found nothing, which would otherwise cost the full three
            // seconds.
            testenv::waitUntil([&] { return s->lines().size() > before || !DialogScript::hasPending(QStringLiteral("ReturnItemSearchDialog")); }, 3000);
            what += (what.empty() ? "" : ", ") + c.name;
        }
        // Nothing to return is noted as a step and not as a failure; it depends on the items that
        // were drawn.
        if (s->lines().empty()) {
            DialogScript::clear();
            return f.step("the purchase return: no item found");
        }
        // A cost of 5 to 64 for each line, typed in place of whatever cost the screen filled in.
        for (int i = 0; i < int(s->lines().size()); ++i) s->setCost(i, QString::number(5 + pick(60)));
        const size_t from = moves.size(), toastFrom = f.feedback.toasts().size();
        lostCount = 0;
        lose = chance(0.6);
        f.step("a purchase return of " + what + " to supplier " + supplierId +
               (lose ? " (the server records it and loses its answer)" : ""));
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("yes")));
        // The debit note's print offered on success: not printed.
        DialogScript::push(QStringLiteral("NotePrintPrompt"), std::nullopt);
        // The dialog closes itself after a stored return, so it is not touched through `s` any
        // more.
        QPointer<PurchaseReturnScreen> alive(s);
        tapNamed(s, "submit");
        if (!reachedServer("the purchase return", "create_purchase_return", from, toastFrom)) return;
        if (lostCount > 0) {
            testenv::waitUntil([&] { return f.feedback.toasts().size() > toastFrom || !alive; }, 8000);
            f.step("  no answer to create_purchase_return; the till said:" + said(toastFrom));
            if (alive) {
                // Removes the print answer left from the first try, and any unused "yes", which
                // would otherwise answer the question whether to send again.
                DialogScript::clear();
                const qsizetype q = asked();
                DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("no")));
                f.step("  the cashier taps return again");
                tapNamed(alive, "submit");
                testenv::waitUntil([&] { return count("create_purchase_return", from) > 1 || asked() > q; }, 5000);
            }
        } else {
            // The server answered, so the dialog has to close by itself; staying open would invite
            // the cashier to send the return again.
            if (!testenv::waitUntil([&] { return page->isReady(); }, 5000))
                f.fail("the ledger", "the purchase return the server stored did not close; the till said" + said(toastFrom));
        }
        DialogScript::clear();
        heldOnce("the purchase return", "create_purchase_return", from, toastFrom);
        // Closes a dialog still open after a lost answer, before `page` goes out of scope.
        closeToBase(nav);
    }

    // --- a payment to the supplier, on its ledger -----------------------------------------
    void supplierPayment()
    {
        auto pushed = nav.push(std::make_unique<SupplierLedgerScreen>(QString::fromStdString(supplierId),
                                                                       QStringLiteral("Supplier ") + QString::fromStdString(supplierId)));
        (void)pushed;
        auto *s = topPage<SupplierLedgerScreen>(nav);
        if (!s) return f.fail("the ledger", "the supplier ledger did not open");
        // An empty text when the label is not there, which matches no amount, so the waits below
        // simply run out and fail.
        auto payableShown = [s]() -> QString {
            auto *l = s->findChild<QLabel *>(QStringLiteral("payableText"));
            return l ? l->text() : QString();
        };
        const std::string want0 = "Outstanding payable: " + f.money(payable[supplierId]);
        // Compares the end of the label, as the amount follows other text. This first check shows
        // that the ledger starts from the server's figure, including a return played just before.
        if (!testenv::waitUntil([&] { return payableShown().endsWith(QString::fromStdString(f.money(payable[supplierId]))); }, 5000))
            return f.fail("the ledger", "the supplier ledger shows [" + payableShown().toStdString() + "], the server holds " + want0);
        // A payment of 50 to 449, well below either supplier's starting payable.
        const int amount = 50 + pick(400);
        const size_t from = moves.size(), toastFrom = f.feedback.toasts().size();
        lostCount = 0;
        lose = chance(0.6);
        f.step("a payment of " + std::to_string(amount) + " to supplier " + supplierId +
               (lose ? " (the server records it and loses its answer)" : ""));
        DialogScript::push(QStringLiteral("RecordPaymentDialog"), QVariant(QString::number(amount)));
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("yes")));
        tapNamed(s, "paymentButton");
        if (!reachedServer("the supplier payment", "add_supplier_ledger_entry", from, toastFrom)) return;
        if (lostCount > 0) {
            testenv::waitUntil([&] { return f.feedback.toasts().size() > toastFrom; }, 8000);
            f.step("  no answer to add_supplier_ledger_entry; the till said:" + said(toastFrom));
            DialogScript::clear();
            const qsizetype q = asked();
            // The same amount for the same supplier is entered again, as a cashier would who was
            // told that the outcome is not known. "no" then answers the question whether to record
            // it again.
            DialogScript::push(QStringLiteral("RecordPaymentDialog"), QVariant(QString::number(amount)));
            DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("no")));
            f.step("  the cashier records the payment again");
            tapNamed(s, "paymentButton");
            testenv::waitUntil([&] { return count("add_supplier_ledger_entry", from) > 1 || asked() > q; }, 5000);
        }
        DialogScript::clear();
        heldOnce("the supplier payment", "add_supplier_ledger_entry", from, toastFrom);
        if (f.failed() || lostCount > 0) return;
        // Recorded: the ledger reads the payable again as the server holds it.
        const QString want = QString::fromStdString(f.money(payable[supplierId]));
        if (!testenv::waitUntil([&] { return payableShown().endsWith(want); }, 5000))
            f.fail("the ledger", "after the payment the supplier ledger shows [" + payableShown().toStdString() +
                                     "], the server holds " + want.toStdString());
    }

    // --- a bank deposit against past days' cash ---------------------------------------
    void advanceDeposit()
    {
        auto pushed = nav.pushNamed(QStringLiteral("AdvanceBankDeposite"));
        (void)pushed;
        auto *s = topPage<AdvBankTransferScreen>(nav);
        if (!s) return f.fail("identity", "the advance bank deposit did not open");
        // Without cash to deposit there is nothing to try, so the road ends as a step and not as a
        // failure.
        if (!testenv::waitUntil([&] { return s->reply().has_value() && s->cashAvailable() > 0; }, 5000))
            return f.step("the advance bank deposit: no days' cash read");
        // The cash on offer less 0 to 149, in whole units, so the deposit does not exceed what the
        // screen says is available.
        const int amount = int(s->cashAvailable()) - pick(150);
        s->depositField()->setText(QString::number(amount));
        s->noteField()->setPlainText(QStringLiteral("to the bank"));
        const size_t from = moves.size(), toastFrom = f.feedback.toasts().size();
        lostCount = 0;
        lose = chance(0.6);
        f.step("a bank deposit of " + std::to_string(amount) + " against the past days' cash" +
               (lose ? " (the server records it and loses its answer)" : ""));
        QPointer<AdvBankTransferScreen> alive(s);
        // Its confirmation, then (after an earlier lost answer) whether to send again.
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("yes")));
        DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("yes")));
        tapNamed(s, "submitButton");
        if (!reachedServer("the advance bank deposit", "add_advance_bank_deposit", from, toastFrom)) return;
        if (lostCount > 0) {
            // A toast, the screen being destroyed and another page on top each end the wait, as
            // the screen may react to a lost answer in any of these ways.
            testenv::waitUntil([&] { return f.feedback.toasts().size() > toastFrom || !alive || nav.topPage() != alive.data(); }, 8000);
            f.step("  no answer to add_advance_bank_deposit; the till said:" + said(toastFrom));
            if (alive && nav.topPage() == alive.data()) {
                // The days' cash has to be read again before the amount is entered, as the
                // submission is made against it.
                testenv::waitUntil([&] { return alive->reply().has_value(); }, 5000);
                DialogScript::clear();
                const qsizetype q = asked();
                alive->depositField()->setText(QString::number(amount));
                // Two questions are expected in this order: the usual confirmation, answered
                // "yes", then whether to send again, answered "no".
                DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("yes")));
                DialogScript::push(QStringLiteral("TrevkoQuestionDialog"), QVariant(QStringLiteral("no")));
                f.step("  the cashier submits again");
                tapNamed(alive, "submitButton");
                // Two questions past the mark, where the other roads wait for one, because the
                // first is just the confirmation.
                testenv::waitUntil([&] { return count("add_advance_bank_deposit", from) > 1 || asked() > q + 1; }, 5000);
            }
        } else {
            // A recorded deposit leaves the screen. No failure is raised if it stays; heldOnce()
            // judges the road by the request.
            testenv::waitUntil([&] { return !alive || nav.topPage() != alive.data(); }, 5000);
        }
        DialogScript::clear();
        heldOnce("the advance bank deposit", "add_advance_bank_deposit", from, toastFrom);
    }

    // Which parts play() runs; backOffice() sets both before it starts the day's desk.
    bool office = true, documents = false;
    void play()
    {
        openStage(window, nav, base, 1280, 800);
        if (office) playOffice();
        // Left out after a failure in the office part, as the book and the screens may no longer
        // agree. The stage is closed in either case.
        if (documents && !f.failed()) playDocuments();
        closeToBase(nav);
        closeStage(nav);
    }
    void playOffice()
    {
        // The supplier paid is the one a return went to, when both are played.
        std::vector<int> roads = {0, 1, 3, 4};
        std::shuffle(roads.begin(), roads.end(), rng);
        // Places the payment right behind the return, so that `supplierId` is already the return's
        // supplier. A shuffle of 4, 1, 0, 3 becomes 4, 1, 2, 0, 3.
        roads.insert(std::find(roads.begin(), roads.end(), 1) + 1, 2);
        for (int r : roads) {
            if (f.failed()) break;
            switch (r) {
            case 0: stockIn(); break;
            case 1: purchaseReturn(); break;
            case 2: supplierPayment(); break;
            case 4: transfer(); break;
            // Number 3, the bank deposit.
            default: advanceDeposit(); break;
            }
            closeToBase(nav);
        }
    }
};

void DayFixture::backOffice()
{
    // Two generators, each seeded from the day's seed with a constant of its own, so whether the
    // documents are played does not depend on the draw for the office, and a change in one leaves
    // the other's days as they were. Either, both or neither may be played.
    std::mt19937_64 plan, docs;
    const bool office = playsAfterTheSales(plan, seed ^ 0x6261636b2d6f6666ull, 0.35);
    // The other stock documents and a purchase order accepted: a draw of their own.
    const bool documents = playsAfterTheSales(docs, seed ^ 0x73746f636b2d646full, 0.25);
    if (!office && !documents) return;
    step(office ? "the back office" : "the back office's stock documents");
    // The office stream goes on from `plan`. On a day with documents alone it is not drawn from,
    // so a fixed 0 does.
    Office area(*this, office ? plan() : 0);
    area.office = office;
    area.documents = documents;
    // Must come before the desk is played, or the documents would run on the generator's default
    // seed and be the same on each such day.
    area.docRng.seed(docs());
    playAtDesk(outlet, area);
}

} // namespace scen
