// The order screens that only read the server: cancelled kitchen orders,
// the free-of-charge list and detail, a customer's order history; and the
// refund-mode chips of the sale return.

#include "delivery_fixture.h"

#include "screens/orders/cancel_kot_screen.h"
#include "screens/orders/customer_order_list_screen.h"
#include "screens/orders/delivery_list_screen.h"
#include "screens/orders/foc_order_detail_screen.h"
#include "screens/orders/foc_order_list.h"
#include "screens/orders/refund_mode_chips.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_date_picker.h"
#include "ui/order_items_ui.h"
#include "ui/common/routegenerator.h"
#include "support/text_contrast.h"

#include <QDir>

#include <QLabel>
#include <QPushButton>

using namespace dofix;

namespace {

// Adds to DeliveryTest a way to put one screen at a time into the shared window. Each test scripts
// the server's replies first, then shows the screen, because the screens send their opening read
// without being asked.
class ServerScreensTest : public DeliveryTest {
protected:
    // setParent hides a widget, so show() has to come after it. The size is copied once from the
    // window, so a test that resizes the window must resize the screen too. A second call in the
    // same test deletes the screen before it, and pointers to that one must not be used again.
    template <typename T, typename... A>
    T *show(A &&...args)
    {
        auto *w = new T(std::forward<A>(args)...);
        w->setParent(&window);
        w->resize(window.size());
        w->show();
        owned.reset(w);
        return w;
    }
    QString text(QWidget *root, const char *name)
    {
        auto *l = find<QLabel>(root, QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<none>");
    }
    // The widget has both a parent and this owner. As a member of the derived class it is
    // destroyed before the base class's members, and a widget deleted on its own leaves its
    // parent's child list, so it is not deleted twice.
    std::unique_ptr<QWidget> owned;
};

} // namespace

// Walks one screen through its first read, a date change, repeated searches, the two error
// replies, an empty list and the portrait layout. The steps build on each other: the request
// counts and the rows kept on screen come from the steps before.
TEST_F(ServerScreensTest, CancelledKitchenOrders)
{
    // This reply stays in force until it is set again, so the opening read and both later searches
    // get the same two lines.
    server.setReply("cancelled_kot_list",
                    Reply::json(J(R"([{"quantity":"2","dish_name":"Masala Chai","order_no":"DM-4811"},
                                      {"quantity":"1","dish_name":"Breakfast Combo","order_no":"DM-4815"}])")));
    auto *s = show<CancelKOTScreen>();
    ASSERT_TRUE(testenv::waitUntil([&] { return s->replyState().has_value(); }));
    // With no date chosen, both ends of the range are 14 December, the same day the picker later
    // reports as its last.
    EXPECT_EQ(lastForm("cancelled_kot_list"), (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"},
                                                      {"start_date", "2026-12-14"}, {"end_date", "2026-12-14"}}));
    // The labels are waited for separately, since having a reply state does not by itself promise
    // that the rows are built.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->findChildren<QLabel *>("kotItem").size() == 2; }));
    EXPECT_EQ(s->findChildren<QLabel *>("kotItem")[0]->text(), "2 X Masala Chai");
    EXPECT_EQ(s->findChildren<QLabel *>("kotOrderNo")[1]->text(), "DM-4815");
    EXPECT_EQ(s->findChild<QWidget *>("searchLink") != nullptr, true); // landscape: the link in the bar
    shot(&window, "cancelled_kot");

    // A date change alone sends nothing; the picker offers no day after today.
    QDate last;
    // The script answers in place of a user and reads the limit from the live picker. It returns
    // 20 December although the last day is the 14th, which gives the test a start after the end.
    // The static cast relies on the dialog name matching the class.
    DialogScript::pushFn("TrevkoDatePicker", [&last](QWidget *w) {
        last = static_cast<TrevkoDatePicker *>(w)->lastDate();
        return DialogResult(QVariant(QDate(2026, 12, 20)));
    });
    // The chosen date is checked straight afterwards without a wait, so run() must not return
    // before the selection has finished.
    testenv::run(s->_selectDate("start"));
    EXPECT_EQ(last, QDate(2026, 12, 14));
    EXPECT_EQ(s->startDate(), QDate(2026, 12, 20));
    EXPECT_EQ(count("cancelled_kot_list"), 1);
    // Searching twice: each line shows once; the start after the end goes as chosen.
    click(s, "searchLink");
    // The count only shows that the request reached the server. Asking for the reply state as well
    // lets the next click start from a settled screen.
    ASSERT_TRUE(testenv::waitUntil([&] { return count("cancelled_kot_list") == 2 && s->replyState(); }));
    click(s, "searchLink");
    ASSERT_TRUE(testenv::waitUntil([&] { return count("cancelled_kot_list") == 3 && s->replyState(); }));
    EXPECT_EQ(server.requestsTo("cancelled_kot_list")[2].field("start_date"), "2026-12-20");
    // Three reads of two lines each would leave six labels if rows were appended, so two labels
    // show that each answer replaces the last.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->findChildren<QLabel *>("kotItem").size() == 2; }));

    // No network: the panel with the rows kept; a failure keeps them too; an empty list clears them.
    server.setReply("cancelled_kot_list", Reply::json({{"success", 101}}));
    s->search();
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(s, "NoInternetDialog") != nullptr; }));
    EXPECT_EQ(s->findChildren<QLabel *>("kotItem").size(), 2);
    server.setReply("cancelled_kot_list", Reply::json({{"success", 102}}));
    s->search();
    // Two rows were on screen before this search as well, so the count below proves nothing until
    // the reply has arrived and the progress indicator is gone.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->replyState() && find<QWidget>(s, "progress") == nullptr; }));
    EXPECT_EQ(s->findChildren<QLabel *>("kotItem").size(), 2);
    server.setReply("cancelled_kot_list", Reply::json(Json::array()));
    s->search();
    ASSERT_TRUE(testenv::waitUntil([&] { return s->replyState() && s->rows().empty(); }));
    // The container itself is gone, not just emptied.
    EXPECT_EQ(find<QWidget>(s, "kotRows"), nullptr);

    // 700 by 1000 is taller than wide, which switches the screen to portrait: the link in the bar
    // gives way to a search button.
    window.resize(700, 1000);
    s->resize(window.size());
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(s, "searchButton") != nullptr; }));
    EXPECT_EQ(find<QWidget>(s, "searchLink"), nullptr);
}

