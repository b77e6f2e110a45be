// The device order rules on a real database file: upload state, search,
// the local cancel, clearing uploaded orders, the bill summary rows and the
// paging of the order and estimate lists.

#include "orders_fixture.h"

#include "database/db_dishes.h"
#include "rules/local_orders.h"
#include "rules/paged_rows.h"

#include <set>

using namespace ordfix;

namespace {

// Checks the rules in localOrders and PagedRows. The translations are shared by the whole process,
// so they are loaded only if no earlier test has done it. Expected labels are looked up through
// t() and not written out, which keeps the checks independent of the wording.
class LocalOrderRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
    }
    static QString t(const char *key) { return AppLocalizations::instance().translate(QString::fromLatin1(key)); }
};

// Keeps the row order, so one comparison checks both which rows are there and their sequence.
std::vector<QString> labels(const std::vector<localOrders::SummaryRow> &rows)
{
    std::vector<QString> out;
    for (const auto &r : rows) out.push_back(r.label);
    return out;
}

QString amountOf(const std::vector<localOrders::SummaryRow> &rows, const QString &label)
{
    for (const auto &r : rows)
        if (r.label == label) return r.amount;
    return QStringLiteral("<none>");
}

} // namespace

TEST_F(LocalOrderRules, UploadStateOfARow)
{
    struct Case {
        const char *issend;
        std::optional<QString> orderStatus;
        const char *label;
    };
    // The checks run in order: "yes" gives SYNCED whatever the status is, then status 4 gives
    // CANCELLED, and everything else is PENDING. A queued row thus still counts as pending, as
    // does one with an empty status.
    const std::vector<Case> cases = {
        {"yes", QStringLiteral("4"), "SYNCED"}, // uploaded wins over cancelled
        {"yes", std::nullopt, "SYNCED"},
        {"no", QStringLiteral("4"), "CANCELLED"},
        {"queue", QStringLiteral("4"), "CANCELLED"},
        {"no", std::nullopt, "PENDING"},
        {"no", QStringLiteral(""), "PENDING"},
        {"queue", QStringLiteral("3"), "PENDING"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.issend) + "/" + c.orderStatus.value_or("-").toStdString());
        SendOrderPojo o;
        o.orderStatus = c.orderStatus;
        const LocalOrderPojo row(QString::fromLatin1(c.issend));
        EXPECT_EQ(localOrders::stateLabel(localOrders::uploadState(row, o)), QString::fromLatin1(c.label));
    }
}

TEST_F(LocalOrderRules, SearchNumberAndCustomerTexts)
{
    struct Case {
        const char *no;
        const char *token;
        const char *search;
        bool match;
    };
    // The search text may appear anywhere in the number or in the token. It is not trimmed, so "7
    // " does not find 77, and an empty text matches every row.
    const std::vector<Case> cases = {
        {"112", "", "12", true},   {"1205", "", "12", true}, {"88", "T12", "12", true},
        {"88", "T3", "12", false}, {"A1b", "", "b", true},   {"A1B", "", "b", false}, // case-sensitive
        {"77", "", "", true},      {"77", "", "7 ", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.no) + " / " + c.search);
        EXPECT_EQ(localOrders::matchesSearch(QString::fromLatin1(c.no), QString::fromLatin1(c.token), QString::fromLatin1(c.search)),
                  c.match);
    }
    SendOrderPojo o;
    o.orderNo = QStringLiteral("42");
    o.displayToken = QStringLiteral("T9");
    // The token is added only when it is asked for and not empty.
    EXPECT_EQ(localOrders::numberText(o, true), QStringLiteral("#42 (T9)"));
    EXPECT_EQ(localOrders::numberText(o, false), QStringLiteral("#42"));
    o.displayToken = QString();
    EXPECT_EQ(localOrders::numberText(o, true), QStringLiteral("#42"));

    // The space goes in only between two parts that are both there; a null string counts the same
    // as a missing one.
    EXPECT_EQ(localOrders::customerText(QStringLiteral("Ravi"), QStringLiteral("98765")), QStringLiteral("Ravi 98765"));
    EXPECT_EQ(localOrders::customerText(std::nullopt, QStringLiteral("98765")), QStringLiteral("98765"));
    EXPECT_EQ(localOrders::customerText(QStringLiteral("Ravi"), QString()), QStringLiteral("Ravi"));
    EXPECT_EQ(localOrders::customerText(std::nullopt, std::nullopt), QString());
}

