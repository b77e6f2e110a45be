// Sale receipts printed to a network printer (the capture on 127.0.0.1) and
// read back into a transcript, compared with the golden files in golden/.
// Set VELNA_UPDATE_GOLDEN=1 to write them anew after a deliberate change,
// then read the diff.

#include "escpos_transcript.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "rules/outlet_helper.h"
#include "model/order_records.h"
#include "model/send_order_pojo.h"
#include "print/other_print_receipt.h"
#include "support/recording_feedback.h"
#include "support/tcp_capture.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Prints orders through OtherPrintReceipt to a loopback socket, decodes the captured ESC/POS bytes
// with readEscPos, and checks the transcript, the decoded pictures, the cashier toasts and the
// waits asked of the clock. An order starts as Json from baseOrder, is edited by a test, and
// becomes a SendOrderPojo that the print job receives. Printer address, paper size and layout
// switches reach the job through KeyConst, so they have to be saved before the job starts. The
// fixture writes common settings and installs a manual clock; tests then change only the keys they
// are about.
Json line(const char *name, const char *qty, const char *rate, const char *price, Json extra = Json::object())
{
    // The dishid is derived from the name, so two lines for the same dish share an id: both
    // "Masala Tea" lines get "id-Masala Tea".
    Json l = {{"dishname", name}, {"dishid", std::string("id-") + name}, {"quantity", qty},
              {"price_per_dish", rate}, {"price", price}, {"status", "1"}};
    // Extras are applied last, so they can replace a default such as status as well as add keys
    // such as preferencesid.
    for (auto it = extra.begin(); it != extra.end(); ++it) l[it.key()] = it.value();
    return l;
}

// The figures agree with one another: 2 x 40 + 150 = 230, 5% VAT on that is 11.5, and 230 + 11.5 =
// 241.5. Cases that change lines or payments build on these sums, so changing one figure here
// means changing the others and the goldens. Each call returns a fresh value, so one case's edits
// do not reach the next.
Json baseOrder()
{
    return Json{{"order_no", "INV-1042"},
                {"token", "17"},
                {"order_time", "2026-03-05 18:42:10"},
                {"order_type", "take_away"},
                {"order_status", "2"},
                {"tableid", "0"},
                {"user_name", "Asha"},
                {"pay_mode", "1"},
                {"pay_mode_text", "Cash"},
                {"total_amt", "230"},
                {"grand_total", "241.5"},
                {"taxes", Json::array({Json{{"tax_name", "VAT"}, {"tax_per", "5"}, {"tax_value", "11.5"}}})},
                {"order", Json::array({line("Masala Tea", "2", "40", "80"), line("Veg Sandwich", "1", "150", "150")})}};
}

// One golden scenario. edit works on the Json before it is parsed, editRecord on the parsed record
// just before printing; an empty editRecord is skipped.
struct Case {
    const char *name;
    std::function<void(Json &)> edit;
    // Members with no JSON key of their own (the table name).
    std::function<void(SendOrderPojo &)> editRecord = nullptr;
};

