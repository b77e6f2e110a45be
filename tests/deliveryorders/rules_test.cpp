// The rules of delivery and online orders, table by table: buttons by status
// and channel, where "delivered" and "dispatch" lead, each channel's status
// request, what a success changes, amounts due, the list's counts and
// badges, the detail's header, cells, bars and actions, and the summaries.

#include "rules/delivery_order_rules.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <map>

using namespace deliveryorder;

namespace {

// Goes through fromJson, the same way a reply is parsed, instead of setting members. A field left
// out of the list is missing from the JSON, so a test can tell a missing value from an empty one.
Order_DetailPojo order(std::initializer_list<std::pair<const char *, const char *>> fields)
{
    Json j = Json::object();
    for (const auto &[k, v] : fields) j[k] = v;
    return Order_DetailPojo::fromJson(j);
}

const QStringList kPlatforms = kDefaultPlatforms;

// Takes the place of the translation and marks its key with "T:". An expected text thus shows
// whether a rule translated a key, as in "T:advance_order", or copied a value from the order, as
// in "Swiggy".
QString echo(const QString &key) { return QStringLiteral("T:") + key; }

// Works out the channel first, because the same status gives different buttons on different
// channels. It returns the actions in button order and leaves labels and colours to separate
// checks.
QStringList actions(const Order_DetailPojo &o)
{
    QStringList out;
    for (const StatusButton &b : statusButtons(o, channelOf(o, kPlatforms))) out << b.action;
    return out;
}

using Fields = std::vector<std::pair<QString, QString>>;

} // namespace

TEST(DeliveryRules, StatusButtonsByStatusAndChannel)
{
    struct Case {
        const char *name;
        const char *type;
        const char *status;
        const char *address;
        QStringList expected;
    };
    // Statuses 2, 3 and 4 give no buttons, and 6 gives the same pair to own and platform orders.
    // For 1, 7 and 5 the channel decides. The address matters for a ready customer app order:
    // "Main St" leads to dispatch, an empty address straight to delivered. A ready order of the
    // delivery channel has no button even with an address.
    const std::vector<Case> cases = {
        {"new order", "delivery", "6", "", {"accept_order", "cancel_order"}},
        {"new platform order", "zomato", "6", "", {"accept_order", "cancel_order"}},
        {"paid", "delivery", "2", "", {}},
        {"completed", "customer_app", "3", "x", {}},
        {"cancelled", "zomato", "4", "", {}},
        {"delivery channel in process", "delivery", "1", "", {"dispatch"}},
        {"platform in process", "urban_piper", "1", "", {"ready", "cancel_order"}},
        {"customer app in process", "customer_app", "1", "Main St", {"ready"}},
        {"ready customer app with address", "customer_app", "7", "Main St", {"dispatch"}},
        {"ready customer app without address", "customer_app", "7", "", {"delivered"}},
        {"ready platform", "bifrost", "7", "", {"delivered"}},
        {"ready delivery channel", "delivery", "7", "Main St", {}},
        {"dispatched delivery", "delivery", "5", "", {"delivered", "cancel_order"}},
        {"dispatched platform", "werafood", "5", "", {"delivered", "cancel_order"}},
        {"dispatched customer app", "customer_app", "5", "Main St", {"delivered"}},
    };
    for (const Case &c : cases) {
        const Order_DetailPojo o = order({{"order_type", c.type}, {"status", c.status}, {"cust_address", c.address}});
        EXPECT_EQ(actions(o), c.expected) << c.name;
    }
    // Colours and labels of the new-order pair.
    const auto b = statusButtons(order({{"order_type", "delivery"}, {"status", "6"}}), Channel{});
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0].labelKey, "accept");
    EXPECT_EQ(b[0].color, kBaseBlue);
    EXPECT_EQ(b[1].labelKey, "txt_reject"); // what the button does, not a status
    EXPECT_EQ(b[1].color, kDarkRed);
    // The cancel_order action carries the label txt_reject at status 6 and cancel_order at status
    // 5, so code that needs to know what a button does must go by its action, not its label.
    const auto taken = statusButtons(order({{"order_type", "delivery"}, {"status", "5"}}), Channel{});
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[1].labelKey, "cancel_order");
    // A missing status counts as "null": no buttons.
    EXPECT_TRUE(actions(order({{"order_type", "delivery"}})).isEmpty());
}

TEST(DeliveryRules, ChannelOfAnOrder)
{
    // This platform list names customer_app itself, which brings about the case where both flags
    // are set. Rules that test the flags one after the other must therefore choose which goes
    // first.
    const QStringList withApp = {"zomato", "customer_app"};
    const Channel app = channelOf(order({{"order_type", "customer_app"}}), withApp);
    EXPECT_TRUE(app.custApp);
    EXPECT_TRUE(app.platform); // both, when the outlet lists it as a platform
    // Type "delivery" is neither the customer app nor in the list, so no flag is set and
    // delivery() holds. An order without a type ends up in the same place.
    const Channel own = channelOf(order({{"order_type", "delivery"}}), withApp);
    EXPECT_TRUE(own.delivery());
    const Channel none = channelOf(Order_DetailPojo{}, withApp);
    EXPECT_TRUE(none.delivery());
}

