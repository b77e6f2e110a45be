/*
 * Gives cart tests their data and a known starting state. Items go as JSON through store() into
 * the database, while line() builds a cart line directly and needs no stored item. The cart lives
 * in static members that outlast a test, so CartTest clears them both before and after each one.
 */
#pragma once
// Items stored through the real item writer into the test's own database,
// and a clean cart around every test.

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "rules/item_helper.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace cartfix {

// A server item object: price 100 incl. 10 % tax type "0" unless extra says otherwise.
inline Json item(int id, const char *name, Json extra = Json::object())
{
    Json o{{"dishid", id},
           {"cusineid", "1"},
           {"dishname", name},
           {"sold_by", "each"},
           {"price", "100"},
           {"price_without_tax", "90"},
           {"tax_amt", "10"},
           {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}})}};
    // A key in extra replaces the default of the same name; a new key is added.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

inline void store(const Json &items) { DBDishes::addDishes(items); }

inline DishOrderPojo line(const char *id, const char *qty, const char *price, const char *pWt = nullptr)
{
    DishOrderPojo l;
    l.dishid = QString::fromLatin1(id);
    l.dishname = QStringLiteral("item ") + QString::fromLatin1(id);
    l.qty = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    // Without a separate price before tax the two prices are equal, which suits the zero tax set
    // below.
    l.pWt = QString::fromLatin1(pWt ? pWt : price);
    l.taxAmt = QStringLiteral("0");
    l.totTax = QStringLiteral("0");
    l.taxdata = makeList<TaxData>();
    return l;
}

// True when the task ends with a RecordTypeError.
template <typename T>
bool throwsRecordTypeError(QCoro::Task<T> task)
{
    auto body = [&]() -> QCoro::Task<bool> {
        try {
            // Awaiting the task rethrows what it threw; an exception of another type isn't caught
            // here.
            co_await std::move(task);
        } catch (const RecordTypeError &) {
            co_return true;
        }
        co_return false;
    };
    return testenv::run(body());
}

inline void resetCart()
{
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    AppConst::tempItemList.clear();
    AppConst::tempIdList.clear();
    OfferHelper::clearOffers();
    ItemHelper::removeTaxFlag = false;
}

class CartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before every test in the process, so an earlier test may have done this
        // already.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        resetCart();
    }
    void TearDown() override { resetCart(); }
};

} // namespace cartfix
