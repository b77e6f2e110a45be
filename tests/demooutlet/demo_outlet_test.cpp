// The demo outlet program, run as it is shipped, read back with the
// program's own request libraries, record readers and tables.
#include "apis/api_service.h"
#include "apis/authentication_api.h"
#include "apis/cuisine_dish_api.h"
#include "apis/cuisine_dish_api_returns.h"
#include "apis/cuisine_dish_api_stock.h"
#include "apis/master_api.h"
#include "apis/order_api.h"
#include "apis/payment_api.h"
#include "apis/retail_api.h"
#include "apis/server_url.h"
#include "apis/waiter_api.h"
#include "apis/waiter_api_cash.h"
#include "apis/wallet_api.h"
#include "billing/bill_adapter.h"
#include "database/db_cuisine.h"
#include "database/db_cust_fields.h"
#include "database/db_discount.h"
#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "flows/sale_router.h"
#include "helper/app_localizations.h"
#include "rules/advance_loyalty.h"
#include "rules/bingage_loyalty.h"
#include "rules/entry_rules.h"
#include "rules/item_image.h"
#include "rules/loyalty_rules.h"
#include "rules/pos_settings.h"
#include "rules/reelo_loyalty.h"
#include "rules/retail_barcode.h"
#include "database/key_const.h"
#include "model/customer_records.h"
#include "rules/purchase_order.h"
#include "rules/purchase_return.h"
#include "rules/recipe_document.h"
#include "rules/stock_document.h"
#include "rules/stock_transfer.h"
#include "services/item_image_download.h"
#include "ui/dialog/sync_dialog.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using Json = nlohmann::ordered_json;

// The frame the tests run in. GoogleTest builds a fresh object per test, so no outlet is shared: a
// test starts its own through outlet() and holds the handle as a local, which ends with the test
// body, before TearDown. Requests go out in two ways: raw with post(), postJson() and get() on the
// handle, or through the program's own request functions, for which the test first calls
// installAsApiBase() on that handle.
class DemoOutletTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Whatever reaches the console sink is dropped while a test runs. TearDown puts an empty
        // function in its place, so this lambda does not stay installed after the test.
        api::setConsoleSink([](const QString &) {});
        // The localized strings belong to the process, not to the fixture. The check keeps a later
        // test in the same process from loading them a second time.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
    }
    void TearDown() override { api::setConsoleSink({}); }

    // Starts an outlet; fails the test when it does not come up.
    std::unique_ptr<DemoOutletProcess> outlet(QStringList args = {}, QString dataDir = {})
    {
        // Both parameters are taken by value and moved on. A test that wants a restart passes the
        // same dataDir to two calls; the tests that expect a failed start build DemoOutletProcess
        // themselves, because this helper counts one as a test failure.
        auto p = std::make_unique<DemoOutletProcess>(std::move(args), std::move(dataDir));
        // GoogleTest's ASSERT macros need a function that returns void, so this is an EXPECT.
        // After a failed start the failure is recorded with the outlet's errors, and the caller
        // still gets a handle and runs on.
        EXPECT_TRUE(p->start()) << p->errors().toStdString();
        return p;
    }

    // Members are constructed before SetUp and destroyed after TearDown, so both objects exist
    // during the whole test body, including the time in which the outlet is started and stopped.
    FakeConnectivity net;
    RecordingFeedback feedback;
};

// Signs in as a device of the demo outlet would, so the identity fields the
// requests carry are the outlet's.
void outletIdentity()
{
    // The id 101 is the one the device code sign-in hands out as restaurant->id. Tests that build
    // stock or recipe documents read rest_id and rest_uniq_id back from KeyConst, so
    // outletIdentity() has to run before they do.
    KeyConst::saveString("rest_id", QStringLiteral("101"));
    KeyConst::saveString("rest_uniq_id", QStringLiteral("demo-101"));
    KeyConst::saveString("brand_id", QStringLiteral("11"));
    KeyConst::saveString("waiterid", QStringLiteral("7"));
    KeyConst::saveVal("lowstock_alert", false);
}

} // namespace

// Signs in with three codes, then follows the opening balance through the same sign-in reply:
// "false" before a balance is recorded, "true" with the new balance's id afterwards.
TEST_F(DemoOutletTest, DeviceCodeSignInReadsAsTheProgramReadsIt)
{
    auto shop = outlet();
    shop->installAsApiBase();
    struct Case {
        QString code;
        int64_t success;
    };
    // The second code differs from the first only in case and must be accepted as well. The third
    // is unknown and must be answered with success 0, not with a missing field.
    for (const Case &c : {Case{"DEMO01", 1}, Case{"demo01", 1}, Case{"WRONG1", 0}}) {
        SCOPED_TRACE(c.code.toStdString());
        const DeviceCode r = testenv::run(authenticationAPI::deviceCodeLogin(nullptr, c.code));
        // The reply's fields are optional, so presence is asserted before the value is read;
        // dereferencing an empty optional would be undefined.
        ASSERT_TRUE(r.success);
        EXPECT_EQ(*r.success, c.success);
        if (c.success != 1) {
            // A refused code must come with a text for the user. The fields checked further down
            // belong to an accepted sign-in, so the loop goes on to the next code here.
            EXPECT_FALSE(r.message.value_or(QString()).isEmpty());
            continue;
        }
        EXPECT_EQ(r.pin.value_or(QString()), "1234");
        EXPECT_EQ(r.memberUsername.value_or(QString()), "asha");
        EXPECT_EQ(r.memberRoleId.value_or(QString()), "2");
        ASSERT_TRUE(r.restaurant);
        EXPECT_EQ(r.restaurant->id.value_or(0), 101);
    }
    // The drawer's opening balance is asked for until a till records it.
    const DeviceCode before = testenv::run(authenticationAPI::deviceCodeLogin(nullptr, "DEMO01"));
    EXPECT_EQ(before.dailyBalanceAddded.value_or(QString()), "false");
    // A balance that is not a number must not be answered with success 1. It is sent before the
    // valid one, so a day opened by "x" could not hide behind a day that is already open.
    EXPECT_NE(shop->post("balance_entry", {{"type", "opening"}, {"balance", "x"}}).json()["success"], 1);
    const Json saved = shop->post("balance_entry", {{"type", "opening"}, {"balance", "2000"}}).json();
    EXPECT_EQ(saved["success"], 1);
    const DeviceCode after = testenv::run(authenticationAPI::deviceCodeLogin(nullptr, "DEMO01"));
    EXPECT_EQ(after.dailyBalanceAddded.value_or(QString()), "true");
    // The id in the sign-in must be the very one balance_entry gave out, so a device signing in
    // later works on the day that was just opened.
    EXPECT_EQ(after.balanceId.value_or(QString()).toStdString(), saved["daily_balance_id"].get<std::string>());
}

// The whole master-data download of a first sign-in, against the running
// outlet: every list is accepted by its reader and stored.
TEST_F(DemoOutletTest, FullDownloadFillsEveryTable)
{
    // 600 is the size of the catalogue the outlet is told to offer, and the dish count after the
    // download has to equal it. A list cut short on the way would show up as a smaller number.
    auto shop = outlet({"--items", "600"});
    shop->installAsApiBase();
    outletIdentity();
    SyncDialog dlg(false, false, QStringLiteral("all"));
    QStringList routes;
    // Connected before run() starts, because a route opened during the run would otherwise be
    // missed. The handler appends, so the list also shows how often the signal came.
    QObject::connect(&dlg, &SyncDialog::routeOpened, [&](const QString &r) { routes << r; });
    ASSERT_TRUE(testenv::run(dlg.run(), 60000)) << shop->errors().toStdString();
    // Comparing the whole list proves that one route was opened and that it was the home screen; a
    // second emission would make the list longer and fail.
    EXPECT_EQ(routes, QStringList{"HomeScreen"});
    EXPECT_EQ(DBDishes::getDishCount(), 600);
    EXPECT_EQ(DBCuisine::getCuisineCount(), 12);
    QStringList modes;
    for (const PaymentMode &m : DBPaymentType::getPaymenttype()) modes << m.type.value_or(QString());
    // The comparison covers order as well as content, so payment modes stored in another sequence
    // fail here.
    EXPECT_EQ(modes, (QStringList{"Cash", "Card", "UPI"}));
    EXPECT_FALSE(KeyConst::retriveString("updatetime").isEmpty());
    // Card and UPI go through the shop's BharatPe terminal.
    EXPECT_EQ(KeyConst::retriveString("bharatpe_paymode_cm"), "2");
    EXPECT_EQ(KeyConst::retriveString("bharatpe_paymode_qrcode"), "3");
    // The outlet's customer custom fields, as the customer forms read them.
    QStringList fields;
    // Name and type are joined into one text per field, for example "Gender/radio_button". A
    // mismatch then prints the complete list, and the order of the fields is checked along with
    // them.
    for (const FieldPojo &f : DBCustFields::getList())
        fields << f.fieldName.value_or(QString()) + QLatin1Char('/') + f.fieldType.value_or(QString());
    EXPECT_EQ(fields, (QStringList{"Gender/radio_button", "Interests/checkbox", "Anniversary/date_picker"}));

    // The sample items the road to a sale uses, found as the billing screen finds them.
    const auto byBarcode = DBDishes::getItemByBarcode(nullptr, QStringLiteral("8900000000012")); // item 1's EAN-13
    // The code is twelve digits ending in the item number plus the EAN-13 check digit. For
    // 890000000001 the weighted sum is 8 + 3*9 + 3*1 = 38, and 2 more reach the next ten, hence
    // the final 2.
    ASSERT_TRUE(byBarcode);
    EXPECT_EQ(byBarcode->dishname.value_or(QString()), "Basmati Rice 1kg");
    const auto weighed = DBDishes::getItemByProductNo(nullptr, QStringLiteral("00002"));
    ASSERT_TRUE(weighed);
    EXPECT_EQ(weighed->soldBy.value_or(QString()), "weight");
    EXPECT_EQ(DBDishes::getVariantChildren(nullptr, QStringLiteral("3")).size(), 3u);
    const auto chai = DBDishes::getDishData(QStringLiteral("7"));
    ASSERT_TRUE(chai);
    // Dish 7 is the tea: three modifier groups and a non-empty pre list must both survive storing.
    // The pricing test for the same dish relies on them.
    EXPECT_EQ(chai->modifierCat.size(), 3u);
    EXPECT_FALSE(chai->pre.empty());
    const auto combo = DBDishes::getDishData(QStringLiteral("8"));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->comboItem.size(), 2u);
    // Correct answers are not enough: if the outlet reported errors while serving them, the test
    // fails and prints what was reported.
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}

