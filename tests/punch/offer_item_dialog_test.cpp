/*
 * Checks the free-item picker first on its own and then behind a real punch. The first two tests
 * build the dialog from a hand-made offer match and drive it by calls and mouse clicks; the last
 * opens it through the engine and follows save and close into the free lines. Items have to be
 * stored before the dialog is made, because candidates without a record are dropped. The limit and
 * the candidates count only after loading, so choices are made once that is done.
 */
#include "punch_fixture.h"

#include "ui/placeorder/offer_item_dialog.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_qty.h"

#include <QLabel>
#include <QTest>
#include <QToolButton>

using namespace punchfix;

namespace {

// Both prices are set and the tax is zero, since the fixture's item would otherwise keep 90
// without tax and a tax of 10 beside the new price.
Json plainItem(int id, const char *name, const char *price)
{
    return item(id, name, Json{{"price", price}, {"price_without_tax", price}, {"tax_amt", "0"}});
}

// The ids are one comma-separated text and the quantity is text too, as in a stored offer. With no
// cart quantity in the match, the limit is the quantity as given: "3" allows three units in all.
Json match(const char *ids, const char *qty)
{
    return Json{{"id", "44"}, {"free_item_id", ids}, {"free_item_qty", qty}, {"paid_item_id", "20"}};
}

// Builds the expected text from the translation in use, so the tests don't depend on its wording.
// The text must contain the placeholder.
QString msgWithNo(const char *key, const QString &no)
{
    QString t = AppLocalizations::instance().translate(QString::fromLatin1(key));
    // 6 is the length of {{no}}.
    return t.replace(t.indexOf(QStringLiteral("{{no}}")), 6, no);
}

} // namespace

TEST_F(PunchTest, FreeItemPickerWithOneFreeUnitActsAsRadioButtons)
{
    store(Json::array({plainItem(21, "K", "10"), plainItem(22, "M", "20")}));
    OfferItemDialog d(match("21,22,99", "1"), {});
    // The constructor returns before loading is done, and until then the limit is 0.
    EXPECT_EQ(d.limit(), 0);
    ASSERT_TRUE(testenv::waitUntil([&] { return d.isLoaded(); }));
    EXPECT_EQ(d.limit(), 1);
    ASSERT_EQ(d.candidates().size(), 2u); // 99 has no record
    EXPECT_EQ(d.titleText(), AppLocalizations::instance().translate(QStringLiteral("select_items")) + " (" +
                                 msgWithNo("allow_items", "1") + ")");
    d.plus(QStringLiteral("21"));
    EXPECT_EQ(d.chosenIds(), QStringList{"21"});
    // At a limit of one, a plus on another item moves the choice instead of being refused: 21
    // goes, 22 comes, the total stays 1.
    d.plus(QStringLiteral("22"));
    EXPECT_EQ(d.chosenIds(), QStringList{"22"});
    EXPECT_EQ(d.total(), 1);
    d.plus(QStringLiteral("22"));
    EXPECT_EQ(d.chosenQty(), QStringList{"1"});
    // Exactly one toast also shows that the move from 21 to 22 gave none.
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{msgWithNo("item_select_error_msg", "1")});
}