TEST(DeliveryRules, PlatformLogo)
{
    // The payment mode is matched without regard to case, and a Zomato order is also known by its
    // type when the mode is "cash". File endings differ from platform to platform, so a name
    // cannot be built from the mode. With no match the result is an empty string.
    const std::vector<std::tuple<const char *, const char *, const char *>> cases = {
        {"Zomato", "delivery", "img_zomato.jpeg"},   {"cash", "zomato", "img_zomato.jpeg"},
        {"FoodPanda", "x", "img_foodpanda.jpeg"},     {"swiggy", "x", "img_swiggy.png"},
        {"UberEats", "x", "img_ubereats.png"},        {"noon", "x", "noonfood.png"},
        {"noonfood", "x", "noonfood.png"},            {"careem", "x", "careem.jpg"},
        {"Deliveroo", "x", "deliveroo.jpg"},          {"talabat", "x", "talabat.png"},
        {"keeta", "x", "keeta.png"},                  {"HungerStation", "x", "hungerstation.jpg"},
        {"Cash", "delivery", ""},
    };
    for (const auto &[mode, type, file] : cases)
        EXPECT_EQ(imgTxt(order({{"payment_mode", mode}, {"order_type", type}})), QString::fromLatin1(file)) << mode;
}

TEST(DeliveryRules, DeliveredAndDispatchSteps)
{
    // The flags are given in the order custApp, platform. A platform order completes even when it
    // is unpaid, while unpaid customer app and own orders go to the payment step first.
    const Channel app{true, false}, platform{false, true}, own{};
    EXPECT_EQ(deliveredStep(order({{"payment_status", "paid"}}), app), Step::CompleteCustAppPaid);
    EXPECT_EQ(deliveredStep(order({{"payment_status", "unpaid"}}), app), Step::Payment);
    EXPECT_EQ(deliveredStep(order({{"payment_status", "unpaid"}}), platform), Step::CompletePlatform);
    EXPECT_EQ(deliveredStep(order({{"payment_status", "paid"}}), own), Step::CompletePaid);
    EXPECT_EQ(deliveredStep(order({{"payment_status", "unpaid"}}), own), Step::Payment);

    struct Case {
        const char *name;
        Order_DetailPojo o;
        Step step;
    };
    Order_DetailPojo noDriver = order({{"order_type", "delivery"}, {"delivery_type", "delivery"}});
    // The copies differ from noDriver in the driver id alone: "12", "0" and an empty string that
    // is set. A missing id, "0" and an empty one all count as no driver, so a test for a present
    // value would not be enough.
    Order_DetailPojo driver = noDriver;
    driver.driverId = QStringLiteral("12");
    Order_DetailPojo zero = noDriver;
    zero.driverId = QStringLiteral("0");
    Order_DetailPojo blank = noDriver;
    blank.driverId = QString();
    // A takeaway order skips the driver question and goes by payment: paid completes, anything
    // unstated goes to payment. For a delivery the driver comes first, and once "12" is assigned
    // the order without a payment status moves on to payment. Type "Delivery" with a capital is
    // accepted too.
    const std::vector<Case> cases = {
        {"paid collection", order({{"order_type", "Delivery"}, {"delivery_type", "takeaway"}, {"payment_status", "paid"}}),
         Step::CompletePaid},
        {"unpaid collection", order({{"order_type", "delivery"}, {"delivery_type", "takeaway"}}), Step::Payment},
        {"no driver", noDriver, Step::Drivers},
        {"driver 0", zero, Step::Drivers},
        {"empty driver id", blank, Step::Drivers},
        {"driver assigned", driver, Step::Payment},
    };
    for (const Case &c : cases) EXPECT_EQ(dispatchStep(c.o), c.step) << c.name;
}

TEST(DeliveryRules, AmountDueCountsEveryPart)
{
    struct Case {
        const char *name;
        const char *payMode;
        const char *grand;
        const char *parts;
        double due;
    };
    // The due amount is the grand total less the sum of the parts: 500 - (200 + 100) = 200, with
    // amounts read from strings and numbers alike. It is worked out for pay_mode "-2" with a list
    // that has parts; otherwise the result is 0, not the full 500, so 0 does not prove that an
    // order is paid. A part without an amount takes nothing off: 500 - 50 - 0 = 450.
    const std::vector<Case> cases = {
        {"one part", "-2", "500", R"([{"amount":"200"}])", 300},
        {"two parts", "-2", "500", R"([{"amount":"200"},{"amount":100}])", 200},
        {"three parts add exactly", "-2", "1", R"([{"amount":"0.1"},{"amount":"0.2"},{"amount":"0.3"}])", 0.4},
        {"not part paid", "3", "500", R"([{"amount":"200"}])", 0},
        {"empty list", "-2", "500", "[]", 0},
        {"no list", "-2", "500", "{\"amount\":1}", 0},
        {"not JSON", "-2", "500", "oops", 0},
        {"a part without amount counts 0", "-2", "500", R"([{"amount":"50"},{"mode":"x"}])", 450},
    };
    for (const Case &c : cases) {
        const Order_DetailPojo o = order({{"pay_mode", c.payMode}, {"grand_total", c.grand}, {"part_payment_amt", c.parts}});
        EXPECT_DOUBLE_EQ(amountDue(o), c.due) << c.name;
    }
    const auto exact = dueAfterParts(QString("1"), QString(R"([{"amount":"0.1"},{"amount":"0.2"},{"amount":"0.3"}])"));
    ASSERT_TRUE(exact.has_value());
    // EXPECT_EQ asks for the very double 0.4, where the table's EXPECT_DOUBLE_EQ lets a few units
    // in the last place pass. Adding 0.1, 0.2 and 0.3 as plain doubles gives 0.6000000000000001
    // and would fail here.
    EXPECT_EQ(*exact, 0.4); // no 0.40000000000000002 left over

    // Without part payment the whole total can be refunded. With the flag "yes" it is what the
    // parts have brought in, 100 + 40.5 = 140.5, and not the total of 640.5.
    EXPECT_DOUBLE_EQ(refundable(order({{"grand_total", "640.5"}})), 640.5);
    EXPECT_DOUBLE_EQ(refundable(order({{"grand_total", "640.5"},
                                       {"part_payment_flag", "yes"},
                                       {"part_payment_amt", R"([{"amount":"100"},{"amount":"40.5"}])"}})),
                     140.5);
}

