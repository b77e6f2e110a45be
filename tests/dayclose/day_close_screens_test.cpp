// The day close, cash and deposit screens on the offscreen platform against
// the fake outlet server: the close's rules and entry, the summary that
// follows, the blind close's trace, the drawer pulse at a 9100 capture,
// the deposit document and the local summaries; with screenshots.

#include "support/network_idle.h"
#include "reports/reports_fixture.h"

#include "database/db_order.h"
#include "database/db_payment_type.h"
#include "model/order_records.h"
#include "provider/place_order_provider.h"
#include "screens/dayclose/add_cash_flow_screen.h"
#include "screens/dayclose/adv_bank_transfer_screen.h"
#include "screens/dayclose/bank_transfer_screen.h"
#include "screens/dayclose/dayclose_widgets.h"
#include "screens/dayclose/device_summary_screen.h"
#include "screens/dayclose/end_day_screen.h"
#include "screens/dayclose/estimate_summary_screen.h"
#include "screens/reports/balance_summary_screen.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_form.h"
#include "ui/common/unanswered_send.h"
#include "ui/common/widget_screen_feedback.h"
#include "ui/dayclose/denomination_dialog.h"
#include "helper/color_helper.h"
#include "support/survives.h"
#include "support/text_contrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWindow>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <functional>
#include <map>

namespace {

using namespace repfix;

// The close's figures as the server sends them, numbers as text. They agree with each other:
// opening 500 + cash sales 480 + cash in 50 - cash out 30 gives the expected 1000, and 480 + 1920
// gives the total sales of 2400. Tests that change one amount should know that the differences
// checked further down are measured against this 1000.
Json balanceReply(const char *restriction, bool denominations = false)
{
    // The expected amount is the figure the count is compared with; the screen shows it at two
    // decimals, as 1000.00.
    Json r{{"opening_balance", "500"}, {"op_time", "2026-12-16 08:00:00"}, {"total_sales", "2400"},
           {"expected_amount", "1000"}, {"total_due", "120"}, {"cash_in", "50"}, {"cash_out", "30"},
           {"pay_mode_sales", Json::array({Json{{"type", "Cash"}, {"sales", "480"}}, Json{{"type", "Card"}, {"sales", "1920"}}})},
           {"total_cancel_order", "2"}, {"total_discount", "15"}};
    // With a null restriction the key is left out altogether, which the screen takes as a blind
    // close; "off" gives the open close with the expected cash in view.
    if (restriction) r["settlement_restriction"] = restriction;
    // The denominations travel as a string holding JSON, not as a nested array. With them present
    // the actual cash field becomes read-only and is filled from the count dialog.
    if (denominations)
        r["denomination_json"] = R"([{"key":"500","value":"500"},{"key":"100","value":"100"},{"key":"50","value":"50"}])";
    return r;
}

// Shared ground of the close, cash, deposit and summary tests: a signed-in waiter with an open
// day, a server that accepts the close, and helpers to open the close screen and to type as a user
// would.
class DayCloseScreens : public ReportsTest {
protected:
    // The ids saved here come back in what the tests check: 77 is the daily_balance_id in the
    // close's form and the balId handed to the summary that follows it.
    void SetUp() override
    {
        ReportsTest::SetUp();
        KeyConst::saveString("waiterid", QStringLiteral("w9"));
        KeyConst::saveString("daily_balance_id", QStringLiteral("77"));
        KeyConst::saveString("terminal_id", QStringLiteral("T1"));
        // The close is accepted by default, so a close test has to set just the balance it starts
        // from.
        server.setReply("balance_entry", Reply::json(Json{{"success", 1}}));
    }
    // Opens the close screen on a given balance and waits until the reply is in hand. Because it
    // returns a value it can't use the ASSERT macros: it records a failure and returns null, so
    // callers must check the result before using it.
    EndDayScreen *openEndDay(const Json &reply, QSize size = QSize(1280, 800))
    {
        // The reply has to be in place before the screen is pushed, since opening the screen
        // already asks for the balance.
        server.setReply("get_balance", Reply::json(reply));
        nav->pushReplacementNamed("EndDay");
        auto *s = qobject_cast<EndDayScreen *>(nav->topPage());
        EXPECT_NE(s, nullptr);
        if (!s) return nullptr;
        window->resize(size);
        nav->resize(size);
        // The wait covers the reply; the event round after it lets the screen rebuild itself with
        // the content before a test looks for its widgets.
        EXPECT_TRUE(settle([&] { return s->reply().has_value(); }));
        QCoreApplication::processEvents();
        return s;
    }
    // Console lines collected by the tests that install a sink; they read it to see what the trace
    // gives away of the expected cash.
    QStringList trace;
    // Stored payment types, by id and name.
    static void addPaymentTypes(const std::vector<std::pair<QString, QString>> &types)
    {
        // Fills in just the id and the name. Their order matters to the cash out screen, which
        // starts with the first stored type chosen.
        for (const auto &[id, name] : types) {
            PaymentMode m;
            m.id = id;
            m.type = name;
            DBPaymentType::addType(m);
        }
    }
    // Replaces the field's text through key events, so that its input checks and edit signals take
    // part as they do for a user; setText would skip the validator and emit no textEdited.
    // Selecting everything and pressing Backspace first makes it work on a field that already
    // holds text.
    static void type(QLineEdit *f, const QString &text)
    {
        f->setFocus();
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        QTest::keyClicks(f, text);
    }
};

// The bodies the close and deposit screens show before a reply with content.
TEST_F(DayCloseScreens, ReplyStatesHaveTheirOwnBodies)
{
    // An empty optional stands for a request still under way, which is a different state from a
    // reply without content.
    struct Case {
        const char *name;
        std::optional<Json> reply;
        const char *body; // object name, nullptr: the screen builds its own
    };
    // The success code picks the body: 101 the network dialog, 102 the error text, 0 the refusal.
    // A reply with code 1, or with no code at all such as a plain balance object, counts as
    // content and gets no body from the helper.
    const std::vector<Case> cases = {
        {"not in hand yet", std::nullopt, "loading"},
        {"no network", Json{{"success", 101}}, "NoInternetDialog"},
        {"server error", Json{{"success", 102}}, "errorText"},
        {"content", Json{{"success", 1}, {"data", Json::array()}}, nullptr},
        {"content without a code", Json{{"opening_balance", "500"}}, nullptr},
        {"refused", Json{{"success", 0}, {"message", "Day not opened"}}, "refusal"},
    };
    // Declared ahead of the loop so that it outlives the bodies built with it as their context.
    QWidget context;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int retries = 0;
        // The test owns the body and deletes it at the end of its round, before the next state is
        // built.
        std::unique_ptr<QWidget> body(dayCloseUi::replyStateBody(c.reply, [&] { ++retries; }, &context));
        // Null is the agreed sign for "build your own content", so here it's the wanted result and
        // there is nothing further to look at.
        if (!c.body) {
            EXPECT_EQ(body, nullptr);
            continue;
        }
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->objectName(), QString::fromLatin1(c.body));
        // Of these bodies the plain error text is the one that is itself a label; for the others
        // the cast gives null and the text check is skipped.
        if (auto *l = qobject_cast<QLabel *>(body.get())) EXPECT_EQ(l->text(), KeyConst::apiCatchErrorMsg(&context));
        if (body->objectName() == QLatin1String("NoInternetDialog")) {
            // The named widget is a wrapper, so the click has to go to the button inside it. One
            // click must call the retry callback once.
            QWidget *again = body->findChild<QWidget *>(QStringLiteral("tryAgain"));
            ASSERT_NE(again, nullptr);
            auto *button = again->findChild<QAbstractButton *>();
            ASSERT_NE(button, nullptr);
            button->click();
            EXPECT_EQ(retries, 1);
        }
    }
}

