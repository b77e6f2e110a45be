// The cashier summary against the fake outlet server, and the cash-flow
// category picker.

#include "periphery_fixture.h"

#include "print/other_print_receipt.h"
#include "print/printer_info.h"
#include "support/tcp_capture.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_search.h"
#include "ui/dayclose/cash_flow_category_dialog.h"
#include "ui/dayclose/cashier_summary_dialog.h"
#include "ui/home_drawer.h"

#include <QLabel>
#include <QPushButton>

namespace {

// One cashier's entry as the server sends it, with amounts as text. An empty full name exercises
// the fallback to the user name.
Json cashier(const char *user, const char *full, bool cashOuts = true)
{
    Json c{{"user_id", "3"},
           {"user_name", user},
           {"full_name", full},
           {"total_order", "14"},
           {"total_sales", "4520.5"},
           {"today_sales", "1200"},
           {"total_refund", "0"},
           {"total_due", "150"},
           {"cash_in", "500"},
           {"cash_out", "75.25"},
           {"pay_mode_sales", Json::array({Json{{"id", "1"}, {"type", "Cash"}, {"sales", "3000"}},
                                           Json{{"id", "3"}, {"type", "UPI"}, {"sales", "1520.5"}}})}};
    // Without cash-outs the key stays, holding an empty array.
    c["pay_mode_cash_out"] =
        cashOuts ? Json::array({Json{{"id", "1"}, {"type", "Cash"}, {"cash_out", "75.25"}}}) : Json::array();
    return c;
}

Json summary(Json cashiers) { return Json{{"success", 1}, {"cashier_wise_summary", std::move(cashiers)}}; }

class CashierSummary : public PeripheryTest {
protected:
    // Opens the dialog and spins the event loop until it is on top. A timeout is not reported
    // here: the result is then null, so callers check it. An earlier dialog's task must have
    // finished first, because emplace replaces it.
    CashierSummaryDialog *openDialog()
    {
        task.emplace(trevkoAlert::openAlertDialog(&window, new CashierSummaryDialog));
        CashierSummaryDialog *d = nullptr;
        testenv::waitUntil([&] { return (d = topDialog<CashierSummaryDialog>()) != nullptr; });
        return d;
    }
    // Waits for the reply only. The tiles may be built later, so tests that need them wait again.
    static bool loaded(CashierSummaryDialog *d)
    {
        return testenv::waitUntil([d] { return d->reply().has_value(); });
    }
    // Flattens a tile to one text per row, as "label = value", or the label alone where a row has
    // no value, as in a heading. Hidden rows count too, so a closed tile can be read as well.
    static QStringList rowTexts(QWidget *tile)
    {
        QStringList out;
        for (QWidget *row : tile->findChildren<QWidget *>()) {
            if (row->objectName() != "dataRow" && row->objectName() != "heading") continue;
            QString t = row->findChild<QLabel *>("label")->text();
            if (auto *v = row->findChild<QLabel *>("value")) t += " = " + v->text();
            out << t;
        }
        return out;
    }
    // A member, so the running dialog's task outlives openDialog. It is optional because no task
    // exists until a dialog is opened.
    std::optional<QCoro::Task<DialogResult>> task;
};

TEST_F(CashierSummary, TilesPerCashierWithTheOutletsCurrency)
{
    server.setReply("get_balance_cashier_wise",
                    Reply::json(summary(Json::array({cashier("asha", "Asha Rao"), cashier("ravi", "", false)}))));
    CashierSummaryDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(loaded(d));
    const auto req = server.requestsTo("get_balance_cashier_wise").front();
    // The exact key list also proves that no user_id is sent for this brand.
    EXPECT_EQ(req.formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id"}));
    EXPECT_EQ(req.field("restaurant_id"), "12");
    ASSERT_TRUE(testenv::waitUntil([d] { return d->findChild<QWidget *>("cashier1") != nullptr; }));

    QWidget *first = d->findChild<QWidget *>("cashier0");
    QWidget *second = d->findChild<QWidget *>("cashier1");
    // A child counts as visible only when its parents are. Without this wait the check that the
    // rows start hidden could pass merely because the tile was not yet shown.
    ASSERT_TRUE(testenv::waitUntil([&] { return first->isVisible() && second->isVisible(); }));
    EXPECT_EQ(first->findChild<QLabel *>("tileTitle")->text(), "Asha Rao");
    EXPECT_EQ(second->findChild<QLabel *>("tileTitle")->text(), "ravi") << "no full name: the user name";
    EXPECT_FALSE(first->property("open").toBool());
    EXPECT_FALSE(first->findChild<QWidget *>("tileRows")->isVisible());
    QTest::mouseClick(first->findChild<QWidget *>("tileHeader"), Qt::LeftButton);
    EXPECT_TRUE(first->property("open").toBool());
    EXPECT_TRUE(first->findChild<QWidget *>("tileRows")->isVisible());

    auto tr = [](const char *k) { return trevko::tr(QString::fromLatin1(k)); };
    // The outlet's currency, not a fixed "RS".
    EXPECT_EQ(d->currencyLabel(), "INR ");
    // Seven totals come first, then one row per payment mode, then the cash-out heading with its
    // own rows: 7 + 2 + 1 + 1 = 11. Amounts gain two decimals, so 4520.5 reads 4520.50, while the
    // order count stays plain and without currency.
    EXPECT_EQ(rowTexts(first), (QStringList{tr("total_orders") + " = 14", tr("total_sales") + " = INR 4520.50",
                                            tr("todays_total_sales") + " = INR 1200.00",
                                            tr("refund_amt") + " = INR 0.00", tr("amount_due") + " = INR 150.00",
                                            tr("txt_cash_in") + " = INR 500.00", tr("txt_cash_out") + " = INR 75.25",
                                            "Cash = INR 3000.00", "UPI = INR 1520.50", tr("txt_cash_out"),
                                            "Cash = INR 75.25"}));
    const QStringList secondRows = rowTexts(second);
    // Whole strings are compared, so the total row "... = INR 75.25" does not count as the
    // heading.
    EXPECT_EQ(secondRows.count(tr("txt_cash_out")), 0) << "no cash-out heading without cash-outs";
    // The seven totals and two payment modes remain.
    EXPECT_EQ(secondRows.size(), 9);
    EXPECT_EQ(d->findChild<QWidget *>("print"), nullptr) << "this brand prints nothing";
    shoot(&window, "cashier_summary");
}

TEST_F(CashierSummary, NoNetworkOffersARetryThatLoadsAgain)
{
    // The queued reply serves the first request and the standing one serves the retry, so the two
    // loads get different answers.
    server.queueReply("get_balance_cashier_wise", Reply::json(Json{{"success", 101}}));
    server.setReply("get_balance_cashier_wise", Reply::json(summary(Json::array({cashier("asha", "Asha Rao")}))));
    CashierSummaryDialog *d = openDialog();
    ASSERT_TRUE(testenv::waitUntil([d] { return d->findChild<NoInternetDialog *>() != nullptr; }));
    auto *retry = d->findChild<NoInternetDialog *>()->findChild<TrevkoFilledButton *>("tryAgain");
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry->button(), Qt::LeftButton);
    // Two requests in total: the failed load and the retry.
    ASSERT_TRUE(waitForRequests("get_balance_cashier_wise", 2));
    ASSERT_TRUE(testenv::waitUntil([d] { return d->findChild<QWidget *>("cashier0") != nullptr; }));
    EXPECT_EQ(d->findChild<NoInternetDialog *>(), nullptr);
}

TEST_F(CashierSummary, AFailedRequestShowsAnEmptyList)
{
    // With this brand a loaded summary does offer printing, so the missing button below is due to
    // the empty list and not to the brand.
    KeyConst::saveString("brand_id", QString("kovri705"));
    // Three kinds of failure: an HTTP error, a success without the summary key, and an array where
    // an object belongs. Each must still set the dialog's reply, or loaded would time out.
    for (const Reply &r : {Reply::html(500), Reply::json(Json{{"success", 1}}), Reply::json(Json::array())}) {
        server.setReply("get_balance_cashier_wise", r);
        CashierSummaryDialog *d = openDialog();
        ASSERT_TRUE(loaded(d));
        // An absence cannot be waited for, so pending events are run first to let late widgets
        // appear.
        QCoreApplication::processEvents();
        EXPECT_EQ(d->findChild<QWidget *>("cashier0"), nullptr);
        EXPECT_NE(d->findChild<QWidget *>("summaryList"), nullptr);
        EXPECT_EQ(d->findChild<QWidget *>("print"), nullptr) << "nothing to print";
        // Closing the dialog and running its task to the end keeps the next round from finding
        // this dialog on top or replacing an unfinished task.
        DialogHost::topmost(nullptr)->closeWith(std::nullopt);
        testenv::run(std::move(*task));
    }
}

TEST_F(CashierSummary, PerCashierBrandAsksForItsCashierAndPrintsTheSummary)
{
    // Stands in for the network printer: it listens on this machine, and its port goes into the
    // stored printer settings. These and the brand are saved before the dialog opens.
    TcpCapture printer;
    PrinterInfo info;
    info.papersize = QStringLiteral("78mm");
    info.deviceType = QStringLiteral("1");
    info.ip = QStringLiteral("127.0.0.1");
    info.port = QString::number(printer.port());
    KeyConst::saveString("cash_printer_info", info.toText());
    KeyConst::saveVal("cashprinter", true);
    KeyConst::saveString("brand_id", QString("kovri705"));
    server.setReply("get_balance_cashier_wise", Reply::json(summary(Json::array({cashier("asha", "Asha Rao")}))));
    CashierSummaryDialog *d = openDialog();
    ASSERT_TRUE(loaded(d));
    const auto req = server.requestsTo("get_balance_cashier_wise").front();
    // This brand adds user_id to the two keys sent otherwise.
    EXPECT_EQ(req.formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "user_id"}));
    EXPECT_EQ(req.field("user_id"), "3");
    ASSERT_TRUE(testenv::waitUntil([d] { return d->findChild<QPushButton *>("print") != nullptr; }));
    auto *print = d->findChild<QPushButton *>("print");
    EXPECT_EQ(print->text(), trevko::tr("btn_print"));
    QTest::mouseClick(print, Qt::LeftButton);
    // The cashier's sales-summary slip, with this cashier's figures.
    ASSERT_TRUE(printer.waitForClosed(1));
    const QByteArray slip = printer.bytesOf(0);
    EXPECT_TRUE(slip.contains("4520.50")) << slip.toStdString();
    EXPECT_TRUE(slip.contains("1520.50"));
    EXPECT_TRUE(slip.contains("UPI"));
    EXPECT_NE(topDialog<CashierSummaryDialog>(), nullptr) << "the dialog stays open";
}

