// The variant picker over children stored in a real item table.

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "dialog_fixture.h"
#include "flows/punch_dialogs.h"
#include "ui/common/tap_frame.h"
#include "ui/placeorder/variant_picker_dialog.h"

#include <QLabel>
#include <QToolButton>

namespace {

// Builds a child of the item made by parent(), untracked and therefore in stock. Keys in extra are
// written last and replace the defaults, which is how tracked() switches stock tracking on.
Json variant(int id, const char *name, const char *size, const char *colour, Json extra = Json::object())
{
    Json o{{"dishid", id},   {"cusineid", "1"},     {"dishname", name},      {"price", "250"},
           {"parent_id", "100"}, {"attr_size", size}, {"attr_color", colour}, {"composite_item_track_stock", "false"},
           {"in_stock", ""}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// Stock is passed as text, so a test can also store values such as "-2" or "abc".
Json tracked(const char *stock) { return Json{{"composite_item_track_stock", "true"}, {"in_stock", stock}}; }

DishPojo parent()
{
    DishPojo d;
    // This id has to equal the parent_id written by variant(), or the picker would find no
    // children.
    d.dishid = "100";
    d.dishname = "Shirt";
    return d;
}

// Runs the picker's coroutine and collects its answer. Two members are needed because picked is
// empty both before an answer and after closing without one; done tells these apart and is set
// last.
class VariantTest : public DialogTest {
protected:
    // Opens the picker through the installed opener; the answer lands in `picked`.
    VariantPickerDialog *openPicker()
    {
        tasks.push_back(std::make_unique<QCoro::Task<void>>(run()));
        // Processing events once brings the dialog up. Its children load afterwards, so the wait
        // for loading() to end must come before any lookup of cells or chips.
        QCoreApplication::processEvents();
        auto *d = window->findChild<VariantPickerDialog *>();
        // An EXPECT is used because ASSERT macros need a function that returns void. A missing
        // dialog is returned as null for the caller to assert on.
        if (d) EXPECT_TRUE(testenv::waitUntil([&] { return !d->loading(); }));
        settle();
        return d;
    }
    QCoro::Task<void> run()
    {
        punchdialogs::VariantPickerArgs args;
        args.item = parent();
        std::optional<DishPojo> r = co_await punchdialogs::openVariantPicker(window.get(), std::move(args));
        picked = r;
        done = true;
    }
    static QString title(QWidget *w) { return w->findChild<QLabel *>("title")->text(); }
    static QString detail(QWidget *w) { return w->findChild<QLabel *>("detail")->text(); }

    std::optional<DishPojo> picked;
    bool done = false;
};

} // namespace

TEST_F(VariantTest, SizesAndColoursMakeASortedMatrix)
{
    DBDishes::addDishes(Json::array({
        variant(1, "S Red", "S", "Red"), variant(2, "M Red", "M", "Red"), variant(3, "L Blue", "L", "Blue"),
        variant(4, "XL Blue", "XL", "Blue"), variant(5, "M Blue", "M", "Blue", tracked("3")),
        variant(6, "S Blue", "S", "Blue", tracked("0")),
        variant(7, "M Red again", "M", "Red"), // same pair: the cell shows the first loaded
        variant(8, "Only size", "XXL", ""),    // no colour: no cell of its own
    }));
    auto *d = openPicker();
    ASSERT_NE(d, nullptr);
    // Sizes are sorted as plain text, so XL comes after S and not in garment order. XXL is listed
    // although its only child has no colour and so gets no cell.
    EXPECT_EQ(d->sizes(), QStringList({"L", "M", "S", "XL", "XXL"}));
    EXPECT_EQ(d->colours(), QStringList({"Blue", "Red"}));
    ASSERT_NE(d->findChild<QWidget *>("matrix"), nullptr);
    EXPECT_EQ(d->findChild<QWidget *>("list"), nullptr);
    EXPECT_NE(d->findChild<QWidget *>("head_XL"), nullptr);
    EXPECT_EQ(d->findChild<QWidget *>("cell_XXL_"), nullptr);

    // A missing pair shows a greyed dash that does nothing.
    auto *gap = d->findChild<TapFrame *>("cell_L_Red");
    ASSERT_NE(gap, nullptr);
    EXPECT_EQ(title(gap), QString::fromUtf8("\u2014"));
    EXPECT_FALSE(gap->isTappable());
    EXPECT_EQ(d->_find("M", "Red")->dishname, "M Red");
    EXPECT_EQ(detail(d->findChild<QWidget *>("cell_M_Blue")), "3 left");
    EXPECT_EQ(detail(d->findChild<QWidget *>("cell_M_Red")), "In stock");
    auto *out = d->findChild<TapFrame *>("cell_S_Blue");
    EXPECT_EQ(detail(out), "Out");
    shot(d, "variant_picker_matrix");
    out->tap(); // out of stock: nothing
    gap->tap();
    // Gives an answer time to arrive, so that done being false really means neither tap chose
    // anything.
    settle();
    EXPECT_FALSE(done);

    // This child is tracked with 3 in stock, so it can be chosen, and the answer is its full
    // record and not the parent's.
    d->findChild<TapFrame *>("cell_M_Blue")->tap();
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->dishid, "5");
    EXPECT_EQ(picked->dishname, "M Blue");
}

// With sizes but no colours a matrix makes no sense, so children appear as chips titled by their
// attribute. Tracked stock of "-2" and "abc" both read "Out", and such chips cannot be tapped.
TEST_F(VariantTest, OneAttributeOrNoneMakesAList)
{
    DBDishes::addDishes(Json::array({
        variant(1, "Small", "S", ""), variant(2, "Medium", "M", "", tracked("-2")), variant(3, "Plain", "", ""),
        variant(4, "Odd", "L", "", tracked("abc")),
    }));
    auto *d = openPicker();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->findChild<QWidget *>("list"), nullptr);
    EXPECT_EQ(d->findChild<QWidget *>("matrix"), nullptr);
    struct Case {
        const char *id;
        QString title;
        QString stock;
        bool tappable;
    } cases[] = {
        {"1", "S", "In stock", true},
        {"2", "M", "Out", false},
        {"3", "Plain", "In stock", true}, // neither attribute: its name
        {"4", "L", "Out", false},          // a stock text that is no number counts 0
    };
    for (const Case &c : cases) {
        auto *chip = d->findChild<TapFrame *>(QString("child_") + c.id);
        ASSERT_NE(chip, nullptr) << c.id;
        EXPECT_EQ(title(chip), c.title) << c.id;
        // In the list the detail holds the price, a dot and the stock text inside a span, so the
        // two ends are checked separately. Matrix cells show the stock text alone.
        EXPECT_TRUE(detail(chip).endsWith(c.stock + "</span>")) << detail(chip).toStdString();
        EXPECT_TRUE(detail(chip).startsWith("250  \u00B7  ")) << detail(chip).toStdString();
        EXPECT_EQ(chip->isTappable(), c.tappable) << c.id;
    }
    shot(d, "variant_picker_list");
    tap(d->findChild<QWidget *>("child_2"));
    settle();
    EXPECT_FALSE(done);
    tap(d->findChild<QWidget *>("child_1"));
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->dishid, "1");
}