TEST(DeliveryRules, StatusRequestOfEachChannel)
{
    // The rider has an id and a name but no phone number, so the dispatch cases expect the number
    // field to be sent empty and not left out.
    Waiter rider;
    rider.wid = 9;
    rider.wnm = QStringLiteral("ravi");
    struct Case {
        const char *name;
        Order_DetailPojo o;
        QString status;
        StatusOptions opts;
        QString prep;
        Route route;
        Fields fields;
    };
    // An option that is set is sent even when it is empty, and one left unset does not appear in
    // the form. The transaction and member ids are set to empty strings here, so both are expected
    // in the request as "".
    StatusOptions delivered;
    delivered.txnId = QString();
    delivered.cash = QStringLiteral("500");
    delivered.retCash = QStringLiteral("0");
    delivered.payMode = QStringLiteral("1");
    delivered.rJSON = QStringLiteral("{}");
    delivered.grand = QStringLiteral("500.00");
    delivered.partPayAmt = QStringLiteral("[]");
    delivered.partTm = QStringLiteral("2026-12-14 10:17:45");
    delivered.memberId = QString();
    StatusOptions accept;
    accept.orderNo = QStringLiteral("N17");
    accept.tok = QStringLiteral("4");
    accept.preparationTm = QStringLiteral("15");
    // A copy of accept with the minutes emptied. Its case passes "10" as the prep argument and
    // still expects an empty prep_time, which shows that a set but empty option is not filled up
    // from that argument.
    StatusOptions zomatoAccept = accept;
    zomatoAccept.preparationTm = QString();
    zomatoAccept.deliveryTime = QString();
    // The same options serve two channels that name the phone field differently: rider_number for
    // werafood, rider_phone_number for Zomato.
    StatusOptions dispatched;
    dispatched.driverId = QStringLiteral("9");
    dispatched.driver = rider;
    StatusOptions paidApp;
    paidApp.paymentStatus = QStringLiteral("paid");
    paidApp.grand = QStringLiteral("300");
    // The order type picks the route, and urban_piper shares the customer app's. The prep argument
    // is used by that route, "20" becoming prep_time_mins, and left out when empty; the delivery
    // case passes "10" and expects no minutes at all. The kiosk case is handed N17 and 4 but sends
    // the order's own K5 and 77.
    const std::vector<Case> cases = {
        {"delivery delivered",
         order({{"order_id", "81"}, {"order_type", "delivery"}}),
         "3", delivered, "10", Route::Delivery,
         {{"txn_id", ""}, {"cash", "500"}, {"return_cash", "0"}, {"pay_mode", "1"}, {"rounding_json", "{}"},
          {"grand_total", "500.00"}, {"part_payment_amt", "[]"}, {"part_pay_last_updated_at", "2026-12-14 10:17:45"},
          {"customer_membership_id", ""}}},
        {"werafood accept", order({{"order_id", "82"}, {"order_type", "werafood"}}), "1", accept, "", Route::Werafood,
         {{"order_no", "N17"}, {"token", "4"}, {"preparation_time", "15"}}},
        {"werafood dispatch names the rider", order({{"order_id", "82"}, {"order_type", "werafood"}}), "5", dispatched,
         "", Route::Werafood,
         {{"driver_id", "9"}, {"rider_name", "ravi"}, {"rider_number", ""}}},
        {"zomato accept sends empty minutes", order({{"order_id", "83"}, {"order_type", "zomato"}}), "1", zomatoAccept,
         "10", Route::Zomato,
         {{"order_no", "N17"}, {"token", "4"}, {"prep_time", ""}, {"delivery_time", ""}}},
        {"zomato dispatch", order({{"order_id", "83"}, {"order_type", "zomato"}}), "5", dispatched, "", Route::Zomato,
         {{"driver_id", "9"}, {"rider_name", "ravi"}, {"rider_phone_number", ""}}},
        {"customer app with minutes", order({{"order_id", "84"}, {"order_type", "customer_app"}}), "3", paidApp, "20",
         Route::CustApp,
         {{"grand_total", "300"}, {"payment_status", "paid"}, {"prep_time_mins", "20"}}},
        {"urban piper without minutes", order({{"order_id", "85"}, {"order_type", "urban_piper"}}), "7", {}, "",
         Route::CustApp, {}},
        {"kiosk accept sends its own numbers",
         order({{"order_id", "86"}, {"order_type", "customer_app"}, {"platform_type", "kiosk_web"}, {"order_no", "K5"},
                {"token", "77"}}),
         "1", accept, "", Route::CustApp, {{"order_no", "K5"}, {"token", "77"}}},
    };
    for (const Case &c : cases) {
        const StatusRequest r = statusRequest(c.o, channelOf(c.o, kPlatforms), c.status, c.opts, c.prep);
        EXPECT_EQ(r.route, c.route) << c.name;
        // The fields are a vector of pairs, so names, values and their order all have to match;
        // moving a field in the request breaks this check.
        EXPECT_EQ(r.fields, c.fields) << c.name;
        EXPECT_EQ(r.newStatus, c.status) << c.name;
        EXPECT_EQ(r.orderId, plain(c.o.orderId)) << c.name;
    }
    EXPECT_EQ(endpointOf(Route::Delivery), "delivery_update_status");
    EXPECT_EQ(endpointOf(Route::Werafood), "werafoods_update_online_order_status");
    EXPECT_EQ(endpointOf(Route::Zomato), "online_order_update_status");
    EXPECT_EQ(endpointOf(Route::CustApp), "outlet_online_order_update_status");
}

