// The A4 tax invoice: its rules table by table, then fixture orders turned
// into PDFs and read back with pdfinfo and pdftotext -layout.

#include "pdf_tools.h"

#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "print/invoice_pdf_generator.h"
#include "rules/amount_words.h"
#include "support/test_env.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The texts here are looked up word for word in the PDF tests, so a change to a value means
// changing those expectations too. No logo or footer is set: the tests that need them add them to
// their own copy, and without a footer the PDF is expected to close with "Thank you for your
// business!".
InvoiceOutlet demoOutlet()
{
    InvoiceOutlet o;
    o.brandName = QStringLiteral("Demo Mart");
    o.outletName = QStringLiteral("Demo Mart Indiranagar");
    o.address = QStringLiteral("12, 80 Feet Road, Bengaluru 560034");
    o.phone = QStringLiteral("+91 80 4000 1234");
    o.taxNumber = QStringLiteral("29ABCDE1234F1Z5");
    o.currency = QStringLiteral("Rs");
    return o;
}

// The total is given by the caller and not worked out from quantity and unit price. Masala Tea
// uses this: 1 at 40 has a total of 55, because a variation adds 15. HSN, taxes, weight and notes
// stay unset, which is how a line without those details is tested.
Order line(const QString &name, const QString &qty, const QString &unit, const QString &total)
{
    Order l;
    l.dishnm = name;
    l.quantity = qty;
    l.pricePerDish = unit;
    l.price = total;
    return l;
}

Tax tax(const QString &name, const QString &per, const QString &value)
{
    Tax t;
    t.taxName = name;
    t.taxPer = per;
    t.taxValue = value;
    return t;
}

// The figures agree where the tests read them together: 5% of 245 is 12.25, 245 + 12.25 gives the
// grand total 257.25, and 300 in cash leaves 42.75 change. The PDF tests start from this order and
// alter single fields, so a new field here shows up in their "absent" checks as well.
SendOrderPojo demoOrder()
{
    SendOrderPojo o;
    o.orderNo = QStringLiteral("INV-1042");
    o.orderTime = QStringLiteral("2026-03-05 18:42:10");
    o.orderType = QStringLiteral("takeaway");
    o.orderStatus = QStringLiteral("2");
    o.custName = QStringLiteral("Ravi Kumar");
    o.custPhone = QStringLiteral("9876543210");
    // Rice carries the optional details of a line (HSN, tax, discount, comment) and tea carries a
    // variation, so between them they fill the extra columns and sub-rows that the line switches
    // turn off.
    Order rice = line(QStringLiteral("Basmati Rice 1kg"), QStringLiteral("2"), QStringLiteral("100"), QStringLiteral("200"));
    rice.hsnNo = QStringLiteral("1006");
    rice.taxesData = std::vector<Tax>{tax(QStringLiteral("GST@5"), QStringLiteral("5"), QStringLiteral("10"))};
    rice.discount = QStringLiteral("15");
    rice.dishComment = QStringLiteral("Packed separately");
    Order tea = line(QStringLiteral("Masala Tea"), QStringLiteral("1"), QStringLiteral("40"), QStringLiteral("55"));
    VarPojo big;
    big.name = QStringLiteral("Large cup");
    big.quantity = QStringLiteral("1");
    big.amount = QStringLiteral("15");
    tea.preferencesData = std::vector<VarPojo>{big};
    o.order = std::vector<Order>{rice, tea};
    o.totalAmt = QStringLiteral("245");
    o.taxes = std::vector<Tax>{tax(QStringLiteral("GST@5"), QStringLiteral("5"), QStringLiteral("12.25"))};
    o.grandTotal = QStringLiteral("257.25");
    o.paymentStatus = QStringLiteral("paid");
    o.payMode = QStringLiteral("1");
    o.payModeTxt = QStringLiteral("Cash");
    o.cash = QStringLiteral("300");
    o.returnCash = QStringLiteral("42.75");
    return o;
}

class InvoicePdf : public ::testing::Test {
protected:
    // The document tests match printed labels such as "GRAND TOTAL", so the localizations are set
    // up before each of them. The InvoiceRules tests do not use this fixture and run without that
    // step.
    void SetUp() override { AppLocalizations::init(); }

    // Squeezing evens out the column gaps that pdftotext -layout leaves, so a table row can be
    // matched as words with single spaces. Line breaks remain, which lets a test check that a
    // figure ends its line but also means wrapped text needs simplified() before matching.
    static QString textOf(const SendOrderPojo &order, const InvoiceOutlet &outlet = demoOutlet())
    {
        return pdftools::squeezed(pdftools::text(InvoicePdfGenerator::generate(outlet, order, nullptr)));
    }
};

// --- rules -----------------------------------------------------------------