TEST_F(LocalOrderRules, OnlyRowsNotUploadedCanBeUploadedByHand)
{
    EXPECT_TRUE(localOrders::canUpload(DBOrder::getByOrderId(addRow(order("1")))));
    // A queued row may still be uploaded by hand, although cancelOnDevice below refuses it.
    EXPECT_TRUE(localOrders::canUpload(DBOrder::getByOrderId(addRow(order("2"), "queue"))));
    EXPECT_FALSE(localOrders::canUpload(DBOrder::getByOrderId(addRow(order("3"), "yes"))));
    EXPECT_FALSE(localOrders::canUpload(DBOrder::getByOrderId("999"))); // gone
}

TEST_F(LocalOrderRules, CancelOnDeviceWritesStatus4OnlyWhileTheRowWaits)
{
    // A stock-tracked piece item: the cancel puts the sold units back.
    DBDishes::addDishes(Json::array({Json{{"dishid", 5}, {"cusineid", "1"}, {"dishname", "Soap"}, {"sold_by", "each"},
                                          {"price", "40"}, {"tax_data", Json::array()}}}));
    // Stock starts at 10 and the order below sold 2, so one cancel must bring it to exactly 12.
    sqldb::exec(DBCuisine::db().database(),
                QStringLiteral("UPDATE tblDishItemNew SET trackstock='true', extra2='composite_item', currrentstock='10' WHERE dishid='5'"));
    SendOrderPojo o = order("C1");
    o.order = std::vector<Order>{estimateLine("5", "2", "80")};
    // The same order is stored in each upload state, so only the state can explain the different
    // results. The texts of the two rows that must not change are kept for comparison.
    const QString waiting = addRow(o, "no");
    const QString queued = addRow(o, "queue");
    const QString sent = addRow(o, "yes");
    const QString queuedBefore = dataOf(queued);
    const QString sentBefore = dataOf(sent);

    EXPECT_EQ(localOrders::cancelOnDevice(waiting), localOrders::CancelResult::Cancelled);
    const Json after = Json::parse(dataOf(waiting).toStdString());
    EXPECT_EQ(after.value("order_status", ""), "4");
    EXPECT_EQ(after.value("order_no", ""), "C1"); // the rest is kept
    EXPECT_EQ(stateOf(waiting), "no");             // the uploader sends it later, with status 4
    // 10 + 2 = 12. This figure is checked again after each later attempt, since a further return
    // of the same order would show 14.
    EXPECT_EQ(rec::colTextForm(*DBDishes::getItemById("5"), "currrentstock"), QStringLiteral("12.0"));

    // A second cancel writes nothing and puts no stock back twice.
    const QString cancelled = dataOf(waiting);
    EXPECT_EQ(localOrders::cancelOnDevice(waiting), localOrders::CancelResult::AlreadyCancelled);
    EXPECT_EQ(dataOf(waiting), cancelled);
    EXPECT_EQ(rec::colTextForm(*DBDishes::getItemById("5"), "currrentstock"), QStringLiteral("12.0"));

    // The stock cannot be put back: the cancel is not written either.
    const QString other = addRow(o, "no");
    const QString otherBefore = dataOf(other);
    // The trigger makes every update of the stock column fail. The order text must then stay as it
    // was, because a cancelled order without its stock returned could not be put right by a second
    // cancel, which only answers AlreadyCancelled.
    sqldb::exec(DBCuisine::db().database(), QStringLiteral("CREATE TRIGGER stock_refused BEFORE UPDATE OF currrentstock "
                                                           "ON tblDishItemNew BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_EQ(localOrders::cancelOnDevice(other), localOrders::CancelResult::Unreadable);
    // Dropped before the next refusals, so that the unchanged stock there comes from the rule and
    // not from the trigger.
    sqldb::exec(DBCuisine::db().database(), QStringLiteral("DROP TRIGGER stock_refused"));
    EXPECT_EQ(dataOf(other), otherBefore);
    EXPECT_EQ(rec::colTextForm(*DBDishes::getItemById("5"), "currrentstock"), QStringLiteral("12.0"));

    // Being uploaded, or uploaded: refused, byte for byte unchanged.
    EXPECT_EQ(localOrders::cancelOnDevice(queued), localOrders::CancelResult::AlreadyUploaded);
    EXPECT_EQ(dataOf(queued), queuedBefore);
    EXPECT_EQ(localOrders::cancelOnDevice(sent), localOrders::CancelResult::AlreadyUploaded);
    EXPECT_EQ(dataOf(sent), sentBefore);
    // An id without a row gets the same answer as an uploaded order.
    EXPECT_EQ(localOrders::cancelOnDevice("12345"), localOrders::CancelResult::AlreadyUploaded);
    EXPECT_EQ(rec::colTextForm(*DBDishes::getItemById("5"), "currrentstock"), QStringLiteral("12.0"));

    // An order text that cannot be parsed is reported and left as it is, not replaced by a new one
    // holding just the status.
    const QString bad = QString::number(DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{not json"))));
    EXPECT_EQ(localOrders::cancelOnDevice(bad), localOrders::CancelResult::Unreadable);
    EXPECT_EQ(dataOf(bad), QStringLiteral("{not json"));
}

TEST_F(LocalOrderRules, DeleteUploadedKeepsEveryRowNotUploaded)
{
    addRow(order("Y1"), "yes");
    addRow(order("Y2"), "yes");
    const QString q = addRow(order("Q1"), "queue");
    const QString n = addRow(order("N1"), "no");
    // Only "yes" rows go. The numbers of the others are returned in kept, so a queued order is
    // never lost by clearing.
    const localOrders::ClearResult r = localOrders::deleteUploaded();
    EXPECT_EQ(r.deleted, 2);
    EXPECT_EQ(r.kept, (QStringList{QStringLiteral("N1"), QStringLiteral("Q1")})); // newest first
    EXPECT_EQ(DBOrder::getCount(), 2);
    EXPECT_EQ(stateOf(q), "queue");
    EXPECT_EQ(stateOf(n), "no");
    // With no uploaded rows left, a second run deletes nothing.
    EXPECT_EQ(localOrders::deleteUploaded().deleted, 0);
}

TEST_F(LocalOrderRules, BillSummaryRows)
{
    // Several of these fields hold JSON as text (extra charges, points, tip, rounding and, below,
    // the discount), and the summary has to parse each of them to get its amount.
    SendOrderPojo o;
    o.totalAmt = QStringLiteral("1000");
    o.grandTotal = QStringLiteral("1000");
    o.offerName = QStringLiteral("Festive");
    o.taxes = std::vector<Tax>{Tax{QStringLiteral("1"), QStringLiteral("CGST"), QStringLiteral("2.5"), QStringLiteral("12.5")}};
    o.extraCharges = QStringLiteral(R"([{"payment_mode_name":"Card","charges_per":"2","charges_value":"20"}])");
    o.redeemPoints = QStringLiteral(R"({"redeem_points":"50","redeem_amount":"5","points_per_one_currency":"10"})");
    o.serviceCharge = QStringLiteral("30");
    o.deliveryCharge = QStringLiteral("40");
    o.tip = QStringLiteral(R"({"tip_amount":"15"})");
    o.roundingJson = QStringLiteral(R"({"cash_rounding":"0.40"})");

    struct DiscountCase {
        std::optional<QString> discount;
        bool row;
    };
    // A discount row needs a discount_amount other than zero. A plain "0", an empty or missing
    // value and a percentage alone give no row. The amount may be a JSON string or a number; both
    // are shown as 50.00.
    const std::vector<DiscountCase> discounts = {
        {QStringLiteral("0"), false},
        {QString(), false},
        {std::nullopt, false},
        {QStringLiteral(R"({"discount_amount":"0.00"})"), false},
        {QStringLiteral(R"({"discount_per":"5"})"), false},
        {QStringLiteral(R"({"discount_amount":"50"})"), true},
        {QStringLiteral(R"({"discount_amount":50})"), true},
    };
    // The offer name is part of the label, on a second line, so the lookup must use the whole
    // text.
    const QString discountLabel = t("txt_discount") + QStringLiteral("\n(Festive)");
    for (const DiscountCase &c : discounts) {
        SCOPED_TRACE(c.discount.value_or("<absent>").toStdString());
        o.discount = c.discount;
        const auto rows = localOrders::billSummary(o, nullptr);
        EXPECT_EQ(amountOf(rows, discountLabel), c.row ? QStringLiteral("50.00") : QStringLiteral("<none>"));
    }

    o.discount = QStringLiteral(R"({"discount_amount":"50"})");
    const auto rows = localOrders::billSummary(o, nullptr);
    // The sequence is fixed: subtotal, discount, points, taxes, payment charges, service,
    // delivery, rounding, tip, grand total. The checks on rows[2] below rely on the points coming
    // third.
    EXPECT_EQ(labels(rows), (std::vector<QString>{t("txt_subtotal"), discountLabel,
                                                  t("redeem_point") + QStringLiteral("(50)"), QStringLiteral("CGST(2.5%)"),
                                                  QStringLiteral("Card(2%)"), t("service_charge"), t("delivery_charges"),
                                                  t("cash_rounding"), t("txt_tip"), t("txt_grand_total")}));
    EXPECT_TRUE(rows[2].points);
    // The note gives the rate, 10 points for 1 of the currency, which is how 50 points become the
    // 5 in redeem_amount.
    EXPECT_EQ(rows[2].note, QStringLiteral("(10 ") + t("txt_points") + QStringLiteral("=1)"));
    EXPECT_EQ(amountOf(rows, t("cash_rounding")), QStringLiteral("0.40"));
    EXPECT_EQ(amountOf(rows, t("txt_tip")), QStringLiteral("15.00"));

    // The estimate detail shows no delivery charge and no part payments.
    localOrders::SummaryOptions estimate;
    estimate.deliveryCharge = false;
    estimate.partPayments = false;
    EXPECT_EQ(amountOf(localOrders::billSummary(o, nullptr, estimate), t("delivery_charges")), QStringLiteral("<none>"));
}

TEST_F(LocalOrderRules, PartPaymentsShowTheAmountDueAfterEveryPart)
{
    SendOrderPojo o;
    o.totalAmt = QStringLiteral("1000");
    o.grandTotal = QStringLiteral("1000");
    // The pay mode -2 is what makes the summary read the list of parts.
    o.payMode = QStringLiteral("-2");
    o.partPaymentAmt = QStringLiteral(R"([{"amount":"300","payment_mode_text":"Cash"}])");
    auto rows = localOrders::billSummary(o, nullptr);
    // Subtotal and grand total, then two rows for the part (its amount and its mode), then the
    // amount due: 1000 - 300 = 700. Each further part adds two rows but no second due row, so two
    // parts give 7.
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].label, t("txt_amount_paid"));
    EXPECT_EQ(rows[2].amount, QStringLiteral("300.00"));
    EXPECT_EQ(rows[3].amount, QStringLiteral("Cash"));
    EXPECT_EQ(rows[4].label, t("amount_due"));
    EXPECT_EQ(rows[4].amount, QStringLiteral("700.00"));

    o.partPaymentAmt = QStringLiteral(R"([{"amount":"300","payment_mode_text":"Cash"},{"amount":"200","payment_mode_text":"UPI"}])");
    rows = localOrders::billSummary(o, nullptr);
    // Two parts: what is still due counts both of them, not the first alone.
    EXPECT_EQ(rows.size(), 7u);
    EXPECT_EQ(amountOf(rows, t("amount_due")), QStringLiteral("500.00"));

    // Fully paid in parts: nothing is due.
    o.partPaymentAmt = QStringLiteral(R"([{"amount":"600.10","payment_mode_text":"Cash"},{"amount":"399.90","payment_mode_text":"UPI"}])");
    // 600.10 + 399.90 has to meet the total exactly in the displayed text, without a stray minus
    // sign or a leftover cent.
    EXPECT_EQ(amountOf(localOrders::billSummary(o, nullptr), t("amount_due")), QStringLiteral("0.00"));

    // Not a part payment: the list is not read.
    o.payMode = QStringLiteral("1");
    // The parts are still in the order, but with another pay mode only the subtotal and grand
    // total remain.
    EXPECT_EQ(localOrders::billSummary(o, nullptr).size(), 2u);
}

TEST_F(LocalOrderRules, SplitPartsNameTheirMode)
{
    // The first part has a mode text, which is shown in place of its code "1". The second has
    // none, so its payment_mode is shown instead.
    SendOrderPojo o = SendOrderPojo::fromJson(Json::parse(R"({"total_amt":"100","grand_total":"100","split_data":[
        {"split_amount":"60","payment_mode":"1","payment_mode_text":"Cash"},{"split_amount":"40","payment_mode":"UPI"}]})"));
    const auto rows = localOrders::billSummary(o, nullptr);
    // Two total rows plus two for each part; the modes are therefore at 3 and 5.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[3].amount, QStringLiteral("Cash"));
    EXPECT_EQ(rows[5].amount, QStringLiteral("UPI"));
}

TEST_F(LocalOrderRules, OutboxPagesOf500)
{
    // Exactly one full page, with uploaded and waiting orders mixed, as the list shows both.
    for (int i = 1; i <= 500; ++i) addRow(order(QString::number(i)), i % 2 ? "yes" : "no");
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), QStringLiteral("{}"))); // never listed
    PagedRows<LocalOrderPojo> pages([](int p) { return DBOrder::getOrders(p); });
    // No value means not loaded yet, which differs from a loaded list that is empty.
    EXPECT_FALSE(pages.rows().has_value());
    pages.loadData();
    ASSERT_EQ(pages.rows()->size(), 500u);
    EXPECT_EQ(localOrders::decodeOrder(pages.rows()->front().orderdata).orderNo, QStringLiteral("500")); // newest first
    // A full page cannot tell whether more follows, so another load is offered. It brings no rows,
    // yet the page number moves to 2 and only then is the end known.
    EXPECT_TRUE(pages.canLoadMore());
    pages.loadMore();
    EXPECT_EQ(pages.page(), 2);
    EXPECT_EQ(pages.rows()->size(), 500u);
    EXPECT_TRUE(pages.noMore());
    pages.loadMore(); // not offered any more
    EXPECT_EQ(pages.page(), 2);
    // Starts again at page 1: the rows are replaced and not appended, and the end mark is taken
    // back.
    pages.refresh();
    EXPECT_EQ(pages.page(), 1);
    EXPECT_FALSE(pages.noMore());
    EXPECT_EQ(pages.rows()->size(), 500u);
}

