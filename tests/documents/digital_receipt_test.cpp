// Digital receipts: the messaging link, the receipt key and link, the short
// text, the full bill and the day-close summary as texts; then the helper's
// flows with the launcher and share-sheet double, the phone and e-mail
// dialogs scripted, and the SMS and e-mail requests at the fake outlet server.

#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "model/order_records.h"
#include "print/digital_receipt_text.h"
#include "rules/print_format.h"
#include "services/upload_order_service.h"
#include "support/fake_billing_screen.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/recording_launcher.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/print/digital_receipt_helper.h"

#include <QFile>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;
namespace dr = digitalreceipt;

// Translates without a screen. Its address is handed to the text builders as their translator, so
// tests that compare with tr(...) use the same wording as the text under test.
QString tr(const QString &key) { return AppLocalizations::of(nullptr).translate(key); }

// The text a messaging link carries, decoded.
QString linkText(const QString &url)
{
    // Skips the six characters of "?text=". A question mark inside the message is encoded as %3F,
    // so the first match is the link's own; a link without it gives a null string.
    const qsizetype at = url.indexOf(QStringLiteral("?text="));
    return at < 0 ? QString() : QUrl::fromPercentEncoding(url.mid(at + 6).toUtf8());
}

// The shop settings that the texts are made of. SetUp writes them before each test, so a changed
// brand or country code is put back for the next one; a key that isn't in this list is not.
void saveShop()
{
    KeyConst::saveString("brandname", "Demo Mart");
    KeyConst::saveString("restaurant_name", "Demo Mart Indiranagar");
    KeyConst::saveString("restaurant_address", "12, 80 Feet Road");
    KeyConst::saveString("restaurant_phone", "080 4000 1234");
    KeyConst::saveString("gstno", "29ABCDE1234F1Z5");
    KeyConst::saveString("type", "1");
    KeyConst::saveString("username", "asha");
    KeyConst::saveString("countrycode", "+91");
    KeyConst::saveString("footer_phone", "VelnaPOS");
}

// Builds an order line with just these three fields. The price is the amount of the whole line,
// not of one piece: quantity 2 with price 60 is printed as 60.00.
Order line(const char *name, const char *qty, const char *price)
{
    Order l;
    l.dishnm = QString::fromUtf8(name);
    l.quantity = QString::fromUtf8(qty);
    l.price = QString::fromUtf8(price);
    return l;
}

// The sale most tests start from, with figures that agree in two ways: lines of 60 + 40 less 5
// discount give 95, and 90.48 before tax plus 4.52 tax give 95. Cash of 100 leaves 5 in change. It
// is built anew on each call, so a test may alter its copy.
SendOrderPojo sale()
{
    SendOrderPojo o;
    o.orderId = "41";
    o.orderNo = "INV-7";
    o.orderTime = "2026-03-05 14:30:15";
    o.orderTimestamp = "1772701215000";
    o.token = "12";
    o.grandTotal = "95";
    o.totalAmt = "90.48";
    o.custPhone = "98765 43210";
    o.custName = "Ravi";
    o.payModeTxt = "Cash";
    Order rice = line("Basmati Rice 1kg", "2", "60");
    rice.hsnNo = "1006";
    // Has both a quantity and a weight, so the bill must put the weight with the name and keep 3
    // in the quantity column.
    Order tomato = line("Tomato", "3", "40");
    tomato.weight = "1.5";
    tomato.unitSortNm = "kg";
    o.order = std::vector<Order>{rice, tomato};
    Tax gst;
    gst.taxName = "GST";
    gst.taxPer = "5";
    gst.taxValue = "4.52";
    o.taxes = std::vector<Tax>{gst};
    // The discount is JSON text, while other tests set a bare "0" for no discount.
    o.discount = R"({"discount_amount":"5"})";
    o.cash = "100";
    o.returnCash = "5";
    return o;
}

// Fixture for the texts that read stored settings and for the helper's flows. Requests go to a
// fake server, opened links and shared texts are collected by the launcher, and toasts by the
// feedback double, so a test can check what left the program. Dialogs are answered from a script
// that must be filled before the flow starts.
class Receipts : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        // The script is shared between tests, so answers left over from an earlier one are dropped
        // here and again in TearDown.
        DialogScript::clear();
        clock.setAutoAdvance(false);
        // Installs a pointer to a member of this fixture. TearDown must take it out again, or the
        // program's clock would point to a destroyed object.
        Clock::install(&clock);
        saveShop();
        ASSERT_TRUE(server.start());
        // Comes after the server has started and before a test creates its helper.
        server.installAsApiBase();
        window.resize(900, 700);
        window.show();
    }
    void TearDown() override
    {
        DialogScript::clear();
        Clock::install(nullptr);
    }

    ManualClock clock{QDateTime(QDate(2026, 3, 5), QTime(21, 15, 0))};
    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    RecordingLauncher launcher;
    QWidget window;
};

// --- texts and links ----------------------------------------------------------