// A day balance the server refused shows the refusal, not the close form,
// and no close goes out from it: on the first read, and on the reload after
// the opening balance changed (the earlier expected cash is not kept).
TEST_F(DayCloseScreens, NoCloseIsSentFromARefusedDayBalance)
{
    // Each row says whether a good balance came first, how the refusal looks on the wire and which
    // reason the cashier must read.
    struct Case {
        const char *name;
        bool readFirst; // a good read came before the refused one
        Reply refusal;
        const char *reason;
    };
    // A refusal without a message falls back to a text with the code in it, here code 0, even when
    // it comes with HTTP status 500; a message from the server is shown as it stands.
    const Case cases[] = {
        {"refused at once", false, Reply::json(Json{{"success", 0}}, 500), "The server refused it (code 0)"},
        {"refused with a reason", false, Reply::json(Json{{"success", 0}, {"message", "Day not opened"}}), "Day not opened"},
        {"refused on the reload", true, Reply::json(Json{{"success", 0}}, 500), "The server refused it (code 0)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The later check that no close went out looks at the whole request list, so the list must
        // start empty in each round.
        server.clearRequests();
        EndDayScreen *s = nullptr;
        if (c.readFirst) {
            s = openEndDay(balanceReply("off"));
            ASSERT_NE(s, nullptr);
            // Proves that the earlier figure was really on the screen, so that finding the field
            // empty after the refusal means it was cleared.
            EXPECT_EQ(s->expectedCashField()->text(), "1000.00");
            // Swapped before the reload, which then meets the refusal on a screen already holding
            // 1000.00.
            server.setReply("get_balance", c.refusal);
            (void)s->getData();
        } else {
            // Opened by hand rather than through openEndDay, which would set a reply of its own
            // choosing from a plain Json and could not pass on the status 500.
            server.setReply("get_balance", c.refusal);
            nav->pushReplacementNamed("EndDay");
            s = qobject_cast<EndDayScreen *>(nav->topPage());
            ASSERT_NE(s, nullptr);
        }
        // On the reload path reply() already holds the first balance, so waiting for a value alone
        // would end at once; the refusal widget is what tells that the second reply has been taken
        // in.
        ASSERT_TRUE(settle([&] { return s->reply().has_value() && s->findChild<QWidget *>("refusal") != nullptr; }));
        QWidget *refusal = s->findChild<QWidget *>("refusal");
        EXPECT_TRUE(refusal->isVisibleTo(s));
        auto *reason = refusal->findChild<QLabel *>("errorText");
        ASSERT_NE(reason, nullptr);
        EXPECT_EQ(reason->text(), QString::fromLatin1(c.reason));
        // An expected figure left over from the first read would let a close go out against a
        // balance the server no longer stands behind.
        EXPECT_EQ(s->expectedCashField()->text(), "");
        // Count and note are filled in so that neither the empty count check nor the empty note
        // check can be what stops the close; what remains is the refusal itself. submit() is then
        // called directly, without needing a button on the screen.
        s->actualCashField()->setText("5000");
        s->noteField()->setPlainText("counted");
        (void)s->submit();
        // A round of events gives a request that was wrongly started the chance to reach the
        // server before the list is checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(server.requestsTo("balance_entry").empty());
        // Its retry reads the balance again.
        server.setReply("get_balance", Reply::json(balanceReply("off")));
        // The screen has to recover in place: the same instance reads the good balance, shows
        // 1000.00 and has its submit button again.
        refusal->findChild<QPushButton *>("retryBtn")->click();
        ASSERT_TRUE(settle([&] { return s->expectedCashField()->text() == "1000.00"; }));
        EXPECT_NE(s->findChild<QWidget *>("submitButton"), nullptr);
    }
}

// A count by denomination survives the reload after the opening balance
// changed: the closing figure and its denominations go out together.
TEST_F(DayCloseScreens, ADenominationCountSurvivesAReloadOfTheBalance)
{
    // With denominations in the reply, a click on the field opens the dialog instead of putting a
    // cursor there.
    EndDayScreen *s = openEndDay(balanceReply("off", true));
    ASSERT_NE(s, nullptr);
    QTest::mouseClick(s->actualCashField(), Qt::LeftButton);
    DenominationDialog *d = openDialog<DenominationDialog>();
    ASSERT_NE(d, nullptr);
    // Row 0 is the 500 note and row 1 the 100 note: 4 x 500 + 3 x 100 = 2300. keyChanged takes the
    // whole text of the row's count, not a single key.
    d->select(0);
    d->keyChanged("4");
    d->select(1);
    d->keyChanged("3");
    d->submit();
    ASSERT_TRUE(settle([&] { return s->actualCashField()->text() == "2300.00"; }));
    // The opening balance changed: the balance is read again.
    Json changed = balanceReply("off", true);
    // The expected amount differs from the first reply so that the reload can be recognised; with
    // the same 1000 the wait below would be met by the old content.
    changed["expected_amount"] = "1200";
    server.setReply("get_balance", Reply::json(changed));
    (void)s->getData();
    ASSERT_TRUE(settle([&] { return s->expectedCashField()->text() == "1200.00"; }));
    // The count belongs to the cashier, not to the reply, so a rebuild from the new balance must
    // not wipe it.
    EXPECT_EQ(s->actualCashField()->text(), "2300.00");
    // 2300 counted against 1200 expected leaves a difference, so a reason goes with the close.
    s->noteField()->setPlainText("float left in");
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("balance_entry").empty(); }));
    const auto f = formOf("balance_entry");
    // The three values have to fit together: the balance is the count's sum, the expected amount
    // comes from the reload, and the denominations explain the balance. A reload that dropped the
    // rows but kept the text would fail on the last one.
    EXPECT_EQ(f.at("balance"), "2300.00");
    EXPECT_EQ(f.at("expected_amt"), "1200.00");
    // The 50 row was never counted and is left out of what is sent. Values keep the text they came
    // with, counts are text and totals are JSON numbers, 4 x 500 becoming 2000.0.
    EXPECT_EQ(f.at("denomination_data"),
              R"([{"key":"500","value":"500","count":"4","total":2000.0},{"key":"100","value":"100","count":"3","total":300.0}])");
}

// Follows one open close from start to end: a count that is short is held back until a note
// explains it, then sent, and the summary opens with the same figures that were sent.
TEST_F(DayCloseScreens, ShortCountAsksForANoteThenSendsTheEntryAndOpensTheSummary)
{
    EndDayScreen *s = openEndDay(balanceReply("off"));
    ASSERT_NE(s, nullptr);
    // The "off" restriction is what makes the expected cash and the difference visible here; the
    // blind counterpart is tested separately.
    EXPECT_FALSE(s->blindClose());
    EXPECT_EQ(s->expectedCashField()->text(), "1000.00");
    // The summary card: total sales twice, the pending row, no blind gaps.
    const QStringList labels = textsOf(s, "rowLabel");
    EXPECT_EQ(labels.count(tr("total_sales")), 2);
    EXPECT_TRUE(labels.contains("Total Cancel Orders"));
    EXPECT_TRUE(textsOf(s, "rowValue").contains("15.00")); // the discount, without currency
    ASSERT_NE(s->findChild<QWidget *>("changeOpening"), nullptr);

    // The difference is actual minus expected: 998.5 - 1000 = -1.50. It's recalculated while
    // typing and padded to two decimals, while the typed count keeps its own form.
    type(s->actualCashField(), "998.5");
    EXPECT_EQ(s->differenceField()->text(), "-1.50");
    shot(s, "end_day_short");
    // First try without a note. The toast must come before any request, since an entry the server
    // has taken would close the day without its reason.
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return toastShown(tr("empty_note")); }));
    EXPECT_TRUE(server.requestsTo("balance_entry").empty());

    s->noteField()->setPlainText("short change");
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("balance_entry").empty(); }));
    // Compares the exact field order as well as the names. There is no denomination_data among
    // them, because this balance came without denominations.
    EXPECT_EQ(keysOf("balance_entry"),
              (std::vector<QString>{"restaurant_id", "rest_unique_id", "type", "user_id", "balance", "daily_balance_id",
                                    "terminal_id", "expected_amt", "difference_amt", "reason"}));
    const auto f = formOf("balance_entry");
    EXPECT_EQ(f.at("type"), "closing");
    // The count goes out as it was typed, "998.5", whereas the expected and difference amounts go
    // out in their two-decimal display form.
    EXPECT_EQ(f.at("balance"), "998.5");
    EXPECT_EQ(f.at("daily_balance_id"), "77");
    EXPECT_EQ(f.at("expected_amt"), "1000.00");
    EXPECT_EQ(f.at("difference_amt"), "-1.50");
    EXPECT_EQ(f.at("reason"), "short change");

    BalanceSummaryScreen *sum = nullptr;
    // The summary comes up after the close has been answered, so the arrival of the request is not
    // enough and the page itself is waited for.
    ASSERT_TRUE(settle([&] { return (sum = qobject_cast<BalanceSummaryScreen *>(nav->topPage())) != nullptr; }));
    // The summary is handed the values of this close as text. pastDay must be false, as the day
    // being shown is the one just closed.
    EXPECT_EQ(sum->args().balId, "77");
    EXPECT_EQ(sum->args().expected, "1000.00");
    EXPECT_EQ(sum->args().actual, "998.5");
    EXPECT_EQ(sum->args().diffamt, "-1.50");
    EXPECT_EQ(sum->args().comment, "short change");
    EXPECT_FALSE(sum->args().pastDay);
}

// Checks the order in which the close finds fault: a missing count is named before a missing note,
// and orders still unsent hold back a close that is otherwise complete.
TEST_F(DayCloseScreens, EmptyCountComesFirstAndUnsentOrdersStopTheClose)
{
    EndDayScreen *s = openEndDay(balanceReply("off"));
    ASSERT_NE(s, nullptr);
    // Neither a count nor a note is given here, and the toast speaks of the count.
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return toastShown(tr("empty_balance")); }));
    // Two orders reach the outbox after the screen opened.
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{}"), QStringLiteral("2026-12-16 09:00:00"), QStringLiteral("w9")));
    // The "no" marks an order as not yet sent. The screen was opened before the two were stored,
    // so the submit has to look at the outbox itself instead of relying on what was read at
    // opening.
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("no"), QStringLiteral("{}"), QStringLiteral("2026-12-16 09:05:00"), QStringLiteral("w9")));
    // 1000 matches the expected cash, the difference is 0.00 and no note is called for, which
    // leaves the unsent orders as the reason for stopping.
    type(s->actualCashField(), "1000");
    EXPECT_EQ(s->differenceField()->text(), "0.00");
    // The scripted answer is queued before the click because the alert opens during the submit; an
    // empty answer stands for dismissing it.
    DialogScript::push("TrevkoSimpleAlert", std::nullopt);
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return DialogScript::opened().contains("TrevkoSimpleAlert"); }));
    EXPECT_TRUE(server.requestsTo("balance_entry").empty());
    // A reload counts them: the banner takes the submit button's place.
    testenv::run(s->getData());
    QCoreApplication::processEvents();
    // processEvents doesn't carry out deleteLater here. Without this the replaced submit button
    // would still be a child of the screen and findChild would find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(s->findChild<QWidget *>("submitButton"), nullptr);
    // The banner gives the number of unsent orders, 2 for the two stored above.
    EXPECT_EQ(labelText(s, "pendingText"), "2 " + tr("order_pending"));
}

