// The five stock-document screens against the fake outlet server: the list
// load and its panels, search, adding, merging, editing and deleting lines,
// keyboard-wedge scans, the exact request bodies, and what a reply does.

#include "ui/common/unanswered_send.h"
#include "inventory_fixture.h"

#include "support/fake_camera_scanner.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/trevko_progress.h"
#include "ui/inventory/add_inv_confirmation_dialog.h"
#include "ui/inventory/supplier_dialog.h"

#include <QKeySequence>
#include <QLabel>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Adds readers and actions shared by the tests of the stock-document screens. The readers find
// widgets by object name and return a text in angle brackets when one is absent, so a comparison
// fails with a readable value instead of a null pointer. The actions answer the confirmation
// dialog, count requests and prepare an audit with one line.
class DocumentScreens : public InventoryTest {
protected:
    // The state of the screen is told by the object name of the page on top of its stack, such as
    // "panels", "listError" or "blankBody".
    static QString bodyPage(QWidget *s)
    {
        auto *stack = child<QStackedWidget>(s, QStringLiteral("documentBody"));
        return stack && stack->currentWidget() ? stack->currentWidget()->objectName() : QStringLiteral("<none>");
    }
    // The figure is the label named "value" inside "totalRow". The text is returned as shown, so
    // tests also pin its format, such as "8.0".
    static QString totalText(QWidget *s)
    {
        auto *row = child(s, QStringLiteral("totalRow"));
        auto *v = row ? row->findChild<QLabel *>(QStringLiteral("value")) : nullptr;
        return v ? v->text() : QStringLiteral("<no total>");
    }
    static QString partyText(QWidget *s)
    {
        auto *b = child<QToolButton>(s, QStringLiteral("partyBtn"));
        return b ? b->text() : QStringLiteral("<no button>");
    }
    // Names in the order shown. A category without a name gives an empty string, so it still
    // counts in a comparison.
    static std::vector<QString> shownCategories(StockDocumentScreen *s)
    {
        std::vector<QString> out;
        for (ItemRow *r : s->shownCategories()) out.push_back(r->category().cuisineName.value_or(QString()));
        return out;
    }
    // Titles of the rows a category still shows under the current search, in order.
    static std::vector<QString> shownItems(ItemRow *r)
    {
        std::vector<QString> out;
        for (ItemRowUI *i : r->shownRows()) out.push_back(i->title());
        return out;
    }
    // Replaces the whole query through the controller, without key presses, so no field needs the
    // focus.
    static void search(StockDocumentScreen *s, const QString &text) { s->searchController()->setText(text); }
    // A wedge scanner types its code as key presses. Tests call this before a scan so that no
    // input field holds the focus and takes the characters.
    static void noFocus()
    {
        if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    }
    // Answers the confirmation with its real buttons.
    void confirm(const char *button, const QString &note = {})
    {
        // A failed assertion in this helper returns from the helper only, so the calling test goes
        // on and fails at its own next check.
        auto *d = waitForDialog<AddInvDialog>();
        ASSERT_NE(d, nullptr);
        if (!note.isEmpty()) type(d, "noteField", note);
        tap(child(d, QString::fromLatin1(button)));
        // The caller looks for the request next, so the dialog must be gone first.
        ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<AddInvDialog>(); }));
    }
    // Counts the requests recorded for an endpoint so far. A test that sends several times has to
    // compare with an earlier count.
    size_t sends(const char *endpoint) const { return server.requestsTo(QString::fromLatin1(endpoint)).size(); }
    // The audit screen with one scanned line on it.
    void openAuditWithOneLine(Auditstockscreen *&s)
    {
        // The screen goes out through a reference parameter because the ASSERT macros need a
        // function that returns void.
        s = open<Auditstockscreen>("AuditStockScreen");
        ASSERT_NE(s, nullptr);
        noFocus();
        // This code belongs to one item, the one with id 43, so one scan gives one line.
        scan("8900000000043");
        ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 1; }));
    }
};

// --- the frame, on the stock-in screen --------------------------------------------

