// The scale-reading weight dialog, offscreen over a window, with the scale
// on a pty pair.

#include "database/db_dishes.h"
#include "database/db_unit.h"
#include "flows/item_punch_helper.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "scale_fixture.h"
#include "scale/hardware_manager.h"
#include "scale/scale_weight_feed.h"
#include "ui/placeorder/weight_scale_dialog.h"
#include "support/recording_feedback.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_qty.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// Awaits the dialog and writes its outcome through the pointer, so the target must outlive the
// coroutine. Until the dialog closes the outer optional stays empty; a close without a value fills
// it with an empty inner result. The tests can thus tell "still open" from "closed with nothing".
QCoro::Task<void> openAndStore(QWidget *window, WeightScaleDialog *dlg, std::optional<DialogResult> *out)
{
    *out = co_await trevkoAlert::openAlertDialog(window, dlg);
}

// The base item of these tests: 200 per kilogram with tax and 190 without, bought in kilograms and
// used in grams. It has no minimum sale amount, so a test that needs one sets it on its own copy.
DishPojo apples()
{
    DishPojo d;
    d.dishid = "7";
    d.dishname = "Apples";
    d.price = "200";
    d.priceWithoutTax = "190.0";
    TaxData t;
    t.value = "5";
    t.taxAmount = "1";
    d.taxData = {t};
    d.purchasedUnitId = "1";
    d.purchasedUnitName = "KILOGRAM";
    d.usedUnitId = "2";
    d.usedUnitName = "GRAM";
    d.minimumSaleAmt = "";
    d.discountAmount = "";
    d.soldBy = "weight";
    return d;
}

// Hosts the dialog over a shown window with a private scale service, a fake port list and recorded
// feedback. A test saves a port name before opening the dialog if it wants readings, waits until
// the feed listens, and only then writes lines to the far end of the pty pair. The cart lists are
// global, so they are emptied on both sides of a test.
class ScaleDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocalizations::init();
        // The list is handed over by address, which is why TearDown installs null before the
        // fixture and its list go away.
        SerialPortList::install(&list);
        DialogScript::clear();
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override
    {
        // Dialogs close first and the events are processed while the window and the result still
        // exist, because closing resumes the coroutine that writes the result. The service is
        // disconnected only after the dialogs using it have been closed.
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
        window.reset();
        testenv::run(svc.disconnect());
        SerialPortList::install(nullptr);
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
    }
    WeightScaleDialog *open(DishPojo item)
    {
        auto *dlg = new WeightScaleDialog(std::move(item), nullptr, &svc);
        // The task is kept in the fixture so that the coroutine lives as long as the dialog is
        // open. It starts at once and runs up to its first suspension, so the dialog is already
        // being opened when the pointer is returned.
        task.emplace(openAndStore(window.get(), dlg, &result));
        return dlg;
    }
    static void click(QWidget *w)
    {
        // A fatal assertion leaves only this helper, not the test that called it; the test is
        // marked as failed but goes on with its next line.
        ASSERT_NE(w, nullptr);
        // Composite widgets hold their real button as a child, and that child must get the click.
        // A widget without one is clicked itself.
        auto *b = w->findChild<QAbstractButton *>();
        QTest::mouseClick(b ? b : w, Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Keeps the toast texts in the order they were shown and drops other feedback. The events pile
    // up during a test, so a test clears them before it checks for an exact list.
    std::vector<QString> toasts() const
    {
        std::vector<QString> out;
        for (const auto &e : feedback.events)
            if (e.what == "toast") out.push_back(e.text);
        return out;
    }

    FixedPortList list;
    WeightScaleService svc;
    RecordingFeedback feedback;
    std::unique_ptr<QWidget> window;
    std::optional<QCoro::Task<void>> task;
    // Set once the dialog has closed. A test that opens several dialogs must reset it between
    // them, or the next wait would be satisfied by the old outcome.
    std::optional<DialogResult> result;
};

} // namespace

