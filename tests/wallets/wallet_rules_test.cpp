// The wallet rules without widgets: what a balance covers, the top-up
// answer, the amount and code checks, the tasks of the wallet screen, the
// ledger texts, the card dates, the customer list's paging and the ledger
// file's address and name.

#include "apis/server_url.h"
#include "rules/customer_pages.h"
#include "rules/wallet_rules.h"
#include "services/ledger_download.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// Lets GoogleTest print a QString as readable text in failure messages. GoogleTest finds it by
// argument-dependent lookup, which searches QString's own namespace, so it has to stand out here
// and not in the unnamed namespace below.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using namespace walletRules;
using Json = nlohmann::ordered_json;

// Builds a customer with exactly one card. A missing balance here still means that there is a
// card, which the rules treat differently from a customer without any. The credit flag is likewise
// left unset when not given, so tests can tell "no flag" from "disable".
CustomerPojo withCard(std::optional<QString> balance, std::optional<QString> creditFlag = std::nullopt)
{
    CustomerPojo c;
    c.id = QStringLiteral("31");
    c.name = QStringLiteral("Ravi Kumar");
    c.phoneNo = QStringLiteral("9000000010");
    c.walletCreditCustomer = creditFlag;
    CardPojo card;
    card.id = QStringLiteral("7");
    card.cardNumber = QStringLiteral("DM1001");
    card.currentBalance = balance;
    c.cardData = std::vector<CardPojo>{card};
    return c;
}

// Turns a mode into text, so that a failed comparison prints "debit" against "credit" instead of
// bare values. The none case breaks out to the final return, which gives every path a result.
const char *modeName(Mode m)
{
    switch (m) {
    case Mode::debit: return "debit";
    case Mode::credit: return "credit";
    case Mode::none: break;
    }
    return "none";
}

} // namespace