TEST_F(DocumentScreens, ListLoadsAndTheSearchFiltersCategoriesAndItems)
{
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bodyPage(s), "panels");
    ASSERT_EQ(s->categories().size(), 3u);
    const auto req = server.requestsTo("get_inventory_item_category_wise");
    ASSERT_EQ(req.size(), 1u);
    // The comparison covers the order of the form keys too, and fails when a key is added.
    EXPECT_EQ(req[0].formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id"}));
    EXPECT_EQ(req[0].field("rest_unique_id"), "U204");
    EXPECT_EQ(shownCategories(s), (std::vector<QString>{"Dairy", "Grocery", "Empty"}));
    // The stock-in list shows the stock figures.
    EXPECT_EQ(itemRow(s, "31")->value(), "12.50 LITRE");
    // The item has a unit but no stock figure: the figure is left blank and the space before the
    // unit stays. Item 43 below is the reverse, a figure without a unit and without a trailing
    // space.
    EXPECT_EQ(itemRow(s, "42")->value(), " kg");
    EXPECT_EQ(itemRow(s, "43")->value(), "7.00");
    EXPECT_EQ(itemRow(s, "31")->subtitle(), "P-31");
    // Item 43 has no product number, so its second line is empty.
    EXPECT_EQ(itemRow(s, "43")->subtitle(), "");

    struct Case {
        const char *q;
        std::vector<QString> categories;
        std::vector<QString> grocery; // the Grocery rows when shown
    };
    // The query matches without regard to case, and against names, barcodes, product numbers and
    // category headings. "p-3" finds Dairy through product numbers such as P-31. The category
    // "Empty" has no items and is shown only when there is no query. The last case clears the
    // search and must bring everything back.
    const Case cases[] = {
        {"RICE", {"Grocery"}, {"basmati rice"}},
        {"8900000000012", {"Grocery"}, {"basmati rice", "Sugar"}},
        {"grocery", {"Grocery"}, {}}, // the heading matches; no item does
        {"p-3", {"Dairy"}, {}},
        {"nothing", {}, {}},
        {"", {"Dairy", "Grocery", "Empty"}, {"basmati rice", "Sugar", "Rock Salt"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.q);
        search(s, QString::fromLatin1(c.q));
        EXPECT_EQ(shownCategories(s), c.categories);
        auto *grocery = child<ItemRow>(s, QStringLiteral("category_Grocery"));
        // When Grocery itself is hidden its rows are not compared, so the empty grocery list in
        // the "p-3" and "nothing" cases is not checked.
        if (!grocery->isHidden()) {
            EXPECT_EQ(shownItems(grocery), c.grocery);
        }
    }
    // Another load arrives after a retry only; the supplier list came once, quietly.
    EXPECT_EQ(sends("get_supplier_list"), 1u);
    // The suppliers are loaded in the background when the screen opens; the picker must not come
    // up by itself.
    EXPECT_FALSE(dialogOpen<SupplierDialog>());
    shot(s, QStringLiteral("stock_in_list"));
}

// The text a button shows for its label: "&x" marks x as the shortcut and
// shows only x, "&&" shows one "&".
QString shownOnButton(const QString &label)
{
    QString out;
    for (qsizetype i = 0; i < label.size(); ++i) {
        // An ampersand with a character after it is skipped and that character is taken as it is,
        // so "A && B" gives "A & B" and "&File" gives "File". An ampersand at the very end has
        // nothing to mark and is kept.
        if (label[i] == QLatin1Char('&') && i + 1 < label.size()) ++i;
        out += label[i];
    }
    return out;
}

TEST_F(DocumentScreens, CategoryHeadingsShowTheCategoriesNames)
{
    // The names cover one ampersand, two in a row and none. A label that shows "Tea && Coffee"
    // needs four in its text. Two of the categories have null instead of an item list and must
    // still get a heading.
    server.setReply("get_inventory_item_category_wise", Reply::json(Json::parse(R"([
        {"cuisine_name":"Fruits & Vegetables","inventory_item_data":[
          {"stock_item_id":"2","stock_item_name":"Tomato","prodct_no":"00002","sold_by":"weight"}]},
        {"cuisine_name":"Tea && Coffee","inventory_item_data":null},
        {"cuisine_name":"Snacks","inventory_item_data":null}])")));
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    // The number of rows is checked first, because a loop over an empty list would pass without
    // testing a heading.
    const QList<ItemRow *> rows = s->shownCategories();
    ASSERT_EQ(rows.size(), 3);
    for (ItemRow *r : rows) {
        const QString name = r->category().cuisineName.value_or(QString());
        SCOPED_TRACE(name.toStdString());
        auto *heading = child<QToolButton>(r, QStringLiteral("categoryHeading"));
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(shownOnButton(heading->text()), name);
        // No letter of the name becomes an Alt shortcut.
        EXPECT_TRUE(QKeySequence::mnemonic(heading->text()).isEmpty());
    }
}

TEST_F(DocumentScreens, NoNetworkPanelRetriesAndAFailedRequestShowsTheErrorText)
{
    // A queued reply is used for one request, after which the fixture's standing reply answers
    // again. That is why the retry below succeeds without further set-up.
    server.queueReply("get_inventory_item_category_wise", Reply::json(Json{{"success", 101}}));
    auto *s = open<ConsumptionScreen>("ConsumptionStock");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(bodyPage(s), "NoInternetDialog");
    shot(s, QStringLiteral("document_no_network"));
    tap(child(child(s, QStringLiteral("NoInternetDialog")), QStringLiteral("tryAgain")));
    // Two finished loads: the one without network and the retry.
    ASSERT_TRUE(settle(s, 2));
    EXPECT_EQ(bodyPage(s), "panels");
    EXPECT_EQ(s->categories().size(), 3u);

    // A server error is told apart from a missing network: it gives the error text in the body and
    // not the panel with the retry button.
    server.queueReply("get_inventory_item_category_wise", Reply::html(500));
    auto *r = open<ReconcileStockScreen>("ReconcileStock");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(bodyPage(r), "listError");
    EXPECT_EQ(child<QLabel>(r, QStringLiteral("listError"))->text(), tr("api_catch_error_msg"));

    // Another map on the first load: a blank body, no panels.
    server.queueReply("get_inventory_item_category_wise", Reply::json(Json{{"success", 0}, {"message", "none"}}));
    auto *a = open<Auditstockscreen>("AuditStockScreen");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(bodyPage(a), "blankBody");
}

TEST_F(DocumentScreens, StockInAddsMergesEditsAndDeletesLines)
{
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(totalText(s), "0.0");
    // The last argument of addThroughDialog fills in further fields of the dialog besides the
    // quantity.
    addThroughDialog(s, "32", "5", [](StockDialog *d) { type(d, "totalPriceField", "100"); });
    addThroughDialog(s, "32", "3", [](StockDialog *d) { type(d, "totalPriceField", "60"); });
    ASSERT_EQ(s->stockLines().size(), 1u);
    // Merging adds 5 and 3 and writes the sum with a decimal, "8.0". A quantity that was not
    // merged stays as it was typed.
    EXPECT_EQ(*s->stockLines()[0].addStock, "8.0");
    EXPECT_EQ(*s->stockLines()[0].totalPrice, "160.0"); // both purchases were paid for
    addThroughDialog(s, "41", "0.1");
    addThroughDialog(s, "41", "0.2");
    ASSERT_EQ(s->stockLines().size(), 2u);
    // Adding 0.1 and 0.2 as plain doubles gives 0.30000000000000004, so this pins that the stored
    // sum is tidied to "0.3".
    EXPECT_EQ(*s->stockLines()[1].addStock, "0.3");
    // The total runs over different items: 8.0 and 0.3.
    EXPECT_EQ(totalText(s), "8.3");
    auto *line = child<ListItemRow>(s, QStringLiteral("line0"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->value(), "8.0");
    EXPECT_EQ(line->subtitle(), "2026-01-01");
    shot(s, QStringLiteral("stock_in_lines"));

    // Edit: the dialog's line replaces the first at its place.
    tap(line);
    auto *d = waitForDialog<StockDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isEdit());
    auto *qty = child<TrevkoTextField>(d, QStringLiteral("qtyField"));
    // Selecting the old text first makes the typed 4 replace it; otherwise it would be added to
    // the "8.0" already there.
    qty->lineEdit()->selectAll();
    QTest::keyClicks(qty->lineEdit(), "4");
    tap(child(d, QStringLiteral("doneBtn")));
    // An edit replaces the quantity, so 4 is expected and not 12, the sum that adding the item
    // again would give.
    ASSERT_TRUE(testenv::waitUntil([&] { return *s->stockLines()[0].addStock == "4"; }));
    EXPECT_EQ(*s->stockLines()[0].stockItemId, "32");
    // Delete the rice line.
    tap(child(s, QStringLiteral("line1")));
    d = waitForDialog<StockDialog>();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("deleteBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 1; }));
    // The row widget must go with the line, or a tap on it would point past the end of the list.
    EXPECT_EQ(child(s, QStringLiteral("line1")), nullptr);
    EXPECT_EQ(totalText(s), "4.0");
}

// "5 for 40" and "3 for 25" of one item are 8 that cost 65; a purchase
// without a price adds units and no cost.
TEST_F(DocumentScreens, AMergedStockInLineCostsWhatBothPurchasesCost)
{
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    // Two items are used: item 32 has a price on both purchases, item 41 on its first one only.
    addThroughDialog(s, "32", "5", [](StockDialog *d) { type(d, "totalPriceField", "40"); });
    addThroughDialog(s, "32", "3", [](StockDialog *d) { type(d, "totalPriceField", "25"); });
    addThroughDialog(s, "41", "2", [](StockDialog *d) { type(d, "totalPriceField", "9"); });
    addThroughDialog(s, "41", "1");
    ASSERT_EQ(s->stockLines().size(), 2u);
    server.setReply("add_stock", Reply::json(Json{{"status", 200}}));
    tap(child(s, QStringLiteral("doneBtn")));
    confirm("noBtn"); // suppliers on file, none chosen: a plain stock-in
    // The second finished load is the reload after the lines were stored, so the request body is
    // complete by then.
    ASSERT_TRUE(settle(s, 2));
    const Json lines = lastBody("add_stock")["stock_update"];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["stock"], "8.0");
    EXPECT_EQ(lines[0]["purchase_price_total"], "65.0");
    // 65 divided by 8 units. The price per unit comes from the merged line and is not an average
    // of 8 and 8.33, the two single prices.
    EXPECT_EQ(lines[0]["purchase_price_per_each"], "8.125");
    EXPECT_EQ(lines[1]["stock"], "3.0");
    // The purchase without a price leaves the cost text as it was typed, "9" and not "9.0". Spread
    // over 2 + 1 units it gives 3.0 each.
    EXPECT_EQ(lines[1]["purchase_price_total"], "9");
    EXPECT_EQ(lines[1]["purchase_price_per_each"], "3.0");
}

// Lines of one item merge only when they are the same stock: another
// secondary unit (boxes of 12 against pieces) or another batch (number,
// manufacturing or expiry date) is a line of its own.
TEST_F(DocumentScreens, StockInKeepsOtherUnitsAndOtherBatchesApart)
{
    // With the expiry settings on, the dialog takes a batch number and dates, which the cases
    // below need.
    KeyConst::saveString("stock_expiry", QStringLiteral("On"));
    KeyConst::saveString("brand_stock_expiry", QStringLiteral("on"));
    // What is entered in the dialog for one purchase. A default QDate is invalid and stands for a
    // date that is not picked.
    struct Entry {
        const char *qty;
        int customUnit; // index in the item's secondary units, -1 for none
        const char *batch;
        QDate mfg, expiry;
    };
    // What the request must hold for one line. A null customUnitId means that the key must be
    // absent, while an empty batch or date must be sent as an empty string.
    struct Sent {
        const char *stock, *customUnitId, *batch, *mfg, *expiry;
    };
    const QDate jan27(2027, 1, 31), jun26(2026, 6, 30), dec25(2025, 12, 1), nov25(2025, 11, 1);
    struct Case {
        const char *what;
        std::vector<Entry> entries;
        std::vector<Sent> sent;
    };
    // The form of the quantity shows whether lines were merged: "8.0" and "15.0" are sums, while
    // "5" and "10" are the typed texts. The secondary unit at index 0 is sent with id "4" and the
    // one at index 1 with id "5".
    const std::vector<Case> cases{
        {"crates then pieces", {{"5", 0, "", {}, {}}, {"3", -1, "", {}, {}}},
         {{"5", "4", "", "", ""}, {"3", nullptr, "", "", ""}}},
        {"crates then trays", {{"5", 0, "", {}, {}}, {"3", 1, "", {}, {}}},
         {{"5", "4", "", "", ""}, {"3", "5", "", "", ""}}},
        {"crates twice", {{"5", 0, "", {}, {}}, {"3", 0, "", {}, {}}}, {{"8.0", "4", "", "", ""}}},
        {"two batches", {{"10", -1, "B1", {}, jan27}, {"5", -1, "B2", {}, jun26}},
         {{"10", nullptr, "B1", "", "2027-01-31"}, {"5", nullptr, "B2", "", "2026-06-30"}}},
        {"one batch, two expiry dates", {{"10", -1, "B1", {}, jan27}, {"5", -1, "B1", {}, jun26}},
         {{"10", nullptr, "B1", "", "2027-01-31"}, {"5", nullptr, "B1", "", "2026-06-30"}}},
        {"one batch, two making dates", {{"10", -1, "B1", dec25, jan27}, {"5", -1, "B1", nov25, jan27}},
         {{"10", nullptr, "B1", "2025-12-01", "2027-01-31"}, {"5", nullptr, "B1", "2025-11-01", "2027-01-31"}}},
        {"one batch twice", {{"10", -1, "B1", dec25, jan27}, {"5", -1, "B1", dec25, jan27}},
         {{"15.0", nullptr, "B1", "2025-12-01", "2027-01-31"}}},
    };
    server.setReply("add_stock", Reply::json(Json{{"status", 200}}));
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const Entry &e : c.entries) {
            addThroughDialog(s, "31", QString::fromLatin1(e.qty), [&e](StockDialog *d) {
                if (e.customUnit >= 0) {
                    // The scripted answer is queued before the picker is run, because the run does
                    // not end until the list dialog is answered.
                    DialogScript::push("CustomListDialog", QVariant(e.customUnit));
                    testenv::run(d->pickCustomUnit());
                }
                type(d, "batchField", QString::fromLatin1(e.batch));
                // Both dates go through the same picker, and the kind tells the dialog which one
                // is meant. A date that is not valid is skipped, so its field stays empty.
                for (const auto &[kind, day] : {std::pair{"mfg_date", e.mfg}, std::pair{"exp_date", e.expiry}}) {
                    if (!day.isValid()) continue;
                    DialogScript::push("TrevkoDatePicker", QVariant(day));
                    testenv::run(d->selectDate(QString::fromLatin1(kind)));
                }
            });
        }
        ASSERT_EQ(s->stockLines().size(), c.sent.size());
        // One screen serves every case, so requests and loads are compared with their counts
        // before this send.
        const size_t before = sends("add_stock");
        const int loads = s->loadsFinished();
        tap(child(s, QStringLiteral("doneBtn")));
        confirm("noBtn"); // suppliers on file, none chosen: a plain stock-in
        ASSERT_TRUE(testenv::waitUntil([&] { return sends("add_stock") == before + 1; }));
        ASSERT_TRUE(settle(s, loads + 1)); // stored: the lines go and the list loads again
        // The next case counts lines from zero, so anything left over here would be merged or sent
        // with it.
        ASSERT_TRUE(s->stockLines().empty());
        const Json lines = lastBody("add_stock")["stock_update"];
        ASSERT_EQ(lines.size(), c.sent.size());
        for (size_t i = 0; i < c.sent.size(); ++i) {
            SCOPED_TRACE(i);
            const Sent &w = c.sent[i];
            EXPECT_EQ(lines[i]["stock"], w.stock);
            // A missing key and an empty value are different to the test: a line in the main unit
            // must not carry custom_unit_id at all.
            if (w.customUnitId) {
                EXPECT_EQ(lines[i]["custom_unit_id"], w.customUnitId);
            } else {
                EXPECT_FALSE(lines[i].contains("custom_unit_id"));
            }
            EXPECT_EQ(lines[i]["batch_no"], w.batch);
            EXPECT_EQ(lines[i]["mfg_date"], w.mfg);
            EXPECT_EQ(lines[i]["exp_date"], w.expiry);
        }
    }
}

