/*
 * Checks the dialog that asks what to sync, first by itself and then together with the download
 * its answer starts. The first tests open it in a real window: askAndDo queues an action, opens
 * the dialog and returns the answer that the action caused. The ManualDownloadTest cases script
 * the answer through DialogScript, so no clicks are needed while the download behind it runs
 * against the fake server. DialogScript is shared state and is cleared before and after each test,
 * so that scripted answers and recorded names do not carry over.
 */
#include "ui/dialog/sync_choice_dialog.h"

#include "apis/api_service.h"
#include "helper/app_localizations.h"
#include "database/key_const.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "support/recording_feedback.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using Reply = FakeOutletServer::Reply;
using Json = nlohmann::ordered_json;

// The shown choice dialog, once it is on screen.
SyncChoiceDialog *shownChoice()
{
    // findChild searches the descendants of a window and not the window itself, so the dialog is
    // found when it sits inside another visible window. The result is null while none is shown.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            if (auto *d = w->findChild<SyncChoiceDialog *>()) return d;
    return nullptr;
}

class SyncChoiceDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        DialogScript::clear();
        window.resize(800, 600);
        window.show();
    }
    void TearDown() override { DialogScript::clear(); }

    // Opens the dialog for real and acts on it once shown.
    std::optional<QString> askAndDo(const std::function<void(SyncChoiceDialog *)> &act)
    {
        // The action is queued before ask is called because run returns after the dialog has been
        // answered; the timer fires from the event loop that runs in the meantime. act has to
        // close the dialog, or ask gets no answer.
        QTimer::singleShot(0, [act] {
            testenv::waitUntil([] { return shownChoice() != nullptr; });
            // The dialog is looked up again because the wait may have ended without one; act is
            // then not called.
            if (SyncChoiceDialog *d = shownChoice()) act(d);
        });
        return testenv::run(SyncChoiceDialog::ask(&window));
    }

    QWidget window;
};

} // namespace