// The opening read of today is slow; a search for 1-14 Dec sent meanwhile
// answers first. Today's answer, landing last, does not replace its rows.
TEST_F(ServerScreensTest, ALateOpeningReadDoesNotReplaceASearchsRows)
{
    // The queued reply is used up by the first request, and the later ones fall through to the set
    // reply. That gives the opening read a stalled answer and the search an immediate one.
    server.queueReply("cancelled_kot_list", Reply::stalled());
    server.setReply("cancelled_kot_list", Reply::json(J(R"([{"quantity":"3","dish_name":"Week Samosa","order_no":"DM-2"}])")));
    auto *s = show<CancelKOTScreen>();
    // The opening read must have reached the server before the search is sent, or the search could
    // take the stalled reply.
    ASSERT_TRUE(testenv::waitUntil([&] { return count("cancelled_kot_list") == 1; }));
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2026, 12, 1)));
    testenv::run(s->_selectDate("start"));
    s->search();
    ASSERT_TRUE(testenv::waitUntil([&] {
        const auto items = s->findChildren<QLabel *>("kotItem");
        return items.size() == 1 && items[0]->text() == "3 X Week Samosa";
    }));
    EXPECT_EQ(server.requestsTo("cancelled_kot_list")[1].field("start_date"), "2026-12-01");
    ASSERT_TRUE(server.release(firstRequestTo(server, "cancelled_kot_list"),
                               Reply::json(J(R"([{"quantity":"1","dish_name":"Today Tea","order_no":"DM-1"}])"))));
    // The expected result is that nothing changes, so there is no condition to wait for. The test
    // lets the network go idle and then runs pending events, giving the late answer every chance
    // to do damage before the rows are checked.
    ASSERT_TRUE(testenv::waitUntil(networkIdle));
    QCoreApplication::processEvents();
    const auto items = s->findChildren<QLabel *>("kotItem");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "3 X Week Samosa");
    EXPECT_EQ(s->startDate(), QDate(2026, 12, 1));
}

