// The choose-item dialog punching real items of the item table.

#include "database/db_dishes.h"
#include "dialog_fixture.h"
#include "database/key_const.h"
#include "flows/punch_dialogs.h"
#include "ui/placeorder/choose_item_dialog.h"

#include <QLabel>

namespace {

// Stores dishes in the item table, reads them back as the dialog's choices and taps a tile to see
// what reaches the order list. A test adds its dishes first, because item looks each one up in the
// table, and openChoose then hands them to the punch opener over the fake screen's widget. The
// opener's task gives no answer here, so the outcome is read from the shared AppConst lists and
// the recorded toasts, which start afresh with each test.
Json stored(int id, const char *name, Json extra = Json::object())
{
    Json o{{"dishid", id},         {"cusineid", "1"}, {"dishname", name}, {"price", "40"}, {"price_without_tax", "40"},
           {"tax_amt", "0"},       {"sold_by", "each"}, {"composite_item_track_stock", "false"}, {"in_stock", ""},
           {"pre_flag", "false"}};
    // Keys in extra overwrite the defaults one by one: with a price of 75 the row still keeps
    // price_without_tax at 40.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

class ChooseTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        KeyConst::saveVal("qty_dialog", false);
    }
    ChooseItemDialog *openChoose(std::vector<DishPojo> items)
    {
        punchdialogs::ChooseItemArgs a;
        a.items = std::move(items);
        // The caller does not wait for the dialog.
        tasks.push_back(std::make_unique<QCoro::Task<void>>(punchdialogs::openChooseItem(&screen.widget, std::move(a))));
        settle();
        // Null when no dialog opened, so callers assert on it before use.
        return screen.widget.findChild<ChooseItemDialog *>();
    }
    static DishPojo item(const char *id)
    {
        const std::optional<RowMap> row = DBDishes::getItemById(id);
        EXPECT_TRUE(row.has_value());
        // A missing row fails the expectation above and yields an empty dish, so the empty
        // optional is not dereferenced.
        return row ? DBDishes::dishInfo(nullptr, *row, false) : DishPojo{};
    }
    FakeScreen screen;
};

} // namespace

TEST_F(ChooseTest, TappingATilePunchesThatItemAndCloses)
{
    screen.widget.resize(900, 650);
    screen.widget.show();
    DBDishes::addDishes(Json::array({stored(1, "Tea 250 g"), stored(2, "Tea 500 g", {{"price", "75"}})}));
    ChooseItemDialog *d = openChoose({item("1"), item("2")});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QWidget *>("item0")->findChild<QLabel *>("name")->text(), "Tea 250 g");
    EXPECT_EQ(d->findChild<QWidget *>("item1")->findChild<QLabel *>("name")->text(), "Tea 500 g");
    shot(d, "choose_item_dialog");
    // Closing may delete the dialog while the test still waits; the QPointer then turns null, and
    // the wait accepts that as well as a hidden dialog.
    QPointer<ChooseItemDialog> guard(d);
    tap(d->findChild<QWidget *>("item1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    ASSERT_TRUE(testenv::waitUntil([&] { return AppConst::dishorederlist.size() == 1; }));
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, "2");
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{2});
}

TEST_F(ChooseTest, RefusedPunchShowsItsMessageAndStillCloses)
{
    screen.widget.resize(900, 650);
    screen.widget.show();
    KeyConst::saveVal("lowstock", false);
    KeyConst::saveVal("lowstockpunch", false);
    DBDishes::addDishes(Json::array({stored(1, "Soap", {{"composite_item_track_stock", "true"}, {"in_stock", "0"}}),
                                     stored(2, "Soap big")}));
    ChooseItemDialog *d = openChoose({item("1"), item("2")});
    ASSERT_NE(d, nullptr);
    QPointer<ChooseItemDialog> guard(d);
    tap(d->findChild<QWidget *>("item0"));
    ASSERT_TRUE(testenv::waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    settle();
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("out_of_stock")});
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}
