// The stock transfer screens against the fake outlet server: the outlet bar,
// lines through the quantity dialog and by scan, the confirmation, the
// request body, the slip on a network cash printer (a 9100-style capture on
// 127.0.0.1), and what each reply does; the recipe twin.

#include "inventory_fixture.h"

#include "print/printer_info.h"
#include "screens/inventory/transfer_stock_screen.h"
#include "support/tcp_capture.h"
#include "ui/common/trevko_alert.h"
#include "ui/inventory/outlets_dialog.h"
#include "ui/inventory/transfer_item_row.h"
#include "ui/inventory/transfer_stock_dialog.h"
#include "ui/inventory/ts_confirmation_dialog.h"

#include <QLabel>

namespace {

// Drives the stock transfer screen and its recipe counterpart with taps, typed quantities and
// scans, then compares the requests, the printed bytes, the toasts and the screen's own lines.
// SetUp gives both routes the same outlets and items, openTransfer waits for the first load, add
// puts a line in through the real quantity dialog, and confirm queues the answer for the
// confirmation before done is tapped. Replies are set before the request that should get them. A
// stored transfer puts a new screen in place of the old one, so after a send the tests look the
// screen up again through nav.
class TransferTest : public InventoryTest {
protected:
    // The shared set-up runs first and the replies are laid over it. Both routes answer with the
    // same outlets and items, so a difference between the two screens' requests comes from the
    // screens and not from the data. The restaurant name is the text the slip test later looks for
    // in the printed bytes.
    void SetUp() override
    {
        InventoryTest::SetUp();
        KeyConst::saveString("restaurant_name", QStringLiteral("Demo Mart"));
        server.setReply("get_outlet_for_item_stock_transfer", Reply::json(outlets()));
        server.setReply("get_transfer_item", Reply::json(items()));
        server.setReply("get_outlet_for_recipe_stock_transfer", Reply::json(outlets()));
        server.setReply("get_transfer_recipe_item", Reply::json(items()));
    }
    // One id is a JSON number and the other a string, so both kinds go through the outlet parsing,
    // and the tests expect either as text. The order matters: the first outlet is the one chosen
    // on opening, and the scripted picks name outlets by index, 0 for 102 and 1 for 103.
    static Json outlets()
    {
        return Json::parse(R"([{"id":102,"name":"Outlet Two"},{"id":"103","name":"Outlet Three"}])");
    }
    // Rice has two different units and its expiry switch on, so it serves the unit and batch
    // tests. Salt has the same unit on both sides and no expiry switch. The barcodes share their
    // first digits but differ as a whole, which the scan and search checks rely on.
    static Json items()
    {
        return Json::parse(R"([
          {"item_id":"41","item_name":"Rice","sold_by":"weight","purchased_unit_id":"2","purchased_unit_name":"kg",
           "used_unit_id":"3","used_unit_name":"g","stock_expiry_module":"on","barcode_no":"8900000000012"},
          {"item_id":"42","item_name":"Salt","sold_by":"each","purchased_unit_id":"1","purchased_unit_name":"pcs",
           "used_unit_id":"1","used_unit_name":"pcs","barcode_no":"8900000000043"}])");
    }
    // The type and the route must belong together: with a wrong pair the cast stays null until the
    // wait runs out and the caller gets nullptr, which is why callers assert on the result. A load
    // that does not end is recorded as a failure, but the screen is still returned.
    template <typename T = TransferStockScreen>
    T *openTransfer(const char *route = "TransferStock")
    {
        opened.emplace(nav->pushNamed(QString::fromLatin1(route)));
        T *s = nullptr;
        // The cast is stored from inside the condition, so after a timeout s is null and the next
        // line can report it.
        testenv::waitUntil([&] { return (s = qobject_cast<T *>(nav->topPage())) != nullptr; });
        if (!s) return nullptr;
        EXPECT_TRUE(testenv::waitUntil([&] { return s->loadsFinished() >= 1 && !s->isBusy(); }));
        return s;
    }
    // This also holds for a screen that has not been busy at all, so it tells that nothing is
    // running, not that something ran. Callers add a check on the outcome.
    static bool idle(TransferScreen *s)
    {
        return testenv::waitUntil([&] { return !s->isBusy(); });
    }
    // Taps an item, types the quantity (and picks a unit), presses done.
    void add(TransferScreen *s, const char *id, const QString &qty, const char *unit = nullptr)
    {
        // Item tiles are named after the item id, so the id must be one the screen lists at this
        // moment.
        tap(child(s, QStringLiteral("item_") + QString::fromLatin1(id)));
        auto *d = waitForDialog<TransferStockDialog>();
        // A fatal assertion in here leaves this helper and not the calling test, which goes on and
        // then fails on its own checks of the lines.
        ASSERT_NE(d, nullptr);
        // A dialog that tracks batches first asks the server for them, so typing waits until it
        // reports ready.
        ASSERT_TRUE(testenv::waitUntil([d] { return d->isReady(); }));
        EXPECT_EQ(d->item().itemId, QString::fromLatin1(id));
        type(d, "qtyField", qty);
        // Without a unit the dialog's own tick stands, which for the flour item is the purchased
        // unit, kg.
        if (unit) tap(child(d, QString::fromLatin1(unit)));
        QCoreApplication::processEvents();
        tap(child(d, QStringLiteral("doneBtn")));
        // The dialog must be gone before the helper returns, or the next add could find this one
        // still open and type into it.
        ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<TransferStockDialog>(); }));
        // Runs what the closing has queued, so that the caller sees the new line in lines().
        QCoreApplication::processEvents();
    }
    static std::vector<QString> qtys(const TransferScreen *s)
    {
        std::vector<QString> q;
        for (const ItemPojo &l : s->lines()) q.push_back(l.transferStock.value_or("<none>"));
        return q;
    }
    // Queues one answer, so each send needs its own call before the done button is tapped. "cmt"
    // ends up as the comment of the request and "inv" as minus_raw_material_inventory. The default
    // here is "no", whereas the real dialog starts with consuming switched on.
    void confirm(const char *comment = "Weekend stock", const char *inv = "no")
    {
        QVariantMap m;
        m.insert(QStringLiteral("cmt"), QString::fromUtf8(comment));
        m.insert(QStringLiteral("inv"), QString::fromLatin1(inv));
        DialogScript::push("TSConfirmationDialog", QVariant(m));
    }
};