TEST_F(ScaleDialog, StableReadingPricesAndAddsTheLine)
{
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    // The saved port name must also be in the port list the service sees, so both are given the
    // near end of the pair.
    list.names = {scale.near()};
    KeyConst::saveString("weigh_scale_info", scale.near());

    WeightScaleDialog *dlg = open(apples());
    // Lines are written only after the feed listens, so that none is sent before there is a
    // reader.
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->feed()->isListening(); }));
    EXPECT_EQ(dlg->unitId(), "1"); // purchased unit is KILOGRAM
    auto *purchased = dlg->findChild<TrevkoChipButton *>("purchasedUnitChip");
    ASSERT_NE(purchased, nullptr);
    EXPECT_TRUE(purchased->isSelectedChip());

    // the add button before any weight
    click(dlg->findChild<TrevkoButton *>("addButton"));
    EXPECT_EQ(toasts(), std::vector<QString>{AppLocalizations::of(dlg).translate("txt_fill_data")});

    // The first line differs and the last two agree, so the field settles on 0.500. A line without
    // a unit counts as kilograms here, like the one that says kg.
    scale.write("0.499\r\n0.500\r\n0.500kg\r\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightField()->text() == "0.500"; }));
    // Half a kilogram at 200 is 100, and at the untaxed 190 it is 95.
    EXPECT_DOUBLE_EQ(dlg->amount(), 100.0);
    EXPECT_DOUBLE_EQ(dlg->amountWithoutTax(), 95.0);
    click(dlg->findChild<TrevkoQty *>("quantity")->increaseButton());
    EXPECT_EQ(dlg->quantity(), "2");
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->window()->grab().save(testenv::outputDir() + "/weight_scale_dialog.png"));

    click(dlg->findChild<TrevkoButton *>("addButton"));
    // The result arrives through the coroutine after the click, so it is waited for rather than
    // read at once.
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
    // The inner value tells an added line from a dialog that was merely closed.
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->toString(), "added");
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    const DishOrderPojo &l = AppConst::dishorederlist[0];
    EXPECT_EQ(l.qty, "2");
    // The line's price is for one weighed portion: it stays 100.0 although the quantity is 2, and
    // the price per kilogram is kept apart as 200.0.
    EXPECT_EQ(l.price, "100.0");
    EXPECT_EQ(l.pWt, "95.0");
    EXPECT_EQ(l.priceperdish, "200.0");
    EXPECT_EQ(l.taxAmt, "5.0");
    EXPECT_EQ(l.totTax, "5.0");
    EXPECT_EQ(l.weight, "0.500");
    EXPECT_EQ(l.weightRead, "true"); // the line editor's chips convert it
    EXPECT_EQ(l.unitId, "1");
    EXPECT_EQ(l.unitNm, "KILOGRAM");
    EXPECT_EQ(l.prefid, "0");
    EXPECT_EQ(l.preflag, "false");
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{7});
    EXPECT_EQ(svc.portName(), scale.near()); // the port stays open for the next item
}

// A tare above the goods, a lifted tray or a misread is not sold.
TEST_F(ScaleDialog, ReadingBelowZeroOrPastAnyScaleAddsNoLine)
{
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    list.names = {scale.near()};
    KeyConst::saveString("weigh_scale_info", scale.near());

    WeightScaleDialog *dlg = open(apples());
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->feed()->isListening(); }));
    const QString fill = AppLocalizations::of(dlg).translate("txt_fill_data");
    // Negative weights with and without the status prefix and in grams, a number far too long for
    // a weight, and a well-formed but absurd load. Each has to end as 0.000 in the field.
    const char *readings[] = {"-0.500kg", "ST,GS,-001.250kg", "-250 g", "123456789012345678901234", "250000.000kg"};
    for (const char *r : readings) {
        SCOPED_TRACE(r);
        // A good reading comes first in each round. Without it the field would still show 0.000
        // from the round before, and the wait below would pass before the new line was read.
        scale.write("0.500kg\r\n0.500kg\r\n0.500kg\r\n");
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightField()->text() == "0.500"; }));
        const QByteArray line = QByteArray(r) + "\r\n";
        scale.write((line + line + line).constData());
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightField()->text() == "0.000"; }));
        // The toasts of earlier rounds are dropped so that exactly one new message can be
        // expected.
        feedback.events.clear();
        click(dlg->findChild<TrevkoButton *>("addButton"));
        EXPECT_EQ(toasts(), std::vector<QString>{fill});
        EXPECT_TRUE(AppConst::dishorederlist.empty());
        // The refused add leaves the dialog open, and the next round goes on using it.
        EXPECT_FALSE(result.has_value());
    }
    // Typed: a weight no scale weighs is refused the same way.
    dlg->weightField()->setText(QStringLiteral("123456789012345678901234"));
    feedback.events.clear();
    click(dlg->findChild<TrevkoButton *>("addButton"));
    EXPECT_EQ(toasts(), std::vector<QString>{fill});
    EXPECT_TRUE(AppConst::dishorederlist.empty());
}

