// Purchase returns, the purchase order list and detail with the goods
// receipt, the item stock list and the cashier's stock and price dialog,
// against the fake outlet server and a real local item table.

#include "inventory_fixture.h"

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "screens/inventory/item_stock_screen.h"
#include "screens/inventory/po_detail_screen.h"
#include "screens/inventory/po_list_screen.h"
#include "screens/inventory/purchase_return_screen.h"
#include "flows/billing_dialogs.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_form.h"
#include "ui/inventory/show_stock_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace {

// Builds one item as the server sends it: price 105 is 100 before tax plus 5 tax, with 12 in
// stock. The keys of extra are written over the defaults afterwards, so a test can add a column or
// replace one; an extra in_stock of 2500, for instance, takes the place of 12.
Json dish(int id, const char *name, Json extra = Json::object())
{
    Json o{{"dishid", id},
           {"cusineid", "1"},
           {"dishname", name},
           {"price", "105"},
           {"price_without_tax", "100"},
           {"tax_amt", "5"},
           {"in_stock", "12"},
           {"composite_item_track_stock", "true"},
           {"sold_by", "each"}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// Shared steps of these tests. The fixture behind it supplies the navigator, the fake server, the
// clock and the recorded toasts; this class adds the lookups and the two running tasks that the
// tests below open and wait on.
class OrdersReturnsTest : public InventoryTest {
protected:
    template <typename T>
    T *waitTop()
    {
        // The cast is tried again at each poll, because the page on top may still be another one
        // while the navigation runs. When no T arrives in time the result is null, so callers
        // assert on it before use.
        T *t = nullptr;
        testenv::waitUntil([&] { return (t = qobject_cast<T *>(nav->topPage())) != nullptr; });
        return t;
    }
    std::vector<QString> toasts() const { return feedback.toasts(); }
    bool toasted(const QString &t) const
    {
        // Compares the whole text with each toast recorded so far, not just the latest. A text
        // that must appear twice therefore has to be counted, as the test with the refused write
        // does.
        const auto all = feedback.toasts();
        return std::find(all.begin(), all.end(), t) != all.end();
    }
    // The return screen open with a supplier and one line of rice at cost 5.
    void openOneLineReturn(PurchaseReturnScreen *&s)
    {
        // The screen goes out through the reference parameter because the ASSERT macros need a
        // function returning void. They leave only this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        DBDishes::addDishes(Json::array({dish(1, "Basmati Rice")}));
        page.emplace(PurchaseReturnScreen::open(nav->topPage()));
        s = waitForDialog<PurchaseReturnScreen>();
        ASSERT_NE(s, nullptr);
        // The answer is queued before the tap, so that it is there when the tap opens the dialog.
        DialogScript::push("SupplierDialog", QVariant(1));
        tap(child(s, "supplierRow"));
        ASSERT_TRUE(testenv::waitUntil([&] { return s->supplier().has_value(); }));
        // This script works on the dialog's real content: it runs the search and hands back the
        // first hit, so the line added below comes from the local item table and not from a
        // made-up value.
        DialogScript::pushFn("ReturnItemSearchDialog", [](QWidget *content) -> DialogResult {
            auto *d = qobject_cast<ReturnItemSearchDialog *>(content);
            d->search(QStringLiteral("basmati"));
            return QVariant::fromValue(d->results().at(0));
        });
        tap(child(s, "addItem"));
        ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().size() == 1; }));
        // The line starts with quantity 1, so this makes the return worth 5. The submit check asks
        // for an item with a cost, hence the cost is set before any caller taps submit.
        s->setCost(0, QStringLiteral("5"));
    }
    // The open return screen: the task becomes ready when the screen closes, so a task that is not
    // ready shows that the form is still up. Optional, since a test starts it late and drops it at
    // its end.
    std::optional<QCoro::Task<bool>> page;
    // The same for the stock and price dialog, whose result is the text it closes with.
    std::optional<QCoro::Task<DialogResult>> dialog;
};

// --- purchase return ---------------------------------------------------------------