TEST(DeliveryRules, WhatASuccessChanges)
{
    StatusOptions o;
    o.orderNo = QStringLiteral("N20");
    o.tok = QStringLiteral("3");
    o.txnId = QStringLiteral("T1");

    // For platform type "android" the number and token from the options replace the order's own,
    // A1 becoming N20 and 1 becoming 3. The returned orderToken holds the new order number, not
    // the token.
    Order_DetailPojo app = order({{"status", "6"}, {"platform_type", "android"}, {"order_no", "A1"}, {"token", "1"}});
    Applied a = applySuccess(app, "1", o);
    EXPECT_EQ(app.status, "1");
    EXPECT_EQ(app.orderNo, "N20");
    EXPECT_EQ(app.token, "3");
    EXPECT_EQ(app.txnId, "T1");
    EXPECT_EQ(a.orderToken, "N20");
    EXPECT_FALSE(a.deductStock);

    // "kiosk1" here and "kiosk_web" in the request test are both treated as kiosks, so the rule
    // cannot compare with one fixed name. A kiosk order keeps K5 and 77, and no orderToken is
    // reported.
    Order_DetailPojo kiosk = order({{"status", "6"}, {"platform_type", "kiosk1"}, {"order_no", "K5"}, {"token", "77"}});
    a = applySuccess(kiosk, "1", o);
    EXPECT_EQ(kiosk.orderNo, "K5");
    EXPECT_EQ(kiosk.token, "77");
    EXPECT_FALSE(a.orderToken.has_value());

    // Status "3" marks the order as paid and asks for the stock to be deducted although the
    // options are empty; the move to "1" above leaves the stock alone.
    Order_DetailPojo own = order({{"status", "5"}, {"payment_status", "unpaid"}});
    a = applySuccess(own, "3", StatusOptions{});
    EXPECT_EQ(own.status, "3");
    EXPECT_EQ(own.paymentStatus, "paid");
    EXPECT_TRUE(a.deductStock);
    EXPECT_FALSE(a.orderToken.has_value()); // no platform type: the numbers stay

    // The success code may come as a number or as a string. A reply that is a list counts as a
    // failure, whatever it holds.
    EXPECT_TRUE(succeeded(Json{{"success", 1}}));
    EXPECT_TRUE(succeeded(Json{{"success", "1"}}));
    EXPECT_FALSE(succeeded(Json{{"success", 0}}));
    EXPECT_FALSE(succeeded(Json::array()));
}

TEST(DeliveryRules, ListCountsAndChips)
{
    // The fourth order has no status. It still adds to the total and is counted under the empty
    // key, so 2 + 1 + 1 gives 4.
    std::vector<Order_DetailPojo> loaded = {order({{"status", "6"}}), order({{"status", "6"}}), order({{"status", "1"}}),
                                            order({})};
    StatusCounts c;
    EXPECT_EQ(shownCount(c, "txt_all", 3), 3); // nothing counted yet: the rows loaded
    recount(c, loaded, "current", "txt_all");
    EXPECT_EQ(c.total, 4);
    EXPECT_EQ(c.byStatus["6"], 2);
    EXPECT_EQ(c.byStatus[""], 1);
    // Once something has been counted the row number passed in no longer matters: 0 is given and 4
    // comes back.
    EXPECT_EQ(shownCount(c, "txt_all", 0), 4);
    EXPECT_EQ(shownCount(c, "item_status_new", 0), 2);
    EXPECT_EQ(shownCount(c, "pick_up", 0), 0);

    // A chip on the current tab only sets its own count.
    recount(c, {order({{"status", "6"}})}, "current", "item_status_new");
    // The rows behind a chip hold one status, so they say nothing about the others. The count of
    // "6" drops from 2 to 1 while the total stays at 4 and is not worked out again from the parts.
    EXPECT_EQ(c.total, 4);
    EXPECT_EQ(c.byStatus["6"], 1);
    EXPECT_EQ(c.byStatus["1"], 1);
    // The history tab rebuilds, whatever chip is selected.
    recount(c, {order({{"status", "3"}})}, "history", "item_status_new");
    EXPECT_EQ(c.total, 1);
    // The old key must be gone, not merely zero. Asking with count() looks without touching the
    // map, whereas operator[] would add the missing key.
    EXPECT_EQ(c.byStatus.count("6"), 0u);

    // The txt_all chip has no code at all, which differs from an empty one: an empty string would
    // be a status to filter by.
    const std::map<QString, std::optional<QString>> codes = {
        {"txt_all", std::nullopt}, {"item_status_new", "6"}, {"item_status_preparing", "1"},
        {"status_ready", "7"}, {"pick_up", "5"}};
    for (const auto &[key, code] : codes) EXPECT_EQ(chipCode(key), code) << key.toStdString();
}