// The scale sends kilograms; the field holds the reading in the unit the
// line is priced in, converted once: an item sold in grams is weighed in
// grams, and so is an item whose gram unit is chosen.
TEST_F(ScaleDialog, TheReadingIsPutInTheUnitTheLineIsPricedIn)
{
    UnitPojo u;
    u.purchasedUnitId = "1";
    u.purchasedUnitName = "KILOGRAM";
    u.usedUnitId = "2";
    u.usedUnitName = "GRAM";
    // One purchased unit holds this many used units: 1 kilogram is 1000 grams.
    u.usedUnit = "1000";
    DBUnit::addUnit(u);
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    list.names = {scale.near()};
    KeyConst::saveString("weigh_scale_info", scale.near());

    DishPojo saffron = apples();
    saffron.dishname = "Saffron";
    saffron.price = "10"; // per gram
    saffron.priceWithoutTax = "9.5";
    saffron.purchasedUnitId = "2";
    saffron.purchasedUnitName = "GRAM";
    // The same 12 g on the scale in three settings. Saffron is 12 × 10 = 120; apples are 0.012 ×
    // 200 = 2.4 whether the field shows 12 grams or 0.012 kilograms. Converting twice, or not at
    // all, would put an amount off by a factor of 1000.
    struct Case {
        const char *name;
        DishPojo item;
        bool gramChip; // the used gram unit chosen before the reading
        const char *unitId, *field;
        double amount;
    };
    const Case cases[] = {
        {"sold in grams", saffron, false, "2", "12", 120.0},
        {"gram unit chosen", apples(), true, "2", "12", 2.4},
        {"kilograms", apples(), false, "1", "0.012", 2.4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WeightScaleDialog *dlg = open(c.item);
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->feed()->isListening(); }));
        // The chip is pressed while the field is still empty, so this checks the unit a reading
        // arrives in, not the conversion of a weight already shown.
        if (c.gramChip) click(dlg->findChild<TrevkoChipButton *>("usedUnitChip"));
        EXPECT_EQ(dlg->unitId(), c.unitId);
        scale.write("0.012kg\r\n0.012kg\r\n0.012kg\r\n");
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightField()->text() == c.field; }))
            << dlg->weightField()->text().toStdString();
        // Compared with a tolerance because 0.012 has no exact binary form.
        EXPECT_NEAR(dlg->amount(), c.amount, 1e-9);
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        // Closing without a value still sets the outer result, which shows that the coroutine is
        // done. Only then are the result and the task cleared for the next case.
        ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
        result.reset();
        task.reset();
    }
}