TEST(DigitalReceiptText, LinkEncoding)
{
    // The same characters stay bare as in JavaScript's encodeURIComponent. A space becomes %20 and
    // not "+", which percent decoding would leave as a plus, and the rupee sign becomes its three
    // UTF-8 bytes.
    const std::pair<const char *, const char *> texts[] = {
        {"a&b#c+d\ne f", "a%26b%23c%2Bd%0Ae%20f"},
        {"-_.!~*'()", "-_.!~*'()"},
        {"Rs 5/? =", "Rs%205%2F%3F%20%3D"},
        {"\u20B9100", "%E2%82%B9100"},
        {"", ""},
    };
    for (const auto &[text, encoded] : texts) EXPECT_EQ(dr::uriComponent(QString::fromUtf8(text)), encoded) << text;

    // Only digits and a leading "+" reach the link: no path or query of the
    // number's own.
    const std::pair<const char *, const char *> phones[] = {
        {"+919876543210", "+919876543210"}, {"+91 98765-43210", "+919876543210"}, {" (080) 4000 1234", "08040001234"},
        {"91+123", "91123"},                {"98/../x?text=hi#", "98"},           {"", ""},
    };
    // A plus counts only in front: "91+123" loses it and gives 91123. At the slash case just 98 is
    // left, since none of the later characters is a digit.
    for (const auto &[phone, kept] : phones) EXPECT_EQ(dr::linkPhone(QString::fromUtf8(phone)), kept) << phone;

    // The cleaned number and the encoded message together: the spaces leave the number, while
    // those in the text turn into %20 and the line break into %0A.
    EXPECT_EQ(dr::messagingLink("+91 98765 43210", "Hi & bye\n"), "https://wa.me/+919876543210?text=Hi%20%26%20bye%0A");
}

// The key is the order's time stamp if it has one, else the order time turned into milliseconds,
// else empty.
TEST(DigitalReceiptText, ReceiptKey)
{
    SendOrderPojo o;
    o.orderTimestamp = "1772701215000";
    o.orderTime = "2026-03-05 14:30:15";
    EXPECT_EQ(dr::receiptKey(o), "1772701215000");

    o.orderTimestamp.reset();
    // Worked out in the zone of the machine, as the order time carries none. In a zone 5:30 ahead
    // of UTC it equals the stamp above; elsewhere the two differ, so the test holds in both cases.
    const QString local =
        QString::number(QDateTime(QDate(2026, 3, 5), QTime(14, 30, 15), Qt::LocalTime).toMSecsSinceEpoch());
    EXPECT_EQ(dr::receiptKey(o), local);
    EXPECT_EQ(local.size(), 13);
    // The order time stops at whole seconds, so the milliseconds are zero.
    EXPECT_TRUE(local.endsWith("000"));
    // The share link of a sale record takes the time only for an order with lines.
    EXPECT_EQ(dr::receiptKey(o, true), "");
    // A single line is enough for the stricter form to use the order time again.
    o.order = std::vector<Order>{line("Tea", "1", "10")};
    EXPECT_EQ(dr::receiptKey(o, true), local);

    // Just the "yyyy-MM-dd HH:mm:ss" form is read. Another order of day and month, or a "T"
    // between date and time, gives no key instead of a wrong one.
    for (const char *bad : {"", "05/03/2026 14:30", "2026-03-05T14:30:15", "yesterday"}) {
        o.orderTime = QString::fromUtf8(bad);
        EXPECT_EQ(dr::receiptKey(o), "") << bad;
    }
    o.orderTime.reset();
    EXPECT_EQ(dr::receiptKey(o), "");
    EXPECT_EQ(dr::receiptLink("17"), "https://receipt.velnapos.com/receipt/17");

    // The record fetched from the server follows the same rule for its order time as the sale
    // record.
    Order_DetailPojo d;
    d.orderTime = "2026-03-05 14:30:15";
    EXPECT_EQ(dr::receiptKey(d), local);
}

TEST(DigitalReceiptText, ShortText)
{
    // Filled by hand and not loaded, so this test doesn't depend on the stored settings.
    dr::Settings s;
    s.brandName = "Demo Mart";
    struct Case {
        const char *name;
        bool showToken;
        const char *displayToken;
        // nullptr leaves the redeemed points unset on the order, which is not the same as an empty
        // text.
        const char *redeem;
        const char *expected;
    };
    // Redeemed points change two things: the added line, and the blank that moves from behind the
    // amount to before it. Zero points and text that can't be parsed keep the plain wording.
    const Case cases[] = {
        {"plain", false, "D4", nullptr,
         "Thank you for visiting Demo Mart \nInvoice Amount:95 \nOrder Number:INV-7 \n"},
        {"display token shown", true, "D4", nullptr,
         "Thank you for visiting Demo Mart \nInvoice Amount:95 \nOrder Number:INV-7, TOKEN:D4 \n"},
        {"display token on but none", true, "", nullptr,
         "Thank you for visiting Demo Mart \nInvoice Amount:95 \nOrder Number:INV-7 \n"},
        {"loyalty", false, "", R"({"redeem_points":"25","redeem_amount":"2.5"})",
         "Thank you for visiting Demo Mart \nInvoice Amount: 95\nOrder Number:INV-7 \nYou have used 25 Loyalty Points \n"},
        {"zero points", false, "", R"({"redeem_points":"0"})",
         "Thank you for visiting Demo Mart \nInvoice Amount:95 \nOrder Number:INV-7 \n"},
        {"unreadable points", false, "", "not json",
         "Thank you for visiting Demo Mart \nInvoice Amount:95 \nOrder Number:INV-7 \n"},
    };
    for (const Case &c : cases) {
        SendOrderPojo o = sale();
        // The settings object is shared by the cases, so the switch is set again for each one.
        s.showDisplayToken = c.showToken;
        o.displayToken = QString::fromUtf8(c.displayToken);
        if (c.redeem) o.redeemPoints = QString::fromUtf8(c.redeem);
        // The body already ends in a line break, so the added one leaves an empty line before the
        // link. The key in the link is the sale's time stamp.
        EXPECT_EQ(dr::shortText(o, s), QString::fromUtf8(c.expected) + "\nhttps://receipt.velnapos.com/receipt/1772701215000")
            << c.name;
    }
    // The brand is put in once, at its first place only.
    s.brandName = "{{order_no}}";
    s.showDisplayToken = false;
    // The brand itself contains a placeholder. Once it is in, the first {{order_no}} is the one in
    // the brand, which takes INV-7, and the template's own place further on stays unfilled.
    EXPECT_TRUE(dr::shortText(sale(), s).startsWith("Thank you for visiting INV-7 \nInvoice Amount:95 \nOrder Number:{{order_no}}"));
}