TEST_F(CashierSummary, TheDrawerOpensIt)
{
    // The entry is checked before it is called. The content it returns is never put in a dialog
    // host here, so the test owns and deletes it.
    ASSERT_TRUE(HomeDrawer::services().cashierSummaryDialog);
    std::unique_ptr<QWidget> content(HomeDrawer::services().cashierSummaryDialog());
    EXPECT_NE(qobject_cast<CashierSummaryDialog *>(content.get()), nullptr);
}

// The ids differ from the positions on purpose: "Shop Rent" sits at index 3 with id 9, so mixing
// up the two would show.
std::vector<QVariantMap> categories(const char *first)
{
    auto entry = [](const char *id, const char *name) {
        return QVariantMap{{"id", QString(id)}, {"category_name", QString(name)}};
    };
    return {entry("0", first), entry("4", "Electricity Bill"), entry("5", "Staff Tea"), entry("9", "Shop Rent"),
            entry("12", "TEA & Snacks")};
}

TEST(CashFlowCategories, SearchAndTheFirstEntry)
{
    // The expected values are positions in the full list, not ids. Searching "tea" gives 2 and 4,
    // for "Staff Tea" and "TEA & Snacks".
    struct Case {
        const char *name;
        bool showFirst;
        QString search;
        std::vector<int> shown;
    };
    const auto list = categories("Select category");
    for (const Case &c : std::vector<Case>{{"placeholder left out", false, "", {1, 2, 3, 4}},
                                           {"all categories offered", true, "", {0, 1, 2, 3, 4}},
                                           {"case and place do not matter", false, "tea", {2, 4}},
                                           {"placeholder never, even when it matches", false, "select", {}},
                                           {"first entry when offered and matching", true, "CATEG", {0}},
                                           {"no match", true, "fuel", {}}})
        EXPECT_EQ(CashFlowCategoryDialog::offered(list, c.showFirst, c.search), c.shown) << c.name;
}

