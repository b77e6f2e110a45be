// Label jobs: rows of labels, what is sent and when, progress, pauses,
// cancelling and failures, and a whole job to a capture server on 127.0.0.1.

#include "helper/clock.h"
#include "labels/label_connection.h"
#include "labels/label_print_service.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// The default barcode has the 13 digits that the EAN13 element of threeUp() needs, so a test that
// cares only about names still gets labels that render.
DishPojo named(const QString &name, const QString &barcode = QStringLiteral("8900000000012"))
{
    DishPojo d;
    d.dishname = name;
    d.barcodeNo = barcode;
    d.mrp = "30";
    d.price = "27";
    return d;
}

// A row is 3 x 38 + 2 x 2 = 118 mm wide and 25 mm high. At 8 dots per mm that is 944 x 200 dots,
// or 118 bytes per line, the numbers that the job tests below expect.
LabelTemplate threeUp()
{
    LabelTemplate t("t", "3-up");
    t.widthMm = 38;
    t.heightMm = 25;
    t.columns = 3;
    t.columnGapMm = 2;
    LabelElement name("name", LabelElementType::text, 1, 1, 36, 6);
    name.binding = LabelBinding::fieldRef("itemName");
    LabelElement code("code", LabelElementType::barcode, 2, 8, 34, 15);
    code.binding = LabelBinding::fieldRef("barcode");
    code.barcode.symbology = "EAN13";
    t.elements = {name, code};
    return t;
}

// Records every send and answers from a script.
struct Printer {
    std::vector<QByteArray> sent;
    // The call number starts at 1 because the bytes are stored before the answer is asked for.
    // Call 1 is the header, so row n is call n + 1.
    std::function<bool(int call)> answer = [](int) { return true; };
    LabelPrintService::SendFn fn()
    {
        // The function keeps a pointer to this Printer, which must therefore outlive the job that
        // sends through it.
        return [this](QByteArray b) -> QCoro::Task<bool> {
            sent.push_back(b);
            co_return answer(int(sent.size()));
        };
    }
};

// The manual clock takes the place of the real one, so the pauses between rows are recorded and
// the tests do not wait for them. TearDown must uninstall it because it is a member and dies with
// the fixture.
struct LabelJob : ::testing::Test {
    ManualClock clock;
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }

    PrintResult run(const LabelTemplate &t, std::vector<PrintItem> items, Printer &p,
                    LabelProtocol protocol = LabelProtocol::tspl, LabelPrintService::ProgressFn progress = {},
                    LabelPrintService::CancelFn cancel = {})
    {
        return testenv::run(LabelPrintService::run(t, std::move(items), {}, protocol, p.fn(), std::move(progress),
                                                   std::move(cancel)));
    }
};

TEST(LabelRows, CopiesAndColumnsMakeTheRows)
{
    const DishPojo a = named("A"), b = named("B"), c = named("C");
    struct Case { std::vector<PrintItem> items; int columns; std::vector<std::vector<QString>> rows; };
    // Copies are laid out in item order and then cut into rows, so one row can mix items and only
    // the last can be short: 7 copies across 3 columns give 3, 3 and 1. Items with zero or
    // negative copies add nothing, and no empty row is made for them.
    const Case cases[] = {
        {{{a, 2}, {b, 0}, {c, 1}}, 3, {{"A", "A", "C"}}},
        {{{a, 7}}, 3, {{"A", "A", "A"}, {"A", "A", "A"}, {"A"}}},
        {{{a, 1}, {b, 2}}, 1, {{"A"}, {"B"}, {"B"}}},
        {{{a, 2}, {b, 1}}, 0, {{"A"}, {"A"}, {"B"}}}, // below 1 counts as 1
        {{{a, -3}, {b, 0}}, 2, {}},
        {{}, 3, {}},
    };
    for (const Case &cs : cases) {
        const auto rows = LabelPrintService::rowsOf(cs.items, cs.columns);
        std::vector<std::vector<QString>> names;
        for (const auto &r : rows) {
            names.emplace_back();
            // The rows hold pointers and not copies of the items, so they are read while cs.items
            // is still alive.
            for (const DishPojo *d : r) names.back().push_back(*d->dishname);
        }
        EXPECT_EQ(names, cs.rows);
    }
}