// A scanner goes on while a line's dialog is open; a scan that lands in that
// very line stays in it whatever the dialog answers.
TEST_F(DocumentScreens, AScanWhileALinesDialogIsOpenStaysInThatLine)
{
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    // The screen must be free of focus for the first scan. Later the same is done with the dialog
    // open, whose fields would otherwise take the code.
    noFocus();
    scan("8900000000043");
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s) == std::vector<QString>{"1"}; }));
    // The edit types 5 units for 30 over the one scanned; one more is scanned meanwhile.
    tap(child(s, QStringLiteral("line0")));
    auto *d = waitForDialog<StockDialog>();
    ASSERT_NE(d, nullptr);
    noFocus();
    // The keys are sent to the dialog, as a scanner would send them to the window in front, and
    // the line behind it must still count up.
    scanInto(d, "8900000000043");
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s) == std::vector<QString>{"2.0"}; }));
    ASSERT_TRUE(dialogOpen<StockDialog>());
    // The quantity is cleared before typing, so "5" is the full new text.
    child<TrevkoTextField>(d, QStringLiteral("qtyField"))->setText(QString());
    type(d, "qtyField", "5");
    child<TrevkoTextField>(d, QStringLiteral("totalPriceField"))->setText(QString());
    type(d, "totalPriceField", "30");
    type(d, "commentField", "shelf 2");
    tap(child(d, QStringLiteral("doneBtn")));
    // The comment is watched because the scan does not write this text: seeing it means that the
    // dialog's answer has been applied.
    ASSERT_TRUE(testenv::waitUntil([&] { return *s->stockLines()[0].comment == "shelf 2"; }));
    ASSERT_EQ(s->stockLines().size(), 1u);
    // The dialog opened on 1 and the line stood at 2 when it was answered. The one unit scanned
    // meanwhile is added to the typed 5. The price stays the typed "30", since a scan brings no
    // cost.
    EXPECT_EQ(*s->stockLines()[0].addStock, "6.0");
    EXPECT_EQ(*s->stockLines()[0].totalPrice, "30");
    EXPECT_EQ(*s->stockLines()[0].comment, "shelf 2");
    EXPECT_EQ(child<ListItemRow>(s, QStringLiteral("line0"))->value(), "6.0");

    // An edit while a scan adds another item: the edit as typed, the new line kept.
    tap(child(s, QStringLiteral("line0")));
    d = waitForDialog<StockDialog>();
    ASSERT_NE(d, nullptr);
    noFocus();
    // Two items carry this code, so the list grows from one line to three and the line being
    // edited is not touched.
    scanInto(d, "8900000000012");
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 3; }));
    child<TrevkoTextField>(d, QStringLiteral("qtyField"))->setText(QString());
    type(d, "qtyField", "4");
    tap(child(d, QStringLiteral("doneBtn")));
    // Nothing was scanned into this line while its dialog was open, so the typed text stands
    // unchanged, "4" and not "4.0".
    ASSERT_TRUE(testenv::waitUntil([&] { return *s->stockLines()[0].addStock == "4"; }));
    EXPECT_EQ(quantities(s), (std::vector<QString>{"4", "1", "1"}));
}

