// Bulk label printing: finding items by name, code and scan, the copies and
// the labels and rows they make, overlapping searches, and printing with the
// progress dialog, its cancel and the printer line.

#include "label_screens_fixture.h"

#include "support/fake_camera_scanner.h"
#include "support/tcp_capture.h"

#include <QFuture>
#include <QPromise>
#include <QPushButton>
#include <qcoro/qcorofuture.h>

#include <map>
#include <memory>

namespace {

// Drives the bulk print screen through its widgets: a search fills the result rows, a tap moves an
// item to the chosen list, and Print sends that list to the fixture's print queue or to a local
// TCP listener. The helpers turn results, chosen items and labels into plain strings, so a failed
// comparison shows the whole state. Screens work asynchronously, so tests wait on a condition
// before they check. A saved printer profile has to be written before the screen is opened, since
// the printer line is then expected to name it.
class BulkPrintTest : public LabelScreensTest {
protected:
    void SetUp() override
    {
        LabelScreensTest::SetUp();
        storeItems();
    }
    // Two labels side by side make the label count and the row count differ, which the totals and
    // the print job tests depend on.
    static LabelTemplate twoUp()
    {
        LabelTemplate t = LabelTemplateFactory::newTemplate({40, 30}, QStringLiteral("tpl_2up"));
        t.columns = 2;
        return t;
    }
    static QStringList resultNames(LabelBulkPrintScreen *s)
    {
        QStringList out;
        for (const DishPojo &d : s->results()) out << d.dishname.value_or(QString());
        return out;
    }
    // Writes each chosen item as its name and copies, such as "Brown Bread x2", so one comparison
    // covers order, names and counts.
    static QStringList chosen(LabelBulkPrintScreen *s)
    {
        QStringList out;
        for (const PrintItem &p : s->chosen().items())
            out << p.item.dishname.value_or(QString()) + QStringLiteral(" x") + QString::number(p.copies);
        return out;
    }
    static QString labelText(QWidget *in, const QString &name)
    {
        if (auto *e = child<ElidedLabel>(in, name)) return e->fullText();
        if (auto *l = child<QLabel>(in, name)) return l->text();
        return QStringLiteral("<none>");
    }
    // Setting the text marks the screen as searching at once, so the wait cannot end before the
    // search has begun. The outcome of the wait is not returned; a search that hangs shows up in
    // the caller's checks on the results.
    void search(LabelBulkPrintScreen *s, const QString &text)
    {
        s->searchField()->setText(text);
        testenv::waitUntil([&] { return !s->searching(); });
    }
};

TEST_F(BulkPrintTest, FindingItemsAndSettingCopies)
{
    LabelBulkPrintScreen *s = openBulk(twoUp());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(child<LabelAppBar>(s, QStringLiteral("labelAppBar"))->title(), QStringLiteral("Print — 40x30 label"));
    EXPECT_EQ(s->searchField()->placeholderText(), QStringLiteral("Search item name / code"));
    EXPECT_TRUE(child(s, QStringLiteral("emptyChosen"))->isVisible());
    EXPECT_FALSE(child(s, QStringLiteral("print"))->isEnabled());
    EXPECT_EQ(labelText(s, QStringLiteral("totals")), QStringLiteral("0 labels · 0 rows"));

    search(s, QStringLiteral("bread"));
    EXPECT_EQ(resultNames(s), QStringList({"White Bread", "Brown Bread"}));
    EXPECT_TRUE(child(s, QStringLiteral("results"))->isVisible());
    // Row names count from 0 in result order, so result_1 is the second hit, Brown Bread.
    QWidget *row = child(s, QStringLiteral("result_1"));
    ASSERT_NE(row, nullptr);
    QStringList lines;
    for (ElidedLabel *l : row->findChildren<ElidedLabel *>()) lines << l->fullText();
    EXPECT_EQ(lines, QStringList({"Brown Bread", "BRD-2  ·  MRP 55"}));
    tap(row);
    EXPECT_EQ(chosen(s), QStringList({"Brown Bread x1"}));
    EXPECT_EQ(s->searchField()->text(), QString());
    EXPECT_TRUE(s->results().empty());
    EXPECT_FALSE(child(s, QStringLiteral("results"))->isVisible());

    // A barcode and a product number that no name holds find their item.
    search(s, QStringLiteral("8901234000011"));
    EXPECT_EQ(resultNames(s), QStringList({"Toned Milk 500ml"}));
    tap(child(s, QStringLiteral("result_0")));
    // The spaces around the product number are ignored. The hit is already in the chosen list, so
    // tapping it raises its copies from 1 to 2 and adds no second line.
    search(s, QStringLiteral(" MLK-1 "));
    EXPECT_EQ(resultNames(s), QStringList({"Toned Milk 500ml"}));
    tap(child(s, QStringLiteral("result_0")));
    EXPECT_EQ(chosen(s), QStringList({"Brown Bread x1", "Toned Milk 500ml x2"}));
    // Spaces clear the results.
    search(s, QStringLiteral("bread"));
    search(s, QStringLiteral("   "));
    EXPECT_TRUE(s->results().empty());

    // 3 + 2 copies on a 2-up template.
    tap(child(s, QStringLiteral("plus_0")));
    tap(child(s, QStringLiteral("plus_1")));
    EXPECT_EQ(chosen(s), QStringList({"Brown Bread x2", "Toned Milk 500ml x3"}));
    // Rows are the labels divided by the columns, rounded up: 2 + 3 copies are 5 labels, and 5 / 2
    // gives 3 rows with one place left empty.
    EXPECT_EQ(labelText(s, QStringLiteral("totals")), QStringLiteral("5 labels · 3 rows"));
    EXPECT_EQ(labelText(s, QStringLiteral("copies_1")), QStringLiteral("3"));
    EXPECT_TRUE(child(s, QStringLiteral("print"))->isEnabled());
    tap(child(s, QStringLiteral("minus_0")));
    // The first tap went from 2 copies to 1. This one changes nothing, because one copy is the
    // least an item can have; taking it off the list needs the remove button.
    tap(child(s, QStringLiteral("minus_0")));
    EXPECT_EQ(chosen(s), QStringList({"Brown Bread x1", "Toned Milk 500ml x3"}));
    tap(child(s, QStringLiteral("remove_1")));
    EXPECT_EQ(chosen(s), QStringList({"Brown Bread x1"}));
    EXPECT_EQ(labelText(s, QStringLiteral("totals")), QStringLiteral("1 labels · 1 rows"));
    shot(&window, QStringLiteral("bulk_print.png"));
}

// Searches whose answers the test releases in an order of its choosing.
struct HeldSearches {
    // Keyed by the search text. A second search for the same text replaces the entry, and the
    // earlier one can then no longer be answered from here.
    std::map<QString, std::shared_ptr<QPromise<std::vector<DishPojo>>>> pending;