TEST(InvoiceRules, AmountInWords)
{
    struct Case {
        double amount;
        int decimals;
        const char *currency;
        const char *words;
    };
    // Whole numbers are grouped the Indian way: 1234567 is 12 lakh, 34 thousand, 567, and
    // 1000000000 is 100 crore. Rounding comes before the split into whole and fraction, so 99.999
    // at two decimals becomes 100.00 and carries into the rupees. A zero whole part is left out
    // when there is a fraction, as in 0.5, but zero alone is spelled.
    const Case cases[] = {
        {10050000, 2, "Rs", "ONE CRORE FIFTY THOUSAND ONLY"},
        {115, 2, "Rs", "ONE HUNDRED FIFTEEN ONLY"},
        {1234567, 2, "Rs", "TWELVE LAKH THIRTY FOUR THOUSAND FIVE HUNDRED SIXTY SEVEN ONLY"},
        {100000, 2, "Rs", "ONE LAKH ONLY"},
        {0, 2, "Rs", "ZERO ONLY"},
        {-15, 2, "Rs", "MINUS FIFTEEN ONLY"},
        {1000000000, 2, "Rs", "ONE HUNDRED CRORE ONLY"},
        // The fraction is spelled, not rounded away.
        {2050.50, 2, "Rs", "TWO THOUSAND FIFTY AND FIFTY PAISE ONLY"},
        {0.5, 2, "Rs", "FIFTY PAISE ONLY"},
        {-0.05, 2, "Rs", "MINUS FIVE PAISE ONLY"},
        // With no decimals the outlet rounds to whole rupees first.
        {2050.50, 0, "Rs", "TWO THOUSAND FIFTY ONE ONLY"},
        // Three decimals: the fraction at the outlet's decimals, in the
        // currency's minor unit, never rounded to two.
        {12.345, 3, "KWD", "TWELVE AND THREE HUNDRED FORTY FIVE FILS ONLY"},
        {250.125, 3, "kd", "TWO HUNDRED FIFTY AND ONE HUNDRED TWENTY FIVE FILS ONLY"},
        {10.125, 3, "OMR", "TEN AND ONE HUNDRED TWENTY FIVE BAISA ONLY"},
        {0.005, 3, "BHD", "FIVE FILS ONLY"},
        {12.1, 3, "KWD", "TWELVE AND ONE HUNDRED FILS ONLY"},
        // A minor unit with no name here: the fraction as a fraction.
        {12.345, 3, "Rs", "TWELVE AND 345/1000 ONLY"},
        {12.345, 3, "", "TWELVE AND 345/1000 ONLY"},
        {10.5, 2, "USD", "TEN AND FIFTY CENTS ONLY"},
        {10.5, 2, "", "TEN AND FIFTY PAISE ONLY"},
        {99.999, 2, "Rs", "ONE HUNDRED ONLY"},
    };
    for (const Case &c : cases) EXPECT_EQ(AmountWords::invoiceWords(c.amount, c.decimals, c.currency), c.words) << c.amount;
    // numToWords is the plain speller under test here: title case, with no sign, fraction or
    // "ONLY". 101 checks that an empty tens place adds no word.
    EXPECT_EQ(AmountWords::numToWords(19), "Nineteen");
    EXPECT_EQ(AmountWords::numToWords(90), "Ninety");
    EXPECT_EQ(AmountWords::numToWords(101), "One Hundred One");
}

TEST(InvoiceRules, AmountFormat)
{
    struct Case {
        double x;
        int decimals;
        const char *text;
    };
    // Decimals are dropped when the rounded amount is whole, not when the input is: 119.999 at two
    // decimals rounds to 120.00 and prints "120", while 99.5 keeps both places as "99.50". 2050.5
    // at zero decimals gives 2051, so halves go up here; rounding halves to even would give 2050.
    const Case cases[] = {{100.0, 2, "100"}, {99.5, 2, "99.50"}, {-0.4, 2, "-0.40"},  {120.5, 3, "120.500"},
                          {2050.5, 0, "2051"}, {119.999, 2, "120"}, {0, 2, "0"},       {15.5, 2, "15.50"}};
    for (const Case &c : cases) EXPECT_EQ(InvoicePdfGenerator::fmt(c.x, c.decimals), c.text) << c.x;
}

TEST(InvoiceRules, Dates)
{
    struct Case {
        const char *text;
        bool isTime;
        const char *out;
    };
    // Slashed dates are read day first, so 05/03 is 5 March. Text that is not a real date,
    // including 31/02/2026 and the yearless 05/03, comes back unchanged instead of blank or
    // shifted to a nearby day. With isTime set, a 12-hour time is added: 14:30 becomes 02:30 PM.
    const Case cases[] = {
        {"05/03/2026 14:30", false, "05 Mar 2026"},
        // The time of a day/month/year text is not read.
        {"05/03/2026 14:30", true, "05 Mar 2026 12:00 AM"},
        {"2026-03-05T14:30:00", true, "05 Mar 2026 02:30 PM"},
        {"2026-03-05 18:42:10", false, "05 Mar 2026"},
        {"2026-03-05", false, "05 Mar 2026"},
        {"hello", false, "hello"},
        {"1/x/2026", false, "1/x/2026"},
        {"31/02/2026", false, "31/02/2026"},
        {"05/03", false, "05/03"},
        {"", false, ""},
    };
    for (const Case &c : cases) EXPECT_EQ(InvoicePdfGenerator::fmtDate(c.text, c.isTime), c.out) << c.text;
}

