// The stock reports on the offscreen platform against the fake outlet
// server: the stock report's sections, slip and e-mail without dates; the
// raw-material stock; the valuation tiles and its failures with a retry;
// the item stock history page by page (a search during a later page's load
// does not spin); the expiry report's filters and cells; the purchase
// reports' cards and currency.

#include "reports_fixture.h"

#include "provider/place_order_provider.h"
#include "screens/reports/expiry_date_stock_report.h"
#include "screens/reports/item_stock_report.h"
#include "screens/reports/purchase_item_report.h"
#include "screens/reports/recipe_stock_report.h"
#include "screens/reports/stock_report.h"
#include "screens/reports/total_inventory_report.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/dialog/duration_dialog.h"
#include "ui/reports/report_controls.h"

using namespace repfix;

namespace {

// Drives the report screens through clicks and scripted dialogs, then checks both what they send
// and what they draw. Replies are put in place before the action that asks for them: queued
// replies go out one per request, in order, and the reply given to setReply answers every request
// after that. The screens are read through their accessors and the object names of their widgets,
// while the request side is read back from the server with keysOf, formOf and requestsTo. Loads
// run asynchronously, so a test waits with settle until the expected state is there before it goes
// on.
class StockReports : public ReportsTest {};

// The window's shape decides the layout under test. The portrait tests search with the widget
// searchButton, the landscape ones with searchText, so a test moved to the other size must click
// the other name.
const QSize kPortrait(700, 1000);
const QSize kLandscape(1280, 800);

// Mixes the shapes a stock value can arrive in: a string, a number (7.5) and a string with
// trailing zeros (12.500). Bakery has no dishes, which separates the list of headings from the
// list of items.
Json stockReply()
{
    return Json::parse(R"([
        {"cuisine_name":"Groceries","dish_data":[{"dish_name":"Basmati Rice 1kg","in_stock":"42"},
                                                 {"dish_name":"Toor Dal 1kg","in_stock":7.5}]},
        {"cuisine_name":"Bakery","dish_data":[]},
        {"cuisine_name":"Vegetables","dish_data":[{"dish_name":"Tomato","in_stock":"12.500"}]}])");
}

// A page of `n` movements starting at number `from`.
Json movements(int from, int n)
{
    Json page = Json::array();
    // The number goes into both the name and the stock, so a row tells which page it came from:
    // movements(21, 5) gives Item 21 to Item 25. The ranges chosen within a test do not overlap,
    // so a wrong page shows up in the rows.
    for (int i = from; i < from + n; ++i)
        page.push_back(Json{{"item_name", "Item " + std::to_string(i)}, {"category_name", "Groceries"}, {"stock", i},
                            {"unit", "pcs"}, {"stock_type", "sale"}, {"date", "2026-12-16"}, {"time", "10:00"}});
    return page;
}

} // namespace

