// The point-of-sale section's own dialogs: payment-mode shortcuts, the PLU
// layout, amount chips, reporting e-mails (against the fake outlet server)
// and the billing screen's categories.

#include "settings_dialogs_fixture.h"

#include "database/db_cuisine.h"
#include "rules/pos_settings.h"
#include "support/fake_connectivity.h"
#include "support/fake_outlet_server.h"
#include "ui/settings/amount_slot_dialog.h"
#include "ui/settings/category_dialog.h"
#include "ui/settings/pay_mode_shortcut_dialog.h"
#include "ui/settings/plu_format_dialog.h"
#include "ui/settings/reporting_email_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

using Reply = FakeOutletServer::Reply;

QString tr(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// The name may belong to the button itself or to a widget wrapped around it; in the second case
// the first QPushButton inside is clicked. A failed ASSERT leaves only this helper, not the
// calling test.
void pressButton(QWidget *dialog, const char *name)
{
    QWidget *w = dialog->findChild<QWidget *>(QString::fromLatin1(name));
    ASSERT_NE(w, nullptr) << name;
    auto *b = qobject_cast<QPushButton *>(w);
    if (!b) b = w->findChild<QPushButton *>();
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
}

class PosDialogs : public SettingsDialogs {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, then the server has to be running before it is
        // installed as the API base. The ids stored afterwards are settings a request can carry:
        // the e-mail test finds rest_id again as restaurant_id.
        SettingsDialogs::SetUp();
        ASSERT_TRUE(server.start());
        server.installAsApiBase();
        store("rest_id", "101");
        store("rest_uniq_id", "demo-101");
        store("brand_id", "11");
    }
    // Call this before opening a CategoryDialog, because the tests read its list as soon as
    // loaded() turns true.
    static void addCategory(const QString &id, const QString &name)
    {
        CuisinePojo c;
        c.cuisineId = id;
        c.cuisineName = name;
        DBCuisine::addCuisine(c);
    }
    // Sends real key events instead of setting the text, so that the field's own filtering of keys
    // takes part. The old text is selected and deleted first, which also makes an empty string
    // mean "clear the field".
    static void typeKey(QLineEdit *f, const QString &text)
    {
        ASSERT_NE(f, nullptr);
        f->selectAll();
        QTest::keyClick(f, Qt::Key_Backspace);
        if (!text.isEmpty()) QTest::keyClicks(f, text);
    }

    FakeOutletServer server;
    FakeConnectivity net;
};

} // namespace

// Starts from a setting with a key for mode 2 and one for mode 9, which has no payment type here.
// Mode 1 gets "C", mode 2 is emptied and mode 3 gets "7", so the saved object holds just 1 and 3,
// with the letter in lower case.
TEST_F(PosDialogs, ShortcutsAreSavedInModeOrderWithoutEmptyKeys)
{
    addPaymentType("1", "Cash");
    addPaymentType("2", "Card");
    addPaymentType("3", "UPI");
    store("pay_mode_shortcuts", R"({"2":"x","9":"q"})");
    auto *d = open(new PayModeShortcutDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return !d->loading(); }));
    EXPECT_EQ(d->keyField("2")->text(), "x");
    EXPECT_EQ(d->keyField("1")->text(), "");
    typeKey(d->keyField("1"), "C");
    typeKey(d->keyField("2"), "");
    typeKey(d->keyField("3"), "7");
    // One character of a-z, A-Z, 0-9 only.
    typeKey(d->keyField("3"), "#7");
    // The "#" is dropped without using up the single place, so the "7" typed after it still gets
    // in.
    EXPECT_EQ(d->keyField("3")->text(), "7");
    shot(d, "pay_mode_shortcut_dialog");
    pressButton(d, "save");
    waitClosed();
    EXPECT_EQ(*result, DialogResult(QVariant(true)));
    // The stale member of mode 9 is gone.
    EXPECT_EQ(stored("pay_mode_shortcuts"), R"({"1":"c","3":"7"})");
}

