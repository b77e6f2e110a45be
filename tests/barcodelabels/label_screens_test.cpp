// The barcode label screen, the ESC/POS price-label screen and the barcode
// label format form on a real item table, offscreen, with the capturing
// raw-printer queue and the fake outlet server.

#include "../itemmaster/master_fixture.h"

#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "model/master_records.h"
#include "print/printer_info.h"
#include "provider/place_order_provider.h"
#include "screens/labels/barcode_format_config_screen.h"
#include "screens/labels/barcode_print_screen.h"
#include "screens/labels/escpos_print_screen.h"
#include "support/recording_raw_printer.h"
#include "ui/common/trevko_text_field.h"

#include <QLabel>

#include <functional>

using namespace std::chrono_literals;

namespace {

// Values in extra win over the defaults, so dish(70, "Samosa", {{"cusineid", "9"}}) gives an item
// in category 9 at the default price of 45. Without overrides the item has no barcode and no MRP
// at all.
Json dish(int id, const char *name, Json extra = Json::object())
{
    Json o{{"dishid", std::to_string(id)}, {"dishname", name}, {"cusineid", "1"}, {"price", "45"}};
    // Assigning through operator[] replaces a key that is already there and adds one that is not,
    // which is what lets a test override the price or category set above.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// The order matters: tests compare the result of stored() position by position, and one takes
// mid(0, 4) to mean size, dpi, gap and column count. A new key in the middle shifts the expected
// lists below.
const QStringList kFormatKeys{"barcode_paperSize", "barcode_dpi", "barcode_gap", "bc_columns", "bc_chk_brand",
                              "bc_chk_loc",        "bc_chk_cat",  "bc_chk_item", "bc_chk_price", "bc_chk_mrp",
                              "bc_chk_saving",     "bc_chk_mfg",  "bc_chk_exp"};

// A key that was not stored yet comes back as an empty string, so the list has thirteen entries
// whatever has been saved.
QStringList stored()
{
    QStringList out;
    for (const QString &k : kFormatKeys) out << KeyConst::retriveString(k);
    return out;
}

} // namespace

// Common ground for the label tests: a small item table, a captured print queue and a route opener
// that notes names. A test first stores printer and format settings, then opens a screen, drives
// it by search, tiles and buttons, and finally reads the queue or the stored keys. Settings must
// be stored before opening, since the screens pick them up as they open.
class LabelScreenTest : public MasterScreenTest {
protected:
    // The three items are chosen for their differences: 57 has no barcode and an MRP of 0.00,
    // while 58 and 59 share a name but differ in MRP, and 58 alone has a barcode. Tests rely on
    // these ids and on the count of three.
    void SetUp() override
    {
        MasterScreenTest::SetUp();
        DBCuisine::replaceAll({CuisinePojo::fromJson(Json{{"cuisine_id", "1"}, {"cuisine_name", "Beverages"}})});
        DBDishes::addDishes(Json::array({dish(57, "Masala Tea", {{"mrp", "0.00"}}),
                                         dish(58, "Green Tea", {{"barcode_no", "8900000000586"}, {"mrp", "60"}}),
                                         dish(59, "Green Tea", {{"mrp", "70"}})}));
        KeyConst::saveString("restaurant_name", "Demo Mart Main Street");
        KeyConst::saveString("brandname", "Demo Mart");
        // Page openings end here: the name is noted and an empty result returned, so a test can
        // check which page was asked for without building it.
        trevkoNav::setRouteOpener([this](QWidget *, QString name, QVariant) -> QCoro::Task<DialogResult> {
            opened << name;
            co_return std::nullopt;
        });
    }
    // Call this before openScreen(), because the screen looks its printer up shortly after
    // opening. A test that skips it runs the barcode screen with no printer stored.
    void useBarcodePrinter()
    {
        PrinterInfo info;
        info.papersize = "80mm";
        info.deviceType = "4";
        USBPrinter p;
        p.name = "Label TSC";
        p.address = "usb://TSC/TTP-244";
        // The device is JSON text held as a string inside the printer settings, which are then
        // turned into text themselves. Two levels of encoding are therefore stored under the one
        // key.
        info.device = rec::dump(PrinterInfo::installedDevice(p));
        KeyConst::saveString("barcode_printer_info", info.toText());
    }
    // Returns a screen whose printer lookup is over, so callers may read the badge or print at
    // once. Without an item the screen starts empty and the test has to search for one.
    template <typename S>
    S *openScreen(std::optional<DishPojo> item = std::nullopt)
    {
        auto *s = place(new S(item));
        EXPECT_TRUE(testenv::waitUntil([&] { return child(s, "printerBadge") != nullptr; }));
        // The test clock moves 20 ms and the event loop then runs for 30 real ms. Both exceed the
        // 10 ms delay, so the lookup has had its turn before settle().
        clock.advance(20ms);
        QTest::qWait(30); // the printer is looked up 10 ms after opening
        settle();
        return s;
    }
    // Tiles are named by their number in labelRules, so the tick constant a test taps is also the
    // one it reads the value by.
    static QString tileValue(QWidget *s, int tick) { return labelOf(child(s, QStringLiteral("tile%1").arg(tick)), "tileValue"); }
    QStringList opened;
    // Jobs pile up here for the whole test. One that prints twice must clear them in between, or
    // its wait is met by the earlier job.
    RecordingRawPrinter queue;
};

// With no format stored, the screen starts from 50 x 25, one across, 203 dpi and a 2.0 gap, the
// same values the format form saves when left untouched.
TEST_F(LabelScreenTest, FreshBarcodeScreenPrintsOnlyTheInStoreBarcode)
{
    useBarcodePrinter();
    auto *s = openScreen<BarcodePrintScreen>();
    EXPECT_EQ(s->sizeKey(), "50 x 25");
    EXPECT_EQ(s->columns(), 1);
    EXPECT_EQ(s->dpi(), 203);
    EXPECT_EQ(labelOf(s, "gapText"), "gap 2.0");
    EXPECT_EQ(child(s, "labelContent"), nullptr); // no item yet
    EXPECT_EQ(child(s, "print"), nullptr);
    EXPECT_NE(child(s, "testPrint"), nullptr);
    EXPECT_TRUE(labelOf(s, "printerBadge").contains("Label TSC"));

    // "Masala" matches item 57 alone, so the search finishes without asking. Several matches would
    // open a list and this call would wait for a choice.
    testenv::run(s->searchItem("Masala"));
    ASSERT_TRUE(s->item().has_value());
    EXPECT_EQ(s->categoryName(), "Beverages");
    EXPECT_EQ(tileValue(s, labelRules::Mrp), "Not available"); // 0.00 is no MRP
    EXPECT_EQ(tileValue(s, labelRules::Outlet), "Not available"); // a small size
    // A tile without a value does not take a tick, so tapping it changes nothing and no MRP line
    // reaches the label.
    s->tapTile(labelRules::Mrp);
    EXPECT_FALSE(s->ticks()[labelRules::Mrp]);
    shot(s, "barcode_print_screen");
    click(child(s, "print"));
    // contains() on a string list wants a whole entry, so this waits for the exact print command.
    // The filter() calls below match parts of entries, and value(0) gives an empty string rather
    // than failing when nothing matches.
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.texts().contains("PRINT 1\r\n"); }));
    EXPECT_EQ(queue.texts().filter("TEXT").size(), 0);
    // Item 57 has no barcode of its own, so one is made from its id: a 2, then 57 padded to eleven
    // digits, then an EAN-13 check digit. The weighted sum is 2 + 5 + 3 x 7 = 28, and 2 more reach
    // 30, giving 2000000000572.
    EXPECT_EQ(queue.texts().filter("BARCODE").value(0).toStdString(), "BARCODE 22,60,\"128M\",56,1,0,2,3,\"2000000000572\" \r\n");
}