TEST_F(StockReports, StockReportSectionsSlipAndEmail)
{
    server.setReply("current_stock_report_new", Reply::json(stockReply()));
    auto *r = open<StockReport>(kPortrait);
    // Compares an ordered list, so a field that is missing, added or sent in another position
    // fails the test.
    EXPECT_EQ(keysOf("current_stock_report_new"), (std::vector<QString>{"restaurant_id", "rest_unique_id"}));
    EXPECT_EQ(r->findChild<QWidget *>("startDate"), nullptr); // no date filter
    EXPECT_EQ(r->findChild<QWidget *>("searchButton"), nullptr);
    for (const char *action : {"printerAction", "printAction", "emailAction"})
        EXPECT_NE(r->findChild<QWidget *>(action), nullptr) << action;
    QStringList headings;
    for (auto *s : r->findChildren<ReportFoldSection *>()) headings << s->heading();
    // A category without dishes still gets its heading; it only adds nothing to the items checked
    // next.
    EXPECT_EQ(headings, (QStringList{"Groceries", "Bakery", "Vegetables"}));
    // Values as received, in the reply's order.
    EXPECT_EQ(items(r), (std::vector<std::pair<QString, QString>>{
                            {"Basmati Rice 1kg", "42"}, {"Toor Dal 1kg", "7.5"}, {"Tomato", "12.500"}}));
    auto *groceries = r->findChildren<ReportFoldSection *>().first();
    EXPECT_TRUE(groceries->isOpen());
    groceries->setOpen(false);
    EXPECT_FALSE(groceries->isOpen());
    // Opened again so that the picture shows the rows of the first section.
    groceries->setOpen(true);
    shot(r, "stock_report");

    TcpCapture printer;
    cashPrinter(printer);
    testenv::run(r->printAction());
    // The slip is read only once the connection has closed, since before that the captured bytes
    // could be just a part of it.
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray slip = printer.bytesOf(0);
    EXPECT_TRUE(slip.contains("Basmati Rice 1kg")) << slip.toStdString();
    EXPECT_TRUE(slip.contains("12.500"));
    EXPECT_FALSE(slip.contains("Bakery")); // items only, no category headings

    server.setReply("send_report", Reply::json(Json{{"success", 1}}));
    // Nothing is typed into the dialog in this test, unlike in the raw-material one; the stored
    // address is there before the dialog opens.
    KeyConst::saveString("emails", "owner@demomart.in");
    // Kept in a variable instead of being handed to testenv::run as the print action is: the
    // dialog has to be found and clicked while the action is still under way.
    auto task = r->emailAction();
    SendEmailDialog *d = emailDialog();
    ASSERT_NE(d, nullptr);
    click(d, "sendEmail");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("send_report").empty(); }));
    EXPECT_EQ(keysOf("send_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "email", "report_type"}));
    EXPECT_EQ(formOf("send_report")["report_type"], "item_stock_report");
}

TEST_F(StockReports, StockReportWithoutRows)
{
    // Two ways of having no rows: an empty list, and an object with a message where a list is
    // expected. Both must end in Shown with the "no data" label, not in an error state.
    for (const Reply &reply : {Reply::json(Json::array()), Reply::json(Json{{"message", "no stock module"}})}) {
        // Forgets the toasts of the round before; otherwise its empty_list toast would satisfy the
        // check of this round too.
        feedback.events.clear();
        server.setReply("current_stock_report_new", reply);
        auto *r = open<StockReport>(kPortrait);
        EXPECT_EQ(r->state(), ReportScreen::State::Shown);
        EXPECT_EQ(labelText(r, "noData"), tr("txt_no_data"));
        TcpCapture printer;
        cashPrinter(printer);
        testenv::run(r->printAction());
        EXPECT_TRUE(toastShown(tr("empty_list")));
        // With nothing to print, the action ends at the toast and does not even connect to the
        // printer.
        EXPECT_EQ(printer.connectionCount(), 0);
        pages.clear();
    }
    // A request that fails offers a retry; the panel's retry loads again.
    server.queueReply("current_stock_report_new", Reply::json(Json{{"success", 101}}));
    // Answers the retry. The queued reply with code 101 is used up by the first load, which puts
    // the screen in Offline; code 102, used in the valuation test, leads to Failed instead.
    server.setReply("current_stock_report_new", Reply::json(stockReply()));
    auto *r = open<StockReport>(kLandscape);
    ASSERT_EQ(r->state(), ReportScreen::State::Offline);
    r->findChild<NoInternetDialog *>()->findChild<QAbstractButton *>()->click();
    // Waits for the state and the rows together, so the retry counts as done only when the new
    // sections can be read.
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown && !items(r).empty(); }));
}

TEST_F(StockReports, RawMaterialStock)
{
    server.setReply("current_recipe_stock_report",
                    Reply::json(Json::parse(R"([{"dish_name":"Milk","in_stock":12.5,"unit_name":"L"},
                                               {"dish_name":"Sugar","in_stock":"3","unit_name":"kg"}])")));
    auto *r = open<RecipeStockReport>(kPortrait);
    EXPECT_EQ(keysOf("current_recipe_stock_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id"}));
    // The unit is joined to the stock with a blank, whether the stock came as a number (12.5 gives
    // "12.5 L") or as a string ("3" gives "3 kg").
    EXPECT_EQ(items(r), (std::vector<std::pair<QString, QString>>{{"Milk", "12.5 L"}, {"Sugar", "3 kg"}}));
    // This report can be e-mailed but has no print action, unlike the stock report.
    EXPECT_EQ(r->findChild<QWidget *>("printAction"), nullptr);
    EXPECT_NE(r->findChild<QWidget *>("emailAction"), nullptr);
    shot(r, "recipe_stock");

    server.setReply("send_report", Reply::json(Json{{"success", 1}}));
    auto task = r->emailAction();
    SendEmailDialog *d = emailDialog();
    ASSERT_NE(d, nullptr);
    d->field()->setText("a@b.in");
    click(d, "sendEmail");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("send_report").empty(); }));
    EXPECT_EQ(formOf("send_report")["report_type"], "recipe_stock_report");
    // Asks whether the key is there at all, so a start_date sent with an empty value would fail as
    // well.
    EXPECT_EQ(formOf("send_report").count("start_date"), 0u);
}