TEST_F(LabelJob, NothingToPrintSendsNothing)
{
    Printer p;
    // An empty job counts as a success with 0 of 0 rows, not as an error.
    EXPECT_EQ(run(threeUp(), {}, p), (PrintResult{true, 0, 0, {}}));
    EXPECT_EQ(run(threeUp(), {{named("A"), 0}}, p), (PrintResult{true, 0, 0, {}}));
    EXPECT_TRUE(p.sent.empty()); // not even the header
}

TEST_F(LabelJob, TsplSendsTheHeaderOnceThenOneBlockPerRow)
{
    Printer p;
    std::vector<std::pair<int, int>> progress;
    // 4 + 3 = 7 labels fill three rows of three columns, and the second row mixes A and B.
    // Progress and totals count rows, not labels.
    const PrintResult r = run(threeUp(), {{named("A"), 4}, {named("B"), 3}}, p, LabelProtocol::tspl,
                              [&](int done, int total) { progress.push_back({done, total}); });
    EXPECT_EQ(r, (PrintResult{true, 3, 3, {}}));
    ASSERT_EQ(p.sent.size(), 4u); // no trailer: it is empty
    EXPECT_EQ(p.sent[0], TsplEncoder().start(threeUp()));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(p.sent[size_t(i)].startsWith("CLS\r\nBITMAP 0,0,118,200,0,")) << i;
        EXPECT_TRUE(p.sent[size_t(i)].endsWith("\r\nPRINT 1,1\r\n")) << i;
    }
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE(clock.requested().empty());
}

TEST_F(LabelJob, EscPosSendsInitOnceThenOneRasterPerRow)
{
    Printer p;
    const PrintResult r = run(threeUp(), {{named("A"), 5}}, p, LabelProtocol::escpos);
    EXPECT_EQ(r, (PrintResult{true, 2, 2, {}}));
    ASSERT_EQ(p.sent.size(), 3u);
    EXPECT_EQ(p.sent[0], fromHex("1b 40"));
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(hexBytes(p.sent[size_t(i)].left(10)), hexBytes(fromHex("1c 2e 1d 76 30 00 76 00 c8 00")));
        // 118 bytes x 200 lines of dots, with 10 bytes before them and 4 after. In the size bytes
        // above, 76 00 is 118.
        EXPECT_EQ(p.sent[size_t(i)].size(), 10 + 118 * 200 + 4);
    }
}

TEST_F(LabelJob, EscPosProfileThatFailsToLoadIsReportedNotPrinted)
{
    Printer p;
    auto enc = std::make_unique<EscPosEncoder>([] { return std::optional<CapabilityProfile>(); });
    // runWith takes the encoder from its caller, which is how a failing profile gets into a job.
    // The three labels make one row, so the total is 1 even though the job stops before its first
    // send.
    const PrintResult r = testenv::run(
        LabelPrintService::runWith(threeUp(), {{named("A"), 3}}, {}, std::move(enc), p.fn()));
    EXPECT_EQ(r, (PrintResult{false, 0, 1, "Could not start the printer"}));
    EXPECT_TRUE(p.sent.empty());
}

TEST_F(LabelJob, PausesAfterEveryTwentiethRow)
{
    LabelTemplate one = threeUp();
    one.columns = 1;
    one.elements.clear(); // blank labels are enough for the pacing
    using ms = std::chrono::milliseconds;
    struct Case { int rows; std::vector<ms> pauses; };
    // The pause follows each twentieth row even when no row comes after it, so 20 rows give one
    // pause and 40 give two.
    for (const Case &c : {Case{19, {}}, Case{20, {ms(120)}}, Case{40, {ms(120), ms(120)}}}) {
        // Each case gets its own clock, so the list of requested pauses starts empty.
        ManualClock fresh;
        Clock::install(&fresh);
        Printer p;
        EXPECT_TRUE(run(one, {{named("A"), c.rows}}, p).ok);
        EXPECT_EQ(fresh.requested(), c.pauses) << c.rows;
        EXPECT_EQ(p.sent.size(), size_t(c.rows + 1));
    }
    // The last fresh clock is gone once the loop ends, so the fixture's clock has to be put back
    // in its place.
    Clock::install(&clock);
}

