// The device order screens on the offscreen platform, driven by objectName:
// the outbox list and its detail, the device orders screen, the estimate
// list and the estimate detail.

#include "orders_fixture.h"

#include "database/db_queue.h"
#include "helper/app_const.h"
#include "helper/color_helper.h"
#include "screens/customer/customer_list_screen.h"
#include "screens/home/noticeboard_screen.h"
#include "screens/home/queue_screen.h"
#include "screens/orders/device_order_screen.h"
#include "screens/orders/order_list_screen.h"
#include "screens/orders/estimate_order_detail.h"
#include "screens/orders/estimate_order_list_screen.h"
#include "screens/orders/local_order_detail.h"
#include "screens/orders/local_order_screen.h"
#include "ui/staff/pin_login_dialog.h"
#include "rules/local_orders.h"
#include "ui/common/not_available_screen.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/tap_frame.h"
#include "ui/dialog/sync_choice_dialog.h"
#include "ui/staff/opening_balance_dialog.h"
#include "support/text_contrast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <set>

using namespace ordfix;

namespace {

QString text(QWidget *root, const char *name)
{
    auto *l = root->findChild<QLabel *>(QString::fromLatin1(name));
    return l ? l->text() : QStringLiteral("<none>");
}

bool has(QWidget *root, const char *name) { return root->findChild<QWidget *>(QString::fromLatin1(name)) != nullptr; }

// A widget that doesn't exist counts as not visible, so a false result means hidden or absent; use
// has() to tell the two apart. isVisibleTo(root) looks at the widgets between w and root and
// leaves out whether root itself is on screen.
bool visible(QWidget *root, const char *name)
{
    auto *w = root->findChild<QWidget *>(QString::fromLatin1(name));
    return w && w->isVisibleTo(root);
}

// The named widget wraps the real button, so the click goes to the inner one and its handlers have
// run when this returns. ASSERT_NE leaves just this helper: after a failed lookup the calling test
// goes on, with the failure recorded.
void press(QWidget *root, const char *name)
{
    auto *b = root->findChild<TrevkoFilledButton *>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    b->button()->click();
}

// Sends a real mouse press and release to the row instead of calling a handler, at a fixed point
// near its top left corner. Pages opened by the tap may appear later, so callers wait for them
// with waitUntil.
void tapRow(QWidget *root, const QString &name)
{
    auto *row = root->findChild<TapFrame *>(name);
    ASSERT_NE(row, nullptr) << name.toStdString();
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, 10));
}

// The labels of the rows shown, in order.
std::vector<QString> shownNumbers(QWidget *list)
{
    // Walks the row indexes from 0 until neither row name exists. A hidden row is skipped rather
    // than ending the walk: if a search hides row 0 and leaves rows 1 to 3, the three labels still
    // come back in list order.
    std::vector<QString> out;
    for (int i = 0;; ++i) {
        auto *row = list->findChild<QWidget *>(QStringLiteral("orderRow%1").arg(i));
        // Outbox rows and estimate rows have different object names; trying both lets one helper
        // serve the two lists.
        if (!row) row = list->findChild<QWidget *>(QStringLiteral("estimateRow%1").arg(i));
        if (!row) break;
        if (!row->isVisibleTo(list)) continue;
        out.push_back(row->findChild<QLabel *>(QStringLiteral("rowNumber"))->text());
    }
    return out;
}

// Adds nothing to the fixture; it gives these tests their own suite name. The set-up and tear-down
// of OrdersTest still run around each test.
class OrderScreensTest : public OrdersTest {};

} // namespace

// --- the outbox list ------------------------------------------------------------------

TEST_F(OrderScreensTest, EmptyOutboxShowsTheEmptyState)
{
    auto *s = show(std::make_unique<LocalOrderScreen>());
    // rows() is optional: a value means the read has finished, even if it found nothing. Without
    // this check the empty state could be mistaken for a list that was never read.
    ASSERT_TRUE(s->rows().has_value());
    EXPECT_TRUE(has(s, "emptyState"));
    EXPECT_EQ(text(s, "emptyText"), AppLocalizations::instance().translate("txt_no_data").toUpper());
    EXPECT_FALSE(has(s, "orderSearch"));
    EXPECT_FALSE(has(s, "pendingBanner"));
}