TEST_F(OrdersReturnsTest, APurchaseReturnSendsItsFormInTheOutletsDecimalsAndOffersTheDebitNote)
{
    KeyConst::saveString("waiterid", QStringLiteral("3"));
    KeyConst::saveString("currency", QStringLiteral("Rs"));
    // Both names contain "ri" in some case, so the searches below tell a refused search from one
    // without a match.
    DBDishes::addDishes(Json::array({dish(1, "Basmati Rice"), dish(2, "Rice Bran Oil")}));
    server.setReply("create_purchase_return",
                    Reply::json(Json{{"success", 1}, {"debit_note_no", "DN-7"}}));
    page.emplace(PurchaseReturnScreen::open(nav->topPage()));
    auto *s = waitForDialog<PurchaseReturnScreen>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(child<QLabel>(s, "supplierText")->text(), "Select supplier");
    EXPECT_NE(child(s, "noItems"), nullptr);

    // Checks in their order.
    tap(child(s, "submit"));
    // Neither supplier nor items are there yet, and the supplier is the one asked for. The items
    // are named only once a supplier is chosen.
    ASSERT_TRUE(testenv::waitUntil([&] { return toasted("Select a supplier"); }));
    DialogScript::push("SupplierDialog", QVariant(0));
    tap(child(s, "supplierRow"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->supplier().has_value(); }));
    EXPECT_EQ(child<QLabel>(s, "supplierText")->text(), "Fresh Farms");
    tap(child(s, "submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return toasted("Add at least one item with a cost"); }));

    // The item search: one character finds nothing, two do.
    DialogScript::pushFn("ReturnItemSearchDialog", [](QWidget *content) -> DialogResult {
        auto *d = qobject_cast<ReturnItemSearchDialog *>(content);
        d->search(QStringLiteral("r"));
        // Both names contain an "r", so the empty result comes from the minimum length and not
        // from a lack of matches.
        EXPECT_TRUE(d->results().empty());
        d->search(QStringLiteral(" ri "));
        // Neither name holds "ri" with a blank on both sides, so two hits mean that the blanks are
        // cut off before matching.
        EXPECT_EQ(d->results().size(), 2u);
        return QVariant::fromValue(d->results()[0]);
    });
    tap(child(s, "addItem"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().size() == 1; }));
    QWidget *line = child(s, "line0");
    ASSERT_NE(line, nullptr);
    // A new line has quantity 1, which is also the least it can have.
    EXPECT_FALSE(child<QToolButton>(line, "minus")->isEnabled());
    tap(child(line, "plus"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines()[0].qty == 2; }));
    // The row is looked up from the screen again instead of through the earlier pointer, so the
    // test does not depend on the row widget outliving a change of quantity.
    tap(child(child(s, "line0"), "plus"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines()[0].qty == 3; }));
    auto *cost = child<QLineEdit>(child(s, "line0"), "cost");
    cost->setFocus();
    // Typed key by key, which passes through "2." on the way. The field must leave that half-typed
    // number alone, or the 4 would not end up behind the point.
    QTest::keyClicks(cost, "2.4");
    EXPECT_EQ(cost->text(), "2.4");
    EXPECT_EQ(s->lines()[0].cost, 2.4);
    // 3 x 2.4 = 7.2, shown with two decimals and the saved currency. The submit button repeats the
    // same total.
    EXPECT_EQ(child<QLabel>(child(s, "line0"), "amount")->text(), "Rs 7.20");
    EXPECT_EQ(child<QPushButton>(s, "submit")->text(), "Return  \u00b7  Rs 7.20  (Debit note)");
    QTest::keyClicks(child<QLineEdit>(s, "reason"), "Damaged bags");

    Json note;
    // Closes the print prompt without a choice, so the return can finish without printing.
    DialogScript::pushFn("NotePrintPrompt", [](QWidget *) -> DialogResult { return std::nullopt; });
    tap(child(s, "submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return page->isReady(); }));
    const auto req = server.requestsTo("create_purchase_return").back();
    // The comparison covers the order of the form keys as well as their names.
    EXPECT_EQ(req.formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "supplier_id", "supplier_name",
                                                    "items_json", "total_amount", "reason", "user_id"}));
    EXPECT_EQ(req.field("supplier_id"), "7");
    // The total is text with two decimals, while the amounts inside items_json are plain numbers:
    // 7.20 here and 7.2 there.
    EXPECT_EQ(req.field("total_amount"), "7.20");
    EXPECT_EQ(req.field("items_json"),
              R"([{"dish_id":"1","item_name":"Basmati Rice","qty":3,"cost":2.4,"amount":7.2}])");
    EXPECT_EQ(req.field("reason"), "Damaged bags");
    // The user is the waiterid saved at the start of the test.
    EXPECT_EQ(req.field("user_id"), "3");
    EXPECT_TRUE(toasted("Purchase return saved\nDebit note: DN-7"));
    EXPECT_TRUE(DialogScript::opened().contains("NotePrintPrompt")) << "the debit note is offered";
    // The screen closes with true after a saved return. The task is moved out to read that result,
    // so the emptied optional is reset right after.
    EXPECT_TRUE(testenv::run(std::move(*page)));
    page.reset();
}

