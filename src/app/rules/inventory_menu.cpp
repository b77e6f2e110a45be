/*
 * Builds the inventory menu by asking the caller's setting function for each switch and adding the
 * entries that are allowed, in display order. Nothing is opened here: an entry carries an action,
 * a route and its arguments for the caller to carry out. requestTarget settles the destination of
 * a stock request separately from the list.
 */
#include "rules/inventory_menu.h"

namespace invmenu {

namespace {
// Only the exact text "disable" hides an entry.
bool shown(const QString &value) { return value != QLatin1String("disable"); }
} // namespace

std::vector<Entry> entries(const Setting &setting)
{
    auto s = [&setting](const char *key) { return setting(QString::fromLatin1(key)); };
    const QString on = QStringLiteral("on"), off = QStringLiteral("off");
    std::vector<Entry> out;
    auto poList = [](const char *action) {
        return std::vector<std::pair<QString, QString>>{{QStringLiteral("stockType"), QStringLiteral("item")},
                                                        {QStringLiteral("action"), QString::fromLatin1(action)}};
    };
    // Read once for two entries, so the request and its history appear or go together.
    const bool requests = shown(s("item_stock_request_status"));
    if (shown(s("add_item_stock_status")))
        out.push_back({QStringLiteral("item_manage_stock"), false, Action::Route, QStringLiteral("AddItemStock"), {}});
    if (shown(s("item_stock_consumption_status")))
        out.push_back({QStringLiteral("Item_Stock_Consumption"), false, Action::Route,
                       QStringLiteral("ConsumptionStock"), {}});
    if (requests)
        out.push_back({QStringLiteral("item_stock_request"), false, Action::RequestChoice,
                       QStringLiteral("RequestStock"), {}});
    // Unlike the entries that a missing setting leaves visible, this one needs the exact text
    // "on".
    if (s("po_stock_approval") == on)
        out.push_back({QStringLiteral("stock_accept"), false, Action::Route, QStringLiteral("POList"), poList("accept")});
    // One brand keeps batches: its reconcile waits until both expiry switches are stored off.
    const bool expiryOff = s("stock_expiry") == off && s("brand_stock_expiry") == off;
    // For the one brand, a switch that was never stored reads as "" and not "off", so the entry
    // stays hidden. Other brands depend on the status setting alone.
    if (shown(s("reconcile_item_stock_status")) && (s("brand_id") != QLatin1String("pumel498") || expiryOff))
        out.push_back({QStringLiteral("reconcile_item_stock"), false, Action::PinRoute,
                       QStringLiteral("ReconcileStock"), {}});
    if (shown(s("transfer_item_stock_status")))
        out.push_back({QStringLiteral("transfer_item_stock"), false, Action::PinRoute,
                       QStringLiteral("TransferStock"), {}});
    // Added whatever the settings say, so the menu is never empty.
    out.push_back({QStringLiteral("Purchase Return"), true, Action::PurchaseReturn, QString(), {}});
    if (requests)
        out.push_back({QStringLiteral("stock_request_history"), false, Action::Route, QStringLiteral("POList"),
                       poList("history")});
    return out;
}

std::optional<QString> requestTarget(const QString &poRequestTo)
{
    // No value means the caller has to ask; a text other than "both" or "" is passed on unchanged.
    if (poRequestTo == QLatin1String("both")) return std::nullopt;
    if (poRequestTo.isEmpty()) return QStringLiteral("supplier");
    return poRequestTo;
}

} // namespace invmenu