// Rows are stored oldest first and listed newest first, so the last one added, 9, becomes row 0
// and the first, 112, becomes row 3. The four cover an uploaded, a queued and two waiting orders,
// with one cancelled order on either side of the upload.
TEST_F(OrderScreensTest, RowsShowTheirUploadStateAndTheBannerCountsWaitingOnes)
{
    SendOrderPojo cancelledUp = order("112");
    cancelledUp.orderStatus = QStringLiteral("4");
    addRow(cancelledUp, "yes");
    SendOrderPojo cust = order("1205");
    cust.custName = QStringLiteral("Ravi");
    cust.custPhone = QStringLiteral(" 98765 ");
    // This pay mode is what gives row 2 its "rowPartial" mark, checked below.
    cust.payMode = QStringLiteral("-2");
    addRow(cust, "queue");
    SendOrderPojo token = order("77");
    token.displayToken = QStringLiteral("T12");
    addRow(token, "no");
    SendOrderPojo cancelled = order("9");
    cancelled.orderStatus = QStringLiteral("4");
    addRow(cancelled, "no");
    // Saved before the screen is made, so its first read already shows the token. When the setting
    // changes later in the test, getData() is called to apply it.
    KeyConst::saveVal("allow_dt", true);

    auto *s = show(std::make_unique<LocalOrderScreen>(), QSize(700, 1000));
    // Stops the test here if rows are missing, because stateOfRow below dereferences the row and
    // its chip without a null check.
    ASSERT_EQ(s->rows()->size(), 4u);
    EXPECT_EQ(shownNumbers(s), (std::vector<QString>{"#9", "#77 (T12)", "#1205", "#112"}));
    const auto stateOfRow = [&](int i) {
        return s->findChild<QWidget *>(QStringLiteral("orderRow%1").arg(i))->findChild<QLabel *>("statusChip")->text();
    };
    // Upload state comes before order status: status "4" shows as CANCELLED while the row is "no",
    // but the same status on a "yes" row shows as SYNCED.
    EXPECT_EQ(stateOfRow(0), "CANCELLED");
    EXPECT_EQ(stateOfRow(1), "PENDING");
    EXPECT_EQ(stateOfRow(2), "PENDING"); // in "queue"
    EXPECT_EQ(stateOfRow(3), "SYNCED");  // uploaded, though cancelled
    QWidget *row2 = s->findChild<QWidget *>("orderRow2");
    EXPECT_EQ(text(row2, "customerText"), "Ravi  98765"); // name, a blank, the phone; outer blanks trimmed
    EXPECT_TRUE(has(row2, "rowPartial"));
    EXPECT_TRUE(visible(s, "pendingBanner"));
    // The banner counts rows in state "no": 77 and the cancelled 9 make 2. Order 1205 is in
    // "queue" and isn't counted, although its chip also reads PENDING.
    EXPECT_EQ(text(s, "pendingText"), AppLocalizations::instance().translate("pending_count") + ": 2");
    shot(s, "local-order-list-portrait");

    // The search keeps 112, 1205 and the token T12; the clear icon empties it.
    EXPECT_FALSE(visible(s, "clearSearch"));
    // 112 and 1205 match by number and 77 by its token T12; 9 has no "12" anywhere and drops out.
    s->searchController()->setText("12");
    EXPECT_EQ(shownNumbers(s), (std::vector<QString>{"#77 (T12)", "#1205", "#112"}));
    EXPECT_TRUE(visible(s, "clearSearch"));
    s->findChild<QToolButton *>("clearSearch")->click();
    EXPECT_EQ(shownNumbers(s).size(), 4u);

    // Without the display token the number shows alone, the search still finds it.
    KeyConst::saveVal("allow_dt", false);
    // Reads the list again under the changed setting; the pending events are then run so that the
    // rows are in place before the search text is set.
    s->getData();
    QCoreApplication::processEvents();
    s->searchController()->setText("T1");
    EXPECT_EQ(shownNumbers(s), (std::vector<QString>{"#77"}));
}

TEST_F(OrderScreensTest, BannerHiddenWhenNothingWaits)
{
    // Neither state counts as waiting: "yes" is uploaded and "queue" is already in an upload, so
    // the count is 0 and the banner is hidden.
    addRow(order("1"), "yes");
    addRow(order("2"), "queue");
    auto *s = show(std::make_unique<LocalOrderScreen>(), QSize(700, 1000));
    EXPECT_EQ(s->pendingCount(), 0);
    EXPECT_FALSE(visible(s, "pendingBanner"));
}

TEST_F(OrderScreensTest, PortraitTapOpensTheDetailAndTheReturnListsNoRowTwice)
{
    // A page holds 500 rows, so 600 orders need two. Order 600 is the newest and therefore row 0,
    // and it's the single one still waiting.
    for (int i = 1; i <= 600; ++i) addRow(order(QString::number(i)), i == 600 ? "no" : "yes");
    auto *s = show(std::make_unique<LocalOrderScreen>(), QSize(700, 1000));
    ASSERT_EQ(s->pendingCount(), 1);
    // Reads page 2 and appends its 100 rows to the 500 shown. The return from the detail has to
    // keep this depth instead of falling back to page 1.
    s->onLoading();
    ASSERT_EQ(s->page(), 2);
    ASSERT_EQ(s->rows()->size(), 600u);
    tapRow(s, "orderRow0");
    // The tap starts the route without waiting for it, so the test runs events until the detail is
    // the top page.
    ASSERT_TRUE(testenv::waitUntil([&] { return qobject_cast<LocalOrderDetail *>(nav->topPage()) != nullptr; }));
    auto *detail = qobject_cast<LocalOrderDetail *>(nav->topPage());
    EXPECT_EQ(detail->order().orderNo, QStringLiteral("600"));
    EXPECT_TRUE(has(detail, "appBar"));
    // Cancelled in the detail page: the list shows it on return, once.
    press(detail, "refundButton");
    nav->pop();
    // Decodes the order held in the list's first row, so it turns true only once the list has read
    // the changed row again; the chip text is checked separately below.
    const auto cancelledShown = [&] {
        return localOrders::decodeOrder(s->rows()->front().orderdata).orderStatus == QStringLiteral("4");
    };
    ASSERT_TRUE(testenv::waitUntil(cancelledShown));
    EXPECT_EQ(s->rows()->size(), 600u);
    EXPECT_EQ(s->page(), 2);
    // A row count of 600 alone could hide one order listed twice and another lost. A set drops
    // duplicates, so 600 distinct ids rule that out. A row without an id would go in as an empty
    // string.
    std::set<QString> ids;
    for (const LocalOrderPojo &r : *s->rows()) ids.insert(r.id.value_or(QString()));
    EXPECT_EQ(ids.size(), 600u);
    EXPECT_EQ(text(s->findChild<QWidget *>("orderRow0"), "statusChip"), "CANCELLED");
    EXPECT_EQ(s->pendingCount(), 1); // still waiting: it goes up with status 4
}