// No save is pressed anywhere here; the stored list at the end comes from the changes alone. It
// holds the last size, dpi, gap and count, with nine ticks off.
TEST_F(LabelScreenTest, BarcodeSettingsAreStoredAfterEveryChange)
{
    auto *s = openScreen<BarcodePrintScreen>();
    // The large size comes first because Outlet and Category can be ticked on it. The later change
    // to 25 x 25 has to clear both, as that size does not carry them.
    s->chooseSize("100 x 50");
    testenv::run(s->searchItem("8900000000586"));
    s->tapTile(labelRules::Outlet);
    s->tapTile(labelRules::Category);
    EXPECT_TRUE(s->ticks()[labelRules::Outlet]);
    s->chooseSize("25 x 25");
    EXPECT_FALSE(s->ticks()[labelRules::Outlet]);
    EXPECT_FALSE(s->ticks()[labelRules::Category]);
    // Three across is accepted at 25 x 25 and then falls back to one when the size becomes 75 x
    // 25, not to two.
    s->chooseColumns(3);
    s->chooseSize("75 x 25");
    EXPECT_EQ(s->columns(), 1); // no 3 Up here
    EXPECT_EQ(child(s, "up3"), nullptr);
    for (int i = 0; i < 20; ++i) click(child(s, "gapPlus"));
    EXPECT_EQ(labelOf(s, "gapText"), "gap 6.0");
    s->chooseDpi(300);
    EXPECT_EQ(stored(), (QStringList{"75 x 25", "300", "6.0", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0"}));
    // The printer object must follow the screen as well as the stored keys, since the job is built
    // from its values.
    EXPECT_EQ(s->printer().dpi, 300);
    EXPECT_EQ(s->printer().gapMm, 6.0);
}

TEST_F(LabelScreenTest, SameNamesOfferTheListAndDatesAreChecked)
{
    auto *s = openScreen<BarcodePrintScreen>();
    // Each row is its own item: the second "Green Tea" is item 59, not the first of that name.
    struct Case {
        const char *row, *dishid, *text;
    };
    // The second row is tried first, so a choice that simply took the first matching name would
    // fail at once. The text adds a tab and the barcode for item 58; item 59 has none and shows
    // its name alone.
    const Case cases[] = {{"row1", "59", "Green Tea"}, {"row0", "58", "Green Tea\t8900000000586"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // The search runs until it waits on the list and stays suspended there. The task is kept
        // so that it can be finished after the row is clicked; running it to its end here would
        // wait for a click that comes later.
        QCoro::Task<void> search = s->searchItem("Green");
        auto *list = waitDialog<QWidget>();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->objectName(), "ListDialog");
        QStringList shown;
        for (auto *b : list->findChildren<QPushButton *>()) shown << b->text();
        // The two captions are equal, so the row number is what tells the items apart.
        EXPECT_EQ(shown, (QStringList{"Green Tea", "Green Tea"}));
        click(child(list, c.row));
        testenv::run(std::move(search));
        ASSERT_TRUE(s->item().has_value());
        EXPECT_EQ(s->item()->dishid, c.dishid);
        EXPECT_EQ(s->itemText(), c.text);
    }
    // A search that finds nothing also drops the item picked before it, here item 58 from the last
    // round.
    testenv::run(s->searchItem("nothing like it"));
    EXPECT_FALSE(s->item().has_value());

    testenv::run(s->searchItem("Masala"));
    // The first tap ticks the date while none is chosen, which stops even a test print.
    s->tapTile(labelRules::MfgDate);
    click(child(s, "testPrint"));
    EXPECT_EQ(toasts().back(), "MFG Date is enabled \u2014 please select a date or disable it.");
    // The second tap on the date removes its tick, so the zero copies are the one thing left to
    // object to when Print is clicked.
    type(s, "copies", "0");
    s->tapTile(labelRules::MfgDate);
    click(child(s, "print"));
    EXPECT_EQ(toasts().back(), "No of Copies must be at least 1.");
}

TEST_F(LabelScreenTest, EscposScreenPrintsTheTickedTextsAndKeepsItsSettings)
{
    EscposPrinter::savePrinterInfo(R"({"address":"usb://Epson/TM-T82","id":0})", "58x40");
    DishPojo item = *DBDishes::getItemByBarcode(nullptr, "8900000000586");
    auto *s = openScreen<EscposPrintScreen>(item);
    EXPECT_TRUE(labelOf(s, "printerBadge").contains("Receipt"));
    // The printer was saved with 58x40, yet the screen opens at 80mm: the printer's paper size
    // does not decide the label size shown.
    EXPECT_EQ(s->sizeKey(), "80mm");
    s->chooseSize("58x30");
    // Both tiles start unticked on this screen, so one tap turns each on. The choice is stored
    // straight away, before anything is printed.
    s->tapTile(labelRules::Item);
    s->tapTile(labelRules::Mrp);
    EXPECT_EQ(KeyConst::retriveString("escpos_paperSize"), "58x30");
    EXPECT_EQ(KeyConst::retriveString("ep_chk_item"), "1");
    EXPECT_EQ(KeyConst::retriveString("ep_conn_type"), "usb");
    shot(s, "escpos_print_screen");
    click(child(s, "print"));
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.jobs.size() == 1; }));
    const QByteArray job = queue.jobs[0].bytes;
    EXPECT_TRUE(job.contains("Green Tea\n"));
    EXPECT_TRUE(job.contains("? 60\n")); // the rupee sign has no Latin-1 code
    EXPECT_TRUE(job.contains("8900000000586"));
    // The job closes with a form feed, after the texts and the barcode.
    EXPECT_TRUE(job.endsWith("\x0c"));
}

// The size is chosen before connecting because it is saved together with the printer, which the
// last check reads back.
TEST_F(LabelScreenTest, EscposSetupSheetConnectsTheTappedPrinter)
{
    auto *s = openScreen<EscposPrintScreen>();
    s->chooseSize("58x40");
    EXPECT_TRUE(labelOf(s, "printerBadge").contains("Not Connected"));
    // The script is queued before the sheet opens, since showPrinterSetup() waits for the sheet to
    // finish. Inside, the scan must be complete before a device can be selected; index 1 is the
    // second of the two found.
    DialogScript::pushFn("PrinterSetupSheet", [&](QWidget *d) {
        auto *sheet = qobject_cast<EscposPrinterSetupSheet *>(d);
        testenv::run(sheet->scanUsb());
        EXPECT_EQ(sheet->devices().size(), 2u);
        sheet->selectDevice(1);
        return DialogResult();
    });
    testenv::run(s->showPrinterSetup());
    EXPECT_TRUE(labelOf(s, "printerBadge").contains("Receipt"));
    EXPECT_EQ(s->connectionKind(), "installed");
    EXPECT_EQ(KeyConst::retriveString("ep_conn_type"), "installed");
    EXPECT_EQ(EscposPrinter::savedPaperSize(), "58x40");
}

TEST_F(LabelScreenTest, FormatFormStoresThirteenKeysOnlyOnSave)
{
    // Opening the form writes nothing: the keys are read after it is in place and are still empty.
    auto *f = place(new BarcodeFormatConfigScreen());
    QStringList fresh;
    for (const QString &k : kFormatKeys) fresh << KeyConst::retriveString(k);
    EXPECT_EQ(fresh, QStringList(13, QString()));
    shot(f, "barcode_format_config");
    click(child(f, "save"));
    // An untouched form saves its defaults, with item and price as the two ticks that are on.
    EXPECT_EQ(stored(), (QStringList{"50 x 25", "203", "2.0", "1", "0", "0", "0", "1", "1", "0", "0", "0", "0"}));
    EXPECT_EQ(toasts().back(), tr("update_success_msg"));

    KeyConst::saveString("barcode_gap", "9.5");
    // A second form starts from what is stored, so the item and price ticks saved above are still
    // on in the later list. The gap starts at 9.5 and three presses leave it at 10.0.
    auto *g = place(new BarcodeFormatConfigScreen());
    for (int i = 0; i < 3; ++i) click(child(g, "gapPlus"));
    EXPECT_EQ(labelOf(g, "gapText"), "10.0");
    click(child(g, "size_prn"));
    settle();
    click(child(g, "columns2"));
    settle();
    click(child(child(g, "toggle_bc_chk_exp"), "switch"));
    EXPECT_EQ(KeyConst::retriveString("barcode_paperSize"), "50 x 25"); // not before saving
    click(child(g, "appBarSave"));
    EXPECT_EQ(stored(), (QStringList{"prn", "203", "10.0", "2", "0", "0", "0", "1", "1", "0", "0", "0", "1"}));

    // A whole number is read as a gap and shown with one decimal, while a dpi that is not a number
    // falls back to 203.
    KeyConst::saveString("barcode_gap", "3");
    KeyConst::saveString("barcode_dpi", "lots");
    auto *h = place(new BarcodeFormatConfigScreen());
    EXPECT_EQ(labelOf(h, "gapText"), "3.0");
    EXPECT_EQ(h->format().dpi, 203);
    click(child(h, "addPrinter"));
    EXPECT_EQ(opened, QStringList{"PrinterScreen"});
}

// Three across fits only 25 x 25, 34 x 25 and 50 x 25: the form offers it
// there alone and a size change drops it, as the label screen does.
TEST_F(LabelScreenTest, FormatFormOffersThreeAcrossOnlyOnTheNarrowSizes)
{
    auto *f = place(new BarcodeFormatConfigScreen());
    for (const QString &size : BarcodeFormatConfigScreen::paperSizes()) {
        SCOPED_TRACE(size.toStdString());
        // The buttons on offer depend on the size, so the form is given time to settle before
        // columns3 is looked up.
        click(child(f, QStringLiteral("size_") + size));
        settle();
        const bool three = size == "25 x 25" || size == "34 x 25" || size == "50 x 25";
        EXPECT_EQ(child(f, "columns3") != nullptr, three);
        EXPECT_NE(child(f, "columns2"), nullptr);
    }
    click(child(f, "size_34 x 25"));
    settle();
    click(child(f, "columns3"));
    settle();
    EXPECT_EQ(f->format().columns, 3);
    click(child(f, "size_75 x 25"));
    settle();
    // Two across is still offered at 75 x 25, but losing three goes back to one.
    EXPECT_EQ(f->format().columns, 1);
    click(child(f, "save"));
    EXPECT_EQ(stored().mid(0, 4), (QStringList{"75 x 25", "203", "2.0", "1"}));
}

// A stored count that does not fit the stored size is one across, on the
// label screen and in the job it starts.
TEST_F(LabelScreenTest, AStoredThreeAcrossOnAWideSizePrintsOneAcross)
{
    useBarcodePrinter();
    struct Case {
        const char *size, *columns;
        int shown;
        const char *sizeLine;
    };
    // The width is the label width times the count plus a 2 mm gap between neighbours: 2 x 75 + 2
    // = 152 and 3 x 25 + 2 x 2 = 79. A count that does not fit becomes 1, so 75 x 25 with 3 stored
    // prints 75 wide, not 152.
    for (const Case c : {Case{"75 x 25", "3", 1, "SIZE 75.0 mm,25.0 mm\r\n"},
                         Case{"100 x 50", "3", 1, "SIZE 100.0 mm,50.0 mm\r\n"},
                         Case{"50 x 25", "7", 1, "SIZE 50.0 mm,25.0 mm\r\n"},
                         Case{"75 x 25", "2", 2, "SIZE 152.0 mm,25.0 mm\r\n"},
                         Case{"25 x 25", "3", 3, "SIZE 79.0 mm,25.0 mm\r\n"}}) {
        SCOPED_TRACE(std::string(c.size) + " at " + c.columns);
        KeyConst::saveString("barcode_paperSize", c.size);
        KeyConst::saveString("bc_columns", c.columns);
        auto *s = openScreen<BarcodePrintScreen>();
        EXPECT_EQ(s->columns(), c.shown);
        // The print command left from the round before would end the wait at once, and its SIZE
        // line would be compared with this case.
        queue.jobs.clear();
        testenv::run(s->searchItem("Masala"));
        ASSERT_TRUE(s->item().has_value());
        click(child(s, "print"));
        ASSERT_TRUE(testenv::waitUntil([&] { return queue.texts().contains("PRINT 1\r\n"); }));
        EXPECT_EQ(queue.texts().filter("SIZE").value(0), QString::fromLatin1(c.sizeLine));
        // The form reads the same count.
        auto *f = place(new BarcodeFormatConfigScreen());
        EXPECT_EQ(f->format().columns, c.shown);
        s->deleteLater();
        f->deleteLater();
        settle();
    }
    // The printer takes no more than fits either, whoever asks.
    BarcodePrint p;
    // Called directly, without a screen to correct the count first. The printer lowers it in its
    // own columns field too, not just in the command.
    EXPECT_EQ(p.buildCommands("75 x 25", 3).front(), "SIZE 75.0 mm,25.0 mm\r\n");
    EXPECT_EQ(p.columns, 1);
}

TEST_F(LabelScreenTest, CatalogueRefreshStoresNothingWhenTheItemsFail)
{
    auto *s = openScreen<BarcodePrintScreen>();
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json::array({Json{{"cuisine_id", "9"}, {"cuisine_name", "Snacks"}}})));
    // The categories arrive and the items are refused, so category 9 must not be stored on its
    // own.
    server.setReply("get_all_dish_modifier_new", Reply::json(Json{{"success", 0}, {"message", "busy"}}));
    testenv::run(s->fetchCuisine());
    EXPECT_EQ(DBCuisine::getCategorynm("1"), "Beverages"); // both or nothing
    EXPECT_EQ(DBDishes::getDishCount(), 3);
    // The category reply set above still stands, so this time both halves succeed. The new
    // catalogue replaces the old one: three items become one and category 1 has no name left.
    server.setReply("get_all_dish_modifier_new", Reply::json(Json::array({dish(70, "Samosa", {{"cusineid", "9"}})})));
    testenv::run(s->fetchCuisine());
    EXPECT_EQ(DBCuisine::getCategorynm("1"), "");
    EXPECT_EQ(DBCuisine::getCategorynm("9"), "Snacks");
    EXPECT_EQ(DBDishes::getDishCount(), 1);
}

