// The scan and search bar in a real offscreen window over a real item
// table, with the fake outlet server for the master catalogue.
#include "ui/placeorder/retail_scan_bar.h"

#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "provider/place_order_provider.h"
#include "ui/dialog/custom_list_dialog.h"
#include "provider/place_order_link.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/placeorder/elided_label.h"
#include "ui/placeorder/quick_add_item_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

Json item(const std::string &id, const std::string &name, const std::string &barcode = "",
          const std::string &price = "10")
{
    return Json{{"dishid", id},       {"dishname", name},         {"cusineid", "1"},
                {"price", price},     {"price_without_tax", price}, {"tax_amt", "0"},
                {"barcode_no", barcode}, {"platform", "1"},        {"sold_by", "each"}};
}

QStringList namesOf(const std::vector<DishPojo> &items)
{
    QStringList out;
    for (const DishPojo &d : items) out << d.dishname.value_or(QString());
    return out;
}

class ScanBarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        DialogScript::clear();
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("currency", QStringLiteral("Rs"));
        PlaceOrderGlobals::saleCustomer.reset();
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
        Json items = Json::array({item("1", "Masala tea", "8901"), item("2", "Ginger tea", "8902"),
                                  item("3", "Lemon tea", "8903"), item("4", "Coffee", "8904"),
                                  item("5", "Tea biscuit", "tea"), item("6", "Weighed rice", "#1234567")});
        DBDishes::replaceAll(items);
        provider = std::make_unique<PlaceOrderProvider>();
        window = std::make_unique<QWidget>();
        window->resize(1000, 600);
        auto *col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        bar = new RetailScanBar("takeaway", [this] { ++added; }, [this] { ++emptySubmits; });
        col->addWidget(bar);
        col->addStretch(1);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        provider.reset();
        DialogScript::clear();
        Clock::install(nullptr);
        PlaceOrderGlobals::saleCustomer.reset();
        api::setConsoleSink({});
    }

    // A punch that only records what it was asked.
    void recordPunches(bool lineAdded = true)
    {
        ScanBarPunch p;
        p.dishClick = [this, lineAdded](DishPojo item, QWidget *, std::function<void()> searchCtrl) -> QCoro::Task<void> {
            punched << item.dishname.value_or(QString());
            if (lineAdded && searchCtrl) searchCtrl();
            co_return;
        };
        p.capturbarcode = [this](QString code, QWidget *) -> QCoro::Task<void> {
            captured << code;
            co_return;
        };
        bar->setPunch(p);
    }

    void type(const QString &text)
    {
        QTest::keyClicks(bar->field(), text);
        QCoreApplication::processEvents();
    }
    void press(int key)
    {
        QTest::keyClick(bar->field(), Qt::Key(key));
        QCoreApplication::processEvents();
    }
    void submit(const QString &text)
    {
        bar->field()->setText(text);
        press(Qt::Key_Return);
        ASSERT_TRUE(testenv::waitUntil([&] { return !bar->isBusy(); }));
    }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    std::unique_ptr<PlaceOrderProvider> provider;
    std::unique_ptr<QWidget> window;
    RetailScanBar *bar = nullptr;
    int added = 0;
    int emptySubmits = 0;
    QStringList punched;
    QStringList captured;
};

} // namespace

TEST_F(ScanBarTest, TypingListsFromTwoCharactersAndClosesBelow)
{
    Json items = Json::array();
    for (int i = 0; i < 60; ++i) items.push_back(item(std::to_string(100 + i), "Soap " + std::to_string(i)));
    DBDishes::addDishes(items);
    EXPECT_EQ(QApplication::focusWidget(), bar->field()); // focused when first shown

    type("s");
    EXPECT_TRUE(bar->results().empty());
    EXPECT_FALSE(bar->listShown());
    type("o");
    EXPECT_EQ(bar->results().size(), 50u);
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->listShown(); }));
    auto *list = qobject_cast<ScanBarResults *>(bar->resultsList());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->rowCount(), 50);
    EXPECT_EQ(list->height(), RetailScanBar::kListMaxHeight);
    // Landscape: 65 % of the window, under the bar's left edge.
    EXPECT_EQ(list->width(), 650);
    EXPECT_EQ(list->geometry().top(), bar->geometry().bottom() + 1);
    auto *row = list->findChild<QWidget *>("row0");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChild<QLabel *>("price")->text().left(3), "Rs ");

    // Portrait: as wide as the window, and it follows a resize.
    window->resize(500, 900);
    ASSERT_TRUE(testenv::waitUntil([&] { return list->width() == 500; }));
    EXPECT_EQ(list->x(), 0);
    window->resize(1000, 600);
    ASSERT_TRUE(testenv::waitUntil([&] { return list->width() == 650; }));

    window->grab().save(testenv::outputDir() + "/scan_bar_list.png");

    press(Qt::Key_Backspace);
    EXPECT_TRUE(bar->results().empty());
    EXPECT_TRUE(testenv::waitUntil([&] { return !bar->listShown(); }));
}