TEST_F(TransferTest, ASentTransferHasItsBodyPrintsTheSlipAndStartsAfresh)
{
    TcpCapture printer;
    PrinterInfo info;
    info.papersize = QStringLiteral("78mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    // The capture picks the port, so it has to exist before the printer details are written. They
    // are stored before the screen opens.
    info.port = QString::number(printer.port());
    KeyConst::saveString("cash_printer_info", info.toText());
    KeyConst::saveVal("cashprinter", true);
    server.setReply("transfer_item_stock", Reply::json(Json{{"status", 200}, {"message", "ok"}}));

    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    // The first listed outlet receives; the items are asked for it.
    EXPECT_EQ(child<QLabel>(s, "outletName")->text(), "Outlet Two");
    // The keys are compared as an ordered list, so an extra, missing or moved form field fails
    // here.
    EXPECT_EQ(server.requestsTo("get_transfer_item").back().formKeys(),
              (std::vector<QString>{"transfer_from_outlet", "transfer_to_outlet"}));
    EXPECT_EQ(server.requestsTo("get_transfer_item").back().field("transfer_to_outlet"), "102");
    add(s, "41", "2", "unitPurchased");
    add(s, "41", "0.5");
    add(s, "42", "3");
    // Two additions of rice in the same unit join into one line, 2 + 0.5 = "2.5", because the
    // second one keeps the purchased unit ticked by default. Salt gets a line of its own.
    EXPECT_EQ(qtys(s), (std::vector<QString>{"2.5", "3"}));
    // The total adds the bare figures across units: 2.5 kg and 3 pcs show as 5.5.
    EXPECT_EQ(child<QLabel>(child(s, "totalRow"), "value")->text(), "5.5");

    // The real confirmation: a comment is needed, consuming is "yes" at first.
    tap(child(s, "doneBtn"));
    auto *c = waitForDialog<TSConfirmationDialog>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->consumeInventory());
    tap(child(c, "submitBtn"));
    // Gives a close the chance to happen, otherwise the check that the dialog is still open would
    // pass without proving anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogOpen<TSConfirmationDialog>()) << "an empty comment keeps it open";
    tap(child(c, "consumeNo"));
    // The switch is awaited before submitting because its state is what the request carries as
    // "no".
    ASSERT_TRUE(testenv::waitUntil([c] { return !c->consumeInventory(); }));
    type(c, "commentField", "Weekend stock");
    tap(child(c, "submitBtn"));

    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("transfer_item_stock").empty(); }));
    // The whole text is compared, so the order of the keys and the kind of each value count:
    // quantities and ids go out as strings. The sender 204 is not in the list of outlets to choose
    // from. Unit 2 is the kg of the rice line and unit 1 the pcs of the salt.
    EXPECT_EQ(lastBody("transfer_item_stock").dump(),
              R"({"transfer_from_outlet":"204","transfer_to_outlet":"102","comment":"Weekend stock",)"
              R"("minus_raw_material_inventory":"no","transfer_stock":[)"
              R"({"stock_item_id":"41","stock":"2.5","unit_id":"2"},{"stock_item_id":"42","stock":"3","unit_id":"1"}]})");
    // The bytes are read once the connection has closed, so the slip is complete when it is
    // searched.
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray slip = printer.bytesOf(0);
    EXPECT_TRUE(slip.contains("2.5kg X Rice")) << hexBytes(slip);
    EXPECT_TRUE(slip.contains("3pcs X Salt")) << slip.toStdString();
    EXPECT_TRUE(slip.contains("Outlet Two"));
    EXPECT_TRUE(slip.contains("Demo Mart"));
    EXPECT_FALSE(slip.contains("Weekend stock")) << "the comment is not printed";
    // The old screen may be gone by now, so s is merely compared and not read. A different address
    // together with a finished load shows that a new screen has taken over.
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *fresh = qobject_cast<TransferStockScreen *>(nav->topPage());
        return fresh && fresh != s && fresh->loadsFinished() >= 1;
    }));
    EXPECT_TRUE(qobject_cast<TransferStockScreen *>(nav->topPage())->lines().empty());
    // Looks through the whole list of toasts, as the success message need not be the last one.
    EXPECT_NE(std::find(feedback.toasts().begin(), feedback.toasts().end(), tr("transfer_success_msg")),
              feedback.toasts().end());
}

