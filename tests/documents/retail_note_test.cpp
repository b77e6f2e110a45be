// Credit, debit and goods-receipt notes: the thermal operations and bytes,
// the A4 PDF read back with pdftotext, the network cash printer (a capture
// on 127.0.0.1), the ESC/POS printer of the label screens (a recording raw
// queue), and the prompt driven on the offscreen platform.

#include "pdf_tools.h"

#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "print/escpos_printer.h"
#include "print/retail_note_print.h"
#include "support/recording_feedback.h"
#include "support/recording_pdf_output.h"
#include "support/recording_raw_printer.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QApplication>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

Json creditNote()
{
    return Json::parse(R"({
        "note_no": "CN-7", "date": "05-03-2026", "party_label": "Customer", "party_name": "Ravi Kumar",
        "ref_label": "Bill No", "ref_no": "INV-1042",
        "items": [{"name": "Basmati Rice 1kg", "qty": 2, "price": "100", "amount": "200"},
                  {"name": "Masala Tea", "qty": "1", "cost": 40, "amount": 40}],
        "total": "240", "mode": "store_credit", "reason": "Damaged pack"})");
}

RetailNotePrint::Store demoStore() { return {"Demo Mart", "12, 80 Feet Road, Bengaluru", "shop@demo.example", "Rs"}; }

// Puts the same four values as demoStore() into the settings. Tests of printThermal need this,
// because it takes no store argument and its output is compared with a note composed from
// RetailNotePrint::store().
void useStore()
{
    KeyConst::saveString("restaurant_name", "Demo Mart");
    KeyConst::saveString("restaurant_address", "12, 80 Feet Road, Bengaluru");
    KeyConst::saveString("restaurant_email", "shop@demo.example");
    KeyConst::saveString("currency", "Rs");
}

// The operations in a readable form: "text|...", "row|a|b|c", "divider", ...
QStringList transcript(const std::vector<RetailNotePrint::Op> &ops)
{
    using T = RetailNotePrint::Op::Type;
    QStringList out;
    for (const auto &op : ops) {
        switch (op.type) {
        case T::text: out << "text|" + op.text; break;
        case T::row: {
            QStringList cells;
            // The width goes after a slash, so a change of the column layout fails the comparison
            // too: Item at width 6 becomes Item/6.
            for (const PosColumn &c : op.columns) cells << c.text + "/" + QString::number(c.width);
            out << "row|" + cells.join('|');
            break;
        }
        // The left text sits in op.text and the right one in the first column. An empty column
        // list gives an empty right half, since front() on an empty vector is undefined.
        case T::spread: out << "spread|" + op.text + "|" + (op.columns.empty() ? QString() : op.columns.front().text); break;
        case T::divider: out << "divider"; break;
        case T::feed: out << "feed"; break;
        case T::cut: out << "cut"; break;
        }
    }
    return out;
}

// Shared set-up for tests that read settings or open the prompt. Scripted dialog answers are
// cleared before and after, so one left over by a failed test can't answer a dialog of the next. A
// test that needs a printer record saves it itself.
class Notes : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppLocalizations::init();
        DialogScript::clear();
        useStore();
    }
    void TearDown() override { DialogScript::clear(); }
};

TEST(NoteRules, KindsAndModes)
{
    // An unknown kind is treated as a debit note: other gets its prompt name and title here, and x
    // its footer below.
    const std::vector<std::tuple<QString, QString, QString>> kinds{
        {"credit", "credit note", "CREDIT NOTE"}, {"grn", "GRN", "GOODS RECEIPT NOTE"}, {"debit", "debit note", "DEBIT NOTE"},
        {"other", "debit note", "DEBIT NOTE"}};
    for (const auto &[kind, prompt, title] : kinds) {
        EXPECT_EQ(RetailNotePrint::promptName(kind), prompt);
        EXPECT_EQ(RetailNotePrint::title(kind), title);
    }
    EXPECT_EQ(RetailNotePrint::footer("credit"), QString::fromUtf8("Credit note \u2014 issued against the above sale return."));
    EXPECT_EQ(RetailNotePrint::footer("x"), QString::fromUtf8("Debit note \u2014 issued for goods returned to the supplier."));
    // Each mode prints its own name, not "Cash" for everything unknown.
    const std::pair<const char *, const char *> modes[] = {
        {"store_credit", "Store credit"}, {"replace", "Replace"}, {"cash", "Cash"}, {"upi", "upi"}, {"Card", "Card"}};
    for (const auto &[mode, label] : modes) EXPECT_EQ(RetailNotePrint::modeLabel(mode), label);
}