// In a blind close the cashier must not learn what the drawer should hold. The expected cash is
// missing from the rows, from the difference and the note request, and from the console trace,
// while the server still receives it.
TEST_F(DayCloseScreens, BlindCloseHidesTheExpectedCashAlsoInTheTraceAndSignsOut)
{
    // Installed before the screen opens, so that the trace of the first balance reply is caught as
    // well; that reply is where the expected amount arrives.
    api::setConsoleSink([this](const QString &l) { trace << l; });
    EndDayScreen *s = openEndDay(balanceReply(nullptr)); // no restriction sent: blind
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->blindClose());
    // A missing restriction is stored as an empty string, so a value saved by an earlier, open
    // close can't linger and reveal the figures.
    EXPECT_EQ(KeyConst::retriveString("endday_restriction"), "");
    // The total sales row would let the cashier work out the expected cash, so it goes; the row
    // for credit and part payments stays.
    EXPECT_FALSE(textsOf(s, "rowLabel").contains(tr("total_sales")));
    EXPECT_TRUE(textsOf(s, "rowLabel").contains(tr("credit_partial_amount")));
    EXPECT_EQ(s->findChild<QWidget *>("cashierSummaryButton"), nullptr);
    EXPECT_EQ(s->findChild<QWidget *>("expectedRow"), nullptr);
    shot(s, "end_day_blind");
    // 1300 is 300 over the expected 1000, and still no note is asked for: such a request would
    // tell the cashier that the count is off.
    type(s->actualCashField(), "1300");
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("balance_entry").empty(); }));
    const auto f = formOf("balance_entry");
    EXPECT_EQ(f.at("expected_amt"), "1000.00"); // the server still gets it
    // The difference is sent empty instead of as 300.00, and the reason is empty because none was
    // asked for.
    EXPECT_EQ(f.at("difference_amt"), "");
    EXPECT_EQ(f.at("reason"), "");
    // Leaving the close screen is waited for first; the check that no summary came up would
    // otherwise pass while the close is still on top.
    ASSERT_TRUE(settle([&] { return nav->topPage() && nav->topPage()->objectName() != "EndDayScreen"; }));
    EXPECT_EQ(qobject_cast<BalanceSummaryScreen *>(nav->topPage()), nullptr); // signed out, no summary
    const QString all = trace.join('\n');
    // The amount passes the trace in two forms: "1000" in the reply and "1000.00" in the close's
    // form. Both must be gone, and the mask in the reply's place shows that the line was traced
    // with its value hidden, not dropped.
    EXPECT_FALSE(all.contains("1000.00")) << all.toStdString();
    EXPECT_FALSE(all.contains("\"expected_amount\":\"1000\"")) << all.toStdString();
    EXPECT_TRUE(all.contains("\"expected_amount\":\"******\"")) << all.toStdString();
}

// The counterpart of the blind trace: with the restriction "off" the amount stays readable.
// Without this test a mask applied to every reply would go unnoticed.
TEST_F(DayCloseScreens, UnrestrictedTraceKeepsTheExpectedCash)
{
    api::setConsoleSink([this](const QString &l) { trace << l; });
    ASSERT_NE(openEndDay(balanceReply("off")), nullptr);
    EXPECT_TRUE(trace.join('\n').contains("\"expected_amount\":\"1000\""));
}

// The whole way of a count: the field can't be typed in, the dialog's sum fills it, a second
// dialog starts from the first one's counts, and leaving it without submitting changes nothing.
TEST_F(DayCloseScreens, DenominationCountFillsTheActualCashAndIsSent)
{
    EndDayScreen *s = openEndDay(balanceReply("off", true));
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->actualCashField()->isReadOnly());
    // Feeds a row the way a keypad does, with the text growing key by key: "45" would arrive as
    // "4" and then "45". It hands back the dialog so that the caller can go on with another row,
    // or null when none opened.
    auto count = [&](int row, const char *keys) {
        DenominationDialog *d = openDialog<DenominationDialog>();
        EXPECT_NE(d, nullptr);
        if (!d) return d;
        d->select(row);
        for (const char *k = keys; *k; ++k) d->keyChanged(QString::fromLatin1(keys, int(k - keys) + 1));
        return d;
    };
    QTest::mouseClick(s->actualCashField(), Qt::LeftButton);
    DenominationDialog *d = count(0, "4");
    ASSERT_NE(d, nullptr);
    // Second row on the same open dialog: 4 x 500 + 3 x 100 = 2300, and the running total is right
    // before anything is submitted.
    d->select(1);
    d->keyChanged("3");
    EXPECT_EQ(d->total(), 2300);
    shot(d, "denomination_count");
    d->submit();
    ASSERT_TRUE(settle([&] { return s->actualCashField()->text() == "2300.00"; }));
    // 2300 counted - 1000 expected = 1300.00; filling the field from the dialog must update the
    // difference just as typing does.
    EXPECT_EQ(s->differenceField()->text(), "1300.00");
    // A later count dismissed keeps the last one.
    QTest::mouseClick(s->actualCashField(), Qt::LeftButton);
    DenominationDialog *again = openDialog<DenominationDialog>();
    ASSERT_NE(again, nullptr);
    // The dialog is given the earlier counts back, so a cashier can correct one row without
    // counting everything again.
    EXPECT_EQ(again->rows()[0]["count"], "4");
    // The row is emptied and the dialog closed without submit, so this edit must not reach the
    // screen's 2300.00 or the denominations sent below.
    again->keyChanged("");
    trevkoNav::closeDialog(again);
    // A dialog still open would lie over the screen, so its end is waited for before the submit
    // button is clicked.
    ASSERT_TRUE(settle([&] { return DialogHost::openHosts().isEmpty(); }));
    EXPECT_EQ(s->actualCashField()->text(), "2300.00");
    s->noteField()->setPlainText("float left in");
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("balance_entry").empty(); }));
    EXPECT_EQ(formOf("balance_entry").at("denomination_data"),
              R"([{"key":"500","value":"500","count":"4","total":2000.0},{"key":"100","value":"100","count":"3","total":300.0}])");
}

// The count is typed on the keyboard as on its keypad (digits, Backspace,
// Enter to submit), and the counted cash shows at the outlet's decimals.
TEST_F(DayCloseScreens, TheCountIsTypedOnTheKeyboardAndShownAtTheOutletsDecimals)
{
    // The same keys are typed at two and at three decimals; what changes is how 1700 and 700 are
    // written, not their value.
    struct Case { const char *decimals; const char *actual; const char *difference; };
    for (const Case c : {Case{"2", "1700.00", "700.00"}, Case{"3", "1700.000", "700.000"}}) {
        SCOPED_TRACE(c.decimals);
        // Stored before the provider is created, which takes its decimals from this value; the
        // wait below makes sure it has done so before the screen formats anything.
        KeyConst::saveString("dval", QLatin1String(c.decimals));
        auto *provider = new PlaceOrderProvider(window.get());
        ASSERT_TRUE(settle([&] { return provider->decimals == QByteArray(c.decimals).toInt(); }));
        EndDayScreen *s = openEndDay(balanceReply("off", true));
        ASSERT_NE(s, nullptr);
        QTest::mouseClick(s->actualCashField(), Qt::LeftButton);
        DenominationDialog *d = openDialog<DenominationDialog>();
        ASSERT_NE(d, nullptr);
        // Keys sent to a window go to whatever has the focus in it. Typing before the dialog or
        // one of its children holds the focus would lose the first digits.
        ASSERT_TRUE(settle([&] { return d->isVisible() && (d->isAncestorOf(QApplication::focusWidget()) || d->hasFocus()); }));
        // Keys as the window system hands them: to what holds the focus there.
        QWindow *w = d->window()->windowHandle();
        // "3", then "34", and Backspace takes the 4 away again, leaving a count of 3.
        for (Qt::Key k : {Qt::Key_3, Qt::Key_4, Qt::Key_Backspace}) QTest::keyClick(w, k);
        EXPECT_EQ(d->rows()[0]["count"], "3");
        // A click on a row moves the selection there, and the keys that follow count for that row.
        QTest::mouseClick(d->findChild<QWidget *>("denomination1"), Qt::LeftButton);
        ASSERT_EQ(d->selectedIndex(), 1);
        QTest::keyClick(w, Qt::Key_2);
        QTest::keyClick(w, Qt::Key_A); // no key of the pad: nothing
        EXPECT_EQ(d->rows()[1]["count"], "2");
        // 3 x 500 + 2 x 100 = 1700. Had the letter gone into the count or changed the row, this
        // sum would be off.
        EXPECT_EQ(d->total(), 1700);
        // Enter submits the count, so the field fills without a click on a dialog button.
        QTest::keyClick(w, Qt::Key_Return);
        ASSERT_TRUE(settle([&] { return s->actualCashField()->text() == QLatin1String(c.actual); }))
            << s->actualCashField()->text().toStdString();
        EXPECT_EQ(s->differenceField()->text(), c.difference);
        // Removed before the next round sets up its own, so that two providers with different
        // decimals never stand side by side. If an assertion leaves the test early, the window it
        // is parented to deletes it.
        delete provider;
    }
}

// The grid mark beside "Actual cash" opens the count, as a tap on the field does.
TEST_F(DayCloseScreens, TheGridMarkBesideTheActualCashOpensTheCount)
{
    // The mark is there for the close with denominations; the tap goes through the same dialog and
    // ends in the same field as a click on the field itself.
    EndDayScreen *s = openEndDay(balanceReply("off", true));
    ASSERT_NE(s, nullptr);
    auto *mark = s->findChild<QWidget *>(QStringLiteral("countMark"));
    ASSERT_NE(mark, nullptr);
    ASSERT_TRUE(mark->isVisible());
    QTest::mouseClick(mark, Qt::LeftButton);
    DenominationDialog *d = openDialog<DenominationDialog>();
    ASSERT_NE(d, nullptr);
    d->select(0);
    d->keyChanged("2");
    d->submit();
    // 2 x 500 = 1000.00.
    ASSERT_TRUE(settle([&] { return s->actualCashField()->text() == "1000.00"; }));
}