// The name is also the stem of the golden file, so "refund" on 58mm paper is compared with
// refund_58mm.txt, and renaming a case means renaming its files. Position matters too: the
// grouping test takes index 1.
std::vector<Case> cases()
{
    return {
        {"takeaway_cash", [](Json &) {}},
        {"table_grouped",
         [](Json &o) {
             o["order_type"] = "dinein";
             o["tableid"] = "12";
             // The two tea lines match in name, rate and preference but are separated by the
             // sandwich, so merging has to look beyond neighbouring lines. The lines still add up
             // to 40 + 150 + 40 = 230.
             o["order"] = Json::array({line("Masala Tea", "1", "40", "40", {{"preferencesid", "7"}, {"prenm", "Less sugar"}}),
                                       line("Veg Sandwich", "1", "150", "150"),
                                       line("Masala Tea", "1", "40", "40", {{"preferencesid", "7"}, {"prenm", "Less sugar"}})});
         }},
        {"refund",
         [](Json &o) {
             o["order_status"] = "4";
             // Index 1 is the Veg Sandwich of baseOrder; the tea line keeps status "1", so the
             // receipt mixes two line statuses.
             o["order"][1]["status"] = "3";
         }},
        {"split_payment",
         [](Json &o) {
             o["pay_mode_text"] = "Split";
             // The parts add up to the grand total: 100 + 141.5 = 241.5. Here the value is a real
             // array, unlike part_payment_amt below, which is a string holding JSON text.
             o["split_data"] = Json::array({Json{{"payment_mode", "1"}, {"payment_mode_text", "Cash"}, {"split_amount", "100"}},
                                            Json{{"payment_mode", "2"}, {"payment_mode_text", "Card"}, {"split_amount", "141.5"}}});
         }},
        {"part_payment",
         [](Json &o) {
             o["pay_mode"] = "-2";
             o["pay_mode_text"] = "Part Payment";
             o["part_payment_amt"] = "[{\"amount\":\"100\",\"payment_mode_text\":\"Card\",\"paid_at\":\"2026-03-05\"}]";
             // What remains of the grand total after the part already paid: 241.5 - 100 = 141.5.
             o["part_amt_due"] = "141.5";
         }},
        {"loyalty_discount",
         [](Json &o) {
             o["cust_name"] = "Ravi Kumar";
             o["cust_phone"] = "9876543210";
             // 50 points at 10 points per currency unit are worth 5. This value and the discount
             // are strings holding JSON, not nested objects.
             o["redeem_points"] = "{\"redeem_points\":\"50\",\"redeem_amount\":\"5\",\"points_per_one_currency\":\"10\"}";
             o["current_bal_loyalty"] = "120";
             o["discount"] = "{\"discount_amount\":\"23\",\"discount_per\":\"10\"}";
             o["offer_name"] = "Happy hour";
             // The base grand total less the discount: 10% of 230 is 23, and 241.5 - 23 = 218.5.
             o["grand_total"] = "218.5";
         }},
        {"weighed_and_outside_text",
         [](Json &o) {
             // A weighed quantity and names carrying control bytes.
             o["cust_name"] = "Mr\x1bp0\x1d" "V Shah";
             o["order_comment"] = "Ring\x07 twice";
             // The name holds ESC @, the ESC/POS command that initialises a printer, in the middle
             // of the text. The amounts keep the base sum: 1.5 x 80 = 120, 2 x 55 = 110, together
             // 230.
             o["order"] = Json::array({line("Basmati\x1b@ Rice", "1.5", "80", "120", {{"weight", "1.5"}, {"unit_sort_name", "kg"}}),
                                       line("Milk", "2", "55", "110")});
         }},
        {"table_named",
         [](Json &o) {
             o["order_type"] = "dinein";
             o["tableid"] = "12";
             o["user_name"] = "Waiter Joe";
         },
         [](SendOrderPojo &p) { p.tableName = "T12"; }},
        {"sitting_cash_change",
         [](Json &o) {
             o["sitting"] = "Counter seat 3";
             o["cash"] = "500";
             // Change from the cash handed over: 500 - 241.5 = 258.5.
             o["return_cash"] = "258.5";
         }},
        {"online_channel",
         [](Json &o) {
             o["order_type"] = "zomato";
             o["channel_order_id"] = "ZX-77812";
             o["pay_mode_text"] = "Online";
             o["payment_status"] = "paid";
         }},
    };
}

// The path starts at the source directory fixed at compile time, so update mode rewrites the files
// in the source tree wherever the test binary runs.
QString goldenPath(const QString &name)
{
    return QStringLiteral(VELNA_SOURCE_DIR) + "/tests/print/golden/" + name + ".txt";
}

struct SaleReceiptGolden : ::testing::Test {
    ManualClock clock;
    RecordingFeedback feedback;
    void SetUp() override
    {
        // The clock is installed by address and used by code outside the fixture, so it has to be
        // in place before a job starts and taken out before the fixture is destroyed.
        Clock::install(&clock);
        AppLocalizations::resetForTests();
        AppLocalizations::init();
        const std::pair<const char *, const char *> settings[] = {
            {"brandname", "Velna Cafe"}, {"restaurant_name", "MG Road"}, {"restaurant_address", "12 MG Road, Pune"},
            {"restaurant_phone", "020-555-0101"}, {"gstno", "27ABCDE1234F1Z5"}, {"username", "Counter 1"},
            {"print_brand_name", "true"}, {"print_location", "true"}, {"print_invoice_no", "true"},
            {"print_token", "true"}, {"print_order_by", "true"}, {"print_payment_type", "true"},
            {"print_tax_list", "true"}, {"print_subtotal", "true"}, {"print_grand_total", "true"},
            {"print_qty_totitem", "true"}, {"print_item_rates", "true"}, {"print_discount", "true"},
            {"print_loyalty_points", "true"}, {"print_cust_name", "true"}, {"print_cust_phone", "true"},
            {"print_order_note", "true"}, {"print_channel_no", "true"}, {"group_item_print", "true"},
            {"print_logo", "false"}, {"print_footer_img", "false"}, {"print_qrcode_ksa", "false"},
            {"print_dynamic_upi_qr", "false"}, {"dval", "2"},
        };
        // Written before each test, so a test that switches print_logo on or changes dval does not
        // hand that value to the next one.
        for (auto &[k, v] : settings) KeyConst::saveString(k, QString::fromUtf8(v));
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, which is destroyed after
        // TearDown; leaving it installed would leave it dangling.
        Clock::install(nullptr);
        AppLocalizations::resetForTests();
    }