// A purchase return whose answer was lost may be on the server: the next
// submit asks first, and only a "yes" sends it again.
TEST_F(OrdersReturnsTest, APurchaseReturnWithoutAnAnswerIsNotRepeatedUnasked)
{
    // Queued replies are used up in order: the first submit loses its answer, and the second one
    // that reaches the server succeeds.
    server.queueReply("create_purchase_return", Reply::dropped());
    server.queueReply("create_purchase_return", Reply::json(Json{{"success", 1}}));
    PurchaseReturnScreen *s = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOneLineReturn(s));
    tap(child(s, "submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return toasted("The purchase return got no answer: the server may have recorded it. Check before trying again."); }));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    tap(child(s, "submit"));
    // Waiting for the question first matters: without it the count below could be taken before the
    // second tap had done anything.
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    QCoreApplication::processEvents();
    // Still only the request whose answer was lost: after "no" nothing is sent and the form stays
    // open.
    EXPECT_EQ(server.requestsTo("create_purchase_return").size(), 1u);
    EXPECT_FALSE(page->isReady());
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    tap(child(s, "submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return page->isReady(); }));
    // The lost request and the confirmed one. The "yes" sends at once, without a further tap on
    // submit.
    EXPECT_EQ(server.requestsTo("create_purchase_return").size(), 2u);
    page.reset();
}

TEST_F(OrdersReturnsTest, AFailedReturnKeepsEverythingAndAReturnWithoutNoteNumberOffersNoPrint)
{
    // A clear refusal, unlike a lost answer: the server said that nothing was saved. The second
    // submit may therefore go out without a question, and none is scripted here.
    server.queueReply("create_purchase_return", Reply::json(Json{{"success", 0}, {"message", "No"}}));
    server.queueReply("create_purchase_return", Reply::json(Json{{"success", 1}}));
    PurchaseReturnScreen *s = nullptr;
    ASSERT_NO_FATAL_FAILURE(openOneLineReturn(s));
    tap(child(s, "submit"));
    // The toast is the screen's own text; the server's message "No" is not shown in it.
    ASSERT_TRUE(testenv::waitUntil([&] { return toasted("Failed, please retry"); }));
    EXPECT_FALSE(page->isReady());
    EXPECT_EQ(s->lines().size(), 1u);
    tap(child(s, "submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return page->isReady(); }));
    // The success reply has no debit_note_no, so the number stays blank in the toast and the print
    // prompt is not opened.
    EXPECT_TRUE(toasted("Purchase return saved\nDebit note: "));
    EXPECT_FALSE(DialogScript::opened().contains("NotePrintPrompt"));
    page.reset();
}

// --- purchase order list and detail ---------------------------------------------------

Json detailOf(const char *accept)
{
    // Order 9001 with two lines: 10 kg at 2.5 makes 25, and 5 pcs at 4 makes 20. The argument goes
    // into show_accept_btn: with "yes" the detail offers the goods receipt, with "no" it does not,
    // which is also how the tests stand in for an order already received.
    return Json{{"id", "9001"},
                {"purchase_order_no", "PO-9001"},
                {"status", "5"},
                {"show_accept_btn", accept},
                {"supplier_name", "Central Warehouse"},
                {"order_date", "2026-01-01"},
                {"purchase_details",
                 Json::parse(R"([{"id":"1","item_id":"41","item_name":"Rice","unit_name":"kg","order_qty":"10",
                                  "price":"2.5","total":"25"},
                                 {"id":"2","item_id":"42","item_name":"Salt","unit_name":"pcs","order_qty":"5",
                                  "price":"4","total":"20"}])")}};
}

// The dispatched side of the same two lines. Its quantities, 10 and 5, are the upper limits for
// what can be accepted, and what is left of them is reported as rejected.
Json dispatch()
{
    return Json::parse(R"([{"id":"1","item_id":"41","item_name":"Rice","unit_name":"kg","order_qty":"10",
                            "main_qty":"10","qty":"10","price":"2.5","total":"25"},
                           {"id":"2","item_id":"42","item_name":"Salt","unit_name":"pcs","order_qty":"5",
                            "main_qty":"5","qty":"5","price":"4","total":"20"}])");
}

TEST_F(OrdersReturnsTest, TheAcceptListOpensOnPendingForThisMonthAndSendsTheChosenStatus)
{
    window.resize(700, 900); // portrait
    // The id is a number here, while the detail test fixture has it as text. The detail page
    // opened at the end must carry it as the text "9001".
    server.setReply("po_list", Reply::json(Json::parse(
                                   R"([{"id":9001,"purchase_order_no":"PO-9001","status":"5","date_time":"2026-01-01 10:30"}])")));
    QVariantMap arg;
    arg.insert(QStringLiteral("stockType"), QStringLiteral("item"));
    arg.insert(QStringLiteral("action"), QStringLiteral("accept"));
    opened.emplace(nav->pushNamed(QStringLiteral("POList"), RouteMap{{"stockType", QString("item")},
                                                                      {"action", QString("accept")}}));
    auto *l = waitTop<POListScreen>();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return l->loadsFinished() >= 1; }));
    const auto req = server.requestsTo("po_list").back();
    EXPECT_EQ(req.formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "startdate", "enddate",
                                                    "status", "stock_type"}));
    EXPECT_EQ(req.field("startdate"), "2026-01-01");
    // The range ends on the 1st itself; a range over the full month would end on 2026-01-31.
    EXPECT_EQ(req.field("enddate"), "2026-01-01");
    EXPECT_EQ(req.field("status"), "1");
    EXPECT_EQ(req.field("stock_type"), "item");
    EXPECT_EQ(child<InventoryDataTile>(l, "statusTile")->value(), tr("txt_pending"));
    EXPECT_EQ(child<InventoryDataTile>(l, "order0")->title(), "PO-9001");

    // The scripted value is a position in the list of choices, not the status sent to the server:
    // position 4 goes out as status "3" below.
    DialogScript::push("ChooseListDialog", QVariant(4));
    tap(child(l, "statusTile"));
    ASSERT_TRUE(testenv::waitUntil([&] { return l->statusIndex() == 4; }));
    // Choosing a status only stores it. A request goes out when Search is tapped, so the count
    // stays at the opening load.
    EXPECT_EQ(server.requestsTo("po_list").size(), 1u) << "not reloaded before the search";
    tap(child(l, "searchBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return l->loadsFinished() >= 2; }));
    EXPECT_EQ(server.requestsTo("po_list").back().field("status"), "3");

    // Portrait: the detail is a page of its own.
    server.setReply("po_detail", Reply::json(detailOf("no")));
    tap(child(l, "order0"));
    auto *d = waitTop<PODetailScreen>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->orderId(), "9001");
    // The list hands its own action on to the detail, which needs it to know that goods are to be
    // accepted.
    EXPECT_EQ(d->action(), "accept");
}