TEST(DeliveryRules, RowBadgesAndLines)
{
    const QStringList platforms = kPlatforms;
    auto ch = [&](const Order_DetailPojo &o) { return channelOf(o, platforms); };
    const Decode decode = decodeText;

    // This order is both a customer app and an advance order, and the app wins. The next one shows
    // that an advance order of the delivery channel is badged as advance and not by its type.
    const Order_DetailPojo advanceApp = order({{"order_type", "customer_app"}, {"is_advance_order", "yes"}});
    EXPECT_EQ(typeBadge(advanceApp, ch(advanceApp), echo), "T:customer_app");
    const Order_DetailPojo advance = order({{"order_type", "delivery"}, {"is_advance_order", "yes"}});
    EXPECT_EQ(typeBadge(advance, ch(advance), echo), "T:advance_order");
    const Order_DetailPojo swiggy =
        order({{"order_type", "urban_piper"}, {"payment_mode", "Swiggy"}, {"cust_name", "Anu"}, {"cust_phone", "98"}});
    // For urban_piper the badge is the payment mode, which here carries the platform's name; it is
    // copied from the order and not translated.
    EXPECT_EQ(typeBadge(swiggy, ch(swiggy), echo), "Swiggy");
    EXPECT_EQ(customerLine(swiggy, ch(swiggy), "Swiggy"), ""); // the badge names the platform
    const Order_DetailPojo own = order({{"order_type", "delivery"}, {"cust_name", "Anu"}, {"cust_phone", "98"}});
    EXPECT_EQ(typeBadge(own, ch(own), echo), "delivery");
    // Name and phone are joined by a tab. When the name is missing the phone stands alone, without
    // a leading tab.
    EXPECT_EQ(customerLine(own, ch(own), "delivery"), "Anu\t98");
    EXPECT_EQ(customerLine(order({{"cust_phone", "98"}}), Channel{}, ""), "98");

    // The code is the end of the phone number: 9900017391 gives 7391, while 739 is too short and
    // gives none. An otp in extra_json goes before the phone, and text that is not JSON is passed
    // over without an error.
    const Order_DetailPojo zomato = order({{"order_type", "zomato"}, {"cust_phone", "9900017391"}, {"cust_name", "Z"}});
    EXPECT_EQ(codeBadge(zomato, typeBadge(zomato, ch(zomato), echo), decode), "7391");
    EXPECT_EQ(customerLine(zomato, ch(zomato), "zomato"), "");
    EXPECT_EQ(codeBadge(order({{"order_type", "zomato"}, {"cust_phone", "739"}}), "zomato", decode), "");
    EXPECT_EQ(codeBadge(order({{"extra_json", R"({"otp":"4821"})"}, {"cust_phone", "9900017391"}}), "zomato", decode),
              "4821");
    EXPECT_EQ(codeBadge(order({{"extra_json", "not json"}}), "zomato", decode), "");

    // The last four characters are split off: "123456789" gives "12345" and "6789". With four
    // characters or fewer the whole id stays in the first half and the second is empty, so a
    // caller can show the first half in any case.
    EXPECT_EQ(splitChannelId("123456789"), std::make_pair(QString("12345"), QString("6789")));
    EXPECT_EQ(splitChannelId("1234"), std::make_pair(QString("1234"), QString()));
    EXPECT_EQ(splitChannelId("12"), std::make_pair(QString("12"), QString()));

    EXPECT_EQ(rowTitle(order({{"order_no", "D9"}, {"token", "12"}})), "D9 (12)");
    EXPECT_EQ(rowTitle(order({{"order_no", "D9"}, {"token", ""}})), "D9");

    // The limit moves at 19:00 sharp: at 18:59 the latest date is still today, one minute later it
    // is tomorrow.
    EXPECT_EQ(latestPickDate(QDateTime(QDate(2026, 12, 14), QTime(18, 59))), QDate(2026, 12, 14));
    EXPECT_EQ(latestPickDate(QDateTime(QDate(2026, 12, 14), QTime(19, 0))), QDate(2026, 12, 15));
}