TEST_F(OrderScreensTest, PullUpIsOfferedUntilAPageComesBackEmpty)
{
    // Exactly one full page. Since 500 rows came back, the screen can't yet know that the list
    // ends there, so pull-up stays on offer until page 2 returns nothing.
    for (int i = 1; i <= 500; ++i) addRow(order(QString::number(i)), "yes");
    auto *s = show(std::make_unique<LocalOrderScreen>(), QSize(700, 1000));
    ASSERT_EQ(s->rows()->size(), 500u);
    ASSERT_NE(s->list(), nullptr);
    EXPECT_TRUE(s->list()->pullUpEnabled());
    s->list()->pullUp();
    EXPECT_EQ(s->page(), 2);
    EXPECT_TRUE(s->noMore());
    EXPECT_EQ(s->rows()->size(), 500u);
    EXPECT_FALSE(s->list()->pullUpEnabled());
    s->list()->pullUp(); // not offered: nothing is read
    EXPECT_EQ(s->page(), 2);

    // A new order and a pull down (the wheel turned up at the top): page 1 again, pull-up back.
    addRow(order("501"), "no");
    // In a Qt scroll area the viewport receives the wheel events, so they are sent there. The
    // positive delta of 120 is one notch upwards. sendEvent delivers at once, which lets the page
    // be checked right after the loop.
    QWidget *viewport = s->list()->viewport();
    for (int i = 0; i < 2; ++i) {
        QWheelEvent up(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &up);
    }
    EXPECT_EQ(s->page(), 1);
    EXPECT_FALSE(s->noMore());
    // The outbox now holds 501 orders, but page 1 is capped at 500: order 501 comes in at the
    // front and the oldest drops off the end.
    ASSERT_EQ(s->rows()->size(), 500u);
    EXPECT_EQ(localOrders::decodeOrder(s->rows()->front().orderdata).orderNo, QStringLiteral("501"));
    EXPECT_TRUE(s->list()->pullUpEnabled());
}

TEST_F(OrderScreensTest, LandscapeTapShowsTheDetailBesideTheListAfresh)
{
    addRow(order("1"), "no");
    addRow(order("2"), "yes");
    // Wider than tall, so the screen takes its landscape layout, with the detail in a pane beside
    // the list instead of on a page of its own.
    auto *s = show(std::make_unique<LocalOrderScreen>(), QSize(1280, 800));
    EXPECT_FALSE(s->isPortrait());
    EXPECT_TRUE(has(s, "detailPane"));
    // Searched from the pane rather than from the screen, so that an empty text belonging to the
    // list can't be picked up instead.
    EXPECT_EQ(text(s->findChild<QWidget *>("detailPane"), "emptyText"), "Select an order to view details");
    // Newest first: order 2 is row 0 and order 1 is row 1.
    tapRow(s, "orderRow1");
    ASSERT_TRUE(testenv::waitUntil([&] { return s->detailPane() != nullptr; }));
    LocalOrderDetail *first = s->detailPane();
    EXPECT_EQ(first->order().orderNo, QStringLiteral("1"));
    EXPECT_FALSE(has(first, "appBar"));
    shot(s, "local-order-list-landscape");

    // The same row again: a new pane, read from the stored row.
    DBOrder::updateStatus(first->row().id.value_or(""));
    // A QPointer turns null when the old pane is deleted. With a raw pointer, a new pane allocated
    // at the same address would look like the old one and the wait would never end.
    const QPointer<LocalOrderDetail> old(first);
    tapRow(s, "orderRow1");
    ASSERT_TRUE(testenv::waitUntil([&] { return s->detailPane() && s->detailPane() != old.data(); }));
    EXPECT_EQ(s->detailPane()->row().issend, QStringLiteral("yes"));
}

// --- the outbox detail --------------------------------------------------------------------

