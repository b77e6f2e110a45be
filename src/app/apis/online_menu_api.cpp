/*
 * Builds and sends the requests that switch online items, variations and platforms and set online
 * prices. Constant endpoint tables hold the server name, the fields and the reply check of each
 * request, and the routines supply only the values, stored in Args under the names that the
 * tables' arg() entries read. The two namespaces have a kMenu table each, so similar routines
 * differ mainly in the table they use. changeStatusOrderApp stands apart: it assembles its field
 * list at run time from the caller's form and its own fields.
 */
#include "apis/online_menu_api.h"

#include <algorithm>

using namespace api;

namespace {
// The weraFoodAPI menu updates carry this field where the dataAPI ones carry restUniqueId().
Field merchantId() { return setting("werafood_merchant_id", "wera_food_merchantid"); }
// The keys are argument names, so they must be spelled exactly as in the arg() entries of the
// endpoint they are used with. They are read as Latin-1, which suits the plain ASCII names used
// here.
Args pairArgs(const char *k1, const QString &v1, const char *k2, const QString &v2)
{
    Args a;
    a.set(QString::fromLatin1(k1), v1).set(QString::fromLatin1(k2), v2);
    return a;
}
} // namespace

namespace dataAPI {

const Endpoint kGetItems{"get_online_category_wise_items_status", Via::PostHeader, {restaurantId(), restUniqueId()},
                         Check::Quiet};
const Endpoint kOnlineVariation{"get_online_variation_list", Via::PostHeader, {restaurantId(), restUniqueId()},
                                Check::Quiet};
// Designated initializers have to follow the member order of OnlineMenuEndpoints, so a new request
// goes in the same position in the struct and in both tables. The item status request says
// multiple_items "yes" even for a single id, which lets one endpoint serve one id and a joined
// list alike.
const OnlineMenuEndpoints kMenu{
    .getPlatforms{"get_rest_status", Via::PostHeader, {restaurantId()}, Check::Quiet},
    .updateOnlineItemsStatus{"update_online_items_status", Via::PostHeader,
                             {restaurantId(), restUniqueId(), arg("item_id"), arg("status"),
                              constant("multiple_items", "yes"), arg("turn_on_time").given()},
                             Check::Message},
    .updateVarStatus{"update_online_variation_status", Via::PostHeader,
                     {restaurantId(), restUniqueId(), arg("pref_id"), arg("status")}, Check::Message},
    .updatePlatformStatus{"update_rest_status", Via::PostHeader, {restaurantId(), arg("kitchen_name"), arg("status")},
                          Check::Message},
    .updateOnlineItem{"update_online_items_price", Via::PostHeader,
                      {restaurantId(), restUniqueId(), arg("item_id"), arg("online_price")}, Check::Message},
    .updateOnlineVar{"update_online_variation_price", Via::PostHeader,
                     {restaurantId(), restUniqueId(), arg("pref_id"), arg("online_pref_price")}, Check::Message},
};

// The three list routines have no widget to report to, which fits the Quiet check on their
// endpoints.
QCoro::Task<Json> getItems() { co_return co_await call(kGetItems, nullptr, {}); }
QCoro::Task<Json> onlineVariation() { co_return co_await call(kOnlineVariation, nullptr, {}); }
QCoro::Task<Json> getPlatforms() { co_return co_await call(kMenu.getPlatforms, nullptr, {}); }

QCoro::Task<Json> update_online_items_status(QString itemIds, QString status, QWidget *context,
                                             std::optional<QString> turnOnTime)
{
    Args a = pairArgs("item_id", itemIds, "status", status);
    // The argument is left unset when there is no time, and the given() mark on the endpoint's
    // field relies on that difference.
    if (turnOnTime) a.set("turn_on_time", turnOnTime);
    co_return co_await call(kMenu.updateOnlineItemsStatus, context, std::move(a));
}

QCoro::Task<Json> updateVarStatus(QString prefId, QString status, QWidget *context)
{
    co_return co_await call(kMenu.updateVarStatus, context, pairArgs("pref_id", prefId, "status", status));
}

QCoro::Task<Json> updatePlatformStatus(QString kitchenName, QString status, QWidget *context)
{
    co_return co_await call(kMenu.updatePlatformStatus, context,
                            pairArgs("kitchen_name", kitchenName, "status", status));
}

// The price travels as the text it was given; nothing here parses, rounds or checks it.
QCoro::Task<Json> updateOnlineItem(QString itemId, QString price, QWidget *context)
{
    co_return co_await call(kMenu.updateOnlineItem, context, pairArgs("item_id", itemId, "online_price", price));
}

QCoro::Task<Json> updateOnlineVar(QString prefId, QString price, QWidget *context)
{
    co_return co_await call(kMenu.updateOnlineVar, context, pairArgs("pref_id", prefId, "online_pref_price", price));
}

} // namespace dataAPI