TEST(DeliveryRules, DetailHeaderOtpAndCells)
{
    const Decode decode = decodeText;
    struct TitleCase {
        Order_DetailPojo o;
        bool platform;
        QString title;
    };
    // Zomato shows its order type whatever the payment mode says, while urban_piper shows the
    // payment mode and stays empty without one. Other orders go by delivery_type, with spaces and
    // case ignored and the text in capitals. A takeaway order type without a delivery_type has no
    // title.
    const std::vector<TitleCase> titles = {
        {order({{"order_type", "zomato"}, {"payment_mode", "Zomato Pay"}}), true, "zomato"},
        {order({{"order_type", "urban_piper"}, {"payment_mode", "Swiggy"}}), true, "Swiggy"},
        {order({{"order_type", "urban_piper"}}), true, ""},
        {order({{"order_type", "customer_app"}}), false, "T:customer_app"},
        {order({{"order_type", "Delivery"}, {"delivery_type", " Delivery "}}), false, "T:DELIVERY"},
        {order({{"order_type", "delivery"}, {"delivery_type", "dinein"}}), false, "T:DINEIN"},
        {order({{"order_type", "delivery"}, {"delivery_type", "takeaway"}}), false, "T:TXT_TAKE_AWAY"},
        {order({{"order_type", "takeaway"}}), false, ""},
    };
    for (const TitleCase &c : titles) EXPECT_EQ(headerTitle(c.o, c.platform, echo), c.title);

    // The phone is written with a plus sign and spaces, and the code is still its last four
    // digits, 7391.
    const Order_DetailPojo z = order({{"order_type", "zomato"}, {"cust_phone", "+91 99000 17391"}, {"status", "6"}});
    EXPECT_EQ(detailOtp(z, true, "zomato", decode), "7391");
    Order_DetailPojo withOtp = z;
    withOtp.extraJson = QStringLiteral(R"({"otp":"4821"})");
    EXPECT_EQ(detailOtp(withOtp, true, "zomato", decode), "4821");
    withOtp.orderType = QStringLiteral("urban_piper");
    EXPECT_EQ(detailOtp(withOtp, true, "Swiggy", decode), "4821");
    EXPECT_EQ(detailOtp(withOtp, false, "zomato", decode), ""); // other channels have none
    // The extra data is valid JSON but has no otp, so the rule falls back to the phone. Having
    // extra data is thus not enough to skip that step.
    Order_DetailPojo extraNoOtp = z;
    extraNoOtp.extraJson = QStringLiteral(R"({"rider":"x"})");
    EXPECT_EQ(detailOtp(extraNoOtp, true, "zomato", decode), "7391");

    EXPECT_FALSE(channelChip(std::nullopt));
    // The leading space and the capital are ignored when the type is matched. A missing type gives
    // no chip, and "pickup" is shown with the takeaway label.
    EXPECT_EQ(channelChip(QString(" Delivery"))->labelKey, "delivery");
    EXPECT_EQ(channelChip(QString("dinein"))->labelKey, "dinein");
    EXPECT_EQ(channelChip(QString("pickup"))->labelKey, "txt_take_away");

    // Five fields are given but three cells come out: the empty display token and the all-zero
    // date count as missing. The indexes below rely on the order channel id, token, order time.
    const Order_DetailPojo cellsOrder = order({{"channel_order_id", "123456789"}, {"token", "5"}, {"display_token", ""},
                                               {"order_time", "10:00"},
                                               {"delivery_pickup_datetime", "0000-00-00 00:00:00"}});
    const auto cells = metaCells(cellsOrder, true);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].captionKey, "channel_order_no");
    EXPECT_TRUE(cells[0].emphasiseTail);
    EXPECT_EQ(cells[1].value, "5");
    EXPECT_EQ(cells[2].captionKey, "order_time");
    EXPECT_EQ(metaCells(cellsOrder, false).size(), 2u); // the channel id only for platforms
    // An id of four characters has nothing before its tail, so no part is emphasised; this agrees
    // with splitChannelId, which leaves "1234" whole.
    const auto four = metaCells(order({{"channel_order_id", "1234"}}), true);
    ASSERT_EQ(four.size(), 1u);
    EXPECT_FALSE(four[0].emphasiseTail);

    // The status comes from the last entry, but that entry has no phone, so the phone of the one
    // before is kept. An object in place of the list gives an empty rider.
    const Rider r = riderOf(QString(R"([{"status":"assigned","phone":"555"},{"status":"picked"}])"), decode);
    EXPECT_EQ(r.status, "picked");
    EXPECT_EQ(r.phone, "555");
    EXPECT_EQ(riderOf(QString("{}"), decode).status, "");
}

TEST(DeliveryRules, MinuteBars)
{
    // One step is five minutes, and it is taken off when the value is above 5. So 5 stays 5, while
    // 6 goes down to 1 and 7 to 2: the limit applies to the starting value and not to the result.
    EXPECT_EQ(minutesMinus("10"), "5");
    EXPECT_EQ(minutesMinus("5"), "5");
    EXPECT_EQ(minutesMinus("6"), "1");
    EXPECT_EQ(minutesPlus("5"), "10");
    EXPECT_EQ(minutesMinus("7"), "2");
    // The prep bar belongs to the new status and is gone once the order is in process. The
    // delivery bar is narrower still: Zomato has it, bifrost does not.
    EXPECT_TRUE(showsPrepBar(order({{"order_type", "bifrost"}, {"status", "6"}})));
    EXPECT_FALSE(showsPrepBar(order({{"order_type", "bifrost"}, {"status", "1"}})));
    EXPECT_FALSE(showsDeliveryBar(order({{"order_type", "bifrost"}, {"status", "6"}})));
    EXPECT_TRUE(showsDeliveryBar(order({{"order_type", "zomato"}, {"status", "6"}})));
}