TEST_F(OrderScreensTest, DetailButtonsFollowTheRow)
{
    // One row state and the buttons expected for it. Cancel needs a row in "no" whose status isn't
    // "4"; upload is offered until the row is "yes"; print depends only on the restriction
    // setting.
    struct Case {
        const char *name;
        const char *issend;
        // nullopt is an order stored without any status, which the detail displays as "3", the
        // same as a stored "3".
        std::optional<QString> status;
        bool restrict;
        bool refund, upload, print;
    };
    const std::vector<Case> cases = {
        {"waiting", "no", std::nullopt, false, true, true, true},
        {"waiting, status 3", "no", QStringLiteral("3"), false, true, true, true},
        {"cancelled on the device", "no", QStringLiteral("4"), false, false, true, true},
        {"being uploaded", "queue", std::nullopt, false, false, true, true},
        {"uploaded", "yes", std::nullopt, false, false, false, true},
        {"print restricted", "no", std::nullopt, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written on each pass, false included, so a value left by an earlier case can't decide
        // whether the print button appears.
        KeyConst::saveVal("reprint_bill_restrict", c.restrict);
        SendOrderPojo o = order("D1");
        o.orderStatus = c.status;
        // The cases share the order number D1 but get a row of their own, so the detail is opened
        // by row id and not by number.
        const QString id = addRow(o, QString::fromLatin1(c.issend));
        auto *d = show(std::make_unique<LocalOrderDetail>(DBOrder::getByOrderId(id)), QSize(700, 1000));
        // A missing status falls back to "3"; a stored one is expected unchanged. *c.status is
        // reached only when value_or gave a non-empty string, so the optional holds a value there.
        EXPECT_EQ(d->displayStatus(), c.status.value_or("").isEmpty() ? QStringLiteral("3") : *c.status);
        EXPECT_EQ(has(d, "refundButton"), c.refund);
        EXPECT_EQ(has(d, "uploadButton"), c.upload);
        EXPECT_EQ(has(d, "printButton"), c.print);
    }
}

TEST_F(OrderScreensTest, DetailCancelMarksTheOrderAndRefusesOneThatLeftTheOutbox)
{
    SendOrderPojo o = order("C7");
    o.order = std::vector<Order>{estimateLine("5", "2", "80")};
    const QString id = addRow(o);
    int called = 0;
    // The callback is how the detail tells its owner that the order changed. Counting the calls
    // shows that one cancel reports exactly once.
    auto *d = show(std::make_unique<LocalOrderDetail>(DBOrder::getByOrderId(id), [&] { ++called; }, true),
                   QSize(700, 1000));
    EXPECT_EQ(d->lines().size(), 1u);
    shot(d, "local-order-detail");
    press(d, "refundButton");
    EXPECT_EQ(called, 1);
    EXPECT_EQ(d->displayStatus(), QStringLiteral("4"));
    EXPECT_FALSE(has(d, "refundButton"));
    // Reads the stored JSON instead of the screen, to prove that the cancel was saved. The status
    // is kept as the string "4", not as a number.
    EXPECT_EQ(Json::parse(dataOf(id).toStdString()).value("order_status", ""), "4");

    // Another screen whose row went into an upload meanwhile.
    const QString other = addRow(order("C8"));
    auto *stale = show(std::make_unique<LocalOrderDetail>(DBOrder::getByOrderId(other)), QSize(700, 1000));
    // The open screen still holds the row as "no" and offers cancel, while the stored row is now
    // in "queue". Pressing must check the stored state again, or an order already in an upload
    // would be changed.
    DBOrder::updateStatusqueue(other);
    const QString before = dataOf(other);
    press(stale, "refundButton");
    EXPECT_TRUE(toastShown(AppLocalizations::instance().translate("order_already_upload")));
    // Compares the whole stored order, so a refused cancel that altered another field would fail
    // here too.
    EXPECT_EQ(dataOf(other), before);
    EXPECT_FALSE(has(stale, "refundButton"));
}

TEST_F(OrderScreensTest, DetailUploadAfterTheQuestion)
{
    const QString id = addRow(order("UP1"));
    int called = 0;
    auto *d = show(std::make_unique<LocalOrderDetail>(DBOrder::getByOrderId(id), [&] { ++called; }, true),
                   QSize(700, 1000));

    // "no": nothing is sent.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    // uploadClick() is a coroutine; run() drives it to its end, so the checks after it see the
    // finished result. The dialog answer has to be queued before it starts.
    testenv::run(d->uploadClick());
    EXPECT_TRUE(server.requestsTo("take_away_order_add").empty());

    // Refused by the server: the order waits again.
    server.queueReply("take_away_order_add", Reply::json({{"status", 418}}));
    // The queued reply 418 serves the first request. The next one gets the fixture's standing
    // reply, status 200, which counts as accepted.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    testenv::run(d->uploadClick());
    EXPECT_TRUE(toastShown(AppLocalizations::instance().translate("upload_fail")));
    // A failed upload has to put the row back to "no", otherwise it would stay in "queue" and no
    // longer count as waiting. The owner isn't told, since nothing has changed for it.
    EXPECT_EQ(stateOf(id), "no");
    EXPECT_EQ(called, 0);

    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    testenv::run(d->uploadClick());
    // One request was refused and one accepted; the "no" answer at the start sent none.
    EXPECT_EQ(server.requestsTo("take_away_order_add").size(), 2u);
    EXPECT_TRUE(toastShown(AppLocalizations::instance().translate("upload_success_msg")));
    EXPECT_EQ(called, 1);
    EXPECT_EQ(stateOf(id), "yes");
    // Uploaded: no second upload and no cancel are offered.
    EXPECT_FALSE(has(d, "uploadButton"));
    EXPECT_FALSE(has(d, "refundButton"));
}

// --- the device orders screen ---------------------------------------------------------------

TEST_F(OrderScreensTest, DeviceOrdersDeleteIconAndTabs)
{
    // openRoute() doesn't wait for the route; it hands back the page now on top, whose first read
    // is still to come.
    auto *s = qobject_cast<DeviceOrderScreen *>(openRoute("DeviceOrders"));
    ASSERT_NE(s, nullptr);
    // The opening read runs 10 ms after creation (the test clock moves on its own).
    ASSERT_TRUE(testenv::waitUntil([&] { return has(s, "cloudAction") && s->orderList() && s->orderList()->rows(); }));
    ASSERT_FALSE(clock.requested().empty());
    EXPECT_EQ(clock.requested().front(), std::chrono::milliseconds(10));
    // Nothing is stored yet, so there is nothing to delete. The tabs are missing for another
    // reason: the "type" setting isn't "3" yet.
    EXPECT_FALSE(has(s, "deleteAction"));
    EXPECT_FALSE(has(s, "tabChips"));
    EXPECT_NE(s->orderList(), nullptr);

    addRow(order("1"), "yes");
    KeyConst::saveString("type", QStringLiteral("3"));
    // Reads the row count and the "type" setting again. The one stored order brings the delete
    // icon, and type "3" brings the tabs.
    s->getData();
    EXPECT_TRUE(has(s, "deleteAction"));
    EXPECT_TRUE(has(s, "tabChips"));
    s->orderList()->onRefresh();
    shot(s, "device-orders");
    // The second tab has no outbox list, so orderList() becomes null and the delete icon goes,
    // even though an order is still stored. Code using orderList() has to allow for null on this
    // tab.
    s->findChild<QPushButton *>("offlineChip")->click();
    EXPECT_EQ(s->tab(), QStringLiteral("dinein"));
    EXPECT_FALSE(has(s, "deleteAction"));
    EXPECT_EQ(s->orderList(), nullptr);
}

TEST_F(OrderScreensTest, DeleteIsBlockedWhileAnOrderWaits)
{
    // One waiting order among four is enough to block the deletion, and the toast starts with the
    // number waiting: "1 ".
    addRow(order("1"), "no");
    for (const char *n : {"2", "3", "4"}) addRow(order(n), "yes");
    auto *s = qobject_cast<DeviceOrderScreen *>(openRoute("DeviceOrders"));
    ASSERT_TRUE(testenv::waitUntil([&] { return has(s, "deleteAction"); }));
    testenv::run(s->deleteClick());
    EXPECT_TRUE(toastShown("1 " + AppLocalizations::instance().translate("order_not_upload")));
    // The waiting orders are checked before the password is asked for, so no login dialog may have
    // been opened.
    EXPECT_FALSE(DialogScript::opened().contains("OutletLogin"));
    EXPECT_EQ(DBOrder::getCount(), 4);
}

TEST_F(OrderScreensTest, DeleteRemovesUploadedOrdersAndListsTheKeptOnes)
{
    // Two uploaded orders and one in "queue". A queued order doesn't block the deletion as a
    // waiting one does, but it isn't deleted either: 3 rows minus Y1 and Y2 leaves Q1.
    addRow(order("Y1"), "yes");
    addRow(order("Q1"), "queue");
    addRow(order("Y2"), "yes");
    KeyConst::saveString("restaurant_user_name", QStringLiteral("demo_outlet"));
    auto *s = qobject_cast<DeviceOrderScreen *>(openRoute("DeviceOrders"));
    ASSERT_TRUE(testenv::waitUntil([&] { return has(s, "deleteAction"); }));

    // A wrong password (the dialog closed without success): nothing goes.
    DialogScript::push("OutletLogin", std::nullopt);
    testenv::run(s->deleteClick());
    EXPECT_EQ(DBOrder::getCount(), 3);

    // The real dialog: the password is checked on the server.
    server.setReply("restaurant_login", Reply::json({{"success", 1}}));
    QString kept;
    // The question and the closing alert are scripted before the delete starts, because they open
    // from inside the coroutine. The function receives the alert's content, and the label texts
    // are collected to see which orders it names.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    DialogScript::pushFn("TrevkoSimpleAlert", [&](QWidget *content) -> DialogResult {
        for (QLabel *l : content->findChildren<QLabel *>()) kept += l->text() + "|";
        return std::nullopt;
    });
    bool done = false;
    // The test has to fill in the login dialog while deleteClick() is suspended, so it can't be
    // run to its end in one call. This wrapper sets done at the end. The lambda needs a name: its
    // captures live in the lambda object, and a temporary would be gone before the coroutine
    // resumes.
    auto run = [&]() -> QCoro::Task<void> {
        co_await s->deleteClick();
        done = true;
    };
    auto task = run();
    ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) != nullptr; }));
    auto *login = qobject_cast<QWidget *>(DialogHost::topmost(nullptr)->content());
    ASSERT_EQ(login->objectName(), "OutletLogin");
    auto *pwd = login->findChild<QLineEdit *>();
    ASSERT_NE(pwd, nullptr);
    QTest::keyClicks(pwd, "secret");
    press(login, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    // Just one request: the first attempt was answered by the script and never reached the server.
    ASSERT_EQ(server.requestsTo("restaurant_login").size(), 1u);
    EXPECT_EQ(server.requestsTo("restaurant_login")[0].field("username"), "demo_outlet");
    EXPECT_EQ(DBOrder::getCount(), 1);
    EXPECT_TRUE(kept.contains("#Q1")) << kept.toStdString();
    // The screen's own count and the rows of the list inside it are separate values, and both have
    // to follow the deletion.
    EXPECT_EQ(s->rowCount(), 1);
    ASSERT_NE(s->orderList(), nullptr);
    EXPECT_EQ(s->orderList()->rows()->size(), 1u);
}