TEST_F(Receipts, FullBill)
{
    // Loaded after SetUp has stored the shop, so the header rows come from saveShop.
    const dr::Settings s = dr::Settings::load();
    const QString bill = dr::fullBill(sale(), s, &tr, nullptr);
    // 37 characters a line, whatever the cash printer's paper.
    const QString expected = QStringLiteral(
        "Demo Mart\n"
        "Demo Mart Indiranagar\n"
        "12, 80 Feet Road\n"
        "Phone: 080 4000 1234\n"
        "29ABCDE1234F1Z5\n"
        "----------------------------------------\n"
        "Order by: asha\n"
        "2026-03-05 14:30:15\n"
        "Invoice No # INV-7\n"
        "----------------------------------------\n"
        "Payment by : Cash\n"
        "Token # 12\n"
        "----------------------------------------\n"
        "Customer: Ravi\n"
        "Phone: 98765 43210\n"
        "----------------------------------------\n"
        "Item                       Qty Amount\n"
        "----------------------------------------\n"
        "Basmati Rice 1kg           2    60.00\n"
        "HSN.:1006                            \n"
        "Tomato 1.5kg               3    40.00\n"
        "----------------------------------------\n"
        "Items:2                         Qty:5\n"
        "----------------------------------------\n"
        "SUBTOTAL                        90.48\n"
        "GST @5%                          4.52\n"
        "Amount                         100.00\n"
        "Discount                         5.00\n"
        "TOTAL                           95.00\n"
        "CASH                           100.00\n"
        "CHANGE                           5.00\n"
        "----------------------------------------\n"
        "Thank you\n"
        "Visit again\n"
        "Powered by Velna POS VelnaPOS");
    // Compared as a whole, so each blank counts. SUBTOTAL has 8 characters, 24 blanks and 5 of
    // amount, which makes 37; the dashed rules are 40 long. The Amount row is the total before
    // discount, 95 + 5 = 100.00, and Qty adds the quantities 2 + 3 without the weight.
    EXPECT_EQ(bill, expected) << bill.toStdString();
}

TEST_F(Receipts, FullBillRows)
{
    // Not const, since the last check changes the business type in it.
    dr::Settings s = dr::Settings::load();
    auto has = [&](const SendOrderPojo &o, const QString &needle) { return dr::fullBill(o, s, &tr, nullptr).contains(needle); };

    // A weight of 0 or none shows no weight.
    SendOrderPojo o = sale();
    (*o.order)[1].weight = "0";
    // A zero weight must not be added to the name as "Tomato 0kg".
    EXPECT_FALSE(has(o, "Tomato 0"));
    (*o.order)[1].weight.reset();
    // Without a weight the name is padded to the same column as in the full bill above, so the
    // quantity doesn't move.
    EXPECT_TRUE(has(o, "Tomato                     3    40.00"));

    // Part payment: one part with a due amount shows the due row, two do not.
    o = sale();
    o.payMode = "-2";
    o.partAmtDue = "45";
    // One part of 50 with 45 still due, which together make the 95 of the sale.
    o.partPaymentAmt = R"([{"amount":"50","payment_mode_text":"UPI"}])";
    EXPECT_TRUE(has(o, tr("amount_due")));
    EXPECT_TRUE(has(o, "UPI"));
    // The parts now add up to 50 + 45 = 95. The due amount is still set on the record, so it is
    // the second part that removes the row.
    o.partPaymentAmt = R"([{"amount":"50","payment_mode_text":"UPI"},{"amount":"45","payment_mode_text":"Card"}])";
    EXPECT_FALSE(has(o, tr("amount_due")));
    o.partPaymentAmt = R"([{"amount":"50","payment_mode_text":"UPI"}])";
    // Same single part and due amount as in the first case; the status alone replaces the due row
    // with a refund row.
    o.orderStatus = "4";
    EXPECT_FALSE(has(o, tr("amount_due")));
    EXPECT_TRUE(has(o, tr("refund")));

    // No discount: no discount row, and the amount row is the grand total.
    o = sale();
    // A bare "0" and not JSON text; it must be read as no discount and not fail.
    o.discount = "0";
    EXPECT_FALSE(has(o, "Discount"));
    EXPECT_TRUE(has(o, "Amount                          95.00"));

    // A footer of the outlet's own instead of the thank-you lines.
    KeyConst::saveString("receipt_footer", "See you soon");
    // The settings were loaded before this footer was stored, so the bill reads the footer when it
    // is laid out and not from them.
    EXPECT_TRUE(has(sale(), "See you soon"));
    EXPECT_FALSE(has(sale(), tr("txt_visitagain")));

    // Salesman wording for business types 2 and 4.
    s.businessType = "4";
    // The business type, unlike the footer, is taken from the settings object passed in, so
    // changing the field is enough.
    EXPECT_TRUE(has(sale(), tr("txt_salesman") + ": asha"));
}