TEST_F(TransferTest, ARefusedTransferKeepsItsLinesAndSaysWhy)
{
    server.setReply("transfer_item_stock", Reply::json(Json{{"status", 400}, {"message", "Not enough stock"}}));
    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    add(s, "42", "3");
    confirm();
    tap(child(s, "doneBtn"));
    QWidget *alert = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] {
        // The alert is found by the object name of a host's content, and every open host is looked
        // at since the alert need not be the first.
        for (DialogHost *h : DialogHost::openHosts())
            if (h->content() && h->content()->objectName() == "TrevkoSimpleAlert") alert = h->content();
        return alert != nullptr;
    }));
    bool says = false;
    // Collects over all labels, so the check does not depend on which label of the alert carries
    // the server's message.
    for (QLabel *l : alert->findChildren<QLabel *>()) says |= l->text() == "Not enough stock";
    EXPECT_TRUE(says);
    // The alert is closed without an answer before waiting for the screen to become idle, and it
    // is not touched after this.
    DialogHost::of(alert)->closeWith(std::nullopt);
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(nav->topPage(), s);
    // The same screen with the same line is still there, so the transfer can be sent again without
    // entering it anew.
    EXPECT_EQ(qtys(s), (std::vector<QString>{"3"}));

    // A reply without status and message: nothing more, the lines stay.
    server.setReply("transfer_item_stock", Reply::json(Json{{"success", 1}}));
    // The first send has used up its scripted answer, so the second one needs another.
    confirm();
    tap(child(s, "doneBtn"));
    // The refused request is still in the log, hence two.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("transfer_item_stock").size() == 2; }));
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(nav->topPage(), s);
    EXPECT_EQ(qtys(s), (std::vector<QString>{"3"}));
}