// A keystroke changes the rows that differ: the list keeps its row widgets,
// each showing the new item at its place, and a shorter list shows fewer
// rows; a tap on a reused row punches the item now shown there.
TEST_F(ScanBarTest, AKeystrokeKeepsTheRowsAndChangesTheirTexts)
{
    recordPunches();
    DBDishes::addDishes(Json::array({item("1", "Soap Bar"), item("2", "Soap Liquid"), item("3", "Sofa Cover")}));
    type("so");
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->listShown(); }));
    auto *list = qobject_cast<ScanBarResults *>(bar->resultsList());
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowCount(), 3);
    const auto row = [&](int i) { return list->findChild<QWidget *>(QStringLiteral("row%1").arg(i)); };
    const auto name = [&](int i) { return row(i)->findChild<ElidedLabel *>(QStringLiteral("name"))->fullText(); };
    QPointer<QWidget> first = row(0), second = row(1);
    EXPECT_EQ(name(2), "Sofa Cover");

    type("f");
    ASSERT_TRUE(testenv::waitUntil([&] { return list->rowCount() == 1; }));
    EXPECT_EQ(row(0), first.data());
    EXPECT_EQ(name(0), "Sofa Cover");
    EXPECT_EQ(row(1), nullptr);
    EXPECT_TRUE(second && second->isHidden());

    press(Qt::Key_Backspace);
    ASSERT_TRUE(testenv::waitUntil([&] { return list->rowCount() == 3; }));
    EXPECT_EQ(row(0), first.data());
    EXPECT_EQ(row(1), second.data());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(name(1), "Soap Liquid");
    QTest::mouseClick(row(1), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return !punched.isEmpty(); }));
    EXPECT_EQ(punched, QStringList{"Soap Liquid"});
}

