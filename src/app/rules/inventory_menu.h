#pragma once
// The entries of the inventory menu as the outlet's settings allow them,
// and where a stock request goes. No widgets.

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace invmenu {

enum class Action {
    Route,          // open `route` (with `args` when given)
    RequestChoice,  // the stock-request destination, then "RequestStock"
    PinRoute,       // the outlet PIN, then `route`
    PurchaseReturn, // the purchase return page
};

struct Entry {
    QString title;   // a translation key, or a fixed text when `fixedTitle`
    bool fixedTitle = false;
    Action action = Action::Route;
    QString route;
    std::vector<std::pair<QString, QString>> args; // a map argument, in order
};

// The settings the menu reads; a missing one reads as "".
using Setting = std::function<QString(const QString &key)>;
std::vector<Entry> entries(const Setting &setting);

// The "RequestStock" argument for the setting `po_request_to`: its value, or
// "supplier" when empty; none for "both" (ask first).
std::optional<QString> requestTarget(const QString &poRequestTo);

} // namespace invmenu