// The full bill carries the charges of the stored sale: the tip as on the
// paper, and no service charge row for a sale that has none.
TEST_F(Receipts, FullBillCarriesTheSalesCharges)
{
    const dr::Settings s = dr::Settings::load();
    auto bill = [&](const SendOrderPojo &o) { return dr::fullBill(o, s, &tr, nullptr); };
    SendOrderPojo o = sale();
    // 400 plus a tip of 50, which is 12.5 per cent of it, makes the 450 set below. Tax and
    // discount are removed so that nothing else enters the sum.
    o.totalAmt = "400";
    o.taxes.reset();
    o.discount = "0";
    o.tip = R"({"tip_amount":"50","tip_percentage":"12.5"})";
    o.grandTotal = "450";
    const QString withTip = bill(o);
    // 3 characters, 29 blanks and 5 of amount fill the 37 columns; the TOTAL row does so with 5 +
    // 26 + 6.
    EXPECT_TRUE(withTip.contains("Tip" + QString(29, ' ') + "50.00")) << withTip.toStdString();
    EXPECT_TRUE(withTip.contains("TOTAL" + QString(26, ' ') + "450.00")) << withTip.toStdString();
    // A tip record with a zero amount leaves no row behind, even though the record is there.
    o.tip = R"({"tip_amount":"0"})";
    EXPECT_FALSE(bill(o).contains("Tip"));

    // Points redeemed: 400 less 30 of points is a total of 370.
    o.tip.reset();
    // 300 points at 10 for one unit of currency are worth 30.
    o.redeemPoints = R"({"redeem_points":"300","redeem_amount":"30","points_per_one_currency":"10"})";
    o.grandTotal = "370";
    const QString redeemed = bill(o);
    const QString redeemRow = tr("redeem_point") + "(300)";
    // The blanks are worked out from the label, whose length depends on the translation: 37 less
    // the label less the 5 characters of "30.00".
    EXPECT_TRUE(redeemed.contains(redeemRow + QString(37 - redeemRow.size() - 5, ' ') + "30.00")) << redeemed.toStdString();

    // A service charge that is no number is no charge.
    KeyConst::saveString("custom_service_charge", "Service Charge");
    SendOrderPojo charged = sale();
    charged.serviceCharge = "10";
    // Shows first that a real charge does print under the stored name; without this the checks
    // below would pass for a bill that never has the row.
    EXPECT_TRUE(bill(charged).contains("Service Charge"));
    // The word "null", an empty text and "0" count alike as no charge, and none of them may reach
    // the paper as text.
    for (const char *none : {"null", "", "0"}) {
        SendOrderPojo n = sale();
        n.serviceCharge = QString::fromLatin1(none);
        const QString text = bill(n);
        EXPECT_FALSE(text.contains("null")) << text.toStdString();
        EXPECT_FALSE(text.contains("Service Charge")) << none;
    }

    // A server order without a service charge (the server's own reply).
    QFile f(QStringLiteral(VELNA_SOURCE_DIR "/tests/model/fixtures/order_detail_reply.json"));
    // The path starts at the source directory given to the build, so the working directory doesn't
    // matter. The check is fatal because parsing needs the file's text.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const SendOrderPojo fetched =
        SendOrderPojo::fromOrderJson(Order_DetailPojo::fromJson(Json::parse(f.readAll().toStdString())));
    const QString fetchedBill = bill(fetched);
    EXPECT_FALSE(fetchedBill.contains("null")) << fetchedBill.toStdString();
}

// The amounts keep the outlet's decimals when the screen that sent the bill
// is gone by the time it is laid out (no context).
// The full bill is one 37-column layout whatever the cash printer's paper: a
// quantity that fills its column (a weighed 2.5 kg, 100 pens) keeps a blank
// before an amount that fills its own.
TEST_F(Receipts, FullBillKeepsAQuantityOffItsAmountOnEveryPaper)
{
    struct Case {
        const char *name, *qty, *price;
    };
    // Quantities and amounts of growing width, up to a row where both overflow their usual
    // columns.
    const Case lines[] = {{"Sweets", "2.5", "1750"}, {"Tomato", "1.5", "1200"}, {"Pens", "100", "1000"}, {"Cashews", "12.345", "12345.67"}};
    for (const char *paper : {"58mm", "72mm", "79mm", "80mm"}) {
        // Stored before Settings::load() and the layout below, so a layout that did follow the
        // printer's paper would show here.
        KeyConst::saveString("cash_printer_info", QStringLiteral(R"({"papersize":"%1"})").arg(paper));
        for (const Case &c : lines) {
            SCOPED_TRACE(std::string(paper) + " " + c.name);
            SendOrderPojo o = sale();
            o.order = std::vector<Order>{line(c.name, c.qty, c.price)};
            const QString bill = dr::fullBill(o, dr::Settings::load(), &tr, nullptr);
            // The expected amount comes from the program's own formatter, so it follows the
            // outlet's decimals.
            const QString amount = PrintFormat(nullptr).setFormat(c.price);
            QStringList row;
            for (const QString &l : bill.split('\n'))
                if (l.startsWith(c.name)) row = l.split(' ', Qt::SkipEmptyParts);
            // Splitting at blanks must give exactly three pieces. Without a blank between them,
            // 2.5 and 1750.00 would run together as 2.51750.00 and leave two.
            EXPECT_EQ(row.join(" | ").toStdString(), (QStringList{c.name, c.qty, amount}).join(" | ").toStdString())
                << "printed:\n" << bill.toStdString();
            // The limit is 40, the length of the dashed rules, so a crowded row may pass 37
            // columns but not the rule.
            for (const QString &l : bill.split('\n')) EXPECT_LE(l.size(), 40) << l.toStdString();
        }
    }
}