TEST(DeliveryRules, DetailActionRows)
{
    // Despite its name this collects the actions, so the expected lists hold action names; the
    // delivery time button alone is compared by its label.
    auto labels = [](const std::vector<ActionButton> &b) {
        QStringList out;
        for (const ActionButton &a : b) out << a.action;
        return out;
    };
    struct Case {
        const char *name;
        Order_DetailPojo o;
        bool platform;
        QString type;
        std::optional<QString> deliveryTime;
        QStringList printRow;
        QStringList after;
    };
    // At status 6 the print row holds nothing but the PDF. Later, print is added, and
    // kitchen_print comes with it for types "1" and "3" but not "2". The time button appears on
    // customer app orders; a missing date and the all-zero one both ask to set a time, a real date
    // to update it. An own order has update_order until it is paid, and the MIRVO one has it while
    // still new.
    const std::vector<Case> cases = {
        {"new zomato: only the PDF", order({{"order_type", "zomato"}, {"status", "6"}}), true, "1", std::nullopt,
         {"localPdfInvoice"}, {}},
        {"app in process without time",
         order({{"order_type", "customer_app"}, {"status", "1"}, {"delivery_pickup_datetime", "0000-00-00 00:00:00"}}),
         false, "1", "set_delivery_time", {"print", "kitchen_print", "localPdfInvoice"}, {}},
        {"app with a time", order({{"order_type", "customer_app"}, {"status", "7"}, {"delivery_pickup_datetime", "2026-12-14 12:00:00"}}),
         false, "2", "update_delivery_time", {"print", "localPdfInvoice"}, {}},
        {"app missing time", order({{"order_type", "customer_app"}, {"status", "5"}}), false, "3", "set_delivery_time",
         {"print", "kitchen_print", "localPdfInvoice"}, {}},
        {"urban piper new", order({{"order_type", "urban_piper"}, {"status", "6"}}), true, "1", std::nullopt,
         {"localPdfInvoice"}, {"item_out_of_stock"}},
        {"bifrost new", order({{"order_type", "bifrost"}, {"status", "6"}}), true, "1", std::nullopt,
         {"localPdfInvoice"}, {}},
        {"unpaid own delivery", order({{"order_type", "delivery"}, {"status", "1"}, {"payment_status", "unpaid"}}),
         false, "2", std::nullopt, {"print", "localPdfInvoice"}, {"update_order"}},
        {"paid own delivery", order({{"order_type", "delivery"}, {"status", "1"}, {"payment_status", "paid"}}), false,
         "2", std::nullopt, {"print", "localPdfInvoice"}, {}},
        {"MIRVO new", order({{"order_type", "delivery"}, {"status", "6"}, {"order_no", "MIRVO-12"}}), false, "1",
         std::nullopt, {"localPdfInvoice"}, {"update_order"}},
    };
    for (const Case &c : cases) {
        const ActionRows r = actionRows(c.o, c.platform, c.type);
        // Turns the optional button into an optional label, so that a missing button compares
        // equal to nullopt and is not dereferenced.
        EXPECT_EQ(r.deliveryTime ? std::optional<QString>(r.deliveryTime->labelKey) : std::nullopt, c.deliveryTime)
            << c.name;
        EXPECT_EQ(labels(r.printRow), c.printRow) << c.name;
        EXPECT_EQ(labels(r.afterStatus), c.after) << c.name;
    }
    // The order number goes before the id in the file name. With neither, the name is still
    // complete, just with nothing after the underscore.
    EXPECT_EQ(pdfFileName(order({{"order_id", "77"}})), "Invoice_77.pdf");
    EXPECT_EQ(pdfFileName(order({{"order_id", "77"}, {"order_no", "D12"}})), "Invoice_D12.pdf");
    EXPECT_EQ(pdfFileName(Order_DetailPojo{}), "Invoice_.pdf");
}

TEST(DeliveryRules, BillBreakdownRows)
{
    const Decode decode = decodeText;
    auto labels = [](const std::vector<SummaryRow> &rows) {
        QStringList out;
        for (const SummaryRow &r : rows) out << r.label + QLatin1Char('=') + r.amount;
        return out;
    };
    // The taxes are a real array, while extra charges, discount, points and tip are JSON text
    // inside a string and have to be decoded first. Both amounts are given, and the subtotal is
    // expected to be 900 from "amount", not 950.
    Json j = Json::parse(R"({
        "amount": "900", "total_amt": "950",
        "taxes_data": [{"tax_name": "CGST 2.5%", "tax_value": "22.5"}],
        "extra_charges": "[{\"payment_mode_name\":\"Card\",\"charges_per\":\"2\",\"charges_value\":\"18\"}]",
        "packaging_charge": "0", "delivery_charge": "30", "service_charge": "0.00",
        "discount": "{\"discount_amount\":\"50\"}", "offer_name": "Diwali",
        "redeem_points": "{\"redeem_points\":\"100\",\"redeem_amount\":\"10\",\"points_per_one_currency\":\"10\"}",
        "tip": "{\"tip_amount\":\"20\"}", "grand_total": "1000"})");
    const Order_DetailPojo o = Order_DetailPojo::fromJson(j);
    const auto rows = breakdownRows(o, "0.50", echo, decode);
    // The order of the rows is part of the check, since rows[7] is used below. A packaging charge
    // of "0" keeps its row while a service charge of "0.00" has none. The rounding comes from the
    // argument and not from the order, and the grand total is left to the caller.
    EXPECT_EQ(labels(rows), (QStringList{"T:txt_subtotal=900", "CGST 2.5%=22.5", "Card(2%)=18",
                                         "T:txt_packaging_charge=0", "T:delivery_charges=30",
                                         "T:txt_discount\n(Diwali)=50", "T:cash_rounding=0.50",
                                         "T:redeem_point(100)=10", "T:txt_tip=20"}));
    EXPECT_TRUE(rows[7].pointRow);
    // The note gives the rate and not the sum: 10 points are worth 1, which is how 100 points come
    // to the 10 in the row.
    EXPECT_EQ(rows[7].note, "(10 T:txt_points=1)");

    // The discount may be a bare number or an object, with its amount as a string or a number.
    // Zero in these forms gives no row, and neither does a list, which has no discount amount to
    // read.
    for (const char *d : {"0", "0.00", "{\"discount_amount\":\"0\"}", "{\"discount_amount\":0}", "[1]"}) {
        Order_DetailPojo noDisc = o;
        noDisc.discount = QString::fromLatin1(d);
        for (const SummaryRow &r : breakdownRows(noDisc, {}, echo, decode))
            EXPECT_FALSE(r.label.startsWith("T:txt_discount")) << d;
    }
    Order_DetailPojo plainOrder = Order_DetailPojo::fromJson(Json{{"amount", "10"}, {"grand_total", "10"}});
    // Fields that are missing from the order add no rows, so an order with an amount and a total
    // shows just the subtotal.
    EXPECT_EQ(labels(breakdownRows(plainOrder, {}, echo, decode)), QStringList{"T:txt_subtotal=10"});
    // total_amt is used when "amount" is missing; with both present, as in the order above,
    // "amount" wins.
    EXPECT_EQ(Order_DetailPojo::fromJson(Json{{"total_amt", "950"}}).amount, "950");

    // The free-of-charge summary: taxes with their rate, discount after them.
    j["taxes_data"] = Json::parse(R"([{"tax_name":"GST","tax_per":"5","tax_value":"45"}])");
    // The same JSON still holds packaging, delivery, points and tip, but this summary leaves them
    // out and ends with the grand total. The rate in the label comes from tax_per, which the first
    // tax row did not have.
    const auto foc = focSummaryRows(Order_DetailPojo::fromJson(j), echo, decode);
    EXPECT_EQ(labels(foc), (QStringList{"T:txt_subtotal=900", "GST(5%)=45", "Card(2%)=18", "T:txt_discount\n(Diwali)=50",
                                        "T:txt_grand_total=1000"}));
}

