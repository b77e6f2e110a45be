// The sign-out resets: the settings, cart, parked carts and staff they leave.

#include "database/db_cuisine.h"
#include "database/db_customer.h"
#include "database/db_order.h"
#include "database/db_queue.h"
#include "database/db_waiter.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Every setting that either sign-out touches, with a signed-in value.
void signIn(bool byDeviceCode)
{
    // Each text key gets its own name as part of its value, so rest_id holds "set-rest_id" and a
    // kept setting can be told from a cleared one. A key checked by either expect function below
    // needs a value from here first, or finding it empty would prove nothing.
    const char *texts[] = {"rest_id", "restaurant_img", "restaurant_name", "restaurant_email", "waiterid", "username",
                           "updatetime", "daily_balance_id", "cash_drawer", "emails", "brandname", "brand_id",
                           "truck_inv", "type", "packaging_charge", "roundinfo", "reseller_id", "last_quick_order",
                           "foodcourt_id", "foodcourt_uniq_id", "business_id", "foc_dt", "advance_order", "max_date",
                           "waiter_manger_access", "waiter_cardno", "role", "selview", "order_token", "display_token",
                           "dt_date", "topic", "Kiosk", "user_token", "rest_uniq_id", "printer_name", "countrycode"};
    for (const char *k : texts) KeyConst::saveString(k, QStringLiteral("set-") + k);
    // These four start away from the values an outlet sign-out puts back (3 against 2, 5 against
    // 0, 900 against 200, 12 against 0), so the reset is visible.
    KeyConst::saveString("dval", QString("3"));
    KeyConst::saveString("amount_point", QString("5"));
    KeyConst::saveString("foc_limit_val", QString("900"));
    KeyConst::saveString("foc_used_val", QString("12"));
    KeyConst::saveString("outlet_pin", QString("1234"));
    KeyConst::saveString("waiterpin", QString("4321"));
    KeyConst::saveString("allow_barcode", QString("true"));
    // The code is stored empty rather than skipped, because an earlier signIn(true) in the same
    // run could have left "DEV-1" behind and changed what logoutWaiter does.
    KeyConst::saveString("device_code", byDeviceCode ? QString("DEV-1") : QString(""));
    for (const char *k : {"iswaiter", "askpin", "isRoundFmt", "online_order", "qty_dialog", "cust_app", "print_barcode",
                          "checkfoc", "default_dinein", "category_tag", "print_logo"})
        KeyConst::saveVal(k, true);
    // Stored as false, the reverse of the flags above, because the user reset is expected to turn
    // this one on.
    KeyConst::saveVal("cashier_per", false);

    DishOrderPojo line;
    line.dishid = QStringLiteral("1");
    // The cart lists are shared statics. They are assigned, not appended to, so a repeated signIn
    // starts from one entry in each.
    AppConst::dishorederlist = {line};
    AppConst::selidlist = {1};
    OfferHelper::offerItemList = {line};
    OfferHelper::offerIds = {QStringLiteral("o1_1")};
    DBQueue::addToQueue();
    DBQueue::addToQueue("2");
    for (const char *role : {"Waiter", "Salesman"}) {
        Waiter w;
        w.wid = 1;
        w.role = QString::fromLatin1(role);
        DBWaiter::addwaiter(w);
    }
    // With the two roles above this makes three staff rows, the number the waiter test counts.
    // That exact count needs tblwaiter to be empty when signIn starts.
    DBWaiter::addwaiter(Waiter{}); // a user without a role
    CustomerPojo c;
    c.id = QStringLiteral("7");
    c.phoneNo = QStringLiteral("9000000010");
    DBCustomer::addCust(c);
    // This order stands for a sale still waiting to be sent. Orders survive both sign-outs and
    // pile up over repeated signIn calls, so the check on tblorder asks for at least one row, not
    // an exact number.
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{}"), QStringLiteral("2026-12-14 10:00:00")));
}

// COUNT(*) returns one row even for an empty table, so the result is dereferenced unchecked. The
// table name is pasted into the SQL text, since a name cannot be bound as a parameter; pass
// literals here.
int64_t rows(const char *table)
{
    return std::get<int64_t>(
        sqldb::queryFirst(DBCuisine::db().database(), QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table))->get("n"));
}

void expectCartEmpty()
{
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    EXPECT_TRUE(AppConst::selidlist.empty());
    EXPECT_TRUE(OfferHelper::offerItemList.empty());
    EXPECT_TRUE(OfferHelper::offerIds.empty());
}