TEST_F(PosDialogs, ReservedAndDoubledKeysAreRefused)
{
    addPaymentType("1", "Cash");
    addPaymentType("2", "Card");
    addPaymentType("3", "UPI");
    struct Case {
        QStringList keys;
        QString message;
    };
    // Each row gives the keys for modes 1 to 3 and the one toast expected. In the first row both
    // "s" and "F" are reserved, but only Card is named: the check goes in mode order and stops at
    // the first hit. The last row shows that "K" and "k" count as the same key, and the messages
    // show keys in upper case.
    const Case cases[] = {
        {{"", "s", "F"}, QStringLiteral("\"S\" is reserved (Ctrl+F / Ctrl+S). Pick another key for Card.")},
        {{"F", "", ""}, QStringLiteral("\"F\" is reserved (Ctrl+F / Ctrl+S). Pick another key for Cash.")},
        {{"K", "", "k"}, QStringLiteral("Key \"K\" is assigned to more than one payment mode.")},
    };
    // A known stored value makes any write by a refused save visible. It also fills mode 1 with
    // "a" on each opening, which the empty entries in the table have to clear.
    store("pay_mode_shortcuts", R"({"1":"a"})");
    for (const Case &c : cases) {
        SCOPED_TRACE(ss(c.message));
        // The toast list is compared as a whole, so messages of the previous case must be gone.
        feedback.events.clear();
        auto *d = open(new PayModeShortcutDialog);
        ASSERT_TRUE(testenv::waitUntil([&] { return !d->loading(); }));
        for (int i = 0; i < 3; ++i) typeKey(d->keyField(QString::number(i + 1)), c.keys[i]);
        pressButton(d, "save");
        EXPECT_EQ(feedback.toasts(), std::vector<QString>{c.message});
        EXPECT_FALSE(closed());
        EXPECT_EQ(stored("pay_mode_shortcuts"), R"({"1":"a"})");
        // The refused save leaves the dialog open, so it is dismissed through its barrier before
        // the next case opens another. A dismissal gives no result, unlike the true returned by a
        // save.
        DialogHost::of(d)->tapBarrier();
        waitClosed();
        EXPECT_EQ(*result, std::nullopt);
    }
}

TEST_F(PosDialogs, ShortcutsWithoutPaymentModesOrWithAnUnreadableSetting)
{
    // A setting that cannot be parsed is treated like an empty one: the dialog still loads, and
    // saving replaces the text with an empty object.
    store("pay_mode_shortcuts", "not json");
    auto *d = open(new PayModeShortcutDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return !d->loading(); }));
    auto *none = d->findChild<QLabel *>("noModes");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), "No payment modes found.");
    pressButton(d, "save");
    waitClosed();
    EXPECT_EQ(stored("pay_mode_shortcuts"), "{}");
}

TEST_F(PosDialogs, PluLayoutExampleAndSave)
{
    auto *d = open(new PluFormatDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loaded(); }));
    // Nothing saved yet: no prefix, 5 and 5.
    EXPECT_EQ(d->prefixField()->text(), "");
    EXPECT_EQ(d->productField()->text(), "5");
    EXPECT_EQ(d->weightField()->text(), "5");
    // The example is the prefix, then 1 padded to the product length, then 250 padded to the
    // weight length. With no prefix and lengths 5 and 5 that is 00001 followed by 00250.
    EXPECT_EQ(d->sample(), "0000100250");
    type(d->prefixField(), "2");
    type(d->productField(), "4");
    type(d->weightField(), "3");
    // Prefix 2, product length 4 and weight length 3 give 2, 0001 and 250.
    EXPECT_EQ(d->sample(), "20001250");
    EXPECT_EQ(d->findChild<QLabel *>("pluExample")->text(), tr("plu_example") + ": <b>20001250</b>");
    shot(d, "plu_format_dialog");
    // A length of 0 is refused; typing again clears the error.
    type(d->weightField(), "0");
    EXPECT_EQ(d->sample(), "");
    pressButton(d, "save");
    EXPECT_EQ(d->errorText(), tr("plu_invalid_len"));
    EXPECT_FALSE(closed());
    // The weight length was not stored before the test either, so an empty value proves that the
    // refused save did not write it.
    EXPECT_TRUE(stored("plu_weight_len").isEmpty());
    // So is one longer than any scale label.
    type(d->weightField(), "999999999");
    EXPECT_EQ(d->sample(), "");
    pressButton(d, "save");
    EXPECT_EQ(d->errorText(), tr("plu_invalid_len"));
    EXPECT_TRUE(stored("plu_weight_len").isEmpty());
    type(d->weightField(), "03");
    EXPECT_EQ(d->errorText(), "");
    type(d->prefixField(), " 21 ");
    pressButton(d, "save");
    waitClosed();
    EXPECT_EQ(*result, DialogResult(QVariant(QStringLiteral("saved"))));
    EXPECT_EQ(stored("plu_prefix"), "21");
    EXPECT_EQ(stored("plu_prod_len"), "4");
    EXPECT_EQ(stored("plu_weight_len"), "3"); // leading zero dropped
}