// The T-shirt and the tea as the billing screen meets them after a download:
// the grid offers the shirt as a variant parent, a search or a scan finds its
// sizes, and the tea's item dialog prices the chosen cup with its add-ons.
TEST_F(DemoOutletTest, VariantAndModifierItemsReadAsTheBillingScreenReadsThem)
{
    // The catalogue is asked for with 100 items here, and the grid queries below pass 100 as well,
    // so the dishes sought are not lost to a smaller page.
    auto shop = outlet({"--items", "100"});
    shop->installAsApiBase();
    outletIdentity();
    SyncDialog dlg(false, false, QStringLiteral("all"));
    ASSERT_TRUE(testenv::run(dlg.run(), 60000)) << shop->errors().toStdString();

    // The grid of the Apparel category, for take-away (platform code "2"):
    // the parent at its lowest size price, the sizes left out.
    QStringList grid;
    // Points into the apparel vector, which is therefore a named local that lives to the end of
    // the test. Looping over the query's temporary result instead would leave the pointer
    // dangling.
    const DishPojo *parent = nullptr;
    const std::vector<DishPojo> apparel = DBDishes::getDishes(nullptr, QStringLiteral("3"), 100, 1, QStringLiteral("2"));
    for (const DishPojo &d : apparel) {
        grid << d.dishname.value_or(QString());
        if (d.dishid == QStringLiteral("3")) parent = &d;
    }
    // The assertion comes before the first use of the pointer and prints the grid's names, which
    // tells a missing parent apart from an empty category.
    ASSERT_NE(parent, nullptr) << grid.join(", ").toStdString();
    EXPECT_TRUE(parent->hasVariants);
    // The parent shows the price of size S, the lowest of 499, 549 and 599. The grid gives it as
    // "499" while the sizes below read "499.00", and both are compared as text, so a change of
    // format fails too.
    EXPECT_EQ(parent->price.value_or(QString()), "499");
    EXPECT_FALSE(grid.contains("Cotton T-Shirt M"));
    QStringList sizes;
    for (const DishPojo &c : DBDishes::getVariantChildren(nullptr, QStringLiteral("3")))
        sizes << c.attrSize.value_or(QString()) + QLatin1Char('/') + c.price.value_or(QString());
    // The order L, M, S is part of the check. The screen receives the sizes in this sequence, so a
    // changed sort order in getVariantChildren is noticed here.
    EXPECT_EQ(sizes, (QStringList{"L/599.00", "M/549.00", "S/499.00"}));

    // The scan bar's search for take-away lists the parent and every size.
    QStringList found;
    for (const DishPojo &d : DBDishes::filterItems(nullptr, QStringLiteral("Cotton T-Shirt"), QStringLiteral("takeaway")))
        found << d.dishname.value_or(QString());
    // front() on an empty list is undefined, so an empty search result has to end the test before
    // the next line.
    ASSERT_FALSE(found.isEmpty());
    EXPECT_EQ(found.front(), "Cotton T-Shirt");
    for (const char *size : {"Cotton T-Shirt S", "Cotton T-Shirt M", "Cotton T-Shirt L"}) EXPECT_TRUE(found.contains(size)) << size;

    // A size's barcode is that size; the parent has none that a scan could
    // sell as a size-less shirt.
    const auto medium = DBDishes::getItemByBarcode(nullptr, QStringLiteral("8900000000050"), QStringLiteral("takeaway"));
    // The medium shirt's code follows the same pattern as the rice: 890000000005 gives 8 + 27 + 15
    // = 50, which is already a full ten, so the check digit is 0.
    ASSERT_TRUE(medium);
    EXPECT_EQ(medium->dishname.value_or(QString()), "Cotton T-Shirt M");
    // This is the code the parent, item 3, would have by the pattern of the others: 890000000003
    // gives 8 + 27 + 9 = 44, so the check digit is 6. It must find nothing.
    EXPECT_FALSE(DBDishes::getItemByBarcode(nullptr, QStringLiteral("8900000000036")));

    // Tax inside the price (rice, 5 %) or on top of it (bread, 12 %), as the
    // bill reads an item's tax entries.
    const auto rice = DBDishes::getDishData(QStringLiteral("1"));
    const auto bread = DBDishes::getDishData(QStringLiteral("10"));
    ASSERT_TRUE(rice && bread);
    // Both dishes carry tax data and differ in how it applies. The pair makes sure taxIncluded()
    // really tells them apart and does not give one answer for both.
    EXPECT_TRUE(BillAdapter::taxIncluded(rice->taxData));
    EXPECT_FALSE(BillAdapter::taxIncluded(bread->taxData));

    // The tea as it goes into its item dialog: the cup is the variation, so
    // the first cup (chosen by itself) makes the price, the add-ons come on top.
    auto chai = DBDishes::getDishData(QStringLiteral("7"), nullptr, QStringLiteral("takeaway"));
    // chai is a mutable copy, because selPre() records the choice on it. The steps below build on
    // one another: the price goes from 30 to 35 to 50, and leaving one out changes the ones after
    // it.
    ASSERT_TRUE(chai);
    ASSERT_EQ(chai->preflag.value_or(QString()), "true");
    ASSERT_EQ(chai->modifierCat.size(), 3u);
    // Returns the text key itself. The checks only ask whether a message is there, so they do not
    // depend on a language or on translated wording.
    const auto noText = [](const QString &k) { return k; };
    // In these calls the second argument is the group and the first the option within it: the cups
    // are "1" and "2" of group "1", ginger is "5" of group "3". An empty message means the choice
    // was taken.
    EXPECT_TRUE(entryrules::selPre(*chai, "1", "1", 1, noText).message.isEmpty());
    // With the cup chosen and no add-on the dialog must already be content; the add-on groups may
    // not demand a choice.
    EXPECT_EQ(entryrules::minimumSelectionMessage(*chai, noText), QString());
    EXPECT_DOUBLE_EQ(entryrules::unitPrice(*chai, entryrules::modifierPricing(*chai, 1)).price, 30.0);
    EXPECT_TRUE(entryrules::selPre(*chai, "5", "3", 2, noText).message.isEmpty()); // ginger
    // Ginger adds 5 to the regular cup's 30. It belongs to another group, so the cup stays chosen.
    EXPECT_DOUBLE_EQ(entryrules::unitPrice(*chai, entryrules::modifierPricing(*chai, 1)).price, 35.0);
    EXPECT_TRUE(entryrules::selPre(*chai, "2", "1", 1, noText).message.isEmpty()); // large cup instead
    // The large cup replaces the regular one and the ginger stays: 45 + 5 = 50. If the two cups
    // were added up, the result would be 30 + 45 + 5 = 80.
    EXPECT_DOUBLE_EQ(entryrules::unitPrice(*chai, entryrules::modifierPricing(*chai, 1)).price, 50.0);
    // Every tea of the catalogue: its regular cup costs what its tile shows.
    int teas = 0;
    // Takes the tiles of category 7 and opens each one as its item dialog would, so the price from
    // the grid query meets the price worked out from the modifiers of the same dish.
    for (const DishPojo &d : DBDishes::getDishes(nullptr, QStringLiteral("7"), 100, 1, QStringLiteral("2"))) {
        auto t = DBDishes::getDishData(d.dishid.value_or(QString()), nullptr, QStringLiteral("takeaway"));
        ASSERT_TRUE(t);
        SCOPED_TRACE(t->dishname.value_or(QString()).toStdString());
        ASSERT_EQ(t->modifierCat.size(), 3u);
        entryrules::selPre(*t, "1", "1", 1, noText);
        // The grid's price and the price with option "1" of group "1" come from two different
        // paths. If they drift apart, the till charges something else than the tile shows.
        EXPECT_DOUBLE_EQ(entryrules::unitPrice(*t, entryrules::modifierPricing(*t, 1)).price, d.price->toDouble());
        ++teas;
    }
    // Without this count an empty category would let the loop pass without having checked a single
    // tea.
    EXPECT_GT(teas, 1);
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}

// Pages of the item delta cover the catalogue once each, in order, for any
// page size; from the catalogue's stamp on nothing is sent.
TEST_F(DemoOutletTest, DeltaPagesCoverTheCatalogueOnce)
{
    auto shop = outlet({"--items", "250"});
    // The sizes cover one item per page, sizes that do and do not divide 250 evenly, the exact
    // catalogue size and one larger than it. With 250 the first page is full and must still say
    // that nothing follows.
    for (int limit : {1, 7, 100, 250, 400}) {
        SCOPED_TRACE(limit);
        QStringList ids;
        bool more = true;
        int page = 1;
        // The limit of 300 ends the loop if has_more stays true for ever. It lies above the 250
        // pages that a page size of 1 really needs.
        for (; more && page <= 300; ++page) {
            const Json r = shop->post("get_items_delta", {{"restaurant_id", "101"},
                                                          {"rest_unique_id", "demo-101"},
                                                          {"updated_since", ""},
                                                          {"page", QString::number(page)},
                                                          {"limit", QString::number(limit)}})
                               .json();
            ASSERT_TRUE(r.is_object());
            EXPECT_EQ(r["success"], 1);
            for (const Json &i : r["items"]) ids << QString::fromStdString(i["dishid"].get<std::string>());
            more = r["has_more"].get<bool>();
            // The stamp is the same on every page, so it does not matter from which page a client
            // takes the value for its next request.
            EXPECT_EQ(r["next_updated_since"], "2026-12-01 09:00:00");
        }
        // Asserted, because the loop below reads the indexes 0 to 249 and must not run past a
        // shorter list.
        ASSERT_EQ(ids.size(), 250);
        // Ids "1" to "250" at their own positions rule out a gap, a repeated item and a wrong
        // order in one pass.
        for (int i = 0; i < 250; ++i) EXPECT_EQ(ids[i], QString::number(i + 1));
        // page was raised once more after the last request, so page - 1 is the number of requests
        // sent. The right side rounds up: for a limit of 7 it is 256 / 7 = 36, that is 35 full
        // pages and one with 5 items.
        EXPECT_EQ(page - 1, (250 + limit - 1) / limit);
    }
    const Json none = shop->post("get_items_delta", {{"updated_since", "2026-12-01 09:00:00"}, {"page", "1"}}).json();
    // Sending the catalogue's own stamp must return nothing. If items stamped at exactly that time
    // counted as changed, a till would download them again at each sync.
    EXPECT_TRUE(none["items"].empty());
    EXPECT_FALSE(none["has_more"].get<bool>());
}

// A client that pages through customers stops when a page comes back empty. The second page
// therefore has to be an empty array, not an error and not the first page again.
TEST_F(DemoOutletTest, CustomersComeOnOnePageThenAnEmptyOne)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    const Json first = testenv::run(walletAPI::getCustomers(1));
    // The shape is checked before listOf() converts the reply, so an error object is reported as
    // such and not as a wrong number of customers.
    ASSERT_TRUE(first.is_array());
    const auto customers = api::listOf<CustomerPojo>(first);
    ASSERT_EQ(customers.size(), 6u);
    EXPECT_EQ(customers[0].name.value_or(QString()), "Ravi Kumar");
    const Json second = testenv::run(walletAPI::getCustomers(2));
    EXPECT_TRUE(second.is_array() && second.empty());
}

// The customers area: the search by phone or name, adding a customer (a
// phone already registered is refused), and the membership cards.
TEST_F(DemoOutletTest, CustomersAreSearchedAddedAndCardsChecked)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    // Reduces a search result to its names, which lets a test compare the hits and their order in
    // one line.
    auto names = [](const std::vector<CustomerPojo> &list) {
        QStringList out;
        for (const CustomerPojo &c : list) out << c.name.value_or(QString());
        return out;
    };
    // Nine digits are not a whole phone number, yet they find all six customers, so a part of the
    // number is enough. The order is that of the customer list.
    EXPECT_EQ(names(testenv::run(authenticationAPI::searchCustomer(nullptr, "900000001", false))),
              (QStringList{"Ravi Kumar", "Priya Sharma", "Anil Mehta", "Sunita Rao", "Farhan Ali", "Meera Nair"}));
    // The term is in lower case and the customer is stored as "Priya Sharma", so the name search
    // must ignore case.
    const auto priya = testenv::run(authenticationAPI::searchCustomer(nullptr, "priya", false));
    ASSERT_EQ(priya.size(), 1u);
    // addressJson is optional and front() needs an entry, so its presence is asserted before the
    // address is read.
    ASSERT_TRUE(priya[0].addressJson);
    EXPECT_EQ(priya[0].addressJson->front().addressText(), "221, Opp. Metro Station, Indiranagar 100 Ft Road");
    EXPECT_TRUE(testenv::run(authenticationAPI::searchCustomer(nullptr, "nobody", false)).empty());

    CustomerPojo kavya;
    kavya.name = QStringLiteral("Kavya Iyer");
    kavya.phoneNo = QStringLiteral("9123456780");
    kavya.birthDate = QStringLiteral("1992-08-15");
    const Json added = testenv::run(authenticationAPI::addCustomer(nullptr, kavya));
    EXPECT_EQ(added["success"], 1);
    // The reply returns the stored record, and the birth date must come back in the same
    // year-month-day form in which it was sent.
    EXPECT_EQ(CustomerPojo::fromJson(added["customer_details"]).birthDate, "1992-08-15");
    EXPECT_EQ(names(testenv::run(authenticationAPI::searchCustomer(nullptr, "Kavya", false))), QStringList{"Kavya Iyer"});
    // The very same record is sent again, so the phone number is already taken. The refusal needs
    // a message, because that text is what the user can be shown.
    const Json again = testenv::run(authenticationAPI::addCustomer(nullptr, kavya));
    EXPECT_EQ(again["success"], 0);
    EXPECT_FALSE(again["message"].get<std::string>().empty());

    // Three cards give three outcomes: DM1001 carries a discount, DM1002 is answered without one,
    // and XX is not a card at all. The discount flag is the text "true" or "false", while success
    // is a number.
    const Json card = testenv::run(authenticationAPI::checkCard(nullptr, "DM1001"));
    EXPECT_EQ(card["success"], 1);
    EXPECT_EQ(card["membership_card_discount"], "true");
    EXPECT_EQ(CustomerPojo::fromJson(card["customer_details"]).cardExpiryDate, "2027-01-04");
    EXPECT_EQ(testenv::run(authenticationAPI::checkCard(nullptr, "DM1002"))["membership_card_discount"], "false");
    EXPECT_EQ(testenv::run(authenticationAPI::checkCard(nullptr, "XX"))["success"], 0);
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}

