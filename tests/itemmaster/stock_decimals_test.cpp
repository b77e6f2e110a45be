// The counter's quick stock screen on a real item table and the decimal
// places setting, against the fake outlet server.

#include "master_fixture.h"

#include "database/db_dishes.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "screens/itemmaster/item_master_stock_screen.h"
#include "screens/itemmaster/setting_screen.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_text_field.h"

#include <QLineEdit>

#include <algorithm>

namespace {

// Runs the quick stock screen and the decimal places setting against a seeded item table and a
// scripted server. In the stock tests a search fills the rows, a scripted answer stands in for the
// add-stock dialog, and the quantity goes to the server; the stored and shown stock may change
// only after the server accepts it. The decimals tests save the setting and follow it from the
// server reply into the key store, the provider and the formatted amounts. Server replies, stored
// settings and dialog answers must be in place before the action that uses them.
Json dish(int id, const char *name, Json extra = Json::object())
{
    // The defaults hold neither stock nor any code, so a test dish has these only when its extras
    // name them.
    Json o{{"dishid", std::to_string(id)}, {"dishname", name}, {"cusineid", "1"}, {"price", "100"},
           {"price_without_tax", "90"}, {"tax_amt", "10"},
           {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}})}};
    // An extra with the key of a default replaces it; any other key is added.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

QString storedStock(const char *id)
{
    // Reads the table afresh rather than the screen, so a test can tell a stored change from a
    // displayed one. A missing dish gives a marker text that no expected stock can match.
    const std::optional<RowMap> row = DBDishes::getItemById(QString::fromLatin1(id));
    return row ? rec::valueTextForm(row->get("currrentstock")) : QStringLiteral("<no row>");
}

} // namespace

class StockScreenTest : public MasterScreenTest {
protected:
    void SetUp() override
    {
        MasterScreenTest::SetUp();
        // The first three dishes each contain 123, one in its barcode and two in their names,
        // while Milk does not. Changing these texts changes the search results the tests expect.
        DBDishes::addDishes(Json::array({dish(44, "Basmati Rice 1kg", {{"barcode_no", "0123"}, {"in_stock", "3"}, {"batch_no", "null"}}),
                                         dish(45, "Soap 123 pack", {{"in_stock", "1.5"}, {"batch_no", "B7"}}),
                                         dish(46, "Pen 1234", {{"prodct_no", "00046"}}),
                                         dish(47, "Milk", {{"barcode_no", "8900000000470"}, {"in_stock", "0"}})}));
        server.setReply("add_stock", Reply::json(Json{{"status", 200}, {"message", "Stock added"}}));
        // Records each route instead of opening a screen and ends at once without a result. Name
        // and argument are added together, so the same index in both lists belongs to one call.
        trevkoNav::setRouteOpener([this](QWidget *, QString name, QVariant arg) -> QCoro::Task<DialogResult> {
            opened << name;
            args << arg;
            co_return std::nullopt;
        });
    }
    ItemMasterStockScreen *openScreen()
    {
        auto *s = place(new ItemMasterStockScreen());
        settle();
        return s;
    }
    QStringList rowNames(ItemMasterStockScreen *s)
    {
        // Taken from the screen's results and not from its row widgets, so it checks the matches
        // and their ranking. A dish without a name gives an empty text.
        QStringList out;
        for (const DishPojo &d : s->results()) out << d.dishname.value_or(QString());
        return out;
    }
    // Scripts the add-stock dialog's answer, keeping what it showed.
    void answerStock(double qty, const QString &batch = QString())
    {
        // The function runs later, when the dialog opens, so quantity and batch are captured by
        // value. Call answerStock before the click or key press that opens the dialog.
        DialogScript::pushFn("AddStockDialog", [this, qty, batch](QWidget *d) {
            auto *dlg = qobject_cast<AddStockDialog *>(d);
            // No value means that the dialog had no batch field; an empty text means that the
            // field was there but blank.
            shownBatch = dlg && dlg->batchField() ? std::optional<QString>(dlg->batchField()->text()) : std::nullopt;
            shownTitle = d->findChild<QLabel *>("title")->text();
            // Uses the same keys, qty and batch, as the answer of the real dialog.
            return DialogResult(QVariant(QVariantMap{{"qty", qty}, {"batch", batch}}));
        });
    }
    QStringList opened;
    QList<QVariant> args;
    std::optional<QString> shownBatch;
    QString shownTitle;
};