TEST_F(Receipts, FullBillKeepsTheOutletDecimalsWithoutAScreen)
{
    // Three decimals must be used although no screen is passed as context.
    KeyConst::saveString("dval", "3");
    SendOrderPojo o = sale();
    o.roundingJson = R"({"cash_rounding":"0.125"})";
    const QString bill = dr::fullBill(o, dr::Settings::load(), &tr, nullptr);
    // 95.000 has six characters, so 26 blanks follow TOTAL to fill 37 columns.
    EXPECT_TRUE(bill.contains("TOTAL" + QString(26, ' ') + "95.000")) << bill.toStdString();
    // The round-off too, as the stored sale has it.
    QStringList rows;
    for (const QString &row : bill.split('\n')) rows << row.trimmed();
    // Asks for a row that is just "0.125" once trimmed, so the third decimal must not be rounded
    // away.
    EXPECT_TRUE(rows.contains("0.125")) << bill.toStdString();
    // Put back by hand, since saveShop doesn't write this key. The checks above are not fatal, so
    // this line runs even when one of them fails.
    KeyConst::saveString("dval", "2");
}

TEST_F(Receipts, DayCloseSummary)
{
    BalancePojo b;
    b.opTime = "2026-03-05 09:00:00";
    b.currentTime = "2026-03-05 21:15:00";
    // The figures agree: 500 opening + 1000 sales + 100 in - 100 out = 1500 closing, and the sales
    // are 600 in cash + 400 by UPI.
    b.openingBalance = "500";
    b.closingBalance = "1500";
    b.totalSales = "1000";
    b.cashIn = "100";
    b.cashOut = "100";
    PayModeSale cash;
    cash.type = "Cash";
    cash.sales = "600";
    PayModeSale upi;
    upi.type = "UPI";
    upi.sales = "400";
    b.payModeSales = std::vector<PayModeSale>{cash, upi};
    b.cancelledOrders = QStringList{"INV-3", "INV-5"};
    // The counted cash: 1490 found against 1500 expected is the difference of -10, printed below
    // as -10.00.
    const QMap<QString, QString> extra{{"expected", "1500"}, {"actual", "1490"}, {"diffamt", "-10"}, {"comment", "short"}};
    const dr::Settings s = dr::Settings::load();

    // Stored after the settings were loaded, and switched again further down with the same
    // settings object, so the summary reads this key each time it is built.
    KeyConst::saveString("print_location", "false");
    const QString off = dr::balanceSummary(b, extra, s, &tr, nullptr);
    const QStringList lines = off.split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "Demo Mart");
    EXPECT_TRUE(lines[1].startsWith(tr("opening_time") + ":2026-03-05 09:00:00"));
    EXPECT_FALSE(off.contains("Demo Mart Indiranagar"));
    EXPECT_FALSE(off.contains("asha"));
    // The cancelled orders are joined by a comma without a blank.
    for (const QString &row : {QString("UPI                            400.00"), tr("expected_cash"), tr("actual_cash"),
                               QString("-10.00"), tr("txt_comment"), QString("INV-3,INV-5")})
        EXPECT_TRUE(off.contains(row)) << row.toStdString() << "\n" << off.toStdString();
    EXPECT_EQ(lines.last(), tr("txt_powered_by") + " VelnaPOS");

    KeyConst::saveString("print_location", "true");
    // With an empty map the rows of the cash count are left out, as the last check of this test
    // shows.
    const QStringList on = dr::balanceSummary(b, {}, s, &tr, nullptr).split('\n');
    ASSERT_GE(on.size(), 4);
    // With the location on, the outlet, the user and the closing time come between the brand and
    // the rest.
    EXPECT_EQ(on[1], "Demo Mart Indiranagar");
    EXPECT_EQ(on[2], "asha");
    EXPECT_EQ(on[3], "2026-03-05 21:15:00");
    EXPECT_FALSE(on.join('\n').contains(tr("expected_cash")));
}

// --- the helper's flows ---------------------------------------------------------

TEST_F(Receipts, MessagingLinkOfTheShortText)
{
    auto order = std::make_shared<SendOrderPojo>(sale());
    // The number has no country code of its own: the stored +91 is put before it and the dash is
    // dropped.
    order->custPhone = "98765-43210";
    // Stored before the helper is made. The ampersand, hash and plus would each change the meaning
    // of a link if they weren't encoded.
    KeyConst::saveString("brandname", "A&B #1+");
    DigitalReceiptHelper helper;
    testenv::run(helper.shareOnWA(order, &window, QString()));
    ASSERT_EQ(launcher.opened.size(), 1);
    // The decoded text is the short text with its empty line (%0A%0A) before the receipt link,
    // whose own colon and slashes are encoded too.
    EXPECT_EQ(launcher.opened[0],
              "https://wa.me/+919876543210?text=Thank%20you%20for%20visiting%20A%26B%20%231%2B%20%0A"
              "Invoice%20Amount%3A95%20%0AOrder%20Number%3AINV-7%20%0A%0A"
              "https%3A%2F%2Freceipt.velnapos.com%2Freceipt%2F1772701215000");
    EXPECT_TRUE(feedback.toasts().empty());
}