TEST_F(OrderScreensTest, CloudOpensTheServerListBehindItsPin)
{
    // One PIN configuration. The dialog is expected only for the status "enable". A set list PIN
    // is then the one that counts; the outlet PIN takes its place only when the list PIN is empty,
    // and with both empty no entry matches.
    struct Case {
        const char *name;
        const char *status;      // pin_status_orders_list
        const char *listPin;     // orders_list_pin ("" = none)
        const char *outletPin;   // outlet_pin ("" = none)
        const char *typed;       // nullptr: no PIN dialog expected
        bool opens;
    };
    const std::vector<Case> cases = {
        {"PIN off", "disable", "1111", "4321", nullptr, true},
        {"PIN setting empty", "", "1111", "4321", nullptr, true},
        {"the list PIN", "enable", "1111", "4321", "1111", true},
        {"the outlet PIN does not stand in for a set list PIN", "enable", "1111", "4321", "4321", false},
        {"no list PIN: the outlet PIN", "enable", "", "4321", "4321", true},
        {"no PIN at all: nothing matches", "enable", "", "", "1234", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        while (nav->depth() > 0) nav->pop();
        KeyConst::saveString("pin_status_orders_list", QString::fromLatin1(c.status));
        KeyConst::saveString("orders_list_pin", QString::fromLatin1(c.listPin));
        KeyConst::saveString("outlet_pin", QString::fromLatin1(c.outletPin));
        auto *s = qobject_cast<DeviceOrderScreen *>(openRoute("DeviceOrders"));
        ASSERT_NE(s, nullptr);
        bool done = false;
        // As in the delete test, cloudClick() stays suspended while the PIN dialog is open, so
        // done marks its end and the test works the dialog meanwhile.
        auto run = [&]() -> QCoro::Task<void> {
            co_await s->cloudClick();
            done = true;
        };
        auto task = run();
        if (c.typed) {
            ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) != nullptr; }));
            auto *pin = qobject_cast<PinLoginDialog *>(DialogHost::topmost(nullptr)->content());
            ASSERT_NE(pin, nullptr);
            // Hands over the complete PIN through the dialog's own method instead of clicking its
            // keys.
            pin->pinEntered(QString::fromLatin1(c.typed));
            if (!c.opens) {
                // A wrong PIN leaves the dialog open; the cashier closes it.
                QCoreApplication::processEvents();
                // The events have been run, so an accepted PIN would have closed the dialog by
                // now; still finding it open proves the refusal. It must then be closed, or
                // cloudClick() would never finish and the wait below would fail.
                ASSERT_NE(DialogHost::topmost(nullptr), nullptr);
                DialogHost::topmost(nullptr)->closeWith(std::nullopt);
            }
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        // The depth is 1 either way: the server list replaces the device screen instead of being
        // stacked on top, so going back from it doesn't lead to the device orders.
        EXPECT_EQ(nav->depth(), 1);
        const bool serverList = qobject_cast<OrderListScreen *>(nav->topPage()) != nullptr;
        EXPECT_EQ(serverList, c.opens); // the server order list in its place
        EXPECT_EQ(nav->topPage() == s, !c.opens);
    }
}

