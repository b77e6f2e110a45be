// The demo outlet's wallets, cards and packages, read with the program's own
// request libraries: the paged customer list, the card holders, the ledger
// a top-up, refund, correction or deletion changes, the ledger PDF, card
// issue and edit, and the packages of a regular.
#include "apis/api_service.h"
#include "apis/appointment_api.h"
#include "apis/authentication_api.h"
#include "apis/wallet_api.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "model/customer_records.h"
#include "services/ledger_download.h"
#include "support/demo_outlet_process.h"
#include "support/fake_connectivity.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"

#include <QDate>
#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

using Json = nlohmann::ordered_json;

// Each test gets a new fixture object and with it a newly started outlet process, so the literal
// balances and counts below refer to the state in which that process starts. The tests change data
// through one request and then read it back through another, which shows what the outlet kept and
// not just what it replied.
class DemoWallets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A sink that drops its text keeps the console lines out of the test output; TearDown
        // replaces it with an empty function.
        api::setConsoleSink([](const QString &) {});
        // The translations are shared by the whole test program, so a fixture that ran earlier may
        // have loaded them already.
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        shop = std::make_unique<DemoOutletProcess>();
        // A fatal failure here leaves SetUp and GoogleTest then skips the test body, so no request
        // is sent without an outlet behind it.
        ASSERT_TRUE(shop->start()) << shop->errors().toStdString();
        shop->installAsApiBase();
        KeyConst::saveString("rest_id", QStringLiteral("101"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("demo-101"));
        KeyConst::saveString("waiterid", QStringLiteral("7"));
    }
    void TearDown() override { api::setConsoleSink({}); }

    // Looks a customer up by id through the search request and expects exactly one hit. On any
    // other answer the test is marked failed and an empty record is returned, so a caller that
    // reads the cards directly relies on the hit.
    CustomerPojo byId(const char *id)
    {
        const Json r = testenv::run(walletAPI::searchCustomer(QString::fromLatin1(id), nullptr));
        EXPECT_TRUE(r.is_array() && r.size() == 1) << r.dump();
        return r.is_array() && !r.empty() ? CustomerPojo::fromJson(r[0]) : CustomerPojo{};
    }
    // Reads the first card alone. The two placeholder texts can't equal an amount, so a failed
    // comparison shows whether the card or its balance was absent.
    static QString balanceOf(const CustomerPojo &c)
    {
        return c.cardData && !c.cardData->empty() ? c.cardData->front().currentBalance.value_or("?") : QStringLiteral("<no card>");
    }
    std::vector<LedgerPojo> ledger(const char *id)
    {
        // The range ends tomorrow, so an entry stamped today is inside it whether or not the end
        // date itself counts.
        const QDate today = QDate::currentDate();
        // From a month back: the demo's entries are of this month, up to now.
        const Json r = testenv::run(walletAPI::getLedgerInfo(QString::fromLatin1(id), today.addMonths(-1), today.addDays(1),
                                                             nullptr));
        return api::listOf<LedgerPojo>(r);
    }

    FakeConnectivity net;
    RecordingFeedback feedback;
    // Declared last and therefore destroyed first, while the connectivity and feedback doubles
    // still exist.
    std::unique_ptr<DemoOutletProcess> shop;
};

} // namespace

TEST_F(DemoWallets, CustomerListPagesAndTypes)
{
    // A customer without a name becomes an empty string instead of being dropped, so the
    // comparison also catches a wrong number of rows.
    auto names = [](const Json &page) {
        QStringList out;
        for (const CustomerPojo &c : api::listOf<CustomerPojo>(page)) out << c.name.value_or(QString());
        return out;
    };
    const Json p1 = testenv::run(authenticationAPI::getCustomerList(1, "all"));
    EXPECT_EQ(names(p1), (QStringList{"Ravi Kumar", "Priya Sharma", "Anil Mehta", "Sunita Rao", "Farhan Ali"}));
    // Six customers at five to a page: page 1 is full, page 2 holds the sixth, and page 3 is an
    // empty list and not an error.
    EXPECT_EQ(names(testenv::run(authenticationAPI::getCustomerList(2, "all"))), QStringList{"Meera Nair"});
    EXPECT_TRUE(testenv::run(authenticationAPI::getCustomerList(3, "all")).empty());
    EXPECT_EQ(names(testenv::run(authenticationAPI::getCustomerList(1, "wallet_customers"))),
              (QStringList{"Ravi Kumar", "Priya Sharma"}));
    const auto due = api::listOf<CustomerPojo>(testenv::run(authenticationAPI::getCustomerList(1, "due_partial_payment")));
    // Fatal, because the next line indexes the list.
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(due[0].dueAmt, "350.00");
}

