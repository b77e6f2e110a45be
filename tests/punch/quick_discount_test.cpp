#include "punch_fixture.h"

#include "ui/placeorder/quick_discount_dialog.h"
#include "billing/bill_adapter.h"
#include "flows/quick_discount_helper.h"
#include "model/record_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace punchfix;

namespace {

DishOrderPojo line(const char *id, const char *qty, const char *price, const char *pWt = nullptr)
{
    DishOrderPojo l;
    l.dishid = QString::fromLatin1(id);
    l.dishname = QStringLiteral("Item ") + QString::fromLatin1(id);
    l.qty = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    l.pWt = QString::fromLatin1(pWt ? pWt : price);
    l.isnew = true;
    return l;
}

QVariantMap result(const char *mode, double value = 0)
{
    QVariantMap m;
    m.insert(QStringLiteral("mode"), QString::fromLatin1(mode));
    if (value > 0) m.insert(QStringLiteral("value"), value);
    return m;
}

struct LineDisc {
    QString discount, percent, total;
};

std::vector<LineDisc> discounts()
{
    std::vector<LineDisc> out;
    for (const DishOrderPojo &l : AppConst::dishorederlist)
        out.push_back({field(l.discount), field(l.discountPer), field(l.totDiscount)});
    return out;
}

// A fresh cart of `cart`, then the bill discount `r` given on it.
void billDiscountOn(FakeBilling &billing, const std::vector<DishOrderPojo> &cart, const QVariantMap &r)
{
    resetCart();
    for (const DishOrderPojo &l : cart) OfferHelper::appendCartLine(l, field(l.dishid).toLongLong());
    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, r));
}

} // namespace

TEST_F(PunchTest, BillDiscountTable)
{
    struct Case {
        const char *name;
        std::vector<DishOrderPojo> cart;
        QVariantMap result;
        bool withoutTax;
        std::vector<LineDisc> expected;
        bool flag;
    };
    DishOrderPojo punched = line("3", "1", "100.0");
    punched.discount = QStringLiteral("5");
    punched.totDiscount = QStringLiteral("5.00");
    DishOrderPojo stored = line("4", "2", "80.0");
    stored.isnew = false; // the price is the line total
    const std::vector<Case> cases = {
        {"percent over two lines", {line("1", "2", "40.0"), line("2", "1", "10.0")}, result("per", 12.5), false,
         {{"5.0", "", "10.00"}, {"1.25", "", "1.25"}}, true},
        {"amount spread over the line values", {line("1", "2", "50.0"), line("2", "1", "100.0")}, result("amt", 50), false,
         {{"12.5", "", "25.00"}, {"25.0", "", "25.00"}}, true},
        {"amount on one line of 3 x 100", {line("1", "3", "100.0")}, result("amt", 10), false,
         {{rec::numberText(10.0 / 3), "", "10.00"}}, true},
        {"a stored line counts its total", {line("1", "1", "20.0"), stored}, result("amt", 10), false,
         {{"2.0", "", "2.00"}, {"4.0", "", "8.00"}}, true},
        {"on top of the item's own discount", {punched, line("2", "1", "100.0")}, result("amt", 20), false,
         {{"15.0", "", "15.00"}, {"10.0", "", "10.00"}}, true},
        {"an item that takes no discount is left out", {line("1", "1", "100.0"), line("5", "1", "100.0")},
         result("per", 10), false, {{"10.0", "", "10.00"}, {"<none>", "<none>", "<none>"}}, true},
        {"clear keeps the item's own discount", {punched, line("2", "1", "10.0")}, result("clear"), false,
         {{"5", "<none>", "5.00"}, {"<none>", "<none>", "<none>"}}, false},
        {"without tax: the amount whole on the prices without tax", {line("1", "1", "110.0", "100.0")}, result("amt", 11),
         true, {{"11.0", "", "11.00"}}, true},
    };
    store(Json::array({item(1, "One", {{"discountable_item", "true"}}), item(2, "Two", {{"discountable_item", "true"}}),
                       item(3, "Three", {{"discountable_item", "true"}}), item(4, "Four", {{"discountable_item", "true"}}),
                       item(5, "Five", {{"discountable_item", "false"}})}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), c.withoutTax);
        for (const DishOrderPojo &l : c.cart) OfferHelper::appendCartLine(l, field(l.dishid).toLongLong());
        DishOrderPojo free = line("9", "1", "30.00");
        free.totDiscount = QStringLiteral("30.00");
        OfferHelper::appendOfferLine(free, QStringLiteral("1_1"));
        testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, c.result));
        const std::vector<LineDisc> got = discounts();
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].discount, c.expected[i].discount) << i;
            EXPECT_EQ(got[i].percent, c.expected[i].percent) << i;
            EXPECT_EQ(got[i].total, c.expected[i].total) << i;
        }
        EXPECT_EQ(PlaceOrderGlobals::billQuickDiscount, c.flag);
        EXPECT_EQ(field(OfferHelper::offerItemList[0].totDiscount), "30.00"); // free lines untouched
    }

    // An amount over lines worth nothing changes nothing.
    resetCart();
    OfferHelper::appendCartLine(line("1", "1", "0"), 1);
    testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, result("amt", 5)));
    EXPECT_EQ(field(AppConst::dishorederlist[0].discountPer), "<none>");
}