TEST_F(SyncChoiceDialogTest, EachRowAnswersItsValueAndCancelAnswersNothing)
{
    const std::vector<std::pair<QString, QString>> rows = {
        {"Item Master", "items"}, {"Config", "config"}, {"All", "all"}};
    for (const auto &[title, value] : rows) {
        SCOPED_TRACE(value.toStdString());
        // The init-capture copies title because C++17 does not let a lambda capture a structured
        // binding by its plain name.
        const auto got = askAndDo([title = title](SyncChoiceDialog *d) {
            // QLabel derives from QFrame, so this search returns labels too. The null check on t
            // passes over frames that have no title inside.
            for (QFrame *row : d->findChildren<QFrame *>()) {
                auto *t = row->findChild<QLabel *>("title");
                if (t && t->text() == title) {
                    // A tap on the description, not only the title, picks the row.
                    QWidget *desc = row->findChild<QLabel *>("description");
                    QTest::mouseClick(desc, Qt::LeftButton);
                    // The click may close the dialog, so the loop ends here without touching its
                    // widgets again.
                    return;
                }
            }
        });
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, value);
    }
    const auto cancelled = askAndDo([](SyncChoiceDialog *d) {
        QTest::mouseClick(d->findChild<QPushButton *>("cancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(cancelled.has_value());
}

TEST_F(SyncChoiceDialogTest, CardIsNarrowAndShowsTheFixedTexts)
{
    SyncChoiceDialog d;
    // A widget without a limit reports a maximum width in the millions, so this fails unless the
    // card sets one.
    EXPECT_LE(d.maximumWidth(), 360);
    QStringList texts;
    for (QLabel *l : d.findChildren<QLabel *>()) texts << l->text();
    EXPECT_TRUE(texts.contains("What to sync?"));
    EXPECT_TRUE(texts.contains("Skipping items saves time on large catalogs."));
    EXPECT_TRUE(texts.contains("Settings, permissions, profile, payment modes, taxes, offers. No items."));
}

// Opened over the item grid, the card paints its own background: drawn over
// red and over blue, no pixel of it differs but the rounded corners'.
TEST_F(SyncChoiceDialogTest, CardLetsNothingBeneathShowThrough)
{
    // The -1 stands until pixels have been compared, so the test also fails when the dialog was
    // not shown and the action did not run.
    int through = -1;
    QPoint first;
    askAndDo([&](SyncChoiceDialog *d) {
        testenv::waitUntil([d] { return d->isVisible() && d->width() > 0; });
        auto seenOver = [d](const QColor &beneath) {
            QImage img(d->size(), QImage::Format_ARGB32);
            img.fill(beneath);
            // DrawWindowBackground is left out of the flags, so Qt does not fill the window
            // background itself, and a card that paints none lets the colour beneath come through.
            d->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
            return img;
        };
        const QImage red = seenOver(Qt::red), blue = seenOver(Qt::blue);
        const int corner = 8;
        auto inCorner = [&](int x, int y) {
            // Both coordinates must be near an edge, which exempts an 8 by 8 square at each corner
            // and keeps the straight edges checked. In a card 300 wide, x from 0 to 7 and from 292
            // to 299 counts as near.
            return (x < corner || x >= red.width() - corner) && (y < corner || y >= red.height() - corner);
        };
        through = 0;
        for (int y = 0; y < red.height(); ++y)
            for (int x = 0; x < red.width(); ++x)
                if (!inCorner(x, y) && red.pixel(x, y) != blue.pixel(x, y)) {
                    if (through == 0) first = QPoint(x, y);
                    ++through;
                }
        QTest::mouseClick(d->findChild<QPushButton *>("cancel"), Qt::LeftButton);
    });
    EXPECT_EQ(through, 0) << "first at " << first.x() << "," << first.y();
}

class ManualDownloadTest : public SyncChoiceDialogTest {
protected:
    void SetUp() override
    {
        SyncChoiceDialogTest::SetUp();
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        api::setConsoleSink([](const QString &) {});
        KeyConst::saveString("rest_id", QStringLiteral("12"));
        KeyConst::saveString("rest_uniq_id", QStringLiteral("u1"));
        KeyConst::saveString("brand_id", QStringLiteral("b7"));
        KeyConst::saveVal("lowstock_alert", false);
        // An empty list answers endpoints that have no reply of their own, so the chain can run on
        // without each step being set up. sync_data gets an object because a list there ends the
        // download as failed.
        server.setDefaultReply(Reply::json(Json::array()));
        server.setReply("sync_data", Reply::json(Json::parse(R"({"name":"Leaf","is_data_updated":"yes"})")));
    }
    void TearDown() override
    {
        api::setConsoleSink({});
        SyncChoiceDialogTest::TearDown();
    }

    QStringList asked()
    {
        QStringList out;
        for (const auto &r : server.requests()) out << r.endpoint;
        return out;
    }

    FakeConnectivity net;
    FakeOutletServer server;
    RecordingFeedback feedback;
};

TEST_F(ManualDownloadTest, EachChoiceRunsItsDownload)
{
    struct Case {
        QString choice;
        QStringList first; // the download's first requests
        bool asksConfig;
        bool asksItems;
    };
    const std::vector<Case> cases = {
        {"items", {"get_cuisine_by_restaurant"}, false, true},
        {"config", {"sync_data", "payment_mode"}, true, false},
        {"all", {"sync_data", "get_cuisine_by_restaurant"}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice.toStdString());
        server.clearRequests();
        KeyConst::saveString("updatetime", QStringLiteral("2020-01-01 00:00:00"));
        // Just the choice is scripted. SyncDialog gets no scripted answer, so it opens and
        // downloads, and its requests can be checked.
        DialogScript::push("SyncChoiceDialog", QVariant(c.choice));
        const auto got = testenv::run(SyncChoiceDialog::manualDownload(&window), 20000);
        ASSERT_EQ(got.value_or(""), c.choice);
        const QStringList all = asked();
        ASSERT_GE(all.size(), c.first.size());
        // The start of the list is enough: for "config", payment_mode straight after sync_data
        // shows that categories and items were skipped.
        EXPECT_EQ(all.mid(0, c.first.size()), c.first);
        EXPECT_EQ(all.contains("sync_data"), c.asksConfig);
        // The category request stands for the item part of the download, which keeps the check
        // independent of the item sync that is installed.
        EXPECT_EQ(all.contains("get_cuisine_by_restaurant"), c.asksItems);
        EXPECT_TRUE(DialogScript::opened().contains("SyncDialog"));
        EXPECT_FALSE(DialogScript::hasPending("SyncChoiceDialog"));
        // The names in opened() would otherwise remain, and the SyncDialog of this pass would
        // satisfy the check in the next one.
        DialogScript::clear();
    }
}

TEST_F(ManualDownloadTest, CancelKeepsUpdateTimeAndDownloadsNothing)
{
    KeyConst::saveString("updatetime", QStringLiteral("2020-01-01 00:00:00"));
    // nullopt scripts a cancel. The old time saved above is a marker that shows whether anything
    // changed updatetime.
    DialogScript::push("SyncChoiceDialog", std::nullopt);
    const auto got = testenv::run(SyncChoiceDialog::manualDownload(&window));
    EXPECT_FALSE(got.has_value());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(KeyConst::retriveString("updatetime"), "2020-01-01 00:00:00");
    EXPECT_FALSE(DialogScript::opened().contains("SyncDialog"));
}
