// The modifier chooser driven by clicks, with a host that changes the
// item's records by the shared selection rule and redraws it.

#include "dialog_fixture.h"
#include "support/item_choices.h"
#include "rules/entry_rules.h"
#include "flows/punch_dialogs.h"
#include "ui/common/trevko_qty.h"
#include "ui/placeorder/modifier_chooser.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace {

Pre pre(const char *id, const char *cat, const char *name, const char *price, const char *type)
{
    return testitems::choice(id, cat, name, price, type);
}

// No caller here passes a fourth argument, so minSelection stays 0 and each category may be left
// without a choice.
ModifierCat cat(const char *id, const char *name, int64_t max, int64_t min = 0)
{
    ModifierCat c;
    c.catId = id;
    c.catName = name;
    c.modifierSelection = max;
    c.minSelection = min;
    return c;
}

// Sizes (variations, at most 1) and toppings (add-ons, at most 2).
DishPojo pizza()
{
    DishPojo d;
    d.dishid = "5";
    d.dishname = "Pizza";
    // The order and contents matter to the tests. Category 3 has maximum 0 and no modifiers, which
    // gives a heading without a limit text. Olives is priced 0, which gives a chip without a
    // price.
    d.modifierCat = {cat("1", "Size", 1), cat("2", "Toppings", 2), cat("3", "Empty", 0)};
    d.pre = {pre("11", "1", "Small", "100", "Single"), pre("12", "1", "Large", "150", "Single"),
             pre("21", "2", "Cheese", "20", "Multi"), pre("22", "2", "Olives", "0", "Multi"),
             pre("23", "2", "Onion", "10", "Multi")};
    return d;
}

// Plays the screen that owns the item. The chooser reads item.pre through a pointer and reports
// clicks by callback; the host changes its records and then calls redraw. The callbacks capture
// this and the chooser holds &item.pre, so a Host must not be copied or moved once make() has run.
struct Host {
    DishPojo item = pizza();
    PreUI *ui = nullptr;
    std::vector<QString> messages;

    PreUI *make(bool addonsQty, bool setDefault, QWidget *parent)
    {
        // Both callbacks go through ui, which is set only after the constructor has returned. A
        // callback fired from inside the constructor would find ui still null, so the default
        // selection has to come later.
        ui = new PreUI(
            addonsQty, item.modifierCat, &item.pre,
            [this](const Pre &p, int64_t max) {
                // The translation function hands each key back unchanged, so a refusal reads
                // "txt_max 2 txt_allowd" whatever the language.
                const auto r = entryrules::selPre(item, p.preid.value_or(""), p.pretype.value_or(""), max,
                                                  [](const QString &k) { return k; });
                if (!r.message.isEmpty()) messages.push_back(r.message);
                ui->redraw(item.modifierCat);
            },
            [this](const Pre &p) {
                // A quantity change arrives as a whole record and replaces the one with the same
                // preid, so selection flag and quantity change together.
                for (Pre &own : item.pre)
                    if (own.preid == p.preid) own = p;
                ui->redraw(item.modifierCat);
            },
            setDefault, parent);
        return ui;
    }
    // Returns a reference into the host's own records, so each call sees the state after the
    // latest click. An unknown id throws, so a mistyped id fails the test instead of comparing
    // against some default.
    const Pre &get(const char *id) const
    {
        for (const Pre &p : item.pre)
            if (p.preid == id) return p;
        throw std::runtime_error("no such modifier");
    }
    int64_t count(const char *catId) const
    {
        for (const ModifierCat &c : item.modifierCat)
            if (c.catId == catId) return c.selectedCount;
        // Unlike 0, which means that nothing is selected, -1 can only mean an unknown category id.
        return -1;
    }
};

// Both chip() and row() search for "pre_" plus the id, but chip() accepts only a QPushButton. It
// therefore returns null when the modifier is drawn as a row, and the tests use that to tell the
// two layouts apart.
class PreUITest : public DialogTest {
protected:
    QPushButton *chip(const char *id) { return window->findChild<QPushButton *>(QString("pre_") + id); }
    QWidget *row(const char *id) { return window->findChild<QWidget *>(QString("pre_") + id); }
    TrevkoQty *stepper(const char *id) { return window->findChild<TrevkoQty *>(QString("qty_") + id); }
    void show(PreUI *ui)
    {
        // Qt hides a widget when its parent is set, so show() has to come afterwards. The closing
        // settle() lets queued work run; tests that ask for a default read the selection right
        // after this call.
        ui->setParent(window.get());
        ui->resize(900, 600);
        ui->show();
        settle();
    }
};

} // namespace