// The free-of-charge list read again while its opening read is out: the
// opening read's answer, landing last, is not shown.
TEST_F(ServerScreensTest, AReloadOvertakesTheFreeOfChargeListsOpeningRead)
{
    server.queueReply("foc_order_list", Reply::stalled());
    server.setReply("foc_order_list", Reply::json(J(R"([{"order_id":"2","order_no":"FOC-NEW","start_time":"2026-12-14 09:00:00","total_amt":"10","status":"3"}])")));
    auto *s = show<FOCOrderList>();
    ASSERT_TRUE(testenv::waitUntil([&] { return count("foc_order_list") == 1; }));
    // Sent only after the opening read has arrived and taken the stalled reply, so this second
    // read gets the FOC-NEW answer at once.
    s->reload();
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(s, "foc_2") != nullptr; }));
    ASSERT_TRUE(server.release(firstRequestTo(server, "foc_order_list"),
                               Reply::json(J(R"([{"order_id":"1","order_no":"FOC-OLD","start_time":"2026-12-14 08:00:00","total_amt":"20","status":"3"}])"))));
    ASSERT_TRUE(testenv::waitUntil(networkIdle));
    QCoreApplication::processEvents();
    // Both checks are needed: the newer row must still be there, and the late one must not have
    // been added beside it.
    EXPECT_NE(find<QWidget>(s, "foc_2"), nullptr);
    EXPECT_EQ(find<QWidget>(s, "foc_1"), nullptr);
}

TEST_F(ServerScreensTest, FreeOfChargeList)
{
    // Holding back the first answer keeps the loading text on screen long enough to be read. The
    // wait for exactly one request makes index 0 in the release below the list read.
    server.queueReply("foc_order_list", Reply::stalled());
    auto *s = show<FOCOrderList>();
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(text(s, "loadingText"), tr("loading_data") + "...");
    ASSERT_TRUE(server.release(0, Reply::json(Json::array())));
    ASSERT_TRUE(testenv::waitUntil([&] { return text(s, "noData") == tr("txt_no_data"); }));

    server.setReply("foc_order_list", Reply::json(J(R"([
        {"order_id":"7001","order_no":"DM-F-7001","start_time":"2026-12-14 09:00:00","total_amt":"120","status":"3","foc_order_status":"Approved"},
        {"order_id":"7002","order_no":"DM-F-7002","start_time":"2026-12-14 08:00:00","total_amt":"45","status":"4","foc_order_status":"Cancelled"}])")));
    server.setReply("foc_order_details", Reply::json(J(R"({"order_details":[{"dishname":"Chai","quantity":"2","price":"40"}],
        "status":"3","amount":"38","grand_total":"40"})")));
    click(s, "sync");
    ASSERT_TRUE(testenv::waitUntil([&] { return s->rows().size() == 2 && find<QWidget>(s, "foc_7002"); }));
    EXPECT_FALSE(find<QWidget>(s, "foc_7001")->property("cancelled").toBool());
    EXPECT_TRUE(find<QWidget>(s, "foc_7002")->property("cancelled").toBool());
    // Amounts are shown with two decimals: "120" from the server becomes "120.00".
    EXPECT_EQ(find<QWidget>(s, "foc_7001")->findChild<QLabel *>("amount")->text(), "120.00");
    EXPECT_EQ(find<QWidget>(s, "foc_7002")->findChild<QLabel *>("focStatus")->text(), "Cancelled");

    // Landscape: a tap shows the detail in the pane; the same row again fetches it anew.
    tap(find<QWidget>(s, "foc_7001"));
    // The summary is looked up below the list screen itself, which shows that the detail opened in
    // the pane and not as a page of its own.
    ASSERT_TRUE(testenv::waitUntil([&] { return count("foc_order_details") == 1 && find<QWidget>(s, "summary"); }));
    EXPECT_EQ(lastForm("foc_order_details"), (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"order_id", "7001"}}));
    tap(find<QWidget>(s, "foc_7001"));
    ASSERT_TRUE(testenv::waitUntil([&] { return count("foc_order_details") == 2; }));
    shot(&window, "foc_list_with_detail");

    server.setReply("foc_order_list", Reply::json({{"success", 102}}));
    s->reload();
    ASSERT_TRUE(testenv::waitUntil([&] { return text(s, "errorText") == tr("api_catch_error_msg"); }));
    server.setReply("foc_order_list", Reply::json({{"success", 101}}));
    s->reload();
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(s, "NoInternetDialog") != nullptr; }));
    // The reply is changed while the no-network panel is still up, because the retry goes through
    // that panel's own button. A refusal then shows the general no-data text, not the server's
    // "Not allowed".
    server.setReply("foc_order_list", Reply::json({{"success", 0}, {"message", "Not allowed"}}));
    click(find<QWidget>(s, "NoInternetDialog"), "tryAgain");
    ASSERT_TRUE(testenv::waitUntil([&] { return text(s, "noData") == tr("txt_no_data"); }));
}