    // Runs one complete print job and returns the bytes of its first connection, or an empty array
    // when none was made. Each call opens its own capture on its own port and saves the printer
    // settings again, so a test can print several times in a row. The editRecord function changes
    // the parsed record before the job sees it.
    QByteArray print(const Json &orderJson, const QString &paper, std::shared_ptr<SendOrderPojo> *keep = nullptr,
                     const std::function<void(SendOrderPojo &)> &editRecord = nullptr)
    {
        TcpCapture printer;
        PrinterInfo info;
        info.papersize = paper;
        info.deviceType = "1";
        info.ip = "127.0.0.1";
        // The port is known only once the capture exists, so the capture is created before the
        // settings are filled in and saved.
        info.port = QString::number(printer.port());
        KeyConst::saveString("cash_printer_info", info.toText());
        OtherPrintReceipt request(nullptr, "p_placeorder");
        OtherPrintReceipt::Args args;
        args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromJson(orderJson));
        if (editRecord) editRecord(*args.orderJson);
        // The caller gets the same object the job works on, not a copy, so it can see afterwards
        // whether the job changed the record.
        if (keep) *keep = args.orderJson;
        testenv::run(request.createOtherReceiptData(args));
        // The job ending does not mean the capture has read everything; waiting for the close
        // makes sure the tail, including the cut, is in the bytes.
        EXPECT_TRUE(printer.waitForClosed(1));
        return printer.connectionCount() ? printer.bytesOf(0) : QByteArray();
    }

    // The receipt of a record asked for by a screen that closes while the
    // job waits on the printer.
    QString printAsTheScreenCloses(std::shared_ptr<SendOrderPojo> record, const QString &kind, const QString &paper = "80mm")
    {
        TcpCapture printer;
        PrinterInfo info;
        info.papersize = paper;
        info.deviceType = "1";
        info.ip = "127.0.0.1";
        info.port = QString::number(printer.port());
        KeyConst::saveString("cash_printer_info", info.toText());
        // The widget is held by a unique_ptr so it can be destroyed at a chosen moment, while the
        // request was given it as a raw pointer.
        auto screen = std::make_unique<QWidget>();
        OtherPrintReceipt request(screen.get(), kind);
        OtherPrintReceipt::Args args;
        args.orderJson = std::move(record);
        // Switched off before the job starts; otherwise its first wait could pass at once and
        // leave no moment in which to close the screen.
        clock.setAutoAdvance(false);
        bool done = false;
        // The coroutine refers to request, args and done by reference and to its captures through
        // the lambda object. The lambda is therefore a named local that lives until the job has
        // finished, not a temporary called on the spot.
        auto job = [&]() -> QCoro::Task<void> {
            co_await request.createOtherReceiptData(args);
            done = true;
        };
        auto task = job();
        // A pending delay shows that the job is suspended part-way. Closing the screen any earlier
        // would test a job that had not yet begun its work.
        EXPECT_TRUE(testenv::waitUntil([&] { return clock.pendingDelays() > 0; })); // connected, waiting
        // From here on the job has to finish without its parent widget.
        screen.reset();
        EXPECT_TRUE(testenv::waitUntil([&] {
            // Each poll moves the clock 100 ms, so waits that follow one another also run out; a
            // wait of 350 ms, for example, needs four polls.
            clock.advance(std::chrono::milliseconds(100));
            return done;
        }));
        // Later prints in the same test share this clock, and print() does not advance it itself,
        // so automatic advancing is turned back on.
        clock.setAutoAdvance(true);
        EXPECT_TRUE(printer.waitForClosed(1));
        return printer.connectionCount() ? readEscPos(printer.bytesOf(0)).transcript : QString();
    }
};

// The lines of a transcript, commands taken out.
QStringList textLines(const QString &transcript)
{
    QString t = transcript;
    // Takes out each decoded command, so "<size 2x2>TOTAL 241.50" becomes "TOTAL 241.50".
    t.remove(QRegularExpression("<[^>]*>"));
    QStringList lines = t.split('\n');
    // Trimming removes the column padding, so a row can be matched by how it starts and ends.
    // Blank rows stay in the list as empty strings.
    for (QString &l : lines) l = l.trimmed();
    return lines;
}

// A row of label and value on one line, only blanks between them.
bool hasRow(const QStringList &lines, const QString &label, const QString &value)
{
    // The length test demands at least one character between label and value and keeps the two
    // from overlapping. The gap must be all blanks, so "TOTAL 1450.00" does not pass for the value
    // "450.00", and "SUBTOTAL 400.00" does not pass for the label "TOTAL" because it starts
    // differently.
    for (const QString &l : lines)
        if (l.startsWith(label) && l.endsWith(value) && l.size() > label.size() + value.size()
            && l.mid(label.size(), l.size() - label.size() - value.size()).trimmed().isEmpty())
            return true;
    return false;
}

