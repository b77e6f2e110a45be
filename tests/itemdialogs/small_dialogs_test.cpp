// Combo contents, the line comment dialog and the batch picker, opened for
// real and driven by clicks.

#include "dialog_fixture.h"
#include "flows/punch_dialogs.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_qty.h"
#include "ui/placeorder/batch_dialog.h"
#include "ui/placeorder/combo_ui.h"
#include "ui/placeorder/item_cmt_dialog.h"

#include <QLabel>
#include <QToolButton>

namespace {

// The quantity is text, as the record stores it, and is shown as it stands after the label.
ComboItem part(const char *name, const char *qty)
{
    ComboItem c;
    c.itemName = name;
    c.qty = qty;
    return c;
}

ItemCmtPojo comment(const char *id, const char *text)
{
    ItemCmtPojo c;
    c.id = id;
    c.comment = text;
    return c;
}

} // namespace

TEST_F(DialogTest, ComboContentsListEachComponentWithItsQuantity)
{
    auto *combo = punchdialogs::makeComboContents(
        window.get(), {{part("Burger", "1"), part("Fries", "2")}, QStringLiteral("Meal deal")});
    ASSERT_NE(qobject_cast<ComboUI *>(combo), nullptr);
    combo->show();
    EXPECT_EQ(combo->findChild<QLabel *>("heading")->text(), "Meal deal");
    // Component names count from 0, so component1 is the second part, the fries.
    QWidget *fries = combo->findChild<QWidget *>("component1");
    ASSERT_NE(fries, nullptr);
    EXPECT_EQ(fries->findChild<QLabel *>("name")->text(), "Fries");
    EXPECT_EQ(fries->findChild<QLabel *>("qtyTag")->text(), tr("txt_qty") + ": 2");
    shot(combo, "combo_contents");

    // With no parts the heading is still shown, and not even component0 exists.
    ComboUI empty({}, QStringLiteral("Nothing"));
    EXPECT_EQ(empty.findChild<QWidget *>("component0"), nullptr);
    EXPECT_EQ(empty.findChild<QLabel *>("heading")->text(), "Nothing");
}