TEST(InvoiceRules, JsonAmounts)
{
    struct Case {
        std::optional<QString> text;
        double value;
    };
    // A field may hold a plain number, an object with the named key, or an array of such objects,
    // which is summed: 10 + 5.5 = 15.5, with the bare 3 skipped. Values count as numbers or as
    // numeric text. Missing, blank or unreadable input gives 0, so a caller cannot tell it from a
    // real zero.
    const Case cases[] = {
        {std::nullopt, 0},
        {"  ", 0},
        {"12.5", 12.5},
        {R"({"discount_amount":"50"})", 50},
        {R"({"discount_amount":7})", 7},
        {R"({"other":"9"})", 0},
        {R"({"discount_amount":"abc"})", 0},
        {R"([{"discount_amount":10},{"discount_amount":"5.5"},3])", 15.5},
        {"[1,2]", 0},
        {"\"text\"", 0},
        {"oops", 0},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(InvoicePdfGenerator::jsonAmount(c.text, "discount_amount"), c.value) << c.text.value_or("<none>").toStdString();
}

TEST(InvoiceRules, Ordinals)
{
    // 11, 12 and 13 take "th" although 1, 2 and 3 do not, while 21 and 22 go back to the last
    // digit. 111 shows that the exception looks at the last two digits and not at the whole
    // number.
    const std::pair<int, const char *> cases[] = {{1, "1st"},   {2, "2nd"},   {3, "3rd"},   {4, "4th"},    {11, "11th"},
                                                  {12, "12th"}, {13, "13th"}, {21, "21st"}, {22, "22nd"}, {111, "111th"}};
    for (const auto &[n, text] : cases) EXPECT_EQ(InvoicePdfGenerator::ordinal(n), text);
}

TEST(InvoiceRules, TransactionReference)
{
    // Text that does not parse as an object is itself the reference, broken JSON included. In an
    // object, candidates that are empty, null or the word "null" are passed over and the next is
    // tried; the one found is trimmed. For type "card" the token wins over txnId, and a numeric
    // value such as 55 is turned into text. An object without a usable key gives an empty
    // reference.
    const std::pair<const char *, const char *> cases[] = {
        {"TXN123", "TXN123"},
        {R"({"txnId":"null","bankTxnId":"  BANK9 "})", "BANK9"},
        {R"({"type":"card","token":"TOK1","txnId":"T2"})", "TOK1"},
        {R"({"type":"card","token":"","txnId":"T2"})", "T2"},
        {R"({"type":"card","token":null,"retrievalReferenceNo":55})", "55"},
        {R"({"status":"ok"})", ""},
        {"{broken", "{broken"},
        {"[1]{", "[1]{"},
        {"", ""},
    };
    for (const auto &[id, ref] : cases) {
        SendOrderPojo o;
        o.txnId = QString::fromUtf8(id);
        EXPECT_EQ(InvoicePdfGenerator::transactionReference(o), ref) << id;
    }
}

// This rule decides whether the payment section is worth printing. The PaymentDetails test below
// checks the same decision in the finished PDF.
TEST(InvoiceRules, PaymentInfo)
{
    struct Case {
        const char *name;
        std::function<void(SendOrderPojo &)> set;
        QString ref;
        bool shown;
    };
    // Each case sets one thing on an otherwise empty order, so a true result can come only from
    // that field or the reference. Cash of "0" does not count. Part payments count as soon as
    // their text is not blank, even when it cannot be read: "oops" shows the section, " " does
    // not.
    const Case cases[] = {
        {"nothing", [](SendOrderPojo &o) { o.cash = "0"; }, "", false},
        {"status", [](SendOrderPojo &o) { o.paymentStatus = "paid"; }, "", true},
        {"mode alone", [](SendOrderPojo &o) { o.payMode = "3"; }, "", true},
        {"cash", [](SendOrderPojo &o) { o.cash = "10"; }, "", true},
        {"reference", [](SendOrderPojo &) {}, "T1", true},
        {"part payments", [](SendOrderPojo &o) { o.partPaymentFlag = "yes"; o.partPaymentAmt = "oops"; }, "", true},
        {"part flag without amounts", [](SendOrderPojo &o) { o.partPaymentFlag = "yes"; o.partPaymentAmt = " "; }, "", false},
    };
    for (const Case &c : cases) {
        SendOrderPojo o;
        c.set(o);
        EXPECT_EQ(InvoicePdfGenerator::hasPaymentInfo(o, c.ref), c.shown) << c.name;
    }
}

TEST(InvoiceRules, ColumnsFollowTheSwitches)
{
    InvoiceSwitches all;
    std::vector<std::pair<QString, double>> got;
    // One number stands for both kinds of width: a fixed width is kept positive and a flexible
    // share is made negative, so 22 means fixed and -2.2 means a share of 2.2. A column that
    // changes kind therefore fails the comparison too.
    for (const auto &c : InvoicePdfGenerator::itemColumns(all)) got.push_back({c.header, c.fixed > 0 ? c.fixed : -c.flex});
    const std::vector<std::pair<QString, double>> full{{"#", 22},          {"PRODUCT / DESCRIPTION", -2.2}, {"HSN", 38},
                                                       {"QTY", 54},        {"UNIT PRICE", 54},             {"TAX", -2.4},
                                                       {"TOTAL", 54}};
    EXPECT_EQ(got, full);
    InvoiceSwitches some;
    // Keys left out of the map count as on, so listing three switches removes exactly those three
    // columns. The remaining ones keep their order and widths, and the flexible description column
    // takes up the space.
    some.on = {{"pdf_hsn", false}, {"pdf_unit_price", false}, {"pdf_tax_col", false}};
    got.clear();
    for (const auto &c : InvoicePdfGenerator::itemColumns(some)) got.push_back({c.header, c.fixed > 0 ? c.fixed : -c.flex});
    const std::vector<std::pair<QString, double>> narrow{{"#", 22}, {"PRODUCT / DESCRIPTION", -2.2}, {"QTY", 54}, {"TOTAL", 54}};
    EXPECT_EQ(got, narrow);
}

TEST(InvoiceRules, SwitchesAndThemes)
{
    // Never stored: on. "true": on. Anything else: off.
    KeyConst::saveString("pdf_hsn", "false");
    // The stored text has to be exactly "true" to switch something on; "yes" is there to show that
    // other words that sound positive turn it off.
    KeyConst::saveString("pdf_logo", "true");
    KeyConst::saveString("pdf_brand", "yes");
    const InvoiceSwitches s = InvoiceSwitches::load();
    // The count is fixed on purpose: adding or removing a switch has to be matched here.
    EXPECT_EQ(s.on.size(), 18u);
    EXPECT_FALSE(s(QStringLiteral("pdf_hsn")));
    EXPECT_TRUE(s(QStringLiteral("pdf_logo")));
    EXPECT_FALSE(s(QStringLiteral("pdf_brand")));
    EXPECT_TRUE(s(QStringLiteral("pdf_signature")));
    // Asking for a key that is not in the list answers on, the same as for a switch that has not
    // been stored.
    EXPECT_TRUE(s(QStringLiteral("not_a_switch")));

    // Names that match no theme, here "Indigo" and the empty text, still give a usable theme
    // instead of failing, so an old or mistyped setting does not stop an invoice from printing.
    EXPECT_EQ(InvoiceTheme::named("indigo").primary, QColor(0x43, 0x38, 0xCA));
    EXPECT_EQ(InvoiceTheme::named("Indigo").primary, QColor(0x0D, 0x73, 0x77)); // exact text only
    EXPECT_EQ(InvoiceTheme::named("").dark, QColor(0x09, 0x4A, 0x4D));
    EXPECT_TRUE(InvoiceTheme::named("classic").isLight);
    EXPECT_FALSE(InvoiceTheme::named("amber").isLight);
    EXPECT_EQ(InvoiceTheme::named("rose").tint, QColor(0xFF, 0xE4, 0xE6));
}

// The short name is what stands before the "@", trimmed on both sides. Item rows use the short
// form, so "GST@5" with a value of 10 prints as "GST: Rs10". A missing name gives empty text.
TEST(InvoiceRules, TaxShortNames)
{
    EXPECT_EQ(InvoicePdfGenerator::taxShortName(QStringLiteral("GST@18")), "GST");
    EXPECT_EQ(InvoicePdfGenerator::taxShortName(QStringLiteral(" CGST @ 9 ")), "CGST");
    EXPECT_EQ(InvoicePdfGenerator::taxShortName(std::nullopt), "");
}

// --- documents ---------------------------------------------------------------

TEST_F(InvoicePdf, OnePageInvoiceWithEverySection)
{
    const QByteArray pdf = InvoicePdfGenerator::generate(demoOutlet(), demoOrder(), nullptr);
    // The saved PDF and the page images are there for a person to look at; the checks below work
    // on the bytes in memory.
    pdftools::save(pdf, QStringLiteral("invoice_full.pdf"));
    pdftools::rasterize(pdf, QStringLiteral("invoice_full"));
    const pdftools::Info i = pdftools::info(pdf);
    EXPECT_EQ(i.pages, 1);
    // A4 is about 595.28 by 841.89 points, hence whole numbers with a tolerance of 1.
    EXPECT_NEAR(i.pageSize.width(), 595, 1);
    EXPECT_NEAR(i.pageSize.height(), 842, 1);
    EXPECT_TRUE(i.raw.contains("(A4)")) << i.raw.toStdString();
    EXPECT_EQ(i.title, "Invoice #INV-1042");
    EXPECT_EQ(i.author, "Demo Mart");
    EXPECT_EQ(i.subject, "Tax Invoice");
    const QString t = pdftools::squeezed(pdftools::text(pdf));
    // Each text is searched for on its own, so this proves presence and not order down the page.
    // Whole rows such as "1 Basmati Rice 1kg 1006 2 Rs100 GST: Rs10 Rs200" also prove that the
    // cells share a line and stand in column order. The search is case-sensitive, which keeps
    // "Status: Paid" in the order box apart from "Status: PAID" in the payment box.
    for (const char *expected :
         {"Demo Mart", "Demo Mart Indiranagar", "12, 80 Feet Road, Bengaluru 560034", "+91 80 4000 1234 | GSTIN: 29ABCDE1234F1Z5",
          "TAX INVOICE", "#INV-1042", "05 Mar 2026", "ORDER DETAILS", "Type: takeaway", "Status: Paid", "BILL TO",
          "Ravi Kumar", "Phone: 9876543210", "ITEMS", "# PRODUCT / DESCRIPTION HSN QTY", "1 Basmati Rice 1kg 1006 2 Rs100 GST: Rs10 Rs200",
          "Disc: -Rs15", "Packed separately", "2 Masala Tea 1 Rs40 Rs55", "\u21B3 Large cup 1 Rs15", "TAX SUMMARY",
          "GST @ 5.0% Rs12.25", "Base Value Rs245", "GST (5.0%) Rs12.25", "GRAND TOTAL Rs257.25", "AMOUNT IN WORDS",
          "TWO HUNDRED FIFTY SEVEN AND TWENTY FIVE PAISE", "PAYMENT DETAILS", "Status: PAID", "Mode: Cash", "Cash: Rs300",
          "Change: Rs42.75", "Authorized Signature", "Thank you for your business!", "Page 1 / 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(expected))) << expected << "\n" << t.toStdString();
    // The fonts are installed ones, embedded.
    const QStringList fonts = pdftools::fonts(pdf);
    EXPECT_FALSE(fonts.isEmpty());
}

TEST_F(InvoicePdf, LongInvoiceFlowsOntoASecondPage)
{
    // Only the lines are replaced. The totals stay those of the demo order and do not add up to
    // thirty lines of 10, which does not matter here because the test is about page breaks.
    SendOrderPojo o = demoOrder();
    std::vector<Order> lines;
    for (int i = 1; i <= 30; ++i)
        lines.push_back(line(QStringLiteral("Item number %1").arg(i), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("10")));
    o.order = lines;
    const QByteArray pdf = InvoicePdfGenerator::generate(demoOutlet(), o, nullptr);
    pdftools::save(pdf, QStringLiteral("invoice_two_pages.pdf"));
    const pdftools::Info i = pdftools::info(pdf);
    // The checks below read page 2, so the test stops here if the page count is wrong.
    ASSERT_EQ(i.pages, 2) << i.raw.toStdString();
    const QString p1 = pdftools::squeezed(pdftools::text(pdf, 1, 1));
    const QString p2 = pdftools::squeezed(pdftools::text(pdf, 2, 2));
    EXPECT_TRUE(p1.contains("Page 1 / 2")) << p1.toStdString();
    EXPECT_TRUE(p2.contains("Page 2 / 2")) << p2.toStdString();
    // The header is on every page; every line is on exactly one.
    EXPECT_TRUE(p1.contains("TAX INVOICE"));
    EXPECT_TRUE(p2.contains("TAX INVOICE"));
    EXPECT_TRUE(p2.contains("#INV-1042"));
    for (int n = 1; n <= 30; ++n) {
        // The space after the number keeps "Item number 1 " from also matching items 10 to 19; it
        // is found because the quantity follows the name in the row.
        const QString name = QStringLiteral("Item number %1 ").arg(n);
        // Two booleans that differ mean the item is on one page and not on the other. A line lost
        // at the break and a line repeated on both pages both fail.
        EXPECT_NE(p1.contains(name), p2.contains(name)) << n;
    }
    EXPECT_TRUE(p2.contains("GRAND TOTAL"));
}

// The words have to follow grandTotal alone: the lines, taxes and subtotal of the demo order are
// left as they were and would give another amount.
TEST_F(InvoicePdf, AmountInWordsOfTheGrandTotal)
{
    const std::pair<const char *, const char *> cases[] = {
        {"10050000", "ONE CRORE FIFTY THOUSAND ONLY"},
        {"115", "ONE HUNDRED FIFTEEN ONLY"},
        {"2050.50", "TWO THOUSAND FIFTY AND FIFTY PAISE ONLY"},
    };
    for (const auto &[total, words] : cases) {
        SendOrderPojo o = demoOrder();
        o.grandTotal = QString::fromLatin1(total);
        const QString t = textOf(o);
        EXPECT_TRUE(t.contains(QString::fromLatin1(words))) << total << "\n" << t.toStdString();
    }
}

TEST_F(InvoicePdf, AmountInWordsAtThreeDecimalsStatesTheGrandTotalInTheMinorUnit)
{
    // The number of decimals is a stored setting that generate() picks up, not an argument, so it
    // has to be saved before the PDF is made.
    KeyConst::saveString("dval", "3");
    InvoiceOutlet outlet = demoOutlet();
    outlet.currency = QStringLiteral("KWD");
    const std::pair<const char *, const char *> cases[] = {
        {"12.345", "TWELVE AND THREE HUNDRED FORTY FIVE FILS ONLY"},
        {"250.125", "TWO HUNDRED FIFTY AND ONE HUNDRED TWENTY FIVE FILS ONLY"},
    };
    for (const auto &[total, words] : cases) {
        SCOPED_TRACE(total);
        SendOrderPojo o = demoOrder();
        o.grandTotal = QString::fromLatin1(total);
        const QString t = textOf(o, outlet);
        EXPECT_TRUE(t.contains(QStringLiteral("KWD") + QString::fromLatin1(total))) << t.toStdString();
        // The words may wrap in their box.
        EXPECT_TRUE(t.simplified().contains(QString::fromLatin1(words))) << t.toStdString();
        // Finding PAISE would mean the fraction had been spelled at two decimals in the default
        // minor unit, even if the figure itself was printed correctly.
        EXPECT_FALSE(t.contains(QStringLiteral("PAISE"))) << t.toStdString();
    }
    // The setting outlives this test's PDFs, so two decimals are put back for whatever reads it
    // next.
    KeyConst::saveString("dval", "2");
}

// A line's figures wider than their column's usual width are printed whole
// on the line's row, at two and at three decimals.
TEST_F(InvoicePdf, WideLineFiguresArePrintedWhole)
{
    struct Case {
        const char *dval, *qty, *unit, *total;
    };
    // The inputs double as the expected print, so each price and total needs exactly dval decimals
    // and must not be whole. A whole amount such as 100.00 would print as "100" and miss the
    // match.
    const Case cases[] = {
        {"2", "364", "275.16", "100159.77"},
        {"3", "283", "35.517", "10051.311"},
        {"3", "1", "12345.678", "12345.678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        KeyConst::saveString("dval", c.dval);
        SendOrderPojo o = demoOrder();
        o.order = std::vector<Order>{line(QStringLiteral("Salt"), QString::fromLatin1(c.qty), QString::fromLatin1(c.unit),
                                          QString::fromLatin1(c.total))};
        o.grandTotal = QString::fromLatin1(c.total);
        const QString t = pdftools::text(InvoicePdfGenerator::generate(demoOutlet(), o, nullptr));
        // Starting from false makes a missing Salt row fail as well. The row has no tax, so after
        // squeezing, the unit price and the total stand side by side at its end. A figure broken
        // onto a second line would leave the row ending in something else.
        bool whole = false;
        for (const QString &l : t.split(QLatin1Char('\n')))
            if (l.contains(QStringLiteral("Salt")))
                whole = pdftools::squeezed(l).trimmed().endsWith(QStringLiteral("Rs") + QString::fromLatin1(c.unit) + QStringLiteral(" Rs") +
                                                                 QString::fromLatin1(c.total));
        EXPECT_TRUE(whole) << t.toStdString();
    }
    KeyConst::saveString("dval", "2");
}

TEST_F(InvoicePdf, SectionSwitches)
{
    struct Case {
        const char *name;
        std::vector<const char *> off;
        std::vector<const char *> absent;
        std::vector<const char *> present;
    };
    // Each case pairs texts that must go with texts that must stay, so a blank or half-drawn page
    // cannot pass on the "absent" list alone. The "|" stands between phone and tax number, so it
    // has to vanish when either one is switched off.
    const Case cases[] = {
        {"columns", {"pdf_hsn", "pdf_unit_price", "pdf_tax_col"}, {"HSN", "1006", "UNIT", "GST: Rs10"},
         {"# PRODUCT / DESCRIPTION QTY TOTAL", "1 Basmati Rice 1kg 2 Rs200"}},
        {"info boxes", {"pdf_order_details", "pdf_bill_to"}, {"ORDER DETAILS", "BILL TO", "Ravi Kumar"}, {"ITEMS"}},
        {"summary and words", {"pdf_tax_summary", "pdf_amount_words"}, {"TAX SUMMARY", "AMOUNT IN WORDS", "PAISE"},
         {"GRAND TOTAL Rs257.25"}},
        {"payment", {"pdf_payment"}, {"PAYMENT DETAILS", "Status: PAID"}, {"GRAND TOTAL"}},
        {"signature", {"pdf_signature"}, {"Authorized Signature"}, {"PAYMENT DETAILS"}},
        {"line notes", {"pdf_item_disc", "pdf_item_comment", "pdf_variations"}, {"Disc:", "Packed separately", "Large cup"},
         {"Masala Tea"}},
        {"header texts", {"pdf_outlet", "pdf_address", "pdf_phone"}, {"Indiranagar", "80 Feet Road", "4000 1234", "|"},
         {"GSTIN: 29ABCDE1234F1Z5"}},
        {"tax number", {"pdf_taxno"}, {"GSTIN: 29ABCDE", "|"}, {"+91 80 4000 1234"}},
    };
    for (const Case &c : cases) {
        // Stored switches carry over from one case to the next, so each case first turns every
        // known key on and then switches off its own.
        for (const QString &k : InvoiceSwitches::keys()) KeyConst::saveString(k, "true");
        for (const char *k : c.off) KeyConst::saveString(k, "false");
        const QString t = textOf(demoOrder());
        for (const char *a : c.absent) EXPECT_FALSE(t.contains(QString::fromUtf8(a))) << c.name << ": " << a;
        for (const char *p : c.present) EXPECT_TRUE(t.contains(QString::fromUtf8(p))) << c.name << ": " << p << "\n" << t.toStdString();
    }
}

TEST_F(InvoicePdf, LabelsFooterBankAndTerms)
{
    // A label stored as empty text is respected and removes the heading; it does not bring back
    // the default. The bank text has outer spaces and a line break to show that both of its lines
    // are printed.
    KeyConst::saveString("pdf_label_tax_invoice", "");
    KeyConst::saveString("pdf_label_gstin", "VAT No");
    KeyConst::saveString("pdf_bank_details", "  HDFC Bank\nA/c 0012 3456 7890  ");
    InvoiceOutlet outlet = demoOutlet();
    outlet.footer = QStringLiteral("Goods once sold are exchanged within 7 days");
    QString t = textOf(demoOrder(), outlet);
    EXPECT_FALSE(t.contains("TAX INVOICE"));
    EXPECT_TRUE(t.contains("VAT No: 29ABCDE1234F1Z5"));
    EXPECT_FALSE(t.contains("GSTIN: 29ABCDE")); // the fixed label is for the customer only
    EXPECT_TRUE(t.contains("BANK DETAILS"));
    EXPECT_TRUE(t.contains("HDFC Bank"));
    EXPECT_TRUE(t.contains("A/c 0012 3456 7890"));
    EXPECT_FALSE(t.contains("TERMS & CONDITIONS"));
    EXPECT_TRUE(t.contains("Goods once sold are exchanged within 7 days"));
    EXPECT_FALSE(t.contains("Thank you for your business!"));

    // The settings saved above are still in force, so this second PDF has bank details and terms
    // together, while the first showed that the terms box stays out when no terms are stored.
    KeyConst::saveString("pdf_terms", "No returns on sale items");
    t = textOf(demoOrder(), outlet);
    EXPECT_TRUE(t.contains("BANK DETAILS"));
    EXPECT_TRUE(t.contains("TERMS & CONDITIONS"));
    EXPECT_TRUE(t.contains("No returns on sale items"));
}

TEST_F(InvoicePdf, TotalsRows)
{
    SendOrderPojo o = demoOrder();
    // The JSON fields each use their own amount key, and the values switch between numbers and
    // text to cover both. Extra charges are summed over the array: 10 + 5.5 prints as Rs15.50.
    o.discount = QStringLiteral(R"({"discount_amount":"50"})");
    o.extraCharges = QStringLiteral(R"([{"charges_value":10},{"charges_value":"5.5"}])");
    o.roundingJson = QStringLiteral(R"({"cash_rounding":"-0.4"})");
    o.deliveryCharge = QStringLiteral("30");
    o.packagingCharge = QStringLiteral("0");
    o.tip = QStringLiteral(R"({"tip_amount":"20"})");
    o.redeemPoints = QStringLiteral(R"({"redeem_amount":"5"})");
    QString t = textOf(o);
    // The minus sign has two places: deductions print it before the currency, as in "-Rs50", while
    // rounding is a signed amount and prints it after, as in "Rs-0.40".
    for (const char *row : {"Discount -Rs50", "Extra Charges Rs15.50", "Rounding Rs-0.40", "Delivery Charges Rs30", "Tip Rs20",
                            "Redeem Points -Rs5"})
        EXPECT_TRUE(t.contains(QString::fromLatin1(row))) << row << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Packaging Charges"));
    // A rounding of zero gives no row, just like the packaging charge of "0" above.
    o.roundingJson = QStringLiteral(R"({"cash_rounding":"0"})");
    t = textOf(o);
    EXPECT_FALSE(t.contains("Rounding"));
}

TEST_F(InvoicePdf, OutletDecimals)
{
    KeyConst::saveString("dval", "3");
    const QString t = textOf(demoOrder());
    EXPECT_TRUE(t.contains("GRAND TOTAL Rs257.250")) << t.toStdString();
    // The line break is part of the match: without it, "Rs245.000" would pass too.
    EXPECT_TRUE(t.contains("Base Value Rs245\n")); // whole amounts keep no decimals
}

TEST_F(InvoicePdf, QuantitiesOfWeighedLinesAndUnitPrices)
{
    SendOrderPojo o = demoOrder();
    // A weight above zero takes the place of the quantity, so this row shows "0.5 kg" and not 1.
    // The price column still shows the price per unit, Rs40, next to the line total of 20.
    Order tomato = line(QStringLiteral("Tomato"), QStringLiteral("1"), QStringLiteral("40"), QStringLiteral("20"));
    tomato.weight = QStringLiteral("0.5");
    tomato.unitSortNm = QStringLiteral("kg");
    // This line has no name, quantity or unit price, so each of them has to come from another
    // field; the total of 45 is expected in both money columns.
    Order onion;
    onion.unitSortNm = QStringLiteral("Onion");
    onion.weight = QStringLiteral("1.5");
    onion.unitNm = QStringLiteral("Kilogram");
    onion.price = QStringLiteral("45");
    Order bread = line(QStringLiteral("Bread"), QStringLiteral("3"), QStringLiteral("30"), QStringLiteral("90"));
    bread.weight = QStringLiteral("0");
    bread.pricePerDish.reset();
    o.order = std::vector<Order>{tomato, onion, bread};
    const QString t = textOf(o);
    EXPECT_TRUE(t.contains("1 Tomato 0.5 kg Rs40")) << t.toStdString();
    // No item name: the short unit name is the name, and the unit is the long
    // one (wrapped in the narrow quantity column).
    EXPECT_TRUE(t.contains("2 Onion 1.5 Rs45 Rs45")) << t.toStdString();
    EXPECT_TRUE(t.contains("Kilogram")) << t.toStdString();
    // Weight 0 shows the quantity; without a unit price the total stands in.
    EXPECT_TRUE(t.contains("3 Bread 3 Rs90 Rs90")) << t.toStdString();
}

TEST_F(InvoicePdf, PaymentDetails)
{
    struct Case {
        const char *name;
        std::function<void(SendOrderPojo &)> set;
        std::vector<const char *> present;
        std::vector<const char *> absent;
    };
    // One amount is a number and the other is text, and both count: 300 + 200 = 500 paid. Only the
    // first has a date, which shows that a part without one still gets its row.
    const auto parts = [](SendOrderPojo &o) {
        o.partPaymentFlag = "yes";
        o.partPaymentAmt = R"([{"payment_mode_text":"Cash","amount":300,"paid_at":"2026-03-05 10:15:00"},
                              {"payment_mode_text":"Card","amount":"200"}])";
    };
    // This strips the payment fields that the demo order fills in, so a case built on it shows the
    // section only because of what it adds itself.
    const auto bare = [](SendOrderPojo &o) {
        o.paymentStatus.reset();
        o.payMode.reset();
        o.payModeTxt.reset();
        o.cash = "0";
        o.returnCash.reset();
    };
    // Against a total of 1000 the parts leave 500 pending, while against 500.005 the leftover of
    // 0.005 is too small to be listed. The lambdas refer to the two helpers above, which therefore
    // have to be declared before this table and in the same scope.
    const Case cases[] = {
        {"part payments with a pending amount",
         [&](SendOrderPojo &o) {
             parts(o);
             o.grandTotal = "1000";
         },
         {"PARTIAL PAYMENTS", "# PAYMENT MODE DATE PAID", "1st Cash 05 Mar 2026 Rs300", "2nd Card Rs200", "Total Paid Rs500",
          "Pending Rs500"},
         {}},
        {"nothing pending",
         [&](SendOrderPojo &o) {
             parts(o);
             o.grandTotal = "500.005";
         },
         {"Total Paid Rs500"},
         {"Pending"}},
        {"unreadable part payments",
         [&](SendOrderPojo &o) {
             bare(o);
             o.partPaymentFlag = "yes";
             o.partPaymentAmt = "oops";
         },
         {"PAYMENT DETAILS"},
         {"PARTIAL PAYMENTS"}},
        {"split",
         [&](SendOrderPojo &o) {
             // The two parts name their mode in different fields, one through the type of a
             // PaymentMode and the other as plain text, and both have to reach the table. Their
             // amounts add up to the demo total: 157.25 + 100 = 257.25.
             SplitPojo a, b;
             PaymentMode m;
             m.type = "UPI";
             a.paymentModeText = m;
             a.splitAmount = "157.25";
             b.paymentMode = "Cash";
             b.splitAmount = "100";
             o.isSplit = "yes";
             o.splitData = std::vector<SplitPojo>{a, b};
         },
         {"Mode Amount", "UPI Rs157.25", "Cash Rs100"},
         {}},
        {"nothing to show", bare, {"GRAND TOTAL"}, {"PAYMENT DETAILS"}},
        {"split flag without parts",
         [&](SendOrderPojo &o) {
             bare(o);
             o.isSplit = "yes";
             o.splitData = std::vector<SplitPojo>{};
         },
         {},
         {"PAYMENT DETAILS"}},
        {"transaction id object",
         [](SendOrderPojo &o) { o.txnId = R"({"txnId":"null","bankTxnId":" HDFC778 "})"; },
         {"Txn ID: HDFC778"},
         {}},
        {"status other than paid", [](SendOrderPojo &o) { o.paymentStatus = "partial"; }, {"Status: PARTIAL"}, {}},
    };
    for (const Case &c : cases) {
        // A fresh order for each case keeps one case's changes out of the next.
        SendOrderPojo o = demoOrder();
        c.set(o);
        const QString t = textOf(o);
        for (const char *p : c.present) EXPECT_TRUE(t.contains(QString::fromUtf8(p))) << c.name << ": " << p << "\n" << t.toStdString();
        for (const char *a : c.absent) EXPECT_FALSE(t.contains(QString::fromUtf8(a))) << c.name << ": " << a;
    }
}

TEST_F(InvoicePdf, OrderDetailsAndBillTo)
{
    SendOrderPojo o = demoOrder();
    o.sitting = QStringLiteral("Counter 2");
    // Zero guests counts as not given, so no "Covers" row is expected.
    o.noOfPeople = QStringLiteral("0");
    o.salesmanName = QStringLiteral("Asha");
    o.deliveryPickTime = QStringLiteral("2026-03-06T17:30:00");
    // The comment is expected twice, once as "Note" and once as "Remark".
    o.orderComment = QStringLiteral("Ring twice");
    // This number differs from the outlet's own, so finding "GSTIN: 29XYZ" proves the customer's
    // row and not the one in the header.
    o.custTaxId = QStringLiteral("29XYZ");
    o.driverName = QStringLiteral("Imran");
    const QString t = textOf(o);
    for (const char *p : {"Table: Counter 2", "Staff: Asha", "Delivery 06 Mar 2026 05:30 PM", "Note: Ring twice",
                          "Remark: Ring twice", "GSTIN: 29XYZ", "Rider: Imran"})
        EXPECT_TRUE(t.contains(QString::fromLatin1(p))) << p << "\n" << t.toStdString();
    EXPECT_FALSE(t.contains("Covers"));
}

TEST_F(InvoicePdf, LogoAndThemes)
{
    // The logo is drawn in memory, so the test needs no image file. The outlet takes encoded image
    // bytes, here PNG, and not a QImage.
    QImage logo(120, 60, QImage::Format_RGB32);
    logo.fill(QColor(0xE5, 0x87, 0x02));
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    logo.save(&buf, "PNG");
    InvoiceOutlet outlet = demoOutlet();
    outlet.logo = png;
    for (const char *theme : {"classic", "indigo"}) {
        KeyConst::saveString("pdf_theme", theme);
        const QByteArray pdf = InvoicePdfGenerator::generate(outlet, demoOrder(), nullptr);
        pdftools::rasterize(pdf, QStringLiteral("invoice_theme_%1").arg(QString::fromLatin1(theme)));
        QProcess images;
        const QString path = pdftools::save(pdf, QStringLiteral("invoice_theme_%1.pdf").arg(QString::fromLatin1(theme)));
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path});
        // This also fails when pdfimages cannot be started, so a missing tool stops the test here
        // and is not mistaken for a PDF without images.
        ASSERT_TRUE(images.waitForFinished(30000));
        const QString list = QString::fromUtf8(images.readAllStandardOutput());
        EXPECT_GE(list.split('\n', Qt::SkipEmptyParts).size(), 3) << list.toStdString(); // two heading lines and the logo
        EXPECT_TRUE(pdftools::text(pdf).contains("GRAND TOTAL"));
    }
}

} // namespace
