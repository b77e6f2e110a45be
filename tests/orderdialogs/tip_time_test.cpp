// The tip dialog (through the billing screen's opener) and the delivery
// and preparation time dialogs, with the fake server for a stored time.

#include "dialogs_fixture.h"
#include "flows/billing_dialogs.h"
#include "flows/order_dialogs.h"
#include "ui/common/trevko_radio.h"
#include "ui/orderactions/delivery_time_dialog.h"
#include "ui/orderactions/tip_dialog.h"
#include "ui/common/tap_frame.h"

#include <QLabel>

using namespace dlgfix;

namespace {
// Tests the tip, delivery time and preparation time dialogs by their answers: a JSON map of the
// tip, a date and time or "updated", and a number of minutes as text. Most tests run a table of
// rows, opening a new dialog for each and waiting for its task to finish before the next; others
// build the dialog directly to look at its state between steps. The times expected depend on the
// fixture's clock, and the answers of pickers opened on the way are queued in DialogScript
// beforehand.
class TipTime : public OrderDialogs {};

// Gives a null Json when the dialog has not answered, was closed without an answer, or answered
// with another type, so a wrong ending shows as a failed comparison and not as a crash.
Json tipOf(const std::shared_ptr<Pending<DialogResult>> &p)
{
    if (!p->result || !*p->result || (**p->result).metaType() != QMetaType::fromType<Json>()) return Json();
    return (**p->result).value<Json>();
}
} // namespace

TEST_F(TipTime, TipChoicesAndTheirMaps)
{
    struct Row {
        const char *pref;
        double grand, sub;
        const char *tile; // tapped, "" for none
        const char *custom;
        const char *result;
        const char *payable;
    };
    // With no preference the percentage is taken of the grand total: 15 % of 200 is 30. Before
    // taxes it is taken of the subtotal, 10 % of 100 is 10 and 118 + 10 = 128; after taxes 10 % of
    // 118 is 11.80. A custom amount is turned back into a percentage: 5 of 200 is 2.50.
    const Row rows[] = {
        {"", 200, 180, "tip15", "", R"({"tip_amount":"30.00","tip_percentage":"15.00","tip_preference":""})", "Rs 230.00"},
        {"calculate_tip_before_taxes", 118, 100, "tip10", "",
         R"({"tip_amount":"10.00","tip_percentage":"10.00","tip_preference":"calculate_tip_before_taxes"})", "Rs 128.00"},
        {"calculate_tip_after_taxes", 118, 100, "tip10", "",
         R"({"tip_amount":"11.80","tip_percentage":"10.00","tip_preference":"calculate_tip_after_taxes"})", "Rs 129.80"},
        {"", 200, 180, "tipCustom", "5", R"({"tip_amount":"5.00","tip_percentage":"2.50","tip_preference":""})", "Rs 205.00"},
        {"", 200, 180, "tipCustom", "", R"({"tip_amount":"0.00","tip_percentage":"0.00","tip_preference":""})", "Rs 200.00"},
        {"", 200, 180, "tipNone", "", R"({"tip_amount":"0.00","tip_percentage":"0.00","tip_preference":""})", "Rs 200.00"},
        {"", 200, 180, "", "", R"({"tip_amount":"0.00","tip_percentage":"0.00","tip_preference":""})", "Rs 200.00"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.tile) + " " + r.pref);
        // Saved for every row, the empty preference too; otherwise the after-taxes choice of the
        // third row would carry over to the rows after it.
        KeyConst::saveString("tip_pref", QString::fromLatin1(r.pref));
        QVariantMap args;
        args.insert("grandTotal", r.grand);
        args.insert("subTotal", r.sub);
        auto p = start(billingdlg::open(&window, "TipDialog", args));
        auto *d = waitFor<TipDialog>();
        ASSERT_NE(d, nullptr);
        if (*r.tile) tap(find<TapFrame>(d, r.tile));
        // The fifth row taps the custom tile but types nothing, which has to count as a tip of
        // zero.
        if (*r.custom) type(d->customField(), QString::fromLatin1(r.custom));
        EXPECT_EQ(find<QLabel>(d, "payable")->text(), QString::fromLatin1(r.payable));
        press(d, "continue");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        EXPECT_EQ(tipOf(p), J(r.result));
    }
}

