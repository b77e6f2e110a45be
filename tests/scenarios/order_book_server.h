#pragma once
// The fake outlet server of the scenario days, keeping its order book as a
// real one would: an uploaded sale is filed by outlet and bill number; a
// second upload of the same sale is kept once and must be byte for byte the
// first. Faults are chosen per request by the day (a dropped or a slow answer).

#include "support/fake_outlet_server.h"

#include <QString>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace scen {

class OrderBookServer {
public:
    using Reply = FakeOutletServer::Reply;
    using Json = FakeOutletServer::Json;

    struct Entry {
        QByteArray body; // as first received
        Json order;
        int received = 0;
    };
    // outlet id + bill number -> the sale
    std::map<std::pair<std::string, std::string>, Entry> book;
    // Re-sends whose bytes differ from the first (outlet, bill number).
    std::vector<std::string> mismatches;
    // Bodies that could not be read as an order.
    std::vector<std::string> unreadable;
    // Asked for every upload before it is filed: the fault to answer with
    // (nullopt: a plain acceptance).
    std::function<std::optional<Reply>(const std::string &orderNo)> fault;
    // The answer to any other request (a payment terminal's start), or nullopt.
    std::function<std::optional<Reply>(const FakeOutletServer::Request &)> other;
    // Asked once a request of the roads after the sale was acted on, with its
    // answer: what the till gets instead (nullopt: the answer as it is), the
    // connection closed or a gateway's page (scenario_lost.cpp).
    std::function<std::optional<Reply>(const FakeOutletServer::Request &, const Reply &answer)> loseAnswer;
    // The reads and requests of the money desk (scenario_lost.cpp) or the
    // back office (scenario_stock.cpp), or nullopt.
    std::function<std::optional<Reply>(const FakeOutletServer::Request &)> desk;
    // Every request of the money desk the server acted on: endpoint and form.
    std::vector<std::pair<std::string, Json>> moves;
    // Asked before anything else (a road's request failing once), or nullopt.
    std::function<std::optional<Reply>(const FakeOutletServer::Request &)> first;

    bool start()
    {
        if (!server.start()) return false;
        server.installAsApiBase();
        server.setHandler([this](const FakeOutletServer::Request &r) -> std::optional<Reply> {
            if (first)
                if (std::optional<Reply> a = first(r)) return a;
            if (std::optional<Reply> a = after(r)) {
                if (loseAnswer)
                    if (std::optional<Reply> instead = loseAnswer(r, *a)) return instead;
                return a;
            }
            if (desk)
                if (std::optional<Reply> a = desk(r)) return a;
            if (r.endpoint != QLatin1String("take_away_order_add")) return other ? other(r) : std::nullopt;
            return take(r);
        });
        return true;
    }

    // How an answer the day loses comes to the till: the connection closed, a
    // web front's 502 or 504 page (the back end acted all the same), or the
    // answer behind a notice the back end printed first.
    enum class Loss { dropped, badGateway, gatewayTimeout, afterNoise };
    static Reply lostAs(Loss k, const Reply &answer)
    {
        switch (k) {
        case Loss::badGateway:
            return Reply::html(502, "<html><head><title>502 Bad Gateway</title></head><body><center><h1>502 Bad Gateway</h1>"
                                    "</center><hr><center>nginx</center></body></html>");
        case Loss::gatewayTimeout:
            return Reply::html(504, "<html><head><title>504 Gateway Time-out</title></head><body><center><h1>504 Gateway "
                                    "Time-out</h1></center><hr><center>nginx</center></body></html>");
        case Loss::afterNoise: {
            Reply r = answer;
            r.body = "<br />\n<b>Notice</b>:  Undefined index: device_id in <b>/var/www/api/dashboard.php</b> on line "
                     "<b>214</b><br />\n" + answer.body;
            r.contentType = "text/html; charset=UTF-8";
            return r;
        }
        case Loss::dropped: break;
        }
        return Reply::dropped();
    }

    int uploads() const
    {
        int n = 0;
        for (const auto &[k, e] : book) n += e.received;
        return n;
    }

    FakeOutletServer server;

    // --- the order book after the sale (scenario_after.cpp) ---------------------------
    // Each uploaded sale as the server keeps it: the detail the order screens
    // read, and every return, refund, cancel, update and payment recorded
    // against it.
    struct Held {
        std::string orderId;
        Json detail;                         // as get_order_details answers it
        std::map<std::string, int> returned; // units returned, by dish id
        std::vector<Json> returns;           // create_sale_return forms, as recorded
        std::vector<Json> cancels;           // cancel_order forms
        std::vector<Json> updates;           // update_order bodies
        std::vector<Json> parts;             // part_payment_update forms
    };
    std::map<std::string, Held> held; // by server order id
    std::vector<Json> credits;        // add_wallet_balance forms
    // Every request of the roads after the sale: endpoint and the order id it names.
    std::vector<std::pair<std::string, std::string>> roads;
    int nextOrderId = 9001;
    // How long the server takes to answer get_order_returns (0: at once).
    int returnsDelayMs = 0;
    // Files an order taken elsewhere (another till), as given.
    Held &fileHeld(Json detail);
    // The server's detail of an uploaded sale.
    Json detailOf(const Json &upload);

private:
    void file(const Json &upload);
    std::optional<Reply> after(const FakeOutletServer::Request &r);

    static std::string text(const Json &o, const char *k)
    {
        auto it = o.find(k);
        if (it == o.end() || it->is_null()) return {};
        return it->is_string() ? it->get<std::string>() : it->dump();
    }
    std::optional<Reply> take(const FakeOutletServer::Request &r)
    {
        Json o;
        try {
            o = Json::parse(r.body.toStdString());
        } catch (const std::exception &) {
            unreadable.push_back(r.body.left(200).toStdString());
            return Reply::json(Json{{"status", 400}});
        }
        const std::string no = text(o, "order_no");
        const std::pair<std::string, std::string> key{text(o, "restaurant_id") + "/" + text(o, "rest_unique_id"), no};
        auto it = book.find(key);
        if (it == book.end()) {
            Entry e;
            e.body = r.body;
            e.order = o;
            e.received = 1;
            book.emplace(key, std::move(e));
            file(o);
        } else {
            ++it->second.received;
            if (it->second.body != r.body) mismatches.push_back(key.first + " " + no);
        }
        std::optional<Reply> f = fault ? fault(no) : std::nullopt;
        if (f) return f;
        return Reply::json(Json{{"status", 200}});
    }
};

} // namespace scen