// Orders are numbered in arrival order, listed, and kept across a restart.
TEST_F(DemoOutletTest, OrdersAreNumberedListedAndKept)
{
    // Both outlets in this test are started on this one folder; it is the only thing the second
    // process can know the first one's orders from.
    const QString dir = testenv::dataDir() + QStringLiteral("/outlet");
    {
        // The inner block ends the first outlet before the second starts, so two processes do not
        // work on the same order file at once.
        auto shop = outlet({}, dir);
        for (int n = 1; n <= 2; ++n) {
            const Json r = shop->postJson("take_away_order_add", Json{{"order_token", n}, {"net_amount", "10.00"}}).json();
            EXPECT_EQ(r["status"], 200);
            // The number is assigned by the outlet and counts from 1 in a fresh folder.
            // order_token is the sender's own value and merely happens to be equal here.
            EXPECT_EQ(r["order_no"], n);
        }
        // Not an order: refused, not stored, no number used.
        const auto bad = shop->post("take_away_order_add", {{"order", "x"}});
        // A form post without an order body. The checks after it need this refusal to leave no
        // trace: the list still has two entries, and the next accepted order gets number 3.
        EXPECT_NE(bad.json()["status"], 200);
        const Json list = shop->get("demo/orders").json();
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[1]["order_no"], 2);
        // A list entry keeps the sent body untouched under "order" and puts the assigned number
        // beside it.
        EXPECT_EQ(list[1]["order"]["order_token"], 2);
    }
    auto again = outlet({}, dir);
    const Json r = again->postJson("take_away_order_add", Json{{"order_token", 3}}).json();
    // Two orders were stored before the restart, so the next number is 3. Starting again at 1
    // would hand out a number that is already in use.
    EXPECT_EQ(r["order_no"], 3);
    const Json list = again->get("demo/orders").json();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0]["order"]["order_token"], 1);
}

// The same sale sent again (same outlet, number and time: a till whose
// upload lost its answer) is answered as accepted and kept once; another
// sale under the same number is a new order.
TEST_F(DemoOutletTest, AnOrderSentAgainIsKeptOnce)
{
    auto shop = outlet();
    // The outlet number, the order number and the timestamp together identify a sale. The amount
    // is there to make a complete order and is not changed in this test.
    const Json sale{{"restaurant_id", "1"}, {"order_no", "DM1-7"}, {"order_timestamp", "1700000000007"},
                    {"grand_total", "10.0"}};
    const Json first = shop->postJson("take_away_order_add", sale).json();
    const Json again = shop->postJson("take_away_order_add", sale).json();
    EXPECT_EQ(first["status"], 200);
    EXPECT_EQ(again["status"], 200);
    // The repeated upload gets the number of the first one. A till that missed the first answer
    // ends up with the same number as if it had arrived.
    EXPECT_EQ(again["order_no"], first["order_no"]);
    Json later = sale;
    // Only the time changes, the order number stays "DM1-7". That is enough to make it another
    // sale, since a till may come to use the same number twice.
    later["order_timestamp"] = "1700000099999";
    const Json other = shop->postJson("take_away_order_add", later).json();
    EXPECT_EQ(other["status"], 200);
    EXPECT_NE(other["order_no"], first["order_no"]);
    // Three uploads were accepted and two orders are held, which shows that the second upload was
    // recognized and not stored.
    EXPECT_EQ(shop->get("demo/orders").json().size(), 2u);
}

// The stored file is valid JSON but an object where a list of orders is expected. Starting with an
// empty list would let the next order overwrite the file, so the outlet has to refuse to start.
TEST_F(DemoOutletTest, BrokenOrderFileStopsTheOutletInsteadOfStartingEmpty)
{
    const QString dir = testenv::dataDir() + QStringLiteral("/outlet");
    // No outlet has run on this folder yet, so the test creates it itself; otherwise the file
    // could not be opened for writing.
    QDir().mkpath(dir);
    QFile f(dir + QStringLiteral("/orders.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"not\":\"a list\"}");
    // Closing flushes the text to disk before the outlet starts and reads it, and allows the same
    // object to be opened again for reading below.
    f.close();
    // Built directly and not through outlet(), because that helper reports a failed start as a
    // test failure and here the failure is the wanted result.
    DemoOutletProcess shop({}, dir);
    EXPECT_FALSE(shop.start());
    // The file is left as it was for a person to look at.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{\"not\":\"a list\"}");
}

// Checks both ends of the argument handling: a large catalogue is really produced, and values out
// of range or not numeric end the program with exit code 2.
TEST_F(DemoOutletTest, ArgumentsAreChecked)
{
    auto big = outlet({"--items", "3000"});
    const Json items = big->post("get_all_dish_modifier_new", {}).json();
    ASSERT_TRUE(items.is_array());
    EXPECT_EQ(items.size(), 3000u);
    QSet<QString> ids;
    // A set drops repeated ids, so 3000 entries in it mean that the enlarged catalogue gives each
    // item an id of its own.
    for (const Json &i : items) ids.insert(QString::fromStdString(i["dishid"].get<std::string>()));
    EXPECT_EQ(ids.size(), 3000);

    // Zero items, a word in place of a number, and a port above 65535, the highest that exists.
    for (const QStringList &args : {QStringList{"--items", "0"}, QStringList{"--items", "many"},
                                    QStringList{"--port", "70000"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // A plain QProcess is used because the program is expected to end at once, with an exit
        // code to read. DemoOutletProcess is for an outlet that comes up and keeps running.
        QProcess p;
        p.start(DemoOutletProcess::binary(), args);
        // Had the outlet accepted the arguments, it would keep running, the wait of ten seconds
        // would run out and the test would stop here.
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 2);
    }
    // An endpoint the shop does not serve is a 404, as on a real server.
    EXPECT_EQ(big->post("no_such_endpoint", {}).status, 404);
}

// What the order-action dialogs send, answered as they read it: the
// terminal and QR payments (pending first, then approved), cancellations,
// updates, settlements and the e-mail receipt.
TEST_F(DemoOutletTest, OrderActionEndpointsAnswerAsTheDialogsRead)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    // The payment runs in the dialog's order: start it, take the transaction id from the reply,
    // then ask for its state with that id until it is paid.
    const Json card = testenv::run(orderAPI::initBharatPe(QStringLiteral("DM1-7"), QStringLiteral("1"), QStringLiteral("250.00"), nullptr));
    ASSERT_TRUE(payment::startAccepted(payment::kBharatPeEdc, card));
    const QString txn = payment::transactionId(card, QStringLiteral("DM1-7"));
    // The first question is answered as pending and the second as paid, so the outcome depends on
    // how often this transaction was asked about. One more status call in between would shift the
    // result.
    const Json first = testenv::run(orderAPI::checkStatusBharatPe(txn, nullptr));
    EXPECT_FALSE(payment::isPaid(payment::kBharatPeEdc, first));
    // A pending state must also give the dialog a text to show, so that the cashier sees why
    // nothing has happened yet.
    EXPECT_TRUE(payment::statusToast(payment::kBharatPeEdc, first).has_value());
    const Json second = testenv::run(orderAPI::checkStatusBharatPe(txn, nullptr));
    EXPECT_TRUE(payment::isPaid(payment::kBharatPeEdc, second));

    const Json qr = testenv::run(orderAPI::initQRBharatPe(QStringLiteral("DM1-8"), QStringLiteral("2"), QStringLiteral("99.50"), nullptr));
    ASSERT_TRUE(payment::startAccepted(payment::kBharatPeUpi, qr));
    // The QR code holds a UPI payment link. Its amount must be the text that was sent, "99.50"
    // with both decimals, as the customer's app takes it from there.
    EXPECT_TRUE(payment::qrText(payment::kBharatPeUpi, qr).startsWith("upi://pay?pa=demomart@upi"));
    EXPECT_TRUE(payment::qrText(payment::kBharatPeUpi, qr).contains("am=99.50"));

    const Json cancelled = testenv::run(orderAPI::cancelorder(QStringLiteral("5"), QStringLiteral("Wrong item billed"),
                                                              QStringLiteral("236.00"), QStringLiteral("1"), nullptr));
    EXPECT_EQ(cancelled["success"], 1);
    // The same order and the same amount as the call before; the two differ in the reason alone,
    // so the refusal can come from nothing else.
    const Json noReason = testenv::run(orderAPI::cancelorder(QStringLiteral("5"), QString(""), QStringLiteral("236.00"),
                                                             QStringLiteral("1"), nullptr));
    EXPECT_NE(noReason["success"], 1);
    const Json updated = testenv::run(orderAPI::updateOrderDetail(Json{{"order_id", "5"}, {"grand_total", "106.20"}}, nullptr));
    EXPECT_EQ(updated["success"], 1);
    Json settle{{"pay_mode", "1"}, {"orderid", "5"}, {"grand_total", "120.00"}};
    EXPECT_EQ(testenv::run(orderAPI::updateBarcodePayment(settle, nullptr))["success"], 1);
    const auto changed = testenv::run(orderAPI::updateOrderPayment(QStringLiteral("5"), QStringLiteral("2"), nullptr));
    // Unlike its neighbours, updateOrderPayment() returns an optional, so its presence is asserted
    // before the reply inside is read.
    ASSERT_TRUE(changed);
    EXPECT_EQ((*changed)["success"], 1);
    EXPECT_EQ(testenv::run(orderAPI::sendEmail(QStringLiteral("5"), QStringLiteral("ravi@example.com"), nullptr))["success"], 1);
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}

// The outlet password that guards clearing a till's orders is the one of the outlet sign-in.
TEST_F(DemoOutletTest, OutletPasswordIsTheOutletSignIn)
{
    auto shop = outlet();
    shop->installAsApiBase();
    // The user name may be the outlet's or a staff member's, but the password is the outlet's in
    // both cases. "1234", with which asha signs in as a waiter, must not open it.
    const MasterLogin right = testenv::run(authenticationAPI::login(nullptr, "demomart", "demo"));
    // The default of -1 keeps a reply without a success field apart from both a refusal (0) and an
    // acceptance (1).
    EXPECT_EQ(right.success.value_or(-1), 1);
    // A till signed in by device code sends its staff member's name.
    const MasterLogin byCode = testenv::run(authenticationAPI::login(nullptr, "asha", "demo"));
    EXPECT_EQ(byCode.success.value_or(-1), 1);
    const MasterLogin wrong = testenv::run(authenticationAPI::login(nullptr, "demomart", "1234"));
    EXPECT_EQ(wrong.success.value_or(-1), 0);
    EXPECT_FALSE(wrong.message.value_or(QString()).isEmpty());
}

// The item editor's lists and requests, and a size-and-colour family.
TEST_F(DemoOutletTest, ItemMasterListsAndItemRequests)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    const Json groups = testenv::run(cuisineDishAPI::getAllVariations(nullptr));
    ASSERT_TRUE(groups.is_array());
    QSet<QString> kinds;
    // A group without pref_type would add an empty text to the set and break the comparison below,
    // so this also checks that each group states its kind.
    for (const Json &g : groups) kinds.insert(QString::fromStdString(g.value("pref_type", std::string())));
    EXPECT_EQ(kinds, (QSet<QString>{"Single", "Multi"}));
    const Json units = testenv::run(dataAPI::getUnits());
    ASSERT_TRUE(units.is_array());
    EXPECT_GE(units.size(), 3u);
    EXPECT_TRUE(units[0].contains("unit_type"));

    const Json code = testenv::run(retailAPI::generateBarcode());
    ASSERT_EQ(api::successCode(code), 1);
    const QString barcode = QString::fromStdString(code["barcode"].get<std::string>());
    EXPECT_EQ(barcode.size(), 13);
    // The last digit has to follow from the first twelve by the EAN-13 rule. For 890123450001 the
    // sum is 14 + 3*19 = 71, so the check digit is 9, as in the code looked up next.
    EXPECT_EQ(barcode.right(1), RetailBarcode::checkDigit(barcode.left(12)));
    const Json known = testenv::run(retailAPI::lookupMasterItem("8901234500019"));
    EXPECT_EQ(api::successCode(known), 1);
    EXPECT_FALSE(known["item"]["name"].get<std::string>().empty());
    EXPECT_EQ(api::successCode(testenv::run(retailAPI::lookupMasterItem("123"))), 0);

    // The item takes the barcode the outlet has just generated, which ties the two requests
    // together. C++ wants designated initializers in the order in which the struct declares its
    // members.
    dataAPI::ItemForm soap{.name = "Neem Soap", .categoryId = "1", .trackStock = "true", .barcode = barcode,
                           .price = "40", .soldBy = "each"};
    const Json added = testenv::run(dataAPI::insertItem(soap, nullptr));
    ASSERT_EQ(api::successCode(added), 1);
    const QString id = QString::fromStdString(added["id"].get<std::string>());
    // The same barcode again is refused with the server's message.
    const Json twice = testenv::run(dataAPI::insertItem(soap, nullptr));
    EXPECT_EQ(api::successCode(twice), 0);
    // The item requests carry their refusal under "msg", while the sign-in and customer replies
    // use "message". A reader that looks for the wrong key would show nothing.
    EXPECT_TRUE(twice.contains("msg"));
    // The form still holds the barcode that was refused a moment ago. For the item that owns it
    // this is no duplicate, so the check has to leave out the item being updated.
    EXPECT_EQ(api::successCode(testenv::run(dataAPI::updateItem(id, soap, nullptr))), 1);
    EXPECT_EQ(api::successCode(testenv::run(dataAPI::deleteItem(id, nullptr))), 1);
    // Runs after the delete on purpose: the id was valid two lines earlier and must now be
    // refused, which proves that the item is really gone.
    EXPECT_EQ(api::successCode(testenv::run(dataAPI::updateItem(id, soap, nullptr))), 0);

    // A family is built in two steps. The parent goes in first, and the id from its reply is
    // needed as parentId for the red size S that follows.
    const Json parent = testenv::run(dataAPI::insertRetailVariantItem("1", "Cotton Shirt", "499", "false"));
    ASSERT_EQ(api::successCode(parent), 1);
    dataAPI::RetailVariantOptions red;
    // The program's own generator makes the barcode from a seed, so the variant has a code with a
    // correct check digit that differs from the soap's.
    red.barcode = RetailBarcode::ean13FromSeed(57001);
    red.parentId = QString::fromStdString(parent["id"].get<std::string>());
    red.attrSize = "S";
    red.attrColor = "Red";
    EXPECT_EQ(api::successCode(
                  testenv::run(dataAPI::insertRetailVariantItem("1", "Cotton Shirt - Red / S", "499", "true", red))),
              1);
}