TEST_F(StockScreenTest, TheSearchListsTheExactCodeFirstAndOnce)
{
    auto *s = openScreen();
    EXPECT_EQ(labelOf(s, "hintText"), tr("txt_scan_barcode"));
    EXPECT_EQ(s->searchField()->placeholderText(), "Search items by name or barcode");
    EXPECT_EQ(s->searchField()->maxLength(), 60);
    // The field has focus on opening, so a scanner can type into it without a tap first.
    EXPECT_TRUE(s->searchField()->hasFocus());
    QTest::keyClicks(s->searchField(), "123");
    // No code 123: the item whose barcode is 0123 comes first, then the
    // text matches as the item search ranks them.
    EXPECT_EQ(rowNames(s), (QStringList{"Basmati Rice 1kg", "Pen 1234", "Soap 123 pack"}));
    EXPECT_EQ(labelOf(child(s, "stockRow0"), "code"), "0123");
    // A whole stock is shown without decimals, as 3 here, while 1.5 further down is shown as 1.50.
    EXPECT_EQ(labelOf(child(s, "stockRow0"), "stock"), tr("current_stock") + ": 3");
    EXPECT_FALSE(child(child(s, "stockRow0"), "stock")->property("low").toBool());
    // This dish has no barcode, so its product number is shown as the code.
    EXPECT_EQ(labelOf(child(s, "stockRow1"), "code"), "00046");
    EXPECT_EQ(labelOf(child(s, "stockRow1"), "stock"), tr("current_stock") + ": 0");
    EXPECT_TRUE(child(child(s, "stockRow1"), "stock")->property("low").toBool()); // no stock: 0 in red
    EXPECT_EQ(labelOf(child(s, "stockRow2"), "stock"), tr("current_stock") + ": 1.50");
    shot(s, "item_master_stock");
    // The code of one item that also matches the text is listed once.
    s->searchField()->setText("8900000000470");
    EXPECT_EQ(rowNames(s), (QStringList{"Milk"}));
    s->searchField()->setText("zzz");
    EXPECT_EQ(labelOf(s, "hintText"), tr("txt_no_data"));
    click(child(s, "clearSearch"));
    // Clearing the text empties the results instead of listing the whole table, and brings back
    // the scan hint.
    EXPECT_TRUE(s->results().empty());
    EXPECT_EQ(labelOf(s, "hintText"), tr("txt_scan_barcode"));
    EXPECT_TRUE(s->searchField()->hasFocus());
}

TEST_F(StockScreenTest, ScanningOneItemOpensTheDialogAndTheStockFollowsTheServer)
{
    auto *s = openScreen();
    answerStock(2.5);
    // A scanner types the code and Enter.
    QTest::keyClicks(s->searchField(), "0123");
    // Enter opens the dialog because 0123 leaves a single result.
    QTest::keyClick(s->searchField(), Qt::Key_Return);
    ASSERT_TRUE(sentTo("add_stock"));
    EXPECT_EQ(shownTitle, tr("add_stock") + " \u00B7 Basmati Rice 1kg");
    EXPECT_FALSE(shownBatch.has_value()); // both stock switches off
    // Comparing the dumped text also fixes the order of the keys and the fact that the id,
    // quantity and prices travel as strings.
    EXPECT_EQ(server.requestsTo("add_stock").at(0).json().dump(),
              R"({"restaurant_id":"7","stock_update":[{"stock_item_id":"44","stock":"2.5","purchase_price_per_each":"0",)"
              R"("purchase_price_total":"0","stock_comment":"","purchase_date":"2026-01-01","mfg_date":"","exp_date":"",)"
              R"("batch_no":""}]})");
    // The toast comes after the server's reply, so the stock is read only once it has appeared.
    ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), (std::vector<QString>{tr("txt_add_success") + " (Basmati Rice 1kg: +2.50)"}));
    // The stored 3 plus 2.5 gives 5.5; the row shows the same amount with two places.
    EXPECT_EQ(storedStock("44"), "5.5");
    EXPECT_EQ(labelOf(child(s, "stockRow0"), "stock"), tr("current_stock") + ": 5.50");

    // Two results: Enter only lists them.
    s->searchField()->setText("123");
    // This text matches more than one dish, so Enter cannot pick one and opens no dialog.
    QTest::keyClick(s->searchField(), Qt::Key_Return);
    settle();
    // The one request counted is the one from the scan above.
    EXPECT_EQ(count("add_stock"), 1u);
}