TEST_F(TipTime, TheTypedAmountWaitsWhileAPercentageIsChosen)
{
    TipDialog d(200, 180);
    d.choose(orderdlg::kTipCustom);
    // isVisible() is false for a child of a window that is not shown, so the checks on the custom
    // field need the dialog on screen.
    d.show();
    type(d.customField(), "12.5");
    EXPECT_DOUBLE_EQ(d.tip().amount, 12.5);
    tap(d.findChild<TapFrame *>("tip20"));
    EXPECT_FALSE(d.customField()->isVisible());
    // 20 % of the grand total of 200; the 12.5 typed before must not count while its field is
    // hidden.
    EXPECT_DOUBLE_EQ(d.tip().amount, 40);
    tap(d.findChild<TapFrame *>("tipCustom"));
    EXPECT_TRUE(d.customField()->isVisible());
    EXPECT_EQ(d.customField()->text(), "12.5");
    EXPECT_DOUBLE_EQ(d.tip().amount, 12.5);
    // The grand total line stays the grand total whatever the base.
    EXPECT_EQ(d.findChild<QLabel *>("grandTotal")->text(), tr("txt_grand_total") + " : Rs 200.00");
    shot(&d, "tip_dialog");
}

TEST_F(TipTime, ClosingTheTipStopsCheckout)
{
    auto p = start(orderdialogs::openTip(&window, 100, 90));
    auto *d = waitFor<TipDialog>();
    ASSERT_NE(d, nullptr);
    press(d, "close");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    // The task has ended, but with an empty answer. Continue without a tip gives a map of zeros
    // instead, so the two endings can be told apart.
    EXPECT_EQ(*p->result, std::nullopt);
}

TEST_F(TipTime, DeliveryTimeWithoutAnOrderAnswersTheTime)
{
    struct Row {
        int minutes; // -1 none
        const char *answer;
    };
    // The clock stands at 10:17:45. A preset adds its minutes and drops the seconds, so 30 gives
    // 10:47:00, while submitting without a choice answers the current time with its seconds.
    const Row rows[] = {{30, "2026-12-14 10:47:00"}, {60, "2026-12-14 11:17:00"}, {-1, "2026-12-14 10:17:45"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.minutes);
        auto p = start(orderdialogs::openDeliveryTime(&window, std::nullopt, QStringLiteral("Back in stock at")));
        auto *d = waitFor<DeliveryTimeDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(find<QLabel>(d, "titleText")->text(), "Back in stock at");
        if (r.minutes > 0) tap(find<TrevkoRadio>(d, QStringLiteral("radio%1").arg(r.minutes).toLatin1().constData()));
        press(d, "submit");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        EXPECT_EQ(*p->result, QString::fromLatin1(r.answer));
    }
}