TEST_F(PosDialogs, PluExamplesByRule)
{
    struct Case {
        const char *prefix, *product, *weight, *sample;
    };
    // The row with lengths 1 and 2 gives 9, 1 and 250: padding only adds zeros, so a weight length
    // below three does not cut 250 short. An empty, non-numeric or negative length gives an empty
    // example, and so does a product length of 65, while 64 still works with 63 zeros before the
    // 1.
    const Case cases[] = {{"21", "5", "5", "210000100250"}, {"", "5", "5", "0000100250"}, {"2", "4", "3", "20001250"},
                          {"9", "1", "2", "91250"},         {"#", "", "5", ""},           {"9", "x", "5", ""},
                          {"9", "5", "-1", ""},
                          // Longer groups than a layout takes give no example (it was
                          // built digit by digit: 2e9 of them exhausted the memory).
                          {"", "65", "5", ""},          {"21", "2000000000", "5", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(possettings::pluSample(c.prefix, c.product, c.weight), c.sample) << c.prefix << c.product << c.weight;
    // The longest group a layout takes.
    EXPECT_EQ(possettings::pluSample("", "64", "3"), QString(63, QLatin1Char('0')) + "1250");
}

TEST_F(PosDialogs, AmountSlotsAddRemoveAndSubmit)
{
    auto *d = open(new AmountSlotDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loaded(); }));
    // The built-in list, formatted with the outlet's two decimals.
    ASSERT_EQ(d->amounts().size(), 25);
    EXPECT_EQ(d->amounts().front(), "10.00");
    EXPECT_EQ(d->amounts().back(), "9.00");
    type(d->entry(), "25");
    pressButton(d, "add");
    EXPECT_EQ(d->amounts().back(), "25.00");
    // The count goes from 25 to 26 with the first press and stays there, since the amount is
    // already in the list as "25.00".
    pressButton(d, "add"); // the same amount again: ignored
    EXPECT_EQ(d->amounts().size(), 26);
    type(d->entry(), "."); // the filter lets it through; it is no amount
    pressButton(d, "add");
    EXPECT_EQ(d->amounts().size(), 26);
    EXPECT_EQ(d->amounts().back(), "25.00");
    shot(d, "amount_slot_dialog");
    // Removing index 0 drops 10.00, so 20.00 leads the list and the stored text begins with it.
    // The added 25.00 stays at the end, after the built-in 9.00.
    d->remove(0);
    EXPECT_EQ(d->amounts().front(), "20.00");
    pressButton(d, "submit");
    waitClosed();
    const QString saved = stored("weight_amount");
    EXPECT_TRUE(saved.startsWith("20.00,30.00,")) << ss(saved);
    EXPECT_TRUE(saved.endsWith(",9.00,25.00")) << ss(saved);
    // Every chip removed: refused with a message, nothing stored.
    auto *again = open(new AmountSlotDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return again->loaded(); }));
    // Now loaded from the stored text: 25 built-in amounts, one added and one removed.
    EXPECT_EQ(again->amounts().size(), 25);
    while (!again->amounts().isEmpty()) again->remove(0);
    pressButton(again, "submit");
    EXPECT_EQ(feedback.toasts().back(), tr("add_min_one_value"));
    EXPECT_FALSE(closed());
    DialogHost::of(again)->tapBarrier();
    waitClosed();
    EXPECT_EQ(stored("weight_amount"), saved);
}

TEST_F(PosDialogs, ReportingEmailsAreTrimmedAndStoredAfterTheServerAccepted)
{
    store("emails", ",  boss@demo.test ,,");
    store("cash_drawer", "on");
    auto *d = open(new ReportingEmail);
    // No empty first row, no blanks around an address.
    EXPECT_EQ(d->addresses(), QStringList{"boss@demo.test"});
    // The trailing blank is what commits an address: it is trimmed, added to the list, and the
    // field is cleared.
    type(d->entry(), "acct@demo.test ");
    EXPECT_EQ(d->addresses(), (QStringList{"boss@demo.test", "acct@demo.test"}));
    EXPECT_EQ(d->entry()->text(), "");
    // Again: not added, the field keeps it.
    type(d->entry(), "acct@demo.test ");
    EXPECT_EQ(d->addresses().size(), 2);
    EXPECT_EQ(d->entry()->text(), "acct@demo.test ");
    // Text still in the field without the final blank is not sent.
    type(d->entry(), "half@demo.test");
    shot(d, "reporting_email_dialog");
    // Refused: nothing stored, the dialog stays.
    server.setReply("menu_settings", Reply::json(FakeOutletServer::Json{{"success", "1"}}));
    // The success member is the text "1" here, not the number 1, and that counts as a refusal.
    // Calling updateEmails directly lets the test run it to its end, whereas an open dialog after
    // a click could also mean that the reply had not arrived yet.
    testenv::run(d->updateEmails());
    EXPECT_FALSE(closed());
    EXPECT_EQ(stored("emails"), ",  boss@demo.test ,,");
    // Forgets the refused request, so that the count of one below belongs to the accepted
    // submission.
    server.clearRequests();
    server.setReply("menu_settings", Reply::json(FakeOutletServer::Json{{"success", 1}, {"message", "ok"}}));
    pressButton(d, "submit");
    waitClosed();
    ASSERT_EQ(server.requestsTo("menu_settings").size(), 1u);
    const auto req = server.requestsTo("menu_settings").front();
    EXPECT_EQ(req.field("reporting_emails"), "boss@demo.test,acct@demo.test");
    // The stored drawer setting travels with the addresses in the same menu_settings request.
    EXPECT_EQ(req.field("cash_drawer"), "on");
    EXPECT_EQ(req.field("restaurant_id"), "101");
    EXPECT_EQ(stored("emails"), "boss@demo.test,acct@demo.test");
    EXPECT_EQ(feedback.toasts().back(), tr("update_success_msg"));
}