// The inventory area: the stock list, suppliers and locations, and the stock
// documents built as the inventory screens build them, each changing the
// stock the next list shows.
TEST_F(DemoOutletTest, StockDocumentsChangeTheStockTheListShows)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    // Fetches the list anew on each call and picks one item by id. The values compared below are
    // therefore what the outlet answers after a document, not something the test remembered.
    auto stockOf = [](const char *id) {
        const Json list = testenv::run(cuisineDishAPI::getCatInventoryItem());
        EXPECT_TRUE(list.is_array());
        for (const Json &c : list) {
            const CatInventoryPojo category = CatInventoryPojo::fromJson(c);
            for (const StockItemPojo &s : category.inventoryItemData.value_or(std::vector<StockItemPojo>{}))
                if (s.stockItemId == QString::fromLatin1(id)) return s;
        }
        // The lambda has to return an item, so a missing id is recorded with ADD_FAILURE, which
        // does not end the test, and an empty item goes back.
        ADD_FAILURE() << "no stock item " << id;
        return StockItemPojo{};
    };
    const StockItemPojo rice = stockOf("1");
    EXPECT_EQ(rice.barcodeNo, "8900000000012");
    ASSERT_TRUE(rice.customUnits);
    EXPECT_EQ(rice.customUnits->size(), 2u);
    const StockItemPojo tomato = stockOf("2");
    EXPECT_EQ(tomato.soldBy, "weight");
    EXPECT_EQ(tomato.purchasedUnitName, "KILOGRAM");
    // The starting stock is read and not assumed. The checks further on are stated relative to
    // these two values, so they hold whatever quantity the sample data begins with.
    const double riceBefore = rice.actualStock->toDouble();
    const double tomatoBefore = tomato.actualStock->toDouble();

    const Json suppliers = testenv::run(cuisineDishAPI::getSuppliers(nullptr));
    ASSERT_TRUE(suppliers.is_array());
    ASSERT_FALSE(suppliers.empty());
    const Json locations = testenv::run(cuisineDishAPI::getLocations());
    ASSERT_TRUE(locations.is_array());
    EXPECT_EQ(stockdoc::memberText(locations[0], "name"), "Central Warehouse");

    // Stock in: 5 packets, then a box of 12 from a supplier (received at once).
    StockItemPojo in = stockdoc::scanLine(rice);
    in.addStock = QStringLiteral("5");
    in.totalPrice = QStringLiteral("500");
    const QString restId = KeyConst::retriveString("rest_id");
    const Json plain = testenv::run(cuisineDishAPI::add_stock(stockdoc::stockInBody(restId, {in}, std::nullopt), nullptr));
    EXPECT_TRUE(stockdoc::isSuccess(plain, stockdoc::SuccessTest::Status200)) << plain.dump();
    // The same line is sent again, now as one custom unit. The first custom unit of the rice is
    // the box of 12, so a quantity of 1 stands for 12 packets.
    in.addStock = QStringLiteral("1");
    in.customUnit = rice.customUnits->at(0);
    const stockdoc::SupplierPart supplier{"", "12 Market Road", stockdoc::memberText(suppliers[0], "supplier_id"),
                                          QDate::currentDate()};
    const Json po =
        testenv::run(cuisineDishAPI::add_stock_supplier(stockdoc::stockInBody(restId, {in}, supplier), nullptr));
    EXPECT_TRUE(stockdoc::isSuccess(po, stockdoc::SuccessTest::Status200)) << po.dump();
    // 5 single packets plus 1 box of 12 make 17. Had the box been counted as one packet, the
    // result would be 6.
    EXPECT_DOUBLE_EQ(stockOf("1").actualStock->toDouble(), riceBefore + 17);

    // A request is pending: the stock stays.
    const stockdoc::RequestPart request{"", "12 Market Road", "outlet", stockdoc::memberText(locations[0], "id"),
                                        QDate::currentDate()};
    const Json asked =
        testenv::run(cuisineDishAPI::add_stock_supplier(stockdoc::requestBody(restId, {in}, request), nullptr));
    EXPECT_TRUE(stockdoc::isSuccess(asked, stockdoc::SuccessTest::Status200)) << asked.dump();
    // The line in the request is still the box of 12, so the stock would show 29 more if a request
    // were booked like a delivery.
    EXPECT_DOUBLE_EQ(stockOf("1").actualStock->toDouble(), riceBefore + 17);

    // 500 grams of tomato consumed.
    StockItemPojo used = stockdoc::scanLine(tomato);
    used.addStock = QStringLiteral("500");
    // The quantity is given in the unit the tomato is used in, while its stock is kept in the unit
    // it is bought in. Without this line, 500 could be read as kilograms.
    used.unitId = tomato.usedUnitId;
    used.stockDate = QDate::currentDate().toString("yyyy-MM-dd");
    const QString restUniq = KeyConst::retriveString("rest_uniq_id");
    const Json minus = testenv::run(cuisineDishAPI::damage_item(
        stockdoc::documentBody(stockdoc::config(stockdoc::Doc::Consumption), restId, restUniq, {used}), nullptr));
    // The documents do not share one form of success: stock in and reconcile are read by status
    // 200, consumption and audit by success 1. A check with the wrong form would misjudge a good
    // reply.
    EXPECT_TRUE(stockdoc::isSuccess(minus, stockdoc::SuccessTest::Success1)) << minus.dump();
    // 500 grams are 0.5 of a kilogram. The values went through decimal text and a subtraction, so
    // a small tolerance replaces an exact comparison.
    EXPECT_NEAR(stockOf("2").actualStock->toDouble(), tomatoBefore - 0.5, 1e-9);

    // A count by product number sets the stock; a reconcile needs a comment.
    StockItemPojo counted = stockdoc::auditScanLine(rice);
    counted.addStock = QStringLiteral("40");
    const Json audit = testenv::run(cuisineDishAPI::auditStockSend(
        stockdoc::documentBody(stockdoc::config(stockdoc::Doc::Audit), restId, restUniq, {counted}), nullptr));
    EXPECT_TRUE(stockdoc::isSuccess(audit, stockdoc::SuccessTest::Success1)) << audit.dump();
    // A count replaces the stock and does not add to it: the result is 40, whatever the 17 packets
    // received before had made of it.
    EXPECT_DOUBLE_EQ(stockOf("1").actualStock->toDouble(), 40);
    StockItemPojo reconciled = stockdoc::scanLine(tomato);
    reconciled.addStock = QStringLiteral("9");
    const auto &rc = stockdoc::config(stockdoc::Doc::Reconcile);
    // Sent without a comment, this must be refused. The same object then goes out again with
    // nothing but the comment added, so the comment alone decides.
    const Json refused =
        testenv::run(cuisineDishAPI::reconcile_item(stockdoc::documentBody(rc, restId, restUniq, {reconciled}), nullptr));
    EXPECT_FALSE(stockdoc::isSuccess(refused, stockdoc::SuccessTest::Status200));
    reconciled.comment = QStringLiteral("recounted");
    const Json ok =
        testenv::run(cuisineDishAPI::reconcile_item(stockdoc::documentBody(rc, restId, restUniq, {reconciled}), nullptr));
    EXPECT_TRUE(stockdoc::isSuccess(ok, stockdoc::SuccessTest::Status200)) << ok.dump();
    EXPECT_DOUBLE_EQ(stockOf("2").actualStock->toDouble(), 9);
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}

// Three areas in one outlet: the settings request with good and bad addresses, the picture
// download into a folder, and the kiosk page reached by the address from the settings.
TEST_F(DemoOutletTest, SettingsPageCallsPicturesAndKioskPage)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    // The outlet settings call, as the cash-drawer row and the e-mail dialog send it.
    waiterAPI::SettingUpdate drawer;
    drawer.cashDrawer = QStringLiteral("on");
    const Json accepted = testenv::run(waiterAPI::update_setting(nullptr, drawer));
    EXPECT_TRUE(possettings::accepted(accepted)) << accepted.dump();
    waiterAPI::SettingUpdate mails;
    mails.cashDrawer = QStringLiteral("on");
    // Several addresses travel in one text, separated by commas. In the refused call one of the
    // two is good, so a single bad address has to reject the whole request.
    mails.emails = QStringLiteral("owner@demomart.test,accounts@demomart.test");
    EXPECT_TRUE(possettings::accepted(testenv::run(waiterAPI::update_setting(nullptr, mails))));
    mails.emails = QStringLiteral("owner@demomart.test,not-an-address");
    const Json refused = testenv::run(waiterAPI::update_setting(nullptr, mails));
    EXPECT_FALSE(possettings::accepted(refused)) << refused.dump() << ss(shop->errors());

    // The well-known items carry pictures the download saves as images.
    DBDishes::replaceAll(shop->post("get_all_dish_modifier_new", {}).json());
    QWidget context;
    // The dishes come from the local table, filled just above from the outlet's item list; the
    // picture addresses the download follows are therefore those a till would hold.
    const std::vector<DishPojo> items = DBDishes::getDishes(&context, QStringLiteral("-1"));
    ASSERT_FALSE(items.empty());
    const ItemImageDownload::Summary s = testenv::run(ItemImageDownload::run(items, itemimage::folder()), 60000);
    EXPECT_GE(s.saved, 8); // the twelve less the variant sizes
    EXPECT_EQ(s.failed, 0);
    const QImage rice(itemimage::folder() + QStringLiteral("/item_1.png"));
    // The size test also shows that the file is a readable picture, since a QImage that could not
    // be loaded has the size 0 by 0.
    EXPECT_EQ(rice.size(), QSize(96, 96));

    // The kiosk address comes with the outlet's settings and opens a page.
    const Json config = shop->post("sync_data", {}).json();
    const QString kiosk = QString::fromStdString(config.value("kiosk_url", std::string()));
    ASSERT_TRUE(possettings::kioskUrl(kiosk).has_value()) << ss(kiosk);
    // The settings give a full address, but get() takes a path below the outlet's base address.
    // Cutting off as many characters as the base has works because the kiosk page is served by the
    // same outlet.
    const auto page = shop->get(kiosk.mid(shop->baseUrl().size()));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("Basmati Rice 1kg"));
}