TEST_F(ServerScreensTest, FreeOfChargeDetail)
{
    // The taxes come as a JSON array, but the extra charges come as a string that holds JSON and
    // has to be parsed a second time. Both must end up as rows of the summary.
    server.setReply("foc_order_details", Reply::json(J(R"({"status":"4","amount":"900","total_amt":"950",
        "order_details":[{"dishname":"Chai","quantity":"2","price":"40","status":"2"}],
        "taxes_data":[{"tax_name":"GST","tax_per":"5","tax_value":"45"}],
        "extra_charges":"[{\"payment_mode_name\":\"Card\",\"charges_per\":\"2\",\"charges_value\":\"18\"}]",
        "discount":"0","offer_name":"","grand_total":"963"})")));
    auto *s = show<FOCOrderDetailScreen>(QStringLiteral("7002"));
    ASSERT_TRUE(testenv::waitUntil([&] { return find<QWidget>(s, "summary") != nullptr; }));
    QStringList rows;
    // Each row is flattened to "label=value", so a single comparison covers the texts, their order
    // and the absence of further rows.
    for (QWidget *r : find<QWidget>(s, "summary")->findChildren<QWidget *>("calRow")) {
        QStringList parts;
        for (QLabel *l : r->findChildren<QLabel *>()) parts << l->text();
        rows << parts.join('=');
    }
    // The subtotal is taken from amount (900), not from total_amt (950), and 900 + 45 + 18 gives
    // the grand total of 963. A discount of "0" and an empty offer name add no row.
    EXPECT_EQ(rows, (QStringList{tr("txt_subtotal") + "=Rs 900.00", "GST(5%)=Rs 45.00", "Card(2%)=Rs 18.00",
                                 tr("txt_grand_total") + "=Rs 963.00"}));
    auto *lines = find<OrderItemsUI>(s, "orderLines");
    ASSERT_NE(lines, nullptr);
    // An order line with status 2 counts as void.
    EXPECT_TRUE(lines->view(OrderDetailPojo::fromJson(J(R"({"dishname":"Chai","status":"2"})"))).isVoid);
    EXPECT_EQ(find<QWidget>(s, "appBar"), nullptr); // landscape: no app bar

    server.setReply("foc_order_details", Reply::json({{"success", 0}, {"message", "No such order"}}));
    testenv::run(s->getData());
    EXPECT_EQ(text(s, "noData"), tr("txt_no_data"));
}

TEST_F(ServerScreensTest, CustomerOrderHistory)
{
    // The four orders cover one part payment, two part payments, a plain cash order and a
    // cancelled order with an empty payment mode. The part payments arrive as JSON inside a
    // string.
    server.setReply("customer_order_history", Reply::json(J(R"([
        {"order_id":"1","order_no":"DM-1","order_time":"2026-12-11 10:00:00","grand_total":"500","status":"1",
         "pay_mode":"-2","payment_mode":"Part payment","part_payment_flag":"yes","part_payment_amt":"[{\"amount\":\"200\"}]"},
        {"order_id":"2","order_no":"DM-2","order_time":"2026-12-10 10:00:00","grand_total":"500","status":"1",
         "pay_mode":"-2","part_payment_flag":"yes","part_payment_amt":"[{\"amount\":\"200\"},{\"amount\":\"100\"}]"},
        {"order_id":"3","order_no":"DM-3","order_time":"2026-12-09 10:00:00","grand_total":"1240","status":"3",
         "pay_mode":"1","payment_mode":"cash"},
        {"order_id":"4","order_no":"DM-4","order_time":"2026-12-08 10:00:00","grand_total":"310","status":"4",
         "pay_mode":"2","payment_mode":""}])")));
    auto *s = show<CustomerOrderListScreen>(QStringLiteral("1"), QStringLiteral("Ravi Kumar"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->rows().size() == 4 && find<QWidget>(s, "custOrder_4"); }));
    EXPECT_EQ(lastForm("customer_order_history"),
              (Fields{{"restaurant_id", "204"}, {"rest_unique_id", "U204"}, {"cust_id", "1"}}));
    EXPECT_EQ(text(find<QWidget>(s, "appBar"), "title"), tr("txt_order_for") + " Ravi Kumar");
    // The row must exist, since it is dereferenced at once; only the due line inside it may be
    // missing.
    auto due = [&](const char *id) {
        auto *l = find<QWidget>(s, QStringLiteral("custOrder_") + id)->findChild<QLabel *>("dueLine");
        return l ? l->text() : QStringLiteral("<none>");
    };
    // 500 less the one payment of 200 leaves 300. For the next order, 500 less 200 and 100 leaves
    // 200.
    EXPECT_EQ(due("1"), tr("amount_due") + " 300.00");
    EXPECT_EQ(due("2"), tr("amount_due") + " 200.00"); // every payment counts
    EXPECT_EQ(due("3"), "<none>");
    // The payment mode goes on a second line in capitals. The order after it has an empty mode and
    // shows the amount alone, with no line break.
    EXPECT_EQ(find<QWidget>(s, "custOrder_3")->findChild<QLabel *>("amount")->text(), "1240.00\nCASH");
    EXPECT_EQ(find<QWidget>(s, "custOrder_4")->findChild<QLabel *>("amount")->text(), "310.00");
    EXPECT_TRUE(find<QWidget>(s, "custOrder_4")->property("cancelled").toBool());
    shot(&window, "customer_order_history");

    // Landscape: the pane holds the server order detail, which reloads the history after an action.
    RouteCallback refresh;
    QString shownId;
    // The pane builder is static, so it outlives this screen, and it captures the test's local
    // variables by reference. It therefore has to be cleared again before those variables go out
    // of scope.
    CustomerOrderListScreen::setDetailPane([&](QString id, RouteCallback r) -> QWidget * {
        shownId = id;
        refresh = r;
        return new QLabel(QStringLiteral("detail of ") + id);
    });
    tap(find<QWidget>(s, "custOrder_2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return shownId == "2"; }));
    // Calling the stored callback plays the part of an action finished in the detail; the second
    // history request shows that it reaches the list.
    refresh();
    ASSERT_TRUE(testenv::waitUntil([&] { return count("customer_order_history") == 2; }));
    CustomerOrderListScreen::setDetailPane({});

    // An empty history shows an empty list; no network shows the panel.
    server.setReply("customer_order_history", Reply::json(Json::array()));
    testenv::run(s->getData());
    EXPECT_EQ(find<QWidget>(s, "custOrder_1"), nullptr);
    // Unlike the free-of-charge list, an empty history shows no no-data label.
    EXPECT_EQ(find<QWidget>(s, "noData"), nullptr);
    server.setReply("customer_order_history", Reply::json({{"success", 101}}));
    testenv::run(s->getData());
    EXPECT_NE(find<QWidget>(s, "NoInternetDialog"), nullptr);
}

// The chips act as a single choice: selecting one releases the other, and the callback hears only
// of real changes.
TEST_F(ServerScreensTest, RefundModeChips)
{
    QStringList changes;
    auto *chips = show<RefundModeChips>(QStringLiteral("cash"), [&changes](QString m) { changes << m; });
    auto checked = [&](const char *name) { return find<QPushButton>(chips, QString::fromLatin1(name))->isChecked(); };
    EXPECT_EQ(chips->mode(), "cash");
    EXPECT_TRUE(checked("mode_cash"));
    EXPECT_EQ(find<QPushButton>(chips, "mode_cash")->text(), "Cash refund");
    EXPECT_EQ(find<QPushButton>(chips, "mode_store_credit")->text(), "Store credit");
    tap(find<QPushButton>(chips, "mode_replace"));
    EXPECT_EQ(chips->mode(), "replace");
    EXPECT_TRUE(checked("mode_replace"));
    EXPECT_FALSE(checked("mode_cash"));
    // Tapping the selected chip keeps it selected.
    tap(find<QPushButton>(chips, "mode_replace"));
    EXPECT_EQ(chips->mode(), "replace");
    EXPECT_TRUE(checked("mode_replace"));
    // One entry after two taps: neither the starting mode nor the second tap on the selected chip
    // is reported.
    EXPECT_EQ(changes, QStringList{"replace"});
    // The three share the row equally.
    const int w = find<QPushButton>(chips, "mode_cash")->width();
    // The tolerance of 2 pixels allows for a row width that does not divide evenly by three.
    EXPECT_NEAR(find<QPushButton>(chips, "mode_replace")->width(), w, 2);
}

// The route table builds these screens with what their routes carry.
TEST_F(ServerScreensTest, RoutesBuildTheScreens)
{
    // The screens read the server as soon as they are built, so every endpoint gets an empty list
    // as its answer.
    server.setDefaultReply(Reply::json(Json::array()));
    auto page = RouteGenerator::generateRoute({QStringLiteral("CustomerOrderList"),
                                               RouteMap{{"custId", QString("5")}, {"custName", QString("Meera")}}});
    ASSERT_NE(qobject_cast<CustomerOrderListScreen *>(page.get()), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return count("customer_order_history") == 1; }));
    // The id is the last field of the form, after the two restaurant fields, so back() shows that
    // the route's argument reached the request.
    EXPECT_EQ(lastForm("customer_order_history").back(), (std::pair<QString, QString>("cust_id", "5")));
    EXPECT_EQ(find<QLabel>(find<QWidget>(page.get(), "appBar"), "title")->text(), tr("txt_order_for") + " Meera");

    // Assigning the new page destroys the customer history screen. This route takes a plain string
    // as its argument, not a map.
    page = RouteGenerator::generateRoute({QStringLiteral("FOCOrderDetail"), QString("7001")});
    ASSERT_NE(qobject_cast<FOCOrderDetailScreen *>(page.get()), nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return count("foc_order_details") == 1; }));
    EXPECT_EQ(lastForm("foc_order_details").back(), (std::pair<QString, QString>("order_id", "7001")));

    // The temporary page lives until the end of the full expression, so the cast reads a live
    // object and its result is only compared with null. Storing that pointer for later use would
    // leave it dangling.
    EXPECT_NE(qobject_cast<DeliveryListScreen *>(RouteGenerator::generateRoute({QStringLiteral("DeliveryList"), {}}).get()),
              nullptr);
    EXPECT_NE(qobject_cast<FOCOrderList *>(RouteGenerator::generateRoute({QStringLiteral("FOCOrderList"), {}}).get()), nullptr);
    EXPECT_NE(qobject_cast<CancelKOTScreen *>(RouteGenerator::generateRoute({QStringLiteral("CancelKOTs"), {}}).get()), nullptr);
}