TEST_F(StockScreenTest, ARefusedOrLostUpdateLeavesTheLocalStock)
{
    // Each case is one way for an update to fail. The offline flag cuts the network, so the reply
    // given with it is never received.
    struct Case {
        const char *name;
        Reply reply;
        bool offline;
    };
    const std::vector<Case> cases{
        {"refused", Reply::json(Json{{"status", 400}, {"message", "The quantity is not valid."}}), false},
        {"status as text", Reply::json(Json{{"status", "200"}}), false},
        {"failed", Reply::html(500), false},
        {"no network", Reply::json(Json{{"status", 200}}), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.setReply("add_stock", c.reply);
        if (c.offline) net.setOffline();
        auto *s = openScreen();
        s->searchField()->setText("Soap");
        answerStock(1);
        click(child(child(s, "stockRow0"), "addStock"));
        // The cases do not all end alike, so either a "hide" event or a toast is taken as the end
        // of the attempt.
        ASSERT_TRUE(testenv::waitUntil([&] {
            const auto k = feedback.kinds();
            return std::find(k.begin(), k.end(), QString("hide")) != k.end() || !toasts().empty();
        }));
        settle();
        EXPECT_EQ(storedStock("45"), "1.5");
        EXPECT_EQ(labelOf(child(s, "stockRow0"), "stock"), tr("current_stock") + ": 1.50");
        // An error toast is allowed here; only the success message would be wrong.
        for (const QString &t : toasts()) EXPECT_FALSE(t.startsWith(tr("txt_add_success"))) << t.toStdString();
        // Network, events and screen are reset so that the next case starts clean and its wait is
        // not ended by what this one left behind.
        net.setOnline();
        feedback.events.clear();
        delete s;
        settle();
    }
    // Sent again once the server takes it: counted once.
    server.setReply("add_stock", Reply::json(Json{{"status", 200}}));
    auto *s = openScreen();
    s->searchField()->setText("Soap");
    answerStock(1);
    click(child(child(s, "stockRow0"), "addStock"));
    // 1.5 plus 1 gives 2.5. A higher figure would mean that one of the failed attempts had been
    // added as well.
    ASSERT_TRUE(testenv::waitUntil([&] { return storedStock("45") == "2.5"; }));
    EXPECT_EQ(labelOf(child(s, "stockRow0"), "stock"), tr("current_stock") + ": 2.50");
}

TEST_F(StockScreenTest, TheBatchFieldWhileBatchesAreKept)
{
    // Set before the screen opens; with this switch on, the dialog has a batch field.
    KeyConst::saveVal("brand_stock_expiry", true);
    auto *s = openScreen();
    s->searchField()->setText("Soap");
    answerStock(4, "B9");
    click(child(child(s, "stockRow0"), "addStock"));
    ASSERT_TRUE(sentTo("add_stock"));
    ASSERT_TRUE(shownBatch.has_value());
    // The field starts with the dish's stored batch, B7, while the request carries the batch that
    // was answered, B9.
    EXPECT_EQ(*shownBatch, "B7");
    EXPECT_EQ(server.requestsTo("add_stock").at(0).json()["stock_update"][0]["batch_no"], "B9");
    // A whole quantity is sent with one decimal, so 4 becomes "4.0".
    EXPECT_EQ(server.requestsTo("add_stock").at(0).json()["stock_update"][0]["stock"], "4.0");
    ASSERT_TRUE(testenv::waitUntil([&] { return storedStock("45") == "5.5"; }));
    // After success the listed dish takes over the new batch as well as the new stock, without a
    // new search.
    EXPECT_EQ(s->results().at(0).batchNo, QString("B9"));
    // A batch number "null" shows an empty field.
    s->searchField()->setText("0123");
    // Each opening of the dialog gets its own scripted answer, so a second one is queued for this
    // click.
    answerStock(1);
    click(child(child(s, "stockRow0"), "addStock"));
    ASSERT_TRUE(sentTo("add_stock", 2));
    ASSERT_TRUE(shownBatch.has_value());
    // The dish was seeded with the text "null" as its batch, which must not reach the user as a
    // batch number.
    EXPECT_EQ(*shownBatch, "");
}

TEST_F(StockScreenTest, TheDialogWantsAQuantityAboveZero)
{
    DishPojo item;
    item.dishid = QStringLiteral("44");
    item.dishname = QStringLiteral("Basmati Rice 1kg");
    // The second argument gives the dialog its batch field, without any stored setting.
    auto *d = open(new AddStockDialog(item, true));
    settle();
    ASSERT_NE(d->batchField(), nullptr);
    // Nothing typed, zero and a lone point all fail to give a quantity above zero. Each adds one
    // toast and leaves the dialog open.
    for (const char *typed : {"", "0", "."}) {
        type(d, "qty", typed);
        click(child(d, "add"));
        EXPECT_FALSE(closed()) << typed;
    }
    EXPECT_EQ(toasts(), (std::vector<QString>{tr("empty_qty"), tr("empty_qty"), tr("empty_qty")}));
    type(d, "qty", "2a.5");
    // The letter is dropped while typing, so "2a.5" becomes 2.5.
    EXPECT_EQ(d->qtyField()->text(), "2.5");
    type(d, "batch", "  B1 ");
    shot(d, "add_stock_dialog");
    click(child(d, "add"));
    ASSERT_TRUE(testenv::waitUntil([&] { return closed(); }));
    const QVariantMap answer = (*result)->toMap();
    EXPECT_EQ(answer.value("qty").toDouble(), 2.5);
    // The spaces around the typed batch are trimmed before it is returned.
    EXPECT_EQ(answer.value("batch").toString(), "B1");
}

TEST_F(StockScreenTest, LabelsAndTheLabelSettings)
{
    auto *s = openScreen();
    s->searchField()->setText("Milk");
    // The text chosen in the sheet is also the name of the route that is opened next.
    DialogScript::push("StockPrintSheet", QVariant(QStringLiteral("EscposPrint")));
    click(child(child(s, "stockRow0"), "print"));
    settle();
    EXPECT_EQ(opened, (QStringList{"EscposPrint"}));
    // Stops the test here if no route was recorded, because the next line reads the first
    // argument.
    ASSERT_EQ(args.size(), 1);
    EXPECT_EQ(args[0].value<DishPojo>().dishid, QString("47"));
    click(child(s, "customise"));
    settle();
    // value(1) gives an empty text when there is no second route, so the check fails without
    // reading past the list.
    EXPECT_EQ(opened.value(1), "BarcodeFormatConfig");
}

// --- decimal places ------------------------------------------------------------------------

class DecimalsTest : public MasterScreenTest {
protected:
    void SetUp() override
    {
        MasterScreenTest::SetUp();
        // Stored before the provider is created, so that its first load already finds two
        // decimals.
        KeyConst::saveString("dval", "2");
        provider = new PlaceOrderProvider(window.get());
        // The provider loads on its own after construction; a filled currency is the sign that it
        // has finished.
        ASSERT_TRUE(testenv::waitUntil([&] { return !provider->currency.isEmpty(); }));
    }
    SettingScreen *openScreen()
    {
        auto *s = place(new SettingScreen());
        bool ready = false;
        QObject::connect(s, &SettingScreen::loaded, s, [&ready] { ready = true; });
        // The signal may have fired before it was connected above, so a decimal value that is
        // already filled counts as loaded too.
        EXPECT_TRUE(testenv::waitUntil([&] { return ready || !s->decimalValue().isEmpty(); }));
        settle();
        return s;
    }
    PlaceOrderProvider *provider = nullptr;
};

TEST_F(DecimalsTest, ThreeDecimalsStoredOnceTheServerTookThem)
{
    server.setReply("update_setting", Reply::json(Json{{"success", 1}, {"message", "Settings updated."}}));
    KeyConst::saveVal("askpin", true);
    auto *s = openScreen();
    EXPECT_EQ(s->decimalValue(), "2");
    EXPECT_TRUE(child<ItemMasterChip>(s, "twoDecimals")->isSelectedChip());
    // The formatter gets the same window as the provider, and the amounts follow the provider's
    // decimals.
    EXPECT_EQ(PrintFormat(window.get()).setFormat("12.5"), "12.50");
    click(child(s, "threeDecimals"));
    EXPECT_TRUE(child<ItemMasterChip>(s, "threeDecimals")->isSelectedChip());
    EXPECT_EQ(KeyConst::retriveString("dval"), "2"); // a tap changes nothing yet
    shot(s, "decimal_settings");
    click(child(s, "saveBtn"));
    ASSERT_TRUE(sentTo("update_setting"));
    // The PIN switches are sent along with the decimals: askpin as the admin check, and the
    // cashier check as "false" because it was never set.
    EXPECT_EQ(sent("update_setting").at(0),
              (SentFields{{"decimal_value", "3"}, {"check_pin_admin", "true"}, {"check_pin_cashier", "false"}}));
    // The provider changes only after the server's reply, so the stored value and the amounts are
    // checked after this wait.
    ASSERT_TRUE(testenv::waitUntil([&] { return provider->decimals == 3; }));
    EXPECT_EQ(KeyConst::retriveString("dval"), "3");
    EXPECT_EQ(toasts(), (std::vector<QString>{tr("update_success_msg")}));
    // Every amount now has three places.
    EXPECT_EQ(PrintFormat(window.get()).setFormat("12.5"), "12.500");
    // The third place is rounded and not cut off: 0.1255 becomes 0.126.
    EXPECT_EQ(PrintFormat(window.get()).setFormat("0.1255"), "0.126");
}

TEST_F(DecimalsTest, ARefusalLeavesTheDecimalsAndAnOtherCountIsSentUnchanged)
{
    KeyConst::saveString("dval", "4");
    // SetUp has already loaded the provider with 2, so the configuration is read again to pick up
    // the 4.
    testenv::run(provider->getConfig());
    server.setReply("update_setting", Reply::json(Json{{"success", 0}, {"message", "Not allowed"}}));
    KeyConst::saveVal("cashierPin", true);
    portrait();
    auto *s = openScreen();
    EXPECT_NE(child(s, "appBar"), nullptr);
    EXPECT_EQ(s->decimalValue(), "4");
    // Neither chip stands for 4, so none is selected. Saving then sends the stored 4 and does not
    // fall back to 2 or 3.
    EXPECT_FALSE(child<ItemMasterChip>(s, "twoDecimals")->isSelectedChip());
    EXPECT_FALSE(child<ItemMasterChip>(s, "threeDecimals")->isSelectedChip());
    click(child(s, "saveBtn"));
    ASSERT_TRUE(sentTo("update_setting"));
    EXPECT_EQ(sent("update_setting").at(0),
              (SentFields{{"decimal_value", "4"}, {"check_pin_admin", "false"}, {"check_pin_cashier", "true"}}));
    // A refusal gives no event to wait for, so this condition is never true and simply leaves time
    // for the reply to arrive before the checks that nothing changed.
    testenv::waitUntil([] { return false; }, 100);
    EXPECT_EQ(KeyConst::retriveString("dval"), "4");
    EXPECT_EQ(provider->decimals, 4);
    EXPECT_TRUE(toasts().empty());
}

// Stock taken in adds to the stock as stored now, not as the row showed it:
// sales made meanwhile (a LAN counter's sale on this master) are kept.
TEST_F(StockScreenTest, StockTakenInAddsToTheStockAsStoredNow)
{
    // Replaces the seeded 1.5, so the row is first drawn with 10.
    DBDishes::updateStock(QStringLiteral("45"), QStringLiteral("10"));
    auto *s = openScreen();
    s->searchField()->setText("Soap");
    ASSERT_EQ(labelOf(child(s, "stockRow0"), "stock"), tr("current_stock") + ": 10");
    // Three sold while the row is shown.
    DBDishes::updateStock(QStringLiteral("45"), QStringLiteral("7"));
    answerStock(5);
    click(child(child(s, "stockRow0"), "addStock"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !toasts().empty(); }));
    // 7 plus 5 gives 12; adding to the 10 on the row would give 15 and lose the sales. The stored
    // text keeps one decimal, while the row shows a whole number without any.
    EXPECT_EQ(storedStock("45"), "12.0");
    EXPECT_EQ(labelOf(child(s, "stockRow0"), "stock"), tr("current_stock") + ": 12");
}