// What the settings page sends is what every later sign-in and settings
// download hands over, also after the outlet was started again on its data.
TEST_F(DemoOutletTest, TheCashDrawerSettingIsKeptForEverySignInAndARestart)
{
    const QString data = testenv::dataDir() + QStringLiteral("/outlet");
    // Collects the outlet's record from the four places that hand it out. The three sign-ins nest
    // it under "restaurant", while the settings download is the record itself; the name beside
    // each says which one failed.
    auto records = [](DemoOutletProcess &shop) {
        std::vector<std::pair<std::string, Json>> out;
        out.push_back({"device code sign-in", shop.post("device_code_login", {{"device_code", "DEMO01"}}).json()["restaurant"]});
        out.push_back({"owner sign-in",
                       shop.post("admin_app_login", {{"username", "owner"}, {"password", "demo"}}).json()["restaurant"]});
        out.push_back({"outlet sign-in",
                       shop.post("restaurant_login", {{"username", "asha"}, {"password", "demo"}}).json()["restaurant"]});
        out.push_back({"settings download", shop.post("sync_data", {}).json()});
        return out;
    };
    auto expectEverywhere = [&](DemoOutletProcess &shop, const char *drawer, const char *emails) {
        for (const auto &[road, record] : records(shop)) {
            SCOPED_TRACE(road);
            // An ASSERT inside a lambda leaves the lambda, not the test. The remaining records are
            // then skipped, but the calling test goes on.
            ASSERT_TRUE(record.is_object()) << record.dump();
            EXPECT_EQ(record.value("cash_drawer", std::string()), drawer);
            EXPECT_EQ(record.value("reporting_emails", std::string()), emails);
        }
    };
    {
        auto shop = outlet({}, data);
        shop->installAsApiBase();
        outletIdentity();
        expectEverywhere(*shop, "off", ""); // the demo starts without a drawer
        waiterAPI::SettingUpdate on;
        on.cashDrawer = QStringLiteral("on");
        on.emails = QStringLiteral("owner@demomart.test");
        ASSERT_TRUE(possettings::accepted(testenv::run(waiterAPI::update_setting(nullptr, on))));
        expectEverywhere(*shop, "on", "owner@demomart.test");
        // A refused change keeps everything as it was.
        waiterAPI::SettingUpdate bad;
        // The drawer value in this request is valid and the address is not. The check afterwards
        // wants the drawer still "on", so a request is taken as a whole or not at all.
        bad.cashDrawer = QStringLiteral("off");
        bad.emails = QStringLiteral("not-an-address");
        EXPECT_FALSE(possettings::accepted(testenv::run(waiterAPI::update_setting(nullptr, bad))));
        expectEverywhere(*shop, "on", "owner@demomart.test");
        // The first outlet has to be gone before the second one opens the same folder; what the
        // second answers can then only come from what was stored.
        shop->stop();
    }
    auto again = outlet({}, data);
    expectEverywhere(*again, "on", "owner@demomart.test");
}

// Takes the four loyalty flows of the program through their steps against one outlet. The flows
// keep state between calls, so search, code request and verification have to stay in this order.
TEST_F(DemoOutletTest, LoyaltyProgrammesAnswerAsTheDialogsRead)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    // None is on unless DEMO_LOYALTY names one; its offer rows are always there.
    const Json config = shop->post("sync_data", {}).json();
    EXPECT_EQ(config["advance_loyalty"], "disable");
    EXPECT_EQ(config["reelo_enable"], "false");
    EXPECT_EQ(config["loyalty_offer_exist"], "false");
    // The offer rows are there although the settings above report the programmes as off. Switching
    // one on does not have to create its data first.
    const Json offers = shop->post("get_loyalty_offer_data", {}).json();
    ASSERT_TRUE(offers.is_array());
    EXPECT_EQ(offers.size(), 4u);

    AdvanceLoyaltyFlow advance(QStringLiteral("600.0"));
    advance.searchText = QStringLiteral("9000000010");
    ASSERT_TRUE(testenv::run(advance.searchCust(nullptr)));
    EXPECT_EQ(advance.rewards().size(), 2u);
    EXPECT_EQ(advance.activeTab(), "coupon");
    EXPECT_EQ(advance.maxPoints(), std::optional<double>(240));
    ASSERT_TRUE(testenv::run(advance.sendPhoneOTP(nullptr)));
    // The wrong code comes first and has to give a message without using up the request, because
    // the right code is tried straight after it without a new one being sent.
    EXPECT_TRUE(testenv::run(advance.verifyPhoneOTP(nullptr, QStringLiteral("1111"), QString())).message);
    EXPECT_TRUE(testenv::run(advance.verifyPhoneOTP(nullptr, QStringLiteral("1234"), QString())).result);

    ReeloFlow reelo(QStringLiteral("600.0"));
    reelo.searchText = QStringLiteral("9000000010");
    testenv::run(reelo.searchCust(nullptr));
    EXPECT_EQ(reelo.coupons().size(), 2u);
    EXPECT_EQ(reelo.maxPoints(), std::optional<double>(150));
    // A coupon is chosen by its position, then verified, and only then confirmed with the code.
    // The final result must name the coupon that was tapped, WELCOME100.
    EXPECT_TRUE(reelo.tapCoupon(0));
    ASSERT_TRUE(testenv::run(reelo.verifyCoupon(nullptr, QString())));
    const ReeloFlow::Verified coupon = testenv::run(reelo.verifyOTP(nullptr, QStringLiteral("1234"), QString()));
    ASSERT_TRUE(coupon.result);
    EXPECT_EQ((*coupon.result)["coupon_code"], "WELCOME100");

    BingageFlow bingage(QStringLiteral("500.0"));
    bingage.searchText = QStringLiteral("9000000010");
    // For this flow an empty optional is the good outcome, the opposite of the searches above that
    // return true.
    EXPECT_EQ(testenv::run(bingage.searchCust(nullptr)), std::nullopt);
    EXPECT_EQ(bingage.balance(), "150");
    EXPECT_EQ(testenv::run(bingage.initTrans(nullptr, QStringLiteral("100"), {})), std::nullopt);
    const BingageFlow::Verified redeemed = testenv::run(bingage.verifyOTP(nullptr, QStringLiteral("1234")));
    ASSERT_TRUE(redeemed.result);
    // The bill takes its data from the verified redemption. It has to be recorded before the next
    // search, because the balance read there includes the points this bill earns.
    EXPECT_TRUE(testenv::run(BingageFlow::recordBill((*redeemed.result)["bill"], QStringLiteral("DM-1"), nullptr)));
    // The flow shows the balance of its last search, so the customer is looked up once more to see
    // the effect of the redemption and the bill.
    bingage.searchText = QStringLiteral("9000000010");
    testenv::run(bingage.searchCust(nullptr));
    EXPECT_EQ(bingage.balance(), "75"); // 150 - 100 + 5 % of 500

    loyaltyRules::QovaFlow qova(QStringLiteral("500.0"));
    qova.searchText = QStringLiteral("9000000011");
    testenv::run(qova.searchCust(nullptr));
    EXPECT_EQ(qova.points(), "50");
}

// The programme is chosen by an environment variable of the outlet, not by a request, so it is
// fixed from the moment the process starts.
TEST_F(DemoOutletTest, DemoLoyaltyNamesTheProgrammeThatIsOn)
{
    // A child process receives a copy of the environment when it starts. The variable is therefore
    // set before outlet() and removed right after, so that outlets started later from this test
    // process do not inherit it.
    qputenv("DEMO_LOYALTY", "reelo");
    auto shop = outlet();
    qunsetenv("DEMO_LOYALTY");
    const Json config = shop->post("sync_data", {}).json();
    EXPECT_EQ(config["reelo_enable"], "true");
    EXPECT_EQ(config["qova_enable"], "false");
    EXPECT_TRUE(shop->output().contains(QStringLiteral("loyalty programme: reelo")));
}

// Goes through the remaining stock screens in turn. Where a step needs an id, it takes it from the
// reply of the step before, as the screens do, so a broken list makes the steps behind it fail
// too.
TEST_F(DemoOutletTest, TransfersReturnsOrdersCashierAndRecipesAnswerAsTheScreensReadThem)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    const QString restId = KeyConst::retriveString("rest_id");
    const QString restUniq = KeyConst::retriveString("rest_uniq_id");
    (void)testenv::run(cuisineDishAPI::getCatInventoryItem());

    // A transfer of two packets of rice to another outlet.
    const Json outlets = testenv::run(cuisineDishAPI::getOutletsItem());
    ASSERT_TRUE(outlets.is_array());
    const RestaurantPojo to = RestaurantPojo::fromJson(outlets[0]);
    // The items are asked for with the id of the receiving outlet, and the same id goes into the
    // transfer body, so both have to come from the same entry of the list.
    const Json items = testenv::run(cuisineDishAPI::getStockItem(*to.id));
    ASSERT_TRUE(items.is_array());
    ItemPojo rice = ItemPojo::fromJson(items[0]);
    EXPECT_EQ(rice.itemName, "Basmati Rice 1kg");
    rice.transferStock = QStringLiteral("2");
    const Json sent = testenv::run(
        cuisineDishAPI::transfer_item(stocktransfer::body(restId, *to.id, "Weekend", "no", {rice}), nullptr));
    EXPECT_EQ(stocktransfer::outcome(sent).kind, stocktransfer::Outcome::Kind::Stored) << sent.dump();
    // The second transfer changes nothing but the quantity, to far more than the stock holds. The
    // outcome must be an explicit refusal and not one of the other kinds.
    rice.transferStock = QStringLiteral("100000");
    const Json refused = testenv::run(
        cuisineDishAPI::transfer_item(stocktransfer::body(restId, *to.id, "Weekend", "no", {rice}), nullptr));
    EXPECT_EQ(stocktransfer::outcome(refused).kind, stocktransfer::Outcome::Kind::Refused) << refused.dump();

    // A purchase return answers with its debit note.
    const Json ret = testenv::run(retailAPI::createPurchaseReturn(preturn::formFields(
        Json{{"supplier_id", "1"}, {"supplier_name", "Fresh Farms Pvt Ltd"}}, {{"1", "Basmati Rice 1kg", 3, 2.4}},
        "Damaged", "3", 2)));
    EXPECT_EQ(preturn::storedNoteNo(ret), "DN-2401") << ret.dump();

    // The deliveries waiting to be accepted, and their goods receipt.
    const Json list = testenv::run(cuisineDishAPI::poList("2000-01-01", "2100-01-01", "5", "item"));
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 2u);
    // The delivery is found in the list and then read in detail by its id. The id from the detail
    // is used for the dispatch lines and the receipt that follow.
    const POPojo order = POPojo::fromJson(testenv::run(cuisineDishAPI::poDetail(*POPojo::fromJson(list[0]).id)));
    EXPECT_EQ(order.showAcceptBtn, "yes");
    const Json dispatch = testenv::run(cuisineDishAPI::poDispatch(*order.id));
    ASSERT_TRUE(dispatch.is_array());
    // lines and accepted run in parallel: entry n of one belongs to entry n of the other. The loop
    // appends to both in each round and accepts the full quantity of each line.
    std::vector<PurchaseDetails> lines;
    QStringList accepted;
    for (const Json &d : dispatch) {
        lines.push_back(PurchaseDetails::fromJson(d));
        accepted << *lines.back().qty;
    }
    const Json grn = testenv::run(
        cuisineDishAPI::sendAcceptPO(po::acceptBody(restId, *order.id, QDate::currentDate(), lines, accepted)));
    EXPECT_EQ(stockdoc::memberText(grn, "grn_no"), "G-12") << grn.dump();
    // Read again from the outlet after the receipt. The button must be gone, otherwise the same
    // delivery could be accepted twice.
    EXPECT_EQ(POPojo::fromJson(testenv::run(cuisineDishAPI::poDetail(*order.id))).showAcceptBtn, "no");

    // The item stock list and the cashier's price change.
    const Json stock = testenv::run(cuisineDishAPI::getInventoryItem());
    ASSERT_TRUE(stock.is_array());
    EXPECT_FALSE(StockItemPojo::fromJson(stock[0]).actualStock->isEmpty());
    const Json changed = testenv::run(dataAPI::cashierAction(nullptr, "price_update", "1", QString("99")));
    ASSERT_TRUE(stockdoc::isSuccess(changed, stockdoc::SuccessTest::Success1)) << changed.dump();
    // The price was sent as "99" and comes back as "99.00". The reply holds the changed item,
    // which is what the cashier's screen shows next.
    EXPECT_EQ(DishPojo::fromJson(changed["item_data"]).price, "99.00");

    // Recipe stock: a plain purchase, a consumption and an item-wise booking.
    const Json recipes = testenv::run(cuisineDishAPI::get_recipe_item());
    ASSERT_TRUE(recipes.is_array());
    ReceipeStockPojo tea = ReceipeStockPojo::fromJson(recipes[0]);
    EXPECT_EQ(tea.recipeItemName, "Tea Leaves");
    // One line object serves both recipe documents. It is counted in the unit the tea is bought
    // in, so the purchase and the consumption cover the same quantity.
    tea.addStock = QStringLiteral("1");
    tea.stockDate = QStringLiteral("2026-01-01");
    tea.unitId = tea.purchasedUnitId;
    tea.comment = QString();
    const Json bought = testenv::run(cuisineDishAPI::purchase_recipe(
        recipedoc::documentBody(recipedoc::config(recipedoc::Doc::StockIn), restId, restUniq, {tea}), nullptr));
    // The purchase is read with Success200 and the consumption after it with Success1; each recipe
    // request has its own form of a good reply.
    EXPECT_TRUE(stockdoc::isSuccess(bought, stockdoc::SuccessTest::Success200)) << bought.dump();
    const Json used = testenv::run(cuisineDishAPI::damage_recipe(
        recipedoc::documentBody(recipedoc::config(recipedoc::Doc::Consumption), restId, restUniq, {tea}), nullptr));
    EXPECT_TRUE(stockdoc::isSuccess(used, stockdoc::SuccessTest::Success1)) << used.dump();
    const Json cafe = testenv::run(cuisineDishAPI::getItems());
    ASSERT_TRUE(cafe.is_array());
    ASSERT_FALSE(cafe.empty());
    const Json booked = testenv::run(cuisineDishAPI::damage_item_receipe("2026-01-01", "7", "2", "0", "Morning", "",
                                                                          nullptr));
    EXPECT_TRUE(stockdoc::isSuccess(booked, stockdoc::SuccessTest::Success1)) << booked.dump();
    EXPECT_TRUE(shop->errors().isEmpty()) << shop->errors().toStdString();
}