TEST_F(TransferTest, ChangingTheOutletAsksWhenLinesWouldGo)
{
    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    // The question is tied to having lines: with an empty list the outlet changes without asking,
    // as the test with the slow lists does.
    add(s, "42", "1");
    // The scripted value is an index into the outlet list, so 1 means Outlet Three with id 103.
    // The "no" that follows must leave both the outlet and the line as they were.
    DialogScript::push("OutletsDialog", QVariant(1));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    tap(child(s, "outletBar"));
    ASSERT_TRUE(idle(s));
    EXPECT_EQ(s->selectedOutlet()->id, "102");
    EXPECT_EQ(qtys(s), (std::vector<QString>{"1"}));

    DialogScript::push("OutletsDialog", QVariant(1));
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    tap(child(s, "outletBar"));
    // Opening the screen counted as the first load, so a second finished load shows that the new
    // outlet's items were fetched.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->loadsFinished() >= 2 && !s->isBusy(); }));
    EXPECT_EQ(s->selectedOutlet()->id, "103");
    EXPECT_TRUE(s->lines().empty());
    EXPECT_EQ(server.requestsTo("get_transfer_item").back().field("transfer_to_outlet"), "103");
}

// Outlet Three picked while its list is slow, then back to Outlet Two: a
// list is taken only for the outlet chosen now, whichever comes last.
TEST_F(TransferTest, AnEarlierOutletsListNeverLandsUnderTheOutletChosenNow)
{
    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    // Saffron has an id that items() does not contain, so the list on screen tells which of the
    // two replies was taken.
    const Json three = Json::parse(R"([{"item_id":"77","item_name":"Saffron","sold_by":"each","purchased_unit_id":"1",
        "purchased_unit_name":"pcs","used_unit_id":"1","used_unit_name":"pcs","barcode_no":"8900000000777"}])");
    // Both orders of arrival are tried. Each pass ends on Outlet Two with its own items, which is
    // the state the next pass starts from.
    for (const bool chosenFirst : {true, false}) {
        SCOPED_TRACE(chosenFirst ? "the chosen outlet's list first" : "the chosen outlet's list last");
        // Stalled replies are held until release() answers them, which lets the test decide which
        // list arrives first.
        server.setReply("get_transfer_item", Reply::stalled());
        // Requests are addressed by their position in the log. If it holds 3 entries here, the
        // request for 103 becomes number 3 and the one for 102 number 4.
        const size_t before = server.requests().size();
        DialogScript::push("OutletsDialog", QVariant(1));
        tap(child(s, "outletBar"));
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == before + 1; }));
        EXPECT_EQ(server.requests()[before].field("transfer_to_outlet"), "103");
        // The list is emptied as soon as the outlet changes, not when the reply arrives, so nobody
        // can add an item of the outlet just left.
        EXPECT_TRUE(s->outletItems().empty()) << "no item of the last outlet while the list loads";
        // No question is scripted because there are no lines to lose.
        DialogScript::push("OutletsDialog", QVariant(0));
        tap(child(s, "outletBar"));
        // The second request goes out while the first is still held, so a running load must not
        // block the outlet bar.
        ASSERT_TRUE(testenv::waitUntil([&] { return server.requests().size() == before + 2; }));
        EXPECT_EQ(server.requests()[before + 1].field("transfer_to_outlet"), "102");
        const int toThree = int(before), toTwo = int(before) + 1;
        ASSERT_TRUE(server.release(chosenFirst ? toTwo : toThree, Reply::json(chosenFirst ? items() : three)));
        ASSERT_TRUE(server.release(chosenFirst ? toThree : toTwo, Reply::json(chosenFirst ? three : items())));
        ASSERT_TRUE(idle(s)); // both loads have ended
        EXPECT_EQ(child<QLabel>(s, "outletName")->text(), "Outlet Two");
        ASSERT_EQ(s->outletItems().size(), 2u);
        EXPECT_EQ(s->outletItems()[0].itemId, "41");
        // The tiles are checked as well as the data, since a late list could show up in either.
        EXPECT_EQ(child(s, "item_77"), nullptr);
    }
}