TEST_F(ServerScreensTest, CancelledKitchenOrdersReadInTheDarkTheme)
{
    server.setReply("cancelled_kot_list",
                    Reply::json(J(R"([{"quantity":"2","dish_name":"Masala Chai","order_no":"DM-4811"}])")));
    const std::vector<textcontrast::Screen> cases = {
        {"cancelled_kot", [&]() -> QWidget * {
             window.show(); // the reader hides what it has read
             auto *s = show<CancelKOTScreen>();
             // EXPECT is used here because a failing ASSERT expands to a bare return, which does
             // not compile in a lambda that returns a QWidget pointer.
             EXPECT_TRUE(testenv::waitUntil([&] { return s->findChildren<QLabel *>("kotItem").size() == 1; }));
             EXPECT_NE(s->findChild<QWidget *>("searchLink"), nullptr);
             QCoreApplication::processEvents();
             return &window;
         }},
    };
    // Saves a picture of each screen read, named after its case, so a contrast failure can be
    // looked at.
    textcontrast::expectScreensReadInBothThemes(cases, 2, [](QWidget *w, const QString &name) {
        EXPECT_TRUE(w->grab().save(QDir(testenv::outputDir()).filePath(QStringLiteral("read_%1.png").arg(name))));
    });
    // The reader leaves the window hidden, so it is shown again before the test ends.
    window.show();
}