TEST_F(PreUITest, VariationsSelectTheirFirstByThemselvesAndMoveButNeverClear)
{
    Host h;
    show(h.make(false, true, window.get()));
    EXPECT_TRUE(h.get("11").isSelected);
    EXPECT_EQ(h.get("11").qty, 1);
    EXPECT_EQ(h.count("1"), 1);
    ASSERT_NE(chip("11"), nullptr);
    EXPECT_TRUE(chip("11")->property("selectedChip").toBool());

    click(chip("11")); // a chosen variation cannot be tapped off
    EXPECT_TRUE(h.get("11").isSelected);
    // The new choice replaces the old one instead of being refused at the maximum of 1: 11 is
    // cleared, 12 is set, and the count stays 1.
    click(chip("12"));
    EXPECT_FALSE(h.get("11").isSelected);
    EXPECT_TRUE(h.get("12").isSelected);
    EXPECT_EQ(h.count("1"), 1);
    settle(); // the category has a selection: no default fires again
    EXPECT_TRUE(h.get("12").isSelected);
    EXPECT_FALSE(h.get("11").isSelected);
    shot(window.get(), "pre_ui_chips");
}

TEST_F(PreUITest, WithoutDefaultNothingIsPreselected)
{
    Host h;
    show(h.make(false, false, window.get()));
    EXPECT_FALSE(h.get("11").isSelected);
    EXPECT_EQ(h.count("1"), 0);
}

// Expected headings are built with the translated texts, unlike the refusal messages from Host,
// which keep the raw keys. A maximum of 0 leaves out the whole bracket, so category 3 reads just
// "Empty".
TEST_F(PreUITest, HeadingsAndChipLabels)
{
    Host h;
    PreUI *ui = h.make(false, false, window.get());
    show(ui);
    struct Case {
        const char *catId;
        QString heading;
    } cases[] = {
        {"1", "Size (" + tr("txt_max") + " 1 " + tr("txt_allowd") + ")"},
        {"2", "Toppings (" + tr("txt_max") + " 2 " + tr("txt_allowd") + ")"},
        {"3", "Empty"},
    };
    for (const Case &c : cases) {
        QWidget *block = window->findChild<QWidget *>(QString("cat_") + c.catId);
        ASSERT_NE(block, nullptr) << c.catId;
        EXPECT_EQ(block->findChild<QLabel *>("heading")->text(), c.heading) << c.catId;
    }
    // A category without modifiers has its heading alone.
    EXPECT_EQ(window->findChild<QWidget *>("cat_3")->findChildren<QPushButton *>().size(), 0);
    // A modifier priced 0 shows its name alone; others their formatted price.
    EXPECT_EQ(chip("22")->text(), "Olives");
    // Only the start and end of the label are compared, which leaves open what the price format
    // puts between the name and "20.00".
    EXPECT_TRUE(chip("21")->text().startsWith("Cheese "));
    EXPECT_TRUE(chip("21")->text().endsWith("20.00")) << chip("21")->text().toStdString();
}

TEST_F(PreUITest, AddOnChipsKeepQuantityOneAndRespectTheMaximum)
{
    Host h;
    show(h.make(false, false, window.get()));
    EXPECT_EQ(stepper("21"), nullptr); // chips, no steppers
    click(chip("21"));
    click(chip("22"));
    EXPECT_EQ(h.get("21").qty, 1);
    EXPECT_EQ(h.count("2"), 2);
    // With 21 and 22 chosen the count is already 2, so the selection rule leaves 23 unselected and
    // returns one message, which Host stores.
    click(chip("23")); // third beyond the maximum of 2
    EXPECT_FALSE(h.get("23").isSelected);
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0], "txt_max 2 txt_allowd");
    click(chip("21")); // an add-on can be tapped off
    EXPECT_FALSE(h.get("21").isSelected);
    // Tapping a chip off keeps quantity 1, whereas a stepper taken down to the end leaves 0.
    // Whether a modifier is chosen must be read from isSelected, not from qty.
    EXPECT_EQ(h.get("21").qty, 1);
    EXPECT_EQ(h.count("2"), 1);
}