TEST_F(TransferTest, EmptyStatesScansAndDone)
{
    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    // Without lines the done button leads to a toast and not to the confirmation.
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !feedback.toasts().empty(); }));
    EXPECT_EQ(feedback.toasts().back(), tr("txt_fill_data"));

    // A scanned barcode opens the dialog for its item; an unknown one nothing.
    scan(QStringLiteral("0000000000000"));
    EXPECT_FALSE(dialogOpen<TransferStockDialog>());
    scan(QStringLiteral("8900000000043"));
    auto *d = waitForDialog<TransferStockDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->item().itemId, "42");
    // Closed without an answer, so no line comes of this scan and the search below starts without
    // a dialog on top.
    DialogHost::of(d)->closeWith(std::nullopt);

    // The search lists names only.
    s->searchController()->setText(QStringLiteral("RI"));
    EXPECT_EQ(s->shownItems().size(), 1);
    // Both barcodes begin with 8900, so a search that also looked at barcodes would find two items
    // here.
    s->searchController()->setText(QStringLiteral("8900"));
    EXPECT_EQ(s->shownItems().size(), 0);
}

// A scan while a line's dialog is open opens a dialog of its own over it;
// what it adds to that very line stays there whatever the first answers.
TEST_F(TransferTest, AScanWhileALinesDialogIsOpenAddsToThatLine)
{
    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    add(s, "42", "2");
    tap(child(s, "line0"));
    auto *edit = waitForDialog<TransferStockDialog>();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(testenv::waitUntil([edit] { return edit->isReady(); }));
    // Takes the focus off the quantity field, so that the scanned digits do not end up in it.
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    scanInto(edit, QStringLiteral("8900000000043"));
    TransferStockDialog *scanned = nullptr;
    // The dialog for editing is open all along and may be what the lookup returns at first, so the
    // wait goes on until it finds a different one that is ready.
    ASSERT_TRUE(testenv::waitUntil([&] {
        scanned = waitForDialog<TransferStockDialog>();
        return scanned && scanned != edit && scanned->isReady();
    }));
    // Salt already has a line, yet the scan opens an addition and not a second edit of that line.
    EXPECT_FALSE(scanned->isEdit());
    type(scanned, "qtyField", "3");
    tap(child(scanned, "doneBtn"));
    // The scanned 3 joins the 2 already there, which gives "5.0".
    ASSERT_TRUE(testenv::waitUntil([&] { return qtys(s) == std::vector<QString>{"5.0"}; }));
    // The edit turns the 2 it was opened on into 4.
    ASSERT_TRUE(dialogOpen<TransferStockDialog>());
    // The field still holds the quantity it was opened with, so it is cleared first. Otherwise the
    // 4 would be typed next to the old figure.
    child<TrevkoTextField>(edit, "qtyField")->setText(QString());
    type(edit, "qtyField", "4");
    tap(child(edit, "doneBtn"));
    // Waits for any change and compares afterwards, so a wrong sum is reported with its value and
    // not just as a timeout.
    ASSERT_TRUE(testenv::waitUntil([&] { return qtys(s) != std::vector<QString>{"5.0"}; }));
    // The edit is applied as a difference: 4 - 2 = 2 on top of 5 gives 7. Writing the 4 over the
    // line would drop the 3 that the scan added in the meantime.
    EXPECT_EQ(qtys(s), (std::vector<QString>{"7.0"}));
    EXPECT_EQ(s->totalQty(), 7.0);
}

