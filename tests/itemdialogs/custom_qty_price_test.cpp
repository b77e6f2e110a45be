// The custom quantity and price dialog, driven by its keypads, steppers and
// chips in both window shapes.

#include "dialog_fixture.h"
#include "flows/punch_dialogs.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_key_pad.h"
#include "ui/common/trevko_qty.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/custom_qty_price.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Opens the custom quantity and price dialog through its punch opener, works its controls and
// compares the map it answers with. openWith starts run as a task kept by the fixture, and run
// puts the dialog's answer into the shared result, which is what closed and add look at. Tests
// that go through several cases reset result and close a dialog that stayed open before the next
// one, since openWith finds the dialog by its type under the one window.
DishPojo item(const char *openPrice, const char *openName = "false", const char *minimum = "")
{
    DishPojo d;
    d.dishid = "9";
    d.dishname = "Loose tea";
    d.price = "120";
    d.priceWithoutTax = "100";
    d.allowOpenPrice = openPrice;
    d.allowOpenDishName = openName;
    d.minimumSaleAmt = minimum;
    return d;
}

class CustomQtyTest : public DialogTest {
protected:
    // Returns the first such dialog under the window, or null when none opened. It does not reset
    // result, so a test opening a second dialog has to do that first.
    CustomQtyPrice *openWith(DishPojo d, bool showQty, bool hideName, OptText qty = std::nullopt)
    {
        punchdialogs::CustomQtyPriceArgs a;
        a.item = std::move(d);
        a.showQty = showQty;
        a.hideName = hideName;
        a.qty = std::move(qty);
        tasks.push_back(std::make_unique<QCoro::Task<void>>(run(std::move(a))));
        settle();
        return window->findChild<CustomQtyPrice *>();
    }
    // Takes its arguments by value, so they outlive openWith, which returns while the dialog is
    // still open. result is engaged for a dismissal too, then holding an empty answer: closed() is
    // true in both cases, and only has_value() on the answer tells them apart.
    QCoro::Task<void> run(punchdialogs::CustomQtyPriceArgs a)
    {
        DialogResult r = co_await punchdialogs::openCustomQtyPrice(window.get(), std::move(a));
        result = r;
    }
    // Turns the window (and the dialog covering it).
    void turn(CustomQtyPrice *d, int w, int h)
    {
        window->resize(w, h);
        settle();
        // A host that has not followed the window is resized by hand, as the dialog's shape
        // depends on the space it covers.
        if (DialogHost *host = DialogHost::of(d); host && host->size() != QSize(w, h)) host->resize(w, h);
        settle();
    }
    static void keys(TrevkoKeyPadNew *pad, const QStringList &seq)
    {
        // A failed assertion leaves only this helper; the calling test goes on.
        ASSERT_NE(pad, nullptr);
        for (const QString &k : seq) click(pad->keyButton(k));
    }
    static TrevkoKeyPadNew *pad(CustomQtyPrice *d, const char *name) { return d->findChild<TrevkoKeyPadNew *>(name); }
    static TrevkoQty *stepper(CustomQtyPrice *d) { return d->findChild<TrevkoQty *>("quantity"); }
    // For adds that are expected to succeed: it waits for the dialog to close. If it stays open or
    // answers nothing, the map is empty and each value reads as an empty string. Cases that expect
    // a refusal click the button themselves.
    QVariantMap add(CustomQtyPrice *d)
    {
        click(d->findChild<TrevkoButton *>("addButton"));
        EXPECT_TRUE(testenv::waitUntil([&] { return closed(); }));
        if (!closed() || !result->has_value()) return {};
        return (*result)->toMap();
    }
};

} // namespace

TEST_F(CustomQtyTest, LandscapeShowsBothPanelsAndPortraitOneWithChips)
{
    CustomQtyPrice *d = openWith(item("true"), true, false);
    ASSERT_NE(d, nullptr);
    // The fixture's window is 1000 by 700, wider than high.
    EXPECT_FALSE(d->portrait());
    EXPECT_TRUE(d->pricePanelShown());
    EXPECT_TRUE(d->qtyPanelShown());
    EXPECT_FALSE(d->chipsShown());
    EXPECT_TRUE(d->findChild<QWidget *>("pricePanel")->isVisible());
    EXPECT_TRUE(d->findChild<QWidget *>("qtyPanel")->isVisible());
    shot(d, "custom_qty_price_landscape");

    // Higher than wide: one panel at a time, starting with the price, and the chips switch between
    // them.
    turn(d, 600, 900);
    EXPECT_TRUE(d->portrait());
    EXPECT_TRUE(d->pricePanelShown());
    EXPECT_FALSE(d->qtyPanelShown());
    auto *priceChip = d->findChild<TrevkoChipButton *>("priceChip");
    ASSERT_NE(priceChip, nullptr);
    EXPECT_TRUE(priceChip->isSelectedChip());
    EXPECT_TRUE(priceChip->isVisible());
    shot(d, "custom_qty_price_portrait");

    click(d->findChild<TrevkoChipButton *>("qtyChip"));
    settle();
    EXPECT_FALSE(d->pricePanelShown());
    EXPECT_TRUE(d->qtyPanelShown());
    EXPECT_TRUE(d->findChild<TrevkoChipButton *>("qtyChip")->isSelectedChip());
    click(d->findChild<TrevkoChipButton *>("priceChip"));
    settle();
    EXPECT_TRUE(d->pricePanelShown());
    EXPECT_FALSE(d->qtyPanelShown());
}