// A double tap on Search on a slow line, or a second search for another
// status: whichever answer comes last, only the last search's orders show,
// each once.
TEST_F(OrdersReturnsTest, OverlappingSearchesListOnlyTheLastSearchsOrders)
{
    // An empty list lets the opening load finish without orders, so any order seen later comes
    // from one of the searches.
    server.setReply("po_list", Reply::json(Json::array()));
    opened.emplace(nav->pushNamed(QStringLiteral("POList"), RouteMap{{"stockType", QString("item")},
                                                                      {"action", QString("accept")}}));
    auto *l = waitTop<POListScreen>();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return l->loadsFinished() >= 1 && !l->isBusy(); }));
    // Both answers use the same id, so the order number alone tells which search an entry came
    // from.
    const auto orders = [](const char *no, const char *status) {
        return Reply::json(Json::array({Json{{"id", 1}, {"purchase_order_no", no}, {"status", status}, {"date_time", "2026-01-01"}}}));
    };
    // Both orders of arrival are needed: with the newest answer last, even a screen that simply
    // shows whatever arrives last would pass.
    for (const bool newestFirst : {true, false}) {
        SCOPED_TRACE(newestFirst ? "the newest answer first" : "the newest answer last");
        // Stalled requests stay open until the test releases them by their index in the server's
        // list, which lets it choose the order of the answers.
        server.setReply("po_list", Reply::stalled());
        // The index of the next request. If it is 1, the first search is request 1 and the second
        // is request 2.
        const size_t before = server.requests().size();
        tap(child(l, "searchBtn"));
        DialogScript::push("ChooseListDialog", QVariant(4));
        tap(child(l, "statusTile"));
        ASSERT_TRUE(testenv::waitUntil([&] { return l->statusIndex() == 4; }));
        tap(child(l, "searchBtn"));
        // Both searches must be with the server before either is answered. This also shows that a
        // search tapped while another is running is sent and not swallowed.
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == before + 2; }));
        EXPECT_EQ(server.requests()[before + 1].field("status"), "3");
        const int older = int(before), newer = int(before) + 1;
        // Each request gets the answer that belongs to it, whatever the order: PO-NEW goes to the
        // second search and PO-OLD to the first.
        ASSERT_TRUE(server.release(newestFirst ? newer : older, newestFirst ? orders("PO-NEW", "3") : orders("PO-OLD", "1")));
        ASSERT_TRUE(server.release(newestFirst ? older : newer, newestFirst ? orders("PO-OLD", "1") : orders("PO-NEW", "3")));
        // Both loads have ended once the screen is no longer busy.
        ASSERT_TRUE(testenv::waitUntil([&] { return !l->isBusy(); }));
        // One order exactly: the older answer neither replaces the newer one nor is added to it.
        ASSERT_EQ(l->orders().size(), 1u);
        EXPECT_EQ(l->orders()[0].purchaseOrderNo, "PO-NEW");
        EXPECT_EQ(child<InventoryDataTile>(l, "order0")->title(), "PO-NEW");
        EXPECT_EQ(child(l, "order1"), nullptr);
        // Back to the first choice, so that the next pass again starts with a different status and
        // its wait for position 4 is not already fulfilled.
        DialogScript::push("ChooseListDialog", QVariant(0));
        tap(child(l, "statusTile"));
        ASSERT_TRUE(testenv::waitUntil([&] { return l->statusIndex() == 0; }));
    }
}

// Two taps within the panel's short wait: the order tapped last is the one
// the panel shows, and no panel of the first is left behind.
TEST_F(OrdersReturnsTest, ThePanelShowsTheOrderTappedLast)
{
    window.resize(1280, 800); // landscape: the detail beside the list
    server.setReply("po_list", Reply::json(Json::parse(
                                   R"([{"id":"77","purchase_order_no":"PO-77","status":"1","date_time":"2026-01-01"},
                                       {"id":"78","purchase_order_no":"PO-78","status":"1","date_time":"2026-01-02"}])")));
    server.setReply("po_detail", Reply::json(detailOf("no")));
    opened.emplace(nav->pushNamed(QStringLiteral("POList"), RouteMap{{"stockType", QString("item")},
                                                                      {"action", QString("history")}}));
    auto *l = waitTop<POListScreen>();
    ASSERT_NE(l, nullptr);
    // Both tiles must exist before the clock is stopped, as the two taps follow each other without
    // a wait between them.
    ASSERT_TRUE(testenv::waitUntil([&] { return l->loadsFinished() >= 1 && child(l, "order1") != nullptr; }));
    // Both taps land within the wait: it ends for both at once.
    clock.setAutoAdvance(false);
    tap(child(l, "order0"));
    tap(child(l, "order1"));
    clock.advance(std::chrono::milliseconds(100));
    clock.setAutoAdvance(true);
    // The panel exists before its order is loaded, so both are waited for.
    ASSERT_TRUE(testenv::waitUntil([&] { return l->detailPanel() && l->detailPanel()->order(); }));
    EXPECT_EQ(l->detailPanel()->orderId(), "78");
    // The first tap's wait ended with the second's: had it been let
    // through, its detail was asked for by now.
    const auto asked = server.requestsTo("po_detail");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].field("purchase_order_id"), "78");
}