// The mode is decided in steps. A balance that covers the payable gives debit, whatever the credit
// settings say. Otherwise credit needs enable from both the outlet and the customer, and anything
// missing, empty or different gives none. So 40 against 100 leaves -60 in every short row, and
// only the mode changes. An empty or missing balance on an existing card counts as 0.
TEST(WalletFigures, CustomerWalletDebitCreditMatrix)
{
    struct Case {
        const char *name;
        std::optional<QString> balance;
        const char *payable;
        const char *creditSetting;
        std::optional<QString> flag;
        Mode mode;
        double remaining;
        bool warning;
    };
    const Case cases[] = {
        {"balance covers exactly", QStringLiteral("100"), "100", "enable", QStringLiteral("enable"), Mode::debit, 0, false},
        {"balance above", QStringLiteral("150.50"), "100.25", "disable", std::nullopt, Mode::debit, 50.25, false},
        {"short, credit both sides", QStringLiteral("40"), "100", "enable", QStringLiteral("enable"), Mode::credit, -60, true},
        {"short, customer flag missing", QStringLiteral("40"), "100", "enable", std::nullopt, Mode::none, -60, true},
        {"short, customer flag disable", QStringLiteral("40"), "100", "enable", QStringLiteral("disable"), Mode::none, -60, true},
        {"short, outlet credit off", QStringLiteral("40"), "100", "disable", QStringLiteral("enable"), Mode::none, -60, true},
        {"short, outlet credit unread", QStringLiteral("40"), "100", "", QStringLiteral("enable"), Mode::none, -60, true},
        {"empty balance counts 0", QStringLiteral(""), "10", "enable", QStringLiteral("enable"), Mode::credit, -10, true},
        {"missing balance counts 0", std::nullopt, "0", "enable", std::nullopt, Mode::debit, 0, false},
        {"decimal difference is exact", QStringLiteral("40.1"), "100", "enable", QStringLiteral("enable"), Mode::credit, -59.9, true},
        {"no credit limit", QStringLiteral("0"), "100000", "enable", QStringLiteral("enable"), Mode::credit, -100000, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Figures f = custWallet(withCard(c.balance, c.flag), QString::fromLatin1(c.payable),
                                     QString::fromLatin1(c.creditSetting));
        EXPECT_TRUE(f.hasBalance);
        EXPECT_STREQ(modeName(f.mode), modeName(c.mode));
        // Compares doubles for equality, so the difference has to come out as the very double
        // written in the table, -59.9 for 40.1 against 100. Any rounding left over from plain
        // floating-point subtraction would fail here.
        EXPECT_EQ(f.remaining, c.remaining); // exact, not near
        // The warning goes with a negative remainder and not with the mode. A payment on credit is
        // allowed and still warns.
        EXPECT_EQ(f.warning, c.warning);
    }
}

// Follows one credit payment from the figures to the answer handed to the caller. The remainder of
// -60 goes into the map unchanged, so the caller sees the debt and not a balance cut off at 0.
TEST(WalletFigures, TheAnswerOfACreditPaymentCarriesTheNegativeBalance)
{
    const CustomerPojo c = withCard(QStringLiteral("40"), QStringLiteral("enable"));
    const Figures f = custWallet(c, QStringLiteral("100"), QStringLiteral("enable"));
    ASSERT_EQ(f.mode, Mode::credit);
    EXPECT_EQ(actionKey(f.mode), "using_wallet_credit");
    const Json m = resultMap(f.remaining, c);
    EXPECT_EQ(m["bal"], -60.0);
    EXPECT_EQ(m["cust"]["id"], "31");
    // Fixes the order of the keys and the number format. The ordered JSON type keeps insertion
    // order, so "bal" comes first, and a double prints as -60.0 and not -60. The sixteen
    // characters end just inside the second key.
    EXPECT_EQ(m.dump().substr(0, 16), R"({"bal":-60.0,"cu)");
    EXPECT_EQ(actionKey(Mode::debit), "btn_continue");
    // The empty key tells the dialogs that there is no payment to offer.
    EXPECT_EQ(actionKey(Mode::none), "");
}

// With an empty card list, both card wallets must return neutral figures: no balance, no mode, no
// warning and a remainder of 0. Treating the balance as 0 instead would report a shortage of 100
// for a wallet that does not exist.
TEST(WalletFigures, ACustomerWithoutACardHasNoFigures)
{
    CustomerPojo c = withCard(QStringLiteral("500"));
    c.cardData = std::vector<CardPojo>{};
    for (const Figures &f : {custWallet(c, "100", "enable"), canteenWallet(c, "100", "enable")}) {
        EXPECT_FALSE(f.hasBalance);
        EXPECT_EQ(f.mode, Mode::none);
        EXPECT_FALSE(f.warning);
        EXPECT_EQ(f.remaining, 0);
    }
    // A card list that was never set has to count as no cards, just like an empty one. hasCards()
    // must look at the optional before it reads the list.
    c.cardData.reset();
    EXPECT_FALSE(hasCards(c));
}

// The canteen rule leaves the customer's flag out. The customer here has none, and 40 against 100
// still gives credit when the outlet says enable. A balance that covers exactly is a debit even
// with credit disabled.
TEST(WalletFigures, CanteenCreditFollowsTheOutletAlone)
{
    const CustomerPojo noFlag = withCard(QStringLiteral("40"));
    EXPECT_EQ(canteenWallet(noFlag, "100", "enable").mode, Mode::credit);
    EXPECT_EQ(canteenWallet(noFlag, "100", "disable").mode, Mode::none);
    EXPECT_EQ(canteenWallet(noFlag, "100", "").mode, Mode::none);
    EXPECT_EQ(canteenWallet(noFlag, "40", "disable").mode, Mode::debit);
    // A card without a balance counts as 0, so a payment of 5 is short and warns.
    EXPECT_EQ(canteenWallet(withCard(std::nullopt), "5", "disable").warning, true);
}

// This wallet reads the balance from the customer and not from a card, which is why no card is
// built. A missing or empty balance gives hasBalance false and no warning, unlike the card
// wallets, where it counts as 0. A short balance leads to none, as no credit exists here.
TEST(WalletFigures, FoodCourtPaysOnlyFromACoveringBalance)
{
    struct Case {
        std::optional<QString> balance;
        const char *payable;
        bool has;
        Mode mode;
        double remaining;
        bool warning;
    };
    const Case cases[] = {
        {std::nullopt, "100", false, Mode::none, 0, false},
        {QStringLiteral(""), "100", false, Mode::none, 0, false},
        {QStringLiteral("100"), "100", true, Mode::debit, 0, false},
        {QStringLiteral("250.75"), "100.50", true, Mode::debit, 150.25, false},
        {QStringLiteral("99.99"), "100", true, Mode::none, -0.01, true},
    };
    for (const Case &c : cases) {
        CustomerPojo cust;
        cust.walletBalance = c.balance;
        const Figures f = foodCourtWallet(cust, QString::fromLatin1(c.payable));
        SCOPED_TRACE(c.balance.value_or("<none>").toStdString());
        EXPECT_EQ(f.hasBalance, c.has);
        EXPECT_EQ(f.mode, c.mode);
        // The row with 99.99 against 100 shows why the arithmetic has to be decimal. Subtracting
        // the doubles directly leaves a small error beside -0.01, and this equality would fail.
        EXPECT_EQ(f.remaining, c.remaining);
        EXPECT_EQ(f.warning, c.warning);
    }
}

// Checks the data of a top-up when no server answer is passed in, so the new balance is the last
// known one plus the amount. For example 100 + 50 gives "150.0". A last balance that is missing or
// not a number counts as 0, so 25 gives "25.0". The sum 0.1 + 0.2 must read "0.3", which plain
// doubles would not give.
TEST(WalletTopUp, TheResultMapInSlipOrder)
{
    CustomerPojo c;
    c.name = QStringLiteral("Ravi Kumar");
    c.phoneNo = QStringLiteral("9000000010");
    struct Case {
        std::optional<QString> cardNo;
        std::optional<QString> last;
        const char *amount;
        const char *current;
    };
    const Case cases[] = {
        {QStringLiteral("DM1001"), QStringLiteral("100"), "50", "150.0"},
        {std::nullopt, std::nullopt, "25", "25.0"},
        {std::nullopt, QStringLiteral("abc"), "25", "25.0"},
        {QStringLiteral("DM1001"), QStringLiteral("0.1"), "0.2", "0.3"},
        {QStringLiteral("DM1001"), QStringLiteral("-20"), "20.5", "0.5"},
        // Near and past the units' range the sum never wraps to a negative balance.
        {QStringLiteral("DM1001"), QStringLiteral("100"), "9000000000000", "9000000000100.0"},
        {QStringLiteral("DM1001"), QStringLiteral("9000000000000"), "9000000000000", "18000000000000.0"},
        {QStringLiteral("DM1001"), QStringLiteral("20000000000000"), "5", "20000000000005.0"},
    };
    for (const Case &k : cases) {
        const Json m = topUpResult(c, k.cardNo, k.last, QString::fromLatin1(k.amount), QStringLiteral("UPI"));
        SCOPED_TRACE(k.amount);
        std::vector<std::string> keys;
        for (auto it = m.begin(); it != m.end(); ++it) keys.push_back(it.key());
        // The order is checked along with the names. It rests on the ordered JSON type, so a
        // change to the sorted type would fail here.
        EXPECT_EQ(keys, (std::vector<std::string>{"cust_name", "cust_phno", "card_no", "last_bal", "add_bal",
                                                  "payment_mode", "current_bal", "current_bal_source"}));
        // Tells the reader of the slip that the balance was computed on the till and not confirmed
        // by the server.
        EXPECT_EQ(m["current_bal_source"], "last_read");
        EXPECT_EQ(m["card_no"], k.cardNo.value_or("").toStdString());
        // The last balance is passed on as it was read, so "abc" stays in the map even though the
        // sum treats it as 0. Missing values become empty text and the key remains.
        EXPECT_EQ(m["last_bal"], k.last.value_or("").toStdString());
        EXPECT_EQ(m["add_bal"], k.amount);
        EXPECT_EQ(m["payment_mode"], "UPI");
        EXPECT_EQ(m["current_bal"], k.current);
    }
}

// The balance read when the screen opened may be stale: the new balance the
// server's answer carries is the slip's; an answer without a readable one
// leaves the balance as last read plus the amount, and says so.
TEST(WalletTopUp, TheServersNewBalanceOverTheOneLastRead)
{
    // The last balance read is 100 and the amount 50 in every row, so "150.0" marks a computed
    // result and any other figure must come from the answer.
    CustomerPojo c;
    c.name = QStringLiteral("Ravi Kumar");
    struct Case {
        const char *what;
        Json answer;
        const char *current, *source;
    };
    // A balance in the server's answer is accepted as text or as a number, under either of two key
    // names. Text that is no number, a null and a missing key all fall back to 100 + 50. The
    // server's "80" is kept without the ".0" that the computed sum carries.
    const Case cases[] = {
        {"a new balance as text", Json{{"success", 1}, {"current_balance", "120.5"}}, "120.5", "server"},
        {"a new balance as a number", Json{{"success", 1}, {"current_balance", 120.5}}, "120.5", "server"},
        {"the ledger's name of it", Json{{"success", 1}, {"new_balance", "80"}}, "80", "server"},
        {"none", Json{{"success", 1}}, "150.0", "last_read"},
        {"no number", Json{{"success", 1}, {"current_balance", "n/a"}}, "150.0", "last_read"},
        {"a null", Json{{"success", 1}, {"current_balance", nullptr}}, "150.0", "last_read"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const Json m = topUpResult(c, QStringLiteral("DM1001"), QStringLiteral("100"), "50", QStringLiteral("UPI"), k.answer);
        // The old balance on the slip stays as it was read, even when the server's figure shows
        // that it was out of date. Old balance plus amount need not equal the new balance then.
        EXPECT_EQ(m["last_bal"], "100");
        EXPECT_EQ(m["current_bal"], k.current);
        EXPECT_EQ(m["current_bal_source"], k.source);
    }
}

// amountError() gives a text key when the amount is refused and nothing when it is good. Empty
// text has its own key. Anything that is not a number above zero is invalid, including "." and
// "00", while "100." with nothing after the point passes. The upper bound lies between
// 9000000000000 and 10000000000000.
TEST(WalletScreenRules, AmountCheck)
{
    const std::pair<const char *, const char *> cases[] = {
        {"", "empty_amount"}, {"0", "invalid_amount"}, {"0.00", "invalid_amount"}, {".", "invalid_amount"},
        {"abc", "invalid_amount"}, {"12", nullptr},    {"0.5", nullptr},           {"00", "invalid_amount"},
        {"100.", nullptr},
        // More than the wallet's units hold is refused, not summed wrong.
        {"9000000000000", nullptr}, {"10000000000000", "invalid_amount"}, {"1e300", "invalid_amount"},
    };
    for (const auto &[text, want] : cases) {
        SCOPED_TRACE(text);
        const std::optional<QString> got = amountError(QString::fromLatin1(text));
        if (want) EXPECT_EQ(got.value_or("<none>"), want);
        else EXPECT_FALSE(got.has_value());
    }
}

// Covers which task a name stands for and when the balance may be changed. An unknown name has no
// title and allows nothing. Adding and refunding need no ledger entry, while editing needs one
// that belongs to no order.
TEST(WalletScreenRules, TasksAndWhichEntriesMayChange)
{
    LedgerPojo free, ofOrder, noNumber;
    // The order number is set but empty here, which says that the entry has no order and may be
    // edited. In noNumber the field is not set at all. Nothing is known about its order then, so
    // editing is refused.
    free.orderNo = QString();
    ofOrder.orderNo = QStringLiteral("A-17");
    EXPECT_EQ(tagOf("add"), Tag::add);
    EXPECT_EQ(tagOf("refund"), Tag::refund);
    EXPECT_EQ(tagOf("edit"), Tag::edit);
    EXPECT_EQ(tagOf("topup"), Tag::unknown);
    EXPECT_EQ(tagOf(""), Tag::unknown);
    EXPECT_EQ(titleKey(Tag::add), QStringLiteral("add_balance"));
    EXPECT_EQ(titleKey(Tag::edit), QStringLiteral("update_balance"));
    EXPECT_EQ(titleKey(Tag::refund), QStringLiteral("refund_balance"));
    EXPECT_FALSE(titleKey(Tag::unknown).has_value());
    EXPECT_TRUE(editable(Tag::add, std::nullopt));
    EXPECT_TRUE(editable(Tag::refund, std::nullopt));
    EXPECT_TRUE(editable(Tag::edit, free));
    EXPECT_FALSE(editable(Tag::edit, ofOrder));
    EXPECT_FALSE(editable(Tag::edit, noNumber));
    EXPECT_FALSE(editable(Tag::edit, std::nullopt));
    EXPECT_FALSE(editable(Tag::unknown, free));
}

// A readable time is rewritten and loses its seconds, 14:07:33 becoming 14:07. Text that cannot be
// read as a time is shown unchanged, so the row still tells something, and a missing time gives
// empty text.
TEST(WalletLedger, RowTexts)
{
    EXPECT_EQ(ledgerTime(QStringLiteral("2024-03-05 14:07:33")), "05 Mar 2024 14:07");
    EXPECT_EQ(ledgerTime(QStringLiteral("2024-12-31 00:00:00")), "31 Dec 2024 00:00");
    EXPECT_EQ(ledgerTime(QStringLiteral("yesterday")), "yesterday");
    EXPECT_EQ(ledgerTime(std::nullopt), "");
    LedgerPojo e;
    e.amount = QStringLiteral("50");
    e.transactionType = QStringLiteral("credit");
    EXPECT_EQ(sideOf(e), Side::credit);
    e.transactionType = QStringLiteral("debit");
    EXPECT_EQ(sideOf(e), Side::debit);
    e.transactionType = QStringLiteral("refund");
    EXPECT_EQ(sideOf(e), Side::none);
    e.transactionType = QStringLiteral("credit");
    // The type still says credit, but without an amount there is nothing to put in either column,
    // so the side has to be none.
    e.amount = QString();
    EXPECT_EQ(sideOf(e), Side::none);
}

// The input is checked for presence first, then for length, each with its own message key. The
// comparison is a separate step and demands the same length as well, so a correct beginning or an
// extra digit does not match.
TEST(WalletCode, ChecksAndComparison)
{
    EXPECT_EQ(otpError("").value_or(""), "empty_value");
    EXPECT_EQ(otpError("12345").value_or(""), "otp_must_be_6_digits");
    EXPECT_FALSE(otpError("123456").has_value());
    EXPECT_TRUE(codeMatches("482913", "482913"));
    EXPECT_FALSE(codeMatches("482913", "482914"));
    EXPECT_FALSE(codeMatches("482913", "48291"));
    EXPECT_FALSE(codeMatches("482913", "4829130"));
    // Two empty texts are equal but must not match. If no code was received, an empty field would
    // otherwise count as the right one.
    EXPECT_FALSE(codeMatches("", ""));
}

// Checks the month range first. The last day has to follow the calendar, 29 February in the leap
// year 2024, and December must end in the same year instead of running into the next.
TEST(WalletDates, MonthOfTheLedgerAndTheCardPicker)
{
    EXPECT_EQ(monthRange(QDate(2026, 3, 15)), std::make_pair(QDate(2026, 3, 1), QDate(2026, 3, 31)));
    EXPECT_EQ(monthRange(QDate(2024, 2, 10)).second, QDate(2024, 2, 29));
    EXPECT_EQ(monthRange(QDate(2026, 12, 1)).second, QDate(2026, 12, 31));

    const QDate today(2026, 6, 10);
    // The picker runs from today to 1 January ten years on, so 2026 gives 2036. The card's date is
    // preselected if it lies within that range, both ends included. An earlier, later or missing
    // date would be outside what the picker can show, so today is used.
    const ExpiryPicker soon = expiryPicker(today, QDate(2028, 6, 10));
    EXPECT_EQ(soon.first, today);
    EXPECT_EQ(soon.last, QDate(2036, 1, 1));
    EXPECT_EQ(soon.initial, QDate(2028, 6, 10));
    EXPECT_EQ(expiryPicker(today, QDate(2025, 1, 1)).initial, today);
    EXPECT_EQ(expiryPicker(today, today).initial, today);
    EXPECT_EQ(expiryPicker(today, QDate(2036, 1, 1)).initial, QDate(2036, 1, 1));
    EXPECT_EQ(expiryPicker(today, QDate(2051, 1, 1)).initial, today);
    EXPECT_EQ(expiryPicker(today, std::nullopt).initial, today);
    // The result is 1 January of the year 25 years on, 2026 + 25 = 2051. That lies past the
    // picker's end, which is why the same date given to the picker above falls back to today.
    EXPECT_EQ(twentyFiveYears(today), QDate(2051, 1, 1));
}

namespace {
// Builds a server page of n customers with rising ids, so page(6, 2) holds 6 and 7. The numbering
// lets successive pages follow on without duplicates.
Json page(int from, int n)
{
    Json l = Json::array();
    for (int i = 0; i < n; ++i)
        l.push_back(Json{{"id", QString::number(from + i).toStdString()},
                         {"name", QStringLiteral("C%1").arg(from + i).toStdString()}});
    return l;
}
} // namespace

// Walks through 5 rows, 2 rows and an empty page. beginLoad() hands out a ticket, and takePage()
// needs it to accept the reply. beginLoadMore() only moves to the next page, so a beginLoad() has
// to follow it. A short page does not end the list, an empty one does. After that the count stays
// at 7 and the page at 3.
TEST(CustomerPaging, WalksToTheEndAndStops)
{
    CustomerPages p;
    EXPECT_FALSE(p.replyMap.has_value());
    const std::optional<int> t1 = p.beginLoad();
    ASSERT_TRUE(t1);
    EXPECT_FALSE(p.beginLoad()); // one request at a time
    EXPECT_TRUE(p.takePage(*t1, page(1, 5)));
    EXPECT_EQ(p.customers->size(), 5u);
    EXPECT_TRUE(p.pullUpOn());
    ASSERT_TRUE(p.beginLoadMore());
    EXPECT_EQ(p.page, 2);
    const std::optional<int> t2 = p.beginLoad();
    ASSERT_TRUE(t2);
    EXPECT_TRUE(p.takePage(*t2, page(6, 2)));
    ASSERT_TRUE(p.beginLoadMore());
    const std::optional<int> t3 = p.beginLoad();
    ASSERT_TRUE(t3);
    EXPECT_TRUE(p.takePage(*t3, Json::array()));
    EXPECT_EQ(p.customers->size(), 7u);
    EXPECT_TRUE(p.allLoaded);
    EXPECT_FALSE(p.pullUpOn());
    EXPECT_FALSE(p.beginLoadMore());
    EXPECT_EQ(p.page, 3);
    // Pull down: page 1 again, the end mark cleared.
    ASSERT_TRUE(p.beginRefresh());
    // The list is emptied at once but still exists, so it can be read while page 1 is on its way.
    EXPECT_TRUE(p.customers->empty());
    const std::optional<int> t4 = p.beginLoad();
    ASSERT_TRUE(t4);
    EXPECT_TRUE(p.takePage(*t4, page(1, 5)));
    EXPECT_EQ(p.customers->size(), 5u);
    EXPECT_FALSE(p.allLoaded);
}

// A failure is treated differently depending on what is already on screen. On the first page the
// reply is kept in replyMap, for there are no rows to show instead. On a later page the 3 rows
// loaded so far stay and replyMap becomes an empty object. Both set the end mark, so no further
// page is asked for.
TEST(CustomerPaging, FailuresOfTheFirstAndOfALaterPage)
{
    CustomerPages first;
    const std::optional<int> t1 = first.beginLoad();
    ASSERT_TRUE(t1);
    EXPECT_TRUE(first.takePage(*t1, Json{{"success", 101}}));
    EXPECT_EQ(first.replyMap, (Json{{"success", 101}}));
    EXPECT_TRUE(first.allLoaded);
    EXPECT_TRUE(first.customers->empty());

    CustomerPages later;
    const std::optional<int> t2 = later.beginLoad();
    ASSERT_TRUE(t2);
    EXPECT_TRUE(later.takePage(*t2, page(1, 3)));
    ASSERT_TRUE(later.beginLoadMore());
    const std::optional<int> t3 = later.beginLoad();
    ASSERT_TRUE(t3);
    EXPECT_TRUE(later.takePage(*t3, Json{{"success", 102}}));
    EXPECT_EQ(later.customers->size(), 3u); // kept
    EXPECT_EQ(later.replyMap, Json::object());
    EXPECT_TRUE(later.allLoaded);
}

// Search hits replace the 5 loaded rows instead of joining them, and searchShown records that the
// list is now a search result. While it is set, paging is off. A refresh followed by page 1 clears
// it and turns paging on again.
TEST(CustomerPaging, PagingFollowsTheSearch)
{
    CustomerPages p;
    const std::optional<int> t1 = p.beginLoad();
    ASSERT_TRUE(t1);
    EXPECT_TRUE(p.takePage(*t1, page(1, 5)));
    p.beginSearch();
    EXPECT_FALSE(p.replyMap.has_value());
    CustomerPojo hit;
    hit.name = QStringLiteral("Ravi");
    // A search takes its ticket from beginSearchRequest() and returns it with the hits, in the
    // same way as a page load.
    EXPECT_TRUE(p.takeSearch(p.beginSearchRequest(), {hit}));
    EXPECT_EQ(p.customers->size(), 1u);
    EXPECT_TRUE(p.searchShown);
    // A pull-up under the search asks for nothing: page 2 of the whole list
    // does not belong under the search's hits.
    EXPECT_FALSE(p.pullUpOn());
    EXPECT_FALSE(p.beginLoadMore());
    EXPECT_EQ(p.customers->size(), 1u);
    // A pull-down brings the whole list back, from page 1.
    ASSERT_TRUE(p.beginRefresh());
    const std::optional<int> t2 = p.beginLoad();
    ASSERT_TRUE(t2);
    EXPECT_EQ(p.page, 1);
    EXPECT_TRUE(p.takePage(*t2, page(1, 5)));
    EXPECT_FALSE(p.searchShown);
    EXPECT_TRUE(p.pullUpOn());
}

// The first list is brought to its end on purpose, so the test can see that changing the type
// clears the end mark, the old reply and the page number.
TEST(CustomerPaging, AnotherListTypeStartsAfresh)
{
    CustomerPages p;
    const std::optional<int> t1 = p.beginLoad();
    ASSERT_TRUE(t1);
    EXPECT_TRUE(p.takePage(*t1, Json::array()));
    ASSERT_TRUE(p.allLoaded);
    // "all" is the type in force from the start. Setting it again returns false, which tells the
    // caller that there is nothing to reload.
    EXPECT_FALSE(p.setFilter("all"));
    ASSERT_TRUE(p.setFilter("due_partial_payment"));
    EXPECT_FALSE(p.allLoaded);
    EXPECT_FALSE(p.replyMap.has_value());
    EXPECT_EQ(p.page, 1);
    EXPECT_FALSE(p.searchBoxShown());
    // The end mark is cleared, yet there is no pull-up, as no page of the new list has been taken.
    // The first load has to come before any further one.
    EXPECT_FALSE(p.pullUpOn());
    EXPECT_TRUE(p.beginLoad());
}

// A request under way is overtaken by a newer list type, search or reload:
// the newer one may be sent at once, the older one's reply is not taken.
TEST(CustomerPaging, ANewerRequestOvertakesTheOneUnderWay)
{
    // Declared before the table because one of its lambdas holds a reference to this object, which
    // must therefore live as long as the table is used.
    CustomerPojo hit;
    hit.name = QStringLiteral("Ravi");
    // One row describes how the older request is overtaken. newer starts the new request and
    // returns its ticket, and answerNewer delivers its reply. shown and searchShown describe the
    // list expected once all replies are in.
    struct Case {
        const char *name;
        bool heldIsSearch;
        std::function<std::optional<int>(CustomerPages &)> newer;
        std::function<bool(CustomerPages &, int)> answerNewer;
        size_t shown;
        bool searchShown;
    };
    const std::vector<Case> cases = {
        {"another list type", false,
         [](CustomerPages &p) {
             EXPECT_TRUE(p.setFilter("wallet_customers"));
             return p.beginLoad();
         },
         [](CustomerPages &p, int t) { return p.takePage(t, page(31, 1)); }, 1, false},
        {"a search", false,
         [](CustomerPages &p) {
             p.beginSearch();
             return std::optional<int>(p.beginSearchRequest());
         },
         [&hit](CustomerPages &p, int t) { return p.takeSearch(t, {hit}); }, 1, true},
        {"a reload after an added customer", false,
         [](CustomerPages &p) {
             p.reset();
             return p.beginLoad();
         },
         [](CustomerPages &p, int t) { return p.takePage(t, page(1, 2)); }, 2, false},
        {"another list type over a search", true,
         [](CustomerPages &p) {
             EXPECT_TRUE(p.setFilter("due_partial_payment"));
             return p.beginLoad();
         },
         [](CustomerPages &p, int t) { return p.takePage(t, page(21, 3)); }, 3, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CustomerPages p;
        const std::optional<int> first = p.beginLoad();
        ASSERT_TRUE(first);
        ASSERT_TRUE(p.takePage(*first, page(1, 5)));
        // Moves on to page 2, so the request that is overtaken is a later page in most rows. Its
        // reply would add 4 rows to the 5 loaded, a count that matches none of the expected ones.
        ASSERT_TRUE(p.beginLoadMore());
        // Holds back either a search or a page load. Both give out tickets, and the last row needs
        // a search to show that a list change overtakes that kind too.
        const std::optional<int> held = c.heldIsSearch ? std::optional<int>(p.beginSearchRequest()) : p.beginLoad();
        ASSERT_TRUE(held);
        const std::optional<int> newer = c.newer(p);
        ASSERT_TRUE(newer) << "the newer request waits for the older one";
        // The older reply comes first, then the newer; and once more the
        // older, as a reply late after everything.
        if (c.heldIsSearch)
            EXPECT_FALSE(p.takeSearch(*held, {hit, hit, hit, hit}));
        else
            EXPECT_FALSE(p.takePage(*held, page(6, 4)));
        // The rejected reply must not end the loading state, which now belongs to the newer
        // request. Clearing it here would show the list as finished while its rows are still to
        // come.
        EXPECT_TRUE(p.loading);
        EXPECT_TRUE(c.answerNewer(p, *newer));
        EXPECT_FALSE(p.loading);
        // The older ticket has to stay worthless even when nothing is under way any more. A check
        // that merely asked whether something is loading would not be enough to tell the replies
        // apart.
        EXPECT_FALSE(c.heldIsSearch ? p.takeSearch(*held, {hit, hit, hit, hit}) : p.takePage(*held, page(6, 4)));
        ASSERT_TRUE(p.customers);
        EXPECT_EQ(p.customers->size(), c.shown);
        EXPECT_EQ(p.searchShown, c.searchShown);
    }
}

// An amount due is shown for the list of partial payments only, and only if it is a number above
// zero. It comes back as the text it was. The same 250.5 under "all" gives nothing.
TEST(CustomerRows, ChipsAndOffers)
{
    EXPECT_EQ(customerRows::amountDue("due_partial_payment", QStringLiteral("250.5")).value_or(""), "250.5");
    EXPECT_FALSE(customerRows::amountDue("due_partial_payment", QStringLiteral("0")));
    EXPECT_FALSE(customerRows::amountDue("due_partial_payment", QStringLiteral("")));
    EXPECT_FALSE(customerRows::amountDue("due_partial_payment", QStringLiteral("n/a")));
    EXPECT_FALSE(customerRows::amountDue("due_partial_payment", QStringLiteral("-5")));
    EXPECT_FALSE(customerRows::amountDue("all", QStringLiteral("250.5")));
    EXPECT_FALSE(customerRows::showPoints("0", false));
    EXPECT_TRUE(customerRows::showPoints("2", false));
    EXPECT_TRUE(customerRows::showPoints("0.5", false));
    // The second argument being true shows the points even at 0. With false it takes a number
    // other than 0, and text that is no number counts as nothing to show.
    EXPECT_TRUE(customerRows::showPoints("0", true));
    EXPECT_FALSE(customerRows::showPoints("abc", false));
    // The two calls differ in the last argument alone, so that argument decides whether the sync
    // is offered when the other two are false.
    EXPECT_TRUE(customerRows::syncOffered(false, false, true));
    EXPECT_FALSE(customerRows::syncOffered(false, false, false));
}

// A ledger address is accepted if its scheme, host and port all equal those of the server's base
// address. Upper case in the host makes no difference. A name and its numeric address are not the
// same host, so localhost does not stand for 127.0.0.1. Addresses with a user part, a leading
// space or no host at all are refused.
TEST(LedgerFile, OnlyTheOutletServersOwnAddresses)
{
    struct Case {
        const char *base;
        const char *url;
        bool ok;
    };
    const Case cases[] = {
        {"https://api.velnapos.com/", "https://api.velnapos.com/uploads/ledger/31.pdf", true},
        {"https://api.velnapos.com/", "https://API.velnapos.com/uploads/31.pdf", true},
        {"https://api.velnapos.com/", "https://files.example.com/31.pdf", false},
        {"https://api.velnapos.com/", "http://api.velnapos.com/31.pdf", false},
        {"https://api.velnapos.com/", "https://user@api.velnapos.com/31.pdf", false},
        {"https://api.velnapos.com/", " https://api.velnapos.com/31.pdf", false},
        {"https://api.velnapos.com/", "file:///etc/passwd", false},
        {"https://api.velnapos.com/", "/uploads/31.pdf", false},
        {"http://127.0.0.1:8077/", "http://127.0.0.1:8077/demo/ledger/31.pdf", true},
        {"http://127.0.0.1:8077/", "http://127.0.0.1:9999/demo/ledger/31.pdf", false},
        {"http://127.0.0.1:8077/", "http://localhost:8077/demo/ledger/31.pdf", false},
    };
    // The variable belongs to the whole process and other tests may read it, so its value is kept
    // and put back at the end. The loop uses EXPECT, which carries on after a failure, and so the
    // restoring line is reached.
    const QByteArray old = qgetenv("VELNAPOS_API_BASE");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        // The base is changed for each row and takes effect at once, so the function under test
        // must look it up on each call and not keep the first value.
        qputenv("VELNAPOS_API_BASE", c.base);
        EXPECT_EQ(api::isOutletServerFileUrl(QString::fromLatin1(c.url)), c.ok);
    }
    qputenv("VELNAPOS_API_BASE", old);
}

// The file name is built on the till from the customer id and both dates. Slashes, dots and spaces
// in the id are dropped, so "../../x y" becomes "xy" and cannot point to another folder. An empty
// id is replaced by "customer", which keeps the name complete.
TEST(LedgerFile, ANameOfOurOwn)
{
    EXPECT_EQ(ledgerDownload::fileName("31", QDate(2024, 3, 1), QDate(2024, 3, 31)), "ledger_31_20240301_20240331.pdf");
    EXPECT_EQ(ledgerDownload::fileName("../../x y", QDate(2024, 3, 1), QDate(2024, 3, 2)), "ledger_xy_20240301_20240302.pdf");
    EXPECT_EQ(ledgerDownload::fileName("", QDate(2024, 3, 1), QDate(2024, 3, 2)), "ledger_customer_20240301_20240302.pdf");
    EXPECT_TRUE(ledgerDownload::folder().endsWith("/ledgers"));
}