TEST_F(Notes, ThermalOperations)
{
    // The whole list is compared, so order, feeds and column widths are all fixed. Both quantities
    // print without decimals, amounts get the currency and two decimals, and there is no rate
    // column, unlike on A4. The widths 6, 2 and 4 add up to 12 in each row.
    EXPECT_EQ(transcript(RetailNotePrint::compose(creditNote(), "credit", demoStore())),
              (QStringList{"text|Demo Mart", "text|12, 80 Feet Road, Bengaluru", "divider", "text|CREDIT NOTE", "text|CN-7",
                           "text|Date: 05-03-2026", "divider", "text|Customer: Ravi Kumar", "text|Bill No: INV-1042", "divider",
                           "row|Item/6|Qty/2|Amount/4", "row|Basmati Rice 1kg/6|2/2|Rs 200.00/4", "row|Masala Tea/6|1/2|Rs 40.00/4",
                           "divider", "spread|TOTAL|Rs 240.00", "text|Refund mode: Store credit", "text|Reason: Damaged pack",
                           "feed", QString::fromUtf8("text|Credit note \u2014 issued against the above sale return."), "feed",
                           "cut"}));
    // A bare note: defaults, no reference, no lines, a total of 0.00.
    const Json bare = Json::parse(R"({"items": "none"})");
    RetailNotePrint::Store noName = demoStore();
    noName.name.clear();
    // The items value is a string here, not an array, and counts as no lines. A missing number or
    // date leaves its operation in place with an empty value, a missing party turns into a hyphen,
    // and the reference, refund mode and reason lines go away. The cleared store name drops its
    // operation as well.
    EXPECT_EQ(transcript(RetailNotePrint::compose(bare, "grn", noName)),
              (QStringList{"text|12, 80 Feet Road, Bengaluru", "divider", "text|GOODS RECEIPT NOTE", "text|", "text|Date: ",
                           "divider", "text|Party: -", "divider", "row|Item/6|Qty/2|Amount/4", "divider", "spread|TOTAL|Rs 0.00",
                           "feed", "text|Goods receipt note for stock received against the purchase order.", "feed", "cut"}));
    // The indexes follow the first list above: 0 is the store name, doubled both ways, and 3 is
    // the title after address and divider, double in height but of single width.
    const auto ops = RetailNotePrint::compose(creditNote(), "credit", demoStore());
    EXPECT_TRUE(ops[0].styles.bold);
    EXPECT_EQ(ops[0].styles.width, 2);
    EXPECT_EQ(ops[0].styles.height, 2);
    EXPECT_EQ(ops[0].styles.align, PosAlign::center);
    EXPECT_EQ(ops[3].styles.height, 2);
    EXPECT_EQ(ops[3].styles.width, 1);
}