// A stored transfer replaces the screen: an item scanned or tapped while the
// transfer is sent is refused, and said so, as on the other document
// screens, instead of a dialog whose line would vanish with the old screen.
TEST_F(TransferTest, AnAdditionDuringTheSendIsRefusedAndSaid)
{
    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    add(s, "42", "3");
    // The reply is held back, which keeps the screen in the middle of the send for the additions
    // below.
    server.setReply("transfer_item_stock", Reply::stalled());
    confirm();
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("transfer_item_stock").size() == 1u; }));
    // The refusal is recognised by the number of toasts growing, first by one for the scan and
    // then by one more for the tap.
    const size_t toasts = feedback.toasts().size();
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    scan(QStringLiteral("8900000000012")); // the rice
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > toasts; }));
    EXPECT_TRUE(feedback.toasts().back().contains("being sent")) << feedback.toasts().back().toStdString();
    tap(child(s, "item_41"));
    ASSERT_TRUE(testenv::waitUntil([&] { return feedback.toasts().size() > toasts + 1; }));
    EXPECT_FALSE(dialogOpen<TransferStockDialog>());
    EXPECT_EQ(qtys(s), std::vector<QString>{"3"});

    // The held request is still the last one in the log, because the refused additions sent
    // nothing.
    ASSERT_TRUE(server.release(int(server.requests().size()) - 1, Reply::json(Json{{"status", 200}, {"message", "ok"}})));
    TransferStockScreen *fresh = nullptr;
    // Waits until the new screen is also idle, as its item tiles are tapped next.
    ASSERT_TRUE(testenv::waitUntil([&] {
        fresh = qobject_cast<TransferStockScreen *>(nav->topPage());
        return fresh && fresh != s && fresh->loadsFinished() >= 1 && !fresh->isBusy();
    }));
    // Control: after the send the rice is taken on the fresh screen.
    add(fresh, "41", "2");
    EXPECT_EQ(qtys(fresh), std::vector<QString>{"2"});
}

TEST_F(TransferTest, NoOtherOutletClosesTheScreen)
{
    server.setReply("get_outlet_for_item_stock_transfer", Reply::json(Json::array()));
    // Opened directly, because openTransfer waits for a screen that has finished loading, while
    // this one closes again. The page named standIn is what shows once it has gone.
    opened.emplace(nav->pushNamed(QStringLiteral("TransferStock")));
    ASSERT_TRUE(testenv::waitUntil([&] { return nav->topPage() && nav->topPage()->objectName() == "standIn"; }));
    EXPECT_EQ(feedback.toasts().back(), tr("other_outlet_not_found"));
}

TEST_F(TransferTest, ItemsWithoutNetworkOfferARetryThatKeepsTheLines)
{
    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    add(s, "42", "2");
    server.setReply("get_transfer_item", Reply::json(Json{{"success", 101}}));
    DialogScript::push("OutletsDialog", QVariant(0));
    tap(child(s, "outletBar"));
    // Lines present, same outlet chosen again: asked, and kept on "no".
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    ASSERT_TRUE(idle(s));
    server.setReply("get_transfer_item", Reply::json(Json{{"success", 101}}));
    s->getItems();
    // A reply that carries "success" is kept in itemsReply(), which tells a failed load from a
    // good one.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->itemsReply() && s->itemsReply()->contains("success"); }));
    server.setReply("get_transfer_item", Reply::json(items()));
    s->getData();
    // After the retry the kept reply is there but empty. The line entered before the failure has
    // to survive the whole round.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->itemsReply() && s->itemsReply()->empty() && !s->isBusy(); }));
    EXPECT_EQ(qtys(s), (std::vector<QString>{"2"}));
}