TEST_F(PunchTest, LineDiscountTable)
{
    struct Case {
        const char *name;
        DishOrderPojo line;
        QVariantMap result;
        LineDisc expected;
    };
    DishOrderPojo dear = line("1", "3", "20.0");
    const std::vector<Case> cases = {
        {"amount is kept per unit", line("1", "3", "50.0"), result("amt", 30), {"10.0", "", "30.00"}},
        {"amount capped at the line value", dear, result("amt", 90), {"30.0", "", "60.00"}},
        {"percent", line("1", "2", "50.0"), result("per", 10), {"", "10.0", "10.00"}},
        {"percent above 100 stops at the line value", line("1", "2", "50.0"), result("per", 150), {"", "150.0", "100.00"}},
        {"clear", line("1", "2", "50.0"), result("clear"), {"", "", "0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        resetCart();
        PlaceOrderGlobals::billQuickDiscount = true;
        OfferHelper::appendCartLine(c.line, 1);
        testenv::run(QuickDiscountHelper::applyToItem(&billing.screen, 0, c.result));
        const LineDisc got = discounts().at(0);
        EXPECT_EQ(got.discount, c.expected.discount);
        EXPECT_EQ(got.percent, c.expected.percent);
        EXPECT_EQ(got.total, c.expected.total);
        EXPECT_FALSE(PlaceOrderGlobals::billQuickDiscount);
    }
    // Outside the cart: nothing, not even the flag.
    PlaceOrderGlobals::billQuickDiscount = true;
    testenv::run(QuickDiscountHelper::applyToItem(&billing.screen, 5, result("per", 10)));
    EXPECT_TRUE(PlaceOrderGlobals::billQuickDiscount);
}

TEST_F(PunchTest, QuickDiscountDialogResults)
{
    KeyConst::saveString(QStringLiteral("currency"), QStringLiteral("Rs"));
    struct Case {
        const char *name;
        bool showClear;
        std::function<void(QuickDiscountDialog *)> act;
        DialogResult expected;
    };
    const std::vector<Case> cases = {
        {"typed percent and Enter", false,
         [](QuickDiscountDialog *d) {
             QTest::keyClicks(d->field(), QStringLiteral("12.5"));
             QTest::keyClick(d->field(), Qt::Key_Return);
         },
         QVariant(result("per", 12.5))},
        {"letters are not taken", false,
         [](QuickDiscountDialog *d) {
             QTest::keyClicks(d->field(), QStringLiteral("a7b"));
             d->findChild<QPushButton *>(QStringLiteral("apply"))->click();
         },
         QVariant(result("per", 7))},
        {"chip in amount mode submits at once", false,
         [](QuickDiscountDialog *d) {
             d->findChild<QPushButton *>(QStringLiteral("amountMode"))->click();
             QPushButton *chip = d->findChild<QPushButton *>(QStringLiteral("chip_50"));
             ASSERT_NE(chip, nullptr);
             EXPECT_EQ(chip->text(), "Rs 50");
             chip->click();
         },
         QVariant(result("amt", 50))},
        {"empty field gives nothing", false,
         [](QuickDiscountDialog *d) { d->findChild<QPushButton *>(QStringLiteral("apply"))->click(); }, std::nullopt},
        {"zero gives nothing", false,
         [](QuickDiscountDialog *d) {
             QTest::keyClicks(d->field(), QStringLiteral("0"));
             d->submit();
         },
         std::nullopt},
        {"cancel", false, [](QuickDiscountDialog *d) { d->findChild<QPushButton *>(QStringLiteral("cancel"))->click(); },
         std::nullopt},
        {"clear", true, [](QuickDiscountDialog *d) { d->findChild<QPushButton *>(QStringLiteral("clear"))->click(); },
         QVariant(result("clear"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<DialogResult> got;
        auto opening = [&]() -> QCoro::Task<void> {
            got = co_await QuickDiscountDialog::open(&billing.screen, QStringLiteral("Bill discount"), c.showClear);
        };
        auto running = opening();
        DialogHost *host = DialogHost::topmost(&billing.screen);
        ASSERT_NE(host, nullptr);
        auto *d = qobject_cast<QuickDiscountDialog *>(host->content());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChild<QPushButton *>(QStringLiteral("clear")) != nullptr, c.showClear);
        c.act(d);
        ASSERT_TRUE(testenv::waitUntil([&] { return got.has_value(); }));
        EXPECT_EQ(*got, c.expected);
    }
}

TEST_F(PunchTest, QuickDiscountDialogLabelsFollowTheKind)
{
    KeyConst::saveString(QStringLiteral("currency"), QString());
    QuickDiscountDialog d(QStringLiteral("Discount — Tea"), false);
    auto *amount = d.findChild<QPushButton *>(QStringLiteral("amountMode"));
    EXPECT_EQ(amount->text(), "Amount");
    EXPECT_NE(d.findChild<QPushButton *>(QStringLiteral("chip_25")), nullptr);
    QTest::keyClicks(d.field(), QStringLiteral("5"));
    amount->click();
    EXPECT_EQ(d.kind(), QuickDiscountDialog::Kind::Amount);
    EXPECT_EQ(d.field()->text(), "5"); // the field keeps its text
    EXPECT_EQ(d.findChild<QPushButton *>(QStringLiteral("chip_25")), nullptr);
    EXPECT_NE(d.findChild<QPushButton *>(QStringLiteral("chip_500")), nullptr);
    d.resize(480, 300);
    d.grab().save(testenv::outputDir() + QStringLiteral("/quick_discount_dialog.png"));
}

// The outlet's currency in the labels as the outlet writes it, without the
// space the amounts are written with after it.
TEST_F(PunchTest, QuickDiscountDialogNamesTheCurrencyWithoutAStraySpace)
{
    KeyConst::saveString(QStringLiteral("currency"), QStringLiteral("INR"));
    QuickDiscountDialog d(QStringLiteral("Bill discount"), false);
    auto *amount = d.findChild<QPushButton *>(QStringLiteral("amountMode"));
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->text(), "Amount (INR)");
    amount->click();
    EXPECT_EQ(d.findChild<QLabel *>(QStringLiteral("fieldLabel"))->text(), "Discount amount (INR)");
    EXPECT_EQ(d.findChild<QPushButton *>(QStringLiteral("chip_50"))->text(), "INR 50");
}

// A bill discount stays what it was on every unit when + adds more: the
// line keeps its share per unit unrounded, so a share rounded for one unit
// is not multiplied by the new quantity.
TEST_F(PunchTest, BillDiscountGrowsExactlyWithPlus)
{
    struct Case {
        const char *name;
        std::vector<DishOrderPojo> cart;
        QVariantMap result;
        int presses; // + on the first line
        QString expected; // its totDiscount after them
    };
    DishOrderPojo own = line("1", "1", "120.66");
    own.discountPer = QStringLiteral("10");
    own.totDiscount = QStringLiteral("12.07");
    const std::vector<Case> cases = {
        // 16 % of 120.66 is 19.3056; four units 77.2224, not 4 x 19.31.
        {"percent on one unit, three more", {line("1", "1", "120.66")}, result("per", 16), 3, "77.22"},
        // 10 % own (4 x 12.066, 48.26) and 16 % of the bill (4 x 19.3056, 77.22).
        {"the line's own percent goes along", {own}, result("per", 16), 3, "125.48"},
        // A third of 10 per unit is 3.333; ten units 33.33, not 10 x 3.33.
        {"an amount shared by value", {line("1", "1", "33.33"), line("2", "1", "66.67")}, result("amt", 10), 9, "33.33"},
    };
    store(Json::array({item(1, "One", {{"discountable_item", "true"}}), item(2, "Two", {{"discountable_item", "true"}})}));
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        billDiscountOn(billing, c.cart, c.result);
        ItemPunchHelper h;
        for (int i = 0; i < c.presses; ++i) testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
        ASSERT_EQ(field(AppConst::dishorederlist[0].qty), QString::number(1 + c.presses));
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount), c.expected);
    }
}

