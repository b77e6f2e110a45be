#pragma once
// The item master's lists and small forms without their widgets: the hub's
// entries, the item list's categories, the online availability filter and
// selection, the stock entry's update and texts, the category tax ids, and
// the variation group body.

#include "model/dish_pojo.h"
#include "model/record_rules.h"
#include "model/stock_records.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace itemmaster {

// --- the hub ------------------------------------------------------------------

struct HubEntry {
    QString route;
    QString titleKey;
    // The description's keys; their translations are joined by ", ".
    QStringList descriptionKeys;
    QString icon; // Material icon name, by route
};
// The areas in their order; the online menu first only when it is offered.
std::vector<HubEntry> hubEntries(bool showOnlineMenu);
QString hubIcon(const QString &route);

// A JSON value as the item tiles hold it (maps, lists, texts, numbers);
// jsonOf reads it back.
QVariant variantOf(const Json &v);

// --- the item list ------------------------------------------------------------

// The categories of a "get_cuisine_by_restaurant" list as maps, every one of
// type "combo" left out; nothing for a reply that is not a list.
Json listCategories(const Json &reply);
// A category's items arrived (the reply of "get_dish_by_cuisine_…" for the
// id asked for): a non-empty list goes to the category of its first item's
// "cusineid", an empty one gives the asked category an empty list when it has
// none yet. False when nothing changed.
bool placeCategoryItems(Json &categories, const QString &askedId, const Json &reply);

// --- online availability --------------------------------------------------------

// The categories shown for a search text and the out-of-stock filter (see
// OnlineItemScreen); a category listing only some of its items is a copy.
std::vector<OnlineItemsPojo> filterOnlineItems(const std::vector<OnlineItemsPojo> &all, const QString &search,
                                               bool outOfStockOnly);
// The ids of a category's items, in order (items without an id left out).
QStringList itemIdsOf(const OnlineItemsPojo &category);
// Whether every item of the category is selected (false for none).
bool allSelected(const OnlineItemsPojo &category, const QStringList &selected);
// The header box: unticks all when all were ticked, else adds the missing.
void toggleCategory(QStringList &selected, const OnlineItemsPojo &category);
// One item's box.
void toggleId(QStringList &selected, const QString &id);
// The status an online item or variation toggles to.
QString toggledStock(const QString &status);
// The platform ids that are on after the platform at `index` takes
// `newStatus`, joined by ",".
QString activePlatformIds(const Json &platforms, int index, const QString &newStatus);
// A variation row shown for a search text: its name or its group name holds it.
bool variationMatches(const Json &variation, const QString &search);

// --- stock entry ----------------------------------------------------------------

// The stock on hand: its text as a number, 0 when missing or not a number.
double stockOf(const DishPojo &item);
// A quantity as the screen shows it: no decimals when whole, else two.
QString shownQty(double v);
// The code a row shows: the barcode, else the product number, else "".
QString codeOf(const DishPojo &item);
// The search field's hint: the text before the first ",", trimmed.
QString searchHint(const QString &itemDesc);
// The typed quantity; not a number counts as 0.
double parseQty(const QString &typed);
// The "add_stock" document for one item.
Json stockUpdate(const QString &restaurantId, const QString &itemId, double qty, const QString &batch,
                 const QDate &today);

// --- categories -------------------------------------------------------------------

// The ids of the ticked taxes of the chosen pricing, in ticking order,
// joined by ","; empty when taxes are set per item or no pricing is chosen.
QString categoryTaxIds(const Json &chosen, const QString &itemPricing, bool itemWiseTax);
// The outlet's taxes whose id is in the category's "1,2" text, in reply order.
Json chosenTaxesOf(const Json &taxes, const OptText &taxIdText);
// The category's own taxes before the outlet's list is in: one map with "id"
// and "tax_amount" (the category's pricing) per id of its "1,2" text.
Json ownCategoryTaxes(const OptText &taxIdText, const QString &itemPricing);

// --- variation groups -------------------------------------------------------------

struct GroupDraft {
    QString name;
    QString type = QStringLiteral("Multi"); // "Single" or "Multi", any letter case
    QString minimum;
    QString maximum;
    Json options = Json::array(); // {"pref_name", "pref_price", …}
};
bool isSingle(const QString &type);
// A typed option price: ".5" -> "0.5", "12." -> "12".
QString optionPrice(const QString &typed);
// The options sent: those with a name and a price, in order.
Json keptOptions(const Json &options);
// The selection limits sent: "1"/"1" for a variation group; for add-ons
// empty counts as "0" and neither is more than the number of kept options.
struct Limits {
    QString minimum;
    QString maximum;
};
Limits groupLimits(const GroupDraft &d);
// A minimum above a maximum that is set (a maximum of 0 sets none).
bool limitsConflict(const Limits &l);
// The body of "add_variation_new" / "update_variation_new".
Json variationBody(const GroupDraft &d, const QString &restaurantId, const QString &waiterId,
                   const QString &username, const std::optional<QString> &groupId);

} // namespace itemmaster
