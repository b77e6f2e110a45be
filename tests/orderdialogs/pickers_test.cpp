// The pick dialogs: reasons, out-of-stock lines, free item, Pine Labs
// choice and the payment-mode grid, opened through their named openers.

#include "dialogs_fixture.h"
#include "flows/billing_dialogs.h"
#include "flows/order_dialogs.h"
#include "rules/payment_integrate_helper.h"
#include "ui/common/trevko_check_box.h"
#include "ui/orderactions/choose_pine_lab_dialog.h"
#include "ui/orderactions/free_item_dialog.h"
#include "ui/orderactions/out_of_stock_item_dialog.h"
#include "ui/orderactions/payment_mode_dialog.h"
#include "ui/orderactions/reason_dialog.h"
#include "ui/placeorder/payment_dialog_openers.h"
#include "ui/common/tap_frame.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

using namespace dlgfix;

namespace {

// The dish id is derived from the line id, so "3" gives dish "D3". Two calls with the same id
// therefore build lines that differ only in name, which the duplicate-row case below relies on.
OrderDetailPojo line(const char *id, const char *name)
{
    OrderDetailPojo l;
    l.orderdetailid = QString::fromLatin1(id);
    l.dishid = QStringLiteral("D") + QString::fromLatin1(id);
    l.dishname = QString::fromLatin1(name);
    return l;
}

DishPojo dish(const char *id, const char *name)
{
    DishPojo d;
    d.dishid = QString::fromLatin1(id);
    d.dishname = QString::fromLatin1(name);
    return d;
}

// Adds nothing to the fixture; it only gives these tests their own suite name while they share its
// window, server and helpers.
class Pickers : public OrderDialogs {};

} // namespace

TEST_F(Pickers, ReasonListAnswersTheTappedText)
{
    // The repeated "Late" shows that equal texts still get a row each. The answer is the text
    // itself, so it doesn't tell which of the two rows was tapped.
    const QStringList reasons{"Late", "Late", "Other"};
    auto p = start(orderdialogs::openReason(&window, reasons));
    ReasonDialog *d = waitFor<ReasonDialog>();
    ASSERT_NE(d, nullptr);
    tap(find<TapFrame>(d, "reason1"));
    // The answer arrives asynchronously, so result may be dereferenced only once done is set.
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(*p->result, QString("Late"));

    // An empty list only closes.
    p = start(orderdialogs::openReason(&window, {}));
    d = waitFor<ReasonDialog>();
    ASSERT_NE(d, nullptr);
    // With no reasons there is no row to tap, which leaves the title's close button as the way out
    // and an empty optional as the answer.
    EXPECT_EQ(find<TapFrame>(d, "reason0"), nullptr);
    tap(find<QToolButton>(d, "titleClose"));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ(*p->result, std::nullopt);
}

TEST_F(Pickers, OutOfStockLinesInMarkingOrder)
{
    const std::vector<OrderDetailPojo> lines{line("1", "Tea"), line("2", "Bun"), line("3", "Cake"), line("3", "Cake again")};
    // The preselected Bun is a separately built line, so the dialog has to match it to row 1 by
    // content, not by object identity.
    auto p = start(orderdialogs::openOutOfStock(&window, lines, std::vector<OrderDetailPojo>{line("2", "Bun")}));
    auto *d = waitFor<Outofstockitemdialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(find<TapFrame>(d, "line1")->property("marked").toBool());
    tap(find<TapFrame>(d, "line2")); // marks line id 3: both rows that carry it
    EXPECT_TRUE(find<TapFrame>(d, "line3")->property("marked").toBool());
    tap(find<TapFrame>(d, "line0"));
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    // Two layers are checked here: that the opener has delivered a result, and that the optional
    // list inside it is filled. The loop below dereferences both.
    ASSERT_TRUE(p->result && *p->result);
    std::vector<QString> ids;
    for (const OrderDetailPojo &l : **p->result) ids.push_back(l.orderdetailid.value_or(QString()));
    // Marking order, not list order: "2" was preselected, then "3" and "1" were tapped. Id "3"
    // appears once although two rows carry it.
    EXPECT_EQ(ids, (std::vector<QString>{"2", "3", "1"}));
}

TEST_F(Pickers, OutOfStockAsksForOneLine)
{
    Outofstockitemdialog d({line("1", "Tea")}, std::nullopt);
    d.tapRow(0);
    // The second tap takes the mark off again, so submit finds nothing marked and shows the toast.
    d.tapRow(0);
    d.submit();
    EXPECT_EQ(toasts().back(), "Please select item");
}

TEST_F(Pickers, FreeItemKeepsOneChoice)
{
    const std::vector<DishPojo> items{dish("5", "Tote bag"), dish("6", "Mug")};
    // Chosen earlier and still offered: ticked, and saved at once.
    auto p = start(paymentdialogs::openers().freeItem(&window, items, dish("6", "Mug")));
    auto *d = waitFor<FreeItemDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(find<TrevkoCheckBox>(d, "item1")->isTicked());
    EXPECT_FALSE(find<TrevkoCheckBox>(d, "item0")->isTicked());
    // Moves the choice from dish "6" to dish "5", which is what the save below must return.
    tap(find<TrevkoCheckBox>(d, "item0"));
    tap(find<TrevkoCheckBox>(d, "item0")); // tapping the ticked row keeps it
    EXPECT_TRUE(find<TrevkoCheckBox>(d, "item0")->isTicked());
    press(d, "save");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ((*p->result)->dishid, "5");

    // Chosen earlier but no longer offered: no tick, still the answer.
    FreeItemDialog gone(items, dish("9", "Pen"));
    EXPECT_FALSE(gone.findChild<TrevkoCheckBox *>("item0")->isTicked());
    EXPECT_EQ(gone.chosen()->dishid, "9");

    // No items and no earlier choice: unlike the case above, there is nothing to fall back on, so
    // save only shows the toast.
    FreeItemDialog none({}, std::nullopt);
    none.save();
    EXPECT_EQ(toasts().back(), tr("plz_select_min_item"));
}

