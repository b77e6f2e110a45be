// The dialog helper, the progress flag, the alerts and the order/customer alerts.

#include "controls_fixture.h"

#include "apis/order_api_invoice.h"
#include "helper/clock.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "ui/alertDialog/add_cust_alert.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/alertDialog/delete_alert.h"
#include "ui/alertDialog/order_alert_dialog.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/widget_screen_feedback.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

using namespace std::chrono_literals;

// Most tests here start a dialog's task without waiting for it, act on the open dialog, then let
// events run until the task is done. The result has two layers: the outer optional is filled when
// the task ends, the inner one only when the dialog was closed with an answer.
class DialogsTest : public ControlsTest {};

TEST_F(DialogsTest, ConfirmationClosesWithYesNoOrNothing)
{
    struct Case {
        const char *press; // "yes", "no", "titleClose", "barrier"
        std::optional<QString> expected;
    };
    for (const Case &c : {Case{"yes", QString("yes")}, Case{"no", QString("no")}, Case{"titleClose", std::nullopt},
                          Case{"barrier", std::nullopt}}) {
        SCOPED_TRACE(c.press);
        auto p = start(trevkoAlert::openAlertDialog(window.get(), new ConfirmationAlert("Delete?", "Sure?")));
        DialogHost *h = waitDialog("ConfirmationAlert");
        ASSERT_NE(h, nullptr);
        // The barrier has no widget name to look up, so it is tapped by position; the other three
        // cases name a child of the content.
        if (QString(c.press) == "barrier") tapBeside(h);
        else click(child(h->content(), c.press));
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        ASSERT_TRUE(p->value.has_value());
        // No answer is different from "no": the title's close button and the barrier end the task
        // with an empty inner optional, which callers must check before reading a text.
        if (c.expected) {
            ASSERT_TRUE(p->value->has_value());
            EXPECT_EQ((*p->value)->toString(), *c.expected);
        } else {
            EXPECT_FALSE(p->value->has_value());
        }
    }
}

// A close names the dialog it closes: a late second close of a dialog that
// has closed already leaves the dialog beneath it open.
TEST_F(DialogsTest, ALateCloseOfAClosedDialogLeavesTheOneBeneathOpen)
{
    auto beneath = start(trevkoAlert::openAlertDialog(window.get(), new DeleteAlert("t", "m")));
    ASSERT_NE(waitDialog("DeleteAlert"), nullptr);
    // A plain label will do as content; its object name serves as the key by which waitDialog
    // finds it.
    auto *content = new QLabel(QStringLiteral("paid?"));
    content->setObjectName(QStringLiteral("upper"));
    auto upper = start(trevkoAlert::openAlertDialog(window.get(), content));
    ASSERT_NE(waitDialog("upper"), nullptr);
    // The return value tells whether this call closed the dialog. The second call gets false and
    // its answer is dropped, so "first" is what the waiting task receives.
    EXPECT_TRUE(trevkoNav::closeDialog(content, QVariant(QStringLiteral("first"))));
    EXPECT_FALSE(trevkoNav::closeDialog(content, QVariant(QStringLiteral("second"))));
    ASSERT_TRUE(testenv::waitUntil([&] { return upper->done; }));
    ASSERT_TRUE(upper->value && upper->value->has_value());
    EXPECT_EQ((*upper->value)->toString(), "first");
    EXPECT_FALSE(beneath->done);
    EXPECT_NE(openDialog("DeleteAlert"), nullptr);
}

