// The stored record of a whole sale through buildjson, compared in full with
// a reviewed golden file: member order and every member count, since the
// outbox uploads this text as it is.

#include "database/db_order.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "flows/sale_router.h"
#include "model/order_records.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Both coroutines finish without waiting on a device. printReceipt answers true for whatever order
// it gets, so the sale carries on as if the receipt had come out.
class NoPrinter final : public SalePrinter {
public:
    QCoro::Task<bool> printReceipt(std::shared_ptr<SendOrderPojo>, bool) override { co_return true; }
    QCoro::Task<void> printLabels(std::shared_ptr<SendOrderPojo>, std::vector<DishOrderPojo>, bool) override
    {
        co_return;
    }
};

// Builds one of the taxes attached to a dish. taxAmount is fixed at "1" while the rate goes into
// value; fromLatin1 means the arguments must stay within Latin-1.
TaxData taxEntry(const char *id, const char *name, const char *rate)
{
    TaxData t;
    t.id = QString::fromLatin1(id);
    t.text = QString::fromLatin1(name);
    t.value = QString::fromLatin1(rate);
    t.taxAmount = QStringLiteral("1");
    return t;
}

// Builds a tax row for the whole bill, as opposed to the per-dish entries of taxEntry. The amount
// is passed in rather than worked out from the rate, so a changed rate needs a new amount from the
// caller.
TaxInvoicePojo taxRow(const char *id, const char *name, const char *rate, const char *value)
{
    TaxInvoicePojo t;
    t.taxId = QString::fromLatin1(id);
    t.taxName = QString::fromLatin1(name);
    t.taxPer = QString::fromLatin1(rate);
    t.taxValue = QString::fromLatin1(value);
    return t;
}

// Two lines at 5 % GST inside the price (105 and 2 x 52.50), a 10 % bill
// discount, cash 200 for 189.00 after rounding, a 2 % card-style charge on
// the cash mode and a loyalty redemption.
QCoro::Task<BillResult> priced(std::vector<DishOrderPojo> lines, double)
{
    // The content of the lines is ignored and just their number counts, so tea and bun get the
    // same figures. They fit together: base 100 less discount 10 is taxable 90, two taxes of 2.5 %
    // on 90 are 2.25 each, and 90 + 4.50 gives d1 94.50. Without the discount, 100 + 5 gives d2
    // 105.
    BillResult b;
    for (size_t i = 0; i < lines.size(); ++i) {
        BillLineResult r;
        r.base = 100;
        r.billDiscount = 10;
        r.taxable = 90;
        r.d2 = 105;
        r.d1 = 94.5;
        LineTaxAmount c;
        c.amount = 2.25;
        // Pushed twice because both dishes carry two taxes of the same rate, CGST and SGST.
        r.lineTaxes.push_back(c);
        r.lineTaxes.push_back(c);
        b.lines.push_back(r);
    }
    co_return b;
}

// Prepares the process-wide state that the sale reads besides its request: clock, stored keys,
// dialog openers and the dish list. TearDown puts back the openers and the clock and empties the
// list; the stored keys stay.
class GoldenRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Guarded because the localizations outlive a single test and may already have been set up
        // in this process.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        Clock::install(&clock);
        KeyConst::saveString("rest_id", QStringLiteral("204"));
        KeyConst::saveString("waiterid", QStringLiteral("17"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("ABC123"));
        KeyConst::saveString("brand_id", QStringLiteral("5"));
        KeyConst::saveString("terminal_id", QStringLiteral("9"));
        KeyConst::saveString("terminal_outlet_id", QStringLiteral("31"));
        KeyConst::saveString("terminal_code", QStringLiteral("T2"));
        KeyConst::saveVal("allow_dt", true);
        // Replaces the success dialog with a coroutine that returns at once, so the sale does not
        // wait for someone to close a window.
        saledialogs::openers().orderSuccess = [](QWidget *, saledialogs::OrderSuccessArgs) -> QCoro::Task<void> {
            co_return;
        };
        OfferHelper::offerItemList.clear();
        AppConst::dishorederlist.clear();
        DishOrderPojo tea;
        tea.dishid = QStringLiteral("11");
        tea.dishname = QStringLiteral("Masala tea");
        tea.qty = QStringLiteral("1");
        tea.priceperdish = QStringLiteral("105");
        tea.perWt = QStringLiteral("100");
        tea.cusineid = QStringLiteral("3");
        tea.hsnNo = QStringLiteral("0902");
        tea.taxdata = makeList(std::vector<TaxData>{taxEntry("1", "CGST", "2.5"), taxEntry("2", "SGST", "2.5")});
        // A copy of tea, so cusineid "3" and both taxes carry over. A field added to tea above
        // this line also reaches bun unless it is set again below.
        DishOrderPojo bun = tea;
        bun.dishid = QStringLiteral("12");
        bun.dishname = QStringLiteral("Bun");
        bun.qty = QStringLiteral("2");
        bun.priceperdish = QStringLiteral("52.50");
        bun.perWt = QStringLiteral("50");
        bun.hsnNo = QStringLiteral("1905");
        // 60 less the price of 52.50 is the saving of 7.50 for one piece. Tea sets neither field,
        // so the golden record covers a line with them and a line without.
        bun.mrp = QStringLiteral("60");
        bun.savingAmt = QStringLiteral("7.50");
        // The request built in the test sets no dishes; they are handed over through this shared
        // list, tea first.
        AppConst::dishorederlist = {tea, bun};
    }
    void TearDown() override
    {
        saledialogs::openers() = saledialogs::Openers();
        AppConst::dishorederlist.clear();
        // The installed pointer refers to a member of this fixture, so it has to go before the
        // fixture is destroyed.
        Clock::install(nullptr);
    }

    ManualClock clock{QDateTime(QDate(2026, 12, 14), QTime(12, 30, 0))};
    RecordingFeedback feedback;
};