// The bill discount typed is what the lines take, to the unit, when it is
// given and after +: a line's own discount and its share of the bill are
// each whole units, so their fractions cannot add up to one unit more.
TEST_F(PunchTest, BillDiscountSharesAddUpToWhatWasTyped)
{
    struct Case {
        const char *name;
        std::vector<DishOrderPojo> cart;
        QVariantMap result;
        std::vector<QString> given; // each line's totDiscount once the bill discount is given
        int presses;                // then + on the first line
        QString grown;              // its totDiscount after them
    };
    // 10 % of 120.66 is 12.066, kept as 12.07; 16 % of the bill is 19.31.
    DishOrderPojo percent = line("1", "1", "120.66");
    percent.discountPer = QStringLiteral("10");
    percent.totDiscount = QStringLiteral("12.07");
    // 5 % of 10.08 is 0.504, kept as 0.50; 1.00 off 20.08 gives it 0.50 (0.502).
    DishOrderPojo small = line("1", "1", "10.08");
    small.discountPer = QStringLiteral("5");
    small.totDiscount = QStringLiteral("0.50");
    // 1.00 given on three units, then +: a third per unit, 1.33 on four;
    // 7 % of 40.04 is 2.80 (2.8028).
    DishOrderPojo amount = line("1", "4", "10.01");
    amount.discount = rec::numberText(1.0 / 3);
    amount.totDiscount = QStringLiteral("1.33");
    const std::vector<Case> cases = {
        // Four units: 48.26 own (4 x 12.066) and 77.22 (16 % of 482.64), as if given at four.
        {"own percent, percent of the bill", {percent}, result("per", 16), {"31.38"}, 3, "125.48"},
        {"own percent, an amount over two lines", {small, line("2", "1", "10.00")}, result("amt", 1),
         {"1.00", "0.50"}, 1, "2.01"},
        // Five units: 1.67 own and 3.50 (5 x 0.7007).
        {"own amount per unit, percent of the bill", {amount}, result("per", 7), {"4.13"}, 1, "5.17"},
    };
    store(Json::array({item(1, "One", {{"discountable_item", "true"}}), item(2, "Two", {{"discountable_item", "true"}})}));
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        billDiscountOn(billing, c.cart, c.result);
        const std::vector<LineDisc> got = discounts();
        ASSERT_EQ(got.size(), c.given.size());
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].total, c.given[i]) << i;
        ItemPunchHelper h;
        for (int i = 0; i < c.presses; ++i) testenv::run(h.incQty(AppConst::dishorederlist[0], 0, &billing.screen));
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount), c.grown);
    }
}