    // The returned function keeps a pointer to this struct, so the struct has to outlive every
    // search started through it.
    LabelBulkPrintScreen::SearchFn source()
    {
        return [this](const QWidget *, QString text) -> QCoro::Task<std::vector<DishPojo>> {
            // Shared between the map and the waiting coroutine, so the promise lives on whichever
            // of them lets go first. The coroutine stays suspended at co_await until answer()
            // finishes the promise.
            auto promise = std::make_shared<QPromise<std::vector<DishPojo>>>();
            promise->start();
            pending[text] = promise;
            QFuture<std::vector<DishPojo>> f = promise->future();
            std::vector<DishPojo> found = co_await f;
            co_return found;
        };
    }
    void answer(const QString &text, const std::vector<const char *> &names)
    {
        std::vector<DishPojo> list;
        for (const char *n : names) {
            DishPojo d;
            d.dishid = QString::fromLatin1(n);
            d.dishname = QString::fromLatin1(n);
            list.push_back(d);
        }
        // Throws if no search with this text was started, so a wrong text cannot pass unnoticed.
        // The result has to be added before finish(), as a finished promise takes no more results.
        auto p = pending.at(text);
        p->addResult(list);
        p->finish();
    }
};

TEST_F(BulkPrintTest, OnlyTheNewestSearchSetsTheResults)
{
    HeldSearches held;
    // Set before the screen opens, so that the very first search is already held back.
    LabelBulkPrintScreen::setSearchSource(held.source());
    LabelBulkPrintScreen *s = openBulk(twoUp());
    ASSERT_NE(s, nullptr);
    s->searchField()->setText(QStringLiteral("b"));
    // Now two searches are open at once, "b" and "br". They are answered in reverse order below.
    s->searchField()->setText(QStringLiteral("br"));
    EXPECT_TRUE(s->searching());
    EXPECT_TRUE(child(s, QStringLiteral("searchRing"))->isVisible());
    held.answer(QStringLiteral("br"), {"Brown Bread"});
    ASSERT_TRUE(testenv::waitUntil([&] { return !s->searching(); }));
    EXPECT_EQ(resultNames(s), QStringList({"Brown Bread"}));
    // The older, slower search ends last and changes nothing.
    held.answer(QStringLiteral("b"), {"Bread", "Brown Bread", "Butter"});
    // The condition is never true, so this spends its whole time limit letting events run. That
    // gives the late answer its chance to do damage before the results are checked.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_EQ(resultNames(s), QStringList({"Brown Bread"}));
    EXPECT_FALSE(s->searching());

    // An item added while a search runs: the search's answer no longer shows.
    s->searchField()->setText(QStringLiteral("bu"));
    // The row tapped is still Brown Bread from the "br" search, because "bu" has no answer yet.
    // Adding it empties the results, and Butter must not fill them again.
    tap(child(s, QStringLiteral("result_0")));
    held.answer(QStringLiteral("bu"), {"Butter"});
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(s->results().empty());
    EXPECT_EQ(chosen(s), QStringList({"Brown Bread x1"}));
}

TEST_F(BulkPrintTest, ScanningAddsTheItemOrSaysThereIsNone)
{
    FakeCameraScanner scanner;
    // One code is used for each tap on scan. The first and third are the same item, so its copies
    // go to 2, and the unknown code between them must leave the list alone.
    scanner.codes = {QStringLiteral("8901234000028"), QStringLiteral("0000"), QStringLiteral("8901234000028")};
    LabelBulkPrintScreen *s = openBulk(twoUp());
    ASSERT_NE(s, nullptr);
    tap(child(s, QStringLiteral("scan")));
    ASSERT_TRUE(testenv::waitUntil([&] { return s->chosen().items().size() == 1; }));
    EXPECT_EQ(scanner.lineColors.at(0), QColor(QStringLiteral("#00BCD4")));
    EXPECT_EQ(scanner.cancelLabels.at(0), QStringLiteral("Cancel"));
    tap(child(s, QStringLiteral("scan")));
    ASSERT_TRUE(waitSnack(QStringLiteral("No item for 0000")));
    tap(child(s, QStringLiteral("scan")));
    ASSERT_TRUE(testenv::waitUntil([&] { return chosen(s) == QStringList({"White Bread x2"}); }));
    // A cancelled scan ("-1") does nothing.
    tap(child(s, QStringLiteral("scan")));
    testenv::waitUntil([] { return false; }, 30);
    EXPECT_EQ(chosen(s), QStringList({"White Bread x2"}));
}

TEST_F(BulkPrintTest, TheFirstPrintPicksThePrinterAndTheBarNamesIt)
{
    LabelBulkPrintScreen *s = openBulk(twoUp());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(testenv::waitUntil(
        [&] { return labelText(s, QStringLiteral("printerText")) == QStringLiteral("Printer: No printer saved — picked on first print"); }));
    search(s, QStringLiteral("milk"));
    tap(child(s, QStringLiteral("result_0")));
    tap(child(s, QStringLiteral("plus_0")));
    tap(child(s, QStringLiteral("plus_0")));
    tap(child(s, QStringLiteral("print")));

    auto *d = waitForDialog<PrinterConnectDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return !d->busy(); }));
    // The language is chosen before the printer, because tapping a printer row connects and ends
    // the dialog.
    tap(child(d, QStringLiteral("protocol_escpos")));
    tap(child(d, QStringLiteral("printerRow_0")));
    ASSERT_TRUE(waitSnack(QStringLiteral("Printed 2 rows")));
    EXPECT_EQ(labelText(s, QStringLiteral("printerText")), QStringLiteral("Printer: ESC/POS · Label TSC"));
    // ESC/POS: the initialise command once, then one raster block per row.
    ASSERT_EQ(queue.jobs.size(), 3u);
    EXPECT_TRUE(queue.jobs[0].startsWith(QByteArray("\x1b\x40", 2)));
    EXPECT_TRUE(queue.jobs[1].contains(QByteArray("\x1d\x76\x30", 3)));
    EXPECT_FALSE(queue.jobs[2].contains(QByteArray("\x1b\x40", 2)));
    const std::optional<LabelPrinterProfile> saved = savedProfile();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->protocol, LabelProtocol::escpos);
    EXPECT_EQ(saved->transport, LabelTransport::winInstalled);
    EXPECT_EQ(saved->winName, OptText(QStringLiteral("Label TSC")));
    EXPECT_EQ(saved->winAddress, OptText(QStringLiteral("usb://TSC/TTP-244")));
    EXPECT_FALSE(dialogOpen<LabelPrintProgressDialog>());
    EXPECT_EQ(chosen(s), QStringList({"Toned Milk 500ml x3"})); // the list stays

    // The next print goes to the saved printer without asking.
    tap(child(s, QStringLiteral("print")));
    // The jobs of the first print are still in the queue: 3 + 3 = 6. The second print sends the
    // initialise command again.
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.jobs.size() == 6; }));
    EXPECT_FALSE(dialogOpen<PrinterConnectDialog>());
}