// Coins counted add up to the decimal they stand for, and that text, at the
// outlet's decimals, is the balance sent: no binary-fraction noise, and a sum
// finer than the outlet's decimals is not rounded.
TEST_F(DayCloseScreens, CountedCoinsAreSentAsTheirExactSum)
{
    // The rows are the server's denomination text; counts go with them by position. The balance
    // and the denominations are compared as exact text, because a rounding error would show there
    // first.
    struct Case {
        const char *what;
        const char *rows;
        std::vector<const char *> counts; // per row, in order
        const char *balance;
        const char *denominations;
    };
    // Added as binary fractions, three times 0.1 is 0.30000000000000004, but 0.30 must be sent. 7
    // x 0.005 + 3 x 0.1 = 0.335 keeps its third decimal even where two are usual, and 2 x 500 +
    // 0.2 + 0.1 is 1000.30. A value that came as text goes back as text, one that came as a number
    // goes back as a number.
    const std::vector<Case> cases{
        {"three 0.10 coins", R"([{"key":"0.10","value":"0.10"}])", {"3"}, "0.30",
         R"([{"key":"0.10","value":"0.10","count":"3","total":0.3}])"},
        {"seven 0.005 and three 0.100", R"([{"key":"0.005","value":"0.005"},{"key":"0.100","value":0.1}])", {"7", "3"},
         "0.335", R"([{"key":"0.005","value":"0.005","count":"7","total":0.035},{"key":"0.100","value":0.1,"count":"3","total":0.3}])"},
        {"notes and coins", R"([{"key":"500","value":"500"},{"key":"0.20","value":"0.2"},{"key":"0.10","value":"0.1"}])",
         {"2", "1", "1"}, "1000.30",
         R"([{"key":"500","value":"500","count":"2","total":1000.0},{"key":"0.20","value":"0.2","count":"1","total":0.2},)"
         R"({"key":"0.10","value":"0.1","count":"1","total":0.1}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The wait for the entry asks whether there is one at all, so an entry left from the
        // previous round would satisfy it too early.
        server.clearRequests();
        Json reply = balanceReply("off");
        // Replaces the whole denomination list of the standard balance, keeping its expected cash
        // of 1000.
        reply["denomination_json"] = c.rows;
        EndDayScreen *s = openEndDay(reply);
        ASSERT_NE(s, nullptr);
        QTest::mouseClick(s->actualCashField(), Qt::LeftButton);
        DenominationDialog *d = openDialog<DenominationDialog>();
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < int(c.counts.size()); ++i) {
            d->select(i);
            d->keyChanged(QString::fromLatin1(c.counts[size_t(i)]));
        }
        d->submit();
        ASSERT_TRUE(settle([&] { return s->actualCashField()->text() == QLatin1String(c.balance); }))
            << s->actualCashField()->text().toStdString();
        s->noteField()->setPlainText("counted");
        click(s, "submitButton");
        ASSERT_TRUE(settle([&] { return !server.requestsTo("balance_entry").empty(); }));
        // What the field shows and what is sent must be the same text; a second conversion on the
        // way out could bring the noise back.
        EXPECT_EQ(formOf("balance_entry").at("balance"), c.balance);
        EXPECT_EQ(formOf("balance_entry").at("denomination_data"), c.denominations);
        // The close is done once its summary replaces it.
        ASSERT_TRUE(settle([&] { return qobject_cast<BalanceSummaryScreen *>(nav->topPage()) != nullptr; }));
    }
}

// A count that is no number is refused with the cash screens' message.
TEST_F(DayCloseScreens, ALonePointIsNoClosingBalance)
{
    EndDayScreen *s = openEndDay(balanceReply("off"));
    ASSERT_NE(s, nullptr);
    // The field lets a single point through, since it may be the start of ".5"; the refusal
    // therefore has to come at the submit.
    type(s->actualCashField(), ".");
    ASSERT_EQ(s->actualCashField()->text(), ".");
    // A note is present, so the toast can't be the one asking for a reason.
    s->noteField()->setPlainText("nothing counted");
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return toastShown(tr("invalid_amount")); }));
    EXPECT_TRUE(server.requestsTo("balance_entry").empty());
    // The same screen accepts a proper number after the refusal. It goes out as ".5" without a
    // leading zero, unlike the amount of a cash entry, which becomes "0.5".
    type(s->actualCashField(), ".5");
    s->noteField()->setPlainText("short");
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("balance_entry").empty(); }));
    EXPECT_EQ(formOf("balance_entry").at("balance"), ".5");
    ASSERT_TRUE(settle([&] { return qobject_cast<BalanceSummaryScreen *>(nav->topPage()) != nullptr; }));
}

// A chosen category goes out with the entry, and the screen closes and is
// gone without harm to what it held (the category's id was once freed early).
TEST_F(DayCloseScreens, ACashEntryWithAChosenCategoryIsSentAndTheScreenGoesCleanly)
{
    // The steps report through the lambda's result and not through assertions, so each failing
    // step returns false; those at the end also print which one it was.
    EXPECT_SURVIVES([&] {
        server.setReply("get_cash_flow_category",
                        Reply::json(Json::array({Json{{"id", "category-12"}, {"category_name", "Petty cash refill"}}})));
        server.setReply("cash_flow_entry", Reply::json(Json{{"success", 1}}));
        // A plain page beneath gives the screen something to return to when the accepted entry
        // closes it.
        auto beneath = nav->push(std::make_unique<QWidget>());
        auto pushed = nav->pushNamed("CashFlow", QString("cashin"));
        // A QPointer turns null when the screen is destroyed, which lets the end of the test see
        // that it is really gone.
        QPointer<AddCashFlowScreen> s = qobject_cast<AddCashFlowScreen *>(nav->topPage());
        // Two categories are expected from a single one sent: the screen puts an entry of its own,
        // with id "0", in front, so the server's category is at index 1.
        if (!s || !settle([&] { return s->categoryReply().has_value(); }) || s->categories().size() != 2) return false;
        // The answer is worked out when the dialog opens and returns the screen's own category, so
        // the choice takes the same form as a real pick.
        DialogScript::pushFn("CashFlowCategoryDialog", [&](QWidget *) -> DialogResult { return QVariant(s->categories()[1]); });
        click(s, "categoryField");
        if (!settle([&] { return s->selectedCategory().value("id").toString() == QLatin1String("category-12"); }))
            return false;
        QTest::keyClicks(s->amountField(), "200");
        click(s, "saveButton");
        if (!settle([&] { return nav->topPage() != s.data(); })) {
            std::fprintf(stderr, "the screen stayed on top\n");
            return false;
        }
        // A closed page is deleted through the event queue, and this is the moment when its
        // members, the chosen category among them, are freed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!s.isNull()) {
            std::fprintf(stderr, "the screen was not deleted\n");
            return false;
        }
        const auto sent = server.requestsTo("cash_flow_entry");
        // Exactly one entry, carrying the chosen id: the choice must have stayed intact from the
        // dialog until the form was built.
        return sent.size() == 1 && formOf("cash_flow_entry").at("cat_id") == QLatin1String("category-12");
    });
}

// Cash in from the amount to the refused answer, then the drawer button on the screen that stayed
// open. The pulse is checked as bytes received by a stand-alone listener in the printer's role.
TEST_F(DayCloseScreens, CashEntryNormalisesTheAmountAndTheDrawerPulseReachesThePrinter)
{
    server.setReply("get_cash_flow_category",
                    Reply::json(Json::array({Json{{"id", "3"}, {"category_name", "Milk"}}})));
    // The refusal keeps the screen open, so the drawer button can be tried on it afterwards.
    server.setReply("cash_flow_entry", Reply::json(Json{{"success", 0}}));
    TcpCapture printer;
    cashPrinter(printer);
    nav->pushReplacementNamed("CashFlow", QString("cashin"));
    auto *s = qobject_cast<AddCashFlowScreen *>(nav->topPage());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(settle([&] { return s->categoryReply().has_value(); }));
    // The server's one category plus the screen's own entry with id "0", which is chosen until the
    // user picks another.
    ASSERT_EQ(s->categories().size(), 2u);
    EXPECT_EQ(s->selectedCategory().value("id").toString(), "0");
    // The missing leading zero is added before sending: ".5" goes out as "0.5".
    QTest::keyClicks(s->amountField(), ".5");
    shot(s, "cash_in");
    click(s, "saveButton");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("cash_flow_entry").empty(); }));
    // A cash in carries no pay_mode; that field belongs to the cash out. In "type", "cr" stands
    // with the cash in and "dr" with the cash out.
    EXPECT_EQ(keysOf("cash_flow_entry"),
              (std::vector<QString>{"restaurant_id", "user_id", "type", "cash_amt", "description", "cat_id"}));
    EXPECT_EQ(formOf("cash_flow_entry").at("cash_amt"), "0.5");
    EXPECT_EQ(formOf("cash_flow_entry").at("cat_id"), "0");
    EXPECT_EQ(formOf("cash_flow_entry").at("type"), "cr");
    EXPECT_EQ(nav->topPage(), s); // refused: stays open

    click(s, "openDrawer");
    // The bytes are judged after the connection has closed, when nothing more can arrive that
    // would belong to the job.
    ASSERT_TRUE(printer.waitForClosed(1));
    // 1b 70 is the ESC p command, the drawer pulse of ESC/POS printers, followed by its three
    // parameter bytes.
    EXPECT_TRUE(printer.bytesOf(0).contains(fromHex("1b 70 30 33 30"))) << hexBytes(printer.bytesOf(0));
    EXPECT_FALSE(printer.bytesOf(0).contains(fromHex("1d 56"))); // no paper cut: nothing printed
    EXPECT_EQ(nav->topPage(), s);
}