TEST_F(Notes, ThermalBytes)
{
    const QByteArray bytes = RetailNotePrint::toBytes(PosPaperSize::mm80, RetailNotePrint::compose(creditNote(), "debit", demoStore()));
    // ESC @ resets the printer, so the note doesn't inherit styles from an earlier job.
    EXPECT_TRUE(bytes.startsWith("\x1b\x40")) << hexBytes(bytes.left(8));
    EXPECT_TRUE(bytes.contains(QByteArray("\x1b\x64\x01", 3)));
    EXPECT_TRUE(bytes.contains("Debit note - issued for goods returned to the supplier.")); // the dash Latin-1 lacks
    // Qt's Latin-1 conversion writes a question mark for a character it can't hold. The note has
    // none of its own, so one found here would mean a lost character.
    EXPECT_FALSE(bytes.contains('?'));
    EXPECT_TRUE(bytes.contains("Rs 200.00"));
    // TOTAL and its amount: one run of text across the line, the currency
    // apart from the figure (48 characters at single width on 80 mm).
    const QByteArray total = "TOTAL" + QByteArray(48 - 5 - 9, ' ') + "Rs 240.00\n";
    // TOTAL takes 5 characters and Rs 240.00 takes 9, which leaves 48 - 14 = 34 blanks between
    // them.
    EXPECT_TRUE(bytes.contains(total)) << hexBytes(bytes.right(160));
    EXPECT_TRUE(bytes.contains(QByteArray(48, '-'))); // the divider fills an 80 mm line
    EXPECT_TRUE(bytes.contains(QByteArray("\x1d\x56", 2)));
    const QByteArray narrow = RetailNotePrint::toBytes(PosPaperSize::mm58, RetailNotePrint::compose(creditNote(), "debit", demoStore()));
    // Both checks are needed: the absence of 48 hyphens would also hold for a missing divider, and
    // a run of 32 is also part of a run of 48.
    EXPECT_FALSE(narrow.contains(QByteArray(48, '-')));
    EXPECT_TRUE(narrow.contains(QByteArray(32, '-')));
}

// TOTAL and an amount too long to share the line with a blank: the amount
// goes whole to a line of its own at the right, not wrapped by the printer.
TEST_F(Notes, ATotalTooLongForItsLineTakesALineOfItsOwn)
{
    Json note = creditNote();
    note["total"] = "123456789012345";
    RetailNotePrint::Store store = demoStore();
    store.currency = "Rupees (INR)";
    const QByteArray amount = "Rupees (INR) 123456789012345.00"; // 31 characters
    struct Case {
        PosPaperSize paper;
        std::vector<QByteArray> runs; // each printed as it stands, a line of its own
    };
    // TOTAL and the amount need 5 + 31 = 36 characters. That is more than the 32 of a 58 mm line,
    // so the amount moves down with 1 blank before it; on 80 mm it fits, with 48 - 36 = 12 blanks
    // between.
    const Case cases[] = {
        {PosPaperSize::mm58, {"TOTAL\n", QByteArray(32 - 31, ' ') + amount + "\n"}},
        {PosPaperSize::mm80, {"TOTAL" + QByteArray(48 - 5 - 31, ' ') + amount + "\n"}},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = RetailNotePrint::toBytes(c.paper, RetailNotePrint::compose(note, "credit", store));
        for (const QByteArray &run : c.runs)
            EXPECT_TRUE(bytes.contains(run)) << "expected the run:\n" << run.toStdString() << "got:\n" << bytes.toStdString();
    }
}