TEST_F(OrdersReturnsTest, TheHistoryListHasNoStatusAndItsLinesCanBeDeleted)
{
    window.resize(1280, 800); // landscape: the detail beside the list
    server.setReply("po_list", Reply::json(Json::parse(
                                   R"([{"id":"77","purchase_order_no":"PO-77","status":"1","date_time":"2026-01-01"}])")));
    server.setReply("po_detail", Reply::json(detailOf("no")));
    opened.emplace(nav->pushNamed(QStringLiteral("POList"), RouteMap{{"stockType", QString("item")},
                                                                      {"action", QString("history")}}));
    auto *l = waitTop<POListScreen>();
    ASSERT_NE(l, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return l->loadsFinished() >= 1; }));
    // Either way is accepted: the tile may not be built at all, or it may be built and hidden.
    EXPECT_TRUE(child(l, "statusTile") == nullptr || child(l, "statusTile")->isHidden());
    // Without a tile to choose from, the history still sends a status, and it is "1".
    EXPECT_EQ(server.requestsTo("po_list").back().field("status"), "1");
    tap(child(l, "order0"));
    ASSERT_TRUE(testenv::waitUntil([&] { return l->detailPanel() && l->detailPanel()->order(); }));
    PODetailScreen *d = l->detailPanel();
    ASSERT_NE(child(d, "delete0"), nullptr);

    server.setReply("stock_request_delete", Reply::json(Json{{"success", 1}}));
    tap(child(d, "delete0"));
    // The first load was the opening of the panel; the second is the panel reading the order again
    // after the deletion.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loadsFinished() >= 2; }));
    EXPECT_EQ(server.requestsTo("stock_request_delete").back().formKeys(),
              (std::vector<QString>{"restaurant_id", "rest_unique_id", "purchase_order_id", "purchase_detail_id"}));
    // The id of the order line, not the item's id, which is 41 for the same line.
    EXPECT_EQ(server.requestsTo("stock_request_delete").back().field("purchase_detail_id"), "1");
    EXPECT_TRUE(toasted("Deleted"));

    // The last line: the panel goes.
    Json one = detailOf("no");
    // Removes the second entry, Salt, so that deleting the one line left empties the order.
    one["purchase_details"].erase(1);
    server.setReply("po_detail", Reply::json(one));
    tap(child(l, "order0"));
    // The first panel is still there when the tile is tapped again. Comparing with the old pointer
    // makes sure the test goes on with the new panel, which was loaded with a single line.
    ASSERT_TRUE(testenv::waitUntil([&] { return l->detailPanel() && l->detailPanel() != d && l->detailPanel()->order(); }));
    d = l->detailPanel();
    tap(child(d, "delete0"));
    ASSERT_TRUE(testenv::waitUntil([&] { return l->detailPanel() == nullptr; }));
}

TEST_F(OrdersReturnsTest, AcceptingCapsTheQuantitiesSendsTheReceiptAndShowsTheGrn)
{
    server.setReply("po_detail", Reply::json(detailOf("yes")));
    server.setReply("po_dispatch_data", Reply::json(dispatch()));
    server.setReply("accept_po_items", Reply::json(Json{{"success", 1}, {"grn_no", "G-12"}}));
    opened.emplace(nav->pushNamed(QStringLiteral("PODetail"), RouteMap{{"orderId", QString("9001")},
                                                                        {"action", QString("accept")}}));
    auto *d = waitTop<PODetailScreen>();
    ASSERT_NE(d, nullptr);
    // The lines to accept come from the dispatch, a request of its own besides the order, so the
    // test waits for both to be done before it types.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->lines().size() == 2 && !d->isBusy(); }));
    EXPECT_NE(child(d, "acceptForm"), nullptr);

    // Above the dispatch is capped, decimals too; empty stops the acceptance.
    d->acceptCtrl(0)->setText(QStringLiteral("12"));
    // The limit is the dispatched 10, and the field itself is corrected as soon as the text
    // changes, not only when the receipt is sent.
    EXPECT_EQ(d->acceptCtrl(0)->text(), "10");
    d->acceptCtrl(0)->setText(QStringLiteral("10.5"));
    EXPECT_EQ(d->acceptCtrl(0)->text(), "10");
    d->acceptCtrl(0)->setText(QStringLiteral("7"));
    EXPECT_EQ(d->acceptCtrl(0)->text(), "7");
    tap(child(d, "acceptBtn"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("accept_po_items").empty());
    // The first quantity is valid, but the second was never filled in. Its field carries the
    // error, and the whole receipt is held back.
    EXPECT_EQ(child<TrevkoTextField>(d, "accept1")->errorText(), tr("empty_qty"));
    // Zero is a valid entry, unlike an empty field: it means that the whole line is rejected.
    d->acceptCtrl(1)->setText(QStringLiteral("0"));
    // 7 accepted x 2.5 = 17.50, so the amount follows the accepted quantity and not the ordered
    // one.
    ASSERT_TRUE(testenv::waitUntil([&] { return child<QLabel>(d, "amount0") && child<QLabel>(d, "amount0")->text() == "17.50"; }));

    Json note;
    DialogScript::pushFn("NotePrintPrompt", [](QWidget *) -> DialogResult { return std::nullopt; });
    tap(child(d, "acceptBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loadsFinished() >= 2 && !d->isBusy(); }));
    // The rejected quantity is the dispatched one less the accepted one: 10 - 7 = 3.0 and 5 - 0 =
    // 5.0. The accepted text goes out as typed, the rejected one with a decimal. Comparing the
    // dump also fixes the order of the keys.
    EXPECT_EQ(lastBody("accept_po_items").dump(),
              R"({"restaurant_id":"204","purchase_order_id":"9001","accepted_date":"2026-01-01","stock_dispatch":[)"
              R"({"id":"1","item_id":"41","accepted_qty":"7","rejected_qty":"3.0"},)"
              R"({"id":"2","item_id":"42","accepted_qty":"0","rejected_qty":"5.0"}]})");
    EXPECT_TRUE(toasted(QStringLiteral("Goods received \u00b7 GRN: G-12")));
    EXPECT_TRUE(DialogScript::opened().contains("NotePrintPrompt"));
    EXPECT_EQ(server.requestsTo("po_detail").size(), 2u) << "the order is loaded again";
}

// A goods receipt answered by a gateway's page, an empty body or nothing may
// have been stored: the order is read back, and one the server received
// offers no second receipt. The server's JSON after a notice is its answer.
TEST_F(OrdersReturnsTest, AReceiptWithoutAnAnswerIsReadBack)
{
    server.setReply("po_dispatch_data", Reply::json(dispatch()));
    // Opens the order afresh, accepts all of it and meets the given answer. It returns null on
    // failure because ASSERT cannot be used in a lambda that returns a value; the callers assert
    // on the pointer instead.
    const auto receive = [&](const Reply &answer) -> PODetailScreen * {
        // Each run counts requests from zero, so the checks for one receipt and two detail loads
        // hold in every pass.
        server.clearRequests();
        // The order must be open for acceptance when the page loads; the reply is switched to the
        // received state only after that.
        server.setReply("po_detail", Reply::json(detailOf("yes")));
        server.setReply("accept_po_items", answer);
        opened.emplace(nav->pushNamed(QStringLiteral("PODetail"), RouteMap{{"orderId", QString("9001")},
                                                                            {"action", QString("accept")}}));
        auto *d = waitTop<PODetailScreen>();
        if (!d || !testenv::waitUntil([&] { return d->lines().size() == 2 && !d->isBusy(); })) return nullptr;
        d->acceptCtrl(0)->setText(QStringLiteral("10"));
        d->acceptCtrl(1)->setText(QStringLiteral("5"));
        // What the server holds once the receipt went in.
        server.setReply("po_detail", Reply::json(detailOf("no")));
        // Queued for every run, though a lost answer has no GRN to print. The
        // DialogScript::clear() after each run removes it if it was not used.
        DialogScript::pushFn("NotePrintPrompt", [](QWidget *) -> DialogResult { return std::nullopt; });
        tap(child(d, "acceptBtn"));
        if (!testenv::waitUntil([&] { return server.requestsTo("accept_po_items").size() == 1 && !d->isBusy(); }))
            return nullptr;
        return d;
    };
    for (const auto &[name, lost] : Reply::lostAnswers()) {
        SCOPED_TRACE(name);
        PODetailScreen *d = receive(lost);
        ASSERT_NE(d, nullptr);
        // One load when the page opened and one to read the order back.
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("po_detail").size() == 2 && !d->isBusy(); }))
            << "the order is read back";
        EXPECT_TRUE(toasted(QStringLiteral(
            "Accepting the goods got no answer: the server may have recorded it. Check before trying again.")));
        // The order read back says "no" for the accept button, so the button goes away. Had the
        // screen only shown the toast, the same goods could be received a second time.
        ASSERT_TRUE(testenv::waitUntil([&] { return child(d, "acceptBtn") == nullptr; })) << "no second receipt";
        // The page is taken off the stack before the next run; otherwise waitTop would at once
        // accept this old page as the new one.
        nav->pop();
        DialogScript::clear();
    }
    // Control: the server's answer after a notice is read as the receipt.
    PODetailScreen *d = receive(Reply::afterNotice(Json{{"success", 1}, {"grn_no", "G-12"}}));
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(testenv::waitUntil([&] { return toasted(QStringLiteral("Goods received \u00b7 GRN: G-12")); }));
    DialogScript::clear();
}