// A slow reply to an older keystroke must not replace a newer one's results.
TEST_F(ScanBarTest, AnOlderSearchReplyNeverReplacesANewerOne)
{
    int answered = 0;
    bar->setSearch([&answered](QWidget *, QString text, QString) -> QCoro::Task<std::vector<DishPojo>> {
        const Json reply = co_await cuisineDishAPI::searchItem(text);
        ++answered;
        std::vector<DishPojo> out;
        if (reply.is_array())
            for (const Json &j : reply) out.push_back(DishPojo::fromJson(j));
        co_return out;
    });
    server.queueReply("search_item_data", Reply::json(Json::array({item("1", "Old A"), item("2", "Old B")})).slow(400));
    server.queueReply("search_item_data", Reply::json(Json::array({item("3", "New")})));
    type("ab");
    type("c");
    ASSERT_TRUE(testenv::waitUntil([&] { return answered == 2; }));
    QCoreApplication::processEvents();
    const auto asked = server.requestsTo("search_item_data");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].field("search_str"), "ab");
    EXPECT_EQ(asked[1].field("search_str"), "abc");
    EXPECT_EQ(namesOf(bar->results()), QStringList{"New"});

    // Deleting back to one character also outruns a slow reply.
    server.queueReply("search_item_data", Reply::json(Json::array({item("1", "Late")})).slow(300));
    type("d");
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    press(Qt::Key_Backspace);
    EXPECT_EQ(bar->field()->text(), "a");
    ASSERT_TRUE(testenv::waitUntil([&] { return answered == 5; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar->results().empty());
}

TEST_F(ScanBarTest, ArrowKeysMoveTheSelectionAndEnterPunchesIt)
{
    recordPunches();
    Json more = Json::array();
    for (int i = 1; i <= 8; ++i) more.push_back(item(std::to_string(20 + i), "Tea 0" + std::to_string(i)));
    DBDishes::addDishes(more);
    type("te");
    ASSERT_EQ(bar->results().size(), 12u);
    EXPECT_EQ(bar->selectedIndex(), -1);
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->listShown(); }));
    QScrollBar *scroll = qobject_cast<ScanBarResults *>(bar->resultsList())->scroll()->verticalScrollBar();
    ASSERT_TRUE(testenv::waitUntil([&] { return scroll->maximum() > 0; }));

    press(Qt::Key_Up); // from none: the first row
    EXPECT_EQ(bar->selectedIndex(), 0);
    EXPECT_EQ(bar->scrollTarget(), 0);
    press(Qt::Key_Down);
    EXPECT_EQ(bar->scrollTarget(), 53); // a row and its divider
    for (int i = 0; i < 14; ++i) press(Qt::Key_Down);
    EXPECT_EQ(bar->selectedIndex(), 11); // held at the last row
    EXPECT_TRUE(bar->resultsList()->findChild<QWidget *>("row11")->property("selected").toBool());
    EXPECT_FALSE(bar->resultsList()->findChild<QWidget *>("row10")->property("selected").toBool());
    EXPECT_EQ(bar->scrollTarget(), scroll->maximum());
    EXPECT_TRUE(testenv::waitUntil([&] { return scroll->value() == scroll->maximum(); }));
    press(Qt::Key_Up);
    EXPECT_EQ(bar->selectedIndex(), 10);
    const QString chosen = bar->results()[10].dishname.value_or(QString());
    press(Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return added == 1; }));
    EXPECT_EQ(punched, QStringList{chosen});
    // The punch's after-add step cleared the bar.
    EXPECT_EQ(bar->field()->text(), "");
    EXPECT_TRUE(bar->results().empty());
    EXPECT_EQ(bar->selectedIndex(), -1);

    // Enter with no row selected submits the text: several matches stay listed.
    punched.clear();
    type("te");
    press(Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return !bar->isBusy(); }));
    EXPECT_TRUE(punched.isEmpty());
    EXPECT_EQ(bar->results().size(), 12u);

    // A tap on a row punches its item.
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->listShown(); }));
    QWidget *row1 = bar->resultsList()->findChild<QWidget *>("row1");
    const QString tapped = bar->results()[1].dishname.value_or(QString());
    QTest::mouseClick(row1, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return punched.size() == 1; }));
    EXPECT_EQ(punched, QStringList{tapped});
}

TEST_F(ScanBarTest, EnterRoutesEachKindOfText)
{
    recordPunches();
    struct Case {
        const char *text;
        QStringList punched;
        QStringList captured;
        size_t listed;
        int emptySubmits;
    };
    const Case cases[] = {
        {"   ", {}, {}, 0, 1},                        // blanks: the host's empty submit
        {"#1234567", {}, {"#1234567"}, 0, 0},         // "#" codes never reach the barcode lookup
        {" 8904 ", {"Coffee"}, {}, 0, 0},             // stored barcode, trimmed
        {"tea", {"Tea biscuit"}, {}, 0, 0},           // barcode wins over several name matches
        {"lemon", {"Lemon tea"}, {}, 0, 0},           // one match: punched without a list
        {"904", {"Coffee"}, {}, 0, 0},                // one match by part of a barcode
        {"890", {}, {}, 4, 0},                        // several: listed for a choice
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        punched.clear();
        captured.clear();
        emptySubmits = 0;
        added = 0;
        submit(c.text);
        EXPECT_EQ(punched, c.punched);
        EXPECT_EQ(captured, c.captured);
        EXPECT_EQ(bar->results().size(), c.listed);
        EXPECT_EQ(emptySubmits, c.emptySubmits);
        EXPECT_EQ(added, int(c.punched.size())); // the host hears every chosen punch, not the scale codes
        if (!c.captured.isEmpty()) {
            EXPECT_EQ(bar->field()->text(), "");
        }
        bar->field()->clear();
    }
}

TEST_F(ScanBarTest, WithoutAnEmptySubmitCallbackEnterOnNothingDoesNothing)
{
    recordPunches();
    bar->setCallbacks([this] { ++added; }, {});
    submit("  ");
    EXPECT_TRUE(punched.isEmpty());
    EXPECT_EQ(added, 0);
}

