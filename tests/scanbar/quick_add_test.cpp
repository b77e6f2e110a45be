// The quick-add dialog opened for real over an offscreen window, against the
// fake outlet server and a real item table.
#include "ui/placeorder/quick_add_item_dialog.h"

#include "apis/api_service.h"
#include "database/db_dishes.h"
#include "database/db_save_pref.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

const Json kCategories = Json::parse(R"([
  {"cuisine_id":"9","cuisine_name":"Combos","type":"combo"},
  {"cuisine_id":"3","cuisine_name":"Soaps"},
  {"cuisine_id":"4"}
])");

// A button's text as drawn ("&&" shows one "&").
QString shown(const QPushButton *b) { return QString(b->text()).replace("&&", "&"); }

class QuickAddTest : public ::testing::Test {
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
        server.setReply("get_cuisine_by_restaurant", Reply::json(kCategories));
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }
    void TearDown() override
    {
        if (pending) {
            if (dialog) trevkoNav::closeDialog(dialog);
            testenv::waitUntil([&] { return closed; });
        }
        window.reset();
        api::setConsoleSink({});
    }

    QCoro::Task<void> openIt(QuickAddItemDialog *d)
    {
        const DialogResult r = co_await trevkoAlert::openAlertDialog(window.get(), d);
        result = r;
        closed = true;
    }
    // Opens the dialog and waits for its categories.
    QuickAddItemDialog *open(const QString &barcode, std::optional<Json> catalog = std::nullopt)
    {
        dialog = new QuickAddItemDialog(barcode, std::move(catalog));
        QSignalSpy loaded(dialog.data(), &QuickAddItemDialog::categoriesLoaded);
        pending.emplace(openIt(dialog));
        EXPECT_TRUE(testenv::waitUntil([&] { return loaded.count() > 0 && dialog->isVisible(); }));
        return dialog;
    }
    // Presses the main button; waits until the dialog closed or the save ended.
    void save()
    {
        QSignalSpy ended(dialog.data(), &QuickAddItemDialog::saveEnded);
        QTest::mouseClick(dialog->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(testenv::waitUntil([&] { return closed || ended.count() > 0; }));
    }
    void setText(QLineEdit *field, const QString &text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
    std::unique_ptr<QWidget> window;
    QPointer<QuickAddItemDialog> dialog;
    std::optional<QCoro::Task<void>> pending;
    DialogResult result;
    bool closed = false;
};

} // namespace

TEST_F(QuickAddTest, ANewItemStartsEmptyWithThePlainCategoriesOffered)
{
    QuickAddItemDialog *d = open("777");
    EXPECT_FALSE(d->fromCatalog());
    EXPECT_EQ(d->note()->text(), QString::fromUtf8("New item \u2014 barcode: 777"));
    EXPECT_EQ(d->nameField()->text(), "");
    EXPECT_EQ(d->priceField()->text(), "");
    EXPECT_EQ(d->stockField()->text(), "1");
    EXPECT_EQ(shown(d->saveButton()), "Add & bill");
    // Combo categories are never offered; the first one is picked already.
    ASSERT_EQ(d->categoryBox()->count(), 2);
    EXPECT_EQ(d->categoryBox()->itemText(0), "Soaps");
    EXPECT_EQ(d->categoryBox()->itemText(1), "");
    EXPECT_EQ(d->selectedCategory(), std::optional<QString>("3"));
    EXPECT_EQ(d->categoryBox()->currentIndex(), 0);
    d->grab().save(testenv::outputDir() + "/quick_add_new.png");
}

TEST_F(QuickAddTest, ACatalogueItemFillsTheForm)
{
    struct Case {
        Json mrp; // null here: the member is absent
        bool absent;
        const char *price;
    };
    const Case cases[] = {
        {Json("45"), false, "45"}, {Json(12.5), false, "12.5"}, {Json(30), false, "30"},
        {Json("0"), false, ""},    {Json("null"), false, ""},   {Json(nullptr), false, ""},
        {Json(""), false, ""},     {Json(nullptr), true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mrp.dump());
        Json catalog{{"name", "Sparkle soap"}, {"hsn", "3401"}};
        if (!c.absent) catalog["mrp"] = c.mrp;
        QuickAddItemDialog d("8901234", catalog);
        EXPECT_TRUE(d.fromCatalog());
        EXPECT_EQ(d.nameField()->text(), "Sparkle soap");
        EXPECT_EQ(d.hsn(), "3401");
        EXPECT_EQ(d.priceField()->text(), QString(c.price));
        EXPECT_EQ(d.note()->text(),
                  QString::fromUtf8("Found in catalog \u2014 review & add to your items.\nBarcode: 8901234"));
    }
}