TEST_F(OrdersReturnsTest, FailedLoadsShowWhyAndTryAgain)
{
    // The queued failure serves the first request, and the reply set below serves the later ones.
    // The dispatch is prepared the same way, so the order and its dispatch fail one after the
    // other.
    server.queueReply("po_detail", Reply::json(Json{{"success", 102}}));
    server.setReply("po_detail", Reply::json(detailOf("yes")));
    server.queueReply("po_dispatch_data", Reply::json(Json{{"success", 101}}));
    server.setReply("po_dispatch_data", Reply::json(dispatch()));
    opened.emplace(nav->pushNamed(QStringLiteral("PODetail"), RouteMap{{"orderId", QString("9001")},
                                                                        {"action", QString("accept")}}));
    auto *d = waitTop<PODetailScreen>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loadsFinished() >= 1; }));
    ASSERT_TRUE(child(d, "loadFailed")->isVisible()) << "no endless spinner";
    tap(child(d, "retryBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loadsFinished() >= 2 && !d->isBusy(); }));
    // The retry brought the order but its dispatch failed in turn. The two failures are shown
    // apart, each with its own retry button.
    EXPECT_TRUE(d->dispatchFailed());
    EXPECT_NE(child(d, "dispatchFailed"), nullptr);
    EXPECT_FALSE(child(d, "acceptBtn")->isEnabled()) << "no acceptance without the dispatched lines";
    // Calls the sending method past the disabled button: the method itself must refuse when the
    // dispatched lines are missing.
    d->sendData();
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requestsTo("accept_po_items").empty());
    // Loads the missing dispatch; the button is enabled again once its two lines are there.
    tap(child(d, "retryDispatch"));
    ASSERT_TRUE(testenv::waitUntil([&] { return d->lines().size() == 2 && !d->isBusy(); }));
    EXPECT_TRUE(child(d, "acceptBtn")->isEnabled());
}

// --- item stock list -----------------------------------------------------------------------