namespace weraFoodAPI {

// Inside this namespace the plain name kMenu means this table, not the one in dataAPI. The item
// status request has no multiple_items or turn_on_time field here, and the platform request takes
// one list of ids instead of a kitchen name with a status.
const OnlineMenuEndpoints kMenu{
    .getPlatforms{"werafoods_get_rest_status", Via::PostHeader, {restaurantId()}, Check::Quiet},
    .updateOnlineItemsStatus{"werafoods_update_online_items_status", Via::PostHeader,
                             {restaurantId(), merchantId(), arg("item_id"), arg("status")}, Check::Message},
    .updateVarStatus{"werafoods_update_online_variation_status", Via::PostHeader,
                     {restaurantId(), merchantId(), arg("pref_id"), arg("status")}, Check::Message},
    .updatePlatformStatus{"werafoods_update_rest_status", Via::PostHeader,
                          {restaurantId(), arg("active_platform"), merchantId()}, Check::Message},
    .updateOnlineItem{"werafoods_update_online_items_price", Via::PostHeader,
                      {restaurantId(), merchantId(), arg("item_id"), arg("online_price")}, Check::Message},
    // The aggregator's variation price goes to the server's own endpoint.
    .updateOnlineVar{"update_online_variation_price", Via::PostHeader,
                     {restaurantId(), merchantId(), arg("pref_id"), arg("online_pref_price")}, Check::Message},
};
// The fields the routine sets into the caller's map; user_id only for "1".
const Endpoint kChangeStatusOrderApp{"werafoods_update_online_order_status", Via::PostHeader,
                                     {restaurantId(), restUniqueId(), arg("order_id"), arg("new_state"), userId()},
                                     Check::Message};

QCoro::Task<Json> wf_getPlatforms() { co_return co_await call(kMenu.getPlatforms, nullptr, {}); }

QCoro::Task<Json> wf_update_online_items_status(QString itemIds, QString status, QWidget *context)
{
    co_return co_await call(kMenu.updateOnlineItemsStatus, context, pairArgs("item_id", itemIds, "status", status));
}

QCoro::Task<Json> wf_updateVarStatus(QString prefId, QString status, QWidget *context)
{
    co_return co_await call(kMenu.updateVarStatus, context, pairArgs("pref_id", prefId, "status", status));
}

QCoro::Task<Json> wf_updatePlatformStatus(QString activePlatformIds, QWidget *context)
{
    // The list stands for the whole state after the change, so a caller switching one platform on
    // must still include those already on.
    Args a;
    a.set("active_platform", activePlatformIds);
    co_return co_await call(kMenu.updatePlatformStatus, context, std::move(a));
}

QCoro::Task<Json> wf_updateOnlineItem(QString itemId, QString price, QWidget *context)
{
    co_return co_await call(kMenu.updateOnlineItem, context, pairArgs("item_id", itemId, "online_price", price));
}

QCoro::Task<Json> wf_updateOnlineVar(QString prefId, QString price, QWidget *context)
{
    co_return co_await call(kMenu.updateOnlineVar, context, pairArgs("pref_id", prefId, "online_pref_price", price));
}

// Merges two field lists, with the routine's values winning. With caller fields note=a,
// order_id=x, note=b, orderId "7" and newState "2", the form is note=b, order_id=7, then
// restaurant_id, rest_unique_id and new_state.
QCoro::Task<Json> changeStatusOrderApp(QString orderId, QString newState, FormFields fields, QWidget *context)
{
    // The routine's own fields, in the order it sets them.
    std::vector<Field> own;
    // When user_id is left out of this list it is no longer a field of the routine, so a user_id
    // from the caller then goes through with the caller's value.
    for (const Field &f : kChangeStatusOrderApp.fields)
        if (f.key != QLatin1String("user_id") || newState == QLatin1String("1")) own.push_back(f);
    // Returns a pointer into own, so own must not change while the result is in use.
    const auto ownField = [&](const QString &key) -> const Field * {
        for (const Field &f : own)
            if (f.key == key) return &f;
        return nullptr;
    };

    // Caller keys are given names of their own so they cannot clash with the
    // routine's arguments.
    Endpoint e{kChangeStatusOrderApp.name, kChangeStatusOrderApp.via, {}, kChangeStatusOrderApp.check};
    Args args;
    args.set("order_id", orderId).set("new_state", newState);
    // A map holds each key once: a repeated key keeps its first place and
    // takes the later value.
    std::vector<QString> placed;
    for (const FormField &f : fields) {
        const auto at = std::find(placed.begin(), placed.end(), f.key);
        // For a new key the search ends at the end of placed, so the number is the index the key
        // is about to get: the third distinct key becomes "caller:2". A repeated key finds its
        // first index and so reuses the same name.
        const QString name = QStringLiteral("caller:%1").arg(at - placed.begin());
        if (at != placed.end()) {
            args.set(name, f.value);
            continue;
        }
        // Growing the vector can invalidate the iterator at, which is why the name is worked out
        // and the repeat test made before this.
        placed.push_back(f.key);
        // The routine's field takes the caller's position but still reads its own setting or
        // argument. The caller's value is stored below under a name that no field then reads.
        if (const Field *mine = ownField(f.key)) e.fields.push_back(*mine);
        else e.fields.push_back(arg(f.key, name));
        args.set(name, f.value);
    }
    // With no caller fields this loop adds the whole of own, in its declared order.
    for (const Field &f : own)
        if (std::find(placed.begin(), placed.end(), f.key) == placed.end()) e.fields.push_back(f);
    co_return co_await call(std::move(e), context, std::move(args));
}

} // namespace weraFoodAPI