TEST_F(Receipts, MessagingLinkOfTheFullBill)
{
    // This setting switches the message from the short text to the full bill.
    KeyConst::saveString("wa_bill", "true");
    auto order = std::make_shared<SendOrderPojo>(sale());
    DigitalReceiptHelper helper;
    testenv::run(helper.shareOnWA(order, &window, QStringLiteral("p_placeorder")));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(launcher.opened[0].startsWith("https://wa.me/+919876543210?text=Demo%20Mart%0ADemo%20Mart%20Indiranagar%0A"))
        << launcher.opened[0].toStdString();
    // Decoding the link must give back the whole bill, so no row is lost or changed by the
    // encoding.
    EXPECT_EQ(linkText(launcher.opened[0]), dr::fullBill(sale(), helper.settings(), &tr, &window));
}

TEST_F(Receipts, MessagingFlowStops)
{
    // One run of the flow: what is set up, what the phone dialog answers, and what must be seen
    // afterwards.
    struct Case {
        const char *name;
        const char *countryCode;
        const char *phone;                // the order's
        std::optional<QString> asked;     // what the phone dialog answers (nullopt: closed)
        bool dialogOpened;
        const char *opened;               // "" : nothing opened
        std::vector<QString> toasts;
    };
    // A missing country code stops the flow with a toast before a link is opened. A phone dialog
    // that is closed ends it silently, and one that is answered goes on as if the number had been
    // on the order.
    const Case cases[] = {
        {"no country code", "", "9876543210", std::nullopt, false, "", {tr("country_code_not_set")}},
        {"phone asked and closed", "+91", "", std::nullopt, true, "", {}},
        {"phone asked and given", "+91", "", QString("9000000003"), true, "https://wa.me/+919000000003?text=", {}},
        {"phone known", "+44", "7700900123", std::nullopt, false, "https://wa.me/+447700900123?text=", {}},
    };
    for (const Case &c : cases) {
        launcher.opened.clear();
        feedback.events.clear();
        DialogScript::clear();
        KeyConst::saveString("countrycode", QString::fromUtf8(c.countryCode));
        // An answer is queued just for the cases that expect the dialog; a null answer becomes an
        // empty result, which means closed.
        if (c.dialogOpened) DialogScript::push("PhoneDialog", c.asked ? DialogResult(QVariant(*c.asked)) : DialogResult());
        auto order = std::make_shared<SendOrderPojo>(sale());
        order->custPhone = QString::fromUtf8(c.phone);
        DigitalReceiptHelper helper;
        testenv::run(helper.shareOnWA(order, &window, QString()));
        EXPECT_EQ(DialogScript::opened().contains("PhoneDialog"), c.dialogOpened) << c.name;
        // Tests the first character, so the empty string stands for "nothing opened".
        if (*c.opened) {
            ASSERT_EQ(launcher.opened.size(), 1) << c.name;
            EXPECT_TRUE(launcher.opened[0].startsWith(QString::fromUtf8(c.opened))) << c.name;
        } else {
            EXPECT_TRUE(launcher.opened.empty()) << c.name;
        }
        EXPECT_EQ(feedback.toasts(), c.toasts) << c.name;
        // A number asked for stays on the caller's record.
        if (c.asked) {
            // The order is passed as a shared pointer, so the number typed in the dialog is
            // visible to the caller afterwards.
            EXPECT_EQ(order->custPhone.value_or(""), *c.asked) << c.name;
        }
    }
}

TEST_F(Receipts, AppointmentMessage)
{
    auto order = std::make_shared<SendOrderPojo>(sale());
    // The order type selects the appointment message instead of the short text.
    order->orderType = "appointment";
    order->deliveryPickTime = "2026-03-06 16:45:00";
    DigitalReceiptHelper helper;
    testenv::run(helper.shareOnWA(order, &window, QString()));
    // The booked time when the order carries one, else the order's own time.
    order->deliveryPickTime.reset();
    // Same order and helper, now without a booked time, so the two messages differ in the date
    // alone.
    testenv::run(helper.shareOnWA(order, &window, QString()));
    ASSERT_EQ(launcher.opened.size(), 2);
    const QString templ = tr("share_appointment_msg");
    auto filled = [&](const char *when) {
        return QString(templ).replace("{{custnm}}", "Ravi").replace("{{brandnm}}", "Demo Mart").replace("{{app_date}}", when);
    };
    // 16:45 becomes 04:45 PM, and the order time 14:30:15 becomes 02:30 PM with the seconds
    // dropped.
    EXPECT_EQ(linkText(launcher.opened[0]), filled("04:45 PM Fri 06, Mar 2026"));
    EXPECT_EQ(linkText(launcher.opened[1]), filled("02:30 PM Thu 05, Mar 2026"));
    EXPECT_TRUE(launcher.opened[0].startsWith("https://wa.me/+919876543210?text="));
}