// The dialog's delete takes what it showed: a unit scanned into the line
// while it was open stays, as it does for an edit.
TEST_F(DocumentScreens, ADeleteKeepsWhatWasScannedWhileTheDialogWasOpen)
{
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    noFocus();
    scan("8900000000043");
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s) == std::vector<QString>{"1"}; }));
    tap(child(s, QStringLiteral("line0")));
    auto *d = waitForDialog<StockDialog>();
    ASSERT_NE(d, nullptr);
    noFocus();
    scanInto(d, "8900000000043");
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s) == std::vector<QString>{"2.0"}; }));
    tap(child(d, QStringLiteral("deleteBtn")));
    // Waits for any change from 2.0 and leaves the judgement to the checks below, so a wrong
    // result is reported with its value.
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s) != std::vector<QString>{"2.0"}; }));
    ASSERT_EQ(s->stockLines().size(), 1u);
    EXPECT_EQ(*s->stockLines()[0].stockItemId, "43");
    // The line stood at 2 and the dialog had shown 1: deleting takes off that 1 and leaves the
    // other.
    EXPECT_EQ(*s->stockLines()[0].addStock, "1.0");

    // Nothing scanned meanwhile: the line goes.
    tap(child(s, QStringLiteral("line0")));
    d = waitForDialog<StockDialog>();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("deleteBtn")));
    // With no scan in between, the shown quantity is the whole quantity, and no line with zero is
    // left behind.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().empty(); }));
}

// While the lines are being sent a scan changes none of them (success
// clears the lines sent, so a line added meanwhile would be lost unsent);
// the cashier is told, and the scan after the answer counts.
TEST_F(DocumentScreens, AScanWhileTheDocumentIsSentIsNotLost)
{
    auto *s = open<Auditstockscreen>("AuditStockScreen");
    ASSERT_NE(s, nullptr);
    noFocus();
    // Three scans of one item make a single line of 3.0, which is then the only line in the
    // request.
    for (int i = 0; i < 3; ++i) scan("8900000000043");
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s) == std::vector<QString>{"3.0"}; }));
    // The stalled reply holds the request open, so the scans below fall between sending and the
    // answer.
    server.setReply("add_end_day_stock", Reply::stalled());
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return sends("add_end_day_stock") == 1u; }));
    noFocus();
    scan("8900000000043"); // the sent line
    scan("8900000000012"); // new lines
    // The toast shows that the scans were received and turned away. Without this wait the
    // unchanged quantity could just mean that they had not been handled yet.
    ASSERT_TRUE(testenv::waitUntil([&] {
        return !feedback.toasts().empty() && feedback.toasts().back().contains("being sent");
    }));
    EXPECT_EQ(quantities(s), std::vector<QString>{"3.0"});
    // The send is the last request recorded, hence size minus one. Another request started in
    // between would make this index point at the wrong one.
    ASSERT_TRUE(server.release(int(server.requests().size()) - 1, Reply::json(Json{{"success", 1}})));
    ASSERT_TRUE(settle(s, 2));
    EXPECT_TRUE(s->stockLines().empty());
    // The body holds the one line from before the send and nothing of the scans that came later.
    EXPECT_EQ(lastBody("add_end_day_stock")["physical_stock"].size(), 1u);
    noFocus();
    scan("8900000000012");
    // The code belongs to two items, and both get a line again once the answer has arrived.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 2; }));
}

// A send whose answer was lost may be on the server: the next "done" asks
// before it sends the lines a second time. A web front's 502 or 504 page or
// an empty body is as lost as no answer (a back end that stored the first
// stock-in would hold it twice); the server's JSON after a notice is its
// answer, and the lines it stored go.
TEST_F(DocumentScreens, ASendWithoutAnAnswerIsNotRepeatedUnasked)
{
    // One kind of document. The stored member is the reply that this endpoint counts as success,
    // which differs: the audit looks for "success" 1 and the stock-in for "status" 200.
    struct Doc {
        const char *name;
        const char *endpoint;
        Json stored;
        std::function<StockDocumentScreen *()> open; // with one scanned line
        bool confirms; // a stock-in with suppliers on file asks for one first
    };
    // Puts one scanned line on a screen that is already open, and returns nullptr when the screen
    // or the line did not come.
    const auto withOneLine = [&](StockDocumentScreen *s) -> StockDocumentScreen * {
        if (!s) return nullptr;
        noFocus();
        scan("8900000000043");
        return testenv::waitUntil([&] { return s->stockLines().size() == 1; }) ? s : nullptr;
    };
    const Doc docs[] = {
        {"audit", "add_end_day_stock", Json{{"success", 1}},
         [&] { return withOneLine(open<Auditstockscreen>("AuditStockScreen")); }, false},
        {"stock in", "add_stock", Json{{"status", 200}}, [&] { return withOneLine(open<AddStockScreen>("AddItemStock")); },
         true},
    };
    // Each way of losing an answer is tried on each document, and both names go into the trace.
    for (const auto &[lostName, lostReply] : Reply::lostAnswers()) {
        for (const Doc &d : docs) {
            SCOPED_TRACE(std::string(lostName) + ", " + d.name);
            // Earlier rounds have already sent to the same endpoint, so the counts below are
            // relative.
            const size_t before = sends(d.endpoint);
            StockDocumentScreen *s = d.open();
            ASSERT_NE(s, nullptr);
            server.setReply(d.endpoint, lostReply);
            tap(child(s, QStringLiteral("doneBtn")));
            if (d.confirms) confirm("noBtn");
            // No reload follows a lost answer, so the end is seen from the screen no longer being
            // busy and not from a count of loads.
            ASSERT_TRUE(testenv::waitUntil([&] { return sends(d.endpoint) == before + 1 && !s->isBusy(); }));
            EXPECT_TRUE(feedback.toasts().back().contains("may have recorded it")) << feedback.toasts().back().toStdString();
            // The line must stay, because nobody knows whether it was stored.
            EXPECT_EQ(s->stockLines().size(), 1u);
            // "No": nothing goes.
            DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
            tap(child(s, QStringLiteral("doneBtn")));
            ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
            // After "no" the screen has to be idle before the count is read, or a request could
            // still be on its way.
            ASSERT_TRUE(testenv::waitUntil([&] { return !s->isBusy(); }));
            EXPECT_EQ(sends(d.endpoint), before + 1);
            // "Yes": sent again, knowingly; the answer after a notice is read.
            DialogScript::clear();
            server.setReply(d.endpoint, Reply::afterNotice(d.stored));
            DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
            tap(child(s, QStringLiteral("doneBtn")));
            // The repeated stock-in still goes through its own confirmation after the question
            // about sending again.
            if (d.confirms) confirm("noBtn");
            ASSERT_TRUE(testenv::waitUntil([&] { return sends(d.endpoint) == before + 2; }));
            // The reply has extra output before its JSON. Lines that disappear show that the JSON
            // was found and read as success.
            ASSERT_TRUE(testenv::waitUntil([&] { return !s->isBusy() && s->stockLines().empty(); }));
            // The next round waits for the question to appear among the opened dialogs, so this
            // round's record is cleared.
            DialogScript::clear();
            // QPointer becomes null when the widget is destroyed, which lets the test see the
            // deletion itself and not just the pop.
            QPointer<QWidget> gone(s);
            nav->pop();
            ASSERT_TRUE(testenv::waitUntil([&] {
                // Deferred deletions are not carried out by every pass of event processing, so
                // they are sent explicitly. The next round then starts with the old screen gone.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return gone.isNull();
            }));
        }
    }
}