class CashFlowCategory : public PeripheryTest {};

TEST_F(CashFlowCategory, TypingFiltersAndATapAnswersTheEntry)
{
    auto task = trevkoAlert::openAlertDialog(&window, new CashFlowCategoryDialog(categories("All category"), true));
    CashFlowCategoryDialog *d = nullptr;
    ASSERT_TRUE(testenv::waitUntil([&] { return (d = topDialog<CashFlowCategoryDialog>()) != nullptr; }));
    // Reads the names of rows not hidden themselves, since filtered rows may stay in the dialog as
    // hidden widgets.
    auto names = [d] {
        QStringList out;
        for (QLabel *l : d->findChildren<QLabel *>("name"))
            if (!l->parentWidget()->isHidden()) out << l->text();
        return out;
    };
    EXPECT_EQ(names(), (QStringList{"All category", "Electricity Bill", "Staff Tea", "Shop Rent", "TEA & Snacks"}));
    shoot(&window, "cash_flow_category");
    // Of the five names only "Shop Rent" contains "sh", in whatever case.
    QTest::keyClicks(d->findChild<TrevkoSearch *>("categorySearch")->lineEdit(), "sh");
    QCoreApplication::processEvents();
    EXPECT_EQ(names(), (QStringList{"Shop Rent"}));
    // Rows keep their number from the full list: the only one left showing is still category3, not
    // category0.
    QWidget *row = d->findChild<QWidget *>("category3");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    const DialogResult r = testenv::run(std::move(task));
    ASSERT_TRUE(r);
    // The answer is the whole entry as a map, so the caller gets both id and name.
    const QVariantMap chosen = r->toMap();
    EXPECT_EQ(chosen.value("id").toString(), "9");
    EXPECT_EQ(chosen.value("category_name").toString(), "Shop Rent");
}

} // namespace