TEST_F(Receipts, TakeawayShareUploadsTheOrderFirst)
{
    server.setReply("take_away_order_add", Reply::json({{"status", 200}}));
    KeyConst::saveString("brand_id", "b7");
    SendOrderPojo stored = sale();
    // Stored as not yet sent ("no"), so there is an order for the upload to pick up. The new row's
    // id is what ties the shared order to it.
    const QString id = QString::number(DBOrder::addOrder(
        LocalOrderPojo(QStringLiteral("no"), QString::fromStdString(stored.toJson(true).dump()), "1772701215000", "u1")));
    FakeBillingBase billing;
    UploadOrderService uploader;
    struct Case {
        const char *kind;
        size_t uploads;
    };
    // The order of the two cases matters: the server's requests add up over the loop and the
    // stored order is marked as sent by the second, so the case without an upload has to come
    // first.
    for (const Case &c : {Case{"", 0}, Case{"p_placeorder", 1}}) {
        auto order = std::make_shared<SendOrderPojo>(sale());
        order->orderId = id;
        DigitalReceiptHelper helper;
        testenv::run(helper.shareOnWA(order, &window, QString::fromLatin1(c.kind)));
        // The upload may still be running when the share has returned; counting requests before it
        // ends could miss one.
        EXPECT_TRUE(testenv::waitUntil([&] { return !UploadOrderService::passRunning(); }));
        EXPECT_EQ(server.requestsTo("take_away_order_add").size(), c.uploads) << c.kind;
    }
    // Both kinds open the message link, with or without an upload.
    EXPECT_EQ(launcher.opened.size(), 2);
    // After the server's reply the stored order is marked as sent.
    EXPECT_EQ(DBOrder::getByOrderId(id).issend.value_or(""), "yes");
}

TEST_F(Receipts, DayCloseSummaryLink)
{
    BalancePojo b;
    b.totalSales = "10";
    KeyConst::saveString("print_location", "false");
    DigitalReceiptHelper helper;
    // The number is an argument here and not taken from an order; it is cleaned and given the
    // country code in the same way.
    testenv::run(helper.shareWABalSummary("98765 43210", b, &window, {}));
    ASSERT_EQ(launcher.opened.size(), 1);
    EXPECT_TRUE(launcher.opened[0].startsWith("https://wa.me/+919876543210?text=Demo%20Mart%0A"));
    EXPECT_EQ(linkText(launcher.opened[0]), dr::balanceSummary(b, {}, helper.settings(), &tr, &window));

    // The country code is read again for each summary.
    KeyConst::saveString("countrycode", "");
    testenv::run(helper.shareWABalSummary("98765 43210", b, &window, {}));
    // Still the one link from before: without a country code the second call opens nothing and
    // shows a toast instead.
    EXPECT_EQ(launcher.opened.size(), 1);
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("country_code_not_set")});
}

TEST_F(Receipts, ShareHandsTheReceiptLink)
{
    DigitalReceiptHelper helper;
    // Called directly and not through testenv::run, as the launcher has the link when the call
    // returns.
    helper.share(sale());
    SendOrderPojo noStamp = sale();
    noStamp.orderTimestamp.reset();
    noStamp.order = std::vector<Order>{};
    helper.share(noStamp); // no lines: the order time is not used
    Order_DetailPojo d;
    d.orderTimestamp = "1772701215999";
    helper.share(d);
    // The second link ends after the slash, because an order with neither stamp nor lines has an
    // empty key and is still shared. The third takes the stamp of the server's own record.
    EXPECT_EQ(launcher.shared, (QStringList{"https://receipt.velnapos.com/receipt/1772701215000",
                                            "https://receipt.velnapos.com/receipt/",
                                            "https://receipt.velnapos.com/receipt/1772701215999"}));
}

// An order as the server sends it, parsed from JSON text so that the tests use the same record as
// a fetched order. The phone is filled in at %1; an empty one makes the flow ask for it.
Order_DetailPojo serverOrder(const char *phone)
{
    return Order_DetailPojo::fromJson(Json::parse(QStringLiteral(R"({"order_id":"41","order_no":"INV-7","grand_total":"95",
        "order_time":"2026-03-05 14:30:15","cust_name":"Ravi","cust_phone":"%1","order_type":"takeaway",
        "order_details":[{"dish_name":"Masala Tea","quantity":"2","price":"30"}]})")
                                                      .arg(QString::fromUtf8(phone))
                                                      .toStdString()));
}

TEST_F(Receipts, SmsRequestBody)
{
    // These three ids and the user name are not in the server's order; the request must take them
    // from the stored settings.
    KeyConst::saveString("rest_uniq_id", "R-UNIQ-1");
    KeyConst::saveString("rest_id", "204");
    KeyConst::saveString("waiterid", "w9");
    server.setReply("send_take_away_order_email_to_customer", Reply::json(Json{{"success", 1}}));
    DigitalReceiptHelper helper;
    testenv::run(helper.sendSMS(serverOrder("9876543210"), &window));
    const auto reqs = server.requestsTo("send_take_away_order_email_to_customer");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    // The default in each value() call makes a missing key fail its own check instead of throwing.
    const Json body = reqs[0].json();
    EXPECT_EQ(body.value("send_sms", ""), "yes");
    EXPECT_EQ(body.value("cust_phone", ""), "9876543210");
    EXPECT_EQ(body.value("order_no", ""), "INV-7");
    EXPECT_EQ(body.value("grand_total", ""), "95");
    EXPECT_EQ(body.value("rest_unique_id", ""), "R-UNIQ-1");
    EXPECT_EQ(body.value("restaurant_id", ""), "204");
    EXPECT_EQ(body.value("user_id", ""), "w9");
    EXPECT_EQ(body.value("user_name", ""), "asha");
    // The whole record of the server order, with the outlet's ids set on it.
    SendOrderPojo record = SendOrderPojo::fromOrderJson(serverOrder("9876543210"));
    record.restUniqueId = "R-UNIQ-1";
    record.restaurantId = "204";
    record.userId = "w9";
    record.userName = "asha";
    record.sendSms = "yes";
    // The named fields above give readable failures; this comparison also catches a field that is
    // added to or missing from the body.
    EXPECT_EQ(body, record.toJson()) << body.dump();
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"SMS send successfully..."});
}