TEST_F(QuickAddTest, MissingValuesAreCaughtBeforeAnythingIsSent)
{
    struct Case {
        const char *name;
        const char *price;
        bool categoriesFail;
        const char *message;
    };
    const Case cases[] = {
        {"   ", "10", false, "Enter an item name"},
        {"Soap", "10", true, "Pick a category"},
        {"Soap", "  ", false, "Enter a price"},
        // The item is sold at this price at once: it must read as an amount.
        {"Soap", "abc", false, "Enter the price as a number"},
        {"Soap", "-5", false, "Enter the price as a number"},
        {"Soap", "12,50", false, "Enter the price as a number"},
        {"Soap", "1.2.3", false, "Enter the price as a number"},
        {"Soap", ".", false, "Enter the price as a number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        server.setReply("get_cuisine_by_restaurant",
                        c.categoriesFail ? Reply::json(Json{{"success", 0}}) : Reply::json(kCategories));
        QuickAddItemDialog *d = open("777");
        setText(d->nameField(), c.name);
        setText(d->priceField(), c.price);
        save();
        ASSERT_FALSE(feedback.toasts().empty());
        EXPECT_EQ(feedback.toasts().back(), c.message);
        EXPECT_FALSE(closed);
        trevkoNav::closeDialog(d);
        ASSERT_TRUE(testenv::waitUntil([&] { return closed; }));
        closed = false;
    }
    EXPECT_TRUE(server.requestsTo("add_item").empty());

    // A catalogue "mrp" of "0" leaves the price empty: the first press asks for it.
    QuickAddItemDialog *d = open("8901234", Json{{"name", "Sparkle soap"}, {"mrp", "0"}});
    save();
    EXPECT_EQ(feedback.toasts().back(), "Enter a price");
    EXPECT_TRUE(server.requestsTo("add_item").empty());
    trevkoNav::closeDialog(d);
    ASSERT_TRUE(testenv::waitUntil([&] { return closed; }));
    closed = false;

    // A catalogue "mrp" that is no amount is not sent as the price either.
    d = open("8901235", Json{{"name", "Sparkle soap"}, {"mrp", "Rs 45"}});
    save();
    EXPECT_EQ(feedback.toasts().back(), "Enter the price as a number");
    EXPECT_TRUE(server.requestsTo("add_item").empty());
}

TEST_F(QuickAddTest, SavingSendsTheFormOnceAndClosesWithTheStoredItem)
{
    server.setReply("add_item", Reply::json(Json{{"success", 1}}).slow(300));
    server.setReply("get_item_by_barcode",
                    Reply::json(Json{{"success", 1},
                                     {"item", Json{{"dishid", "501"}, {"dishname", "Sparkle soap"}, {"price", "45"},
                                                   {"barcode_no", "123456"}, {"cusineid", "4"}}}}));
    QuickAddItemDialog *d = open("123456", Json{{"name", "Sparkle soap "}, {"hsn", " 3401 "}, {"mrp", "45"}});
    d->stockField()->clear(); // an empty opening stock is sent as "0"
    d->categoryBox()->setCurrentIndex(1);
    emit d->categoryBox()->activated(1);
    EXPECT_EQ(d->selectedCategory(), std::optional<QString>("4"));
    QTest::mouseClick(d->saveButton(), Qt::LeftButton);
    EXPECT_TRUE(d->isSaving());
    EXPECT_EQ(shown(d->saveButton()), QString::fromUtf8("Saving\u2026"));
    EXPECT_FALSE(d->saveButton()->isEnabled());
    EXPECT_FALSE(d->cancelButton()->isEnabled());
    QTest::mouseClick(d->saveButton(), Qt::LeftButton); // disabled: no second item
    ASSERT_TRUE(testenv::waitUntil([&] { return closed; }));

    const auto sent = server.requestsTo("add_item");
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<std::pair<QString, QString>> expected = {
        {"restaurant_id", "12"}, {"rest_unique_id", "u1"},      {"dish_name", "Sparkle soap"},
        {"item_type", "composite_item"}, {"cuisine_id", "4"},   {"composite_item_track_stock", "true"},
        {"sold_by", "each"},     {"price", "45"},               {"in_stock", "0"},
        {"low_stock", "0"},      {"barcode_no", "123456"},      {"hsn_no", "3401"},
        {"brand", ""},           {"attr_size", ""},             {"attr_color", ""}};
    EXPECT_EQ(sent[0].form, expected);
    const auto fetched = server.requestsTo("get_item_by_barcode");
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched[0].field("barcode"), "123456");

    ASSERT_TRUE(result.has_value());
    ASSERT_EQ(result->metaType(), QMetaType::fromType<DishPojo>());
    const DishPojo item = result->value<DishPojo>();
    EXPECT_EQ(item.dishid, std::optional<QString>("501"));
    EXPECT_EQ(item.dishname, std::optional<QString>("Sparkle soap"));
    EXPECT_TRUE(DBDishes::getItemById("501").has_value());
}