TEST_F(LabelJob, PauseHoldsTheNextRowUntilItEnds)
{
    // Without auto-advance a requested delay stays pending until the test moves the time, which
    // lets it look at the job in the middle of a pause.
    clock.setAutoAdvance(false);
    LabelTemplate one = threeUp();
    one.columns = 1;
    one.elements.clear();
    Printer p;
    std::optional<PrintResult> result;
    std::vector<PrintItem> items{{named("A"), 21}};
    // The lambda is a coroutine that reads its captures through the closure object after it has
    // been suspended. Both body and task therefore stay in named variables until the job has
    // finished.
    auto body = [&]() -> QCoro::Task<void> {
        auto job = LabelPrintService::run(one, items, {}, LabelProtocol::tspl, p.fn());
        result = co_await std::move(job);
    };
    auto task = body();
    ASSERT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() == 1; }));
    EXPECT_EQ(p.sent.size(), 21u); // header and twenty rows, then the pause
    // One millisecond short of the 120. Events are processed afterwards so that a row released too
    // early would have its chance to show up in the count.
    clock.advance(std::chrono::milliseconds(119));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.sent.size(), 21u);
    clock.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(testenv::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, (PrintResult{true, 21, 21, {}}));
}

TEST_F(LabelJob, StopsEarlyWithItsMessage)
{
    LabelTemplate one = threeUp();
    one.columns = 1;
    const std::vector<PrintItem> ten{{named("A"), 10}};
    {
        Printer p;
        p.answer = [](int call) { return call != 1; };
        EXPECT_EQ(run(one, ten, p), (PrintResult{false, 0, 10, "Could not start the printer"}));
        EXPECT_EQ(p.sent.size(), 1u);
    }
    {
        Printer p;
        // A failed row is not counted as done, so the result is 2 rows and the message names row
        // 3. Nothing is sent after the failure.
        p.answer = [](int call) { return call != 4; }; // header, rows 1 and 2, then row 3 fails
        EXPECT_EQ(run(one, ten, p), (PrintResult{false, 2, 10, "Transport error at row 3"}));
        EXPECT_EQ(p.sent.size(), 4u);
    }
    {
        Printer p;
        bool cancel = false;
        p.answer = [&](int call) {
            // Call 6 is the header plus five rows. The row being sent is still finished, counted
            // and reported, and the job stops before row 6.
            if (call == 6) cancel = true; // pressed while row 5 is being sent
            return true;
        };
        std::vector<int> done;
        const PrintResult r = run(one, ten, p, LabelProtocol::tspl, [&](int d, int) { done.push_back(d); },
                                  [&] { return cancel; });
        EXPECT_EQ(r, (PrintResult{false, 5, 10, "Cancelled"}));
        EXPECT_EQ(p.sent.size(), 6u);
        EXPECT_EQ(done, (std::vector<int>{1, 2, 3, 4, 5}));
    }
    {
        Printer p;
        LabelTemplate broken = one;
        // No size in dots can be worked out from 0 dpi. Rows are rendered only after the header
        // has gone out, so one send is still expected.
        broken.dpi = 0;
        const PrintResult r = run(broken, ten, p);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.done, 0);
        EXPECT_EQ(r.total, 10);
        EXPECT_TRUE(r.message.startsWith("Render failed: the label size cannot be printed")) << r.message.toStdString();
        EXPECT_EQ(p.sent.size(), 1u); // the header went, no row
    }
}

// Splits a captured TSPL job into its header and BITMAP blocks.
struct TsplJob {
    QByteArray header;
    struct Block { int bytesPerRow = 0, height = 0; QByteArray data; };
    std::vector<Block> blocks;
    // Stays false on each early return, so a stream that breaks off or has stray bytes is told
    // apart from a complete one, even if some blocks were already read.
    bool ok = false;