TEST_F(DialogsTest, ConfirmationWithoutTitleHasNoTitleRowAndCentredMessage)
{
    // Neither alert is shown or given a parent, so no dialog host takes them over and the test
    // deletes them itself.
    auto *withTitle = new ConfirmationAlert("Title", "Message");
    auto *without = new ConfirmationAlert("", "Message", QString("Go"), QString("Stay"));
    EXPECT_NE(withTitle->findChild<QWidget *>("titleRow"), nullptr);
    EXPECT_EQ(without->findChild<QWidget *>("titleRow"), nullptr);
    EXPECT_TRUE(without->findChild<QLabel *>("message")->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(without->findChild<TrevkoFilledButton *>("yes")->label(), "Go");
    EXPECT_EQ(without->findChild<TrevkoFilledButton *>("no")->label(), "Stay");
    delete withTitle;
    delete without;
}

TEST_F(DialogsTest, IsCloseFalseIgnoresTapBesideAndEscape)
{
    // The last argument, false, turns off closing by barrier and Escape. The alert's own buttons
    // still answer, as the click on "yes" shows at the end.
    auto p = start(trevkoAlert::openAlertDialog(window.get(), new DeleteAlert("Remove", "Remove line?"), false));
    DialogHost *h = waitDialog("DeleteAlert");
    ASSERT_NE(h, nullptr);
    tapBeside(h);
    QTest::keyClick(h, Qt::Key_Escape);
    // Lets queued events run first, so that a close that was merely delayed would show up in the
    // checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(p->done);
    EXPECT_FALSE(h->isClosed());
    // A tap inside the content is not a tap beside it either.
    QTest::mouseClick(h->content(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(p->done);
    click(child(h->content(), "yes"));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ((*p->value)->toString(), "yes");
}

TEST_F(DialogsTest, ScriptedAnswerSkipsShowingAndSeesContent)
{
    // Answers are filed under the key of the dialog's content. A scripted dialog completes without
    // a click, which is why run() can wait for it here without hanging.
    DialogScript::push("DeleteAlert", QVariant(QString("yes")));
    int seenCount = -1;
    // The function form receives the content that would have been shown, so a test can look at
    // what the caller passed in. The cast relies on the key: only an OrderAlertDialog may arrive
    // under this name.
    DialogScript::pushFn("OrderAlertDialog", [&](QWidget *c) -> DialogResult {
        seenCount = static_cast<OrderAlertDialog *>(c)->count();
        return std::nullopt;
    });
    auto r1 = testenv::run(trevkoAlert::openAlertDialog(window.get(), new DeleteAlert("a", "b")));
    auto r2 = testenv::run(trevkoAlert::openAlertDialog(window.get(), new OrderAlertDialog(4)));
    ASSERT_TRUE(r1.has_value());
    EXPECT_EQ(r1->toString(), "yes");
    EXPECT_FALSE(r2.has_value());
    EXPECT_EQ(seenCount, 4);
    EXPECT_TRUE(DialogHost::openHosts().isEmpty());
    // The log of opened dialogs includes the scripted ones, in the order they were asked for.
    EXPECT_EQ(DialogScript::opened(), (QStringList{"DeleteAlert", "OrderAlertDialog"}));
}

TEST_F(DialogsTest, DialogDestroyedWithItsWindowAnswersNothing)
{
    // A window of its own, because the fixture's window is still needed for the clean-up in
    // TearDown.
    auto other = std::make_unique<QWidget>();
    other->resize(400, 300);
    other->show();
    auto p = start(trevkoAlert::openAlertDialog(other.get(), new AddCustAlert));
    ASSERT_NE(waitDialog("AddCustAlert"), nullptr);
    // Destroying the window takes the open dialog with it. The waiting task must still end, with
    // an empty answer, or its caller would stay suspended for good.
    other.reset();
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_FALSE(p->value->has_value());
}

TEST_F(DialogsTest, AddCustAlertAnswersABoolean)
{
    for (bool yes : {true, false}) {
        auto p = start(trevkoAlert::openAlertDialog(window.get(), new AddCustAlert));
        DialogHost *h = waitDialog("AddCustAlert");
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->content()->findChild<QWidget *>("titleRow"), nullptr);
        click(child(h->content(), yes ? "yes" : "no"));
        ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
        ASSERT_TRUE(p->value->has_value());
        // The type is checked as well as the value, because QVariant turns most non-empty texts
        // into true: an answer of "no" as text would read as true.
        EXPECT_EQ((*p->value)->typeId(), QMetaType::Bool);
        EXPECT_EQ((*p->value)->toBool(), yes);
    }
}

TEST_F(DialogsTest, OrderAlertOffersCheckOnlyWithPendingOrders)
{
    // Built without being shown, since the widgets a dialog offers depend only on the count given
    // to its constructor.
    OrderAlertDialog none(0), three(3), one(1);
    EXPECT_EQ(none.findChild<QWidget *>("checkOrders"), nullptr);
    EXPECT_EQ(none.findChild<QLabel *>("message"), nullptr);
    ASSERT_NE(none.findChild<QWidget *>("later"), nullptr);
    ASSERT_NE(none.findChild<QWidget *>("titleRow"), nullptr);

    ASSERT_NE(three.findChild<QWidget *>("checkOrders"), nullptr);
    ASSERT_NE(three.findChild<QLabel *>("message"), nullptr);
    // The count is not shown: 3 reads as 1 does.
    EXPECT_EQ(three.findChild<QLabel *>("message")->text(), one.findChild<QLabel *>("message")->text());
    for (auto *l : three.findChildren<QLabel *>()) { EXPECT_FALSE(l->text().contains('3')) << l->text().toStdString(); }

    auto p = start(trevkoAlert::openAlertDialog(window.get(), new OrderAlertDialog(3)));
    DialogHost *h = waitDialog("OrderAlertDialog");
    ASSERT_NE(h, nullptr);
    // The dialog reports through takesTaps() when it is ready for input, so each click below waits
    // for that; a click right after opening could come too early.
    auto settled = [](DialogHost *host) { return static_cast<OrderAlertDialog *>(host->content())->takesTaps(); };
    ASSERT_TRUE(testenv::waitUntil([&] { return settled(h); }));
    click(child(h->content(), "checkOrders"));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ((*p->value)->toString(), "yes");

    // With no pending orders "later" is the button to press, and it answers "no", while
    // "checkOrders" above answers "yes".
    auto q = start(trevkoAlert::openAlertDialog(window.get(), new OrderAlertDialog(0)));
    h = waitDialog("OrderAlertDialog");
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(testenv::waitUntil([&] { return settled(h); }));
    click(child(h->content(), "later"));
    ASSERT_TRUE(testenv::waitUntil([&] { return q->done; }));
    EXPECT_EQ((*q->value)->toString(), "no");
}

TEST_F(DialogsTest, QuestionKeysRunActionsAndNeverCloseByThemselves)
{
    // Counters and not flags, so that a key that runs its action twice, or not at all, is noticed.
    int yes = 0, no = 0;
    auto p = start(TrevkoAlert::customAlertDialog("Print?", "Print the bill?", [&] { ++yes; }, [&] { ++no; },
                                                  window.get(), QString("Later")));
    DialogHost *h = waitDialog("TrevkoQuestionDialog");
    ASSERT_NE(h, nullptr);
    // The keys below go to whichever widget has the focus. Until the dialog has taken it, that may
    // be another widget or none, so the test waits.
    ASSERT_TRUE(testenv::waitUntil([&] { return h->content()->hasFocus() || h->content()->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(child<TrevkoFilledButton>(h->content(), "no")->label(), "Later");
    // Escape runs the "no" action once; Return and the keypad's Enter each run the "yes" action,
    // which makes two.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(no, 1);
    EXPECT_EQ(yes, 2);
    EXPECT_FALSE(p->done);
    // The caller's action closes it with its own result.
    trevkoNav::closeDialog(h->content(), QVariant(7));
    ASSERT_TRUE(testenv::waitUntil([&] { return p->done; }));
    EXPECT_EQ((*p->value)->toInt(), 7);
}

// A bar stays long enough to be read: a short one for 2.5 s, a longer one
// 60 ms a character longer, none past 6 s.
TEST_F(DialogsTest, ToastStaysLongEnoughToBeRead)
{
    // With automatic advance off, time moves only through advance(), so the display time can be
    // checked to the millisecond without real waiting.
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    struct Case {
        QString text;
        std::chrono::milliseconds shown;
    };
    // The middle text has 26 characters, and 3060 ms fits 1500 + 26 x 60. The same sum gives 1500
    // for the empty text, which is raised to 2500, and 13500 for 200 characters, which is cut to
    // 6000.
    const std::vector<Case> cases = {
        {QString(), 2500ms},
        {QStringLiteral("Please select payment mode"), 3060ms},
        {QString(200, QLatin1Char('x')), 6000ms},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.size());
        // showToast only builds the bar and works out its time; showMessageBar puts it on the
        // window and starts the wait on the clock.
        TrevkoToast *bar = TrevkoAlert::showToast(c.text);
        EXPECT_EQ(bar->displayTime(), c.shown);
        trevko::showMessageBar(window.get(), bar);
        // The bar is deleted when its time is up. QPointer turns null at that moment, so it can be
        // tested where a raw pointer would dangle.
        QPointer<TrevkoToast> guard(bar);
        EXPECT_EQ(trevko::currentMessageBar(window.get()), bar);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(clock.requested().back(), c.shown);
        // Stops one millisecond short, where the bar must still exist; the last millisecond then
        // removes it.
        clock.advance(c.shown - 1ms);
        QCoreApplication::processEvents();
        EXPECT_TRUE(guard);
        clock.advance(1ms);
        EXPECT_TRUE(testenv::waitUntil([&] { return guard.isNull(); }));
    }

    // Inside a dialog the bar shows in the dialog's own message area.
    auto p = start(trevkoAlert::openAlertDialog(window.get(), new DeleteAlert("t", "m")));
    DialogHost *h = waitDialog("DeleteAlert");
    ASSERT_NE(h, nullptr);
    // Any widget inside the dialog leads to the dialog's host, which becomes the bar's parent, and
    // the window beneath gets no bar.
    trevko::showMessageBar(h->content(), TrevkoAlert::showToast("saved"));
    ASSERT_NE(trevko::currentMessageBar(h->content()), nullptr);
    EXPECT_EQ(trevko::currentMessageBar(h->content())->parentWidget(), h);
    EXPECT_EQ(trevko::currentMessageBar(window.get()), nullptr);
    Clock::install(nullptr);
}

// --- progress flag --------------------------------------------------------------

class ProgressTest : public ControlsTest {
protected:
    // Counts the dialogs that are really open, apart from isShowing(), because the flag and the
    // number of dialogs can differ.
    static int openProgress()
    {
        int n = 0;
        for (auto *h : DialogHost::openHosts())
            if (h->kind() == DialogHost::Kind::Progress) ++n;
        return n;
    }
    void TearDown() override
    {
        // The flag is not part of the fixture and would carry over into the next test. It is
        // cleared first; the base class then closes the dialogs that remain.
        TrevkoProgress::hideProgress(nullptr);
        ControlsTest::TearDown();
        EXPECT_FALSE(TrevkoProgress::isShowing());
    }
};

TEST_F(ProgressTest, TwoShowsOneHideLeavesOneDialogAndClearsTheFlag)
{
    // The task of showProgress ends only when its dialog closes, so it is started and not awaited;
    // waiting here would never return.
    auto a = startVoid(TrevkoProgress::showProgress(window.get()));
    auto b = startVoid(TrevkoProgress::showProgress(window.get()));
    EXPECT_TRUE(TrevkoProgress::isShowing());
    EXPECT_EQ(openProgress(), 2);

    // The flag is a plain yes or no and not a count: one hide clears it after two shows, while
    // only one of the two dialogs goes.
    TrevkoProgress::hideProgress(window.get());
    EXPECT_FALSE(TrevkoProgress::isShowing());
    EXPECT_EQ(openProgress(), 1);
    EXPECT_TRUE(testenv::waitUntil([&] { return b->done; })); // the topmost one went
    EXPECT_FALSE(a->done);

    TrevkoProgress::hideProgress(window.get());
    EXPECT_EQ(openProgress(), 1) << "a second hide closes nothing";

    // With the flag cleared the leftover dialog can be tapped away.
    tapBeside(DialogHost::topmost(window.get(), DialogHost::Kind::Progress));
    EXPECT_TRUE(testenv::waitUntil([&] { return a->done; }));
    EXPECT_EQ(openProgress(), 0);
}

// The flag decides whether a tap beside a progress dialog closes it: here it is set, so tap and
// Escape do nothing and only hideProgress ends the wait.
TEST_F(ProgressTest, CannotBeTappedAwayWhileItsCallRuns)
{
    auto a = startVoid(TrevkoProgress::showProgress(window.get()));
    DialogHost *h = DialogHost::topmost(window.get(), DialogHost::Kind::Progress);
    ASSERT_NE(h, nullptr);
    tapBeside(h);
    QTest::keyClick(h, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(a->done);
    EXPECT_TRUE(TrevkoProgress::isShowing());
    TrevkoProgress::hideProgress(window.get());
    EXPECT_TRUE(testenv::waitUntil([&] { return a->done; }));
    EXPECT_FALSE(TrevkoProgress::isShowing());
}

TEST_F(ProgressTest, HideClosesOnlyAProgressDialogNeverAnotherDialog)
{
    // hide without a dialog: nothing closes, the flag stays clear.
    TrevkoProgress::hideProgress(window.get());
    EXPECT_FALSE(TrevkoProgress::isShowing());

    // The alert is opened last and lies on top, so hideProgress has to pick its dialog by kind;
    // closing simply the topmost would answer the alert.
    auto prog = startVoid(TrevkoProgress::showProgress(window.get()));
    auto alert = start(trevkoAlert::openAlertDialog(window.get(), new DeleteAlert("t", "m")));
    ASSERT_NE(waitDialog("DeleteAlert"), nullptr);
    TrevkoProgress::hideProgress(window.get());
    EXPECT_TRUE(testenv::waitUntil([&] { return prog->done; }));
    EXPECT_FALSE(alert->done);
    EXPECT_NE(openDialog("DeleteAlert"), nullptr);
}

TEST_F(ProgressTest, TwoServerCallsInARowLeaveNoDialog)
{
    FakeConnectivity net;
    FakeOutletServer server;
    ASSERT_TRUE(server.start());
    server.installAsApiBase();
    server.setReply("get_rest_pref", FakeOutletServer::Reply::json(FakeOutletServer::Json::array()));
    std::vector<int> openAtRequest;
    // Runs for each request and notes how many progress dialogs are open at that moment. Returning
    // nothing leaves the answer to the reply set above.
    server.setHandler([&](const FakeOutletServer::Request &) -> std::optional<FakeOutletServer::Reply> {
        openAtRequest.push_back(openProgress());
        return std::nullopt;
    });
    ScreenFeedback::install(&WidgetScreenFeedback::shared());

    // The second call starts as soon as the first one's reply is in, as a
    // screen that loads two lists does.
    auto both = startVoid([](QWidget *ctx) -> QCoro::Task<void> {
        // The context comes in as a parameter, not a capture: the lambda object is gone after the
        // call, while parameters live in the coroutine's frame until it ends.
        co_await orderAPI::getAllPrefernces(ctx);
        co_await orderAPI::getAllPrefernces(ctx);
    }(window.get()));
    EXPECT_TRUE(testenv::waitUntil([&] { return both->done; }));
    // 0 for the second call would mean that its dialog was not shown, 2 that the first call's
    // dialog was still open.
    EXPECT_EQ(openAtRequest, (std::vector<int>{1, 1})) << "each call shows its progress dialog";
    EXPECT_TRUE(testenv::waitUntil([&] { return openProgress() == 0; })) << "a progress dialog stayed open";
    EXPECT_FALSE(TrevkoProgress::isShowing());
    ScreenFeedback::install(nullptr);
}

TEST_F(ProgressTest, InlineMarkerSetsNoFlag)
{
    // The caller owns the marker. It is an ordinary widget and not a dialog host, so neither the
    // flag nor the count changes.
    std::unique_ptr<QWidget> marker(TrevkoProgress::CustProgress(window.get()));
    EXPECT_NE(marker->findChild<QWidget *>("TrevkoBusyIndicator"), nullptr);
    EXPECT_FALSE(TrevkoProgress::isShowing());
    EXPECT_EQ(openProgress(), 0);
}

// --- long texts -----------------------------------------------------------------

// A window of a till's height (720 px) and texts far longer than it holds.
class LongTextTest : public ControlsTest {
protected:
    void SetUp() override
    {
        // The base class creates the window, so its SetUp has to run before the resize. The new
        // height may arrive only with later events, hence the wait.
        ControlsTest::SetUp();
        window->resize(1280, 720);
        ASSERT_TRUE(testenv::waitUntil([&] { return window->height() == 720; }));
    }
    static QString lines(int n)
    {
        QStringList l;
        for (int i = 1; i <= n; ++i) l << QString("Line %1 of the message").arg(i);
        return l.join('\n');
    }
    // The button's centre, where a tap lands, when it lies on the dialog and
    // nothing covers it; null otherwise.
    static QWidget *tapTarget(DialogHost *h, QWidget *button)
    {
        // A button can exist and be visible to Qt yet lie outside the window or under another
        // widget. So its centre is mapped into the dialog and checked against the dialog and
        // window sizes, and childAt then tells what a tap there would hit. A child of the button
        // counts too, because a Trevko button holds the real push button inside.
        if (!h || !button || !button->isVisible()) return nullptr;
        const QPoint p = button->mapTo(h, button->rect().center());
        if (!h->rect().contains(p) || !QRect(QPoint(0, 0), h->window()->size()).contains(p)) return nullptr;
        QWidget *hit = h->childAt(p);
        return hit && (hit == button || button->isAncestorOf(hit)) ? hit : nullptr;
    }
};

TEST_F(LongTextTest, AlertMessagesScrollAndTheirButtonsStayInTheWindow)
{
    struct Kind {
        const char *key;
        // The alerts return different task types, so each opener wraps its own into one that only
        // reports when it is done.
        std::function<std::shared_ptr<Pending<bool>>(QWidget *, QString)> open;
        const char *button; // the button that answers it
    };
    // The question dialog does not close by itself when a button is pressed, so its actions have
    // to close it, or the wait at the end of the round would fail.
    const auto closeTop = [] {
        if (DialogHost *h = DialogHost::topmost(nullptr)) h->closeWith(QVariant(QString("yes")));
    };
    const std::vector<Kind> kinds = {
        {"ConfirmationAlert",
         [](QWidget *w, QString text) {
             // Not closed by a tap beside it: only its buttons answer it.
             return startVoid([](QCoro::Task<DialogResult> t) -> QCoro::Task<void> { co_await std::move(t); }(
                 trevkoAlert::openAlertDialog(w, new ConfirmationAlert("Upload the orders?", text), false)));
         },
         "yes"},
        {"TrevkoSimpleAlert",
         [](QWidget *w, QString text) { return startVoid(TrevkoAlert::customAlert("Low Stock", text, w)); }, "ok"},
        {"TrevkoQuestionDialog",
         [closeTop](QWidget *w, QString text) {
             return startVoid([](QCoro::Task<DialogResult> t) -> QCoro::Task<void> { co_await std::move(t); }(
                 TrevkoAlert::customAlertDialog("Remove?", text, closeTop, closeTop, w)));
         },
         "yes"},
    };
    for (const Kind &k : kinds) {
        // 120 lines in a 720 px window would leave 6 px a line, so that text has to scroll; 2
        // lines fit and must show without a scroll bar.
        for (const int n : {120, 2}) {
            SCOPED_TRACE(std::string(k.key) + ", " + std::to_string(n) + " lines");
            auto p = k.open(window.get(), lines(n));
            DialogHost *h = waitDialog(k.key);
            ASSERT_NE(h, nullptr);
            QWidget *button = child(h->content(), k.button);
            QWidget *target = nullptr;
            // The layout may need a few rounds of events to settle, so the search for the target
            // is repeated until the button can be reached.
            EXPECT_TRUE(testenv::waitUntil([&] { return (target = tapTarget(h, button)) != nullptr; }))
                << "the button lies at " << (button ? button->mapTo(h, QPoint(0, 0)).y() : -1) << " in a dialog "
                << h->height() << " px high";
            EXPECT_LE(h->height(), window->height());
            EXPECT_TRUE(h->rect().contains(h->content()->geometry()));
            auto *scroll = h->content()->findChild<QScrollArea *>("messageScroll");
            auto *message = h->content()->findChild<QLabel *>("message");
            ASSERT_NE(scroll, nullptr);
            ASSERT_NE(message, nullptr);
            QScrollBar *bar = scroll->verticalScrollBar();
            if (n > 2) {
                EXPECT_TRUE(testenv::waitUntil([&] { return bar->isVisible() && bar->maximum() > 0; }))
                    << "the message scrolls";
            } else {
                EXPECT_TRUE(testenv::waitUntil([&] { return !bar->isVisible(); })) << "nothing to scroll";
                // heightForWidth gives the height the wrapped text needs at the label's present
                // width; a smaller label would cut off the last line.
                EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "the message shows whole";
            }
            // Answered with a tap on the button.
            ASSERT_NE(target, nullptr);
            // The click goes to the inner widget that a finger would hit. Its position is
            // therefore converted from the button to the dialog and from there into the target's
            // own coordinates.
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(h, button->mapTo(h, button->rect().center())));
            EXPECT_TRUE(testenv::waitUntil([&] { return p->done; }));
        }
    }
}

TEST_F(LongTextTest, ToastsStayInsideTheWindow)
{
    // Time stands still in this test, so no bar can run out while it is measured. The short bar
    // has not expired when the long one is shown, and currentMessageBar must then give the new
    // one.
    ManualClock clock;
    clock.setAutoAdvance(false);
    Clock::install(&clock);
    for (const int words : {3, 800}) { // 800 words: 4,000 characters
        SCOPED_TRACE(words);
        const QString text = QString("word ").repeated(words).trimmed();
        trevko::showMessageBar(window.get(), TrevkoAlert::showToast(text));
        TrevkoToast *bar = trevko::currentMessageBar(window.get());
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(window->rect().contains(bar->geometry()))
            << "the bar spans y " << bar->geometry().top() << " to " << bar->geometry().bottom();
        // QRect::bottom() is the last row inside the bar, one less than top plus height, so in a
        // 720 px window the expected value is 720 - 16 - 1 = 703.
        if (words == 3) {
            // A short one sits 16 px above the window's bottom, its text whole.
            EXPECT_EQ(bar->geometry().bottom(), window->height() - 16 - 1);
            auto *label = bar->findChild<QLabel *>("toastText");
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        }
    }
    Clock::install(nullptr);
}