TEST_F(PreUITest, AddOnRowsWithSteppers)
{
    Host h;
    show(h.make(true, false, window.get()));
    // Variations stay chips even with steppers on; add-ons become rows.
    EXPECT_NE(chip("11"), nullptr);
    // The row for 21 carries the same object name, but it is no QPushButton, so the chip lookup
    // finds nothing.
    EXPECT_EQ(chip("21"), nullptr);
    ASSERT_NE(stepper("21"), nullptr);

    click(stepper("21")->increaseButton()); // plus at 0 selects with 1
    EXPECT_TRUE(h.get("21").isSelected);
    EXPECT_EQ(h.get("21").qty, 1);
    click(stepper("21")->increaseButton());
    EXPECT_EQ(h.get("21").qty, 2);
    EXPECT_EQ(stepper("21")->quantityLabel()->text(), "2");
    shot(window.get(), "pre_ui_rows");
    click(stepper("21")->decreaseButton());
    EXPECT_EQ(h.get("21").qty, 1);
    EXPECT_TRUE(h.get("21").isSelected);
    click(stepper("21")->decreaseButton()); // at 1: unselects, quantity 0
    EXPECT_FALSE(h.get("21").isSelected);
    EXPECT_EQ(h.get("21").qty, 0);
    EXPECT_EQ(h.count("2"), 0);
    click(stepper("21")->decreaseButton()); // at 0 nothing happens
    EXPECT_FALSE(h.get("21").isSelected);
    EXPECT_EQ(h.get("21").qty, 0);

    // Tapping a row toggles it and leaves its quantity as it was.
    click(stepper("22")->increaseButton());
    click(stepper("22")->increaseButton());
    ASSERT_EQ(h.get("22").qty, 2);
    // Two plus clicks made the quantity 2. The tap clears only isSelected, so the record is
    // unselected with quantity 2 and the stepper still shows 2.
    tap(row("22"));
    EXPECT_FALSE(h.get("22").isSelected);
    EXPECT_EQ(h.get("22").qty, 2);
    EXPECT_EQ(stepper("22")->quantityLabel()->text(), "2");
}

TEST_F(PreUITest, FactoryChooserReportsStepperChangesToItsHost)
{
    // A host that rebuilds the chooser from its own records after each change.
    DishPojo item = pizza();
    // Serves as parent of each chooser and as context of the timers; Qt drops a pending single
    // shot when its context object is destroyed.
    QWidget *holder = new QWidget(window.get());
    holder->resize(900, 600);
    holder->show();
    // Declared before it is assigned because the callbacks inside the lambda refer to rebuild
    // itself. They hold it by reference, so it has to live as long as clicks can arrive.
    std::function<void()> rebuild;
    QPointer<QWidget> current;
    rebuild = [&] {
        // The old chooser is deleted through the event loop, so it can exist for a short time
        // beside its successor. The QPointer turns null by itself if the widget goes away.
        if (current) current->deleteLater();
        punchdialogs::ModifierChooserArgs a;
        a.addonsQty = true;
        a.categories = item.modifierCat;
        a.modifiers = item.pre;
        a.setDefault = false;
        a.onSelect = [&](const Pre &p, int64_t max) {
            entryrules::selPre(item, p.preid.value_or(""), p.pretype.value_or(""), max, [](const QString &k) { return k; });
            // Posting the rebuild lets the chooser's click handling return before that chooser is
            // replaced. The new one is filled from item, which selPre has already changed.
            QTimer::singleShot(0, holder, rebuild);
        };
        a.onQty = [&](const Pre &p) {
            for (Pre &own : item.pre)
                if (own.preid == p.preid) own = p;
            QTimer::singleShot(0, holder, rebuild);
        };
        current = punchdialogs::makeModifierChooser(holder, std::move(a));
        current->show();
    };
    rebuild();
    settle();
    ASSERT_NE(qobject_cast<PreUI *>(current.data()), nullptr);
    // Each change replaces the chooser, so the stepper is looked up anew through current for every
    // step. The settle() after the click runs the posted rebuild; without it the next step would
    // click the outdated stepper.
    auto step = [&](bool up) {
        auto *s = current->findChild<TrevkoQty *>("qty_23");
        ASSERT_NE(s, nullptr);
        click(up ? s->increaseButton() : s->decreaseButton());
        settle();
    };
    step(true);
    step(true);
    // Index 4 is the fifth entry of pizza(), the onion with id 23.
    EXPECT_EQ(item.pre[4].qty, 2);
    EXPECT_TRUE(item.pre[4].isSelected);
    step(false);
    step(false);
    EXPECT_FALSE(item.pre[4].isSelected);
    EXPECT_EQ(item.pre[4].qty, 0);
    step(true); // selects again with 1, not 2
    EXPECT_TRUE(item.pre[4].isSelected);
    EXPECT_EQ(item.pre[4].qty, 1);
}