TEST_F(ScaleDialog, TypedWeightInTheUsedUnitAndTheMinimumPrice)
{
    UnitPojo u;
    u.purchasedUnitId = "1";
    u.purchasedUnitName = "KILOGRAM";
    u.usedUnitId = "2";
    u.usedUnitName = "GRAM";
    u.usedUnit = "1000";
    DBUnit::addUnit(u);
    DishPojo item = apples();
    // The minimum is above the 100.0 that the typed weight comes to, so the first add must be
    // refused.
    item.minimumSaleAmt = "150";
    item.allowOpenPrice = "true";

    WeightScaleDialog *dlg = open(item); // nothing saved: the scale is not touched
    EXPECT_FALSE(dlg->feed()->isListening());
    click(dlg->findChild<TrevkoChipButton *>("usedUnitChip"));
    EXPECT_EQ(dlg->unitId(), "2");
    QTest::keyClicks(dlg->weightField(), "500");
    EXPECT_DOUBLE_EQ(dlg->amount(), 100.0); // 500 g at 200 per kg
    // an open price of "." prices like none
    auto *price = dlg->findChild<QWidget *>("priceField")->findChild<QLineEdit *>();
    // A lone point is not a number yet, so the item's own price of 200 still applies.
    QTest::keyClicks(price, ".");
    EXPECT_DOUBLE_EQ(dlg->amount(), 100.0);
    click(dlg->findChild<TrevkoButton *>("addButton"));
    // 100 is below 150, so the add stops with this message, and the dialog stays open for more
    // typing.
    EXPECT_EQ(toasts(), std::vector<QString>{"Allow minimum price 150"});
    EXPECT_TRUE(AppConst::dishorederlist.empty());
    // The key is appended to the point already in the field, giving 0.5 per kilogram; half a
    // kilogram of that is 0.25.
    QTest::keyClicks(price, "5"); // ".5" per kg: 0.25 for 500 g
    EXPECT_NEAR(dlg->amount(), 0.25, 1e-12);
}

// The till's own path: a weighed item punched with the scale switch on opens
// the scale dialog (not the "not available" message), the scale's reading
// prices it and the add button puts the line into the cart.
TEST_F(ScaleDialog, WeighedItemPunchedWithTheScaleSwitchOnIsSoldThroughTheScaleDialog)
{
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    list.names = {scale.near()};
    KeyConst::saveString("weigh_scale_info", scale.near());
    KeyConst::saveVal("weight_scale_usb", true);
    DBDishes::addDishes(Json::array({Json{
        {"dishid", 7}, {"cusineid", "1"}, {"dishname", "Apples"}, {"sold_by", "weight"}, {"price", "200"},
        {"price_without_tax", "190"}, {"tax_amt", "10"}, {"purchased_unit_id", "1"}, {"purchased_unit_name", "KILOGRAM"},
        {"used_unit_id", "1"}, {"used_unit_name", "KILOGRAM"},
        {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "5"}, {"tax_amount", "1"}}})}}}));
    // The item is read back from the database, so the punch starts from a stored dish and not from
    // one built in memory.
    const std::optional<DishPojo> item = DBDishes::getDishData("7");
    ASSERT_TRUE(item.has_value());
    // The punch opens the dialog itself, and that dialog uses the program's shared service, not
    // the fixture's. TearDown does not disconnect this one.
    WeightScaleService &program = HardwareManager::instance().service();
    // Disconnects the shared service on leaving the test, also when an assertion returns early. It
    // is declared after the pty pair and therefore runs before the pair is destroyed.
    struct Unplug {
        WeightScaleService &svc;
        ~Unplug() { testenv::run(svc.disconnect()); }
    } unplug{program};

    ItemPunchHelper punch;
    testenv::run(punch.dishClick(*item, window.get()));
    WeightScaleDialog *dlg = nullptr;
    // The punch hands back no dialog pointer, so the open hosts are searched until one holds a
    // scale dialog.
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (DialogHost *h : DialogHost::openHosts())
            if (auto *d = qobject_cast<WeightScaleDialog *>(h->content())) dlg = d;
        return dlg != nullptr;
    }));
    EXPECT_TRUE(toasts().empty()); // no "not available" message
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->feed()->isListening(); }));
    EXPECT_EQ(program.portName(), scale.near());
    scale.write("0.751kg\r\n0.750kg\r\n0.750kg\r\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightField()->text() == "0.750"; }));
    click(dlg->findChild<TrevkoButton *>("addButton"));
    ASSERT_TRUE(testenv::waitUntil([] { return !AppConst::dishorederlist.empty(); }));
    ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
    EXPECT_EQ(AppConst::dishorederlist[0].dishid, "7");
    // 0.750 kg at 200 per kilogram.
    EXPECT_EQ(AppConst::dishorederlist[0].price, "150.0");
    EXPECT_EQ(AppConst::dishorederlist[0].weight, "0.750");
    EXPECT_EQ(AppConst::selidlist, std::vector<int64_t>{7});
    // The fixture's result is not connected to this dialog, so an empty host list is the sign that
    // it has closed.
    EXPECT_TRUE(testenv::waitUntil([] { return DialogHost::openHosts().isEmpty(); }));
}