// Prints each case on both papers. The checks on toasts, unknown commands, cut and drawer also run
// in update mode, so a broken receipt is still reported while goldens are being written.
TEST_F(SaleReceiptGolden, FixedWidthReceiptsMatchTheGoldenFiles)
{
    const bool update = qEnvironmentVariableIsSet("VELNA_UPDATE_GOLDEN");
    for (const Case &c : cases()) {
        for (const QString paper : {"58mm", "80mm"}) {
            const QString name = QString::fromLatin1(c.name) + "_" + paper;
            SCOPED_TRACE(name.toStdString());
            Json order = baseOrder();
            c.edit(order);
            const QByteArray bytes = print(order, paper, nullptr, c.editRecord);
            // The recorded toasts are not cleared between rounds, so one toast makes the rounds
            // after it fail here as well; look at the first failing case.
            EXPECT_TRUE(feedback.toasts().empty());
            const EscPosReading r = readEscPos(bytes);
            // Outside text carries no commands of its own: one cut, no stray controls.
            EXPECT_FALSE(r.unknownCommand) << r.transcript.toStdString();
            EXPECT_EQ(r.transcript.count("<partial cut>"), 1);
            // An upper bound only: which receipts open the drawer depends on the payment, and the
            // golden file settles it for each case.
            EXPECT_LE(r.transcript.count("<drawer"), 1);
            QFile f(goldenPath(name));
            if (update) {
                QDir().mkpath(QFileInfo(f).path());
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(r.transcript.toUtf8());
                // Skips the comparison, which would only set the new file against itself.
                continue;
            }
            // A missing file ends the whole test here, while a mismatch below lets the remaining
            // cases run and report.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "missing golden " << name.toStdString();
            EXPECT_EQ(r.transcript.toStdString(), QString::fromUtf8(f.readAll()).toStdString());
        }
    }
}

TEST_F(SaleReceiptGolden, GroupingLeavesTheOrderRecordAlone)
{
    Json order = baseOrder();
    // Index 1 is table_grouped; moving that case in cases() would break this test.
    cases()[1].edit(order);
    std::shared_ptr<SendOrderPojo> kept;
    const QString transcript = readEscPos(print(order, "80mm", &kept)).transcript;
    ASSERT_TRUE(kept && kept->order);
    EXPECT_EQ(kept->order->size(), 3u); // the record keeps its three lines
    EXPECT_EQ(kept->order->at(0).quantity, QString("1"));
    EXPECT_EQ(transcript.count("Masala Tea"), 1); // the receipt merges them
    // The merged quantity 1 + 1, with blanks around it so that a 2 inside a price or date does not
    // count.
    EXPECT_TRUE(transcript.contains(" 2 ")) << transcript.toStdString();
}

// group_item_print is on in SetUp, so it is the take_away order type that must keep two identical
// lines apart.
TEST_F(SaleReceiptGolden, TakeawayIsNeverGroupedAndCashKicksTheDrawer)
{
    Json order = baseOrder();
    order["order"] = Json::array({line("Masala Tea", "1", "40", "40"), line("Masala Tea", "1", "40", "40")});
    const EscPosReading r = readEscPos(print(order, "80mm"));
    EXPECT_EQ(r.transcript.count("Masala Tea"), 2);
    EXPECT_EQ(r.transcript.count("<drawer pin2>"), 1);
    EXPECT_FALSE(r.transcript.contains("pin5"));
    EXPECT_TRUE(r.transcript.contains("<partial cut>"));

    // Only the text changes and pay_mode stays "1", so this ties the drawer to the payment text.
    // The order keeps its two tea lines from above.
    order["pay_mode_text"] = "Card";
    EXPECT_FALSE(readEscPos(print(order, "80mm")).transcript.contains("<drawer"));
}

TEST_F(SaleReceiptGolden, EstimateLabelFollowsTheOrderBeingPrinted)
{
    const Json order = baseOrder();
    // Repeats the steps of print() because that helper has no way to pass the estimate flag.
    auto printWith = [&](bool estimate) {
        TcpCapture printer;
        PrinterInfo info;
        info.papersize = "80mm";
        info.deviceType = "1";
        info.ip = "127.0.0.1";
        info.port = QString::number(printer.port());
        KeyConst::saveString("cash_printer_info", info.toText());
        OtherPrintReceipt request(nullptr, "p_placeorder");
        OtherPrintReceipt::Args args;
        args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromJson(order));
        args.estimate = estimate;
        testenv::run(request.createOtherReceiptData(args));
        printer.waitForClosed(1);
        return readEscPos(printer.bytesOf(0)).transcript;
    };
    // The sale is printed between two estimates on purpose. If the flag were remembered between
    // jobs, the sale would carry the estimate label or the second estimate would differ from the
    // first.
    const QString est = printWith(true), sale = printWith(false), est2 = printWith(true);
    const QString estLabel = AppLocalizations::instance().translatePrint("estimate_no");
    const QString invLabel = AppLocalizations::instance().translatePrint("invoice_no");
    // Any text contains the empty string, so with an empty label the checks below would say
    // nothing about it.
    ASSERT_FALSE(estLabel.isEmpty());
    EXPECT_TRUE(est.contains(estLabel + " # INV-1042"));
    EXPECT_TRUE(sale.contains(invLabel + " # INV-1042"));
    EXPECT_FALSE(sale.contains(estLabel));
    EXPECT_EQ(est, est2);
    // No payment-mode row on an estimate.
    const QString payBy = AppLocalizations::instance().translatePrint("payment_by");
    EXPECT_FALSE(est.contains(payBy + " : Cash"));
    EXPECT_TRUE(sale.contains(payBy + " : Cash"));
}

} // namespace