// --- estimates ------------------------------------------------------------------------------

TEST_F(OrderScreensTest, EstimateRows)
{
    const QString walkIn = addEstimate("E1");
    const QString phone = addEstimate("E2", {}, "4");
    // addEstimate() has no parameters for phone and token, so they are written to the stored row
    // directly, before the screen reads it.
    sqldb::exec(DBCuisine::db().database(), "UPDATE tblestimateorder SET cust_phone='98765', display_token='T12' WHERE id=?",
                {phone.toLongLong()});
    addEstimate("E3", {}, "5");
    KeyConst::saveVal("allow_dt", true);
    auto *s = show(std::make_unique<EstimateOrderListScreen>(), QSize(700, 1000));
    ASSERT_EQ(s->rows()->size(), 3u);
    // Newest first, so E3 is row 0. Unlike the outbox list, the token follows the number without a
    // space: "#E2(T12)" here, "#77 (T12)" there.
    EXPECT_EQ(shownNumbers(s), (std::vector<QString>{"#E3", "#E2(T12)", "#E1"}));
    // The customer text falls back in steps: E1 has neither name nor phone and shows "Walk-in",
    // while E2 has just a phone and shows that.
    EXPECT_EQ(text(s->findChild<QWidget *>("estimateRow2"), "rowCustomer"), "Walk-in");
    EXPECT_EQ(text(s->findChild<QWidget *>("estimateRow1"), "rowCustomer"), "98765");
    EXPECT_EQ(text(s->findChild<QWidget *>("estimateRow1"), "statusChip"), "CANCELLED");
    EXPECT_EQ(text(s->findChild<QWidget *>("estimateRow0"), "statusChip"), "CONVERTED");
    // E1 has no status, and an estimate that is still open gets no chip.
    EXPECT_FALSE(has(s->findChild<QWidget *>("estimateRow2"), "statusChip"));
    shot(s, "estimate-list");
    s->searchController()->setText("12");
    EXPECT_EQ(shownNumbers(s), (std::vector<QString>{"#E2(T12)"}));
    (void)walkIn;
}