TEST_F(OrdersReturnsTest, TheItemStockListRetriesWithoutNetwork)
{
    // The first load gets this answer, for which the screen shows its no-internet dialog; the
    // retry gets the items.
    server.queueReply("get_inventory_item", Reply::json(Json{{"success", 101}}));
    server.setReply("get_inventory_item", Reply::json(Json::parse(
        R"([{"stock_item_id":"41","stock_item_name":"Rice","actual_stock":"12.5","purchased_unit_name":"kg"},
            {"stock_item_id":"42","stock_item_name":"Salt","actual_stock":"4"}])")));
    opened.emplace(nav->pushNamed(QStringLiteral("ItemStock")));
    auto *s = waitTop<ItemStockScreen>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return s->loadsFinished() >= 1; }));
    // The dialog is looked for inside the screen, as it is shown there as a child widget and not
    // as a page on top.
    auto *retry = s->findChild<NoInternetDialog *>();
    ASSERT_TRUE(retry && retry->isVisible());
    tap(retry->findChild<QPushButton *>());
    ASSERT_TRUE(testenv::waitUntil([&] { return s->loadsFinished() >= 2; }));
    // The unit follows the stock when the reply has one. Salt comes without a unit and shows the
    // bare number.
    EXPECT_EQ(child<InventoryDataTile>(s, "stock0")->value(), "12.5 kg");
    EXPECT_EQ(child<InventoryDataTile>(s, "stock1")->value(), "4");
    server.setReply("get_inventory_item", Reply::json(Json::array()));
    // Reloads directly. An empty list is a valid answer, so the screen shows its empty state and
    // not the retry dialog.
    s->getData();
    ASSERT_TRUE(testenv::waitUntil([&] { return s->loadsFinished() >= 3; }));
    EXPECT_NE(child(s, "noData"), nullptr);
}

// --- the cashier's stock and price dialog -------------------------------------------------

TEST_F(OrdersReturnsTest, TheCashierChangesThePriceAndOnlyTheSentColumnsChange)
{
    // With both rights granted the dialog offers a chip for each, and it opens on the price.
    KeyConst::saveString("cashier_price_update_status", QStringLiteral("enable"));
    KeyConst::saveString("cashier_stock_add_status", QStringLiteral("enable"));
    KeyConst::saveString("waiterid", QStringLiteral("3"));
    DBDishes::addDishes(Json::array({dish(5, "Basmati Rice", Json{{"barcode_no", "8900000000050"},
                                                                  {"hsn_no", "1006"}})}));
    // The server answers with part of the item only.
    server.setReply("cashier_action",
                    Reply::json(Json{{"success", 1}, {"item_data", {{"dishid", "5"}, {"price", "110"},
                                                                   {"price_without_tax", "104.76"}}}}));
    // The tile is built without the barcode and the HSN number that the stored row has, so a
    // barcode found in the table afterwards can only have been kept there.
    DishPojo tile = DishPojo::fromJson(dish(5, "Basmati Rice"));
    QVariantMap args;
    args.insert(QStringLiteral("item"), QVariant::fromValue(tile));
    dialog.emplace(billingdlg::open(nav->topPage(), QStringLiteral("ShowStockDialog"), args));
    auto *d = waitForDialog<ShowStockDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode(), "price_update");
    EXPECT_EQ(d->stockText(), "12");
    EXPECT_NE(child(d, "stockBox"), nullptr);
    // No tax entry reads as "0"? No: the first entry is "tax_amount" "0" only when sent; none here.
    EXPECT_EQ(child<TrevkoTextField>(d, "priceField")->text(), "100");
    // Changing over to the stock and back replaces the input field, so the price field is looked
    // up anew afterwards and not held across the change.
    tap(child(d, "chipStock"));
    ASSERT_TRUE(testenv::waitUntil([&] { return child(d, "stockField") != nullptr; }));
    tap(child(d, "chipPrice"));
    ASSERT_TRUE(testenv::waitUntil([&] { return child(d, "priceField") != nullptr; }));
    auto *price = child<TrevkoTextField>(d, "priceField");
    // The field comes filled with the current price; it is emptied so that the typed digits do not
    // join the old ones.
    price->setText(QString());
    type(d, "priceField", "110");
    tap(child(d, "updateBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return dialog->isReady(); }));
    const DialogResult r = testenv::run(std::move(*dialog));
    dialog.reset();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->toString(), "updated");
    const auto req = server.requestsTo("cashier_action").back();
    // A price change sends the price alone, with no stock field beside it.
    EXPECT_EQ(req.formKeys(),
              (std::vector<QString>{"restaurant_id", "rest_unique_id", "user_id", "action", "item_id", "price"}));
    EXPECT_EQ(req.field("action"), "price_update");
    EXPECT_EQ(req.field("item_id"), "5");
    EXPECT_EQ(req.field("price"), "110");
    EXPECT_EQ(req.field("user_id"), "3");
    const std::optional<RowMap> row = DBDishes::getItemById(QStringLiteral("5"));
    ASSERT_TRUE(row.has_value());
    // The column names are spelled as the table has them, odd as some look; a corrected spelling
    // would not find the column.
    EXPECT_EQ(rec::colText(*row, "price"), "110");
    EXPECT_EQ(rec::colText(*row, "pricewithouttax"), "104.76");
    EXPECT_EQ(rec::colText(*row, "dishnmae"), "Basmati Rice") << "columns the reply lacks are kept";
    EXPECT_EQ(rec::colText(*row, "barcode_no"), "8900000000050");
    EXPECT_EQ(rec::colText(*row, "currrentstock"), "12");
}