// On the screen itself: after a tap that clears the chosen chip, Save sends
// nothing and says why in a bar that stays up long enough to be read.
TEST_F(DayCloseScreens, CashOutWithoutAPaymentTypeSaysSoLongEnoughToRead)
{
    // Cash is stored first and is therefore the type chosen when the screen opens; the tap further
    // down clears it.
    addPaymentTypes({{"1", "Cash"}, {"2", "Card"}});
    server.setReply("get_cash_flow_category", Reply::json(Json::array()));
    server.setReply("cash_flow_entry", Reply::json(Json{{"success", 1}}));
    // The fixture's own feedback records events, whereas this test needs a real toast widget with
    // a lifetime. It's put back at the end so that later checks find their recorder again.
    ScreenFeedback::install(&WidgetScreenFeedback::shared());
    nav->pushReplacementNamed("CashFlow", QString("cashout"));
    auto *s = qobject_cast<AddCashFlowScreen *>(nav->topPage());
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(settle([&] { return s->categoryReply().has_value(); }));
    QCoreApplication::processEvents();
    QPushButton *cash = nullptr;
    for (auto *b : s->findChildren<QPushButton *>(QStringLiteral("paymentChip")))
        if (b->text() == QLatin1String("Cash")) cash = b;
    ASSERT_NE(cash, nullptr);
    // A tap on the chip that is already chosen takes the choice away and leaves no payment type.
    QTest::mouseClick(cash, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::keyClicks(s->amountField(), "50");
    // With the clock standing still the toast can't run out while settle is waiting; time passes
    // just where the test moves it on.
    clock.setAutoAdvance(false);
    click(s, "saveButton");
    // Looks for a toast that is visible now with the right text, so one that is hidden or waiting
    // to be deleted doesn't count.
    auto bar = [&]() -> TrevkoToast * {
        for (auto *t : window->findChildren<TrevkoToast *>())
            if (t->isVisible() && t->text() == tr("empty_payment_mode")) return t;
        return nullptr;
    };
    ASSERT_TRUE(settle([&] { return bar() != nullptr; }));
    // Two seconds pass at once, and the pending deletions after it make sure that a toast that has
    // expired is really gone when it's looked for again.
    clock.advance(std::chrono::seconds(2));
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(bar(), nullptr) << "the message went before it could be read";
    EXPECT_TRUE(server.requestsTo("cash_flow_entry").empty());
    clock.setAutoAdvance(true);
    ScreenFeedback::install(&feedback);
}

// Cash out offers the stored payment types with the first one chosen. A tap
// on another chip chooses it, a tap on the chosen one clears it; the entry
// carries the chosen type's id, and without one the save stops at a toast.
TEST_F(DayCloseScreens, CashOutSendsThePaymentTypeAndTheChipClears)
{
    // Three types, so that a choice other than the first and a second one after clearing can be
    // told apart by id.
    const std::vector<std::pair<QString, QString>> types{{"1", "Cash"}, {"2", "Card"}, {"3", "UPI"}};
    for (const auto &[id, name] : types) {
        PaymentMode m;
        m.id = id;
        m.type = name;
        m.isRoundingOn = QStringLiteral("off");
        m.perCharge = QStringLiteral("0");
        m.fcWalletType = QStringLiteral("no");
        DBPaymentType::addType(m);
    }
    server.setReply("get_cash_flow_category", Reply::json(Json::array()));
    server.setReply("cash_flow_entry", Reply::json(Json{{"success", 1}}));
    // The taps are made on a freshly opened screen where "Cash" is already chosen; a case is
    // therefore read from that starting point.
    struct Case {
        const char *name;
        std::vector<QString> taps; // chips by their text, in order
        const char *sent;          // the pay_mode sent; nullptr: nothing is sent
    };
    // One tap on "Cash" clears it, as it was chosen from the start, while "Card" needs two: the
    // first chooses it, the second clears it. After clearing, a tap on "UPI" chooses again and
    // sends id 3.
    const std::vector<Case> cases = {
        {"the first left as it was", {}, "1"},
        {"another chosen", {"Card"}, "2"},
        {"the chosen one tapped again", {"Cash"}, nullptr},
        {"cleared, then another chosen", {"Cash", "UPI"}, "3"},
        {"another chosen, then tapped again", {"Card", "Card"}, nullptr},
    };
    // The chips shown: their texts, and the texts of the highlighted ones.
    auto chips = [](QWidget *s) {
        // Both lists keep the order in which the chips are found, so the comparison also covers
        // the order on the screen.
        std::pair<QStringList, QStringList> out;
        for (auto *c : s->findChildren<QPushButton *>(QStringLiteral("paymentChip"))) {
            out.first << c->text();
            if (c->isChecked()) out.second << c->text();
        }
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A toast recorded in an earlier case would otherwise satisfy the wait of a later one.
        // Requests are not cleared but counted from the number seen before.
        feedback.events.clear();
        const size_t sentBefore = server.requestsTo("cash_flow_entry").size();
        nav->pushReplacementNamed("CashFlow", QString("cashout"));
        auto *s = qobject_cast<AddCashFlowScreen *>(nav->topPage());
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(settle([&] { return s->categoryReply().has_value(); }));
        QCoreApplication::processEvents();
        // A new screen starts with the first type again, whatever the previous case left chosen or
        // cleared.
        EXPECT_EQ(chips(s), std::make_pair(QStringList{"Cash", "Card", "UPI"}, QStringList{"Cash"}));
        for (const QString &tap : c.taps) {
            QPushButton *chip = nullptr;
            for (auto *b : s->findChildren<QPushButton *>(QStringLiteral("paymentChip")))
                if (b->text() == tap) chip = b;
            ASSERT_NE(chip, nullptr) << tap.toStdString();
            QTest::mouseClick(chip, Qt::LeftButton);
            // The redraw's old chips go as the program's event loop would take them.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // Turns the id expected in the form back into the chip's text, and stays empty when
        // nothing may be sent. The highlight and the stored choice must agree, or the cashier
        // would send a type that the screen doesn't show.
        QString chosen;
        for (const auto &[id, name] : types)
            if (c.sent && id == QLatin1String(c.sent)) chosen = name;
        EXPECT_EQ(chips(s).second, chosen.isEmpty() ? QStringList{} : QStringList{chosen});
        EXPECT_EQ(s->selectedPayment().has_value(), c.sent != nullptr);
        // A trailing point is completed: "12." is sent as "12.0".
        QTest::keyClicks(s->amountField(), "12.");
        click(s, "saveButton");
        if (c.sent) {
            ASSERT_TRUE(settle([&] { return server.requestsTo("cash_flow_entry").size() == sentBefore + 1; }));
            EXPECT_EQ(formOf("cash_flow_entry").at("pay_mode"), c.sent);
            EXPECT_EQ(formOf("cash_flow_entry").at("type"), "dr");
            EXPECT_EQ(formOf("cash_flow_entry").at("cash_amt"), "12.0");
        } else {
            ASSERT_TRUE(settle([&] { return toastShown(tr("empty_payment_mode")); }));
            // The toast has been shown by now, and the count of entries must not have moved.
            EXPECT_EQ(server.requestsTo("cash_flow_entry").size(), sentBefore);
        }
    }
}

// Two days' cash goes to the bank in one document. The deposit stays the text that was typed,
// while the difference is worked out and sent as a JSON number.
TEST_F(DayCloseScreens, AdvanceDepositSendsTheDocumentWithTheDifferenceAsANumber)
{
    // One day brings its amounts as text, the other as numbers, and both have to be read: (700 -
    // 50) + (400 - 0) = 1050 available.
    server.setReply("get_date_wise_data_for_bank_deposit",
                    Reply::json(Json::array({Json{{"date_param", "2026-12-15"}, {"cash_sale", "700"}, {"cash_expense", "50"}},
                                             Json{{"date_param", "2026-12-16"}, {"cash_sale", 400}, {"cash_expense", 0}}})));
    // The refusal comes with a reason, which the screen must pass on as its toast at the end.
    server.setReply("add_advance_bank_deposit", Reply::json(Json{{"success", 0}, {"message", "Bank closed"}}));
    auto *s = show(std::make_unique<AdvBankTransferScreen>());
    ASSERT_TRUE(settle([&] { return s->reply().has_value(); }));
    EXPECT_DOUBLE_EQ(s->cashAvailable(), 1050);
    QTest::keyClicks(s->depositField(), "1000.");
    shot(s, "advance_deposit");
    // The deposit is confirmed in a dialog before it's sent; the answer is queued first, because
    // the click opens it.
    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
    click(s, "submitButton");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("add_advance_bank_deposit").empty(); }));
    const Json doc = server.requestsTo("add_advance_bank_deposit").back().json();
    EXPECT_EQ(doc["bank_deposite_amt"], "1000.");
    // 1050 available - 1000 deposited = 50. The type is checked first, so that a difference sent
    // as the text "50" fails with a clear cause.
    ASSERT_TRUE(doc["difference_amt"].is_number());
    EXPECT_DOUBLE_EQ(doc["difference_amt"].get<double>(), 50);
    // One entry for each day the deposit covers.
    EXPECT_EQ(doc["bank_deposit_data"].size(), 2u);
    ASSERT_TRUE(settle([&] { return toastShown("Bank closed"); }));
}

// The band is held at the outlet's decimals: at three, a tenth of a cent
// past 200 is refused under the field and nothing is asked or sent.
TEST_F(DayCloseScreens, AdvanceDepositBandAtTheOutletsDecimals)
{
    // The decimals have to be in force before the screen is built; hence the wait for the
    // provider.
    KeyConst::saveString("dval", QStringLiteral("3"));
    auto *provider = new PlaceOrderProvider(window.get());
    ASSERT_TRUE(settle([&] { return provider->decimals == 3; }));
    server.setReply("get_date_wise_data_for_bank_deposit",
                    Reply::json(Json::array({Json{{"date_param", "2026-12-16"}, {"cash_sale", "1000"}, {"cash_expense", "0"}}})));
    server.setReply("add_advance_bank_deposit", Reply::json(Json{{"success", 0}, {"message", "Bank closed"}}));
    struct Case { const char *typed; bool accepted; double difference; };
    // 1000 is available and the deposit may lie up to 200 away: 799.996 leaves 200.004 and is
    // refused, 800.004 leaves 199.996 and passes. Rounded to two decimals, 799.996 would read
    // 800.00 and slip through. The same holds one digit further on: 799.9995 leaves 200.0005,
    // although at three decimals it would round to 800.000.
    for (const Case c : {Case{"799.996", false, 0}, Case{"1200.004", false, 0}, Case{"800.004", true, 199.996},
                         Case{"1199.996", true, -199.996},
                         // More digits than the outlet's: checked as typed, as it is sent.
                         Case{"799.9995", false, 0}, Case{"800.0005", true, 199.9995}}) {
        SCOPED_TRACE(c.typed);
        server.clearRequests();
        // A refused case never uses its queued "yes", so what is left of it has to go before the
        // next case.
        DialogScript::clear();
        auto *s = show(std::make_unique<AdvBankTransferScreen>());
        ASSERT_TRUE(settle([&] { return s->reply().has_value(); }));
        ASSERT_DOUBLE_EQ(s->cashAvailable(), 1000);
        QTest::keyClicks(s->depositField(), c.typed);
        // The field must not cut the digits while typing, or the case would test another amount
        // than it says.
        ASSERT_EQ(s->depositField()->text(), c.typed);
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
        click(s, "submitButton");
        // The label exists in both outcomes; what tells them apart is whether it's visible.
        auto *error = s->findChild<QLabel *>("depositError");
        ASSERT_NE(error, nullptr);
        if (!c.accepted) {
            EXPECT_TRUE(error->isVisibleTo(s));
            EXPECT_EQ(error->text(), tr("invalid_amount"));
            // The amount is checked before the question, so the cashier isn't asked to confirm a
            // deposit that can't go.
            EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        } else {
            ASSERT_TRUE(settle([&] { return !server.requestsTo("add_advance_bank_deposit").empty(); }));
            EXPECT_FALSE(error->isVisibleTo(s));
            // The difference keeps its sign and full precision: 1000 - 1199.996 = -199.996 for a
            // deposit above the cash available.
            EXPECT_DOUBLE_EQ(server.requestsTo("add_advance_bank_deposit").back().json()["difference_amt"].get<double>(),
                             c.difference);
            ASSERT_TRUE(settle([&] { return toastShown("Bank closed"); }));
        }
        // Counted for both outcomes: a single document when accepted, none when refused.
        EXPECT_EQ(server.requestsTo("add_advance_bank_deposit").size(), c.accepted ? 1u : 0u);
    }
}