namespace {

// An item sold in one unit (its purchased and used unit are the same).
DishPojo soldIn(const char *unitName, const char *price)
{
    DishPojo d = apples();
    d.dishname = QStringLiteral("Cheese in ") + unitName;
    d.price = price;
    d.priceWithoutTax = price;
    d.purchasedUnitId = "11";
    d.purchasedUnitName = unitName;
    d.usedUnitId = "11";
    d.usedUnitName = unitName;
    return d;
}

// Cheese by the pound, with the ounce as its used unit (16 to the pound).
DishPojo cheeseByThePound()
{
    UnitPojo u;
    u.purchasedUnitId = "11";
    u.purchasedUnitName = "POUND";
    u.usedUnitId = "12";
    u.usedUnitName = "OUNCE";
    u.usedUnit = "16";
    // The dish carries only the ids and names of its units; the factor between them is in this
    // stored record. Calling this function therefore also changes the database.
    DBUnit::addUnit(u);
    DishPojo d = soldIn("POUND", "160");
    d.usedUnitId = "12";
    d.usedUnitName = "OUNCE";
    return d;
}

// Amounts come from the unrounded weight and so carry further decimals, which are rounded to cents
// before comparing.
double cents(double v) { return std::round(v * 100) / 100; }

} // namespace

// A kilogram scale and a pound scale, read into an item sold in each of the
// four units: the field shows the weight in the item's unit and the line is
// priced for that weight (converted once, priced whole).
TEST_F(ScaleDialog, EachReadingIsPricedInTheItemsOwnWeightUnit)
{
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    list.names = {scale.near()};
    KeyConst::saveString("weigh_scale_info", scale.near());
    struct Case {
        const char *unit, *price, *line, *field;
        double amount;
    };
    // The amounts show that the price does not come from the rounded field. A pound is 0.45359237
    // kg, and at 200 that is 90.72, while the 0.454 shown would give 90.80. Likewise 1 kg on the
    // pound item is 352.74, not 2.205 × 160 = 352.80.
    const Case cases[] = {
        {"KILOGRAM", "200", "1.000kg", "1.000", 200.0},
        {"KILOGRAM", "200", "1.000 lb", "0.454", 90.72},
        {"GRAM", "0.2", "1.000kg", "1000", 200.0},
        {"GRAM", "0.2", "1.000 lb", "454", 90.72},
        {"POUND", "160", "1.000kg", "2.205", 352.74},
        {"POUND", "160", "1.000 lb", "1.000", 160.0},
        {"POUND", "160", "ST,GS,+002.500lb", "2.500", 400.0},
        {"OUNCE", "10", "1.000kg", "35.274", 352.74},
        {"OUNCE", "10", "1.000 lb", "16.000", 160.0},
        {"OUNCE", "10", "8.0 oz", "8.000", 80.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.unit) + " " + c.line);
        WeightScaleDialog *dlg = open(soldIn(c.unit, c.price));
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->feed()->isListening(); }));
        // Checked before anything is written, so that a reading cannot be what selected the unit.
        EXPECT_EQ(dlg->unitId(), "11") << "the item's unit is chosen before any reading";
        const QByteArray line = QByteArray(c.line) + "\r\n";
        scale.write(line + line + line);
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightField()->text() == c.field; }))
            << "expected " << c.field << ", got " << dlg->weightField()->text().toStdString();
        EXPECT_DOUBLE_EQ(cents(dlg->amount()), c.amount) << "got " << dlg->amount();
        // A successful add closes the dialog, so unlike the cases that add nothing, this loop need
        // not close the hosts.
        click(dlg->findChild<TrevkoButton *>("addButton"));
        ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
        ASSERT_EQ(AppConst::dishorederlist.size(), 1u);
        const DishOrderPojo &l = AppConst::dishorederlist[0];
        EXPECT_EQ(l.unitNm, c.unit) << "got " << l.unitNm.value_or("").toStdString();
        EXPECT_DOUBLE_EQ(cents(l.price.value_or("").toDouble()), c.amount) << l.price.value_or("").toStdString();
        // The cart is emptied so that the next case again finds exactly one line.
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        result.reset();
        task.reset();
    }
}

