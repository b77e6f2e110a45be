/*
 * Pairs a constant Endpoint, which fixes the server name, form fields and reply check, with a
 * routine that fills in the caller's values and awaits api::call. A field made with arg gets its
 * value from the Args the routine sets, so both must use the same name; the id and settings fields
 * need nothing from the caller. Apart from the demo data routine, the reply goes back just as call
 * gave it.
 */
#include "apis/cuisine_dish_api.h"

using namespace api;

namespace cuisineDishAPI {

namespace {
// Lists the two outlet ids first and the extra fields after them: kSearchItem has both ids, then
// search_str. It is fixed to Check::Quiet, so an endpoint that needs messages, or no ids, is
// written out in full below.
Endpoint quietPair(const char *name, std::vector<Field> extra = {})
{
    std::vector<Field> fields{restaurantId(), restUniqueId()};
    fields.insert(fields.end(), extra.begin(), extra.end());
    return Endpoint{name, Via::PostHeader, std::move(fields), Check::Quiet};
}
} // namespace

// The constants are built by code at start-up, so a static initialiser in another source file must
// not rely on them.
const Endpoint kGetDishes = quietPair("get_all_dish_modifier_new");
const Endpoint kGetCuisines = quietPair("get_cuisine_by_restaurant");
const Endpoint kGetDishCuisine = quietPair("get_dish_by_cuisine_restaurant_modifier_new", {arg("cuisine_id")});
const Endpoint kGetCuisineGroup = quietPair("get_category_groups");
// Not a quietPair, since that would put the two outlet ids into the body.
const Endpoint kGetTimingGroup{"get_timing_group", Via::PostHeader, {}, Check::Quiet};
const Endpoint kGetUnitList = quietPair("get_unit_list");
const Endpoint kGetPaymentMode = quietPair("payment_mode");
const Endpoint kGetItemComment{"get_item_comments", Via::PostHeader, {}, Check::Quiet};
const Endpoint kGetAllVariations{"get_all_variations_new", Via::PostHeader, {restaurantId(), restUniqueId()},
                                 Check::Message};
const Endpoint kGetLoyaltyOffers = quietPair("get_loyalty_offer_data");
const Endpoint kBillOffer = quietPair("get_bill_amt_offer_data");
// The caller supplies neither extra value: the user id goes as cashier_id and the stored setting
// updatetime as last_updated.
const Endpoint kGetRoundingInfo =
    quietPair("sync_data", {userId("cashier_id"), setting("last_updated", "updatetime")});
// The limit goes as the text "400"; with pages counted from 1, page 3 asks for changed items 801
// to 1200.
const Endpoint kGetItemsDelta = quietPair(
    "get_items_delta",
    {arg("updated_since"), arg("page"), constant("limit", QString::number(kItemsDeltaPageSize))});
const Endpoint kSearchItem = quietPair("search_item_data", {arg("search_str")});
const Endpoint kGetItemByBarcodeServer = quietPair("get_item_by_barcode", {arg("barcode")});
const Endpoint kGetItemBatch{"get_items_batch_list_with_qty", Via::PostHeader,
                             {restaurantId(), restUniqueId(), arg("item_id")}, Check::Message};
const Endpoint kAddDemoData{"test_add_demo_data", Via::PostHeader, {restaurantId(), restUniqueId()},
                            Check::Message};

QCoro::Task<Json> getDishes() { co_return co_await call(kGetDishes, nullptr, {}); }
QCoro::Task<Json> getCuisines() { co_return co_await call(kGetCuisines, nullptr, {}); }
QCoro::Task<Json> getDishCuisine(QString cuisineId)
{
    co_return co_await call(kGetDishCuisine, nullptr, Args().set("cuisine_id", cuisineId));
}
QCoro::Task<Json> getCuisineGroup() { co_return co_await call(kGetCuisineGroup, nullptr, {}); }
QCoro::Task<Json> getTimingGroup() { co_return co_await call(kGetTimingGroup, nullptr, {}); }
QCoro::Task<Json> getUnitList() { co_return co_await call(kGetUnitList, nullptr, {}); }
QCoro::Task<Json> getPaymentMode() { co_return co_await call(kGetPaymentMode, nullptr, {}); }
QCoro::Task<Json> getItemComment() { co_return co_await call(kGetItemComment, nullptr, {}); }
QCoro::Task<Json> getAllVariations(QWidget *context)
{
    co_return co_await call(kGetAllVariations, context, {}, false);
}
QCoro::Task<Json> getLoyaltyOffers() { co_return co_await call(kGetLoyaltyOffers, nullptr, {}); }
QCoro::Task<Json> billOffer() { co_return co_await call(kBillOffer, nullptr, {}); }
QCoro::Task<Json> getRoundingInfo() { co_return co_await call(kGetRoundingInfo, nullptr, {}); }
QCoro::Task<Json> getItemsDelta(int page, QString cursor)
{
    co_return co_await call(kGetItemsDelta, nullptr,
                            Args().set("updated_since", cursor).set("page", QString::number(page)));
}
QCoro::Task<Json> getItemsDelta(int page, QString cursor, api::LargeReplyReader reader)
{
    Args args = Args().set("updated_since", cursor).set("page", QString::number(page));
    // The reader belongs to this one call, so both overloads can share kGetItemsDelta. A null
    // reply can mean that the reader took the page, so do not treat it as an empty page.
    args.largeReply = std::move(reader);
    co_return co_await call(kGetItemsDelta, nullptr, std::move(args));
}
QCoro::Task<Json> searchItem(QString searchText)
{
    co_return co_await call(kSearchItem, nullptr, Args().set("search_str", searchText));
}
QCoro::Task<Json> getItemByBarcodeServer(QString barcode)
{
    co_return co_await call(kGetItemByBarcodeServer, nullptr, Args().set("barcode", barcode));
}
QCoro::Task<Json> getItemByBarcodeServer(QString barcode, std::shared_ptr<int> status)
{
    Args args = Args().set("barcode", barcode);
    // The caller and the request share ownership of the int, so it stays valid whichever of them
    // lets go first.
    args.httpStatus = std::move(status);
    co_return co_await call(kGetItemByBarcodeServer, nullptr, std::move(args));
}
QCoro::Task<Json> getItemBatch(QString itemId, QWidget *context)
{
    co_return co_await call(kGetItemBatch, context, Args().set("item_id", itemId));
}
QCoro::Task<Json> addDemoData(QWidget *context)
{
    const Json reply = co_await call(kAddDemoData, context, {});
    // A list, a text or null is replaced here, so callers can look up members without checking the
    // type first.
    co_return reply.is_object() ? reply : Json::object();
}

} // namespace cuisineDishAPI