// Covers the history list with its delete buttons, and then a new deposit with its amount
// completed and its time attached.
TEST_F(DayCloseScreens, BankDepositOfTodayOnlyCanBeDeleted)
{
    // The first deposit is from the day before and balance 76, the second from today and balance
    // 77, the id saved in SetUp. One id comes as a number and the other as text, and both forms
    // have to be read.
    server.setReply("bank_deposite_history",
                    Reply::json(Json::array({Json{{"bank_deposite", "4500"}, {"deposite_time", "2026-12-15 19:10:00"}, {"daily_balance_id", 76}},
                                             Json{{"bank_deposite", "300"}, {"deposite_time", "2026-12-16 09:30:00"},
                                                  {"notes", "change"}, {"daily_balance_id", "77"}}})));
    auto *s = show(std::make_unique<BankTransferScreen>());
    ASSERT_TRUE(settle([&] { return s->history().size() == 2; }));
    QCoreApplication::processEvents();
    const auto dels = s->findChildren<QAbstractButton *>("deleteDeposit");
    // The buttons are there for both rows, in the history's order; the older deposit's is disabled
    // instead of left out.
    ASSERT_EQ(dels.size(), 2);
    EXPECT_FALSE(dels[0]->isEnabled());
    EXPECT_TRUE(dels[1]->isEnabled());
    shot(s, "bank_deposit");
    server.setReply("update_bank_deposite", Reply::json(Json{{"success", 0}}));
    QTest::keyClicks(s->amountField(), "12.");
    click(s, "saveButton");
    ASSERT_TRUE(settle([&] { return !server.requestsTo("update_bank_deposite").empty(); }));
    const auto f = formOf("update_bank_deposite");
    // The amount is completed as in the cash entry, "12." becoming "12.0", and the time is sent in
    // the same format as the history's times.
    EXPECT_EQ(f.at("bank_deposite"), "12.0");
    EXPECT_EQ(f.at("deposite_time"), "2026-12-16 10:00:00");
}

// The device summary is worked out from the orders stored on the device. The four orders cover a
// plain sale, a split payment, a cancelled order and one from another day.
TEST_F(DayCloseScreens, DeviceSummaryOfTheOutboxAndItsScreenshot)
{
    // Adds the outlet's ids, without which an order wouldn't count as one of this outlet's.
    const auto order = [](const char *time, Json o) {
        o["restaurant_id"] = "12";
        o["rest_unique_id"] = "u1";
        DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), QString::fromStdString(o.dump()), QString::fromLatin1(time), QStringLiteral("w9")));
    };
    // Two pieces at 100 with a grand total of 100: the sales amount is taken from the grand total,
    // not from price times quantity.
    order("2026-12-16 09:00:00", Json{{"grand_total", "100"}, {"pay_mode", "1"}, {"pay_mode_text", "Cash"},
                                      {"order", Json::array({Json{{"dishid", "7"}, {"price", "100"}, {"quantity", "2"}}})}});
    // pay_mode -2 marks a sale paid in parts, which are held as JSON text inside the order. The
    // time half a minute before midnight checks that the range reaches to the end of the day.
    order("2026-12-16 23:59:30", Json{{"grand_total", "100"}, {"pay_mode", "-2"},
                                      {"part_payment_amt", Json::array({Json{{"amount", "60"}, {"payment_mode", "2"}, {"payment_mode_text", "Card"}},
                                                                        Json{{"amount", "40"}, {"payment_mode", "1"}, {"payment_mode_text", "Cash"}}}).dump()}});
    // Status 4 is a cancelled order: it adds to the cancelled count, but its 70 goes into no
    // payment line.
    order("2026-12-16 12:00:00", Json{{"order_status", "4"}, {"grand_total", "70"}, {"pay_mode", "1"}, {"pay_mode_text", "Cash"}});
    // The day before, so its 999 must appear nowhere.
    order("2026-12-15 12:00:00", Json{{"grand_total", "999"}, {"pay_mode", "1"}, {"pay_mode_text", "Cash"}});
    auto *s = show(std::make_unique<DeviceSummaryScreen>());
    std::vector<std::pair<QString, QString>> got;
    for (const PayModeSale &p : s->payments()) got.emplace_back(p.type.value_or(""), p.sales.value_or(""));
    // Cash is 100 + 40 = 140.0, card 60, together 200.0. A sum is written with a decimal, while an
    // amount that stands alone keeps its text, "60". The lines come in a fixed order: counts
    // first, then payment types, then the total.
    EXPECT_EQ(got, (std::vector<std::pair<QString, QString>>{{tr("total_sales"), "2"}, {tr("cancelled_orders"), "1"},
                                                             {"Cash", "140.0"}, {"Card", "60"}, {tr("total_sales_amount"), "200.0"}}));
    // The counts are shown plain, the amounts with the currency and two decimals: 140.0 becomes
    // "Rs 140.00".
    const QStringList values = textsOf(s, "lineValue");
    EXPECT_EQ(values.value(0), "2");
    EXPECT_EQ(values.value(1), "1");
    EXPECT_EQ(values.value(2), "Rs 140.00");
    ASSERT_NE(s->findChild<QWidget *>("itemPanel"), nullptr);
    shot(s, "device_summary");
}

// A credit sale's parts count on the days they were paid: Monday's sale of
// 1000 with 300 in cash, its 700 balance taken by card on Tuesday from the
// order detail (which adds the part, with its time, to the stored sale).
TEST_F(DayCloseScreens, DeviceSummaryCountsEachPartOnTheDayItWasPaid)
{
    // One stored sale dated Monday whose two parts carry their own paid_at; the summary has to go
    // by these for the money and by the sale's time for the count and the items.
    const Json sale{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"grand_total", "1000"}, {"pay_mode", "-2"},
                    {"part_payment_amt", Json::array({Json{{"payment_mode", "1"}, {"payment_mode_text", "Cash"}, {"amount", "300"},
                                                           {"paid_at", "2026-12-14 10:00:00"}},
                                                      Json{{"payment_mode", "2"}, {"payment_mode_text", "Card"}, {"amount", "700"},
                                                           {"paid_at", "2026-12-15 11:30:00"}}})
                                             .dump()},
                    {"order", Json::array({Json{{"dishid", "7"}, {"price", "1000"}, {"quantity", "1"}}})}};
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), QString::fromStdString(sale.dump()),
                                     QStringLiteral("2026-12-14 10:00:00"), QStringLiteral("w9")));
    // Another day's sale paid on its own day stays out of both.
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"),
                                     QString::fromStdString(Json{{"restaurant_id", "12"}, {"rest_unique_id", "u1"},
                                                                 {"grand_total", "50"}, {"pay_mode", "1"},
                                                                 {"pay_mode_text", "Cash"}}
                                                                .dump()),
                                     QStringLiteral("2026-12-13 09:00:00"), QStringLiteral("w9")));
    // The lines are held as type id and amount, which pins down the payment type even if its shown
    // name changes.
    struct Day {
        QDate day;
        std::vector<std::pair<QString, QString>> lines;
        size_t items;
    };
    // Monday has the sale, its item and the 300 in cash. Tuesday has no sale and no item, just the
    // 700 by card, so a total of 700.0 next to a count of 0 is right.
    const Day days[] = {
        {QDate(2026, 12, 14), {{"Total Sales", "1"}, {"1", "300"}, {"Total Sales Amuont", "300.0"}}, 1},
        {QDate(2026, 12, 15), {{"Total Sales", "0"}, {"2", "700"}, {"Total Sales Amuont", "700.0"}}, 0},
    };
    for (const Day &d : days) {
        SCOPED_TRACE(d.day.toString(Qt::ISODate).toStdString());
        auto *s = show(std::make_unique<DeviceSummaryScreen>());
        // The screen has already read its default range when it comes up; setting the range is
        // followed by getData to read again for the day in question.
        s->setRange(QDateTime(d.day, QTime(0, 0)), QDateTime(d.day, QTime(23, 59, 59)));
        s->getData();
        QStringList got, want;
        for (const PayModeSale &p : s->payments()) got << p.typeId.value_or("") + " " + p.sales.value_or("");
        for (const auto &[k, v] : d.lines) want << k + " " + v;
        // Joined into one string each, so a failure prints the whole day's lines side by side.
        EXPECT_EQ(got.join(", ").toStdString(), want.join(", ").toStdString());
        EXPECT_EQ(s->items().size(), d.items);
    }
}