TEST_F(StockReports, ValuationTilesAndFailures)
{
    // One reply with the amounts it must show. The amounts are listed in tile order, and an empty
    // list means that no tile is drawn.
    struct Case {
        const char *name;
        Json reply;
        bool noDecimal;
        QStringList amounts;
    };
    // A tile appears only for a key that is present. With decimals 8810.5 is shown as "Rs
    // 8810.50"; with the whole-number switch on, 8810.0 is shown as "Rs 8810". A key with an empty
    // amount keeps its tile, with the currency alone.
    const Case cases[] = {
        {"both", Json{{"total_stock_value", "8810.5"}, {"total_stock_costing_value", "6120.25"}}, false,
         {"Rs 8810.50", "Rs 6120.25"}},
        {"only the costing", Json{{"total_stock_costing_value", "8810.0"}}, true, {"Rs 8810"}},
        {"an empty amount", Json{{"total_stock_value", ""}}, false, {"Rs "}},
        {"neither", Json{{"success", 1}}, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The whole-number switch is the billing settings model's.
        KeyConst::saveVal("no_decimal", c.noDecimal);
        PlaceOrderProvider billing;
        // Has to run after the switch is stored and before the screen opens, so that the model
        // holds this case's value when the amounts are formatted.
        testenv::run(billing.getBrandConfig());
        server.setReply("get_inventory_valuation", Reply::json(c.reply));
        auto *r = open<TotalInventoryReport>(kPortrait);
        EXPECT_EQ(keysOf("get_inventory_valuation"), (std::vector<QString>{"restaurant_id"}));
        // Compares the whole list of tile texts, so a surplus tile fails just as a missing one
        // does.
        EXPECT_EQ(textsOf(r, "tileAmount"), c.amounts);
        // Only this case has both tiles, so only here can the labels be checked for their order:
        // stock value first, costing second.
        if (QString(c.name) == "both") {
            EXPECT_EQ(textsOf(r, "tileLabel"), (QStringList{tr("total_stock_value"), tr("total_stock_costing_valuation")}));
            shot(r, "inventory_valuation");
        }
        pages.clear();
    }
    // The amount after the retry is expected with decimals (10 as "Rs 10.00"), so the switch must
    // be off here whatever the last case of the table used.
    KeyConst::saveVal("no_decimal", false);
    // A failure is shown, not dropped: the error text with a retry that loads again.
    server.queueReply("get_inventory_valuation", Reply::json(Json{{"success", 102}}));
    // The standing reply serves the retry; the queued one before it is taken by the first load.
    server.setReply("get_inventory_valuation", Reply::json(Json{{"total_stock_value", "10"}}));
    auto *r = open<TotalInventoryReport>(kPortrait);
    ASSERT_EQ(r->state(), ReportScreen::State::Failed);
    EXPECT_EQ(labelText(r, "errorText"), tr("api_catch_error_msg"));
    click(r, "retry");
    // Waits for the tile itself and not for the state, which proves that the retry both loaded and
    // redrew.
    ASSERT_TRUE(settle([&] { return textsOf(r, "tileAmount") == QStringList{"Rs 10.00"}; }));
    pages.clear();
    server.setReply("get_inventory_valuation", Reply::json(Json{{"success", 101}}));
    auto *offline = open<TotalInventoryReport>(kPortrait);
    EXPECT_EQ(offline->state(), ReportScreen::State::Offline);
    EXPECT_NE(offline->findChild<NoInternetDialog *>(), nullptr);
}

TEST_F(StockReports, StockHistoryPagesAndFilters)
{
    // Three answers for three pages: 20 rows, then 5, then the standing empty list. The order of
    // the queue is what ties each answer to its page.
    server.queueReply("item_stock_activity_report", Reply::json(movements(1, 20)));
    server.queueReply("item_stock_activity_report", Reply::json(movements(21, 5)));
    server.setReply("item_stock_activity_report", Reply::json(Json::array()));
    auto *r = open<ItemStockReport>(kPortrait);
    EXPECT_EQ(keysOf("item_stock_activity_report"), (std::vector<QString>{"restaurant_id", "rest_unique_id", "start_date",
                                                                          "end_date", "page_no", "stock_type"}));
    EXPECT_EQ(formOf("item_stock_activity_report")["page_no"], "1");
    EXPECT_EQ(formOf("item_stock_activity_report")["stock_type"], "all");
    EXPECT_EQ(formOf("item_stock_activity_report")["start_date"], "2026-12-16");
    // The text of the chosen kind may be set after the first rows are in, so it is waited for
    // instead of being read at once.
    ASSERT_TRUE(settle([&] { return r->stockTypeText() == tr("txt_all"); }));
    EXPECT_EQ(r->rows().size(), 20u);
    ASSERT_NE(r->historyList(), nullptr);
    EXPECT_TRUE(r->historyList()->pullUpEnabled());
    QWidget *head = r->findChild<QWidget *>("historyHeader");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(labelText(head, "cell2"), tr("txt_stock"));
    QWidget *first = r->findChild<QWidget *>("historyRow0");
    // The stock cell joins number and unit, and cell4 joins date and time, each pair with a blank.
    EXPECT_EQ(labelText(first, "cell2"), "1 pcs");
    EXPECT_EQ(labelText(first, "cell4"), "2026-12-16 10:00");

    // The end of the list asks for the next page, which joins the rows shown.
    TrevkoRefreshList *list = r->historyList();
    list->pullUp();
    // 20 rows plus 5 make 25. The pager must also be idle, so that the next pull starts a request
    // of its own.
    ASSERT_TRUE(settle([&] { return r->rows().size() == 25 && !r->pager().loading(); }));
    EXPECT_EQ(formOf("item_stock_activity_report")["page_no"], "2");
    EXPECT_EQ(r->historyList(), list) << "a later page keeps the list where it stands";
    // Row names count on across pages: row 24 is the last of the 25 and belongs to page 2.
    EXPECT_NE(r->findChild<QWidget *>("historyRow24"), nullptr);
    // One more pull: an empty page ends the list and switches load-more off.
    r->historyList()->pullUp();
    // The 5 rows of page 2 did not end the list although the page was shorter than the first. Only
    // the empty page 3 sets ended.
    ASSERT_TRUE(settle([&] { return r->pager().ended(); }));
    EXPECT_EQ(formOf("item_stock_activity_report")["page_no"], "3");
    EXPECT_FALSE(r->historyList()->pullUpEnabled());
    const size_t asked = server.requestsTo("item_stock_activity_report").size();
    // Called directly, past the list whose pull-up is now off, to check that loadMore itself asks
    // for nothing once the pager has ended.
    r->loadMore();
    EXPECT_EQ(server.requestsTo("item_stock_activity_report").size(), asked);
    shot(r, "item_stock_history");

    // The kind of movement changes the field only; Search sends it from page 1.
    DialogScript::push("CustomListDialog", QVariant(1));
    testenv::run(r->pickStockType());
    EXPECT_EQ(r->stockType(), "damage");
    EXPECT_EQ(r->stockTypeText(), tr("manual_consumption"));
    EXPECT_EQ(server.requestsTo("item_stock_activity_report").size(), asked);
    EXPECT_EQ(r->rows().size(), 25u); // the rows of the previous filter stay
    // Replaces the standing empty list before the click. This row also carries a product number
    // and a comment, which the rows from movements lack.
    server.setReply("item_stock_activity_report", Reply::json(Json::parse(R"([
        {"item_name":"Tomato","product_no":"00002","category_name":"Vegetables","stock":"1.5","unit":"kg",
         "stock_type":"damage","date":"2026-12-16","time":"18:00","comment":"spoilt"}])")));
    click(r, "searchButton");
    // One row can only be the result of the search: the old filter left 25, and a row added to
    // them would make 26.
    ASSERT_TRUE(settle([&] { return r->rows().size() == 1 && r->state() == ReportScreen::State::Shown; }));
    EXPECT_EQ(formOf("item_stock_activity_report")["page_no"], "1");
    EXPECT_EQ(formOf("item_stock_activity_report")["stock_type"], "damage");
    QWidget *row = r->findChild<QWidget *>("historyRow0");
    ASSERT_NE(row, nullptr);
    // A product number goes on a second line under the name, in the same cell.
    EXPECT_EQ(labelText(row, "cell0"), "Tomato\n00002");
    EXPECT_EQ(labelText(row, "historyComment"), tr("txt_comment") + ": spoilt");
}

// The filter changed without Search: the rows on screen are still the old
// query's, so the next page is that query's page 2.
TEST_F(StockReports, NextPageBelongsToTheQueryOnScreen)
{
    // Page 1 is queued and page 2 is the standing reply, so the pull-up gets Items 21 to 25
    // whatever filter it sends. The form fields checked below tell which query it was.
    server.queueReply("item_stock_activity_report", Reply::json(movements(1, 20)));
    server.setReply("item_stock_activity_report", Reply::json(movements(21, 5)));
    auto *r = open<ItemStockReport>(kPortrait);
    ASSERT_TRUE(settle([&] { return r->rows().size() == 20u && !r->pager().loading(); }));
    DialogScript::push("CustomListDialog", QVariant(1));
    testenv::run(r->pickStockType());
    ASSERT_EQ(r->stockType(), "damage");
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 1)));
    // The argument true picks the start date. Kind and date are now both changed on screen, and
    // neither has been sent yet.
    testenv::run(r->pickDate(true));
    r->historyList()->pullUp();
    ASSERT_TRUE(settle([&] { return r->rows().size() == 25u && !r->pager().loading(); }));
    EXPECT_EQ(formOf("item_stock_activity_report")["page_no"], "2");
    // Still the values of the first load: the pager has to keep the query it was started with
    // instead of reading the fields again for each page.
    EXPECT_EQ(formOf("item_stock_activity_report")["stock_type"], "all");
    EXPECT_EQ(formOf("item_stock_activity_report")["start_date"], "2026-12-16");
    // Search asks the new filter from page 1.
    server.setReply("item_stock_activity_report", Reply::json(movements(50, 2)));
    click(r, "searchButton");
    // Two rows show that the search replaced the list; had it appended them, there would be 27.
    ASSERT_TRUE(settle([&] { return r->rows().size() == 2u && !r->pager().loading(); }));
    EXPECT_EQ(formOf("item_stock_activity_report")["page_no"], "1");
    EXPECT_EQ(formOf("item_stock_activity_report")["stock_type"], "damage");
    EXPECT_EQ(formOf("item_stock_activity_report")["start_date"], "2026-12-01");
}