// A screen closed while its send is out still keeps a lost answer: the next
// screen of that document asks before sending again.
TEST_F(DocumentScreens, ALostAnswerIsKeptWhenTheScreenClosedMidSend)
{
    Auditstockscreen *s = nullptr;
    // A fatal failure inside the helper ends the helper only. This wrapper ends the test as well,
    // so s is not used when it is null.
    ASSERT_NO_FATAL_FAILURE(openAuditWithOneLine(s));
    server.setReply("add_end_day_stock", Reply::stalled());
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return sends("add_end_day_stock") == 1u; }));
    QPointer<QWidget> gone(s);
    nav->pop();
    // The screen must really be destroyed while its request is open; a page that was merely popped
    // would still be there to receive the result.
    ASSERT_TRUE(testenv::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return gone.isNull();
    }));
    // Ends the held request without a reply, which is the lost answer arriving after its screen
    // has gone.
    ASSERT_TRUE(server.dropStalled(int(server.requests().size()) - 1));
    // The mark is kept under the class name of the screen, so it belongs to the kind of document
    // and not to one screen object.
    const QString key = QString::fromLatin1(Auditstockscreen::staticMetaObject.className());
    EXPECT_TRUE(testenv::waitUntil([&] { return unansweredSend::pending(key); }));

    Auditstockscreen *again = nullptr;
    ASSERT_NO_FATAL_FAILURE(openAuditWithOneLine(again));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    tap(child(again, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    ASSERT_TRUE(settle(again));
    // The count is still the one from the first screen: "no" on the new screen sent nothing.
    EXPECT_EQ(sends("add_end_day_stock"), 1u);
}

TEST_F(DocumentScreens, WedgeScansAddOneLinePerItemWithTheCode)
{
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    noFocus();
    EXPECT_TRUE(s->isPanelVisible());
    scan("8900000000012"); // rice and sugar carry it
    // One code gives a line for each item that carries it, here items 41 and 42.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 2; }));
    scan("8900000000012");
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s) == std::vector<QString>{"2.0", "2.0"}; }));
    // This refers to an element of the list, so it is read before more lines are added, which
    // could move the elements.
    const StockItemPojo &rice = s->stockLines()[0];
    EXPECT_EQ(*rice.stockItemId, "41");
    EXPECT_EQ(*rice.totalPrice, "0");
    // A scanned line has an empty date and a price of "0". The empty date is what separates it
    // from a line of the same item typed in the dialog below.
    EXPECT_EQ(*rice.stockDate, "");
    scan("P-41");          // product numbers are not scanned
    scan("0000000000000"); // nothing carries it: silently ignored
    // A line typed through the dialog is dated: it stays apart from the scanned one.
    addThroughDialog(s, "41", "5");
    // The typed 5 is a third line. Had it been merged with the scanned rice, the first quantity
    // would be 7.0.
    EXPECT_EQ(quantities(s), (std::vector<QString>{"2.0", "2.0", "5"}));
    EXPECT_TRUE(feedback.toasts().empty());

    // Covered by another page, the screen takes no scans.
    nav->pushNamed(QStringLiteral("Quote"));
    // The page on top hides the panel, and scans count again only after it is popped and the panel
    // is visible.
    ASSERT_TRUE(testenv::waitUntil([&] { return !s->isPanelVisible(); }));
    scan("8900000000043");
    EXPECT_EQ(s->stockLines().size(), 3u);
    nav->pop();
    ASSERT_TRUE(testenv::waitUntil([&] { return s->isPanelVisible(); }));
    scan("8900000000043");
    // The scan made while covered must not turn up late: together with it there would be more than
    // one unit of item 43.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 4; }));
}