// A scan is never lost: an Enter while the code before it is still being
// handled (its punch here) queues its code, which is handled after it; the
// field is empty for the next scan as soon as a code leaves it, and a
// repeated Enter on nothing adds nothing.
TEST_F(ScanBarTest, ACodeEnteredWhileTheFirstIsHandledWaitsItsTurn)
{
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    ScanBarPunch slow;
    slow.dishClick = [this](DishPojo item, QWidget *, std::function<void()>) -> QCoro::Task<void> {
        co_await Clock::current().delay(2s);
        punched << item.dishname.value_or(QString());
    };
    slow.capturbarcode = [](QString, QWidget *) -> QCoro::Task<void> { co_return; };
    bar->setPunch(slow);
    type("8901");
    press(Qt::Key_Return);
    EXPECT_TRUE(bar->isBusy());
    EXPECT_EQ(bar->field()->text(), "");
    press(Qt::Key_Return); // again, on nothing: no checkout either
    type("8902");
    EXPECT_EQ(bar->field()->text(), "8902"); // not joined to the first
    press(Qt::Key_Return);
    EXPECT_EQ(bar->field()->text(), "");
    clock.advance(2s);
    ASSERT_TRUE(testenv::waitUntil([&] { return punched.size() == 1; }));
    EXPECT_TRUE(bar->isBusy());
    clock.advance(2s);
    ASSERT_TRUE(testenv::waitUntil([&] { return !bar->isBusy(); }));
    EXPECT_EQ(punched, (QStringList{"Masala tea", "Ginger tea"}));
    EXPECT_EQ(added, 2);
    EXPECT_EQ(emptySubmits, 0);
}

// The master-catalogue look-up of an unknown long code keeps the bar busy;
// the next scan typed meanwhile is rung up once the first is answered.
TEST_F(ScanBarTest, AScanDuringTheCatalogueLookUpOfAnUnknownCodeIsRungUpAfterIt)
{
    recordPunches();
    KeyConst::saveVal("allow_pos_add_item", true);
    server.setReply("lookup_master_item", Reply::stalled());
    DialogScript::push("QuickAddItemDialog", std::nullopt); // the unknown code's: cancelled
    type("89000000000175");
    press(Qt::Key_Return);
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("lookup_master_item").size() == 1; }));
    type("8901");
    press(Qt::Key_Return);
    EXPECT_EQ(bar->field()->text(), "");
    EXPECT_TRUE(punched.isEmpty());
    ASSERT_TRUE(server.release(int(server.requests().size()) - 1, Reply::json(Json{{"success", 0}})));
    ASSERT_TRUE(testenv::waitUntil([&] { return !bar->isBusy(); }));
    EXPECT_EQ(DialogScript::opened(), QStringList{"QuickAddItemDialog"});
    EXPECT_EQ(punched, QStringList{"Masala tea"});
    EXPECT_EQ(added, 1);
}

// A code from outside the field (the keyboard-wedge listener) takes the
// same road and waits its turn as well.
TEST_F(ScanBarTest, ACodeFromOutsideTheFieldTakesTheFieldsRoad)
{
    recordPunches();
    KeyConst::saveVal("allow_pos_add_item", false);
    bar->scan("8903");
    ASSERT_TRUE(testenv::waitUntil([&] { return !bar->isBusy(); }));
    EXPECT_EQ(punched, QStringList{"Lemon tea"});
    bar->scan("424242");
    ASSERT_TRUE(testenv::waitUntil([&] { return !bar->isBusy(); }));
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_EQ(feedback.toasts().back(), "No item found for \"424242\"");
}

TEST_F(ScanBarTest, NoMatchWithAddingSwitchedOffOnlySaysSo)
{
    recordPunches();
    KeyConst::saveVal("allow_pos_add_item", false);
    submit("12345678");
    ASSERT_FALSE(feedback.toasts().empty());
    EXPECT_EQ(feedback.toasts().back(), "No item found for \"12345678\"");
    EXPECT_EQ(bar->field()->text(), "12345678");
    EXPECT_TRUE(server.requestsTo("lookup_master_item").empty());
    EXPECT_FALSE(DialogScript::opened().contains("QuickAddItemDialog"));
}