TEST_F(StockReports, SearchDuringALaterPageDoesNotSpin)
{
    server.queueReply("item_stock_activity_report", Reply::json(movements(1, 20)));
    // Page 2 is received by the server but stays unanswered until release is called further down,
    // which keeps the pager loading for as long as the test needs.
    server.queueReply("item_stock_activity_report", Reply::stalled());
    // Items 100 to 102 answer the search. The late page 2 will carry Items 21 to 40, so the two
    // cannot be mixed up.
    server.setReply("item_stock_activity_report", Reply::json(movements(100, 3)));
    auto *r = open<ItemStockReport>(kLandscape);
    ASSERT_EQ(r->rows().size(), 20u);
    r->historyList()->pullUp();
    ASSERT_TRUE(settle([&] { return server.requestsTo("item_stock_activity_report").size() == 2; }));
    EXPECT_TRUE(r->pager().loading());
    // Search while page 2 hangs: page 1 is asked for at once and shows.
    click(r, "searchText");
    // The third request arrives while the second is still open: the search does not wait for the
    // page that hangs.
    ASSERT_TRUE(settle([&] { return server.requestsTo("item_stock_activity_report").size() == 3; }));
    EXPECT_EQ(formOf("item_stock_activity_report")["page_no"], "1");
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown && r->rows().size() == 3; }));
    // The page that hung answers at last: it is dropped.
    int stalled = -1;
    // release takes an index into all requests of the server, whatever their endpoint, so the
    // stalled one is looked up by endpoint and page number. Page 2 was asked for once, as the
    // first load and the search both send page 1.
    for (size_t i = 0; i < server.requests().size(); ++i)
        if (server.requests()[i].endpoint == "item_stock_activity_report" && server.requests()[i].field("page_no") == "2")
            stalled = int(i);
    ASSERT_TRUE(server.release(stalled, Reply::json(movements(21, 20))));
    // The condition is never true, so this always waits the full 100 ms. It gives the late answer
    // time to arrive; there is no change to wait for when the right outcome is that nothing
    // happens.
    testenv::waitUntil([] { return false; }, 100);
    // Had the late page been taken in, its 20 rows would have been added to these 3 or have
    // replaced them.
    EXPECT_EQ(r->rows().size(), 3u);
    EXPECT_EQ(r->rows()[0]["item_name"], "Item 100");
}