// Opened from the outlet admin dashboard no billing settings are loaded; the
// labels still print the outlet's decimals (1.125, not 1.13).
TEST_F(LabelScreenTest, FromTheDashboardLabelsPrintTheOutletsDecimals)
{
    // This has to hold for the test to mean anything: with a provider present, the decimals could
    // come from its loaded settings instead of the stored "dval".
    ASSERT_EQ(PlaceOrderProvider::current(), nullptr);
    KeyConst::saveString("dval", "3");
    DBDishes::addDishes(Json::array({dish(60, "Rock Salt", {{"price", "1.125"}, {"barcode_no", "8900000000609"}})}));
    const DishPojo salt = *DBDishes::getItemByBarcode(nullptr, "8900000000609");

    useBarcodePrinter();
    auto *tspl = openScreen<BarcodePrintScreen>(salt);
    // A tap toggles, so tapping a tile that is already ticked would take the price off the label.
    // The check makes the tick certain whatever the default.
    if (!tspl->ticks()[labelRules::Price]) tspl->tapTile(labelRules::Price);
    click(child(tspl, "print"));
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.texts().contains("PRINT 1\r\n"); }));
    // The quotes tie the match to a complete text argument, and the count of one rules out the
    // price being printed twice.
    EXPECT_EQ(queue.texts().filter("\"1.125\"").size(), 1) << queue.texts().join("").toStdString();
    // The next wait counts jobs and expects exactly one, so the barcode job has to go first.
    queue.jobs.clear();

    EscposPrinter::savePrinterInfo(R"({"address":"usb://Epson/TM-T82","id":0})", "58x40");
    auto *escpos = openScreen<EscposPrintScreen>(salt);
    if (!escpos->ticks()[labelRules::Price]) escpos->tapTile(labelRules::Price);
    click(child(escpos, "print"));
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.jobs.size() == 1; }));
    EXPECT_TRUE(queue.jobs[0].bytes.contains("1.125\n"));
}