TEST_F(DialogTest, CommentsAreTickedInListOrderOnTheCallersRecords)
{
    std::vector<ItemCmtPojo> list{comment("1", "No onion"), comment("2", "Spicy"), comment("3", "Extra hot")};
    // The dialog works on the caller's vector through a pointer, so ticks land in list at once and
    // not only on submit. The vector must outlive the dialog.
    auto *dlg = open(new ItemCmtDialog(&list));
    tap(child(dlg, "comment2"));
    tap(child(dlg, "comment0"));
    tap(child(dlg, "comment1"));
    tap(child(dlg, "comment1")); // twice: unticked again
    EXPECT_TRUE(list[0].isSelected);
    EXPECT_FALSE(list[1].isSelected);
    EXPECT_TRUE(list[2].isSelected);
    EXPECT_TRUE(child(dlg, "comment0")->property("ticked").toBool());
    shot(dlg, "item_comment_dialog");
    click(child(dlg, "submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    ASSERT_TRUE(result->has_value());
    const QVariantMap m = (*result)->toMap();
    EXPECT_EQ(m.value("selcmt").toString(), "No onion,Extra hot"); // list order, not tap order
    const auto back = m.value("list").value<std::vector<ItemCmtPojo>>();
    ASSERT_EQ(back.size(), 3u);
    EXPECT_TRUE(back[0].isSelected);
    EXPECT_FALSE(back[1].isSelected);
}

// Closing by the barrier gives no answer, yet the tick on the second comment stays, because the
// tap has already written it into the caller's records. A caller that wants a cancel to undo ticks
// has to keep its own copy.
TEST_F(DialogTest, CommentDialogClosedWithoutSubmitKeepsTheTicks)
{
    std::vector<ItemCmtPojo> list{comment("1", "A"), comment("2", "B")};
    auto *dlg = open(new ItemCmtDialog(&list));
    tap(child(dlg, "comment1"));
    DialogHost::of(dlg)->tapBarrier();
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_TRUE(list[1].isSelected);
}

// Submitting an empty list is still an answer: the optional has a value, with an empty list and
// empty text. That differs from closing the dialog, which gives no value.
TEST_F(DialogTest, CommentOpenerWithAnEmptyListAnswersEmpty)
{
    std::optional<punchdialogs::ItemCommentResult> out;
    bool done = false;
    // The coroutine reads its captures from the lambda object after each suspension, so body must
    // be a named variable that lives until done is set. Calling a temporary lambda would leave
    // those captures dangling.
    auto body = [&]() -> QCoro::Task<void> {
        punchdialogs::ItemCommentArgs none;
        out = co_await punchdialogs::openItemComment(window.get(), std::move(none));
        done = true;
    };
    auto t = body();
    settle();
    auto *dlg = window->findChild<ItemCmtDialog *>();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->findChild<QWidget *>("comment0"), nullptr);
    click(child(dlg, "submit"));
    // The flag is set after out has been assigned, so waiting for it makes the reads below valid.
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    ASSERT_TRUE(out.has_value());
    EXPECT_TRUE(out->list.empty());
    EXPECT_EQ(out->selcmt, "");
}

namespace {

// The id is given as text but stored as a number, and std::stoi throws if it is not numeric. Stock
// is passed as Json so that a test can supply either a number or a text.
Json batch(const char *id, const char *no, Json stock)
{
    return Json{{"id", std::stoi(id)}, {"batch_no", no}, {"remaining_stock", stock}};
}

// Opens the picker through its opener and keeps the running coroutine in tasks while the dialog
// waits for input. openArgs() returns null if no dialog appeared, so callers assert on it first.
// Once the dialog closes, run() stores the answer in result.
class BatchTest : public DialogTest {
protected:
    Batchdialog *openArgs(punchdialogs::BatchPickerArgs args)
    {
        tasks.push_back(std::make_unique<QCoro::Task<void>>(run(std::move(args))));
        settle();
        return window->findChild<Batchdialog *>();
    }
    // The arguments are taken by value so that they live in the coroutine's frame; a reference
    // would dangle as soon as openArgs() returned.
    QCoro::Task<void> run(punchdialogs::BatchPickerArgs args)
    {
        DialogResult r = co_await punchdialogs::openBatchPicker(window.get(), std::move(args));
        result = r;
    }
    // Steppers are named by row position from 0, not by batch id.
    TrevkoQty *qty(Batchdialog *d, int i) { return d->findChild<TrevkoQty *>(QString("qty%1").arg(i)); }
};

} // namespace

// The offer names its batches in a comma-separated list, so both "8" and "8,9" mark batch 8 and
// leave 7 alone. A percentage adds "-10%" to the name, an amount adds "-5", and another type shows
// the name only.
TEST_F(BatchTest, OfferLabelMarksOnlyTheBatchesItCovers)
{
    struct Case {
        std::string offer;
        QString label;
    } cases[] = {
        {R"({"offer_item_batch":"8","name":"Fresh","discount_type":"percentage","discount_percentage":"10"})",
         "Offer: Fresh-10%"},
        {R"({"offer_item_batch":"8,9","name":"Flat","discount_type":"amount","discount_amt":"5"})", "Offer: Flat-5"},
        {R"({"offer_item_batch":"8","name":"Plain","discount_type":"bogo"})", "Offer: Plain"},
    };
    for (const Case &c : cases) {
        Batchdialog d("Milk", QString::fromStdString(c.offer), Json::array({batch("7", "B-7", 5), batch("8", "B-8", 5)}),
                      false);
        EXPECT_EQ(d.offerLabel(), c.label);
        QWidget *row7 = d.findChild<QWidget *>("batch0");
        QWidget *row8 = d.findChild<QWidget *>("batch1");
        EXPECT_EQ(row7->findChild<QLabel *>("offer"), nullptr);
        ASSERT_NE(row8->findChild<QLabel *>("offer"), nullptr);
        EXPECT_EQ(row8->findChild<QLabel *>("offer")->text(), c.label);
    }
    Batchdialog none("Milk", "", Json::array({batch("8", "B-8", 5)}), false);
    EXPECT_EQ(none.offerLabel(), "");
    EXPECT_EQ(none.findChild<QLabel *>("offer"), nullptr);
}

TEST_F(BatchTest, StepperStaysWithinOneAndTheRemainingStock)
{
    // The stock is the text "3" and must still act as a number. From 1, four plus clicks stop at
    // 3, and four minus clicks stop at 1 again. Reaching either limit shows no toast.
    Batchdialog *d = openArgs({"Milk", "", Json::array({batch("7", "B-7", "3")}), false});
    ASSERT_NE(d, nullptr);
    for (int i = 0; i < 4; ++i) click(qty(d, 0)->increaseButton());
    EXPECT_EQ(d->batches()[0]["qty"], 3);
    EXPECT_EQ(qty(d, 0)->quantityLabel()->text(), "3");
    for (int i = 0; i < 4; ++i) click(qty(d, 0)->decreaseButton());
    EXPECT_EQ(d->batches()[0]["qty"], 1);
    EXPECT_TRUE(feedback.toasts().empty());
}

TEST_F(BatchTest, PunchingStartsWithNoRowAndRefusesAnEmptySubmit)
{
    Batchdialog *d = openArgs({"Milk", "", Json::array({batch("7", "B-7", 5), batch("8", "B-8", 5)}), false});
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(child(d, "batch0")->property("selectedRow").toBool());
    EXPECT_EQ(d->batches()[1]["sel"], false);
    // No row is chosen, so submit shows one toast and leaves the dialog open for another try.
    click(child(d, "submit"));
    settle();
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Select Batch"});
    EXPECT_FALSE(closed());

    // Choosing a row, stepping another and submitting returns the chosen row's own quantity.
    tap(child(d, "batch1"));
    // Every row starts at 1, so the first goes to 3 and the second to 2. The answer of batch 8
    // with quantity 2 shows that stepping another row neither moves the selection nor changes the
    // chosen row's quantity.
    click(qty(d, 0)->increaseButton());
    click(qty(d, 0)->increaseButton());
    click(qty(d, 1)->increaseButton());
    shot(d, "batch_dialog");
    click(child(d, "submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    ASSERT_TRUE(result->has_value());
    const QVariantMap m = (*result)->toMap();
    EXPECT_EQ(m.value("batchId").toString(), "8");
    EXPECT_EQ(m.value("qty").toLongLong(), 2);
}

TEST_F(BatchTest, EditingPresetsAndPreselectsTheLinesBatch)
{
    Json b = batch("17", "B-17", 9);
    // The quantity already on the order line travels inside the batch record. With the last
    // argument true, the stepper starts at this 4 and the row is already selected, so submitting
    // at once returns the line unchanged.
    b["qty"] = 4;
    Batchdialog *d = openArgs({"Milk", "", Json::array({b}), true});
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(child(d, "batch0")->property("selectedRow").toBool());
    EXPECT_EQ(qty(d, 0)->quantityLabel()->text(), "4");
    tap(child(d, "batch0")); // tapping the selected row changes nothing
    click(child(d, "submit"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    ASSERT_TRUE(result->has_value());
    const QVariantMap m = (*result)->toMap();
    EXPECT_EQ(m.value("batchId").toString(), "17");
    EXPECT_EQ(m.value("qty").toLongLong(), 4);
}

// Even in editing mode, closing by the barrier yields a result without a value, so a caller can
// tell it from a submit.
TEST_F(BatchTest, CloseStripAnswersNothing)
{
    Batchdialog *d = openArgs({"Milk", "", Json::array({batch("7", "B-7", 5)}), true});
    ASSERT_NE(d, nullptr);
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    EXPECT_FALSE(result->has_value());
}