    static TsplJob parse(const QByteArray &all)
    {
        TsplJob j;
        // The header ends with a CLS of its own, so the search is for CLS followed directly by
        // BITMAP. Searching for CLS alone would cut the header short.
        const qsizetype first = all.indexOf("CLS\r\nBITMAP");
        if (first < 0) return j;
        j.header = all.left(first);
        qsizetype pos = first;
        while (pos < all.size()) {
            const QByteArray lead = "CLS\r\nBITMAP 0,0,";
            if (all.mid(pos, lead.size()) != lead) return j;
            pos += lead.size();
            const qsizetype comma1 = all.indexOf(',', pos), comma2 = all.indexOf(',', comma1 + 1);
            Block b;
            b.bytesPerRow = all.mid(pos, comma1 - pos).toInt();
            b.height = all.mid(comma1 + 1, comma2 - comma1 - 1).toInt();
            pos = comma2 + 1;
            if (all.mid(pos, 2) != "0,") return j;
            pos += 2;
            // The data is skipped by its declared size and not by searching for PRINT, since
            // bitmap bytes can take any value, commas and line ends included. If the size were
            // wrong, the tail check below would fail.
            const qsizetype n = qsizetype(b.bytesPerRow) * b.height;
            b.data = all.mid(pos, n);
            pos += n;
            if (all.mid(pos, 13) != "\r\nPRINT 1,1\r\n") return j;
            pos += 13;
            j.blocks.push_back(b);
        }
        j.ok = true;
        return j;
    }
};

TEST_F(LabelJob, SevenLabelsThreeAcrossToANetworkPrinter)
{
    TcpCapture printer;
    LabelConnection conn;
    ASSERT_TRUE(testenv::run(conn.connectNetwork("127.0.0.1", printer.port())));
    EXPECT_EQ(conn.transport(), LabelTransport::network);
    const LabelTemplate t = threeUp();
    // The connection is captured by reference and must stay alive until the job is over.
    LabelPrintService::SendFn send = [&conn](QByteArray b) { return conn.send(std::move(b)); };
    const PrintResult r = testenv::run(LabelPrintService::run(
        t, {{named("Basmati Rice"), 3}, {named("White Bread", "8900000000104"), 4}}, {}, LabelProtocol::tspl, send));
    // Closing comes before the capture is read: once the server has seen the close, the bytes it
    // holds are the whole job.
    testenv::run(conn.close());
    EXPECT_EQ(conn.transport(), std::nullopt);
    EXPECT_FALSE(testenv::run(conn.send("late"))); // closed: nothing goes out
    ASSERT_TRUE(printer.waitForClosed(1));
    EXPECT_EQ(r, (PrintResult{true, 3, 3, {}}));

    const TsplJob job = TsplJob::parse(printer.bytesOf(0));
    ASSERT_TRUE(job.ok);
    EXPECT_EQ(job.header, "SIZE 118 mm, 25 mm\r\nGAP 3 mm, 0 mm\r\nDIRECTION 1\r\nREFERENCE 0,0\r\nDENSITY 8\r\nCLS\r\n");
    ASSERT_EQ(job.blocks.size(), 3u);
    for (const auto &b : job.blocks) {
        EXPECT_EQ(b.bytesPerRow, 118);
        EXPECT_EQ(b.height, 200);
        EXPECT_EQ(b.data.size(), 118 * 200);
    }
    // Each label of a full row prints something; the last row's second and
    // third labels are blank (all bits 1 in TSPL).
    auto labelInk = [](const TsplJob::Block &b, int column) {
        // Labels start 38 + 2 = 40 mm apart, and 8 dots per mm make one byte per mm. Column 2 thus
        // covers bytes 80 to 117, just inside the 118 of a line.
        const int from = column * 40, to = std::min(118, from + 38); // 40 bytes = 40 mm at 8 dots/mm roughly
        int black = 0;
        for (int y = 0; y < b.height; ++y)
            for (int x = from; x < to; ++x) black += uchar(b.data[qsizetype(y) * b.bytesPerRow + x]) != 0xff;
        return black;
    };
    // The limit of 100 bytes only tells a printed label from a blank one and says nothing about
    // the content. The seventh label is alone in the last row, so the two columns after it must
    // count exactly 0.
    for (int c = 0; c < 3; ++c) EXPECT_GT(labelInk(job.blocks[0], c), 100) << c;
    EXPECT_GT(labelInk(job.blocks[2], 0), 100);
    EXPECT_EQ(labelInk(job.blocks[2], 1), 0);
    EXPECT_EQ(labelInk(job.blocks[2], 2), 0);
}

} // namespace