TEST_F(DocumentScreens, StockInWithASupplierIsAReceivedPurchaseOrder)
{
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->suppliers());
    EXPECT_EQ(partyText(s), tr("select_supplier"));
    // With no lines, "done" stops at a message, before any confirmation or request.
    tap(child(s, QStringLiteral("doneBtn")));
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("txt_fill_data")});

    addThroughDialog(s, "31", "8", [](StockDialog *d) {
        type(d, "totalPriceField", "100");
        type(d, "commentField", "fresh");
    });
    // The scripted answer is the index in the supplier list, so 0 picks the first one, "Fresh
    // Farms", sent below as supplier_id 7.
    DialogScript::push("SupplierDialog", QVariant(0));
    tap(child(s, QStringLiteral("partyBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->selectedSupplier().has_value(); }));
    ASSERT_TRUE(testenv::waitUntil([&] { return partyText(s) == "Fresh Farms"; }));
    // The first answer is not a success: the text "200" is no number.
    server.queueReply("add_item_purchase_order", Reply::json(Json{{"status", "200"}}));
    tap(child(s, QStringLiteral("doneBtn")));
    confirm("yesBtn", "leave at door");
    // No second load is awaited, because a refused document does not reload the lists.
    ASSERT_TRUE(settle(s));
    ASSERT_EQ(sends("add_item_purchase_order"), 1u);
    EXPECT_EQ(s->stockLines().size(), 1u);
    // The supplier is kept with the lines, so the document can be sent again as it is.
    EXPECT_TRUE(s->selectedSupplier());

    server.setReply("add_item_purchase_order", Reply::json(Json{{"status", 200}}));
    tap(child(s, QStringLiteral("doneBtn")));
    confirm("yesBtn", "leave at door");
    ASSERT_TRUE(settle(s, 2));
    ASSERT_EQ(sends("add_item_purchase_order"), 2u);
    // With a supplier chosen, the goods go through the purchase order endpoint alone; using both
    // would book them twice.
    EXPECT_EQ(sends("add_stock"), 0u);
    const auto req = server.requestsTo("add_item_purchase_order").back();
    EXPECT_EQ(req.header("brand-id"), "11");
    // The whole text is compared, so the order of the keys and the use of strings for numbers are
    // fixed too. The unit price is 100 / 8 = 12.5.
    EXPECT_EQ(lastBody("add_item_purchase_order").dump(),
              R"({"restaurant_id":"204","stock_update":[{"stock_item_id":"31","stock":"8",)"
              R"("purchase_price_per_each":"12.5","purchase_price_total":"100","stock_comment":"fresh",)"
              R"("purchase_date":"2026-01-01","mfg_date":"","exp_date":"","batch_no":""}],)"
              R"("purchase_date":"2026-01-01","notes":"leave at door","shipping_address":"12 Market Road",)"
              R"("supplier_id":"7","status":"3"})");
    // Stored: the lines and the supplier go, the lists come again.
    EXPECT_TRUE(s->stockLines().empty());
    EXPECT_FALSE(s->selectedSupplier());
    EXPECT_EQ(partyText(s), tr("select_supplier"));
    EXPECT_EQ(totalText(s), "0.0");
    EXPECT_EQ(server.requestsTo("get_inventory_item_category_wise").size(), 2u);
    // The supplier list was loaded once on opening and once after storing.
    EXPECT_EQ(sends("get_supplier_list"), 2u);
    EXPECT_EQ(feedback.toasts().back(), tr("txt_add_success"));
}

TEST_F(DocumentScreens, StockInWithoutChoosingASupplier)
{
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    addThroughDialog(s, "32", "2");
    // Suppliers on file, none chosen: "yes" only opens the picker.
    DialogScript::pushFn("AddInvDialog", [](QWidget *c) -> DialogResult {
        // The scripted function runs on the dialog's content before it is answered, so the message
        // and the missing note field are checked from inside.
        EXPECT_EQ(c->findChild<QLabel *>(QStringLiteral("message"))->text(), tr("add_stock_select_supplier_alert_msg"));
        EXPECT_EQ(c->findChild<QWidget *>(QStringLiteral("noteField")), nullptr);
        return QVariant(QVariantMap{{"btn", "yes"}, {"note", ""}});
    });
    // An empty answer stands for closing the picker without a choice.
    DialogScript::push("SupplierDialog", std::nullopt);
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("SupplierDialog"); }));
    ASSERT_TRUE(settle(s));
    EXPECT_EQ(sends("get_supplier_list"), 2u); // loaded again before the picker
    // Neither way of storing may have been used: "yes" leads to the picker and ends there when it
    // is cancelled.
    EXPECT_EQ(sends("add_stock") + sends("add_item_purchase_order"), 0u);
    // "no_complete" stores a plain stock-in.
    server.setReply("add_stock", Reply::json(Json{{"status", 200}}));
    tap(child(s, QStringLiteral("doneBtn")));
    auto *d = waitForDialog<AddInvDialog>();
    ASSERT_NE(d, nullptr);
    // The label is checked because this button does not cancel here. It completes the stock-in
    // without a supplier.
    EXPECT_EQ(child<TrevkoFilledButton>(d, QStringLiteral("noBtn"))->label(), tr("no_complete"));
    confirm("noBtn");
    ASSERT_TRUE(settle(s, 2));
    ASSERT_EQ(sends("add_stock"), 1u);
    const Json body = lastBody("add_stock");
    // A plain stock-in must not carry the keys that belong to a purchase order.
    EXPECT_FALSE(body.contains("supplier_id"));
    EXPECT_FALSE(body.contains("status"));
    // No price was typed, so the price per unit is "0" and not a missing key.
    EXPECT_EQ(body["stock_update"][0]["purchase_price_per_each"], "0");
    EXPECT_TRUE(s->stockLines().empty());

    // No supplier on file: one question without a note; "yes" sends a plain stock-in.
    server.setReply("get_supplier_list", Reply::json(Json::array()));
    // A new screen is opened because the first one has already loaded its suppliers; the empty
    // list is met by this one.
    auto *t = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(t, nullptr);
    addThroughDialog(t, "32", "1");
    DialogScript::pushFn("AddInvDialog", [](QWidget *c) -> DialogResult {
        EXPECT_EQ(c->findChild<QLabel *>(QStringLiteral("message"))->text(), tr("add_stock_alert_msg"));
        EXPECT_EQ(c->findChild<QWidget *>(QStringLiteral("noteField")), nullptr);
        return QVariant(QVariantMap{{"btn", "yes"}, {"note", ""}});
    });
    tap(child(t, QStringLiteral("doneBtn")));
    // The second plain stock-in of this test. Here it is "yes" that stores it, where with
    // suppliers on file it was "no".
    ASSERT_TRUE(testenv::waitUntil([&] { return sends("add_stock") == 2u; }));
}

// The camera icon: a code from the camera scanner counts as a wedge scan;
// a cancelled scan ("-1") adds nothing.
TEST_F(DocumentScreens, CameraScanAddsTheScannedItem)
{
    // The fake has to exist before the screen asks for a camera scan. It hands out its codes in
    // order.
    FakeCameraScanner camera;
    camera.codes = {QStringLiteral("-1"), QStringLiteral("8900000000043")};
    auto *s = open<AddStockScreen>("AddItemStock");
    ASSERT_NE(s, nullptr);
    tap(child(s, QStringLiteral("cameraScan")));
    // One code left means that the first was used, and the screen must be on top again before the
    // result can be judged.
    ASSERT_TRUE(testenv::waitUntil([&] { return camera.codes.size() == 1 && nav->topPage() == s; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(s->stockLines().empty());
    tap(child(s, QStringLiteral("cameraScan")));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 1; }));
    EXPECT_EQ(*s->stockLines()[0].stockItemId, "43");
}

// --- stock request --------------------------------------------------------------------