TEST_F(TransferTest, TheQuantityDialogTracksBatchesOnlyWithAllThreeSwitches)
{
    server.setReply("get_item_wise_batch_list",
                    Reply::json(Json::parse(R"([{"id":71,"batch_no":"B12","quantity":"40"},
                                                 {"id":72,"batch_no":"B13","quantity":"5"}])")));
    TransferStockScreen *s = openTransfer();
    ASSERT_NE(s, nullptr);
    // The third switch is the item's own stock_expiry_module, which is on for rice. The values are
    // written as "ON", "On" and "on", so their case must not matter.
    KeyConst::saveString("stock_expiry", QStringLiteral("ON"));
    KeyConst::saveString("brand_stock_expiry", QStringLiteral("off"));
    tap(child(s, "item_41"));
    auto *d = waitForDialog<TransferStockDialog>();
    ASSERT_TRUE(testenv::waitUntil([d] { return d->isReady(); }));
    EXPECT_FALSE(d->batchMode());
    // With one switch off the dialog does not even ask for the batches, and the field for them
    // stays hidden.
    EXPECT_TRUE(server.requestsTo("get_item_wise_batch_list").empty());
    EXPECT_TRUE(child(d, "batchField")->isHidden());
    DialogHost::of(d)->closeWith(std::nullopt);
    // The first dialog must be gone, or the lookup after the next tap could return it again.
    ASSERT_TRUE(testenv::waitUntil([] { return !dialogOpen<TransferStockDialog>(); }));

    KeyConst::saveString("brand_stock_expiry", QStringLiteral("On"));
    tap(child(s, "item_41"));
    d = waitForDialog<TransferStockDialog>();
    ASSERT_TRUE(testenv::waitUntil([d] { return d->isReady(); }));
    EXPECT_TRUE(d->batchMode());
    EXPECT_EQ(server.requestsTo("get_item_wise_batch_list").back().field("item_id"), "41");
    // The first batch is chosen by itself. Its text joins the batch number, the quantity and the
    // used unit: B12, 40 and g give "B12-40g".
    EXPECT_EQ(child<TrevkoTextField>(d, "batchField")->text(), "B12-40g");
    // The picker; dismissing it keeps the batch.
    DialogScript::push("BatchDialog", std::nullopt);
    // An empty answer stands for a dismissed picker, so batch 71 must stay chosen.
    d->pickBatch();
    QCoreApplication::processEvents();
    EXPECT_EQ(stockdoc::memberText(*d->selectedBatch(), "id"), "71");
    // The answer is an index into the list of batches, so 1 picks the second one, with id 72.
    DialogScript::push("BatchDialog", QVariant(1));
    d->pickBatch();
    ASSERT_TRUE(testenv::waitUntil([d] { return stockdoc::memberText(*d->selectedBatch(), "id") == "72"; }));
    type(d, "qtyField", "1");
    tap(child(d, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().size() == 1; }));
    EXPECT_EQ(s->lines()[0].batchId, "72");

    // Editing preselects the line's batch.
    tap(child(s, "line0"));
    d = waitForDialog<TransferStockDialog>();
    ASSERT_TRUE(testenv::waitUntil([d] { return d->isReady(); }));
    // Batch 72 is the second in the list, so seeing B13 here shows that the line's batch was
    // restored and not the first one taken again.
    EXPECT_EQ(child<TrevkoTextField>(d, "batchField")->text(), "B13-5g");
    EXPECT_NE(child(d, "deleteBtn"), nullptr);
    // Deleting from the dialog takes the line out of the list altogether.
    tap(child(d, "deleteBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->lines().empty(); }));
}

TEST_F(TransferTest, TheRecipeTwinSendsRecipesAndPrintsNothing)
{
    // This reply has no message, and status 200 alone is enough for the screen to start afresh.
    server.setReply("transfer_recipe_stock", Reply::json(Json{{"status", 200}}));
    TransferRecipeScreen *s = openTransfer<TransferRecipeScreen>("TransferRecipe");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(child(s, "printerSetup"), nullptr);
    EXPECT_EQ(server.requestsTo("get_transfer_recipe_item").back().field("transfer_to_outlet"), "102");
    // The 250 goes out as typed with unit 3, the used unit, and is not converted to kg.
    add(s, "41", "250", "unitUsed");
    add(s, "42", "1");
    confirm("For the kitchen", "yes");
    tap(child(s, "doneBtn"));
    ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("transfer_recipe_stock").empty(); }));
    EXPECT_EQ(lastBody("transfer_recipe_stock").dump(),
              R"({"transfer_from_outlet":"204","transfer_to_outlet":"102","comment":"For the kitchen",)"
              R"("minus_raw_material_inventory":"yes","transfer_stock":[)"
              R"({"stock_item_id":"41","stock":"250","unit_id":"3"},{"stock_item_id":"42","stock":"1","unit_id":"1"}]})");
    EXPECT_TRUE(server.requestsTo("transfer_recipe_stock").back().hasHeader("brand-id"));
    ASSERT_TRUE(testenv::waitUntil([&] {
        auto *fresh = qobject_cast<TransferRecipeScreen *>(nav->topPage());
        return fresh && fresh != s;
    }));
}