// Call this after signIn, since it compares against the values stored there. The blank keys, the
// defaults, the flags, the emptied tables and the settings that must survive are checked
// separately.
void expectOutletReset()
{
    for (const char *k : {"rest_id", "restaurant_img", "restaurant_name", "restaurant_email", "waiterid", "username",
                          "updatetime", "daily_balance_id", "cash_drawer", "emails", "brandname", "brand_id",
                          "truck_inv", "type", "packaging_charge", "roundinfo", "outlet_pin", "device_code", "foc_dt",
                          "advance_order", "max_date", "reseller_id", "last_quick_order", "foodcourt_id",
                          "foodcourt_uniq_id", "business_id", "countrycode"})
        EXPECT_EQ(KeyConst::retriveString(k), QString("")) << k;
    // These go back to working defaults instead of blank, so code reading them as numbers still
    // finds one.
    EXPECT_EQ(KeyConst::retriveString("dval"), QString("2"));
    EXPECT_EQ(KeyConst::retriveString("amount_point"), QString("0"));
    EXPECT_EQ(KeyConst::retriveString("foc_limit_val"), QString("200"));
    EXPECT_EQ(KeyConst::retriveString("foc_used_val"), QString("0"));
    for (const char *k : {"iswaiter", "askpin", "isRoundFmt", "online_order", "qty_dialog", "cust_app", "print_barcode",
                          "checkfoc", "default_dinein"})
        EXPECT_FALSE(KeyConst::retriveVal(k)) << k;
    // The PIN that signIn stored must stop being accepted, which is checked through checkPin as
    // well as by the blank text above.
    EXPECT_FALSE(KeyConst::checkPin("outlet_pin", "1234"));
    EXPECT_EQ(rows("tblqueue"), 0);
    EXPECT_EQ(rows("tblwaiter"), 0);
    EXPECT_EQ(rows("tblcustomer"), 0); // the outlet's customer copies
    // Left alone.
    EXPECT_GE(rows("tblorder"), 1); // a sale not sent yet is kept
    EXPECT_EQ(KeyConst::retriveString("rest_uniq_id"), QString("set-rest_uniq_id"));
    EXPECT_EQ(KeyConst::retriveString("printer_name"), QString("set-printer_name"));
    EXPECT_TRUE(KeyConst::retriveVal("print_logo"));
}

// This holds after a waiter sign-out whether or not the outlet goes with it, so it checks nothing
// that differs between the two. Some keys, such as waiterid and daily_balance_id, are also cleared
// by the outlet reset.
void expectUserReset()
{
    for (const char *k : {"waiterid", "username", "waiter_manger_access", "waiter_cardno", "role", "selview",
                          "order_token", "daily_balance_id", "waiterpin", "display_token", "dt_date", "topic", "Kiosk",
                          "user_token"})
        EXPECT_EQ(KeyConst::retriveString(k), QString("")) << k;
    EXPECT_FALSE(KeyConst::retriveVal("iswaiter"));
    EXPECT_TRUE(KeyConst::retriveVal("cashier_per"));
    // The barcode permission is a text setting that falls back to the word "false", not to an
    // empty string.
    EXPECT_EQ(KeyConst::retriveString("allow_barcode"), QString("false"));
    EXPECT_FALSE(KeyConst::retriveVal("category_tag"));
    EXPECT_EQ(rows("tblqueue"), 0);
}

TEST(SignOut, OutletForgetsTheOutlet)
{
    signIn(false);
    KeyConst::logoutOutlet();
    expectOutletReset();
    expectCartEmpty();
    // User-only settings stay.
    EXPECT_EQ(KeyConst::retriveString("user_token"), QString("set-user_token"));
}

TEST(SignOut, WaiterOnADeviceSignedInOtherwiseKeepsTheOutlet)
{
    signIn(false);
    KeyConst::logoutWaiter();
    expectUserReset();
    expectCartEmpty();
    // The outlet's identity, its decimals setting "3" and its three staff rows stay, which shows
    // that the outlet reset did not run.
    EXPECT_EQ(KeyConst::retriveString("brand_id"), QString("set-brand_id"));
    EXPECT_EQ(KeyConst::retriveString("rest_id"), QString("set-rest_id"));
    EXPECT_EQ(KeyConst::retriveString("dval"), QString("3"));
    EXPECT_EQ(rows("tblwaiter"), 3);
}

TEST(SignOut, WaiterAlsoSignsTheOutletOutWithADeviceCodeOrBrandLogout)
{
    // One trigger is on in each pass: first the stored code with the argument false, then an empty
    // code with the argument true. Signing in again inside the loop is needed because the first
    // pass has cleared the settings.
    for (bool byDeviceCode : {true, false}) {
        SCOPED_TRACE(byDeviceCode ? "device code" : "brand logout");
        signIn(byDeviceCode);
        KeyConst::logoutWaiter(!byDeviceCode);
        // Everything has happened by the time it returns.
        expectUserReset();
        expectOutletReset();
        expectCartEmpty();
    }
}

TEST(SignOut, ReplyMessagesInTheUiLanguage)
{
    // The translations must be loaded before the messages are compared. The isEmpty checks matter
    // because two empty texts would also be equal.
    AppLocalizations::init();
    EXPECT_EQ(KeyConst::noNetMsg(nullptr), AppLocalizations::instance().translate("api_no_net_msg"));
    EXPECT_FALSE(KeyConst::noNetMsg(nullptr).isEmpty());
    EXPECT_EQ(KeyConst::apiCatchErrorMsg(nullptr), AppLocalizations::instance().translate("api_catch_error_msg"));
    EXPECT_FALSE(KeyConst::apiCatchErrorMsg(nullptr).isEmpty());
}

} // namespace