namespace {

TEST_F(SaleReceiptGolden, TableRowsDifferBetweenPapers)
{
    Json order = baseOrder();
    order["order_type"] = "dinein";
    order["tableid"] = "12";
    // The table name has to be set on the record, since the Json edits above carry only the table
    // id.
    auto named = [](SendOrderPojo &p) { p.tableName = "T12"; };
    const QString wide = readEscPos(print(order, "80mm", nullptr, named)).transcript;
    const QString narrow = readEscPos(print(order, "58mm", nullptr, named)).transcript;
    // One row with the invoice on the left and the table on the right on 80 mm...
    EXPECT_TRUE(wide.contains(QRegularExpression("Invoice No # INV-1042 +T12\n"))) << wide.toStdString();
    // ...two rows on 58 mm.
    EXPECT_TRUE(narrow.contains(QRegularExpression("Invoice No # INV-1042 *</bold>"))) << narrow.toStdString();
    // Only blanks may stand between the table name and the end of the bold run, so it must come
    // last on its row.
    EXPECT_TRUE(narrow.contains(QRegularExpression(" T12 *</bold>"))) << narrow.toStdString();
}

// The logo is expected exactly as wide as the listed side and the footer picture 100 dots wider:
// 175 and 275 on 58mm, 225 and 325 on 72mm, 250 and 350 on 80mm.
TEST_F(SaleReceiptGolden, LogoAndFooterPictureSizesFollowThePaper)
{
    // Larger than every expected size, so the pictures have to be scaled down to pass.
    QImage square(300, 300, QImage::Format_RGB32);
    square.fill(Qt::black);
    const QString logo = OutletHelper::getImgPath("logo").value();
    const QString footer = OutletHelper::getImgPath("footer_image").value();
    QDir().mkpath(QFileInfo(logo).path());
    ASSERT_TRUE(square.save(logo));
    ASSERT_TRUE(square.save(footer));
    KeyConst::saveString("print_logo", "true");
    KeyConst::saveString("print_footer_img", "true");
    struct Paper { const char *size; int side; };
    for (const Paper p : {Paper{"58mm", 175}, Paper{"72mm", 225}, Paper{"80mm", 250}}) {
        SCOPED_TRACE(p.size);
        const EscPosReading r = readEscPos(print(baseOrder(), p.size));
        // Stops before front() and back() are used; with a single picture they would be the same
        // one and the footer check would mean nothing.
        ASSERT_GE(r.bitImages.size(), 2u);
        EXPECT_EQ(r.bitImages.front().width(), p.side);
        // The source is square, but ESC/POS bit images go out in bands of dots, so the height may
        // be rounded up while the width is exact.
        EXPECT_GE(r.bitImages.front().height(), p.side);
        EXPECT_EQ(r.bitImages.back().width(), p.side + 100);
    }
    using ms = std::chrono::milliseconds;
    // Looks for at least one wait of 150 ms among all those requested during the three prints, not
    // one per print.
    EXPECT_NE(std::find(clock.requested().begin(), clock.requested().end(), ms(150)), clock.requested().end());
}

namespace {

// A network printer on 127.0.0.1 that takes the first bytes and then reads
// no more: it listens with a small receive buffer and never accepts.
class StalledPrinter {
public:
    // Connecting succeeds although accept is never called, because the kernel completes the
    // handshake for sockets in the listen backlog. The sender gets through until the buffers fill
    // and then makes no more progress.
    StalledPrinter()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Set before listen, so that connections taken into the backlog start out with the small
        // buffer.
        int small = 1024;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The address has port 0, so bind picks a free one and getsockname reads it back. If any
        // of the three calls fails, m_port stays 0, which the test checks before printing.
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
            m_port = ntohs(a.sin_port);
    }
    ~StalledPrinter() { ::close(m_fd); }
    quint16 port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

} // namespace

// A receipt is reported printed only once the printer has taken its bytes:
// one that stopped reading leaves the job failed and the cashier told so.
TEST_F(SaleReceiptGolden, AReceiptThePrinterDidNotTakeIsNotReportedPrinted)
{
    // The logo makes the receipt large. A short text receipt could fit into the socket buffers and
    // look delivered although nobody read it.
    QImage square(300, 300, QImage::Format_RGB32);
    square.fill(Qt::black);
    const QString logo = OutletHelper::getImgPath("logo").value();
    QDir().mkpath(QFileInfo(logo).path());
    ASSERT_TRUE(square.save(logo));
    KeyConst::saveString("print_logo", "true");
    // Gives back the job's own result, which is what this test is about; print() discards it.
    const auto printTo = [&](quint16 port) {
        PrinterInfo info;
        info.papersize = "80mm";
        info.deviceType = "1";
        info.ip = "127.0.0.1";
        info.port = QString::number(port);
        KeyConst::saveString("cash_printer_info", info.toText());
        OtherPrintReceipt request(nullptr, "p_placeorder");
        OtherPrintReceipt::Args args;
        args.orderJson = std::make_shared<SendOrderPojo>(SendOrderPojo::fromJson(baseOrder()));
        return testenv::run(request.createOtherReceiptData(args));
    };
    StalledPrinter stalled;
    ASSERT_NE(stalled.port(), 0);
    EXPECT_FALSE(printTo(stalled.port())) << "expected the job not printed: the printer took almost none of it";
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Printer 127.0.0.1: connection failed"}));

    // Clears the toast of the failed job, so the last check sees only the second print. That print
    // is the control: the same receipt must succeed on a printer that reads, which ties the first
    // failure to the stall.
    feedback.events.clear();
    TcpCapture reading;
    EXPECT_TRUE(printTo(reading.port())) << "expected the same receipt printed on a printer that reads";
    ASSERT_TRUE(reading.waitForClosed(1));
    EXPECT_GT(reading.bytesOf(0).size(), 8 * 1024) << "the receipt should be larger than the stalled buffer";
    EXPECT_TRUE(feedback.toasts().empty());
}

TEST_F(SaleReceiptGolden, CurrencyTotalIsAnImageEvenInTextMode)
{
    KeyConst::saveString("currency_in_total", "true");
    KeyConst::saveString("total_currency_symbol", " Rs ");
    const EscPosReading r = readEscPos(print(baseOrder(), "80mm"));
    EXPECT_TRUE(r.rasterImages.empty());
    bool wide = false;
    // Looks for a picture spanning the full 576 dots of 80mm paper and at least 48 dots high,
    // which is the total row.
    for (const QImage &img : r.bitImages) wide = wide || (img.width() == 576 && img.height() >= 48);
    EXPECT_TRUE(wide) << r.transcript.toStdString();
    EXPECT_FALSE(r.transcript.contains("<size 2x2>TOTAL")); // no text row for the total
    using ms = std::chrono::milliseconds;
    EXPECT_NE(std::find(clock.requested().begin(), clock.requested().end(), ms(350)), clock.requested().end());
}

// The build fails part-way through the receipt. The job must still close the connection, which
// print() waits for, and the cashier sees the same toast as for a lost connection.
TEST_F(SaleReceiptGolden, ABuildErrorEndsTheJobWithAToastAndClosesTheConnection)
{
    Json order = baseOrder();
    order["order"][0]["quantity"] = "two"; // not a quantity at all
    const QByteArray bytes = print(order, "80mm");
    EXPECT_FALSE(bytes.isEmpty()); // the rows before the lines went out
    // Without a cut, the rows already sent do not end like a finished receipt.
    EXPECT_FALSE(readEscPos(bytes).transcript.contains("<partial cut>"));
    EXPECT_EQ(feedback.toasts(), (std::vector<QString>{"Printer 127.0.0.1: connection failed"}));
}

// With adv_bill on, text rows arrive as raster pictures, so this test checks their widths and the
// QR content where others compare text.
TEST_F(SaleReceiptGolden, ImageModeRowsSpanThePaperAndTheQrFooterScans)
{
    KeyConst::saveString("adv_bill", "yes");
    KeyConst::saveString("print_qrcode_ksa", "true");
    struct Paper { const char *size; int dots; };
    for (const Paper p : {Paper{"58mm", 384}, Paper{"72mm", 512}, Paper{"80mm", 576}}) {
        SCOPED_TRACE(p.size);
        const EscPosReading r = readEscPos(print(baseOrder(), p.size));
        ASSERT_FALSE(r.rasterImages.empty());
        for (const QImage &img : r.rasterImages) { EXPECT_EQ(img.width(), p.dots); }
        // The rows stacked into one picture, for a person to look at.
        int h = 0;
        // The heights are added up first because the sheet needs its full size before anything is
        // painted on it.
        for (const QImage &img : r.rasterImages) h += img.height();
        QImage sheet(p.dots, h, QImage::Format_RGB32);
        QPainter painter(&sheet);
        int y = 0;
        for (const QImage &img : r.rasterImages) {
            painter.drawImage(0, y, img);
            y += img.height();
        }
        painter.end();
        sheet.save(testenv::outputDir() + "/image_receipt_rows_" + p.size + ".png");
        ASSERT_GE(r.bitImages.size(), 2u);
        // Dashed dividers are as wide as the paper; the last picture is the QR code.
        EXPECT_EQ(r.bitImages.front().width(), p.dots);
        const QString png = testenv::outputDir() + "/ksa_qr_" + p.size + ".png";
        ASSERT_TRUE(r.bitImages.back().save(png));
        QProcess zbar;
        // The zbarimg program must be on the PATH. If it cannot be started, waitForFinished
        // returns false and the test stops.
        zbar.start("zbarimg", {"--raw", "-q", png});
        ASSERT_TRUE(zbar.waitForFinished(20000));
        const QString decoded = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
        // The tax-number line is the QR helper's own business; the rest is the receipt's.
        EXPECT_TRUE(decoded.startsWith("Seller : Velna Cafe\nVat Num : ")) << decoded.toStdString();
        // The receipt reformats its values for the code: 2026-03-05 becomes 05-03-2026, 11.5
        // becomes 11.50 and 241.5 becomes 241.50.
        EXPECT_TRUE(decoded.endsWith("\nTime : 05-03-2026 18:42:10\nVAT Amt : 11.50\nInvoice Amt : 241.50"))
            << decoded.toStdString();
    }
}

TEST_F(SaleReceiptGolden, TheOutletsDecimalsStayWhenTheScreenClosesMidJob)
{
    // Three decimals make a change of setting visible: if the job fell back to two after the
    // screen closed, 100.125 could not appear and the subtotal would read 230.00.
    KeyConst::saveString("dval", "3");
    // The sale's own receipt (its payment dialog closes) and reprints.
    struct Case { const char *kind, *total; };
    for (const Case c : {Case{"p_placeorder", "100.125"}, Case{"p_localdetail", "12.345"}, Case{"p_orderdetail", "12.345"}}) {
        SCOPED_TRACE(c.kind);
        Json order = baseOrder();
        order["grand_total"] = c.total;
        const QString t = printAsTheScreenCloses(std::make_shared<SendOrderPojo>(SendOrderPojo::fromJson(order)), c.kind);
        // Uses hasRow because the subtotal row also contains the word TOTAL.
        EXPECT_TRUE(hasRow(textLines(t), "TOTAL", c.total)) << t.toStdString();
        EXPECT_TRUE(t.contains("230.000")) << t.toStdString(); // the subtotal
        EXPECT_TRUE(t.contains("80.000")) << t.toStdString();  // a line
    }
    KeyConst::saveString("dval", "2");
}

// Both totals are nine characters long. With the label and one blank that makes 15 double-width
// characters, the room of 30 normal ones on the narrowest paper used here, so the row has to give
// up its padding to keep the digits.
TEST_F(SaleReceiptGolden, TheBigTotalRowPrintsEveryDigitOn58mm)
{
    struct Case { const char *dval, *total; };
    for (const Case c : {Case{"2", "123456.78"}, Case{"3", "12345.678"}}) {
        SCOPED_TRACE(c.total);
        KeyConst::saveString("dval", c.dval);
        Json order = baseOrder();
        order["grand_total"] = c.total;
        const QString t = readEscPos(print(order, "58mm")).transcript;
        EXPECT_TRUE(t.contains(QString("<size 2x2>TOTAL ") + c.total)) << t.toStdString();
    }
    KeyConst::saveString("dval", "2");
}

// Each figure is eight characters long, and a quantity of 1 makes rate and amount equal, so the
// row must end with the same figure twice and one blank between.
TEST_F(SaleReceiptGolden, ItemRowsPrintRatesAndAmountsWholeAndApart)
{
    struct Case { const char *paper, *dval, *figure; };
    const Case cases[] = {
        {"79mm", "2", "12345.67"}, {"79mm", "3", "1234.567"}, {"72mm", "2", "12345.67"},
        {"72mm", "3", "1234.567"}, {"80mm", "2", "12345.67"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + c.figure);
        KeyConst::saveString("dval", c.dval);
        Json order = baseOrder();
        order["order"] = Json::array({line("Tea", "1", c.figure, c.figure)});
        const QString t = readEscPos(print(order, c.paper)).transcript;
        const QString figure = QString::fromLatin1(c.figure);
        bool whole = false;
        for (const QString &l : textLines(t)) whole = whole || (l.startsWith("Tea") && l.endsWith(figure + " " + figure));
        EXPECT_TRUE(whole) << t.toStdString();
        EXPECT_FALSE(t.contains(figure + figure)) << t.toStdString();
        // Catches a rate that lost its last digit to the next column, as in "12345.612345.67".
        EXPECT_FALSE(t.contains(figure.chopped(1) + figure)) << t.toStdString();
    }
    KeyConst::saveString("dval", "2");
}

// A server order reprinted from its detail screen, or printed when a delivery
// or online order is accepted, carries the charges the server keeps.
TEST_F(SaleReceiptGolden, AServerOrderPrintsItsTipAndNoMissingServiceCharge)
{
    // Both rows are switched on, so a service charge that does not print is missing because the
    // reply has none, not because of a setting.
    KeyConst::saveString("print_tip", "true");
    KeyConst::saveString("print_service_charge", "true");
    KeyConst::saveString("custom_service_charge", "Service Charge");
    // The reply uses other keys than the sale Json, such as amount, order_details and
    // priceperdish, and goes through Order_DetailPojo first. Its figures agree: 2 x 200 = 400, the
    // tip is 12.5% of that, 50, and 400 + 50 = 450.
    Json reply = {{"order_no", "INV-400"}, {"order_time", "2026-03-05 18:42:10"}, {"order_type", "delivery"},
                  {"amount", "400"}, {"grand_total", "450"}, {"pay_mode", "1"}, {"payment_mode", "Cash"},
                  {"tip", R"({"tip_amount":"50","tip_percentage":"12.5"})"},
                  {"order_details", Json::array({Json{{"dishid", "1"}, {"dishname", "Thali"}, {"quantity", "2"},
                                                      {"priceperdish", "200"}, {"price", "400"}, {"status", "1"}}})}};
    for (const char *kind : {"p_orderdetail", "p_deliverydetail"}) {
        SCOPED_TRACE(kind);
        auto record = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(Order_DetailPojo::fromJson(reply)));
        const QStringList lines = textLines(printAsTheScreenCloses(record, kind));
        EXPECT_TRUE(hasRow(lines, "Tip", "50.00")) << lines.join('\n').toStdString();
        EXPECT_TRUE(hasRow(lines, "SUBTOTAL", "400.00")) << lines.join('\n').toStdString();
        EXPECT_TRUE(hasRow(lines, "TOTAL", "450.00")) << lines.join('\n').toStdString();
        EXPECT_FALSE(lines.join('\n').contains("Service Charge")) << lines.join('\n').toStdString();
        // An absent value turned into text would show up as the word null.
        EXPECT_FALSE(lines.join('\n').contains("null")) << lines.join('\n').toStdString();
    }
    // The project's own fixture of a server reply has no service_charge.
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/model/fixtures/order_detail_reply.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    auto fetched = std::make_shared<SendOrderPojo>(
        SendOrderPojo::fromOrderJson(Order_DetailPojo::fromJson(Json::parse(f.readAll().toStdString()))));
    const QString t = printAsTheScreenCloses(fetched, "p_orderdetail");
    EXPECT_FALSE(t.contains("null")) << t.toStdString();
    EXPECT_FALSE(t.contains("Service Charge")) << t.toStdString();
    // A service charge the server gives still prints.
    reply["service_charge"] = "20";
    // Parsed again because the earlier records were built before the key was added. The grand
    // total stays at 450, so only the service charge row is checked.
    auto charged = std::make_shared<SendOrderPojo>(SendOrderPojo::fromOrderJson(Order_DetailPojo::fromJson(reply)));
    EXPECT_TRUE(hasRow(textLines(printAsTheScreenCloses(charged, "p_orderdetail")), "Service Charge", "20.00"));
}

TEST_F(SaleReceiptGolden, EachLineTaxIsARowOfItsOwn)
{
    KeyConst::saveString("print_item_taxes", "true");
    Json order = baseOrder();
    // Each tax is 9% of 50, which is 4.5; the printed row shows rate and value with two decimals.
    order["order"] = Json::array({line("Tea", "1", "50", "50",
                                       {{"taxes_data", Json::array({Json{{"tax_name", "CGST"}, {"tax_per", "9"}, {"tax_value", "4.5"}},
                                                                    Json{{"tax_name", "SGST"}, {"tax_per", "9"}, {"tax_value", "4.5"}}})}})});
    for (const QString paper : {"58mm", "80mm"}) {
        SCOPED_TRACE(paper.toStdString());
        const QStringList lines = textLines(readEscPos(print(order, paper)).transcript);
        // Called on a list, contains compares whole lines, so a row holding both taxes or any
        // other text would not match.
        EXPECT_TRUE(lines.contains("CGST@9.00%-4.50")) << lines.join('\n').toStdString();
        EXPECT_TRUE(lines.contains("SGST@9.00%-4.50")) << lines.join('\n').toStdString();
    }
}

} // namespace