TEST_F(TipTime, DeliveryTimeCustomClockTime)
{
    // Ten minutes before midnight, so that presets cross into the next day: 23:50:10 plus 15
    // minutes is 00:05:00 on the 15th.
    clock.set(QDateTime(QDate(2026, 12, 14), QTime(23, 50, 10)));
    DeliveryTimeDialog d(std::nullopt, std::nullopt);
    d.show();
    EXPECT_EQ(d.expectedText(), tr("expected_time") + ": ");
    d.chooseRow(15);
    EXPECT_EQ(d.held().toString("yyyy-MM-dd HH:mm:ss"), "2026-12-15 00:05:00");
    EXPECT_EQ(d.expectedText(), tr("expected_time") + ": 15-12-2026 00:05");
    d.chooseRow(0);
    ASSERT_TRUE(d.customField()->isVisible());
    // No time picked: Submit says so and stays.
    testenv::run(d.submit());
    EXPECT_EQ(d.customField()->errorText(), tr("empty_time"));
    // A picked time keeps the held day (the next day after the preset).
    DialogScript::push("TrevkoTimePicker", QVariant(QTime(1, 30)));
    testenv::run(d.pickTime());
    EXPECT_EQ(d.held().toString("yyyy-MM-dd HH:mm:ss"), "2026-12-15 01:30:00");
    EXPECT_EQ(d.customField()->text(), "01:30");
    // Then a preset and custom again: the field keeps its time, the held time is the preset's.
    d.chooseRow(45);
    d.chooseRow(0);
    EXPECT_EQ(d.customField()->text(), "01:30");
    // 23:50 plus 45 minutes. Going back to the custom row shows 01:30 in the field again but does
    // not apply it to the held time.
    EXPECT_EQ(d.held().toString("HH:mm"), "00:35");
    // A time not later than now is ignored.
    DialogScript::push("TrevkoTimePicker", QVariant(QTime(0, 0)));
    // A new dialog still holds today, the 14th at 23:50:10, so the picked 00:00 lies in the past.
    // The dialog above had already moved to the 15th.
    DeliveryTimeDialog today(std::nullopt, std::nullopt);
    today.chooseRow(0);
    testenv::run(today.pickTime());
    EXPECT_EQ(today.customField()->text(), "");
    EXPECT_EQ(today.held().toString("HH:mm:ss"), "23:50:10");
}

TEST_F(TipTime, DeliveryTimeStoredOnTheServer)
{
    // The queued reply answers the first request and the set reply the one after it, so the first
    // Submit is refused and the second accepted.
    server.queueReply("update_delivery_pickup_datetime", Reply::json(J(R"({"success":0})")));
    server.setReply("update_delivery_pickup_datetime", Reply::json(J(R"({"success":1})")));
    auto p = start(orderdialogs::openDeliveryTime(&window, QStringLiteral("5501"), std::nullopt));
    auto *d = waitFor<DeliveryTimeDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(find<QLabel>(d, "titleText")->text(), tr("delivery_time"));
    tap(find<TrevkoRadio>(d, "radio15"));
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("update_delivery_pickup_datetime").size() == 1; }));
    // The condition never holds, so this simply lets 50 ms pass, giving the refusal time to arrive
    // before the test checks that the dialog is still open.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(p->done); // refused: the choice stays
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(*p->result, QString("updated"));
    const auto reqs = server.requestsTo("update_delivery_pickup_datetime");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[1].formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "orderid", "delivery_pickup_datetime"}));
    EXPECT_EQ(reqs[1].field("orderid"), "5501");
    // 10:17:45 plus 15 minutes, with the seconds dropped. With an order id the time goes to the
    // server and the dialog answers "updated".
    EXPECT_EQ(reqs[1].field("delivery_pickup_datetime"), "2026-12-14 10:32:00");
}

TEST_F(TipTime, PreparationTime)
{
    struct Row {
        int row; // -1 none
        const char *typed;
        std::optional<QString> answer;
    };
    // Row 0 is the typed one. Its field drops letters but keeps the text otherwise, so "0a7"
    // answers "07" with the leading zero.
    const Row rows[] = {{-1, "", std::nullopt}, // nothing chosen: no time is sent
                        {45, "", QString("45")},
                        {60, "", QString("60")},
                        {0, "0", QString("0")},
                        {0, "0a7", QString("07")}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.row);
        auto p = start(orderdialogs::openPreparationTime(&window));
        auto *d = waitFor<PreparationTimeDialog>();
        ASSERT_NE(d, nullptr);
        // Row 0 is a real choice here, so the test for "none" is below zero.
        if (r.row >= 0) tap(find<TrevkoRadio>(d, QStringLiteral("radio%1").arg(r.row).toLatin1().constData()));
        if (*r.typed) type(d->minutesField(), QString::fromLatin1(r.typed));
        press(d, "submit");
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        EXPECT_EQ(*p->result, r.answer);
    }
    // An empty field on the typed row is refused with an error, unlike a typed "0", which is a
    // valid answer.
    PreparationTimeDialog empty;
    empty.chooseRow(0);
    empty.submit();
    EXPECT_EQ(empty.minutesField()->errorText(), tr("empty_value"));
}