TEST_F(BulkPrintTest, CancelStopsBeforeTheNextRow)
{
    LabelPrinterProfile installed;
    installed.transport = LabelTransport::winInstalled;
    installed.winName = QStringLiteral("Label TSC");
    // With a printer saved, Print starts the job straight away and no connect dialog comes
    // between. The profile sets no language, and the printer line shows TSPL for it.
    saveProfile(installed);
    LabelTemplate oneUp = LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("tpl_1"));
    LabelBulkPrintScreen *s = openBulk(oneUp);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return s->printerText().has_value(); }));
    EXPECT_EQ(labelText(s, QStringLiteral("printerText")), QStringLiteral("Printer: TSPL · Label TSC"));
    search(s, QStringLiteral("bread"));
    tap(child(s, QStringLiteral("result_0")));
    // The item comes in with 1 copy and nine taps make it 10. On a single column that is also 10
    // rows.
    for (int i = 0; i < 9; ++i) tap(child(s, QStringLiteral("plus_0")));
    EXPECT_EQ(labelText(s, QStringLiteral("totals")), QStringLiteral("10 labels · 10 rows"));

    QString shownWhileCancelling;
    // Runs while a job is being handed over, which lets the test press Cancel at an exact point in
    // the print instead of racing it.
    queue.onJob = [&](int jobs) {
        if (jobs != 4) return; // the header, then rows 1 to 3
        auto *p = waitForDialog<LabelPrintProgressDialog>();
        if (!p) return;
        shownWhileCancelling = labelText(p, QStringLiteral("progressText"));
        shot(DialogHost::of(p), QStringLiteral("bulk_print_progress.png"));
        tap(child(p, QStringLiteral("cancel")));
        EXPECT_TRUE(dialogOpen<LabelPrintProgressDialog>()); // it stays until the job stops
    };
    tap(child(s, QStringLiteral("print")));
    ASSERT_TRUE(waitSnack(QStringLiteral("Stopped at 3/10: Cancelled")));
    // The third row was still being handed over when the text was read, so only 2 rows counted as
    // done. It is finished all the same, which is why the final message says 3/10 and the queue
    // holds the header and 3 rows.
    EXPECT_EQ(shownWhileCancelling, QStringLiteral("2 / 10 rows"));
    EXPECT_EQ(queue.jobs.size(), 4u);
    EXPECT_EQ(queue.closes, queue.opens); // the printer is let go
    EXPECT_FALSE(dialogOpen<LabelPrintProgressDialog>());
    EXPECT_EQ(chosen(s), QStringList({"White Bread x10"}));
}