TEST_F(StockReports, StockHistoryFirstPageEmptyOrFailed)
{
    server.setReply("item_stock_activity_report", Reply::json(Json::array()));
    auto *r = open<ItemStockReport>(kPortrait);
    // An empty first page ends the pager at once, and no list widget is built, so there is nothing
    // to pull.
    EXPECT_TRUE(r->pager().ended());
    EXPECT_EQ(labelText(r, "noData"), tr("txt_no_data"));
    EXPECT_EQ(r->historyList(), nullptr);
    pages.clear();
    server.setReply("item_stock_activity_report", Reply::json(Json{{"success", 102}}));
    auto *failed = open<ItemStockReport>(kPortrait);
    EXPECT_EQ(failed->state(), ReportScreen::State::Failed);
    // A failed first page also ends the pager. Loading then goes on through the retry button,
    // which starts again from the first page.
    EXPECT_TRUE(failed->pager().ended());
    server.setReply("item_stock_activity_report", Reply::json(movements(1, 2)));
    click(failed, "retry");
    ASSERT_TRUE(settle([&] { return failed->rows().size() == 2; }));
}

TEST_F(StockReports, ExpiryFiltersAndCells)
{
    server.setReply("get_cuisine_by_restaurant",
                    Reply::json(Json::parse(R"([{"cuisine_id":"3","cuisine_name":"Dairy"},{"cuisine_id":"4","cuisine_name":"Bakery"}])")));
    server.setReply("expiry_date_wise_stock_report", Reply::json(Json::parse(R"([
        {"item_name":"Milk 1L","expiring_in_days":4,"added_stock":"24","remaining_stock":"6.50","unit":"pcs",
         "mfg_date":"2026-12-10","exp_date":"2026-12-20"}])")));
    // Uses show and not open, because the moment before the first request is checked too. After
    // show a test has to wait for the content itself.
    auto *r = show(std::make_unique<ExpiryDateStockReport>(), kPortrait);
    // No request before the 10 ms step; then the categories, then the report.
    EXPECT_TRUE(server.requestsTo("expiry_date_wise_stock_report").empty());
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    // The two categories of the reply with "All" put in front, so index 1 is Dairy with id 3.
    ASSERT_EQ(r->categories().size(), 3u);
    EXPECT_EQ(r->categories()[0].cuisineName, tr("txt_all"));
    EXPECT_EQ(keysOf("expiry_date_wise_stock_report"),
              (std::vector<QString>{"restaurant_id", "rest_unique_id", "expired_in", "category_id"}));
    EXPECT_EQ(formOf("expiry_date_wise_stock_report")["expired_in"], "30");
    EXPECT_EQ(formOf("expiry_date_wise_stock_report")["category_id"], "all");
    EXPECT_EQ(r->window(), "30 " + tr("txt_days"));
    QWidget *row = r->findChild<QWidget *>("expiryRow0");
    ASSERT_NE(row, nullptr);
    // Each cell packs two lines. The amounts keep the form in which they were received ("6.50"),
    // with the unit added directly behind.
    EXPECT_EQ(labelText(row, "cell0"), "Milk 1L\n" + tr("expiring_in_days") + ": 4 " + tr("txt_days"));
    EXPECT_EQ(labelText(row, "cell1"), tr("txt_added") + " :24pcs\n" + tr("remaining") + " :6.50pcs");
    EXPECT_EQ(labelText(row, "cell2"), tr("txt_mfg") + ":2026-12-10\n" + tr("txt_exp") + ":2026-12-20");
    EXPECT_EQ(labelText(r->findChild<QWidget *>("expiryHeader"), "cell0"), tr("item"));
    shot(r, "expiry_stock");

    // The window "All" sends "all" at once; the same window again changes nothing.
    DialogScript::push("DurationDialog", QVariant(tr("txt_all")));
    testenv::run(r->openDialog());
    ASSERT_TRUE(settle([&] { return server.requestsTo("expiry_date_wise_stock_report").size() == 2; }));
    EXPECT_EQ(formOf("expiry_date_wise_stock_report")["expired_in"], "all");
    // The dialog gives back no value here, and openDialog must then send nothing: the count stays
    // at 2.
    DialogScript::push("DurationDialog", std::nullopt);
    testenv::run(r->openDialog());
    EXPECT_EQ(server.requestsTo("expiry_date_wise_stock_report").size(), 2u);

    // A category reloads with its id.
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    // Taken as a copy, since choosing a category makes the screen load again.
    CuisinePojo dairy = r->categories()[1];
    DialogScript::push("CuisineDialog", QVariant::fromValue(dairy));
    testenv::run(r->chooseCategory());
    // The count alone would be reached while the reply is still on its way, so the state is
    // awaited too before the row is looked up.
    ASSERT_TRUE(settle([&] { return server.requestsTo("expiry_date_wise_stock_report").size() == 3 &&
                                    r->state() == ReportScreen::State::Shown; }));
    EXPECT_EQ(formOf("expiry_date_wise_stock_report")["category_id"], "3");
    EXPECT_NE(r->findChild<QWidget *>("expiryRow0"), nullptr);
}

// A reload for a new window or category that is refused or fails shows no
// batch of the filter before under the new one's name, and says why.
TEST_F(StockReports, ARefusedOrFailedExpiryReloadEmptiesTheBatchesAndSaysWhy)
{
    const Json milk = Json::parse(R"([{"item_name":"Milk 1L","expiring_in_days":4,"added_stock":"24",
        "remaining_stock":"6","unit":"pcs","mfg_date":"2026-12-10","exp_date":"2026-12-20"}])");
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json::parse(R"([{"cuisine_id":"4","cuisine_name":"Bakery"}])")));
    // One way of changing the filter with the answer that goes wrong. An empty said marks the case
    // that must end Offline; the last check of the loop relies on this.
    struct Case {
        const char *what;
        bool byCategory; // else the window "90 days"
        Reply answer;
        QString said;
    };
    const std::vector<Case> cases{
        {"category, refused", true, Reply::json(Json{{"success", 0}, {"message", "No batches for this outlet"}}),
         "No batches for this outlet"},
        {"window, refused without a reason", false, Reply::json(Json{{"success", 0}}), tr("txt_no_data")},
        {"window, no network", false, Reply::json(Json{{"success", 101}}), {}},
        {"category, failed request", true, Reply::html(500), tr("api_catch_error_msg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every round starts with a good reply, as the round before left its failing one in place.
        server.setReply("expiry_date_wise_stock_report", Reply::json(milk));
        auto *r = show(std::make_unique<ExpiryDateStockReport>(), kPortrait);
        // The batch must be on screen before the reply is swapped: this load needs the good
        // answer, and the reload needs a row that it can remove.
        ASSERT_TRUE(settle([&] { return r->findChild<QWidget *>("expiryRow0") != nullptr; }));
        server.setReply("expiry_date_wise_stock_report", c.answer);
        if (c.byCategory) {
            DialogScript::push("CuisineDialog", QVariant::fromValue(r->categories()[1]));
            testenv::run(r->chooseCategory());
        } else {
            DialogScript::push("DurationDialog", QVariant(r->windows()[2]));
            testenv::run(r->openDialog());
        }
        // Both conditions are needed, as the row could be gone while the screen is still loading.
        ASSERT_TRUE(settle([&] { return r->state() != ReportScreen::State::Loading &&
                                        r->findChild<QWidget *>("expiryRow0") == nullptr; }));
        EXPECT_TRUE(r->rows().empty());
        if (r->state() == ReportScreen::State::Offline) {
            EXPECT_NE(r->findChild<NoInternetDialog *>(), nullptr);
        } else if (r->state() == ReportScreen::State::Failed) {
            EXPECT_EQ(labelText(r, "errorText"), c.said);
        } else if (c.said == tr("txt_no_data")) {
            // A refusal without a message falls back to the plain empty state, with no separate
            // refusal label.
            EXPECT_NE(r->findChild<ReportEmptyState *>(), nullptr);
            EXPECT_EQ(r->findChild<QLabel *>("refusalText"), nullptr);
        } else {
            EXPECT_EQ(labelText(r, "refusalText"), c.said);
        }
        // Ties the state reached to the case. The branches above follow whatever state the screen
        // is in, so without this a case that wrongly ended Offline would pass.
        EXPECT_EQ(c.said.isEmpty(), r->state() == ReportScreen::State::Offline);
    }
}

// A later page of the item stock history that does not come keeps the rows
// shown, says why at the end of the list, and the next pull-up asks it again.
TEST_F(StockReports, AFailedLaterHistoryPageSaysSoAndIsAskedAgain)
{
    struct Case {
        const char *what;
        Reply answer;
        QString said;
    };
    const std::vector<Case> cases{
        {"refused", Reply::json(Json{{"success", 0}, {"message", "Page limit reached"}}), "Page limit reached"},
        {"no network", Reply::json(Json{{"success", 101}}), tr("api_no_net_msg")},
        {"failed request", Reply::html(500), tr("api_catch_error_msg")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The three queued replies serve page 1, the page 2 that goes wrong and page 2 asked
        // again. All three are used within the round, so nothing is left over for the next one.
        server.queueReply("item_stock_activity_report", Reply::json(movements(1, 20)));
        server.queueReply("item_stock_activity_report", c.answer);
        server.queueReply("item_stock_activity_report", Reply::json(movements(21, 5)));
        server.setReply("item_stock_activity_report", Reply::json(Json::array()));
        auto *r = open<ItemStockReport>(kPortrait);
        ASSERT_TRUE(settle([&] { return r->rows().size() == 20u && !r->pager().loading(); }));
        auto *failure = r->findChild<QLabel *>("pageFailure");
        ASSERT_NE(failure, nullptr);
        // The label exists from the start, hidden. isVisibleTo looks at its visibility relative to
        // the report, so the answer does not depend on whether the window itself is on screen.
        EXPECT_FALSE(failure->isVisibleTo(r));
        r->historyList()->pullUp();
        ASSERT_TRUE(settle([&] { return !r->pager().loading() && r->pager().failure().has_value(); }));
        EXPECT_EQ(r->rows().size(), 20u);
        EXPECT_EQ(r->state(), ReportScreen::State::Shown) << "the rows shown stay";
        // The same label object as before the pull: the failure is shown by filling it in, and the
        // pointer stays valid for the checks below.
        ASSERT_EQ(r->findChild<QLabel *>("pageFailure"), failure);
        EXPECT_TRUE(failure->isVisibleTo(r));
        EXPECT_EQ(failure->text(), c.said);
        // A failed page leaves pull-up on, unlike an empty page, which ends the list. The next
        // pull relies on this.
        EXPECT_TRUE(r->historyList()->pullUpEnabled());
        r->historyList()->pullUp();
        ASSERT_TRUE(settle([&] { return r->rows().size() == 25u && !r->pager().loading(); }));
        EXPECT_EQ(formOf("item_stock_activity_report")["page_no"], "2") << "the page that failed, again";
        EXPECT_FALSE(failure->isVisibleTo(r));
    }
}

// A refused first page says why instead of "no data".
TEST_F(StockReports, ARefusedFirstHistoryPageSaysWhy)
{
    server.setReply("item_stock_activity_report", Reply::json(Json{{"success", 0}, {"message", "Report switched off"}}));
    auto *r = open<ItemStockReport>(kPortrait);
    ASSERT_TRUE(settle([&] { return r->state() != ReportScreen::State::Loading; }));
    EXPECT_EQ(labelText(r, "refusalText"), "Report switched off");
    // There is no later page to ask for after a refusal, just as after an empty or failed first
    // page.
    EXPECT_TRUE(r->pager().ended());
}

TEST_F(StockReports, ExpiryWithoutCategories)
{
    // Only the category request fails. The report must still load and reach Shown, not go Offline
    // along with it.
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json{{"success", 101}}));
    server.setReply("expiry_date_wise_stock_report", Reply::json(Json::array()));
    ReportScreen::Host panel;
    panel.inPanel = true;
    auto *r = show(std::make_unique<ExpiryDateStockReport>(panel), kLandscape);
    ASSERT_TRUE(settle([&] { return r->state() == ReportScreen::State::Shown; }));
    ASSERT_EQ(r->categories().size(), 1u); // only "All"
    EXPECT_EQ(formOf("expiry_date_wise_stock_report")["category_id"], "all");
    EXPECT_NE(r->findChild<ReportEmptyState *>(), nullptr);
    EXPECT_EQ(r->findChild<QWidget *>("reportAppBar"), nullptr) << "landscape: no app bar in the hub's panel";
}