// The till's day at the demo outlet adds up: no opening balance until the
// till records one, the cash-in and cash-out categories to pick from, the
// balance and the summary after the close built from what the till sent.
TEST_F(DemoOutletTest, TheTillsDayIsAnsweredFromWhatTheTillRecorded)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    // Asks the outlet each time it is called and returns the flag as the text "true" or "false".
    // The key has three d's in the replies, and a reader that spells it otherwise gets an empty
    // text.
    auto dayOpen = [&] { return shop->post("check_daily_bal_add", {}).json().value("daily_balance_addded", std::string()); };
    // Amounts arrive as text with two decimals. They are turned into numbers here so that the test
    // can add and subtract them.
    auto money = [](const Json &v) { return QString::fromStdString(v.get<std::string>()).toDouble(); };
    // The staff PIN sign-in tells the same as the day check.
    auto pinSignIn = [&] { return shop->post("waiter_login", {{"username", "asha"}, {"password", "1234"}}).json(); };
    EXPECT_EQ(dayOpen(), "false");
    EXPECT_EQ(pinSignIn().value("daily_balance_addded", std::string()), "false");

    // The categories each kind of entry offers: the active ones of that kind.
    struct Kind {
        const char *type;
        std::vector<std::string> names;
    };
    // Type "1" is money coming in and "2" money going out. The names are compared as a complete
    // ordered list, so a category of the wrong kind or an inactive one would be noticed.
    for (const Kind &k : {Kind{"1", {"Opening float", "Petty cash refill"}}, Kind{"2", {"Courier charges", "Tea and snacks"}}}) {
        SCOPED_TRACE(k.type);
        const Json list = testenv::run(cuisineDishAPI::getCFCategory(nullptr, QString::fromLatin1(k.type)));
        ASSERT_TRUE(list.is_array()) << list.dump();
        std::vector<std::string> names;
        for (const Json &c : list) names.push_back(c.value("category_name", std::string()));
        EXPECT_EQ(names, k.names);
    }

    const Json opened = shop->post("balance_entry", {{"type", "opening"}, {"balance", "500"}}).json();
    ASSERT_EQ(opened["success"], 1);
    const std::string balanceId = opened["daily_balance_id"].get<std::string>();
    EXPECT_EQ(dayOpen(), "true");
    EXPECT_EQ(pinSignIn().value("daily_balance_addded", std::string()), "true");
    // The staff sign-in must name the same balance that balance_entry opened; the till uses this
    // id when it closes the day.
    EXPECT_EQ(pinSignIn().value("balance_id", std::string()), balanceId);
    const Json before = shop->post("get_balance", {}).json();
    EXPECT_EQ(before["opening_balance"], "500.00");

    ASSERT_EQ(shop->post("cash_flow_entry", {{"type", "cr"}, {"cash_amt", "200"}, {"description", "float"}, {"cat_id", "1"}, {"pay_mode", "1"}})
                  .json()["success"], 1);
    ASSERT_EQ(shop->post("cash_flow_entry", {{"type", "dr"}, {"cash_amt", "110"}, {"description", "tea"}, {"cat_id", "4"}, {"pay_mode", "1"}})
                  .json()["success"], 1);
    const Json balance = shop->post("get_balance", {}).json();
    const double in = money(balance["cash_in"]), out = money(balance["cash_out"]);
    // Measured against the balance taken before the entries, so the test does not depend on the
    // drawer having been empty at that point.
    EXPECT_DOUBLE_EQ(in, money(before["cash_in"]) + 200);
    EXPECT_DOUBLE_EQ(out, money(before["cash_out"]) + 110);
    // Stays 0 when the day has no cash sales, and the sum below still holds. Sales in other
    // payment modes do not touch the drawer and are left out.
    double cashSales = 0;
    for (const Json &m : balance["pay_mode_sales"])
        if (m["type"] == "Cash") cashSales = money(m["sales"]);
    // The drawer should hold the opening 500 plus cash sales and cash in, less cash out. The parts
    // are amounts rounded to two decimals, hence the tolerance of half a hundredth.
    EXPECT_NEAR(money(balance["expected_amount"]), 500 + cashSales + in - out, 0.005);

    ASSERT_EQ(shop->post("balance_entry", {{"type", "closing"}, {"balance", "23100"},
                                           {"daily_balance_id", QString::fromStdString(balanceId)},
                                           {"expected_amt", QString::fromStdString(balance["expected_amount"].get<std::string>())}})
                  .json()["success"], 1);
    // A closed day asks for a new opening balance.
    EXPECT_EQ(dayOpen(), "false");
    EXPECT_EQ(pinSignIn().value("daily_balance_addded", std::string()), "false");
    // The summary is asked for by the id kept from the opening, since by now no day is open.
    const Json summary = shop->post("get_summary_by_end_day_id", {{"balance_id", QString::fromStdString(balanceId)}}).json();
    EXPECT_EQ(summary["opening_balance"], "500.00");
    // The closing balance is the amount counted at the close, 23100, and not the expected amount
    // that was sent along with it.
    EXPECT_EQ(summary["closing_balance"], "23100.00");
    EXPECT_DOUBLE_EQ(money(summary["cash_in"]), in);
    EXPECT_DOUBLE_EQ(money(summary["cash_out"]), out);
}