TEST_F(DemoWallets, TheLedgerFollowsEveryChangeOfTheWallet)
{
    const CustomerPojo ravi = byId("1");
    EXPECT_EQ(ravi.cardData->front().cardNumber, "DM1001");
    EXPECT_EQ(balanceOf(ravi), "1100.00");
    EXPECT_EQ(balanceOf(byId("2")), "40.00");
    EXPECT_EQ(byId("2").walletCreditCustomer, "enable");
    // The top-up is checked against this count plus one, so the test doesn't depend on how many
    // entries the outlet starts with.
    const size_t before = ledger("1").size();
    ASSERT_GE(before, 1u);

    const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    // 1100.00 + 250 = 1350.00. Payment mode "3" comes back in the entry as the text "UPI", and the
    // typed "250" as "250.00".
    EXPECT_EQ(testenv::run(walletAPI::addBalance("1", "1", "250", now, "3", nullptr))["success"], 1);
    EXPECT_EQ(balanceOf(byId("1")), "1350.00");
    const auto after = ledger("1");
    ASSERT_EQ(after.size(), before + 1);
    // The new entry is the last of the list. The reference points into the list held in this test,
    // so its id stays usable for the correction and the deletion below, though the outlet's ledger
    // moves on.
    const LedgerPojo &top = after.back();
    EXPECT_EQ(top.transactionType, "credit");
    EXPECT_EQ(top.amount, "250.00");
    EXPECT_EQ(top.newBalance, "1350.00");
    EXPECT_EQ(top.paymentModeText, "UPI");
    // An empty order number sets a top-up apart from the entries of orders, which the loop at the
    // end relies on.
    EXPECT_EQ(top.orderNo, "");

    // 5000 is more than the 1350.00 on the card. The refusal changes nothing: the refund of 50
    // that follows ends at 1350.00 - 50 = 1300.00.
    const Json tooMuch = testenv::run(walletAPI::refundBalance("1", "1", "5000", now, "1", nullptr));
    EXPECT_EQ(tooMuch["success"], 0);
    EXPECT_EQ(tooMuch["message"], "The refund is more than the wallet balance.");
    EXPECT_EQ(testenv::run(walletAPI::refundBalance("1", "1", "50", now, "1", nullptr))["success"], 1);
    EXPECT_EQ(balanceOf(byId("1")), "1300.00");

    // A correction moves the balance by the difference, not by the new amount: 250 becomes 200, so
    // 1300.00 falls by 50 to 1250.00.
    EXPECT_EQ(testenv::run(walletAPI::updateBalance(top.id.value_or(""), "200", "Typed 250", nullptr))["success"], 1);
    EXPECT_EQ(balanceOf(byId("1")), "1250.00");
    // Deleting takes back the corrected 200 and not the 250 first typed: 1250.00 - 200 = 1050.00,
    // which is the opening 1100.00 less the refund of 50.
    EXPECT_EQ(testenv::run(walletAPI::deleteBalance(top.id.value_or(""), "Wrong card", nullptr))["success"], 1);
    EXPECT_EQ(balanceOf(byId("1")), "1050.00");
    // An entry of an order is not changed.
    int ofOrders = 0;
    for (const LedgerPojo &e : ledger("1")) {
        if (e.orderNo.value_or("").isEmpty()) continue;
        ++ofOrders;
        EXPECT_EQ(testenv::run(walletAPI::deleteBalance(e.id.value_or(""), "x", nullptr))["success"], 0);
    }
    // Without this count the loop would also pass on a ledger that had no order entries.
    EXPECT_EQ(ofOrders, 2);
    // The separate balance request must agree with the card record, and it also shows that the
    // refused deletions took nothing.
    const Json balance = testenv::run(walletAPI::checkBalance("1", "1", nullptr));
    EXPECT_EQ(balance["current_balance"], "1050.00");
}