TEST_F(PosDialogs, AllEmailsRemovedSendsAnEmptyList)
{
    store("emails", "a@demo.test,b@demo.test");
    auto *d = open(new ReportingEmail);
    ASSERT_EQ(d->addresses().size(), 2);
    auto removes = d->findChildren<QToolButton *>("remove");
    ASSERT_EQ(removes.size(), 2);
    QTest::mouseClick(removes.front(), Qt::LeftButton);
    // The click is followed by polling because the list need not change within the click itself.
    // The second address is then removed by a direct call, which leaves the list empty.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->addresses() == QStringList{"b@demo.test"}; }));
    d->remove(0);
    server.setReply("menu_settings", Reply::json(FakeOutletServer::Json{{"success", 1}}));
    testenv::run(d->updateEmails());
    waitClosed();
    // An empty list is sent as an empty field and also replaces the stored addresses, so clearing
    // them goes through the server like any other change.
    EXPECT_EQ(server.requestsTo("menu_settings").front().field("reporting_emails"), "");
    EXPECT_EQ(stored("emails"), "");
}

TEST_F(PosDialogs, CategoriesChosenForTheBillingScreen)
{
    addCategory("11", "Grocery");
    addCategory("12", "Dairy");
    addCategory("13", "Bakery");
    auto *d = open(new CategoryDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loaded(); }));
    // Never saved: everything selected, only submit shown.
    EXPECT_EQ(d->selection(), (QStringList{"11", "12", "13"}));
    auto *all = d->findChild<QPushButton *>("acceptAll");
    auto *submit = d->findChild<QPushButton *>("submit");
    EXPECT_FALSE(all->isVisible());
    EXPECT_TRUE(submit->isVisible());
    // Deselecting everything swaps the buttons: "acceptAll" is shown with no selection and
    // "submit" is hidden, the reverse of the opening state.
    for (int i = 0; i < 3; ++i) d->choose(i, false);
    EXPECT_TRUE(all->isVisible());
    EXPECT_FALSE(submit->isVisible());
    // The third, then the first: stored in that order.
    QTest::mouseClick(d->findChild<QPushButton *>("category_2"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->selection() == QStringList{"13"}; }));
    d->choose(0, true);
    EXPECT_TRUE(submit->isVisible());
    shot(d, "category_dialog");
    QTest::mouseClick(submit, Qt::LeftButton);
    waitClosed();
    // The order is that of selection, not of the category list: 13 was picked first, then 11.
    EXPECT_EQ(stored("show_category"), R"(["13","11"])");
    // A stored id that no longer exists stays, and keeps "all" visible.
    store("show_category", R"(["99","12"])");
    auto *again = open(new CategoryDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return again->loaded(); }));
    EXPECT_EQ(again->selection(), (QStringList{"99", "12"}));
    EXPECT_TRUE(again->findChild<QPushButton *>("acceptAll")->isVisible());
    QTest::mouseClick(again->findChild<QPushButton *>("acceptAll"), Qt::LeftButton);
    waitClosed();
    // Accepting all writes the existing categories in list order, and the unknown id 99 is dropped
    // on the way.
    EXPECT_EQ(stored("show_category"), R"(["11","12","13"])");
}

TEST_F(PosDialogs, NoCategoriesSaysSo)
{
    auto *d = open(new CategoryDialog);
    ASSERT_TRUE(testenv::waitUntil([&] { return d->loaded(); }));
    auto *none = d->findChild<QLabel *>("noCategories");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), tr("no_category_found"));
    EXPECT_FALSE(d->findChild<QPushButton *>("acceptAll")->isVisible());
    EXPECT_FALSE(d->findChild<QPushButton *>("submit")->isVisible());
    // With both buttons hidden the barrier is the way out used here, and leaving that way stores
    // no selection.
    DialogHost::of(d)->tapBarrier();
    waitClosed();
    EXPECT_TRUE(stored("show_category").isEmpty());
}