TEST_F(VariantTest, TrackedChildWithoutStoredStockIsOutAndNoChildrenSaySo)
{
    DBDishes::addDishes(Json::array({variant(1, "Small", "S", "", tracked("4"))}));
    // The child was added with stock 4, so the column is set to NULL directly in the table.
    // Without this it would show as available; with it, a tracked child with unknown stock counts
    // as out.
    DBCuisine::db().database().exec("UPDATE tblDishItemNew SET currrentstock = NULL WHERE dishid = '1'");
    auto *d = openPicker();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(detail(d->findChild<QWidget *>("child_1")).contains(">Out<"), true);
    DialogHost::of(d)->tapBarrier();
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    EXPECT_FALSE(picked.has_value());

    // Must be cleared before the second opening, or the later wait would end at once on the flag
    // left by the first.
    done = false;
    DBDishes::deleteAll();
    d = openPicker();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->findChild<QWidget *>("empty"), nullptr);
    EXPECT_EQ(d->findChild<QLabel *>("emptyText")->text(), "No variants found");
    shot(d, "variant_picker_empty");
    // The close button has the same effect as the barrier above: the coroutine finishes and picked
    // stays empty.
    click(d->findChild<QToolButton *>("close"));
    ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
    EXPECT_FALSE(picked.has_value());
}

TEST_F(VariantTest, ResultsOfALoadAfterClosingAreDropped)
{
    DBDishes::addDishes(Json::array({variant(1, "Small", "S", "")}));
    // Created directly and not through the opener, so the test controls its lifetime and can
    // delete it in the middle of a load.
    QPointer<VariantPickerDialog> d = new VariantPickerDialog(parent());
    EXPECT_TRUE(d->loading());
    ASSERT_NE(d->findChild<QWidget *>("loading"), nullptr);
    delete d.data(); // closed before the load ran
    // Lets the outstanding load run its course with the dialog already gone; its result must not
    // reach the deleted widget.
    settle();
    EXPECT_TRUE(d.isNull());
}