TEST_F(CustomQtyTest, LineEditorUseOffersOnlyTheQuantity)
{
    // The item allows an open price and an open name, so it is the hideName argument that keeps
    // both away; with only the quantity left, no chips are needed even in portrait.
    CustomQtyPrice *d = openWith(item("true", "true"), true, true, QStringLiteral("2"));
    ASSERT_NE(d, nullptr);
    turn(d, 600, 900);
    EXPECT_FALSE(d->nameShown());
    EXPECT_EQ(d->findChild<QWidget *>("nameField"), nullptr);
    EXPECT_FALSE(d->pricePanelShown());
    EXPECT_FALSE(d->chipsShown());
    EXPECT_TRUE(d->qtyPanelShown());
    keys(pad(d, "qtyKeypad"), {"5"}); // appends to the given quantity
    EXPECT_EQ(d->qtyText(), "25");
    EXPECT_EQ(stepper(d)->quantityLabel()->text(), "25");
    // C empties the text to 0, so 7 replaces the 25 instead of extending it to 257.
    keys(pad(d, "qtyKeypad"), {"C", "7"});
    EXPECT_EQ(d->qtyText(), "7");
    const QVariantMap m = add(d);
    EXPECT_EQ(m.value("qty").toString(), "7");
    EXPECT_EQ(m.value("changePrice").toString(), "");
    // A missing key and an empty name would read alike through value(), so the absence is checked
    // with contains.
    EXPECT_FALSE(m.contains("changeName"));
}

TEST_F(CustomQtyTest, OpenPriceWithoutQuantityPanel)
{
    // Turned before opening, so the dialog is built in portrait and not switched to it.
    window->resize(600, 900);
    settle();
    CustomQtyPrice *d = openWith(item("true"), false, false);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->portrait());
    EXPECT_TRUE(d->pricePanelShown());
    EXPECT_FALSE(d->qtyPanelShown());
    EXPECT_FALSE(d->chipsShown());
    keys(pad(d, "priceKeypad"), {"4", ".", "5"});
    EXPECT_EQ(d->findChild<TrevkoTextField *>("priceField")->text(), "4.5");
    const QVariantMap m = add(d);
    // Without a quantity panel the answer still carries a quantity of 1.
    EXPECT_EQ(m.value("qty").toString(), "1");
    EXPECT_EQ(m.value("changePrice").toString(), "4.5");
}

TEST_F(CustomQtyTest, QuantityStepsAndKeys)
{
    CustomQtyPrice *d = openWith(item("false"), true, false);
    ASSERT_NE(d, nullptr);
    TrevkoQty *s = stepper(d);
    EXPECT_EQ(d->qtyText(), "0");
    click(s->decreaseButton()); // at 0 stays 0
    EXPECT_EQ(d->qtyText(), "0");
    click(s->increaseButton());
    EXPECT_EQ(d->qtyText(), "1");
    click(s->decreaseButton()); // never below 1
    EXPECT_EQ(d->qtyText(), "1");
    // Two steps up from 1 give 3.
    click(s->increaseButton());
    click(s->increaseButton());
    EXPECT_EQ(d->qtyText(), "3");
    keys(pad(d, "qtyKeypad"), {"C"});
    EXPECT_EQ(d->qtyText(), "0");
    EXPECT_EQ(s->quantityLabel()->text(), "0");
    keys(pad(d, "qtyKeypad"), {"0", "5"}); // after a "0" the keypad starts afresh
    EXPECT_EQ(d->qtyText(), "5");
}

TEST_F(CustomQtyTest, UntouchedQuantityAddsOne)
{
    CustomQtyPrice *d = openWith(item("false"), true, false);
    ASSERT_NE(d, nullptr);
    const QVariantMap m = add(d);
    // The untouched field shows 0, but the answer counts it as 1.
    EXPECT_EQ(m.value("qty").toString(), "1");
    EXPECT_EQ(m.value("changePrice").toString(), "");
}