// A weight shown from the scale is a weight: a unit chip shows it in the
// other unit and the price stays. A chip into a unit no weight converts
// into is refused and the weight stays as it is.
TEST_F(ScaleDialog, AUnitChipConvertsTheWeightShown)
{
    UnitPojo kg;
    kg.purchasedUnitId = "1";
    kg.purchasedUnitName = "KILOGRAM";
    kg.usedUnitId = "2";
    kg.usedUnitName = "GRAM";
    kg.usedUnit = "1000";
    DBUnit::addUnit(kg);
    // This call also stores the pound and ounce record that the two ounce cases use.
    DishPojo byThePound = cheeseByThePound();
    DishPojo inPieces = apples();
    inPieces.usedUnitId = "3";
    inPieces.usedUnitName = "PIECES";
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    list.names = {scale.near()};
    KeyConst::saveString("weigh_scale_info", scale.near());
    const QString refused = AppLocalizations::instance().translate("weight_unit_not_convertible");
    // The field is checked twice: once against the text shown after the reading, and again against
    // the text after the chip is pressed. The unit id is the one expected after the chip.
    struct Case {
        const char *name;
        DishPojo item;
        const char *line, *read, *chip, *unitId, *field;
        double amount;
        bool refused = false;
    };
    // The third case shows that the chip converts the exact weight and not the digits on screen: 1
    // kg is 35.274 ounces, whereas the displayed 2.205 × 16 would be 35.280. In the last case the
    // unit stays 1, along with the weight and the price.
    const Case cases[] = {
        {"kilograms to grams", apples(), "1.250kg", "1.250", "usedUnitChip", "2", "1250", 250.0},
        {"pounds to ounces", byThePound, "1.000 lb", "1.000", "usedUnitChip", "12", "16.000", 160.0},
        {"kilograms on a pound item, to ounces", byThePound, "1.000kg", "2.205", "usedUnitChip", "12", "35.274",
         352.74},
        {"into pieces", inPieces, "1.250kg", "1.250", "usedUnitChip", "1", "1.250", 250.0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        feedback.events.clear();
        WeightScaleDialog *dlg = open(c.item);
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->feed()->isListening(); }));
        const QByteArray line = QByteArray(c.line) + "\r\n";
        scale.write(line + line + line);
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightField()->text() == c.read; }))
            << dlg->weightField()->text().toStdString();
        click(dlg->findChild<TrevkoChipButton *>(c.chip));
        EXPECT_EQ(dlg->unitId(), c.unitId) << "got " << dlg->unitId().toStdString();
        EXPECT_EQ(dlg->weightField()->text(), c.field) << "got " << dlg->weightField()->text().toStdString();
        EXPECT_DOUBLE_EQ(cents(dlg->amount()), c.amount) << "got " << dlg->amount();
        // An accepted conversion must be silent; a refused one gives exactly one message.
        EXPECT_EQ(toasts(), c.refused ? std::vector<QString>{refused} : std::vector<QString>{});
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
        result.reset();
        task.reset();
    }

    // Back and forth: the weight comes back as read.
    WeightScaleDialog *dlg = open(apples());
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->feed()->isListening(); }));
    scale.write("1.237kg\r\n1.237kg\r\n1.237kg\r\n");
    ASSERT_TRUE(testenv::waitUntil([&] { return dlg->weightField()->text() == "1.237"; }));
    // 1.237 kg becomes 1237 g and then 1.237 again, with nothing lost to rounding, so the amount
    // is still 1.237 × 200 = 247.4.
    click(dlg->findChild<TrevkoChipButton *>("usedUnitChip"));
    EXPECT_EQ(dlg->weightField()->text(), "1237");
    click(dlg->findChild<TrevkoChipButton *>("purchasedUnitChip"));
    EXPECT_EQ(dlg->weightField()->text(), "1.237");
    EXPECT_DOUBLE_EQ(dlg->amount(), 247.4);
    // A typed figure is read in the unit chosen, as before.
    dlg->weightField()->setText("500");
    click(dlg->findChild<TrevkoChipButton *>("usedUnitChip"));
    // Text put into the field replaces the reading, so the chip leaves the digits alone and only
    // changes their meaning: 500 g at 200 per kilogram is 100.
    EXPECT_EQ(dlg->weightField()->text(), "500");
    EXPECT_DOUBLE_EQ(dlg->amount(), 100.0);
}

