#pragma once
// The sample shop the demo outlet serves: one brand with one outlet, a
// device code and a cashier with a PIN, a catalogue in a dozen categories
// (GST 5/12/18 %, tax-inclusive and on top, weighed items with a product
// number for PLU labels, variants, modifiers, a combo, a buy-x-get-y offer),
// a bill-amount offer, the payment modes Cash, Card and UPI and a few
// customers. Uploaded orders are numbered and kept in the order book.

#include "order_book.h"
#include "till_book.h"
#include "support/fake_outlet_server.h"

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class DemoShop {
public:
    using Json = nlohmann::ordered_json;
    using Reply = FakeOutletServer::Reply;
    using Request = FakeOutletServer::Request;

    static constexpr const char *kDeviceCode = "DEMO01";
    static constexpr const char *kStaffName = "asha";
    static constexpr const char *kStaffPin = "1234";
    // The second cashier; the till asks each cashier's own PIN.
    static constexpr const char *kSecondStaffName = "vikram";
    static constexpr const char *kSecondStaffPin = "5678";
    static constexpr const char *kOutletPin = "4321";
    // The cursor every item carries; a delta sync from it sends nothing.
    static constexpr const char *kCatalogueStamp = "2026-12-01 09:00:00";
    // Items per page of "get_items_delta" when the request names no limit.
    static constexpr int kDefaultPageSize = 400;

    // newStore: an outlet that has just been set up, with no category and
    // no item yet (the program offers its store set-up wizard).
    DemoShop(int itemCount, QString dataDir, bool newStore = false);
    ~DemoShop();
    DemoShop(const DemoShop &) = delete;
    DemoShop &operator=(const DemoShop &) = delete;

    // The address the shop is served at, once it listens: the well-known
    // items get pictures and the outlet a kiosk page under it.
    void setBaseUrl(const QString &base);
    QString baseUrl() const { return m_base; }
    // The picture address of a well-known item, "" for others.
    static QString pictureName(int id);

    // Answers every endpoint of the shop; nullopt for one it does not serve.
    std::optional<Reply> handle(const Request &req);

    const Json &items() const { return m_items; }
    // The outlet record the sign-ins hand over.
    Json restaurant() const;
    const Json &categories() const { return m_categories; }
    // The lists the item master changes while the demo runs.
    Json &categories() { return m_categories; }
    Json &paymentModes() { return m_paymentModes; }
    Json &taxes() { return m_taxes; }
    // The outlet's decimal places ("2" or "3"), as the item master last set them.
    std::string &decimalValue() { return m_decimalValue; }
    bool isNewStore() const { return m_newStore; }
    // The owner's item master changes the catalogue the till downloads: an
    // item created from the fields of its "add_item" request (its id), one
    // changed by those of "update_item", one deleted. Each change is stamped
    // after kCatalogueStamp, so a delta download from the cursor of an
    // earlier one brings it, a deleted item as an entry marked "deleted".
    // The fields may carry the item's variation groups as the catalogue
    // holds them ("modifier_cat" and "pre" lists); without them the item
    // keeps its own.
    std::string addItem(const Json &fields);
    bool updateItem(const std::string &id, const Json &fields);
    bool deleteItem(const std::string &id);
    // The catalogue entry of an item; nullptr for none.
    const Json *findItem(const std::string &id) const;
    OrderBook &orders() { return m_orders; }
    const OrderBook &orders() const { return m_orders; }
    // Keeps what the till did to order `orderId` with the orders
    // (OrderBook::change); the refusal to answer with when it could not.
    std::optional<Reply> keepChange(const std::string &orderId, const Json &changes);
    // What a cancel request does to its order, on any road the till cancels
    // by: cancelled, its refund, the stock back when it is not consumed.
    static Json cancelOf(const Request &req);
    // The user name of a cashier's member id.
    static std::string staffName(const std::string &userId);
    // Keeps a sale that came by `road` (its endpoint; "" for the ordinary
    // upload) once: the JSON body sent again is answered as the first time
    // and kept once. Held again by its outlet, number and time, or, with
    // `wholeDocument`, only when the body is the same member for member.
    // `accepted` makes the reply from the order's number and whether it
    // was already held; a body that is not an object or that cannot be
    // stored gets a refusal.
    struct Kept {
        int number;
        bool again;
        const Json &order;
    };
    Reply keepSale(const Request &req, const std::string &road, bool wholeDocument,
                   const std::function<Json(const Kept &)> &accepted);

    // What the settings page last sent ("on"/"off" for the cash drawer with
    // its opening and closing balance, the reporting e-mails). The outlet
    // record carries it, and it is kept in the data folder (settings.json),
    // so the owner's sign-in and a restart of the demo find it again.
    struct OutletSettings {
        std::string cashDrawer = "off";
        std::string emails;
    };
    const OutletSettings &outletSettings() const { return m_settings; }
    // Stores the settings; false when the file could not be written (the
    // settings are then kept as they were).
    bool setOutletSettings(OutletSettings s);

    // The till's day as it recorded it (the opening balance once a day, the
    // close, its cash entries and bank deposits), kept in the data folder
    // (till_day.json). A closed day asks for a new opening balance.
    using TillDay = ::TillDay;
    const TillDay &tillDay() const { return m_till.day(); }
    TillBook &till() { return m_till; }
    const TillBook &till() const { return m_till; }
    // Whether today's opening balance is in and the day not closed.
    bool dayOpen() const;

    // Well-known items of the sample catalogue, by id.
    static constexpr int kBarcodeItem = 1;   // "Basmati Rice 1kg", sold each, EAN-13 barcode
    static constexpr int kWeighedItem = 2;   // "Tomato", sold by weight, product number 00002
    static constexpr int kVariantParent = 3; // "Cotton T-Shirt" (no barcode), its sizes S, M, L follow
    static constexpr int kModifierItem = 7;  // "Masala Chai", cup, sugar and add-on choices
    static constexpr int kComboItem = 8;     // "Breakfast Combo"
    static constexpr int kOfferItem = 9;     // "Shampoo 200ml", buy 2 get 1 free
    // The EAN-13 barcode of item `id` (sold-each items only).
    static QString barcodeOf(int id);

private:
    void buildCatalogue(int itemCount);
    Json deviceCodeReply(const Request &req) const;
    Json config() const;
    QByteArray itemsDelta(const Request &req) const;
    Json balanceEntry(const Request &req);
    static Json terminal(const std::string &deviceId);

    void redumpItems();
    QString settingsPath() const;
    void loadSettings();
    void applyFields(Json &item, const Json &fields) const;
    // The entries of the outlet's tax list with these ids ("7,8").
    Json taxesOf(const std::string &ids) const;
    std::string nextStamp();

    bool m_newStore = false;
    Json m_categories = Json::array();
    Json m_paymentModes = Json::array();
    Json m_taxes = Json::array();
    std::string m_decimalValue = "2";
    Json m_items = Json::array();
    QByteArray m_itemsBody;             // the whole catalogue, dumped once
    std::vector<std::string> m_itemTexts; // each item dumped once, for the pages
    int m_nextItemId = 900001;
    std::string m_stamp = kCatalogueStamp; // of the latest change
    struct Removed {
        std::string stamp;
        std::string text; // the entry a delta download carries
    };
    std::vector<Removed> m_removed;
    OrderBook m_orders;
    QString m_dataDir;
    OutletSettings m_settings;
    TillBook m_till;
    QString m_base;
};