// A raw material is not sold by weight, yet its dialog offers both units:
// the line goes out in the unit ticked, and lines of two units stay apart.
TEST_F(TransferTest, ARawMaterialGoesInTheTickedUnitAndUnitsStayApart)
{
    // The two screens differ in their class, route and endpoints, while the expected lines are the
    // same for both.
    struct Case {
        const char *route, *itemsEndpoint, *sendEndpoint;
        bool recipe;
    };
    const Case cases[] = {{"TransferStock", "get_transfer_item", "transfer_item_stock", false},
                          {"TransferRecipe", "get_transfer_recipe_item", "transfer_recipe_stock", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.route);
        // Flour has no sold_by member, which is what makes it a raw material here. The reply is
        // set before opening, since the screen asks for its items as it loads.
        server.setReply(c.itemsEndpoint, Reply::json(Json::parse(R"([
          {"item_id":"43","item_name":"Flour","purchased_unit_id":"2","purchased_unit_name":"kg",
           "used_unit_id":"3","used_unit_name":"g"}])")));
        server.setReply(c.sendEndpoint, Reply::json(Json{{"status", 200}}));
        // Each pass starts with an empty log, so what is found in it belongs to the screen under
        // test.
        server.clearRequests();
        // One side is cast to the shared base class because the conditional operator finds no
        // common type for two sibling pointers. The other side then converts by itself.
        TransferScreen *s = c.recipe ? static_cast<TransferScreen *>(openTransfer<TransferRecipeScreen>(c.route))
                                     : openTransfer<TransferStockScreen>(c.route);
        ASSERT_NE(s, nullptr);
        add(s, "43", "500", "unitUsed");
        add(s, "43", "2"); // the purchased unit is ticked when the dialog opens
        add(s, "43", "250", "unitUsed");
        // The last 250 g finds the g line although the kg line was added in between: 500 + 250 =
        // "750.0". The single kg entry keeps its typed form "2".
        EXPECT_EQ(qtys(s), (std::vector<QString>{"750.0", "2"}));
        ASSERT_EQ(s->lines().size(), 2u);
        EXPECT_EQ(s->lines()[0].unitName, "g");
        EXPECT_EQ(s->lines()[1].unitName, "kg");
        confirm();
        tap(child(s, "doneBtn"));
        ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo(c.sendEndpoint).empty(); }));
        EXPECT_EQ(lastBody(c.sendEndpoint)["transfer_stock"].dump(),
                  R"([{"stock_item_id":"43","stock":"750.0","unit_id":"3"},{"stock_item_id":"43","stock":"2","unit_id":"2"}])");
        // The old screen has to be replaced before the next pass opens its own route.
        ASSERT_TRUE(testenv::waitUntil([&] { return nav->topPage() != s; }));
    }
}

} // namespace