TEST_F(Notes, A4Document)
{
    const QByteArray pdf = RetailNotePrint::buildPdf(creditNote(), "credit", demoStore());
    pdftools::save(pdf, "credit_note.pdf");
    pdftools::rasterize(pdf, "credit_note");
    const pdftools::Info i = pdftools::info(pdf);
    EXPECT_EQ(i.pages, 1);
    EXPECT_TRUE(i.raw.contains("(A4)"));
    const QString t = pdftools::squeezed(pdftools::text(pdf));
    for (const char *p : {"Demo Mart CREDIT NOTE", "CN-7", "Date: 05-03-2026", "shop@demo.example", "Customer Bill No",
                          "Ravi Kumar INV-1042", "Item Qty Rate Amount", "Basmati Rice 1kg 2 Rs 100.00 Rs 200.00",
                          "Masala Tea 1 Rs 40.00 Rs 40.00", "Total Rs 240.00", "Refund mode: Store credit", "Reason: Damaged pack",
                          "Credit note \u2014 issued against the above sale return."})
        EXPECT_TRUE(t.contains(QString::fromUtf8(p))) << p << "\n" << t.toStdString();

    // The same note with gaps. A4 puts the word Store where the name is missing, while the thermal
    // list drops that line; an empty ref_no takes its label Bill No off the page as well, though
    // ref_label is still set.
    RetailNotePrint::Store noName = demoStore();
    noName.name.clear();
    Json noRef = creditNote();
    noRef["ref_no"] = "";
    noRef["mode"] = "upi";
    const QString t2 = pdftools::squeezed(pdftools::text(RetailNotePrint::buildPdf(noRef, "debit", noName)));
    EXPECT_TRUE(t2.contains("Store DEBIT NOTE")) << t2.toStdString();
    EXPECT_FALSE(t2.contains("Bill No"));
    EXPECT_TRUE(t2.contains("Refund mode: upi"));
}

// A three-decimal outlet's note prints its amounts with three decimals, as
// its return screens show them: TOTAL 1.125, not 1.13.
TEST_F(Notes, AmountsCarryTheOutletsDecimals)
{
    const Json note = Json::parse(R"({"note_no": "CN-8", "items": [{"name": "Salt", "qty": 1, "price": "1.125", "amount": "1.125"}],
                                      "total": "1.125"})");
    struct Case {
        const char *dval, *amount, *total;
    };
    // 1.125 lies exactly between 1.12 and 1.13, and two decimals round it up to 1.13; with none it
    // becomes 1, without a decimal point. Amount and total are expected alike because the note has
    // one line of quantity 1.
    for (const Case &c : {Case{"3", "KD 1.125", "KD 1.125"}, Case{"2", "KD 1.13", "KD 1.13"}, Case{"0", "KD 1", "KD 1"}}) {
        SCOPED_TRACE(c.dval);
        KeyConst::saveString("dval", c.dval);
        KeyConst::saveString("currency", "KD");
        const RetailNotePrint::Store store = RetailNotePrint::store();
        for (const char *kind : {"credit", "debit", "grn"}) {
            const QStringList ops = transcript(RetailNotePrint::compose(note, kind, store));
            EXPECT_TRUE(ops.contains(QStringLiteral("spread|TOTAL|%1").arg(c.total))) << kind << ops.join('\n').toStdString();
            EXPECT_TRUE(ops.contains(QStringLiteral("row|Salt/6|1/2|%1/4").arg(c.amount))) << kind;
        }
        const QString t = pdftools::squeezed(pdftools::text(RetailNotePrint::buildPdf(note, "credit", store)));
        EXPECT_TRUE(t.contains(QStringLiteral("Salt 1 %1 %1").arg(c.amount))) << t.toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("Total %1").arg(c.total))) << t.toStdString();
    }
    // SetUp restores the currency but not dval. Left at 0, it would make later tests fail, as they
    // expect amounts such as Rs 200.00.
    KeyConst::saveString("dval", "2");
}