TEST_F(Receipts, SmsAsksForAMissingPhone)
{
    server.setReply("send_take_away_order_email_to_customer", Reply::json(Json{{"success", 1}}));
    // Closed without a number: nothing is sent.
    QString title;
    // The function runs with the dialog's content, so the title can be read before it is closed.
    // The text is read as a property, which works whatever kind of widget shows the title.
    DialogScript::pushFn("PhoneDialog", [&](QWidget *content) -> DialogResult {
        if (QWidget *t = content->findChild<QWidget *>("titleText")) title = t->property("text").toString();
        return std::nullopt;
    });
    DigitalReceiptHelper helper;
    // An empty phone counts as missing, and closing the dialog ends the flow without a request or
    // a toast.
    testenv::run(helper.sendSMS(serverOrder(""), &window));
    EXPECT_EQ(title, tr("send_sms"));
    EXPECT_TRUE(server.requestsTo("send_take_away_order_email_to_customer").empty());
    EXPECT_TRUE(feedback.toasts().empty());

    // The second run answers the dialog; the single request that follows must carry the typed
    // number and not the order's empty one.
    DialogScript::push("PhoneDialog", QVariant(QStringLiteral("9000000003")));
    testenv::run(helper.sendSMS(serverOrder(""), &window));
    const auto reqs = server.requestsTo("send_take_away_order_email_to_customer");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].json().value("cust_phone", ""), "9000000003");
}

TEST_F(Receipts, SmsAndEmailReplies)
{
    struct Case {
        Json reply;
        std::vector<QString> sms, email;
    };
    // The success code alone picks the toast: 1 reports the sending, 101 and 102 give the two
    // translated error messages, and a code without a message of its own, here 7, shows nothing.
    const Case cases[] = {
        {Json{{"success", 1}}, {"SMS send successfully..."}, {"Email send successfully..."}},
        {Json{{"success", 101}}, {tr("api_no_net_msg")}, {tr("api_no_net_msg")}},
        {Json{{"success", 102}}, {tr("api_catch_error_msg")}, {tr("api_catch_error_msg")}},
        {Json{{"success", 7}}, {}, {}},
    };
    for (const Case &c : cases) {
        server.setReply("send_take_away_order_email_to_customer", Reply::json(c.reply));
        server.setReply("send_order_email_to_customer", Reply::json(c.reply));
        DigitalReceiptHelper helper;
        // Cleared before each of the two flows, so a toast of the SMS isn't counted for the
        // e-mail.
        feedback.events.clear();
        testenv::run(helper.sendSMS(serverOrder("9876543210"), &window));
        EXPECT_EQ(feedback.toasts(), c.sms) << c.reply.dump();
        feedback.events.clear();
        // Queued for each case, because the e-mail flow asks for the address every time, even when
        // the order has one.
        DialogScript::push("EmailDialog", QVariant(QStringLiteral("ravi@example.com")));
        testenv::run(helper.sendOrderEmail("41", "", &window));
        EXPECT_EQ(feedback.toasts(), c.email) << c.reply.dump();
    }
}

TEST_F(Receipts, EmailRequest)
{
    KeyConst::saveString("rest_uniq_id", "R-UNIQ-1");
    KeyConst::saveString("rest_id", "204");
    server.setReply("send_order_email_to_customer", Reply::json(Json{{"success", 1}}));
    DigitalReceiptHelper helper;

    // The address on the order is offered; closing the dialog sends nothing.
    QString prefill;
    // The texts of all input fields are joined, so the comparison also shows that no other field
    // is filled.
    DialogScript::pushFn("EmailDialog", [&](QWidget *content) -> DialogResult {
        for (QLineEdit *e : content->findChildren<QLineEdit *>()) prefill += e->text();
        return std::nullopt;
    });
    testenv::run(helper.sendOrderEmail("41", "old@example.com", &window));
    EXPECT_EQ(prefill, "old@example.com");
    // The address on the order is just a suggestion; it isn't used when the dialog is closed.
    EXPECT_TRUE(server.requestsTo("send_order_email_to_customer").empty());

    DialogScript::push("EmailDialog", QVariant(QStringLiteral("ravi@example.com")));
    testenv::run(helper.sendOrderEmail("41", "old@example.com", &window));
    const auto reqs = server.requestsTo("send_order_email_to_customer");
    ASSERT_EQ(reqs.size(), 1u);
    // Sent as form fields and not as JSON, with exactly these four keys in this order.
    EXPECT_EQ(reqs[0].formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "order_id", "cust_email"}));
    EXPECT_EQ(reqs[0].field("restaurant_id"), "204");
    EXPECT_EQ(reqs[0].field("rest_unique_id"), "R-UNIQ-1");
    EXPECT_EQ(reqs[0].field("order_id"), "41");
    // The typed address goes out, not the one that was offered.
    EXPECT_EQ(reqs[0].field("cust_email"), "ravi@example.com");
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Email send successfully..."});
}

} // namespace