// After the sync icon stores a new catalogue, the item picked before it is
// shown and printed at its new price; and Print reads the item as stored
// then, whatever changed the catalogue meanwhile.
TEST_F(LabelScreenTest, ThePickedItemIsReadAgainAfterARefresh)
{
    useBarcodePrinter();
    EscposPrinter::savePrinterInfo(R"({"address":"usb://Epson/TM-T82","id":0})", "58x40");
    // Only the price differs between calls. Id and barcode stay the same, so the new row still
    // stands for the item already picked.
    const auto catalogue = [&](const char *price) {
        return Json::array({dish(58, "Green Tea", {{"barcode_no", "8900000000586"}, {"mrp", "60"}, {"price", price}})});
    };
    server.setReply("get_cuisine_by_restaurant", Reply::json(Json::array({Json{{"cuisine_id", "1"}, {"cuisine_name", "Beverages"}}})));
    struct Screen {
        const char *name;
        std::function<LabelPrintScreen *(const DishPojo &)> open;
        std::function<QString()> printed; // the job's bytes as text
    };
    // Both screens go through the same steps by way of their common base. The ESC/POS reader
    // checks for an empty queue because the wait calls it before a job has arrived, when back()
    // would have nothing to return.
    const std::vector<Screen> screens = {
        {"barcode label", [&](const DishPojo &d) -> LabelPrintScreen * { return openScreen<BarcodePrintScreen>(d); },
         [&] { return queue.texts().join(QString()); }},
        {"ESC/POS price label", [&](const DishPojo &d) -> LabelPrintScreen * { return openScreen<EscposPrintScreen>(d); },
         [&] { return queue.jobs.empty() ? QString() : QString::fromLatin1(queue.jobs.back().bytes); }},
    };
    for (const Screen &sc : screens) {
        SCOPED_TRACE(sc.name);
        // The round before leaves the price at 55, so the table is put back to 45 before the next
        // screen opens.
        DBDishes::replaceAll(catalogue("45"));
        LabelPrintScreen *s = sc.open(*DBDishes::getItemByBarcode(nullptr, "8900000000586"));
        if (!s->ticks()[labelRules::Price]) s->tapTile(labelRules::Price);
        // The tile ends in the bare price, 45, while the labels print it with decimals as 45.00;
        // the checks below differ for that reason.
        EXPECT_TRUE(tileValue(s, labelRules::Price).endsWith("45"));

        server.setReply("get_all_dish_modifier_new", Reply::json(catalogue("50")));
        testenv::run(s->fetchCuisine());
        EXPECT_TRUE(tileValue(s, labelRules::Price).endsWith("50")) << tileValue(s, labelRules::Price).toStdString();
        queue.jobs.clear();
        click(child(s, "print"));
        ASSERT_TRUE(testenv::waitUntil([&] { return sc.printed().contains("50.00"); })) << sc.printed().toStdString();
        EXPECT_FALSE(sc.printed().contains("45.00"));

        // Stored by another download: Print still takes the stored price.
        DBDishes::replaceAll(catalogue("55"));
        // The screen was not told of this change, so its tile may still be behind until Print
        // reads the item again and brings both the label and the tile to 55.
        queue.jobs.clear();
        click(child(s, "print"));
        ASSERT_TRUE(testenv::waitUntil([&] { return sc.printed().contains("55.00"); })) << sc.printed().toStdString();
        EXPECT_TRUE(tileValue(s, labelRules::Price).endsWith("55"));
    }
}