TEST_F(Notes, ManyLinesAreNotCutOff)
{
    // More lines than one A4 page holds flow on to further pages, each with
    // the footer, instead of running over the foot of the first one.
    Json note = creditNote();
    // Just the items are replaced. The total stays 240 although the lines add up to 60, because
    // the document prints the total stored in the note; the page loop looks for that figure.
    note["items"] = Json::array();
    for (int i = 1; i <= 60; ++i) note["items"].push_back({{"name", "Line " + std::to_string(i)}, {"qty", 1}, {"price", 1}, {"amount", 1}});
    const QByteArray pdf = RetailNotePrint::buildPdf(note, "grn", demoStore());
    pdftools::save(pdf, "grn_long.pdf");
    const int pages = pdftools::info(pdf).pages;
    // With a single page the loop below would pass without testing a page break, so the test stops
    // here.
    ASSERT_GE(pages, 2);
    QString all;
    for (int page = 1; page <= pages; ++page) {
        const QString t = pdftools::squeezed(pdftools::text(pdf, page, page));
        EXPECT_TRUE(t.contains("Goods receipt note for stock received against the purchase order.")) << page;
        // The total belongs on the last page alone: the comparison demands it there and forbids it
        // on the pages before.
        EXPECT_EQ(t.contains("Total Rs 240.00"), page == pages) << page;
        all += t;
    }
    for (int i = 1; i <= 60; ++i) {
        const QString line = QStringLiteral("Line %1 1 Rs 1.00 Rs 1.00").arg(i);
        EXPECT_EQ(all.count(line), 1) << line.toStdString();
    }
    EXPECT_TRUE(pdftools::squeezed(pdftools::text(pdf, 1, 1)).contains("Line 1 1 Rs 1.00"));
}

TEST_F(Notes, ThermalGoesToTheNetworkCashPrinter)
{
    TcpCapture capture;
    KeyConst::saveString("cash_printer_info", QStringLiteral(R"({"papersize":"58mm","deviceType":"1","ip":"127.0.0.1","port":"%1"})")
                                                  .arg(capture.port()));
    RecordingRawPrinter queue;
    testenv::run(RetailNotePrint::printThermal(nullptr, creditNote(), "credit"));
    // The connection must be closed before its bytes are compared, otherwise part of the note
    // could still be on its way. It is an assertion because bytesOf(0) needs a first connection.
    ASSERT_TRUE(capture.waitForClosed(1));
    const auto ops = RetailNotePrint::compose(creditNote(), "credit", RetailNotePrint::store());
    EXPECT_EQ(hexBytes(capture.bytesOf(0)), hexBytes(RetailNotePrint::toBytes(PosPaperSize::mm58, ops)));
    EXPECT_TRUE(queue.jobs.empty());
}

TEST_F(Notes, NetworkPortDefaultsTo9100)
{
    // A capture of our own on 9100 (the suites run in a network namespace of their own).
    QTcpServer server;
    // The fixed port can't be avoided, as the default itself is under test, so a machine where it
    // is in use skips the test instead of failing it.
    if (!server.listen(QHostAddress::LocalHost, 9100)) GTEST_SKIP() << "port 9100 is taken on this machine";
    QByteArray got;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket *s = server.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, [s, &got] { got += s->readAll(); });
    });
    KeyConst::saveString("cash_printer_info", R"({"papersize":"80mm","deviceType":"1","ip":"127.0.0.1"})");
    testenv::run(RetailNotePrint::printThermal(nullptr, creditNote(), "credit"));
    const QByteArray expected =
        RetailNotePrint::toBytes(PosPaperSize::mm80, RetailNotePrint::compose(creditNote(), "credit", RetailNotePrint::store()));
    // Waits for the size, as this server doesn't watch for the end of the connection and TCP may
    // deliver the note in pieces.
    EXPECT_TRUE(testenv::waitUntil([&] { return got.size() >= expected.size(); }));
    EXPECT_EQ(hexBytes(got), hexBytes(expected));
}