TEST_F(ScanBarTest, NoMatchOpensQuickAddAskingTheCatalogueOnlyForLongDigitCodes)
{
    recordPunches();
    KeyConst::saveVal("allow_pos_add_item", true);
    server.setReply("lookup_master_item",
                    Reply::json(Json{{"success", 1}, {"item", Json{{"name", "Sparkle soap"}, {"mrp", "45"}}}}));
    struct Case {
        const char *text;
        bool asksCatalogue;
        bool fromCatalog;
    };
    const Case cases[] = {
        {"55555", false, false},
        {"555555", true, true},
        {"55555a", false, false},
        {"blue soap", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        server.clearRequests();
        bool seen = false;
        DialogScript::pushFn("QuickAddItemDialog", [&](QWidget *content) -> DialogResult {
            auto *d = qobject_cast<QuickAddItemDialog *>(content);
            seen = d != nullptr;
            if (d) {
                EXPECT_EQ(d->barcode(), QString(c.text));
                EXPECT_EQ(d->fromCatalog(), c.fromCatalog);
                EXPECT_EQ(d->nameField()->text(), c.fromCatalog ? "Sparkle soap" : "");
            }
            return std::nullopt; // cancelled
        });
        submit(c.text);
        EXPECT_TRUE(seen);
        const auto asked = server.requestsTo("lookup_master_item");
        ASSERT_EQ(asked.size(), c.asksCatalogue ? 1u : 0u);
        if (c.asksCatalogue) {
            EXPECT_EQ(asked[0].field("barcode"), QString(c.text));
        }
        // Cancelled: nothing punched, the text stays.
        EXPECT_TRUE(punched.isEmpty());
        EXPECT_EQ(bar->field()->text(), QString(c.text));
    }

    // Any reply but success 1 with an item map: a new item.
    const Json replies[] = {Json{{"success", 0}, {"item", Json{{"name", "X"}}}}, Json{{"success", 1}, {"item", "X"}},
                            Json{{"success", 1}}, Json::array()};
    for (const Json &r : replies) {
        SCOPED_TRACE(r.dump());
        server.setReply("lookup_master_item", Reply::json(r));
        bool fromCatalog = true;
        DialogScript::pushFn("QuickAddItemDialog", [&](QWidget *content) -> DialogResult {
            fromCatalog = qobject_cast<QuickAddItemDialog *>(content)->fromCatalog();
            return std::nullopt;
        });
        submit("9876543");
        EXPECT_FALSE(fromCatalog);
    }
}

TEST_F(ScanBarTest, AnItemMadeInQuickAddIsPunchedAndTheBarCleared)
{
    recordPunches(false); // the punch leaves the bar alone: the bar clears itself
    KeyConst::saveVal("allow_pos_add_item", true);
    DishPojo made;
    made.dishid = "77";
    made.dishname = "Sparkle soap";
    DialogScript::push("QuickAddItemDialog", QVariant::fromValue(made));
    submit("555");
    EXPECT_EQ(punched, QStringList{"Sparkle soap"});
    EXPECT_EQ(added, 1);
    EXPECT_EQ(bar->field()->text(), "");
}

TEST_F(ScanBarTest, TheCustomerChipAttachesChangesAndDetachesTheSaleCustomer)
{
    auto *chip = bar->findChild<QToolButton *>("customerChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "Guest");
    // The bar redraws on every change the settings model announces.
    CustomerPojo meera;
    meera.id = "1";
    meera.name = "Meera";
    PlaceOrderGlobals::saleCustomer = meera;
    provider->setOnlineCnt(1);
    EXPECT_EQ(chip->text(), "Meera");
    CustomerPojo nameless = meera;
    nameless.name = "";
    PlaceOrderGlobals::saleCustomer = nameless;
    provider->setOnlineCnt(2);
    EXPECT_EQ(chip->text(), "Guest");
    PlaceOrderGlobals::saleCustomer.reset();
    provider->setOnlineCnt(3);

    CustomerPojo asha;
    asha.id = "2";
    asha.name = "Asha";
    DialogScript::push("SearchCustDialog", QVariant::fromValue(asha));
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return chip->text() == "Asha"; }));
    ASSERT_TRUE(PlaceOrderGlobals::saleCustomer);

    // With a customer: the choice dialog. Closing it changes nothing.
    DialogScript::pushFn("CustomListDialog", [&](QWidget *) -> DialogResult { return std::nullopt; });
    QTest::mouseClick(chip, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(chip->text(), "Asha");

    CustomerPojo ravi;
    ravi.id = "3";
    ravi.name = "Ravi";
    DialogScript::push("CustomListDialog", QVariant(0)); // Change customer
    DialogScript::push("SearchCustDialog", QVariant::fromValue(ravi));
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return chip->text() == "Ravi"; }));

    DialogScript::push("CustomListDialog", QVariant(1)); // Switch to Guest
    QTest::mouseClick(chip, Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return chip->text() == "Guest"; }));
    EXPECT_FALSE(PlaceOrderGlobals::saleCustomer);

    // A search that closes with something else attaches nothing.
    DialogScript::push("SearchCustDialog", QVariant(QStringLiteral("Ravi")));
    QTest::mouseClick(chip, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(PlaceOrderGlobals::saleCustomer);
}