TEST_F(DocumentScreens, RequestToALocationKeepsTheLocation)
{
    // The route argument decides which list the screen loads: "outlet" asks for locations and
    // leaves the supplier list alone.
    auto *s = open<RequestStockScreen>("RequestStock", QStringLiteral("outlet"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(partyText(s), tr("select_location"));
    EXPECT_EQ(sends("get_warehouse_outlet_list"), 1u);
    EXPECT_EQ(sends("get_supplier_list"), 0u);
    // The location list loads without the progress dialog.
    for (const auto &e : feedback.events) EXPECT_NE(e.what, "progress");
    EXPECT_EQ(child(s, QStringLiteral("cameraScan")), nullptr);
    addThroughDialog(s, "41", "5");
    addThroughDialog(s, "41", "3");
    // Request lines of the same item merge, 5 + 3, and the sum is written as "8.0".
    EXPECT_EQ(quantities(s), std::vector<QString>{"8.0"});
    EXPECT_EQ(totalText(s), "8.0");
    // No choice yet: "done" opens the picker and sends nothing.
    DialogScript::push("LocationDialog", QVariant(0));
    tap(child(s, QStringLiteral("doneBtn")));
    // Choosing a location in this picker does not send the request. The test has to press "done" a
    // second time.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->selectedLocation().has_value(); }));
    EXPECT_EQ(sends("add_item_purchase_order"), 0u);
    EXPECT_EQ(partyText(s), "Central Warehouse");
    server.setReply("add_item_purchase_order", Reply::json(Json{{"status", 200}}));
    tap(child(s, QStringLiteral("doneBtn")));
    confirm("yesBtn", "urgent");
    ASSERT_TRUE(settle(s, 2));
    // Request lines have no dates or batch and carry the comment under "comment", unlike a
    // stock-in with a supplier. The chosen location goes into send_to_outlet_id.
    EXPECT_EQ(lastBody("add_item_purchase_order").dump(),
              R"({"restaurant_id":"204","stock_update":[{"stock_item_id":"41","stock":"8.0",)"
              R"("purchase_price_per_each":"0","purchase_price_total":"0","comment":""}],)"
              R"("purchase_date":"2026-01-01","notes":"urgent","shipping_address":"12 Market Road",)"
              R"("send_to":"outlet","send_to_outlet_id":"11","status":"1"})");
    EXPECT_TRUE(s->stockLines().empty());
    EXPECT_EQ(feedback.toasts().back(), tr("request_sent"));
    // Unlike a supplier, the location survives a successful send, and the button goes on showing
    // it after the list has been loaded again.
    EXPECT_TRUE(s->selectedLocation());
    EXPECT_EQ(partyText(s), "Central Warehouse");
    EXPECT_EQ(sends("get_warehouse_outlet_list"), 2u);
}

TEST_F(DocumentScreens, RequestToASupplier)
{
    // The same screen with "supplier" as argument works on the supplier list, and the picker and
    // the request body change with it.
    auto *s = open<RequestStockScreen>("RequestStock", QStringLiteral("supplier"));
    ASSERT_NE(s, nullptr);
    addThroughDialog(s, "31", "2");
    DialogScript::push("SupplierDialog", QVariant(1));
    tap(child(s, QStringLiteral("partyBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return partyText(s) == "Metro Wholesale"; }));
    // Only the answer "yes" sends; the second button does nothing.
    tap(child(s, QStringLiteral("doneBtn")));
    auto *d = waitForDialog<AddInvDialog>();
    ASSERT_NE(d, nullptr);
    // A request may have a note, so the field is there, and the second button only closes.
    EXPECT_NE(child(d, QStringLiteral("noteField")), nullptr);
    EXPECT_EQ(child<TrevkoFilledButton>(d, QStringLiteral("noBtn"))->label(), tr("txt_close"));
    confirm("noBtn");
    EXPECT_EQ(sends("add_item_purchase_order"), 0u);
    server.setReply("add_item_purchase_order", Reply::json(Json{{"status", "200"}}));
    tap(child(s, QStringLiteral("doneBtn")));
    confirm("yesBtn");
    // The text "200" is not taken as success, so no reload comes. The wait is for the request and
    // for the screen to be idle.
    ASSERT_TRUE(testenv::waitUntil([&] { return sends("add_item_purchase_order") == 1u && !s->isBusy(); }));
    const Json body = lastBody("add_item_purchase_order");
    EXPECT_EQ(body["send_to"], "supplier");
    EXPECT_EQ(body["supplier_id"], "8");
    EXPECT_EQ(body["notes"], "");
    // Only one kind of receiver may be named in the body: a supplier request has no outlet id.
    EXPECT_FALSE(body.contains("send_to_outlet_id"));
    EXPECT_EQ(body["stock_update"][0].dump(),
              R"({"stock_item_id":"31","stock":"2","purchase_price_per_each":"0","purchase_price_total":"0","comment":""})");
    // "200" as text: nothing changes.
    EXPECT_EQ(s->stockLines().size(), 1u);
    EXPECT_TRUE(s->selectedSupplier());
    server.setReply("add_item_purchase_order", Reply::json(Json{{"status", 200}}));
    tap(child(s, QStringLiteral("doneBtn")));
    confirm("yesBtn");
    ASSERT_TRUE(settle(s, 2));
    EXPECT_TRUE(s->stockLines().empty());
    // After success the supplier is cleared along with the lines, and the button asks for one
    // again.
    EXPECT_FALSE(s->selectedSupplier());
    EXPECT_EQ(partyText(s), tr("select_supplier"));
}

TEST_F(DocumentScreens, RequestWithAnEmptyListIsBlocked)
{
    // An empty list that loaded properly is different from a list that failed to load: here there
    // is nothing to choose, so a message is shown and no picker opens.
    server.setReply("get_supplier_list", Reply::json(Json::array()));
    auto *s = open<RequestStockScreen>("RequestStock", QStringLiteral("supplier"));
    ASSERT_NE(s, nullptr);
    addThroughDialog(s, "32", "1");
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), tr("empty_supplier"));
    // A failed location load leaves no list; "done" loads it and opens the picker.
    server.queueReply("get_warehouse_outlet_list", Reply::html(500));
    auto *l = open<RequestStockScreen>("RequestStock", QStringLiteral("outlet"));
    ASSERT_NE(l, nullptr);
    // A failed load leaves the list unset and not empty, which is what lets "done" try again.
    EXPECT_FALSE(l->locations());
    addThroughDialog(l, "32", "1");
    DialogScript::push("LocationDialog", std::nullopt);
    tap(child(l, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([] { return DialogScript::opened().contains("LocationDialog"); }));
    // One failed load on opening and one started by "done".
    EXPECT_EQ(sends("get_warehouse_outlet_list"), 2u);
    EXPECT_FALSE(l->selectedLocation());
}

// --- audit ---------------------------------------------------------------------------

TEST_F(DocumentScreens, AuditCountsBlindAndScansCountOne)
{
    auto *s = open<Auditstockscreen>("AuditStockScreen");
    ASSERT_NE(s, nullptr);
    // The audit row hides the stock figure that the stock-in list shows as "12.50 LITRE", while
    // the product number stays.
    EXPECT_EQ(itemRow(s, "31")->value(), "");
    EXPECT_EQ(itemRow(s, "31")->subtitle(), "P-31");
    EXPECT_EQ(child(s, QStringLiteral("partyBtn")), nullptr);
    EXPECT_NE(child(s, QStringLiteral("cameraScan")), nullptr);
    noFocus();
    for (int i = 0; i < 3; ++i) scan("8900000000043");
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s) == std::vector<QString>{"3.0"}; }));
    addThroughDialog(s, "32", "5");
    noFocus();
    scan("8900000000012"); // two items: one each
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 4; }));
    // The first quantity is a sum of three scans, the second is typed text, and the last two are
    // single scans. That is why only the first has a decimal.
    EXPECT_EQ(quantities(s), (std::vector<QString>{"3.0", "5", "1", "1"}));
    // 3 + 5 + 1 + 1 over the four lines.
    EXPECT_EQ(totalText(s), "10.0");
    // The count goes at once; "status" 200 is not the audit's success.
    server.setReply("add_end_day_stock", Reply::json(Json{{"status", 200}}));
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return sends("add_end_day_stock") == 1u && !s->isBusy(); }));
    // The audit has no confirmation step, so the request leaves on the first tap.
    EXPECT_FALSE(dialogOpen<AddInvDialog>());
    // The salt has no product number: it is named by its item id.
    EXPECT_EQ(lastBody("add_end_day_stock").dump(),
              R"({"restaurant_id":"204","physical_stock":[{"stock_item_id":"43","stock":"3.0"},)"
              R"({"product_no":"P-32","stock":"5"},{"product_no":"P-41","stock":"1"},{"product_no":"P-42","stock":"1"}]})");
    // The reply was not this endpoint's success, so the four lines stay for another try.
    EXPECT_EQ(s->stockLines().size(), 4u);
    server.setReply("add_end_day_stock", Reply::json(Json{{"success", 1}}));
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(settle(s, 2));
    EXPECT_TRUE(s->stockLines().empty());
    EXPECT_EQ(feedback.toasts().back(), tr("txt_add_success"));
}