TEST_F(LocalOrderRules, EstimatePagesAndTheReloadAfterADetail)
{
    {
        // One transaction for all 1200 inserts spares SQLite a commit for each. The block closes
        // it before the reading starts.
        sqldb::Transaction tx(DBCuisine::db().database());
        for (int i = 1; i <= 1200; ++i) addEstimate(QStringLiteral("E%1").arg(i));
        tx.commit();
    }
    PagedRows<SendOrderPojo> pages([](int p) { return DbEstimateOrder::getOrders(p); });
    pages.loadData();
    ASSERT_EQ(pages.rows()->size(), 500u);
    EXPECT_EQ(pages.rows()->front().orderNo, QStringLiteral("E1200"));
    pages.loadMore();
    pages.loadMore();
    ASSERT_EQ(pages.rows()->size(), 1200u);
    // The third page holds only 200 rows, but a short page does not mark the end; the empty fourth
    // one does.
    EXPECT_FALSE(pages.noMore());
    pages.loadMore();
    EXPECT_TRUE(pages.noMore());
    EXPECT_EQ(pages.rows()->size(), 1200u);

    // Searching works on the loaded rows only.
    int matches = 0;
    for (const SendOrderPojo &e : *pages.rows())
        if (localOrders::matchesSearch(e.orderNo, e.displayToken, QStringLiteral("E12"))) ++matches;
    EXPECT_EQ(matches, 12); // E12, E120 to E129 and E1200

    // An estimate cancelled in its detail page: the reload shows it once, in place.
    const QString id = pages.rows()->at(700).orderId.value_or(QString());
    DbEstimateOrder::cancelOrder(id);
    // Unlike refresh, reload keeps the range already loaded, so the row stays at the same index
    // and the end mark holds.
    pages.reload();
    ASSERT_EQ(pages.rows()->size(), 1200u);
    EXPECT_EQ(pages.rows()->at(700).orderStatus, QStringLiteral("4"));
    // The row count alone would not show one estimate listed twice and another one dropped; the
    // distinct ids do.
    std::set<QString> ids;
    for (const SendOrderPojo &e : *pages.rows()) ids.insert(e.orderId.value_or(QString()));
    EXPECT_EQ(ids.size(), 1200u);
    EXPECT_TRUE(pages.noMore());
}