TEST_F(PunchTest, FreeItemPickerCountsUpToItsLimit)
{
    store(Json::array({plainItem(21, "K", "10"), plainItem(22, "M", "20")}));
    OfferItemDialog d(match("21,22", "3"), {});
    // The lookups below don't wait, so the rows must exist when this returns.
    d.load();
    d.show();
    // Steppers are found by object name; an id without a row would give null here.
    auto stepper = [&](const char *id) { return d.findChild<TrevkoQty *>(QStringLiteral("qty_") + QString::fromLatin1(id)); };
    auto tapPlus = [&](const char *id) { QTest::mouseClick(stepper(id)->increaseButton(), Qt::LeftButton); };
    tapPlus("21");
    tapPlus("21");
    tapPlus("22");
    EXPECT_EQ(d.chosenIds(), (QStringList{"21", "22"}));
    EXPECT_EQ(d.chosenQty(), (QStringList{"2", "1"}));
    // 2 + 1 already fills the limit of 3, so this tap changes nothing but gives the toast.
    tapPlus("22");
    EXPECT_EQ(d.total(), 3);
    EXPECT_EQ(feedback.toasts().size(), 1u);
    // Taking one unit of 21 back makes room for one of 22: 2 + 1 becomes 1 + 1, then 1 + 2.
    QTest::mouseClick(stepper("21")->decreaseButton(), Qt::LeftButton);
    tapPlus("22");
    EXPECT_EQ(d.chosenQty(), (QStringList{"1", "2"}));
    EXPECT_EQ(stepper("22")->quantityLabel()->text(), "2");
    auto *name = d.findChild<QLabel *>(QStringLiteral("name_22"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->property("chosen").toBool());
    d.resize(460, 360);
    settle(); // rows added to a shown dialog appear on the next turn
    d.grab().save(testenv::outputDir() + QStringLiteral("/offer_item_dialog.png"));

    // Minus on an item that is not chosen does nothing; on one chosen once it leaves the choice.
    d.minus(QStringLiteral("99"));
    EXPECT_EQ(d.total(), 3);
    // 21 stood at 1, so it leaves the list altogether rather than staying with a quantity of 0.
    d.minus(QStringLiteral("21"));
    EXPECT_EQ(d.chosenIds(), QStringList{"22"});
    EXPECT_FALSE(d.findChild<QLabel *>(QStringLiteral("name_21"))->property("chosen").toBool());
}

TEST_F(PunchTest, FreeItemPickerSavesThroughTheEngine)
{
    // The real picker behind the engine: buy 1 of K, choose 2 free units of M or N.
    punchdialogs::openers().freeItemPicker = saved.freeItemPicker;
    // SetUp kept the real openers in saved before putting the scripted ones in place; TearDown
    // puts them all back.
    ASSERT_TRUE(saved.freeItemPicker);
    Json offer{{"id", "44"},          {"discount_type", "bogo"}, {"paid_item_id", "20"}, {"paid_item_min_qty", "1"},
               {"free_item_id", "21,22"}, {"free_item_qty", "2"},  {"auto_selection", "false"}};
    store(Json::array({item(20, "K", Json{{"price", "50"}, {"price_without_tax", "50"}, {"tax_amt", "0"}, {"offers", offer.dump()}}),
                       plainItem(21, "M", "10"), plainItem(22, "N", "20")}));
    ItemPunchHelper::PunchOptions o;
    o.prefillVal = QStringLiteral("2");
    punch(QStringLiteral("20"), o);
    DialogHost *host = DialogHost::topmost(&billing.screen);
    ASSERT_NE(host, nullptr);
    auto *d = qobject_cast<OfferItemDialog *>(host->content());
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->isLoaded(); }));
    // The choice is for one set: 1 + 1 units use up the free quantity of 2, and both sets repeat
    // it.
    d->plus(QStringLiteral("21"));
    d->plus(QStringLiteral("22"));
    d->findChild<TrevkoButton *>(QStringLiteral("save"))->button()->click();
    ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) == nullptr; }));
    // The host is gone before the engine has necessarily added its lines, so the event loop gets a
    // few more turns.
    settle();
    // 2 paid units make 2 sets: 2 × M and 2 × N.
    ASSERT_EQ(OfferHelper::offerItemList.size(), 2u);
    EXPECT_EQ(field(OfferHelper::offerItemList[0].dishid), "21");
    EXPECT_EQ(field(OfferHelper::offerItemList[0].qty), "2");
    EXPECT_EQ(field(OfferHelper::offerItemList[1].dishid), "22");
    EXPECT_EQ(field(OfferHelper::offerItemList[1].qty), "2");
    // One entry for each free line, not for each offer, so two lines of the same offer and paid
    // item repeat the key.
    EXPECT_EQ(OfferHelper::offerIds, (std::vector<QString>{"44_20", "44_20"}));
    EXPECT_EQ(field(AppConst::dishorederlist[0].bogoId), "44_20");

    // Closed with the close button: nothing added, nothing marked.
    resetCart();
    punch(QStringLiteral("20"), o);
    host = DialogHost::topmost(&billing.screen);
    ASSERT_NE(host, nullptr);
    qobject_cast<OfferItemDialog *>(host->content())->findChild<TrevkoGRAYButton *>(QStringLiteral("close"))->button()->click();
    ASSERT_TRUE(testenv::waitUntil([] { return DialogHost::topmost(nullptr) == nullptr; }));
    EXPECT_TRUE(OfferHelper::offerItemList.empty());
    EXPECT_FALSE(AppConst::dishorederlist[0].bogoId.has_value());
}