TEST_F(ScanBarTest, TheEstimateChipFlipsTheMode)
{
    auto *chip = bar->findChild<QToolButton *>("estimateChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_EQ(chip->text(), "Estimate");
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_TRUE(provider->estimateOrder);
    EXPECT_EQ(chip->text(), QString::fromUtf8("ESTIMATE \u00B7 tap for Bill"));
    EXPECT_TRUE(bar->property("estimate").toBool());
    window->grab().save(testenv::outputDir() + "/scan_bar_estimate.png");
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_FALSE(provider->estimateOrder);
    EXPECT_EQ(chip->text(), "Estimate");
}

TEST_F(ScanBarTest, TheClearButtonEmptiesFieldAndList)
{
    type("tea");
    ASSERT_TRUE(testenv::waitUntil([&] { return bar->listShown(); }));
    QAction *clear = bar->field()->findChild<QAction *>("clearAction");
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isVisible());
    clear->trigger();
    EXPECT_EQ(bar->field()->text(), "");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(testenv::waitUntil([&] { return !bar->listShown(); }));
    EXPECT_EQ(QApplication::focusWidget(), bar->field());
}

TEST_F(ScanBarTest, PastedLineFeedsAreDropped)
{
    bar->field()->setText("89\n01");
    EXPECT_EQ(bar->field()->text(), "8901");
}

// With the real punch service: a scanned barcode ends up as a cart line.
TEST_F(ScanBarTest, AStoredBarcodeBecomesACartLine)
{
    KeyConst::saveVal("qty_dialog", false);
    submit("8903");
    ASSERT_TRUE(testenv::waitUntil([&] { return !AppConst::dishorederlist.empty(); }));
    EXPECT_EQ(AppConst::dishorederlist.front().dishname.value_or(QString()), "Lemon tea");
    EXPECT_EQ(AppConst::dishorederlist.front().qty.value_or(QString()), "1");
    EXPECT_TRUE(testenv::waitUntil([&] { return bar->field()->text().isEmpty(); }));
    EXPECT_EQ(added, 1);
}

// The rows' price labels reuse the sizes measured for a price shown before;
// every label must still report what a plain label measures for its own
// text, whichever price the reused row showed before and whichever row was
// marked, so the names are cut where they always were.
TEST_F(ScanBarTest, PriceLabelsMeasureAsAPlainLabelAcrossLists)
{
    DBDishes::addDishes(Json::array({item("11", "Soap small", "", "5"), item("12", "Soap large", "", "12345.75"),
                                     item("13", "Soup wide", "", "888888.88"), item("14", "Soup thin", "", "1")}));
    auto *list = static_cast<ScanBarResults *>(nullptr);
    const auto check = [&](const QString &query, const QStringList &names) {
        bar->field()->clear();
        type(query);
        ASSERT_TRUE(testenv::waitUntil([&] {
            list = qobject_cast<ScanBarResults *>(bar->resultsList());
            return bar->listShown() && list && list->rowCount() == names.size();
        }));
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE((query + QStringLiteral(" row %1").arg(i)).toStdString());
            QWidget *row = list->findChild<QWidget *>(QStringLiteral("row%1").arg(i));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->findChild<ElidedLabel *>("name")->fullText(), names[i]);
            QLabel *price = row->findChild<QLabel *>("price");
            QLabel plain(price->text());
            plain.setFont(price->font());
            EXPECT_EQ(price->sizeHint(), plain.sizeHint()) << price->text().toStdString();
            EXPECT_EQ(price->minimumSizeHint(), plain.minimumSizeHint()) << price->text().toStdString();
        }
        press(Qt::Key_Down); // the next list starts from a marked row
        ASSERT_EQ(bar->selectedIndex(), 0);
    };
    // The same rows show prices of other widths, then the first ones again.
    const struct {
        const char *query;
        QStringList names;
    } lists[] = {
        {"soa", {"Soap large", "Soap small"}},
        {"sou", {"Soup thin", "Soup wide"}},
        {"so", {"Soap large", "Soap small", "Soup thin", "Soup wide"}},
        {"soa", {"Soap large", "Soap small"}},
    };
    for (const auto &l : lists) check(QString::fromLatin1(l.query), l.names);
}