// Weighed lines of one item add up as numbers, and the order count is that
// of this outlet's sales only, as the amounts are.
TEST_F(DayCloseScreens, DeviceSummaryAddsWeighedQuantitiesAndCountsOnlyThisOutletsSales)
{
    // The outlet's id and its unique id change together, so an order for "99" belongs elsewhere by
    // both.
    const auto order = [](const char *outlet, Json o) {
        o["restaurant_id"] = outlet;
        o["rest_unique_id"] = std::string(outlet) == "12" ? "u1" : "u9";
        DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"), QString::fromStdString(o.dump()),
                                         QStringLiteral("2026-12-16 09:00:00"), QStringLiteral("w9")));
    };
    // Price and grand total are the same here, since each sale has a single line; the quantity is
    // text with decimals, as from a scale.
    const auto sale = [](const char *qty, const char *price) {
        return Json{{"grand_total", price}, {"pay_mode", "1"}, {"pay_mode_text", "Cash"},
                    {"order", Json::array({Json{{"dishid", "5"}, {"price", price}, {"quantity", qty}}})}};
    };
    // 0.5 + 0.75 = 1.25 pieces and 20 + 30 = 50.0 in cash. The other outlet's order would make it
    // 3 sales and 210, the cancelled one would add 40 and a quantity of 1.
    order("12", sale("0.5", "20"));
    order("12", sale("0.75", "30"));
    order("99", sale("4", "160")); // another outlet's
    Json cancelled = sale("1", "40");
    cancelled["order_status"] = "4";
    order("12", cancelled);
    auto *s = show(std::make_unique<DeviceSummaryScreen>());
    ASSERT_TRUE(settle([&] { return !s->payments().empty(); }));
    std::vector<std::pair<QString, QString>> got;
    for (const PayModeSale &p : s->payments()) got.emplace_back(p.typeId.value_or(""), p.sales.value_or(""));
    EXPECT_EQ(got, (std::vector<std::pair<QString, QString>>{
                       {"Total Sales", "2"}, {"Cancelled Orders", "1"}, {"1", "50.0"}, {"Total Sales Amuont", "50.0"}}));
    ASSERT_EQ(s->items().size(), 1u);
    // The two lines of dish 5 are merged into one item. Put together as text or added as whole
    // numbers they wouldn't give 1.25.
    EXPECT_EQ(s->items()[0].quantity, "1.25");
    QCoreApplication::processEvents();
    EXPECT_EQ(textsOf(s, "lineQuantity"), QStringList{"x1.25"});
    EXPECT_EQ(textsOf(s, "lineValue").value(0), "2");
}

// In the dark theme every text of the day-close screens stands out from what
// lies behind it by WCAG's 4.5:1 and every icon by 3:1: the cards are the
// theme's surface, not a white the themed labels vanish on. Screenshots of
// each, light and dark.
TEST_F(DayCloseScreens, CloseAndCashEntryReadInTheDarkTheme)
{
    // The screens need content to be judged: payment chips, a stored order with an item, a deposit
    // and a category each bring texts that an empty screen wouldn't show.
    addPaymentTypes({{"1", "Cash"}, {"2", "Card"}});
    DBOrder::addOrder(LocalOrderPojo(QStringLiteral("yes"),
                                     QString::fromStdString(Json{{"restaurant_id", "12"}, {"rest_unique_id", "u1"}, {"grand_total", "100"},
                                                                 {"pay_mode", "1"}, {"pay_mode_text", "Cash"},
                                                                 {"order", Json::array({Json{{"dishid", "7"}, {"dish_name", "Masala Tea"},
                                                                                             {"price", "100"}, {"quantity", "2"}}})}}
                                                                .dump()),
                                     QStringLiteral("2026-12-16 09:00:00"), QStringLiteral("w9")));
    // The replies are set once for the whole test, as each screen is opened again for the other
    // theme and must find the same content there.
    server.setReply("get_balance", Reply::json(balanceReply("off", true)));
    server.setReply("bank_deposite_history",
                    Reply::json(Json::array({Json{{"bank_deposite", "300"}, {"deposite_time", "2026-12-16 09:30:00"},
                                                  {"notes", "change"}, {"daily_balance_id", "77"}}})));
    server.setReply("get_date_wise_data_for_bank_deposit",
                    Reply::json(Json::array({Json{{"date_param", "2026-12-16"}, {"cash_sale", "400"}, {"cash_expense", "0"}}})));
    server.setReply("get_summary_by_end_day_id",
                    Reply::json(Json{{"opening_balance", "500"}, {"total_sales", "900"}, {"total_due", "0"}, {"cash_in", "50"},
                                     {"cash_out", "30"}, {"pay_mode_sales", Json::array({Json{{"type", "Cash"}, {"sales", "900"}}})}}));
    server.setReply("get_end_day_item_summary_report", Reply::json(Json{{"item_data", Json::array()}, {"total", "0"}}));
    server.setReply("get_cash_flow_category", Reply::json(Json::array({Json{{"id", "2"}, {"category_name", "Petty cash refill"}}})));
    server.setReply("cancelled_item_summary_report", Reply::json(Json::array()));
    // Each screen as the page on top, once its replies are in.
    const auto opened = [this](auto make, std::function<bool(QWidget *)> ready) {
        // Captured by value, because the returned function is called later from the list, after
        // the call that built it has ended. Each call makes a new page.
        return [this, make, ready]() -> QWidget * {
            QWidget *page = show(make());
            // Without the wait the loading state would be measured instead of the content.
            EXPECT_TRUE(settle([&] { return ready(page); }));
            return page;
        };
    };
    // A name for the screenshot, a way to open the page and the sign that it's filled. The casts
    // in the checks are sound because each stands beside the maker of the same type.
    const std::vector<textcontrast::Screen> cases = {
        {"end_day", opened([] { return std::make_unique<EndDayScreen>(); },
                           [](QWidget *p) { return static_cast<EndDayScreen *>(p)->reply().has_value(); })},
        {"bank_deposit", opened([] { return std::make_unique<BankTransferScreen>(); },
                                [](QWidget *p) { return static_cast<BankTransferScreen *>(p)->history().size() == 1; })},
        {"advance_deposit", opened([] { return std::make_unique<AdvBankTransferScreen>(); },
                                   [](QWidget *p) { return static_cast<AdvBankTransferScreen *>(p)->reply().has_value(); })},
        {"device_summary", opened([] { return std::make_unique<DeviceSummaryScreen>(); },
                                  [](QWidget *p) { return !static_cast<DeviceSummaryScreen *>(p)->payments().empty(); })},
        {"cash_in", opened([] { return std::make_unique<AddCashFlowScreen>(QStringLiteral("cashin")); },
                           [](QWidget *p) { return static_cast<AddCashFlowScreen *>(p)->categoryReply().has_value(); })},
        {"cash_out", opened([] { return std::make_unique<AddCashFlowScreen>(QStringLiteral("cashout")); },
                            [](QWidget *p) { return static_cast<AddCashFlowScreen *>(p)->categoryReply().has_value(); })},
        {"balance_summary", opened([] {
             // The summary takes its figures as a map of text, the same keys the close hands on;
             // its body appears after the reports set above have been answered.
             return std::make_unique<BalanceSummaryScreen>(QMap<QString, QString>{
                 {"balId", "77"}, {"expected", "1000"}, {"actual", "998.5"}, {"diffamt", "-1.50"}, {"comment", "short"}});
         }, [](QWidget *p) { return p->findChild<QWidget *>("summaryBody") != nullptr; })},
    };
    // Hands each page and its name back for the screenshot, so the pictures show the state that
    // was measured.
    textcontrast::expectScreensReadInBothThemes(cases, 4, [this](QWidget *s, const QString &name) { shot(s, name); });
}

// With no estimates stored the screen still has to stand: the two count lines at 0, no empty item
// or category panel, and the print button in its place.
TEST_F(DayCloseScreens, EstimateSummaryScreenShowsItsPanels)
{
    auto *s = show(std::make_unique<Estimatesummaryscreen>());
    ASSERT_EQ(s->payments().size(), 2u); // no estimates: the two fixed lines
    // Zero is the text "0", not a missing value.
    EXPECT_EQ(s->payments().front().sales, "0");
    EXPECT_EQ(s->findChild<QWidget *>("itemPanel"), nullptr);
    EXPECT_EQ(s->findChild<QWidget *>("categoryPanel"), nullptr);
    EXPECT_NE(s->findChild<QWidget *>("printButton"), nullptr);
    shot(s, "estimate_summary_empty");
}

} // namespace