// The amounts in the request are worked out by hand to agree with each other and with priced. A
// change to one of them usually means changing the others and the golden file too.
TEST_F(GoldenRecord, CashTakeAwayWithTaxDiscountRoundingChargeAndLoyalty)
{
    SaleRequest r;
    OrderBuildInput &in = r.build;
    in.userId = QStringLiteral("17");
    in.userName = QStringLiteral("Asha");
    in.restId = QStringLiteral("204");
    in.restUniqueId = QStringLiteral("ABC123");
    in.token = QStringLiteral("1758");
    in.displayToken = QStringLiteral("0003");
    in.orderNo = QStringLiteral("drawn-at-opening");
    in.action = QStringLiteral("takeaway");
    in.orderType = QStringLiteral("Take Away");
    in.orderTypeNames = {{QStringLiteral("Take Away"), QStringLiteral("Take Away")}};
    in.isTakeAwayType = true;
    in.orderTime = clock.now();
    in.allowDt = true;
    PaymentMode cash;
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    cash.perCharge = QStringLiteral("2");
    in.selMode = cash;
    in.cashText = QStringLiteral("200");
    // 200 in cash less the 189 due.
    in.changeAmt = 11;
    // Two lines of 105 make 210; 10 % of that is 21, leaving 189, which equals the two d1 amounts
    // of 94.50 from priced.
    in.subTotal = 210;
    in.discountPercent = 10;
    in.discountTotal = 21;
    in.disAmt = 21;
    // 2 % of 189, matching the perCharge of the cash mode.
    in.ptCharge = 3.78;
    in.roundiff = -0.28; // 189.28 rounded down to 189.00
    in.grandTotal = 189;
    in.paymentWiseCharges = QStringLiteral("enable");
    in.isRoundFmt = true;
    in.roundingId = QStringLiteral("4");
    in.roundingInterval = QStringLiteral("1");
    in.taxRows = {taxRow("1", "CGST", "2.5", "4.73"), taxRow("2", "SGST", "2.5", "4.73")};
    in.customer.name = QStringLiteral("Ravi");
    in.customer.phoneNo = QStringLiteral("9800000001");
    in.advLoyaltyCust = Json::parse(R"({"discount_value":"15"})");
    redemption::PartnerMaps adv;
    // Points into the request itself, so advLoyaltyCust must be filled first, and adv must not be
    // used once r has been moved away below.
    adv.advLoyalty = &in.advLoyaltyCust;
    in.redemption = redemption::ofPartner(adv, 15, [](double v) { return Money(2).fmt(v); });
    in.activePriceTag = QStringLiteral("price");
    r.price = priced;
    r.printer = std::make_shared<NoPrinter>();
    r.estimateMode = false;

    // run drives the coroutine to its result. r is moved from here and must not be read
    // afterwards.
    const SaleResult res = testenv::run(SaleRouter::buildjson(std::move(r)));
    ASSERT_EQ(res.outcome, RouteOutcome::Added);
    const auto rows = DBOrder::getOrders(1);
    // Fatal, because the next line indexes rows[0]. A row without stored text is parsed as an
    // empty object and then shows up as a mismatch with the golden file.
    ASSERT_EQ(rows.size(), 1u);
    const Json actual = Json::parse(rows[0].orderdata.value_or("{}").toStdString());

    QFile golden(QStringLiteral(VELNA_SOURCE_DIR "/tests/checkout/golden/cash_takeaway_record.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << "missing golden file";
    const Json expected = Json::parse(golden.readAll().toStdString());
    // On a mismatch the actual record is written out for comparison with the golden file. Failing
    // to open that file changes nothing, since the check below decides the result.
    if (actual != expected) {
        QFile out(QDir(testenv::outputDir()).filePath(QStringLiteral("cash_takeaway_record.actual.json")));
        if (out.open(QIODevice::WriteOnly)) out.write(QByteArray::fromStdString(actual.dump(2)));
    }
    // Comparing indented text puts members on separate lines, so a failure points at the ones that
    // differ.
    EXPECT_EQ(actual.dump(2), expected.dump(2));
}

} // namespace