TEST(DeliveryRules, PartAndSplitRows)
{
    const Decode decode = decodeText;
    Order_DetailPojo o = order({{"grand_total", "1000"}, {"pay_mode", "-2"},
                                {"part_payment_amt", R"([{"amount":"300","payment_mode_text":"Cash"}])"}});
    // A part gives two rows, its amount and then its payment mode, and one row for the amount due
    // closes the list: 2 + 1 = 3 rows, with 1000 - 300 = 700 due.
    auto rows = partRows(o, echo, decode);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].amount, "300");
    EXPECT_EQ(rows[1].amount, "Cash");
    EXPECT_TRUE(rows[1].plainValue);
    EXPECT_EQ(rows[2].label, "T:amount_due");
    // Compared as a number, so the check does not depend on how many decimals the rule writes.
    EXPECT_EQ(rows[2].amount.toDouble(), 700);

    o.partPaymentAmt = QStringLiteral(R"([{"amount":"300","payment_mode_text":"Cash"},{"amount":"200","payment_mode_text":"Card"}])");
    rows = partRows(o, echo, decode);
    // Two parts make 2 * 2 + 1 = 5 rows. There is one due row for the whole order, 1000 - 300 -
    // 200 = 500, and not one after each part.
    ASSERT_EQ(rows.size(), 5u); // both parts, and what is still due after both
    EXPECT_EQ(rows[4].label, "T:amount_due");
    EXPECT_EQ(rows[4].amount.toDouble(), 500);

    o.splitData = {SplitPojo::fromJson(Json{{"split_amount", "600"}, {"payment_mode", "Cash"}}),
                   SplitPojo::fromJson(Json{{"split_amount", "400"}, {"payment_mode", "UPI"}})};
    // A split bill also has an amount and a mode row for each share, but no due row, so two shares
    // give four rows.
    const auto split = splitRows(o, echo);
    ASSERT_EQ(split.size(), 4u);
    EXPECT_EQ(split[2].amount, "400");
    EXPECT_EQ(split[3].amount, "UPI");
}

TEST(DeliveryRules, CustomerHistoryDue)
{
    auto entry = [](const char *payMode, const char *flag, const char *parts) {
        Json j{{"grand_total", "500"}, {"pay_mode", payMode}, {"part_payment_flag", flag}, {"part_payment_amt", parts}};
        return CustOrderPojo::fromJson(j);
    };
    // A due amount needs pay_mode "-2", the flag "yes" and a list with parts: 500 - 200 = 300, and
    // with a second part of 100 it is 200. If one of the three is missing the result is empty,
    // unlike amountDue, which returns 0 for such orders.
    EXPECT_EQ(custOrderDue(entry("-2", "yes", R"([{"amount":"200"}])")), 300.0);
    EXPECT_EQ(custOrderDue(entry("-2", "yes", R"([{"amount":"200"},{"amount":"100"}])")), 200.0);
    EXPECT_FALSE(custOrderDue(entry("-2", "no", R"([{"amount":"200"}])")));
    EXPECT_FALSE(custOrderDue(entry("1", "yes", R"([{"amount":"200"}])")));
    EXPECT_FALSE(custOrderDue(entry("-2", "yes", "")));
    EXPECT_FALSE(custOrderDue(entry("-2", "yes", "[]")));
}

TEST(DeliveryRules, UpdateOrderLineFilter)
{
    // Status "3" takes a line out, and the remaining lines keep their order, so dish "3" moves up
    // to index 1.
    Json j = Json::parse(R"({"order_details":[{"dishid":"1","status":"2"},{"dishid":"2","status":"3"},{"dishid":"3"}]})");
    const auto lines = updateorder::filterItems(Order_DetailPojo::fromJson(j));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].dishid, "1");
    EXPECT_EQ(lines[1].dishid, "3"); // a line without a status stays
    j = Json::parse(R"({"order_details":[{"dishid":"1","status":"3"},{"dishid":"2","status":"3"}]})");
    // When the filter drops all the lines, or the order has none to begin with, the result is an
    // empty list, which callers must be ready for.
    EXPECT_TRUE(updateorder::filterItems(Order_DetailPojo::fromJson(j)).empty());
    EXPECT_TRUE(updateorder::filterItems(Order_DetailPojo{}).empty());
}
