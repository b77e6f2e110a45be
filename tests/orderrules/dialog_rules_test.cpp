// The small rules of the order dialogs: tip, times, dispatch, packages,
// e-mail, payment-mode icons and grid, out-of-stock marking.

#include "order_fixture.h"
#include "rules/order_dialog_rules.h"

#include <gtest/gtest.h>

using namespace orderfix;
using namespace orderdlg;

TEST(DialogRules, Tips)
{
    struct Row {
        int choice;
        const char *custom;
        double grand, sub;
        const char *pref;
        const char *amount, *percent, *payable;
    };
    // With no preference the tip is taken from the grand total: 15 % of 200 is 30, where 180 would
    // give 27. "Before taxes" takes the subtotal (10 % of 100 is 10.00) and "after taxes" the
    // grand total (10 % of 118 is 11.80). A custom 5 on 200 is shown as 2.50 %.
    const Row rows[] = {
        {15, "", 200, 180, "", "30.00", "15.00", "230.00"},
        {10, "", 118, 100, "calculate_tip_before_taxes", "10.00", "10.00", "128.00"},
        {10, "", 118, 100, "calculate_tip_after_taxes", "11.80", "10.00", "129.80"},
        {kTipCustom, "5", 200, 180, "", "5.00", "2.50", "205.00"},
        {kTipCustom, "", 200, 180, "", "0.00", "0.00", "200.00"},
        {kTipCustom, ".", 200, 180, "", "0.00", "0.00", "200.00"},
        {kTipCustom, "5", 0, 0, "", "5.00", "0.00", "5.00"},
        {kTipNone, "5", 200, 180, "", "0.00", "0.00", "200.00"},
        {kTipZero, "5", 200, 180, "", "0.00", "0.00", "200.00"},
    };
    const PrintFormat f = fmt2();
    // The figures are compared as the dialog's two-decimal texts, so small floating-point
    // differences do not matter.
    auto text = [&f](double v) { return f.setFormat(rec::numberText(v)); };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.choice);
        // The custom text is passed for each choice, but it counts just for kTipCustom: "5" next
        // to kTipNone or kTipZero gives no tip. A lone "." reads as 0, and a base of 0 gives 0 %
        // instead of a division by zero.
        const Tip t = tipFor(r.choice, QString::fromLatin1(r.custom), r.grand,
                             tipBase(r.grand, r.sub, QString::fromLatin1(r.pref)));
        EXPECT_EQ(text(t.amount), QString::fromLatin1(r.amount));
        EXPECT_EQ(text(t.percent), QString::fromLatin1(r.percent));
        EXPECT_EQ(text(t.payable), QString::fromLatin1(r.payable));
    }
}

TEST(DialogRules, PresetAndPickedTimes)
{
    const QDateTime now(QDate(2026, 12, 14), QTime(10, 17, 45));
    // The seconds are cut off, not rounded: 10:17:45 plus 30 minutes is 10:47:00.
    EXPECT_EQ(presetTime(now, 30).toString("yyyy-MM-dd HH:mm:ss"), "2026-12-14 10:47:00");
    EXPECT_EQ(presetTime(now, 60).toString("HH:mm:ss"), "11:17:00");
    const QDateTime late(QDate(2026, 12, 14), QTime(23, 50, 30));
    // 15 minutes after 23:50 is past midnight, so the date must move on along with the clock time.
    const QDateTime next = presetTime(late, 15);
    EXPECT_EQ(next.toString("yyyy-MM-dd HH:mm:ss"), "2026-12-15 00:05:00");
    // A clock time picked afterwards keeps the next-day date.
    EXPECT_EQ(pickedTime(next, 1, 30, late)->toString("yyyy-MM-dd HH:mm:ss"), "2026-12-15 01:30:00");
    EXPECT_EQ(pickedTime(now, 10, 17, now), std::nullopt); // the current minute is not later
    EXPECT_EQ(pickedTime(now, 9, 0, now), std::nullopt);
    // Compared with the full time, seconds included: 10:18:00 is just 15 seconds after 10:17:45,
    // and that is enough.
    EXPECT_EQ(pickedTime(now, 10, 18, now)->toString("HH:mm:ss"), "10:18:00");
}