// The rule turned over with a bill discount on the cart carries the bill's
// share over with the line's discount, so the same bill discount given
// again under the new rule takes off what it took before, not less or more.
TEST_F(PunchTest, ABillDiscountGivenAgainAfterTheRuleTurnedIsWhatItWas)
{
    struct Case {
        const char *name;
        bool from;
        const char *given;  // the shirt's totDiscount at 10 % under `from`
        const char *carried; // and once carried over to the other rule
    };
    // A shirt of 118 with 18 % in the price, 100 without it.
    DishOrderPojo shirt = line("1", "1", "118.0", "100.0");
    TaxData gst;
    gst.id = QStringLiteral("1");
    gst.text = QStringLiteral("GST");
    gst.value = QStringLiteral("18");
    gst.taxAmount = QStringLiteral("1"); // in the price
    shirt.taxdata = makeList<TaxData>({gst});
    const Case cases[] = {
        {"before tax, then with tax", true, "10.00", "11.80"},
        {"with tax, then before tax", false, "11.80", "10.00"},
    };
    store(Json::array({item(1, "Shirt", {{"discountable_item", "true"}})}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), c.from);
        billDiscountOn(billing, {shirt}, result("per", 10));
        ASSERT_EQ(field(AppConst::dishorederlist[0].totDiscount), c.given);
        // The billing screen carries the cart over when the rule turns.
        KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), !c.from);
        for (DishOrderPojo &l : AppConst::dishorederlist) BillAdapter::rebaseDiscount(l, c.from, !c.from, Money(2));
        ASSERT_EQ(field(AppConst::dishorederlist[0].totDiscount), c.carried);
        // 10 % of the bill again: the same 10 % as the cart shows it.
        testenv::run(QuickDiscountHelper::applyToBill(&billing.screen, result("per", 10)));
        EXPECT_EQ(field(AppConst::dishorederlist[0].totDiscount), c.carried)
            << "expected the bill discount given again to take " << c.carried << " off, got "
            << field(AppConst::dishorederlist[0].totDiscount).toStdString();
    }
    KeyConst::saveVal(QStringLiteral("discount_price_without_tax"), false);
}