TEST_F(OrderScreensTest, EstimateDetailActionsFollowItsStatus)
{
    struct Case {
        const char *status;
        bool actions, banner;
    };
    // An empty status and "3" both leave the estimate open to cancel and convert. "4" is cancelled
    // and "5" converted; neither offers an action, and only "5" shows the banner.
    const std::vector<Case> cases = {{"", true, false}, {"3", true, false}, {"4", false, false}, {"5", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        const QString id = addEstimate("E9", {estimateLine("1", "2", "100")});
        sqldb::exec(DBCuisine::db().database(), "UPDATE tblestimateorder SET order_status=? WHERE id=?",
                    {QString::fromLatin1(c.status), id.toLongLong()});
        // Only the id is filled in. The detail reads the rest from the database, so the status
        // just written there decides what it shows.
        SendOrderPojo e;
        e.orderId = id;
        auto *d = show(std::make_unique<EstimateOrderDetail>(e), QSize(700, 1000));
        EXPECT_EQ(has(d, "cancelButton"), c.actions);
        EXPECT_EQ(has(d, "convertButton"), c.actions);
        EXPECT_EQ(has(d, "convertedBanner"), c.banner);
        EXPECT_TRUE(has(d, "printButton"));
    }
    // Set after the loop, because the cases above expect the print button.
    KeyConst::saveVal("reprint_bill_restrict", true);
    SendOrderPojo e;
    e.orderId = addEstimate("E10");
    EXPECT_FALSE(has(show(std::make_unique<EstimateOrderDetail>(e)), "printButton"));
    // A row that is gone shows no data.
    e.orderId = QStringLiteral("999");
    auto *gone = show(std::make_unique<EstimateOrderDetail>(e));
    EXPECT_FALSE(gone->found());
    EXPECT_TRUE(has(gone, "emptyState"));
}

TEST_F(OrderScreensTest, EstimateDetailCancelAndConvertWithoutBilling)
{
    const QString id = addEstimate("E5", {estimateLine("1", "2", "100"), estimateLine("2", "1", "50")});
    sqldb::exec(DBCuisine::db().database(), "UPDATE tblestimateorder SET display_token='D5', token_number='7' WHERE id=?",
                {id.toLongLong()});
    SendOrderPojo e;
    e.orderId = id;
    int refreshed = 0;
    auto *d = show(std::make_unique<EstimateOrderDetail>(e, [&] { ++refreshed; }, true), QSize(700, 1000));
    EXPECT_EQ(text(d, "estimateHeading"), AppLocalizations::instance().translate("invoice_no") + " #E5(D5)");
    EXPECT_EQ(d->estimate().order->size(), 2u); // rebuilt for a reprint
    shot(d, "estimate-detail");

    press(d, "convertButton");
    // Converting needs an open billing screen; without one it ends in this toast and leaves the
    // estimate as it was. The cancel below relies on that, since a converted estimate has no
    // cancel button.
    ASSERT_TRUE(testenv::waitUntil([&] { return toastShown("Please open the billing screen first."); }));

    press(d, "cancelButton");
    // One call in total, so the failed convert didn't report a change to the owner.
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(d->status(), QStringLiteral("4"));
    EXPECT_FALSE(has(d, "cancelButton"));
    // Cancelling also reaches the stored lines. They use their own code: a cancelled line is "3",
    // while the cancelled estimate is "4".
    for (const OrderDetailPojo &l : DbEstimateOrderDetail::getItemsByOrder(id)) EXPECT_EQ(l.status, QStringLiteral("3"));
}

TEST_F(OrderScreensTest, EstimateListReloadsAfterTheDetailPage)
{
    const QString id = addEstimate("E1", {estimateLine("1", "1", "10")});
    auto *s = show(std::make_unique<EstimateOrderListScreen>(), QSize(700, 1000));
    tapRow(s, "estimateRow0");
    ASSERT_TRUE(testenv::waitUntil([&] { return qobject_cast<EstimateOrderDetail *>(nav->topPage()) != nullptr; }));
    auto *detail = qobject_cast<EstimateOrderDetail *>(nav->topPage());
    press(detail, "cancelButton");
    nav->pop();
    // After the pop the list still holds the old row until its reload finishes, so the test waits
    // for the new status before counting the rows.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->rows()->front().orderStatus == QStringLiteral("4"); }));
    EXPECT_EQ(s->rows()->size(), 1u);
    (void)id;
}

TEST_F(OrderScreensTest, EstimateLandscapePaneCancelRefreshesTheList)
{
    addEstimate("E1", {estimateLine("1", "1", "10")});
    addEstimate("E2", {estimateLine("2", "3", "30")});
    auto *s = show(std::make_unique<EstimateOrderListScreen>(), QSize(1280, 800));
    ASSERT_TRUE(has(s, "detailPane"));
    EXPECT_EQ(s->detailPane(), nullptr); // empty until a row is chosen
    // Row 1 is E1, the older of the two estimates.
    tapRow(s, "estimateRow1");
    ASSERT_TRUE(testenv::waitUntil([&] { return s->detailPane() != nullptr; }));
    EstimateOrderDetail *pane = s->detailPane();
    EXPECT_EQ(pane->estimate().orderNo, QStringLiteral("E1"));
    EXPECT_FALSE(has(pane, "appBar"));
    press(pane, "cancelButton");
    // Read straight after the click without waiting: the pane's cancel has to refresh the list
    // before it returns.
    EXPECT_EQ(text(s->findChild<QWidget *>("estimateRow1"), "statusChip"), "CANCELLED");
    // The refresh must rebuild the rows without replacing the pane, or the cashier would lose the
    // estimate just being viewed.
    EXPECT_EQ(s->detailPane(), pane); // the pane stays, now showing the cancelled estimate
    EXPECT_FALSE(has(pane, "cancelButton"));
}

// --- the dark theme ---------------------------------------------------------------------

// The screens a cashier opens from the billing screen's side drawer, filled,
// in the dark theme: every text stands out from what lies behind it by WCAG's
// 4.5:1 and every icon by 3:1. Screenshots light and dark.
TEST_F(OrderScreensTest, DrawerScreensReadInTheDarkTheme)
{
    // The replies are in place before any page is opened, because the pages load on their own. The
    // two orders have different statuses, and one has no customer, so the check covers differently
    // filled rows.
    server.setReply("get_all_orders", Reply::json(Json::parse(R"([
        {"order_id":"501","order_no":"1205","start_time":"2026-12-16 09:30:00","grand_total":"240","status":"2",
         "order_type":"takeaway","payment_mode":"Cash","cust_name":"Ravi","cust_phone":"9876500000"},
        {"order_id":"502","order_no":"1206","start_time":"2026-12-16 09:40:00","grand_total":"90","status":"4",
         "order_type":"takeaway","payment_mode":"Card"}])")));
    server.setReply("customer_list", Reply::json(Json::parse(R"([
        {"id":"31","name":"Ravi Kumar","phone_no":"9876500000","email":"","tax_id":"","points":"40","due_amt":"120",
         "card_data":[]}])")));
    DishOrderPojo tea;
    tea.dishname = QStringLiteral("Tea");
    // addToQueue() isn't given the cart; it comes from this shared list, which is therefore filled
    // first and cleared afterwards so that the tea doesn't stay behind as an open cart.
    AppConst::dishorederlist = {tea};
    DBQueue::addToQueue("0"); // a parked cart
    AppConst::dishorederlist.clear();
    SendOrderPojo sale = order("1205");
    sale.custName = QStringLiteral("Ravi");
    addRow(sale, "queue");

    // Returns a function that makes the page when called, not while the table is being built, so
    // each call gets a fresh page. make and ready are copied into it because it outlives this
    // call. It has to return a widget, so the wait uses EXPECT_TRUE; an ASSERT would need a void
    // function.
    const auto opened = [this](auto make, std::function<bool(QWidget *)> ready) {
        return [this, make, ready]() -> QWidget * {
            QWidget *page = show(make());
            EXPECT_TRUE(testenv::waitUntil([&] { return ready(page); }));
            QCoreApplication::processEvents();
            return page;
        };
    };
    const std::vector<textcontrast::Screen> cases = {
        {"orders_list", opened([] { return std::make_unique<OrderListScreen>(); },
                               [](QWidget *p) { return static_cast<OrderListScreen *>(p)->orders().size() == 2; })},
        {"device_orders", opened([] { return std::make_unique<LocalOrderScreen>(); },
                                 [](QWidget *p) { return static_cast<LocalOrderScreen *>(p)->rows().has_value(); })},
        {"parked_orders", opened([] { return std::make_unique<QueueScreen>(); },
                                 [](QWidget *p) {
                                     // A finished read isn't enough here: without a row, the check
                                     // would look at the empty state and miss the texts of the
                                     // parked cart. has_value() comes first because rows is
                                     // optional.
                                     const auto &rows = static_cast<QueueScreen *>(p)->rows();
                                     return rows.has_value() && !rows->empty();
                                 })},
        {"customers", opened([] { return std::make_unique<CustomerListScreen>(); },
                             [](QWidget *p) { return static_cast<CustomerListScreen *>(p)->pages().replyMap.has_value(); })},
        {"data_sync", opened([] { return std::make_unique<SyncChoiceDialog>(); }, [](QWidget *) { return true; })},
        {"opening_balance", opened([] { return std::make_unique<OpeningBalanceDialog>(false); }, [](QWidget *) { return true; })},
    };
    textcontrast::expectScreensReadInBothThemes(cases, 2, [](QWidget *s, const QString &name) {
        // The name goes into the file name, so the screenshots of different screens don't
        // overwrite one another.
        EXPECT_TRUE(s->grab().save(QDir(testenv::outputDir()).filePath(QStringLiteral("drawer_%1.png").arg(name))));
    });
}