TEST_F(StockReports, PurchaseCardsAndCurrency)
{
    KeyConst::saveString("currency", QString::fromUtf8("₹"));
    // The second line comes without an order number or a date, and its total is a number instead
    // of a string, to check the gaps and the formatting.
    const Json lines = Json::parse(R"([
        {"stock_item_name":"Basmati Rice 1kg","prodct_no":"890000000001","purchase_order_no":"PO-118","created_at":"2026-12-16 09:40",
         "purchase_stock":"24","purchase_stock_unit":"pcs","per_unit_price":"98.5","purchase_total_price":"2364"},
        {"stock_item_name":"Milk","prodct_no":"","purchase_stock":"10","purchase_stock_unit":"L","per_unit_price":"52",
         "purchase_total_price":520.5}])");
    server.setReply("item_purchase_report", Reply::json(lines));
    // Both purchase reports get the same lines, so a difference between their amounts comes from
    // the screens and not from the data.
    server.setReply("recipe_item_purchase_report", Reply::json(lines));
    auto *r = open<PurchaseItemReport>(kPortrait);
    // Without a choice by the user, both ends of the period are the same day.
    EXPECT_EQ(formOf("item_purchase_report")["start_date"], "2026-12-16");
    EXPECT_EQ(formOf("item_purchase_report")["end_date"], "2026-12-16");
    QWidget *first = r->findChild<QWidget *>("purchaseLine0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(labelText(first, "lineTitle"), "Basmati Rice 1kg");
    EXPECT_EQ(textsOf(first, "leftLine"), (QStringList{"890000000001", "PO-118", "2026-12-16 09:40"}));
    EXPECT_EQ(labelText(first, "lineQuantity"), "24 pcs");
    EXPECT_EQ(labelText(first, "lineUnitPrice"), "98.5/pcs");
    EXPECT_EQ(labelText(first, "lineAmount"), QString::fromUtf8("₹ 2364.00"));
    // Missing details leave no blank label behind: the second card has no left-hand lines at all.
    EXPECT_TRUE(textsOf(r->findChild<QWidget *>("purchaseLine1"), "leftLine").isEmpty());
    EXPECT_EQ(labelText(r->findChild<QWidget *>("purchaseLine1"), "lineAmount"), QString::fromUtf8("₹ 520.50"));
    shot(r, "purchase_items");

    // The e-mail takes the fields' dates, even when changed after the search.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 1)));
    // Changes the start date only in the field. No search follows, so the e-mail below is the
    // first request to carry it.
    testenv::run(r->pickDate(true));
    server.setReply("send_report", Reply::json(Json{{"success", 1}}));
    auto task = r->emailAction();
    SendEmailDialog *d = emailDialog();
    ASSERT_NE(d, nullptr);
    d->field()->setText("a@b.in");
    click(d, "sendEmail");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("send_report").empty(); }));
    EXPECT_EQ(formOf("send_report")["report_type"], "item_purchase_report");
    EXPECT_EQ(formOf("send_report")["start_date"], "2026-12-01");
    pages.clear();

    // The raw materials read the stored symbol at each load, with no blank.
    auto *raw = open<PurchaseRecipeReport>(kLandscape);
    // No blank between symbol and amount here, where the item report shows one for the same line.
    EXPECT_EQ(labelText(raw->findChild<QWidget *>("purchaseLine0"), "lineAmount"), QString::fromUtf8("₹2364.00"));
    EXPECT_NE(raw->findChild<QWidget *>("reportBand"), nullptr);
    KeyConst::saveString("currency", "");
    raw->redraw();
    // Lets the events posted by the redraw run, so that the labels read next are the new ones.
    QCoreApplication::processEvents();
    EXPECT_EQ(labelText(raw->findChild<QWidget *>("purchaseLine0"), "lineAmount"), QString::fromUtf8("₹2364.00"))
        << "a redraw keeps the symbol of the last load";
    click(raw, "searchText");
    // Request 1 came from opening the screen and request 2 from this search. A load, unlike the
    // redraw, reads the stored symbol again.
    ASSERT_TRUE(settle([&] { return server.requestsTo("recipe_item_purchase_report").size() == 2 &&
                                    raw->state() == ReportScreen::State::Shown; }));
    EXPECT_EQ(labelText(raw->findChild<QWidget *>("purchaseLine0"), "lineAmount"), "2364.00");
    shot(raw, "purchase_recipe_landscape");
    server.setReply("recipe_item_purchase_report", Reply::json(Json::array()));
    click(raw, "searchText");
    // Waits for the label, since the state was already Shown before the click and would not tell
    // the new load from the old.
    ASSERT_TRUE(settle([&] { return labelText(raw, "noData") == tr("txt_no_data"); }));
}