TEST_F(Notes, ThermalFallsBackToTheLabelScreensPrinter)
{
    struct Case {
        const char *name;
        QString cashPrinter; // %1: a closed port
        bool installed;      // escpos_printer_info set
        bool jobExpected;
    };
    // The first four cases each close the network path in another way: refused connection, other
    // device type, unparsable record, empty record. In the last one the ESC/POS printer is missing
    // as well, and that is the case in which the user is told.
    const Case cases[] = {
        {"network printer unreachable", R"({"papersize":"80mm","deviceType":"1","ip":"127.0.0.1","port":"%1"})", true, true},
        {"cash printer is a USB one", R"({"papersize":"80mm","deviceType":"3","device":"{}"})", true, true},
        {"cash printer record unreadable", "not json", true, true},
        {"no cash printer", "", true, true},
        {"no ESC/POS printer either", "", false, false},
    };
    for (const Case &c : cases) {
        RecordingRawPrinter queue;
        RecordingFeedback feedback;
        QWidget window;
        // Just the first record has a %1 marker; calling arg() on the others would log a warning
        // about a missing marker.
        KeyConst::saveString("cash_printer_info", c.cashPrinter.contains("%1") ? c.cashPrinter.arg(TcpCapture::closedPort())
                                                                                : c.cashPrinter);
        // The device value is itself JSON kept as a string inside the JSON record, hence the
        // escaped quotes.
        KeyConst::saveString("escpos_printer_info",
                             c.installed ? R"({"deviceType":"installed","papersize":"58mm","device":"{\"address\":\"usb://Epson/TM-T82\",\"id\":0}"})"
                                         : "");
        testenv::run(RetailNotePrint::printThermal(&window, creditNote(), "grn"));
        if (c.jobExpected) {
            ASSERT_EQ(queue.jobs.size(), 1u) << c.name;
            EXPECT_EQ(queue.jobs[0].printer, "Receipt") << c.name;
            const auto ops = RetailNotePrint::compose(creditNote(), "grn", RetailNotePrint::store());
            // The fallback prints at 58mm, the size in the ESC/POS record, even where the cash
            // printer record says 80mm. No toast is expected, as the note did get printed.
            EXPECT_EQ(hexBytes(queue.jobs[0].bytes), hexBytes(RetailNotePrint::toBytes(PosPaperSize::mm58, ops))) << c.name;
            EXPECT_TRUE(feedback.toasts().empty()) << c.name;
        } else {
            EXPECT_TRUE(queue.jobs.empty()) << c.name;
            EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Please select an installed printer"}) << c.name;
        }
    }
}

TEST_F(Notes, EscposPrinterFindsItsPrinter)
{
    struct Case {
        const char *saved;
        const char *printer; // "" : not connected
    };
    // The address inside device picks the printer. A type other than installed, a missing type, an
    // unreadable device or an empty setting leaves the object unconnected.
    const Case cases[] = {
        {R"({"deviceType":"installed","papersize":"80mm","device":"{\"address\":\"usb://Epson/TM-T82\",\"id\":0}"})", "Receipt"},
        // The saved printer is gone: the first one listed.
        {R"({"deviceType":"installed","papersize":"80mm","device":"{\"address\":\"usb://Gone\",\"id\":3}"})", "Label TSC"},
        {R"({"deviceType":"network","device":"{}"})", ""},
        {R"({"papersize":"80mm"})", ""},
        {R"({"deviceType":"installed","device":"not json"})", ""},
        {"", ""},
    };
    for (const Case &c : cases) {
        RecordingRawPrinter queue;
        KeyConst::saveString("escpos_printer_info", c.saved);
        EscposPrinter p;
        testenv::run(p.init(nullptr));
        EXPECT_EQ(p.isConnected(), *c.printer != 0) << c.saved;
        if (p.isConnected()) {
            EXPECT_EQ(p.selected().name.value_or(""), c.printer) << c.saved;
        }
    }
    // Empty, unparsable and incomplete records all give 80mm, while a stored size is returned as
    // written, so 58x40 comes back unchanged.
    const std::pair<const char *, const char *> papers[] = {
        {"", "80mm"}, {R"({"deviceType":"installed"})", "80mm"}, {"{{", "80mm"}, {R"({"papersize":"58x40"})", "58x40"},
        {R"({"papersize":"58mm"})", "58mm"}};
    for (const auto &[saved, paper] : papers) {
        KeyConst::saveString("escpos_printer_info", saved);
        EXPECT_EQ(EscposPrinter::savedPaperSize(), paper) << saved;
    }
}