TEST(DialogRules, PreparationAnswers)
{
    EXPECT_EQ(preparationAnswer(-1, QString()), std::nullopt); // nothing chosen: nothing sent
    // A preset above 0 is the answer itself and the text beside it is ignored. The choice 0 stands
    // for the typed text, and -1 for no choice at all.
    EXPECT_EQ(preparationAnswer(15, QStringLiteral("9")), QString("15"));
    EXPECT_EQ(preparationAnswer(60, QString()), QString("60"));
    EXPECT_EQ(preparationAnswer(0, QStringLiteral("0")), QString("0"));
    // The typed text goes out as it is; turned into a number and back it would become "7".
    EXPECT_EQ(preparationAnswer(0, QStringLiteral("007")), QString("007"));
}

TEST(DialogRules, DispatchStart)
{
    struct Row {
        const char *order;
        bool driversEmpty;
        bool self, shown, selfOffered;
    };
    // A delivery_type fixes the answer for a "delivery" order, so no choice is shown.
    // "customer_app" shows the choice even with a type set, and never offers self. When the choice
    // is shown, self is preselected just where there are no drivers, even for "customer_app". A
    // missing and an empty delivery_type count the same.
    const Row rows[] = {
        {R"({"order_type":"delivery","delivery_type":"takeaway"})", false, true, false, true},
        {R"({"order_type":"delivery","delivery_type":"home_delivery"})", false, false, false, true},
        {R"({"order_type":"customer_app","delivery_type":"takeaway"})", false, false, true, false},
        {R"({"order_type":"customer_app"})", true, true, true, false},
        {R"({"order_type":"delivery"})", false, false, true, true},
        {R"({"order_type":"delivery","delivery_type":""})", true, true, true, true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.order);
        const DispatchStart s = dispatchStart(order(J(r.order)), r.driversEmpty);
        EXPECT_EQ(s.selfChosen, r.self);
        EXPECT_EQ(s.choiceShown, r.shown);
        EXPECT_EQ(s.selfOffered, r.selfOffered);
    }
    // Nothing but wid is filled in, so two separate records with the same id must count as one
    // driver.
    Waiter a, b;
    a.wid = 5;
    b.wid = 5;
    EXPECT_TRUE(sameDriver(a, b));
    b.wid = 6;
    EXPECT_FALSE(sameDriver(a, b));
}

TEST(DialogRules, PackageQuantitiesInTheCart)
{
    // Without `detail` the line has no orderdetailid, and with a null `pkg` no packageId; both
    // stay unset, not empty.
    auto line = [](const char *item, const char *pkg, const char *qty, bool detail = true) {
        DishOrderPojo d;
        d.dishid = QString::fromLatin1(item);
        if (pkg) d.packageId = QString::fromLatin1(pkg);
        if (detail) d.orderdetailid = QStringLiteral("500");
        d.qty = QString::fromLatin1(qty);
        return d;
    };
    // For item 7 in package P1 the first line alone counts, giving 2. The 5 belongs to P2, the 4
    // to no package, and the last 1 has no orderdetailid, so it does not add up to 3.
    const std::vector<DishOrderPojo> cart{line("7", "P1", "2"), line("7", "P2", "5"), line("7", nullptr, "4"),
                                          line("7", "P1", "1", false), line("8", "P1", "3")};
    EXPECT_EQ(packageQtyInCart(cart, QStringLiteral("7"), QStringLiteral("P1")), 2);
    EXPECT_EQ(packageQtyInCart(cart, QStringLiteral("8"), QStringLiteral("P1")), 3);
    EXPECT_EQ(packageQtyInCart(cart, QStringLiteral("9"), QStringLiteral("P1")), 0);
    // Quantities may come as numbers or as texts, and a text that is no number counts as 0 instead
    // of failing.
    EXPECT_EQ(wholeOf(Json(3)), 3);
    EXPECT_EQ(wholeOf(Json("4")), 4);
    EXPECT_EQ(wholeOf(Json("x")), 0);

    const Json package = J(R"({"package_name":"Spa 5","package_id":12,"main_order_id":345})");
    // selQty becomes the line's quantity and remaining_qty its upper limit, so the two must not be
    // swapped: 2 chosen out of 3 left. The ids are numbers here and texts in the line.
    const Json row = J(R"({"item_id":7,"item_name":"Massage","remaining_qty":3,"selQty":2})");
    DishPojo item;
    item.itemType = QStringLiteral("service");
    item.cusinenm = QStringLiteral("Spa");
    // orderdetailid is taken from the package's main_order_id (345). Price and soldBy stand in
    // neither JSON; the line gets "0" and "each" by itself.
    const DishOrderPojo l = packageLine(row, package, item, 1765700000000);
    EXPECT_EQ(l.dishid, "7");
    EXPECT_EQ(l.qty, "2");
    EXPECT_EQ(l.maxQty, "3");
    EXPECT_EQ(l.orderdetailid, "345");
    EXPECT_EQ(l.packageId, "12");
    EXPECT_EQ(l.packageName, "Spa 5");
    EXPECT_EQ(l.price, "0");
    EXPECT_EQ(l.soldBy, "each");
    EXPECT_EQ(l.itemType, "service");
    EXPECT_EQ(l.cusinenm, "Spa");
    EXPECT_EQ(l.addedAt, "1765700000000");
    // Without the menu item its type stays unset; it is not replaced by an empty text.
    EXPECT_EQ(packageLine(row, package, std::nullopt, 1).itemType, std::nullopt);
}