// Only the exact text "true" brings up the field; "yes" does not. A field left empty keeps
// changeName out of the answer, so the caller can tell an unchanged name from a typed one.
TEST_F(CustomQtyTest, NameFieldOnlyForItemsMarkedTrue)
{
    struct Case {
        const char *openName;
        QString typed;
        bool shown;
        std::optional<QString> changeName;
    } cases[] = {
        {"false", "", false, std::nullopt},
        {"yes", "", false, std::nullopt},
        {"true", "", true, std::nullopt},
        {"true", "Green tea", true, QStringLiteral("Green tea")},
    };
    for (const Case &c : cases) {
        // Without this the previous case's answer would make closed() true at once, and add would
        // return the old map.
        result.reset();
        CustomQtyPrice *d = openWith(item("false", c.openName), true, false);
        ASSERT_NE(d, nullptr);
        auto *field = d->findChild<TrevkoTextField *>("nameField");
        EXPECT_EQ(field != nullptr, c.shown) << c.openName;
        if (field) {
            // Asked of the field's window, so the check holds even when that window is not the
            // active one.
            EXPECT_EQ(field->window()->focusWidget(), field->lineEdit()) << "the name field takes the focus";
            QTest::keyClicks(field->lineEdit(), c.typed);
        }
        const QVariantMap m = add(d);
        EXPECT_EQ(m.contains("changeName"), c.changeName.has_value()) << c.openName;
        if (c.changeName) EXPECT_EQ(m.value("changeName").toString(), *c.changeName);
        settle();
    }
}

// The limit itself is allowed: against a minimum of 50, 49.99 is refused and 50 passes.
TEST_F(CustomQtyTest, MinimumPriceRefusesOnlyATypedPriceBelowIt)
{
    struct Case {
        QStringList keys;
        bool refused;
    } cases[] = {
        {{"4", "9", ".", "9", "9"}, true},
        {{"5", "0"}, false},
        {{"6", "0"}, false},
        {{}, false}, // no price typed: no check
    };
    for (const Case &c : cases) {
        result.reset();
        feedback.events.clear();
        CustomQtyPrice *d = openWith(item("true", "false", "50"), true, false);
        ASSERT_NE(d, nullptr);
        keys(pad(d, "priceKeypad"), c.keys);
        // Not through add, which would wait for a close that a refused case does not bring.
        click(d->findChild<TrevkoButton *>("addButton"));
        settle();
        if (c.refused) {
            EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Allow minimum price 50"});
            EXPECT_FALSE(closed());
            EXPECT_EQ(d->priceText(), c.keys.join("")); // everything typed stays
            // A refused dialog is closed by hand, or the next case could find it in place of its
            // own.
            DialogHost::of(d)->closeWith(std::nullopt);
        } else {
            EXPECT_TRUE(feedback.toasts().empty()) << c.keys.join("").toStdString();
            ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
            ASSERT_TRUE(result->has_value());
            // With no keys pressed both sides are empty: an untyped price is answered as an empty
            // changePrice.
            EXPECT_EQ((*result)->toMap().value("changePrice").toString(), c.keys.join(""));
        }
        settle();
    }
}

// A part of a unit of an item sold each would be charged as typed while its
// discount and + and - count whole units: it is refused with a message.
TEST_F(CustomQtyTest, PartOfAUnitIsRefusedForAnItemSoldEach)
{
    struct Case {
        const char *soldBy;
        QStringList keys;
        bool refused;
    } cases[] = {
        {"each", {"1", ".", "5"}, true},
        {"each", {"2"}, false},
        {"weight", {"1", ".", "5"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.soldBy) + " " + c.keys.join("").toStdString());
        result.reset();
        feedback.events.clear();
        DishPojo d = item("false");
        d.soldBy = c.soldBy;
        // No quantity is given, so the keys start from 0 and 1 . 5 types 1.5. The name stays
        // hidden and the item has no open price, which leaves the quantity as the only thing that
        // can be refused.
        CustomQtyPrice *dlg = openWith(d, true, true);
        ASSERT_NE(dlg, nullptr);
        keys(pad(dlg, "qtyKeypad"), c.keys);
        click(dlg->findChild<TrevkoButton *>("addButton"));
        settle();
        if (c.refused) {
            const std::vector<QString> got = feedback.toasts();
            // Joined into one string, so a missing or an extra message also shows up, readably, in
            // the failure text.
            EXPECT_EQ(QStringList(got.begin(), got.end()).join("|").toStdString(), trevko::tr("txt_whole_qty").toStdString());
            EXPECT_FALSE(closed()) << "expected the dialog to stay open on " << dlg->qtyText().toStdString();
            DialogHost::of(dlg)->closeWith(std::nullopt);
        } else {
            EXPECT_TRUE(feedback.toasts().empty());
            ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
            ASSERT_TRUE(result->has_value());
            // The typed text comes back unchanged, 1.5 for the item sold by weight.
            EXPECT_EQ((*result)->toMap().value("qty").toString().toStdString(), c.keys.join("").toStdString());
        }
        settle();
    }
}

TEST_F(CustomQtyTest, HeaderCloseAnswersNothing)
{
    CustomQtyPrice *d = openWith(item("true"), true, false);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel *>("title")->text(), "Loose tea");
    // The stored 120 is shown with two decimals; only the end is compared, so whatever stands
    // before the amount does not matter.
    EXPECT_TRUE(d->findChild<QLabel *>("headerPrice")->text().endsWith("120.00"));
    trevkoNav::closeDialog(d);
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    // The answer arrived but is empty, which sets a dismissal apart from a dialog still open.
    EXPECT_FALSE(result->has_value());
}