TEST_F(Notes, PromptChoices)
{
    TcpCapture capture;
    KeyConst::saveString("cash_printer_info", QStringLiteral(R"({"papersize":"80mm","deviceType":"1","ip":"127.0.0.1","port":"%1"})")
                                                  .arg(capture.port()));
    RecordingPdfOutput output;
    QWidget window;
    window.resize(900, 700);
    window.show();

    DialogScript::push("NotePrintPrompt", QVariant(QStringLiteral("pdf")));
    testenv::run(RetailNotePrint::promptPrint(&window, creditNote(), "credit"));
    ASSERT_EQ(output.printed.size(), 1u);
    EXPECT_EQ(output.printed[0].name, "CREDIT NOTE CN-7");
    EXPECT_TRUE(pdftools::text(output.printed[0].pdf).contains("CREDIT NOTE"));

    DialogScript::push("NotePrintPrompt", std::nullopt); // skipped or dismissed
    testenv::run(RetailNotePrint::promptPrint(&window, creditNote(), "credit"));
    // The count is still 1 from the PDF above, and no connection has been made so far. The thermal
    // round has to come last for this check to hold.
    EXPECT_EQ(output.printed.size(), 1u);
    EXPECT_EQ(capture.connectionCount(), 0);

    DialogScript::push("NotePrintPrompt", QVariant(QStringLiteral("thermal")));
    testenv::run(RetailNotePrint::promptPrint(&window, creditNote(), "credit"));
    EXPECT_TRUE(capture.waitForClosed(1));
    EXPECT_TRUE(capture.bytesOf(0).contains("CREDIT NOTE"));
}

TEST_F(Notes, PromptDialogOnScreen)
{
    RecordingPdfOutput output;
    QWidget window;
    window.resize(900, 700);
    window.show();
    struct Case {
        const char *button;
        size_t printed;
    };
    // The output recorder lives across both rounds, so its count adds up: 0 after skip, then 1
    // after pdf. With the order reversed, skip would find 1 instead of 0.
    for (const Case &c : {Case{"skip", 0}, Case{"pdf", 1}}) {
        bool done = false;
        // The prompt waits for a click, so the test starts the task, drives the dialog itself and
        // learns from done that it ended. The closure captures by reference, so task and done have
        // to outlive the coroutine; the wait for done at the end of the round sees to that.
        auto task = [&]() -> QCoro::Task<void> {
            co_await RetailNotePrint::promptPrint(&window, creditNote(), "grn");
            done = true;
        };
        auto running = task();
        QWidget *prompt = nullptr;
        // The prompt may be a child of the window or sit in a window of its own, so both places
        // are searched, afresh on each poll, until it is visible and can be clicked.
        ASSERT_TRUE(testenv::waitUntil([&] {
            prompt = window.window()->findChild<QWidget *>("NotePrintPrompt");
            if (!prompt)
                for (QWidget *w : QApplication::topLevelWidgets())
                    if ((prompt = w->findChild<QWidget *>("NotePrintPrompt"))) break;
            return prompt && prompt->isVisible();
        }));
        auto *title = prompt->findChild<QWidget *>("titleText");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), "Print GRN");
        EXPECT_EQ(prompt->findChild<QWidget *>("pdfSubtitle")->property("text").toString(), "Print or save/share");
        EXPECT_EQ(prompt->findChild<QWidget *>("thermalTitle")->property("text").toString(), "Thermal (58/80mm)");
        if (QString(c.button) == "skip") {
            EXPECT_TRUE(prompt->window()->grab().save(testenv::outputDir() + "/note_prompt.png"));
        }
        QTest::mouseClick(prompt->findChild<QPushButton *>(c.button), Qt::LeftButton);
        // The count below is read once promptPrint() has returned; straight after the click it
        // could be too early.
        ASSERT_TRUE(testenv::waitUntil([&] { return done; }));
        EXPECT_EQ(output.printed.size(), c.printed) << c.button;
    }
}

} // namespace