// An item whose units take no weight: the reading is refused with a message,
// never written as a figure of the item's unit, and nothing is sold.
TEST_F(ScaleDialog, AReadingForAnItemWithNoWeightUnitIsRefused)
{
    PtyPair scale;
    ASSERT_TRUE(scale.ok());
    list.names = {scale.near()};
    KeyConst::saveString("weigh_scale_info", scale.near());
    const QString refused = AppLocalizations::instance().translate("weight_unit_not_convertible");
    for (const char *unit : {"PIECES", "LITRE", "CRATE"}) {
        SCOPED_TRACE(unit);
        // The previous unit's messages must go first, or the wait for a toast would end at once.
        feedback.events.clear();
        WeightScaleDialog *dlg = open(soldIn(unit, "160"));
        ASSERT_TRUE(testenv::waitUntil([&] { return dlg->feed()->isListening(); }));
        scale.write("1.000kg\r\n1.000kg\r\n1.000kg\r\n");
        // The field is expected to stay empty, so the message is the only sign that the reading
        // has been handled.
        ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); }));
        // Three equal lines were sent, yet the refusal is shown once.
        EXPECT_EQ(toasts(), std::vector<QString>{refused});
        // The field is left blank, not set to 0.000 as it is for a weight out of range.
        EXPECT_EQ(dlg->weightField()->text(), "");
        EXPECT_DOUBLE_EQ(dlg->amount(), 0.0);
        click(dlg->findChild<TrevkoButton *>("addButton"));
        EXPECT_TRUE(AppConst::dishorederlist.empty());
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
        result.reset();
        task.reset();
    }
}

// With no conversion record stored for the item's two weight units, a weight
// typed in the used unit is priced by their own factor, never one used unit
// at the price of a purchased one.
TEST_F(ScaleDialog, AUsedWeightUnitWithoutAConversionRecordIsPricedByItsFactor)
{
    // Built without the helper that stores the pound and ounce record, so this test adds no
    // conversion for either pair of units.
    DishPojo byThePound = soldIn("POUND", "160");
    byThePound.usedUnitId = "12";
    byThePound.usedUnitName = "OUNCE";
    struct Case {
        const char *name;
        DishPojo item;
        const char *typed;
        double amount;
    };
    // 500 g is half a kilogram, 0.5 × 200 = 100, and 8 ounces are half a pound, 0.5 × 160 = 80.
    // Taken as purchased units they would cost 100000 and 1280.
    const Case cases[] = {
        {"grams of a kilogram item", apples(), "500", 100.0},
        {"ounces of a pound item", byThePound, "8", 80.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WeightScaleDialog *dlg = open(c.item);
        // The unit is chosen before typing, so the figure is entered as grams or ounces from the
        // start.
        click(dlg->findChild<TrevkoChipButton *>("usedUnitChip"));
        QTest::keyClicks(dlg->weightField(), c.typed);
        EXPECT_DOUBLE_EQ(dlg->amount(), c.amount);
        for (auto *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
        result.reset();
        task.reset();
    }
}