// The day close, the balance summary, the cashier summary and today's
// reports are the till's own day: the sales it uploaded (a split sale by
// its parts), the cash it entered and the returns it recorded, nothing of
// the shop's sample history.
TEST_F(DemoOutletTest, TheTillsDayIsItsOwnSalesCashAndReturns)
{
    auto shop = outlet();
    // Some replies give amounts as text and some as plain numbers. dump() turns a number into its
    // digits, so both kinds go through the same conversion.
    auto money = [](const Json &v) { return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump()).toDouble(); };
    auto ok = [](const DemoOutletProcess::Response &r) { return r.json().value("success", 0) == 1; };
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "opening"}, {"balance", "1000"}})));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Builds and uploads one sale. The number n goes into the order number and is added to the
    // timestamp, so the three sales count as different orders. Without a fourth argument split is
    // null, and the sale is paid in one mode.
    auto sale = [&](int n, const char *total, const char *mode, Json split = Json()) {
        Json o{{"restaurant_id", "101"},
               {"order_no", "O101-T1-00000" + std::to_string(n)},
               {"order_timestamp", std::to_string(now + n)},
               {"grand_total", total},
               {"pay_mode", split.is_null() ? "1" : "0"},
               {"pay_mode_text", mode},
               {"is_split", split.is_null() ? "no" : "yes"},
               {"user_name", "asha"},
               {"order", Json::array({Json{{"dishid", "10"}, {"dishname", "White Bread 400g"}, {"quantity", "1"}, {"price", total}}})}};
        if (!split.is_null()) o["split_data"] = split;
        return shop->postJson("take_away_order_add", o).json();
    };
    ASSERT_EQ(sale(1, "250.00", "Cash")["success"], 1);
    ASSERT_EQ(sale(2, "135.00", "Cash")["success"], 1);
    // A sale paid in two parts, 100 in cash and 70 by UPI, which together make its total of 170.
    // Its own mode is "0" with no text, so its payments can only be read from the parts.
    ASSERT_EQ(sale(3, "170.00", "", Json::array({Json{{"payment_mode", "1"}, {"payment_mode_text", "Cash"}, {"split_amount", "100.00"}},
                                                 Json{{"payment_mode", "3"}, {"payment_mode_text", "UPI"}, {"split_amount", "70.00"}}}))["success"],
              1);
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "cr"}, {"cash_amt", "200"}, {"description", "float"}, {"cat_id", "1"}, {"pay_mode", "1"}})));
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "dr"}, {"cash_amt", "50"}, {"description", "tea"}, {"cat_id", "4"}, {"pay_mode", "1"}})));

    const Json balance = shop->post("get_balance", {}).json();
    // 250 + 135 + 170 = 555. The split sale counts once with its whole total.
    EXPECT_EQ(balance["total_sales"], "555.00");
    // The split sale is spread over its parts: cash is 250 + 135 + 100 = 485 and UPI is 70, and
    // together they make the 555 of the total.
    EXPECT_EQ(balance["pay_mode_sales"], Json::parse(R"([{"type":"Cash","sales":"485.00"},{"type":"UPI","sales":"70.00"}])"));
    EXPECT_EQ(balance["cash_in"], "200.00");
    EXPECT_EQ(balance["cash_out"], "50.00");
    EXPECT_EQ(balance["expected_amount"], "1635.00"); // 1,000 + 485 + 200 - 50
    EXPECT_EQ(balance["total_cancel_order"], "0");
    // Today's cash book and expenses hold only what the till entered.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const Json book = shop->post("cash_in_out_statistics", {{"start_date", today}, {"end_date", today}}).json();
    EXPECT_EQ(book["cash_flow_data"].size(), 2u) << book.dump();
    EXPECT_EQ(book["total_cr_amt"], "200.00");
    EXPECT_EQ(book["total_dr_amt"], "50.00");
    // The cash book has two entries, but only the one that paid out money is an expense, so this
    // list holds one.
    EXPECT_EQ(shop->post("get_income_expense", {}).json()["cash_flow_data"].size(), 1u);

    // The cashier summary: Asha's three sales and the session's drawer.
    const Json cashiers = shop->post("get_balance_cashier_wise", {}).json();
    EXPECT_EQ(cashiers["opening_balance"], "1000.00");
    ASSERT_EQ(cashiers["cashier_wise_summary"].size(), 1u) << cashiers.dump();
    // A reference into cashiers, which stays alive to the end of the test. The size assertion
    // before it makes sure that the element exists.
    const Json &asha = cashiers["cashier_wise_summary"][0];
    EXPECT_EQ(asha["total_order"], "3");
    EXPECT_EQ(asha["total_sales"], "555.00");
    EXPECT_EQ(asha["cash_in"], "200.00");
    EXPECT_EQ(asha["cash_out"], "50.00");

    // Today's reports agree with the day close.
    const Json stats = shop->post("restaurant_statistics", {{"duration", "today"}}).json();
    EXPECT_EQ(stats["total_orders"], "3");
    EXPECT_EQ(stats["total_sales_amount"], "555.00");
    EXPECT_EQ(stats["pay_mode_sales"], balance["pay_mode_sales"]);
    EXPECT_EQ(stats["dish_list"][0]["dish_name"], "White Bread 400g");
    // One loaf in each of the three sales, the split one included, so its two payments must not
    // count the item twice.
    EXPECT_EQ(stats["dish_list"][0]["count"], "3");
    const Json executive = shop->post("executive_sales_summary_report", {{"start_date", today}, {"end_date", today}}).json();
    // This report gives the number of orders as a number, while the statistics and the cashier
    // summary give it as the text "3". The comparisons keep that difference.
    EXPECT_EQ(executive["total_order"], 3);
    EXPECT_EQ(executive["grand_total"], "555.00");
    double cash = 0, modes = 0;
    for (const Json &m : executive["payment_mode_wise"]) {
        modes += money(m["sales"]);
        if (m["type"] == "Cash") cash = money(m["sales"]);
    }
    EXPECT_DOUBLE_EQ(cash, 485);
    // The modes are added up to show that they cover the grand total exactly: 485 + 70 = 555, with
    // the split sale neither missing nor counted twice.
    EXPECT_DOUBLE_EQ(modes, 555);
    const Json byCashier = shop->post("cashier_wise_order_summary", {{"start_date", today}, {"end_date", today}}).json();
    ASSERT_TRUE(byCashier.is_array());
    // This report also lists cashiers who sold nothing, so each row is checked: three orders for
    // asha and none for anyone else.
    for (const Json &c : byCashier) EXPECT_EQ(c["total_order"], c["user_name"] == "asha" ? "3" : "0") << c.dump();

    // A return in store credit and one refunded in cash: the credit is in
    // the day's figures, the cash refund leaves the drawer.
    ASSERT_TRUE(ok(shop->post("create_sale_return", {{"order_id", "100001"}, {"refund_mode", "store_credit"}, {"refund_amount", "50.28"},
                                                     {"items_json", R"([{"dish_id":"10","qty":1}])"}})));
    ASSERT_TRUE(ok(shop->post("create_sale_return", {{"order_id", "100002"}, {"refund_mode", "cash"}, {"refund_amount", "30.00"},
                                                     {"items_json", R"([{"dish_id":"10","qty":1}])"}})));
    // Only the cash refund leaves the drawer: 1635 - 30 = 1605. The 50.28 given as store credit
    // does not change the expected cash.
    EXPECT_EQ(shop->post("get_balance", {}).json()["expected_amount"], "1605.00");
    const Json afterReturns = shop->post("executive_sales_summary_report", {{"start_date", today}, {"end_date", today}}).json();
    EXPECT_EQ(afterReturns["store_credit_total"], "50.28");
    EXPECT_EQ(afterReturns["cash_refund_total"], "30.00");

    // The closed day's summary holds the same session.
    const std::string id = shop->post("check_daily_bal_add", {}).json().value("balance_id", std::string());
    // No balance id is sent with this close, so the outlet has to apply it to the day that is
    // open.
    ASSERT_TRUE(ok(shop->post("balance_entry", {{"type", "closing"}, {"balance", "1605"}, {"expected_amt", "1605.00"}})));
    const Json summary = shop->post("get_summary_by_end_day_id", {{"balance_id", QString::fromStdString(id)}}).json();
    EXPECT_EQ(summary["total_sales"], "555.00");
    EXPECT_EQ(summary["pay_mode_sales"], balance["pay_mode_sales"]);
    EXPECT_EQ(summary["store_credit_total"], "50.28");
    EXPECT_EQ(summary["cash_in"], "200.00");
    EXPECT_EQ(summary["cash_out"], "50.00");
}

// The till's day is kept in the outlet's data folder: an outlet started
// again the same day answers the day as the till left it (its opening, the
// cash in and out and the deposits, the ones it took back gone), and after
// the close a restart still asks for a new opening.
TEST_F(DemoOutletTest, TheTillsDayIsKeptForARestartOfTheOutlet)
{
    const QString data = testenv::dataDir() + QStringLiteral("/outlet");
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    auto shop = outlet({}, data);
    // The lambda refers to the variable shop and not to one process. After shop is assigned a new
    // outlet, the same lambdas ask the new one, which is what makes the comparisons before and
    // after a restart possible.
    auto pinSignIn = [&] { return shop->post("waiter_login", {{"username", "asha"}, {"password", "1234"}}).json(); };
    // What the till reads of its day; the summary's clock of an open day is the time of asking.
    auto answers = [&] {
        std::vector<std::pair<std::string, Json>> out;
        out.push_back({"day check", shop->post("check_daily_bal_add", {}).json()});
        const Json pin = pinSignIn();
        // Only the two fields about the day are kept from the sign-in. The rest of the reply is
        // about the staff member and not part of what is compared.
        out.push_back({"PIN sign-in", Json{{"daily_balance_addded", pin["daily_balance_addded"]}, {"balance_id", pin["balance_id"]}}});
        out.push_back({"balance", shop->post("get_balance", {}).json()});
        out.push_back({"day book", shop->post("cash_in_out_statistics", {{"start_date", today}, {"end_date", today}}).json()});
        out.push_back({"expenses", shop->post("get_income_expense", {}).json()});
        out.push_back({"deposits", shop->post("bank_deposite_history", {}).json()});
        const std::string id = shop->post("check_daily_bal_add", {}).json().value("balance_id", std::string());
        Json summary = shop->post("get_summary_by_end_day_id", {{"balance_id", QString::fromStdString(id)}}).json();
        // While the day is open, the summary states the time of the request, which differs between
        // two calls. A closed day has a closing_balance and its time is kept, so there it must
        // survive the restart.
        if (!summary.contains("closing_balance")) summary.erase("current_time");
        out.push_back({"summary", summary});
        return out;
    };
    // The answers are matched by position, so both lists must be filled in the same order. The
    // name of the pair goes into the trace and tells which answer changed.
    auto expectSame = [](const std::vector<std::pair<std::string, Json>> &before,
                         const std::vector<std::pair<std::string, Json>> &after) {
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            SCOPED_TRACE(before[i].first);
            EXPECT_EQ(after[i].second, before[i].second);
        }
    };
    auto ok = [](const DemoOutletProcess::Response &r) { return r.json().value("success", 0) == 1; };
    auto entryIds = [&] {
        std::vector<std::string> ids;
        const Json book = shop->post("cash_in_out_statistics", {{"start_date", today}, {"end_date", today}}).json();
        for (const Json &e : book["cash_flow_data"]) ids.push_back(e["id"].get<std::string>());
        return ids;
    };

    const Json opened = shop->post("balance_entry", {{"type", "opening"}, {"balance", "500"}}).json();
    ASSERT_EQ(opened["success"], 1);
    const std::string balanceId = opened["daily_balance_id"].get<std::string>();
    // The ids that are there before this test adds its own. The number of them is the offset by
    // which its own entries are found in the list below.
    const std::vector<std::string> seeded = entryIds();
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "cr"}, {"cash_amt", "200"}, {"description", "float"}, {"cat_id", "1"}, {"pay_mode", "1"}})));
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "dr"}, {"cash_amt", "35"}, {"description", "wrong"}, {"cat_id", "4"}, {"pay_mode", "1"}})));
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "dr"}, {"cash_amt", "110"}, {"description", "tea"}, {"cat_id", "4"}, {"pay_mode", "1"}})));
    const std::vector<std::string> withMine = entryIds();
    ASSERT_EQ(withMine.size(), seeded.size() + 3);
    // Takes back the second of the three entries just added, the 35 marked "wrong". New entries
    // stand at the end of the list in the order they were made, so it is at the offset plus 1.
    ASSERT_TRUE(ok(shop->post("merchant_app_delete_cash_flow_entry", {{"cashflow_id", QString::fromStdString(withMine[seeded.size() + 1])}})));
    const QString depositTime = today + QStringLiteral(" 18:00:00");
    ASSERT_TRUE(ok(shop->post("update_bank_deposite", {{"bank_deposite", "750"}, {"deposite_time", depositTime}, {"note", "HDFC slip 7"}})));
    ASSERT_TRUE(ok(shop->post("update_bank_deposite", {{"bank_deposite", "90"}, {"deposite_time", today + QStringLiteral(" 18:05:00")}, {"note", "typo"}})));
    // A deposit is taken back by its time, not by an id. The two deposits are five minutes apart,
    // so the 750 at 18:00 has to stay.
    ASSERT_TRUE(ok(shop->post("delete_bank_deposite_entry", {{"deposite_time", today + QStringLiteral(" 18:05:00")}})));

    const auto open = answers();
    // The positions follow the order in which answers() fills its list: 0 is the day check, 2 the
    // balance, 5 the deposits and 6 the summary. A new answer in between would shift them.
    EXPECT_EQ(open[0].second.value("daily_balance_addded", std::string()), "true");
    EXPECT_EQ(open[2].second.value("opening_balance", std::string()), "500.00");
    EXPECT_EQ(open[5].second.back().value("bank_deposite", std::string()), "750.00");
    // Stopped explicitly, because the assignment below starts the new outlet before the old handle
    // is released. Without this line, two processes would use the same folder for a moment.
    shop->stop();
    shop = outlet({}, data);
    expectSame(open, answers());
    // An entry added after the restart does not take the number of one kept.
    ASSERT_TRUE(ok(shop->post("cash_flow_entry", {{"type", "cr"}, {"cash_amt", "40"}, {"description", "change"}, {"cat_id", "2"}, {"pay_mode", "1"}})));
    const std::vector<std::string> ids = entryIds();
    // A set drops duplicates, so equal sizes mean that the entry made after the restart got a
    // number that none of the kept ones has.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());

    const Json balance = shop->post("get_balance", {}).json();
    ASSERT_EQ(shop->post("balance_entry", {{"type", "closing"}, {"balance", "23100"},
                                           {"daily_balance_id", QString::fromStdString(balanceId)},
                                           {"expected_amt", QString::fromStdString(balance["expected_amount"].get<std::string>())}})
                  .json()["success"], 1);
    const auto closed = answers();
    EXPECT_EQ(closed[0].second.value("daily_balance_addded", std::string()), "false");
    // By now the summary contains the closing balance, so its time stays in the answer and is part
    // of the comparison after the next restart.
    EXPECT_EQ(closed[6].second.value("closing_balance", std::string()), "23100.00");
    shop->stop();
    shop = outlet({}, data);
    // A closed day asks for a new opening also after a restart; the new day goes on numbering.
    expectSame(closed, answers());
    const Json next = shop->post("balance_entry", {{"type", "opening"}, {"balance", "300"}}).json();
    ASSERT_EQ(next["success"], 1);
    // The new day's id is the closed day's plus one. An outlet that forgot its numbering over the
    // restart would give out an id that already belongs to a closed day.
    EXPECT_EQ(next["daily_balance_id"], std::to_string(std::stoi(balanceId) + 1));
}