TEST(DialogRules, EmailChecks)
{
    struct Row {
        const char *text;
        std::optional<QString> error;
    };
    // The check is loose: after trimming, an "@" and a "." anywhere are enough, so "a.b@c" and
    // even "@." pass. Blanks alone count as empty, not as invalid.
    const Row rows[] = {{"", QString("empty_email")},        {"   ", QString("empty_email")},
                        {"a@b", QString("invalid_email")},   {"a.b", QString("invalid_email")},
                        {"a@b.in", std::nullopt},            {"a.b@c", std::nullopt},
                        {"@.", std::nullopt},                {"  shop@demo.in  ", std::nullopt}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(emailError(QString::fromLatin1(r.text)), r.error);
    }
}

TEST(DialogRules, ModeIconsFollowTheTableOrder)
{
    struct Row {
        const char *name;
        const char *icon;
    };
    // Several names fit more than one icon, and the earlier entry wins: "Cash Card" is cash before
    // card, "Paytm Wallet" is Paytm before wallet, "Net Banking" is net before bank, and "Bank
    // Wallet" is wallet before bank. "Barter" fits none and gets the general icon.
    const Row rows[] = {{"Cash Card", "payments"},         {"Gift Card", "credit_card"},
                        {"Credit", "credit_card"},         {"Paytm Wallet", "smartphone"},
                        {"Net Banking", "language"},       {"Bank Wallet", "account_balance_wallet"},
                        {"Bank Transfer", "account_balance"}, {"Cheque", "receipt_long"},
                        {"Voucher", "confirmation_number"}, {"FOC", "volunteer_activism"},
                        {"Split", "call_split"},           {"Barter", "payment"}};
    for (const Row &r : rows) EXPECT_EQ(modeIcon(QString::fromLatin1(r.name)), QString::fromLatin1(r.icon)) << r.name;
    EXPECT_EQ(modeIcon(std::nullopt), "payment");
}

TEST(DialogRules, ModeGridColumns)
{
    // The sizes mix upright and wide windows. In these cases the count grows with the width, from
    // 2 columns at 390 to 6 at 1000.
    EXPECT_EQ(modeColumns(QSize(500, 800)), 3);
    EXPECT_EQ(modeColumns(QSize(390, 800)), 2);
    EXPECT_EQ(modeColumns(QSize(1000, 600)), 6);
    EXPECT_EQ(modeColumns(QSize(560, 400)), 4);
    EXPECT_EQ(modeColumns(QSize(650, 900)), 5);
}

TEST(DialogRules, OutOfStockMarking)
{
    // Each call builds a new record, so the marking has to recognise a line by its orderdetailid
    // and not by its address.
    auto l = [](const char *id) {
        OrderDetailPojo d;
        d.orderdetailid = QString::fromLatin1(id);
        d.dishname = QStringLiteral("n") + QString::fromLatin1(id);
        return d;
    };
    std::vector<OrderDetailPojo> marked;
    // Lines are kept in the order they were marked, 3 before 1. The zomato body lists its item ids
    // in that same order.
    toggleMarked(marked, l("3"));
    toggleMarked(marked, l("1"));
    ASSERT_EQ(marked.size(), 2u);
    EXPECT_EQ(marked[0].orderdetailid, "3");
    EXPECT_EQ(marked[1].orderdetailid, "1");
    EXPECT_TRUE(isMarked(marked, l("1")));
    // Marking a line a second time takes it out and leaves the others in place.
    toggleMarked(marked, l("3"));
    EXPECT_FALSE(isMarked(marked, l("3")));
    EXPECT_EQ(marked.size(), 1u);
}