// An item chosen before the catalogue changed is printed as it is stored
// now: the list's copy from when it was added is read again at Print.
TEST_F(BulkPrintTest, PrintReadsTheChosenItemsAgain)
{
    LabelPrinterProfile installed;
    installed.transport = LabelTransport::winInstalled;
    installed.winName = QStringLiteral("Label TSC");
    saveProfile(installed);
    const LabelTemplate oneUp = LabelTemplateFactory::newTemplate({50, 25}, QStringLiteral("tpl_1"));

    LabelBulkPrintScreen *before = openBulk(oneUp);
    ASSERT_NE(before, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return before->printerText().has_value(); }));
    search(before, QStringLiteral("milk"));
    tap(child(before, QStringLiteral("result_0")));
    // A catalogue download changes the item's MRP and name after it was added.
    DBDishes::replaceAll(Json::array({Json{{"dishid", 1}, {"cusineid", "1"}, {"dishname", "Toned Milk 1L"}, {"price", "52"},
                                           {"mrp", "56"}, {"barcode_no", "8901234000011"}, {"prodct_no", "MLK-1"},
                                           {"price_without_tax", "52"}, {"tax_amt", "0"}, {"tax_data", Json::array()}}}));
    queue.jobs.clear();
    tap(child(before, QStringLiteral("print")));
    ASSERT_TRUE(waitSnack(QStringLiteral("Printed 1 rows")));
    // A copy, because the queue is cleared before the second screen prints.
    const std::vector<QByteArray> printed = queue.jobs;
    ASSERT_EQ(before->chosen().items().size(), 1u);
    EXPECT_EQ(before->chosen().items()[0].item.mrp, OptText(QStringLiteral("56")));
    // Reading the item again also updates the list on the screen, not just the printed label. The
    // copies are kept.
    EXPECT_EQ(chosen(before), QStringList({"Toned Milk 1L x1"}));

    // The same label as one chosen after the change.
    LabelBulkPrintScreen *after = openBulk(oneUp);
    ASSERT_NE(after, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return after->printerText().has_value(); }));
    search(after, QStringLiteral("milk"));
    tap(child(after, QStringLiteral("result_0")));
    queue.jobs.clear();
    tap(child(after, QStringLiteral("print")));
    // Waiting for at least as many jobs, and then for the progress dialog to close, means the
    // whole print is over. Any extra job would then show in the comparison.
    ASSERT_TRUE(testenv::waitUntil([&] { return queue.jobs.size() >= printed.size(); }));
    ASSERT_TRUE(waitClosed<LabelPrintProgressDialog>());
    EXPECT_EQ(queue.jobs, printed);
}