// The server took the change but the item table refuses the write: the
// cashier is told, nothing is sent again, and the row can be written again.
TEST_F(OrdersReturnsTest, ARowTheTillCannotWriteIsSaidAndWrittenAgain)
{
    KeyConst::saveString("cashier_price_update_status", QStringLiteral("enable"));
    DBDishes::addDishes(Json::array({dish(5, "Basmati Rice")}));
    server.setReply("cashier_action",
                    Reply::json(Json{{"success", 1}, {"item_data", {{"dishid", "5"}, {"price", "110"},
                                                                   {"price_without_tax", "104.76"}}}}));
    SQLite::Database &db = DBCuisine::db().database();
    // A temporary trigger belongs to this database connection and leaves the schema on disk alone.
    // It aborts updates only, so the item had to be added before it, and reading the row still
    // works.
    db.exec("CREATE TEMP TRIGGER refuse_item_write BEFORE UPDATE ON tblDishItemNew "
            "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END");
    // Drops the trigger when the test ends, also when an ASSERT leaves early, so later tests can
    // write again. IF EXISTS is needed because the test drops it itself on the normal path.
    struct Lift {
        SQLite::Database &db;
        ~Lift() { db.exec("DROP TRIGGER IF EXISTS refuse_item_write"); }
    } lift{db};
    // Counts the toast, since the same text has to appear once for each refused attempt.
    auto saidNotStored = [&] {
        const auto all = feedback.toasts();
        return std::count(all.begin(), all.end(), tr("item_not_stored_locally"));
    };
    DishPojo tile = DishPojo::fromJson(dish(5, "Basmati Rice"));
    QVariantMap args;
    args.insert(QStringLiteral("item"), QVariant::fromValue(tile));
    dialog.emplace(billingdlg::open(nav->topPage(), QStringLiteral("ShowStockDialog"), args));
    auto *d = waitForDialog<ShowStockDialog>();
    ASSERT_NE(d, nullptr);
    child<TrevkoTextField>(d, "priceField")->setText(QString());
    type(d, "priceField", "110");
    tap(child(d, "updateBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return saidNotStored() == 1; }));
    EXPECT_FALSE(dialog->isReady()) << "not closed as updated";
    EXPECT_NE(child(d, "notStoredNote"), nullptr);
    EXPECT_EQ(child(d, "priceField"), nullptr) << "no second change while the first is not stored";
    // The table still has the old price, although the server already holds 110.
    EXPECT_EQ(rec::colText(*DBDishes::getItemById(QStringLiteral("5")), "price"), "105");

    // Still refused: said again, the dialog stays.
    tap(child(d, "storeAgainBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return saidNotStored() == 2; }));
    EXPECT_FALSE(dialog->isReady());

    db.exec("DROP TRIGGER refuse_item_write");
    // Now the write goes through. It uses the values the server sent earlier, so no second request
    // is needed, as the count below shows.
    tap(child(d, "storeAgainBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return dialog->isReady(); }));
    const DialogResult r = testenv::run(std::move(*dialog));
    dialog.reset();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->toString(), "updated");
    EXPECT_EQ(server.requestsTo("cashier_action").size(), 1u) << "the change went to the server once";
    const std::optional<RowMap> row = DBDishes::getItemById(QStringLiteral("5"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(rec::colText(*row, "price"), "110");
    EXPECT_EQ(rec::colText(*row, "pricewithouttax"), "104.76");
}

TEST_F(OrdersReturnsTest, WithALineInTheCartNothingChangesAndAMissingConversionIsSaid)
{
    // Both rights are granted, so the missing chips and fields below can only come from the line
    // in the cart.
    KeyConst::saveString("cashier_price_update_status", QStringLiteral("enable"));
    KeyConst::saveString("cashier_stock_add_status", QStringLiteral("enable"));
    // Bought by the kilogram but used by the gram, with no conversion between the two stored. The
    // stock is 2500.
    DBDishes::addDishes(Json::array({dish(6, "Tomato", Json{{"sold_by", "weight"}, {"purchased_unit_id", "2"},
                                                           {"purchased_unit_name", "KILOGRAM"},
                                                           {"used_unit_id", "3"}, {"used_unit_name", "GRAM"},
                                                           {"in_stock", "2500"}})}));
    // A single default line is enough: it does not name the tomato, so any line in the cart blocks
    // the change.
    AppConst::dishorederlist = {DishOrderPojo{}};
    DishPojo tile = DishPojo::fromMap(*DBDishes::getItemById(QStringLiteral("6")));
    QVariantMap args;
    args.insert(QStringLiteral("item"), QVariant::fromValue(tile));
    dialog.emplace(billingdlg::open(nav->topPage(), QStringLiteral("ShowStockDialog"), args));
    auto *d = waitForDialog<ShowStockDialog>();
    // The cart is a global shared by all tests. It is emptied before the first ASSERT, so a
    // failure here does not leave a line behind for the tests that follow.
    AppConst::dishorederlist = {};
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->mode(), "");
    EXPECT_EQ(child(d, "chips"), nullptr);
    EXPECT_EQ(child(d, "priceField"), nullptr);
    // No stored conversion of kg to g: counted one to one, and said so.
    EXPECT_EQ(d->stockText(), "2500.0 KILOGRAM");
    // With a factor of 1000 the stock would read as 2.5 kilograms. Without one, 2500 is shown
    // unconverted under the purchase unit, which is why the note beside it matters.
    EXPECT_TRUE(d->conversionMissing());
    EXPECT_NE(child(d, "conversionNote"), nullptr);
    // Nothing can be changed here, so the test closes the dialog from outside, without a result.
    DialogHost::of(d)->closeWith(std::nullopt);
    dialog.reset();
}

} // namespace