TEST_F(Pickers, PineLabsUpiStartsWithEleven)
{
    // A declined reply is enough to let the flow finish; the test is about the request that was
    // sent, not the payment's outcome.
    server.setReply("init_txn_pine_labs", Reply::json(J(R"({"ResponseMessage":"DECLINED"})")));
    KeyConst::saveString("pinelab_paymode", QStringLiteral("4"));
    PaymentIntegrateHelper helper;
    helper.provider = QStringLiteral("pinelab");
    helper.paymentType = QStringLiteral("pinelab");
    helper.orderNo = QStringLiteral("A100");
    helper.amount = QStringLiteral("250.00");
    helper.context = &window;
    auto p = start(helper.initIntegrate());
    auto *d = waitFor<ChoosePineLabDialog>();
    ASSERT_NE(d, nullptr);
    tap(find<TapFrame>(d, "choice2"));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    const auto reqs = server.requestsTo("init_txn_pine_labs");
    ASSERT_EQ(reqs.size(), 1u);
    // Row index 2 is sent as "11", neither the index nor the stored "4". The field name has to be
    // spelled exactly as in the request, or the lookup misses it.
    EXPECT_EQ(reqs[0].field("allowed_payement_type"), "11");

    // Closed: nothing is started.
    server.clearRequests();
    // The same helper is started again. The request log was cleared first, so the final check sees
    // only what this second run sends.
    auto q = start(helper.initIntegrate());
    d = waitFor<ChoosePineLabDialog>();
    ASSERT_NE(d, nullptr);
    // Tapping outside the dialog dismisses it without a choice, and the whole integration then
    // answers with an empty optional.
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(testenv::waitUntil([&] { return q->done; }));
    EXPECT_EQ(*q->result, std::nullopt);
    EXPECT_TRUE(server.requestsTo("init_txn_pine_labs").empty());
}

TEST_F(Pickers, PaymentModeGrid)
{
    // Modes 1 and 2 share id "2" to show that marking goes by id, not by row.
    const std::vector<PaymentMode> modes{mode("1", "Cash"), mode("2", "Card"), mode("2", "Card (old)")};
    auto p = start(orderdialogs::openPaymentMode(&window, modes, std::nullopt));
    auto *d = waitFor<PaymentModeDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->columns(), 6); // 1024 wide, landscape
    // Submitting with nothing selected shows a toast and keeps the dialog open, so the same
    // pointer can be used for the tap that follows.
    press(d, "submit");
    EXPECT_EQ(toasts().back(), tr("select_payment_type"));
    EXPECT_FALSE(p->done);
    tap(find<TapFrame>(d, "mode1"));
    // Two modes with the same id are both marked.
    EXPECT_TRUE(find<TapFrame>(d, "mode1")->property("selected").toBool());
    EXPECT_TRUE(find<TapFrame>(d, "mode2")->property("selected").toBool());
    EXPECT_FALSE(find<TapFrame>(d, "mode0")->property("selected").toBool());
    shot(d->window(), "payment_mode_dialog");
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    // Both marked rows have id "2", yet a single mode comes back: "Card", which is both the tapped
    // row and the first with that id.
    EXPECT_EQ((*p->result)->type, "Card");
}

TEST_F(Pickers, PaymentModePreselectionAnswersAtOnce)
{
    // Through the billing screen's shortcut, preselected, also when not offered.
    QVariantMap args;
    // QVariant hands a value back only under a matching type, so the list is wrapped as exactly
    // std::vector<PaymentMode>, not as a Qt list.
    args.insert("modes", QVariant::fromValue(std::vector<PaymentMode>{mode("1", "Cash")}));
    args.insert("selected", QVariant::fromValue(mode("9", "Voucher")));
    auto p = start(billingdlg::open(&window, "PaymentModeDialog", args));
    auto *d = waitFor<PaymentModeDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(find<TapFrame>(d, "mode0")->property("selected").toBool());
    press(d, "submit");
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    ASSERT_TRUE(*p->result);
    // Voucher has no row in the grid, yet submitting without a tap returns it: a preselection
    // counts as the choice even when it can't be shown.
    EXPECT_EQ((*p->result)->value<PaymentMode>().id, "9");

    auto q = start(orderdialogs::openPaymentMode(&window, {mode("1", "Cash")}, std::nullopt));
    d = waitFor<PaymentModeDialog>();
    // Closing is not submitting: it ends the dialog without a selection and without the toast's
    // demand for one, and the answer is empty.
    press(d, "close");
    ASSERT_TRUE(testenv::waitUntil([&] { return q->done; }));
    EXPECT_EQ(*q->result, std::nullopt);
}