// A cash entry, a bank deposit or the day close whose answer was lost may be
// on the server: tapped again, the screen asks before it sends a second one,
// also when the screen is opened anew; a "yes" sends it knowingly. A web
// front's 502 or 504 page or an empty body is as lost as no answer; the
// server's JSON after a notice is its answer (the next round's first send
// then goes unasked).
TEST_F(DayCloseScreens, ASendWithoutAnAnswerIsNotRepeatedUnasked)
{
    // A cash out can't be saved without a payment type, and the first one stored is chosen by
    // itself, so one type is enough to get past that check.
    PaymentMode cash; // a cash out takes it from the drawer's mode
    cash.id = QStringLiteral("1");
    cash.type = QStringLiteral("Cash");
    cash.isRoundingOn = QStringLiteral("off");
    cash.perCharge = QStringLiteral("0");
    cash.fcWalletType = QStringLiteral("no");
    DBPaymentType::addType(cash);
    server.setReply("get_cash_flow_category", Reply::json(Json::array()));
    server.setReply("bank_deposite_history", Reply::json(Json::array()));
    // The four kinds of entry share one course of events; a row says where the entry goes, which
    // button sends it and how to bring up a screen that is ready to send.
    struct Case {
        const char *name;
        const char *endpoint;
        const char *button;
        // Called twice in a round, for the first send and for the screen opened anew, so it must
        // build a new page with the same amount each time.
        std::function<QWidget *()> open; // the screen, filled in
    };
    const Case cases[] = {
        {"cash in", "cash_flow_entry", "saveButton",
         [&]() -> QWidget * {
             nav->pushReplacementNamed("CashFlow", QString("cashin"));
             auto *s = qobject_cast<AddCashFlowScreen *>(nav->topPage());
             if (!s || !settle([&] { return s->categoryReply().has_value(); })) return nullptr;
             QTest::keyClicks(s->amountField(), "40");
             return s;
         }},
        {"cash out", "cash_flow_entry", "saveButton",
         [&]() -> QWidget * {
             nav->pushReplacementNamed("CashFlow", QString("cashout"));
             auto *s = qobject_cast<AddCashFlowScreen *>(nav->topPage());
             if (!s || !settle([&] { return s->categoryReply().has_value(); })) return nullptr;
             QTest::keyClicks(s->amountField(), "40");
             return s;
         }},
        {"bank deposit", "update_bank_deposite", "saveButton",
         [&]() -> QWidget * {
             nav->pushReplacementNamed("BankDeposite");
             auto *s = qobject_cast<BankTransferScreen *>(nav->topPage());
             if (!s) return nullptr;
             QTest::keyClicks(s->amountField(), "300");
             return s;
         }},
        {"day close", "balance_entry", "submitButton",
         [&]() -> QWidget * {
             // openEndDay sets the balance reply as well, so the form is complete here even while
             // the close's own endpoint is giving lost answers.
             EndDayScreen *s = openEndDay(balanceReply("off"));
             if (!s) return nullptr;
             // The count matches the expected cash and a note is present, so nothing but the
             // question about the lost answer can hold back the close.
             s->actualCashField()->setText("1000");
             s->noteField()->setPlainText("counted");
             return s;
         }},
    };
    for (const Case &c : cases) {
    // Every entry is tried with every kind of lost answer.
    for (const auto &[lostName, lostReply] : Reply::lostAnswers()) {
        SCOPED_TRACE(std::string(lostName) + ", " + c.name);
        // Toasts and requests pile up over the rounds, so each round measures from the numbers it
        // found at its start.
        const size_t toastsBefore = feedback.toasts().size();
        auto sends = [&] { return server.requestsTo(QString::fromLatin1(c.endpoint)).size(); };
        const size_t before = sends();
        server.setReply(c.endpoint, lostReply);
        QWidget *s = c.open();
        ASSERT_NE(s, nullptr);
        click(s, c.button);
        // Both are waited for: the request having arrived, and the cashier having been told. The
        // second tap must not come before the screen has taken note that the outcome is unknown.
        ASSERT_TRUE(settle([&] {
            return sends() == before + 1 && feedback.toasts().size() > toastsBefore &&
                   feedback.toasts().back().contains("may have recorded it");
        })) << "sent " << sends() - before << ", said: "
            << (feedback.toasts().size() > toastsBefore ? feedback.toasts().back().toStdString() : "nothing");
        // Tapped again on the same screen: asked, "no" sends nothing.
        DialogScript::clear();
        // Queued in advance, because the question opens inside the click.
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        click(s, c.button);
        ASSERT_TRUE(settle([&] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
        // Gives a request sent in spite of the "no" time to show up before the count is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(sends(), before + 1);
        // The screen opened anew asks too; "yes" sends it, and it is answered.
        server.setReply(c.endpoint, Reply::afterNotice(Json{{"success", 1}}));
        // The list of opened dialogs still holds the first question; without clearing it the check
        // for the second would pass by itself.
        DialogScript::clear();
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("yes")));
        // The new screen knows nothing of the old one's tap, so the question shows that the open
        // entry is remembered outside the screen.
        QWidget *again = c.open();
        ASSERT_NE(again, nullptr);
        click(again, c.button);
        // Its answer taken in: the next round's first send goes unasked.
        ASSERT_TRUE(settle([&] { return sends() == before + 2 && testenv::networkIdle(); }));
        EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog"));
        // Clears the question of this round, so that the next round starts with no answers queued
        // and none recorded.
        DialogScript::clear();
    }
    }
}

// A cash in whose answer was lost says nothing of a cash out: the cash out
// goes unasked, and its answer leaves the cash in's mark, so the cash in
// tapped again still asks before it goes.
TEST_F(DayCloseScreens, ALostCashInNeitherHoldsNorIsClearedByACashOut)
{
    // Needed for the cash out, which takes this type as the one chosen at the start.
    PaymentMode m;
    m.id = QStringLiteral("1");
    m.type = QStringLiteral("Cash");
    m.isRoundingOn = QStringLiteral("off");
    m.perCharge = QStringLiteral("0");
    m.fcWalletType = QStringLiteral("no");
    DBPaymentType::addType(m);
    server.setReply("get_cash_flow_category", Reply::json(Json::array()));
    auto sends = [&] { return server.requestsTo("cash_flow_entry").size(); };
    // Opens either kind with the same amount of 40, so that kind alone tells the two entries
    // apart. Opening replaces the page on top, so the pointer from the previous call must not be
    // used again.
    auto open = [&](const char *kind) -> AddCashFlowScreen * {
        nav->pushReplacementNamed("CashFlow", QString(kind));
        auto *s = qobject_cast<AddCashFlowScreen *>(nav->topPage());
        if (!s || !settle([&] { return s->categoryReply().has_value(); })) return nullptr;
        QTest::keyClicks(s->amountField(), "40");
        return s;
    };
    // The connection ends without an answer, which leaves the cash in open.
    server.setReply("cash_flow_entry", Reply::dropped());
    AddCashFlowScreen *in = open("cashin");
    ASSERT_NE(in, nullptr);
    click(in, "saveButton");
    // The toast is waited for too, as it shows that the lost answer has been dealt with before the
    // cash out begins.
    ASSERT_TRUE(settle([&] { return sends() == 1 && !feedback.toasts().empty() &&
                                    feedback.toasts().back().contains("may have recorded it"); }));

    server.setReply("cash_flow_entry", Reply::json(Json{{"success", 1}}));
    DialogScript::clear();
    // The same endpoint and the same amount as the lost entry, but the other kind. A mark kept for
    // the endpoint alone would ask here.
    AddCashFlowScreen *out = open("cashout");
    ASSERT_NE(out, nullptr);
    click(out, "saveButton");
    ASSERT_TRUE(settle([&] { return sends() == 2; }));
    EXPECT_EQ(formOf("cash_flow_entry").at("type"), "dr");
    // The cash out has gone and no question was opened on the way.
    EXPECT_FALSE(DialogScript::opened().contains("TrevkoQuestionDialog"));

    DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
    // The cash out was answered with success in between. If that had cleared a mark shared by both
    // kinds, this cash in would go without a question and the 40 could be booked twice.
    AddCashFlowScreen *again = open("cashin");
    ASSERT_NE(again, nullptr);
    click(again, "saveButton");
    ASSERT_TRUE(settle([&] { return DialogScript::opened().contains("TrevkoQuestionDialog"); }));
    QCoreApplication::processEvents();
    // Still the lost cash in and the cash out; the "no" kept a third entry back.
    EXPECT_EQ(sends(), 2u);
    DialogScript::clear();
}

// A web front that gives up on a slow back end may write its own page as
// JSON (an API gateway's 504 reads {"message":"Endpoint request timed out"}):
// it carries no "success" and is no answer of the server's, so a cash in of
// 40 it answers is one whose outcome is not known, and the next tap asks
// before the 40 goes again.
TEST_F(DayCloseScreens, AGatewaysJsonPageLeavesACashInUnknownAndTheNextTapAsks)
{
    server.setReply("get_cash_flow_category", Reply::json(Json::array()));
    const size_t toastsBefore = feedback.toasts().size();
    auto sends = [&] { return server.requestsTo("cash_flow_entry").size(); };
    // Both pages are valid JSON with a message, so they can't be told from an answer by being
    // unreadable; the missing "success" is what gives them away.
    for (const auto &[name, page] :
         std::vector<std::pair<const char *, Reply>>{
             {"504 JSON", Reply::json(Json{{"message", "Endpoint request timed out"}}, 504)},
             {"502 JSON", Reply::json(Json{{"message", "An invalid response was received from the upstream server"}}, 502)}}) {
        SCOPED_TRACE(name);
        const size_t before = sends();
        // Set before the screen is opened and kept for the second tap, so a repeat that went out
        // unasked would be counted as well.
        server.setReply("cash_flow_entry", page);
        nav->pushReplacementNamed("CashFlow", QString("cashin"));
        auto *s = qobject_cast<AddCashFlowScreen *>(nav->topPage());
        ASSERT_NE(s, nullptr);
        ASSERT_TRUE(settle([&] { return s->categoryReply().has_value(); }));
        QTest::keyClicks(s->amountField(), "40");
        click(s, "saveButton");
        // Waits for the network to fall silent and not for the toast, so that a missing message
        // fails below with its own explanation and not as a timeout.
        ASSERT_TRUE(settle([&] { return sends() == before + 1 && testenv::networkIdle(); }));
        const bool said = feedback.toasts().size() > toastsBefore
                          && feedback.toasts().back().contains("may have recorded it");
        // An expectation and not an assertion: the second tap is worth trying even if the message
        // was missing.
        EXPECT_TRUE(said) << "expected the cashier told the 40 may have been recorded; said: "
                          << (feedback.toasts().size() > toastsBefore ? feedback.toasts().back().toStdString()
                                                                       : std::string("nothing"));
        // Tapped again: asked first; "no" sends nothing.
        DialogScript::clear();
        DialogScript::push("TrevkoQuestionDialog", QVariant(QStringLiteral("no")));
        click(s, "saveButton");
        (void)settle([&] { return DialogScript::opened().contains("TrevkoQuestionDialog") || sends() > before + 1; });
        // Whichever way the tap went, a request that had started is given time to finish before
        // the sends are counted.
        QCoreApplication::processEvents();
        ASSERT_TRUE(settle([&] { return testenv::networkIdle(); }));
        EXPECT_EQ(sends(), before + 1) << "cash in of 40 sent " << sends() - before
                                       << " times after a gateway's JSON page; expected 1";
        // Checked apart from the count, because a tap that did nothing at all would also leave the
        // count unchanged.
        EXPECT_TRUE(DialogScript::opened().contains("TrevkoQuestionDialog")) << "second tap went unasked";
        DialogScript::clear();
        // Settled for the next case.
        unansweredSend::keep(unansweredSend::keyFor(QStringLiteral("cash_flow_entry"), QStringLiteral("cr")), false);
    }
}