TEST_F(BulkPrintTest, ChangeAlwaysAsksAndClosesTheNewConnection)
{
    TcpCapture old, fresh;
    saveProfile(networkProfile(old.port()));
    LabelBulkPrintScreen *s = openBulk(twoUp());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return s->printerText().has_value(); }));
    EXPECT_EQ(*s->printerText(), QStringLiteral("TSPL · Network 127.0.0.1:%1").arg(old.port()));
    tap(child(s, QStringLiteral("change")));
    auto *d = waitForDialog<PrinterConnectDialog>();
    ASSERT_NE(d, nullptr);
    tap(child(d, QStringLiteral("chip_network")));
    // The spaces around the host must not reach the printer line, which is compared with the bare
    // address below.
    type(child<QLineEdit>(d, QStringLiteral("host")), QStringLiteral(" 127.0.0.1 "));
    type(child<QLineEdit>(d, QStringLiteral("port")), QString::number(fresh.port()));
    tap(child(d, QStringLiteral("connect")));
    ASSERT_TRUE(testenv::waitUntil(
        [&] { return s->printerText() == QStringLiteral("TSPL · Network 127.0.0.1:%1").arg(fresh.port()); }));
    // Choosing a printer here prints nothing, so the connection made to test it has to be closed
    // again. The byte check comes after the close, when nothing more can arrive.
    EXPECT_TRUE(fresh.waitForClosed(1));
    EXPECT_EQ(old.connectionCount(), 0); // the saved printer is not tried first
    EXPECT_TRUE(fresh.allBytes().isEmpty());
}

} // namespace