TEST_F(QuickAddTest, ARefusedSaveKeepsTheFormOpenAsTyped)
{
    // The server's refusals, under any status (an error page is not one: it
    // leaves the item not known).
    const Reply refusals[] = {Reply::json(Json{{"success", 0}}), Reply::json(Json{{"success", 0}}, 500),
                              Reply::json(Json::array())};
    QuickAddItemDialog *d = open("777");
    setText(d->nameField(), "Blue soap");
    setText(d->priceField(), "20");
    for (const Reply &r : refusals) {
        SCOPED_TRACE(r.body.toStdString());
        server.setReply("add_item", r);
        save();
        EXPECT_FALSE(closed);
        EXPECT_EQ(feedback.toasts().back(), "Could not add the item");
        EXPECT_FALSE(d->isSaving());
        EXPECT_TRUE(d->saveButton()->isEnabled());
        EXPECT_EQ(shown(d->saveButton()), "Add & bill");
        EXPECT_EQ(d->nameField()->text(), "Blue soap");
        EXPECT_EQ(d->priceField()->text(), "20");
    }
    EXPECT_TRUE(server.requestsTo("get_item_by_barcode").empty());
    EXPECT_EQ(DBDishes::getDishCount(), 0);
}

// An item the server created whose record could not be fetched is said as
// such and never created a second time: pressed again, or from the next scan
// of its code, the item is read back instead.
TEST_F(QuickAddTest, AnItemCreatedButNotFetchedIsSaidAndNeverCreatedTwice)
{
    const Json item{{"success", 1}, {"item", Json{{"dishid", "9"}, {"dishname", "Blue soap"}, {"price", "20"},
                                                 {"barcode_no", "777"}, {"cusineid", "3"}}}};
    server.setReply("add_item", Reply::json(Json{{"success", 1}}));
    server.setReply("get_item_by_barcode", Reply::html(502));
    QuickAddItemDialog *d = open("777");
    setText(d->nameField(), "Blue soap");
    setText(d->priceField(), "20");
    save();
    ASSERT_FALSE(closed);
    EXPECT_TRUE(feedback.toasts().back().startsWith("The item was added on the server, but its record could not be fetched"))
        << feedback.toasts().back().toStdString();
    EXPECT_EQ(DBDishes::getDishCount(), 0);
    // Pressed again: read back, not created.
    save();
    ASSERT_FALSE(closed);
    EXPECT_EQ(server.requestsTo("add_item").size(), 1u);
    EXPECT_EQ(server.requestsTo("get_item_by_barcode").size(), 2u);
    EXPECT_TRUE(feedback.toasts().back().startsWith("The item may already be on the server"))
        << feedback.toasts().back().toStdString();
    // The dialog given up; the next scan of the code opens a new one.
    trevkoNav::closeDialog(d);
    ASSERT_TRUE(testenv::waitUntil([&] { return closed; }));
    closed = false;
    result.reset();
    server.setReply("get_item_by_barcode", Reply::json(item));
    d = open("777");
    setText(d->nameField(), "Blue soap");
    setText(d->priceField(), "20");
    save();
    ASSERT_TRUE(closed);
    EXPECT_EQ(server.requestsTo("add_item").size(), 1u);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->value<DishPojo>().dishid, std::optional<QString>("9"));
    EXPECT_TRUE(DBDishes::getItemById("9").has_value());
}