// A till's day file the outlet cannot read as its own stops the outlet with
// the reason, and is left as it was, instead of a day started empty.
TEST_F(DemoOutletTest, ABrokenTillDayFileStopsTheOutlet)
{
    const QString dir = testenv::dataDir() + QStringLiteral("/outlet");
    QDir().mkpath(dir);
    // Five ways for the file to be wrong: cut off in the middle, a list and not an object, an
    // object holding settings in place of a day, a balance id that is a word, and a cash entry
    // with nothing but its id. The last two are well-formed JSON, so parsing alone does not find
    // them.
    for (const char *text : {"{\"till_day\": {\"day\": \"2026-", "[1, 2]", "{\"cash_drawer\": \"on\", \"reporting_emails\": \"\"}",
                             R"({"till_day": {"day": "2026-12-01", "balance_id": "one", "opening": 500, "open_time": "", "closed": false,
                                 "closing": 0, "expected": "", "difference": "", "close_time": ""},
                                 "cash_entries": {}, "deposits": []})",
                             R"({"till_day": {"day": "", "balance_id": 0, "opening": 0, "open_time": "", "closed": false,
                                 "closing": 0, "expected": "", "difference": "", "close_time": ""},
                                 "cash_entries": {"2026-12-01": [{"id": "1"}]}, "deposits": []})"}) {
        SCOPED_TRACE(text);
        QFile f(dir + QStringLiteral("/till_day.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        // Created directly, since a start that fails is what the test wants and outlet() would
        // report it as an error.
        DemoOutletProcess shop({}, dir);
        EXPECT_FALSE(shop.start());
        // The reason must name the file, so that whoever starts the outlet knows which one to look
        // at.
        EXPECT_TRUE(shop.errors().contains(QStringLiteral("till_day.json"))) << shop.errors().toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray(text));
    }
}

// A change of the till's day or of the settings that cannot be written to
// the data folder is refused, and not answered later either: a restart
// would not find it. (A folder stands where the file goes.)
TEST_F(DemoOutletTest, AChangeTheOutletCannotStoreIsRefused)
{
    const QString data = testenv::dataDir() + QStringLiteral("/outlet");
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // One change the outlet must refuse when it cannot store it: the file it would be written to,
    // the request that makes it, and the request that shows whether it took effect.
    struct Case {
        const char *name;
        const char *file;
        const char *endpoint;
        std::vector<std::pair<QString, QString>> fields;
        const char *readEndpoint;
        // Reduces the reply to the one value the change would alter, as text, so the same loop can
        // compare cases of very different shape.
        std::function<std::string(const Json &)> read;
    };
    const std::vector<Case> cases{
        {"opening balance", "till_day.json", "balance_entry", {{"type", "opening"}, {"balance", "500"}}, "check_daily_bal_add",
         [](const Json &r) { return r.value("daily_balance_addded", std::string()); }},
        {"cash entry", "till_day.json", "cash_flow_entry",
         {{"type", "cr"}, {"cash_amt", "200"}, {"description", "float"}, {"cat_id", "1"}, {"pay_mode", "1"}}, "get_balance",
         [](const Json &r) { return r.value("cash_in", std::string()); }},
        {"deposit", "till_day.json", "update_bank_deposite",
         {{"bank_deposite", "750"}, {"deposite_time", today + QStringLiteral(" 18:00:00")}, {"note", ""}}, "bank_deposite_history",
         [](const Json &r) { return std::to_string(r.size()); }},
        {"cash drawer setting", "settings.json", "menu_settings", {{"cash_drawer", "on"}}, "sync_data",
         [](const Json &r) { return r.value("cash_drawer", std::string()); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case begins without a data folder. Otherwise the directory that blocks the file in
        // one case would still be there when the next outlet starts.
        QDir(data).removeRecursively();
        auto shop = outlet({}, data);
        const std::string before = c.read(shop->post(c.readEndpoint, {}).json());
        // Creates a directory under the file's name, so it cannot be opened for writing as a file.
        // This is done after the outlet is up, because the write and not the start is to fail.
        ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/") + QString::fromLatin1(c.file)));
        const Json reply = shop->post(c.endpoint, c.fields).json();
        EXPECT_EQ(reply.value("success", -1), 0) << reply.dump();
        // The refusal must also leave the running outlet unchanged. If it kept the value in
        // memory, it would answer something now that is gone after a restart.
        EXPECT_EQ(c.read(shop->post(c.readEndpoint, {}).json()), before);
    }
}

// What the home screen asks on every start is answered with JSON: an
// endpoint the demo does not know answers a page the till reads as a
// failure, and says "Something went wrong" at each start.
TEST_F(DemoOutletTest, TheHomeScreensStartRequestsAreAnswered)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();
    for (const char *endpoint : {"splashscreen_api", "check_waiter_login", "register_device_socket",
                                 "get_rest_logo_footer", "get_online_order_count"}) {
        SCOPED_TRACE(endpoint);
        const auto reply = shop->post(endpoint, {{"restaurant_id", "101"}, {"rest_unique_id", "demo-101"}, {"user_id", "7"}});
        Json body;
        // json() throws when the body cannot be parsed, which is how an HTML page in place of an
        // answer is caught. The assertion turns this into a failure that names the endpoint.
        ASSERT_NO_THROW(body = reply.json());
        EXPECT_TRUE(body.is_object() || body.is_array()) << body.dump();
    }
    // No socket is served, so the till is told not to connect one.
    EXPECT_EQ(shop->post("register_device_socket", {}).json().value("success", -1), 0);
}

// The screens the demo lets a user reach beyond the ordinary sale: each
// request is sent with the till's own request function and its reply read
// as the screen reads it. A sale that leaves by one of these roads is kept
// with the orders, and one sent again (a till that lost the answer sends
// the same body) is kept once. What the demo cannot do is refused with the
// reason, never left to the 404 page.
TEST_F(DemoOutletTest, TheOtherRoadsOfTheTillAreAnswered)
{
    auto shop = outlet();
    shop->installAsApiBase();
    outletIdentity();

    // Every sale has the same content and time and differs in its number alone. A second call with
    // the same number builds an identical body, which is what the repeated upload below needs.
    const auto sale = [](const char *number) {
        return SendOrderPojo::fromJson(Json{
            {"restaurant_id", "101"}, {"rest_unique_id", "demo-101"}, {"order_no", number},
            {"order_time", "2026-12-16 10:15:00"}, {"order_timestamp", "1797408900000"},
            {"order_type", "Take Away"}, {"cust_name", "Kochi Spice Traders"}, {"cust_tax_id", "32AAECK5678L1Z3"},
            {"pay_mode", "1"}, {"pay_mode_text", "Cash"}, {"grand_total", "145.00"},
            {"order", Json::array({Json{{"dishid", "1"}, {"dishname", "Basmati Rice 1kg"}, {"quantity", "1"},
                                        {"price", "145.00"}, {"price_per_dish", "145.00"}}})}});
    };
    // Reads a member as text whether it came as a number or a string, so 1 and "1" compare equal.
    // A missing member or a reply that is not an object gives an empty text.
    const auto text = [](const Json &o, const char *k) {
        return o.is_object() && o.contains(k) ? rec::textForm(o, k) : QString();
    };
    // What the order screens read as accepted, and a page the till can open.
    const auto accepted = [&](const Json &r) {
        // These replies carry two marks of success, and both are wanted: "success" in either form,
        // and "status" as the number 200.
        EXPECT_EQ(text(r, "success"), "1") << r.dump();
        EXPECT_TRUE(r.is_object() && r.value("status", Json()) == Json(200)) << r.dump();
    };
    const auto invoicePage = [&](const Json &r, const QString &billNo) {
        EXPECT_EQ(text(r, "success"), "1") << r.dump();
        // The address goes through the program's own test for what it may open. An empty result
        // means the till would show no page, although the reply says success.
        const QString url = api::openableServerUrl(text(r, "file_url"));
        ASSERT_FALSE(url.isEmpty()) << r.dump();
        const auto page = shop->get(url.mid(shop->baseUrl().size()));
        EXPECT_EQ(page.status, 200);
        EXPECT_TRUE(page.body.contains(billNo.toUtf8())) << page.body.toStdString();
    };
    // A refusal the screen shows: "success" 0 with the demo's reason.
    const auto refusal = [&](const Json &r) {
        EXPECT_EQ(text(r, "success"), "0") << r.dump();
        // The message has to mention the demo, which tells a deliberate refusal from an ordinary
        // failure with some other text.
        EXPECT_TRUE(text(r, "message").contains(QLatin1String("demo"))) << r.dump();
    };
    Json exchange{{"order_id", "5001"}, {"order_no", "DM1-0007"}, {"user_id", "7"}, {"cust_id", ""},
                  {"cust_name", "Ravi Kumar"},
                  {"returned_items", Json::array({Json{{"dish_id", "3"}, {"dish_name", "Cotton T-Shirt"}, {"qty", 1}}})},
                  {"new_items", Json::array({Json{{"dish_id", "4"}, {"dish_name", "Cotton T-Shirt S"}, {"qty", 1}}})},
                  {"difference_mode", "refund"}, {"difference_amount", "20.00"}, {"difference_pay_mode", "cash"}};

    // One request with the check for its reply. The lambdas hold references to the locals above,
    // so the list must not outlive this test body.
    struct Case {
        const char *endpoint;
        std::function<Json()> send;
        std::function<void(const Json &)> check;
        const char *keptNumber = nullptr; // the order number a kept sale is listed under
    };
    const std::vector<Case> cases = {
        {"delivery_order_add", [&] { return testenv::run(orderAPI::sendDeliveryOrder(sale("DM1-D-0101"), nullptr)); },
         accepted, "DM1-D-0101"},
        {"delivery_update_order",
         [&] { return testenv::run(orderAPI::updateDeliveryOrder(sale("DM-D-5107"), nullptr)); }, accepted,
         "DM-D-5107"},
        {"foc_order_add", [&] { return testenv::run(orderAPI::sendFOCOrder(sale("DM1-0102"), nullptr)); },
         [](const Json &r) { EXPECT_TRUE(SaleRouter::accepted(r)) << r.dump(); }, "DM1-0102"},
        {"generate_einvoice_using_order_json",
         [&] { return testenv::run(orderAPI::generateEInvoiceByJson(sale("DM1-0103"), nullptr)); },
         [&](const Json &r) { invoicePage(r, "DM1-0103"); }, "DM1-0103"},
        {"generate_invoice_pdf_using_order_json",
         [&] { return testenv::run(orderAPI::generateInvoiceByJson(sale("DM1-0104"), nullptr)); },
         [&](const Json &r) { invoicePage(r, "DM1-0104"); }},
        {"exchange_order", [&] { return testenv::run(cuisineDishAPI::exchangeOrder(exchange)); },
         [&](const Json &r) {
             EXPECT_EQ(api::successCode(r), std::optional<int64_t>(1)) << r.dump();
             EXPECT_FALSE(text(r, "credit_note_no").isEmpty()) << r.dump();
         },
         "DM1-0007"},
        {"fetch_gst_details", [&] { return testenv::run(orderAPI::getGSTData("29AABCB1234K1Z5", nullptr)); },
         [&](const Json &r) {
             EXPECT_EQ(text(r, "success"), "1") << r.dump();
             EXPECT_FALSE(text(r, "legal_name").isEmpty()) << r.dump();
             // The place of supply is one of the states the till downloads.
             const Json states = shop->post("get_state_list", {}).json();
             // Looks for the place of supply among the names of the state list. If it were not one
             // of them, the till could not match the reply to an entry it knows.
             bool known = false;
             for (const Json &st : states) known = known || text(st, "name") == text(r, "place_of_supply");
             EXPECT_TRUE(known) << r.dump();
         }},
        {"outlet_forgot_pwd", [&] { return testenv::run(authenticationAPI::forgotRestpwd(nullptr, "owner@demo.example")); },
         refusal},
        {"outlet_change_pwd", [&] { return testenv::run(authenticationAPI::changeoutletPwd(nullptr, "demo", "demo2")); },
         refusal},
        {"cashier_change_pwd", [&] { return testenv::run(waiterAPI::changepwd(nullptr, "1234", "5678")); }, refusal},
        {"send_mail_query", [&] { return testenv::run(authenticationAPI::sendQuery(nullptr, "How do I add a printer?")); },
         refusal},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.endpoint);
        const Json first = c.send();
        c.check(first);
        // Requests without a kept number leave nothing in the order list to look for, so they are
        // sent once and the repeat is left out.
        if (!c.keptNumber) continue;
        // Sent again: answered as the first time, and kept once.
        const Json again = c.send();
        c.check(again);
        // Counts the entries that match both the road and the order number. The cases share one
        // outlet, so the list also holds sales from the other roads, and its total size would say
        // nothing.
        int held = 0;
        for (const Json &entry : shop->get("demo/orders").json())
            if (entry.value("road", std::string()) == c.endpoint && text(entry["order"], "order_no") == c.keptNumber) ++held;
        EXPECT_EQ(held, 1);
    }
}