TEST_F(DocumentScreens, AuditCountThroughTheDialogTakesLaterScans)
{
    auto *s = open<Auditstockscreen>("AuditStockScreen");
    ASSERT_NE(s, nullptr);
    // Audit lines are merged with later scans even when they were typed in the dialog. A stock-in
    // keeps the two apart because of the date.
    addThroughDialog(s, "41", "5");
    noFocus();
    scan("8900000000043");

    scan("8900000000012");
    ASSERT_TRUE(testenv::waitUntil([&] { return s->stockLines().size() == 3; }));
    // The scan of the shared code adds one to the typed 5 and opens a line for sugar, while the
    // salt scanned before it keeps its 1.
    EXPECT_EQ(quantities(s), (std::vector<QString>{"6.0", "1", "1"}));
    // A line edited to a count of zero stays: an empty shelf is a count.
    tap(child(s, QStringLiteral("line0")));
    auto *d = waitForDialog<StockDialog>();
    ASSERT_NE(d, nullptr);
    auto *qty = child<TrevkoTextField>(d, QStringLiteral("qtyField"));
    qty->lineEdit()->selectAll();
    QTest::keyClicks(qty->lineEdit(), "0");
    tap(child(d, QStringLiteral("doneBtn")));
    // The line must still be there with "0"; removing it would turn a counted empty shelf into an
    // item that was not counted.
    ASSERT_TRUE(testenv::waitUntil([&] { return quantities(s).front() == "0"; }));
}

// An item that names itself neither by product number nor by id cannot be
// counted: the scan is refused with a message.
TEST_F(DocumentScreens, AuditRefusesAnItemItCannotName)
{
    // The item can be found by its barcode 999, but it has an empty product number and no
    // stock_item_id, so there is nothing to send it under.
    server.setReply("get_inventory_item_category_wise", Reply::json(Json::parse(R"([{"cuisine_name":"Loose",
        "inventory_item_data":[{"stock_item_name":"Loose Tea","barcode_no":"999","prodct_no":""}]}])")));
    auto *s = open<Auditstockscreen>("AuditStockScreen");
    ASSERT_NE(s, nullptr);
    noFocus();
    scan("999");
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), tr("item_not_identified"));
    // The refusal comes at the scan, so a line without a name cannot reach the request.
    EXPECT_TRUE(s->stockLines().empty());
}

// --- consumption -------------------------------------------------------------------

TEST_F(DocumentScreens, ConsumptionMergesByDateAndUnitAndClearsSilently)
{
    auto *s = open<ConsumptionScreen>("ConsumptionStock");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(child(s, QStringLiteral("totalRow")), nullptr);
    EXPECT_EQ(child(s, QStringLiteral("cameraScan")), nullptr);
    // The two entries have the same item, day and unit, so they merge to 3.0, and the comment of
    // the first one is kept.
    addThroughDialog(s, "32", "1", [](StockDialog *d) { type(d, "commentField", "damaged"); });
    addThroughDialog(s, "32", "2");
    // Another day is another line.
    addThroughDialog(s, "32", "1", [](StockDialog *d) {
        // The day is queued for the date picker before selectDate runs and asks for it.
        DialogScript::push("TrevkoDatePicker", QVariant(QDate(2025, 12, 31)));
        testenv::run(d->selectDate(QStringLiteral("date")));
    });
    // The milk once in litres and once in millilitres: two lines.
    addThroughDialog(s, "31", "1");
    // Tapping "unitUsed" switches the entry to the smaller unit, sent as unit_id 3 where the
    // litres go as 2. Adding 1 and 250 together would mix two units.
    addThroughDialog(s, "31", "250", [](StockDialog *d) { tap(child(d, QStringLiteral("unitUsed"))); });
    EXPECT_EQ(quantities(s), (std::vector<QString>{"3.0", "1", "1", "250"}));
    server.setReply("damage_minus_stock", Reply::json(Json{{"success", 1}}));
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(settle(s, 2));
    EXPECT_EQ(lastBody("damage_minus_stock").dump(),
              R"({"restaurant_id":"204","rest_unique_id":"U204","damage_minus_stock":[)"
              R"({"stock_item_id":"32","minus_stock":"3.0","unit_id":"","damage_date":"2026-01-01","comment":"damaged"},)"
              R"({"stock_item_id":"32","minus_stock":"1","unit_id":"","damage_date":"2025-12-31","comment":""},)"
              R"({"stock_item_id":"31","minus_stock":"1","unit_id":"2","damage_date":"2026-01-01","comment":""},)"
              R"({"stock_item_id":"31","minus_stock":"250","unit_id":"3","damage_date":"2026-01-01","comment":""}]})");
    EXPECT_TRUE(s->stockLines().empty());
    // Success shows in the emptied list and the reload alone.
    EXPECT_TRUE(feedback.toasts().empty()); // no message on success
    EXPECT_EQ(server.requestsTo("get_inventory_item_category_wise").size(), 2u);
}

TEST_F(DocumentScreens, AFailedSendKeepsTheLines)
{
    auto *s = open<ConsumptionScreen>("ConsumptionStock");
    ASSERT_NE(s, nullptr);
    addThroughDialog(s, "32", "1");
    // The network goes away after the list has loaded and the line is entered, so only the send is
    // affected.
    net.setOffline();
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    ASSERT_TRUE(settle(s));
    EXPECT_EQ(feedback.toasts().back(), tr("api_no_net_msg"));
    EXPECT_EQ(s->stockLines().size(), 1u);
    // Still the one load from opening: a failed send must not reload the list or clear the line.
    EXPECT_EQ(s->loadsFinished(), 1);
}

// --- reconcile ----------------------------------------------------------------------

TEST_F(DocumentScreens, ReconcileShowsWholeCategoriesAndNeedsStatus200)
{
    auto *s = open<ReconcileStockScreen>("ReconcileStock");
    ASSERT_NE(s, nullptr);
    search(s, QStringLiteral("RICE"));
    EXPECT_EQ(shownCategories(s), std::vector<QString>{"Grocery"});
    // The query matches one item, yet the whole category is shown. The stock-in list would show
    // the rice alone.
    EXPECT_EQ(shownItems(child<ItemRow>(s, QStringLiteral("category_Grocery"))),
              (std::vector<QString>{"basmati rice", "Sugar", "Rock Salt"}));
    search(s, QString());
    addThroughDialog(s, "42", "4", [](StockDialog *d) { type(d, "commentField", "recount"); });
    addThroughDialog(s, "42", "1", [](StockDialog *d) { type(d, "commentField", "shelf"); });
    // The two entries merge although their comments differ. The sum is 4 + 1, and the body below
    // keeps the first comment, "recount".
    EXPECT_EQ(quantities(s), std::vector<QString>{"5.0"});
    EXPECT_EQ(totalText(s), "5.0");
    // For this document "success" 1 is not the expected answer, though the audit and the
    // consumption accept it. The line has to stay.
    server.setReply("reconcile_item_stock", Reply::json(Json{{"success", 1}}));
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(testenv::waitUntil([&] { return sends("reconcile_item_stock") == 1u && !s->isBusy(); }));
    EXPECT_EQ(lastBody("reconcile_item_stock").dump(),
              R"({"restaurant_id":"204","rest_unique_id":"U204","reconcile_stock":[)"
              R"({"stock_item_id":"42","stock":"5.0","unit_id":"","comment":"recount"}]})");
    EXPECT_EQ(s->stockLines().size(), 1u);
    // The same line is sent again with the reply that counts here, and now the list is cleared and
    // loaded a second time.
    server.setReply("reconcile_item_stock", Reply::json(Json{{"status", 200}}));
    tap(child(s, QStringLiteral("doneBtn")));
    ASSERT_TRUE(settle(s, 2));
    EXPECT_TRUE(s->stockLines().empty());
    EXPECT_EQ(feedback.toasts().back(), tr("reconcile_success"));
}

} // namespace