// An add whose answer was lost may have created the item: the next press
// reads it back; the server's own "none" lets it be created.
TEST_F(QuickAddTest, AnAddWithoutAnAnswerIsReadBackBeforeAnotherAdd)
{
    server.setReply("add_item", Reply::dropped());
    QuickAddItemDialog *d = open("778");
    setText(d->nameField(), "Red soap");
    setText(d->priceField(), "25");
    save();
    ASSERT_FALSE(closed);
    EXPECT_EQ(feedback.toasts().back(),
              "Adding the item got no answer: the server may have recorded it. Check before trying again.");
    server.setReply("add_item", Reply::json(Json{{"success", 1}}));
    server.queueReply("get_item_by_barcode", Reply::json(Json{{"success", 0}, {"message", "not found"}}));
    server.setReply("get_item_by_barcode",
                    Reply::json(Json{{"success", 1},
                                     {"item", Json{{"dishid", "10"}, {"dishname", "Red soap"}, {"barcode_no", "778"}}}}));
    save();
    ASSERT_TRUE(closed);
    EXPECT_EQ(server.requestsTo("add_item").size(), 2u);
    EXPECT_EQ(server.requestsTo("get_item_by_barcode").size(), 2u); // read back, then the new record
    EXPECT_TRUE(DBDishes::getItemById("10").has_value());
}

// The till started again keeps what an add without an answer left: the next
// save of that code reads the item back instead of adding it a second time.
// The restarted till is a fresh copy of this executable over the settings
// this one kept (the half below, run only from here).
TEST_F(QuickAddTest, AnAddWithoutAnAnswerIsReadBackAfterARestart)
{
    server.setReply("add_item", Reply::dropped());
    QuickAddItemDialog *d = open("779");
    setText(d->nameField(), "Blue soap");
    setText(d->priceField(), "30");
    save();
    ASSERT_FALSE(closed);
    ASSERT_EQ(server.requestsTo("add_item").size(), 1u);

    Json kept = Json::array();
    for (const RowMap &row : DBSavePref::getAll())
        kept.push_back({{"k", rec::colTextForm(row, "sp_key").toStdString()}, {"v", rec::colTextForm(row, "sp_val").toStdString()}});
    QProcess till;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNA_QUICKADD_KEPT", QString::fromStdString(kept.dump()));
    till.setProcessEnvironment(env);
    till.setProcessChannelMode(QProcess::MergedChannels);
    till.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=QuickAddTest.DISABLED_RestartedTill", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(till.waitForFinished(120000));
    const QString out = QString::fromUtf8(till.readAll());
    EXPECT_EQ(till.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// Disabled so a plain run leaves it out: it is the restarted till of the test
// above, which starts this executable with
// --gtest_filter=QuickAddTest.DISABLED_RestartedTill --gtest_also_run_disabled_tests
// and the settings it kept in VELNA_QUICKADD_KEPT, and checks that it passed.
// Started any other way it has no kept settings to restart from, so it skips.
TEST_F(QuickAddTest, DISABLED_RestartedTill)
{
    const QByteArray given = qgetenv("VELNA_QUICKADD_KEPT");
    if (given.isEmpty()) GTEST_SKIP() << "no VELNA_QUICKADD_KEPT: started only by AnAddWithoutAnAnswerIsReadBackAfterARestart";
    for (const Json &row : Json::parse(given.toStdString()))
        DBSavePref::save(QString::fromStdString(row["k"].get<std::string>()), QString::fromStdString(row["v"].get<std::string>()));
    server.setReply("add_item", Reply::json(Json{{"success", 1}}));
    server.setReply("get_item_by_barcode",
                    Reply::json(Json{{"success", 1},
                                     {"item", Json{{"dishid", "11"}, {"dishname", "Blue soap"}, {"barcode_no", "779"}}}}));
    QuickAddItemDialog *d = open("779");
    setText(d->nameField(), "Blue soap");
    setText(d->priceField(), "30");
    save();
    ASSERT_TRUE(closed);
    EXPECT_TRUE(server.requestsTo("add_item").empty());
    EXPECT_EQ(server.requestsTo("get_item_by_barcode").size(), 1u);
    EXPECT_TRUE(DBDishes::getItemById("11").has_value());
}

TEST_F(QuickAddTest, OpeningStockTakesDigitsOnlyAndCancelClosesWithNothing)
{
    QuickAddItemDialog *d = open("777");
    setText(d->stockField(), "1a2.5");
    EXPECT_EQ(d->stockField()->text(), "125");
    QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return closed; }));
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(server.requestsTo("add_item").empty());
}