TEST_F(DemoWallets, TheLedgerPdfIsServedByTheOutlet)
{
    const QDate today = QDate::currentDate();
    // From the first of the month to today; on the first day of a month both ends are the same
    // date.
    const Json r = testenv::run(walletAPI::ledgerPDF("1", QDate(today.year(), today.month(), 1), today, nullptr));
    ASSERT_EQ(r["success"], 1) << r.dump();
    const QString url = QString::fromStdString(r["file_url"].get<std::string>());
    // The link has to lead back to the process started here, since the download below fetches it.
    EXPECT_TRUE(url.startsWith(shop->baseUrl()));
    const QString path = QDir(testenv::dataDir()).filePath("ledger.pdf");
    const ledgerDownload::Result got = testenv::run(ledgerDownload::download(url, path));
    ASSERT_TRUE(got.path) << got.line.toStdString();
    QProcess text;
    // Needs the pdftotext tool on the search path. The "-" sends the text to standard output,
    // where it is read below.
    text.start("pdftotext", {path, "-"});
    // False when the tool can't be started as well as when it takes longer than 15 seconds.
    ASSERT_TRUE(text.waitForFinished(15000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Demo Mart - Wallet ledger")) << out.toStdString();
    EXPECT_TRUE(out.contains("Ravi Kumar (9000000010)"));
    EXPECT_TRUE(out.contains("credit"));
}

TEST_F(DemoWallets, CardsAreIssuedAndEdited)
{
    CustomerPojo kavya;
    kavya.name = QStringLiteral("Kavya Iyer");
    kavya.phoneNo = QStringLiteral("9123456780");
    kavya.email = QString();
    kavya.address = QString();
    const Json added = testenv::run(authenticationAPI::addCustomer(nullptr, kavya, QStringLiteral("DM5001")));
    ASSERT_EQ(added["success"], 1) << added.dump();
    // Finding the new customer by card number shows that one request stored both the customer and
    // the card.
    const Json found = testenv::run(walletAPI::searchByPhoneCard("DM5001", nullptr));
    ASSERT_TRUE(found.is_array() && found.size() == 1) << found.dump();
    EXPECT_EQ(found[0]["name"], "Kavya Iyer");
    EXPECT_EQ(testenv::run(authenticationAPI::addCustomerCard(nullptr, "3", "DM5002"))["success"], 1);
    const CustomerPojo anil = byId("3");
    // Exactly one card, so the customer had none before DM5002 was added and front() is that card.
    ASSERT_TRUE(anil.cardData && anil.cardData->size() == 1);
    const QString cardId = anil.cardData->front().id.value_or("");
    EXPECT_EQ(testenv::run(authenticationAPI::updateCard(cardId, "DM5003", "2051-01-01", nullptr))["success"], 1);
    EXPECT_EQ(byId("3").cardData->front().cardNumber, "DM5003");
    EXPECT_EQ(byId("3").cardData->front().cardExpiryDate, "2051-01-01");
    // The update starts from the record as read and changes one field, so the other fields go back
    // with the values they had.
    CustomerPojo credit = byId("3");
    credit.walletCreditCustomer = QStringLiteral("enable");
    EXPECT_EQ(testenv::run(authenticationAPI::updateCustomer(nullptr, credit))["success"], 1);
    EXPECT_EQ(byId("3").walletCreditCustomer, "enable");
}

TEST_F(DemoWallets, PackagesAndTheFoodCourtsCustomer)
{
    const Json packs = testenv::run(appointmentAPI::getCustPacks("1", nullptr));
    ASSERT_TRUE(packs.is_array() && packs.size() == 2) << packs.dump();
    EXPECT_EQ(packs[0]["package_item"][0]["item_id"], "1");
    // A package without an end has no such key at all, which is different from an empty date.
    EXPECT_FALSE(packs[1].contains("end_date"));
    EXPECT_TRUE(testenv::run(appointmentAPI::getCustPacks("4", nullptr)).empty());
    const Json fc = testenv::run(walletAPI::searchFoodCourtCust("9000000011", nullptr));
    EXPECT_EQ(fc["wallet_balance"], "40.00");
    // An unknown phone is answered with an object whose success is 0, unlike the package list
    // above, which is simply empty.
    EXPECT_EQ(testenv::run(walletAPI::searchFoodCourtCust("9999999999", nullptr))["success"], 0);
}
