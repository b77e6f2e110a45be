// Issuing a membership card (to a new customer or to one found by a search),
// editing a card, and the customer packages screen, against the fake outlet
// server.

#include "wallets_fixture.h"

#include "flows/order_dialogs.h"
#include "screens/customer/add_card_membership.h"
#include "screens/customer/cust_pack_screen.h"
#include "screens/customer/edit_card_screen.h"
#include "screens/scanner/barcode_scanner_ui.h"
#include "support/fake_camera_scanner.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_date_picker.h"

#include <QCameraDevice>
#include <QKeyEvent>

using namespace walletfix;

namespace {

// Opens the card issuing screen and keeps its pending answer in result, so a test can see whether
// the screen has closed and with what. The argument sets how it starts: nothing gives an empty
// form, a customer is chosen from the start, and true makes the screen close after an issue and
// answer the phone number.
class AddCard : public WalletsTest {
protected:
    AddCardMembership *open(std::any arg = {})
    {
        // A second open() replaces the pending answer of the first, so a test that opens the
        // screen in a loop waits for the old one to finish before it goes on.
        result = openRoute(QStringLiteral("AddCardMembership"), std::move(arg));
        return page<AddCardMembership>();
    }
    static bool readOnly(QWidget *s, const char *name)
    {
        // A field that is not on the screen, or has no line edit, counts as not read-only.
        auto *f = shown<TrevkoTextField>(s, QString::fromLatin1(name));
        return f && f->lineEdit() && f->lineEdit()->isReadOnly();
    }
    std::shared_ptr<Pending<std::any>> result;
};

} // namespace

TEST_F(AddCard, TheSearchTextLandsInNameOrPhoneAndOneMatchLocksTheForm)
{
    KeyConst::saveString("cust_card_membership", "true");
    // Nobody is found, so what the fields show afterwards comes from the search text itself.
    server.setReply("search_customer", Reply::json(Json::array()));
    AddCardMembership *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(labelText(s, "title"), tr("item_add_new_membership_card"));
    testenv::run(s->search()); // empty: nothing
    EXPECT_TRUE(server.requestsTo("search_customer").empty());
    // The texts holding a digit go to the phone, even "Agent 007" with its letters; the one
    // without a digit goes to the name.
    const std::pair<const char *, const char *> cases[] = {{"Meera Nair", "name"}, {"Agent 007", "phone"}, {"98765", "phone"}};
    for (const auto &[text, into] : cases) {
        s->searchText()->setText(QString::fromLatin1(text));
        testenv::run(s->search());
        EXPECT_EQ(fieldText(s, into), text);
        // The other field must be empty again. The first case fills the name with "Meera Nair", so
        // the second, which lands in the phone, also proves that the earlier guess is taken back.
        EXPECT_EQ(fieldText(s, QString::fromLatin1(into) == "name" ? "phone" : "name"), "");
        EXPECT_EQ(s->searchText()->text(), text); // stays until an issue
    }
    Json found = customerJson("31", "Meera Nair", "9000000015", std::nullopt);
    found["email"] = "meera@example.in";
    found["birth_date"] = "1990-01-02";
    // The parts are joined as house number, landmark and address, giving "7, Near Lake, Fort
    // Road". The birth date is turned from year first to day first, 1990-01-02 to 02/01/1990.
    found["address_json"] = Json::array({Json{{"home_no", "7"}, {"landmark", "Near Lake"}, {"address", "Fort Road"}}});
    server.setReply("search_customer", Reply::json(Json::array({found})));
    s->searchText()->setText(QStringLiteral("Meera"));
    // A single match is chosen at once: no answer is scripted for a list dialog here.
    testenv::run(s->search());
    ASSERT_TRUE(s->chosen());
    EXPECT_EQ(fieldText(s, "name"), "Meera Nair");
    EXPECT_EQ(fieldText(s, "phone"), "9000000015");
    EXPECT_EQ(fieldText(s, "email"), "meera@example.in");
    EXPECT_EQ(fieldText(s, "birthDate"), "02/01/1990");
    EXPECT_EQ(fieldText(s, "address"), "7, Near Lake, Fort Road");
    EXPECT_EQ(fieldText(s, "cardNumber"), "");
    for (const char *f : {"name", "phone", "email", "address"}) EXPECT_TRUE(readOnly(s, f)) << f;
    // The card number stays open for typing because it is the one thing still to be given for a
    // customer who already exists.
    EXPECT_FALSE(readOnly(s, "cardNumber"));
    testenv::run(s->selectDate()); // no picker for a chosen customer
    EXPECT_FALSE(DialogScript::opened().contains("TrevkoDatePicker"));
    shot(s, "add_card_membership");
}

TEST_F(AddCard, TheCardNumberFollowsThePhoneWhileTheChipIsOn)
{
    KeyConst::saveString("wallet_name", "Demo Wallet");
    AddCardMembership *s = open();
    EXPECT_EQ(labelText(s, "title"), "Demo Wallet");
    typeInto(s, "phone", "98");
    // Switching the chip on copies the phone that is already there, before anything more is typed.
    s->toggleSamePhone();
    EXPECT_EQ(fieldText(s, "cardNumber"), "98");
    EXPECT_TRUE(shown<ItemMasterChip>(s, "samePhone")->isSelectedChip());
    // typeInto adds to what the field holds, so the phone is now 9876 and the card number has to
    // follow it.
    typeInto(s, "phone", "76");
    EXPECT_EQ(fieldText(s, "cardNumber"), "9876");
    // Switching the chip off ends the copying but keeps the last copy: the phone grows to 98765
    // and the card number stays 9876.
    s->toggleSamePhone();
    typeInto(s, "phone", "5");
    EXPECT_EQ(fieldText(s, "phone"), "98765");
    EXPECT_EQ(fieldText(s, "cardNumber"), "9876");
}

TEST_F(AddCard, ANewCustomerWithItsCardAndTheChecksBeforeIt)
{
    KeyConst::saveString("countrycode", "+91");
    FieldPojo interests;
    interests.id = 2;
    interests.fieldBelongsTo = QStringLiteral("customer");
    interests.fieldName = QStringLiteral("Interests");
    interests.fieldType = QStringLiteral("checkbox");
    interests.isRequired = 1;
    interests.optionsData = std::vector<OptionsData>{{QStringLiteral("Grocery")}, {QStringLiteral("Cafe")}};
    interests.defaultValue = QString();
    // Stored before the screen opens, which then has it in fields(). It is required and has no
    // default, so it holds the submit back until a value is chosen.
    DBCustFields::addField(interests);
    server.setReply("add_customer", Reply::json({{"success", 1}, {"customer_details", Json::object()}}));
    AddCardMembership *s = open(true);
    ASSERT_EQ(s->fields().size(), 1u);
    // One submit of the empty form marks three fields at once. The later checks each come alone:
    // first the length of the phone, then the required custom field, both told by a toast.
    testenv::run(s->submit());
    EXPECT_EQ(fieldError(s, "name"), tr("empty_name"));
    EXPECT_EQ(fieldError(s, "phone"), tr("empty_phone"));
    EXPECT_EQ(fieldError(s, "cardNumber"), tr("empty_card_number"));
    typeInto(s, "name", "Neha Joshi");
    // Nine digits, one short under the country code +91. The "0" typed later completes 9000000020,
    // the number the screen answers in the end.
    typeInto(s, "phone", "900000002");
    typeInto(s, "cardNumber", "DM2001");
    testenv::run(s->submit());
    EXPECT_TRUE(toastShown(tr("incorrect_phone")));
    typeInto(s, "phone", "0");
    testenv::run(s->submit());
    EXPECT_TRUE(toastShown("Please enter/choose value for Interests"));
    // None of the three refused submits may have reached the server.
    EXPECT_TRUE(server.requestsTo("add_customer").empty());
    // A checkbox field holds its choice as a list. It is sent as plain text, so one chosen option
    // arrives as "Cafe" in the custom fields below.
    s->fields().front().inputState = QStringList{QStringLiteral("Cafe")};
    // The answer has to be in the script before selectDate() opens the picker.
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(1991, 5, 6)));
    testenv::run(s->selectDate());
    testenv::run(s->submit());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const auto reqs = server.requestsTo("add_customer");
    ASSERT_EQ(reqs.size(), 1u);
    // The keys are compared in order. Address and email are sent too, although nothing was typed
    // into them.
    EXPECT_EQ(reqs.front().formKeys(), (std::vector<QString>{"outlet_id", "name", "address", "email", "phone_no",
                                                              "card_number", "birth_date", "customer_custom_fields"}));
    EXPECT_EQ(reqs.front().field("card_number"), "DM2001");
    EXPECT_EQ(reqs.front().field("birth_date"), "1991-05-06");
    EXPECT_EQ(reqs.front().field("customer_custom_fields"), R"([{"field_id":2,"field_belongs_to":"customer","value":"Cafe"}])");
    // Opened with true, the screen closes itself and answers the phone number, held as a QVariant
    // inside the std::any.
    EXPECT_EQ(std::any_cast<QVariant>(*result->value).toString(), "9000000020");
    EXPECT_TRUE(toastShown(tr("new_membership_card_success_msg")));
}

TEST_F(AddCard, AChosenCustomerGetsTheCardAloneAndTheFormStartsAgain)
{
    FieldPojo interests;
    interests.id = 2;
    interests.fieldName = QStringLiteral("Interests");
    interests.fieldType = QStringLiteral("checkbox");
    // Required, yet left without a value: the issue to a chosen customer still goes through, as
    // the custom fields belong to adding a new customer.
    interests.isRequired = 1;
    interests.optionsData = std::vector<OptionsData>{{QStringLiteral("Grocery")}};
    DBCustFields::addField(interests);
    server.setReply("add_customer_card", Reply::json({{"success", 1}}));
    AddCardMembership *s = open(customer("31", "Meera Nair", "9000000015", std::nullopt));
    ASSERT_TRUE(s->chosen());
    // Put there to be cleared: the search text has to survive until the card is issued and be gone
    // afterwards.
    s->searchText()->setText(QStringLiteral("kept until issued"));
    typeInto(s, "cardNumber", "DM3001");
    testenv::run(s->submit());
    const auto reqs = server.requestsTo("add_customer_card");
    ASSERT_EQ(reqs.size(), 1u);
    // Compares the whole form, so a name, phone or custom field sent along with the card would
    // fail here.
    EXPECT_EQ(reqs.front().form, (std::vector<std::pair<QString, QString>>{
                                     {"outlet_id", "204"}, {"customer_id", "31"}, {"card_number", "DM3001"}}));
    EXPECT_FALSE(result->done); // opened without the return flag: it stays for the next card
    EXPECT_FALSE(s->chosen());
    for (const char *f : {"name", "phone", "email", "address", "cardNumber", "birthDate"}) EXPECT_EQ(fieldText(s, f), "") << f;
    EXPECT_EQ(s->searchText()->text(), "");
    EXPECT_FALSE(readOnly(s, "name"));
    // A refusal shows nothing and keeps the form as it was.
    server.setReply("search_customer", Reply::json(Json::array({customerJson("31", "Meera Nair", "9000000015", std::nullopt)})));
    // The issue has emptied the form, so a customer must be found again before the refusal can be
    // tried.
    s->searchText()->setText(QStringLiteral("Meera"));
    testenv::run(s->search());
    ASSERT_TRUE(s->chosen());
    server.setReply("add_customer_card", Reply::json({{"success", 0}, {"message", "Card already issued"}}));
    typeInto(s, "cardNumber", "DM3002");
    // The first issue may have left toasts in the recorder, so the refusal is judged by the count
    // not growing.
    const size_t toasts = feedback.toasts().size();
    testenv::run(s->submit());
    EXPECT_EQ(server.requestsTo("add_customer_card").size(), 2u);
    EXPECT_EQ(feedback.toasts().size(), toasts);
    EXPECT_TRUE(s->chosen());
    EXPECT_EQ(fieldText(s, "cardNumber"), "DM3002");
    EXPECT_EQ(s->searchText()->text(), "Meera");
}

// An issue whose answer was lost may be on the server: the next submit looks
// it up first, a new customer by the phone number and a card for a chosen
// customer by the card number. Found: nothing is sent again and the issue
// counts as done; the server's "none": it is sent; a refused look-up is said
// and nothing is sent.
TEST_F(AddCard, AnIssueWithoutAnAnswerIsLookedUpBeforeItIsSentAgain)
{
    KeyConst::saveString("countrycode", "+91");
    const Json meera = customerJson("31", "Meera Nair", "9000000015", std::nullopt);
    // What the look-up answers at the second submit: the record, none, a refusal with a message,
    // or the same body as for none but under an error status.
    enum class Back { Held, Absent, Refused, ErrorStatus };
    const struct {
        const char *what;
        bool chosen; // a card for a found customer, else a new customer with it
        Back back;
    } cases[] = {
        {"new customer, the server has it", false, Back::Held},
        {"new customer, the server has none", false, Back::Absent},
        {"new customer, the look-up is refused", false, Back::Refused},
        {"new customer, the look-up's list comes with an error status", false, Back::ErrorStatus},
        {"card, the server gave it to the customer", true, Back::Held},
        {"card, the server has no such card", true, Back::Absent},
        {"card, the look-up is refused", true, Back::Refused},
        {"card, the look-up's none comes with an error status", true, Back::ErrorStatus},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        const size_t mark = feedback.toasts().size();
        // The toasts of all cases gather in one recorder. Searching from mark on keeps a message
        // of an earlier case from counting for this one. The list is taken once, so that both
        // iterators belong to the same container.
        const auto said = [&](const QString &text) {
            const auto all = feedback.toasts();
            return std::find(all.begin() + long(mark), all.end(), text) != all.end();
        };
        const char *add = c.chosen ? "add_customer_card" : "add_customer";
        // The two look-ups say "none" differently: the card check succeeds without
        // customer_details, the customer search gives an empty list.
        const char *lookUp = c.chosen ? "check_customer_card" : "search_customer";
        server.setReply(add, Reply::dropped());
        // A refused case leaves its mark: the server's "none" lets the first submit go.
        server.setReply(lookUp, c.chosen ? Reply::json({{"success", 1}}) : Reply::json(Json::array()));
        AddCardMembership *s = c.chosen ? open(customer("31", "Meera Nair", "9000000015", std::nullopt)) : open(true);
        ASSERT_NE(s, nullptr);
        if (!c.chosen) {
            typeInto(s, "name", "Meera Nair");
            typeInto(s, "phone", "9000000015");
        }
        typeInto(s, "cardNumber", "DM4001");
        testenv::run(s->submit());
        EXPECT_TRUE(said("The request got no answer: the server may have recorded it. Check before trying again."));
        // The server did get the add and only its answer was lost, which is why it is counted
        // here. The screen must stay open for another try.
        ASSERT_EQ(server.requestsTo(add).size(), 1u);
        EXPECT_FALSE(result->done);

        // From now on an add would succeed, so whether a second one is sent rests on the look-up
        // alone.
        server.setReply(add, Reply::json({{"success", 1}, {"customer_details", Json::object()}}));
        switch (c.back) {
        case Back::Held:
            // The customer given back has the id 31, the same as the chosen one, so the card
            // counts as issued to the right customer.
            server.setReply(lookUp, c.chosen ? Reply::json({{"success", 1}, {"customer_details", meera}})
                                             : Reply::json(Json::array({meera})));
            break;
        case Back::Absent:
            server.setReply(lookUp, c.chosen ? Reply::json({{"success", 1}}) : Reply::json(Json::array()));
            break;
        case Back::Refused:
            server.setReply(lookUp, Reply::json({{"success", 0}, {"message", "Look-up is down"}}, 500));
            break;
        case Back::ErrorStatus:
            // The bodies are those of the Absent case and only the status differs. Reading the
            // body alone would take this for "none" and send the add a second time.
            server.setReply(lookUp, c.chosen ? Reply::json({{"success", 1}}, 503) : Reply::json(Json::array(), 503));
            break;
        }
        testenv::run(s->submit());
        if (c.back == Back::Refused || c.back == Back::ErrorStatus) {
            // The server's own message is shown when the reply carries one, even under status 500;
            // otherwise the status itself is named.
            const QString reason = c.back == Back::Refused ? "Look-up is down" : "the server answered 503";
            EXPECT_TRUE(said(QStringLiteral("The %1 may already be on the server, but it could not be read: %2. Try again.")
                                 .arg(c.chosen ? "card" : "customer", reason)));
            EXPECT_EQ(server.requestsTo(add).size(), 1u);
            EXPECT_FALSE(result->done);
            // The issue was not done, so the screen is still open. It is closed by hand and its
            // answer awaited before the next case opens another.
            nav->pop();
            ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
            continue;
        }
        // The lost add is counted too: one request when the look-up found the record, two when it
        // found none and the add was sent again.
        EXPECT_EQ(server.requestsTo(add).size(), c.back == Back::Held ? 1u : 2u);
        if (c.back == Back::Held) {
            EXPECT_TRUE(said(QStringLiteral("The %1 was created by the earlier add").arg(c.chosen ? "card" : "customer")));
        }
        EXPECT_TRUE(said(tr("new_membership_card_success_msg")));
        // A chosen customer's screen was opened without the return flag and stays for the next
        // card, so it is popped here. The new customer's screen closes itself.
        if (c.chosen) {
            EXPECT_FALSE(s->chosen()); // issued: the form starts again
            nav->pop();
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    }
}

// The scan opens the camera scanner page: the code read becomes the card
// number; a cancelled scan leaves the number as it was.
TEST_F(AddCard, AScannedCodeBecomesTheCardNumber)
{
    FakeCameraScanner camera;
    AddCardMembership *s = open();
    ASSERT_NE(s, nullptr);
    const int depth = nav->depth();
    struct Case {
        const char *read; // what the camera scanner answers
        const char *card; // the card number after the scan
    };
    // The cases build on each other: the cancelled scan expects the number left by the first one,
    // and the last shows that a scan replaces the number and does not add to it.
    const Case cases[] = {{"DM-77 01", "DM-77 01"}, {CameraScanner::kCancelled, "DM-77 01"}, {"DM-9", "DM-9"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.read);
        // The fake notes one line colour for each scan, so the growth of this list shows that the
        // scanner was started exactly once.
        const size_t scans = camera.lineColors.size();
        camera.codes.push_back(QString::fromLatin1(c.read));
        auto scan = startVoid(s->scan());
        ASSERT_TRUE(testenv::waitUntil([&] { return scan->done; }));
        EXPECT_EQ(camera.lineColors.size(), scans + 1);
        EXPECT_EQ(nav->topPage(), s);
        // The same page at the same depth means that the scanner page was taken off again, after a
        // cancelled scan too.
        EXPECT_EQ(nav->depth(), depth);
        EXPECT_EQ(fieldText(s, "cardNumber"), c.card);
    }
    EXPECT_EQ(camera.lineColors.back(), QColor("#ff6666"));
    EXPECT_EQ(camera.cancelLabels.back(), "Cancel");
}

// Without a camera the viewfinder says so; its Cancel closes the scanner
// page with nothing.
TEST_F(AddCard, WithoutACameraTheScanSaysSoAndChangesNothing)
{
    CameraScanner::setNoCamera(true);
    struct CameraBack {
        // The missing camera is a static setting shared by the whole process. The destructor puts
        // it back even when an ASSERT leaves the test early.
        ~CameraBack() { CameraScanner::setNoCamera(false); }
    } cameraBack;
    AddCardMembership *s = open();
    ASSERT_NE(s, nullptr);
    typeInto(s, "cardNumber", QStringLiteral("DM5"));
    // Only started, not awaited: the scan cannot end before Cancel is clicked further down.
    auto scan = startVoid(s->scan());
    ASSERT_NE(page<BarcodeScannerUI>(), nullptr);
    EXPECT_EQ(labelText(nav->topPage(), "scanning"), "Scanning...");
    QWidget *view = nullptr;
    // The viewfinder may appear after the page itself, so it is searched for again until found.
    // The condition also stores it in view for the lines below.
    ASSERT_TRUE(testenv::waitUntil([&] { return (view = window->findChild<QWidget *>("cameraViewfinder")) != nullptr; }));
    EXPECT_EQ(view->findChild<QLabel *>("message")->text(), "No camera found");
    click(view, "cancel");
    ASSERT_TRUE(testenv::waitUntil([&] { return scan->done; }));
    EXPECT_EQ(nav->topPage(), s);
    EXPECT_EQ(fieldText(s, "cardNumber"), "DM5");
}

namespace {

// Opens the edit screen on card 7 with the expiry date written year first; an empty text gives a
// card without a date. As in AddCard, result tells whether the screen has closed and with what.
class EditCard : public WalletsTest {
protected:
    EditCardScreen *open(const char *expiry)
    {
        CardPojo c;
        c.id = QStringLiteral("7");
        c.cardNumber = QStringLiteral("DM1001");
        c.cardExpiryDate = QString::fromLatin1(expiry);
        result = openRoute(QStringLiteral("EditCard"), c);
        return page<EditCardScreen>();
    }
    std::shared_ptr<Pending<std::any>> result;
};

} // namespace

TEST_F(EditCard, OnlyLettersAndDigitsAreTypedAScanIsTakenWhole)
{
    clock.set(QDateTime(QDate(2026, 6, 10), QTime(10, 0)));
    EditCardScreen *s = open("2027-01-04");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(labelText(s, "title"), "Edit Card");
    EXPECT_EQ(fieldText(s, "cardNumber"), "DM1001");
    EXPECT_EQ(fieldText(s, "expiryDate"), "04/01/2027");
    typeInto(s, "cardNumber", QStringLiteral(" -"));
    // Sent as a key event of its own to show that an accented letter is refused as the space and
    // the hyphen are. Only "9Z" gets through, so DM1001 becomes DM10019Z.
    QKeyEvent accent(QEvent::KeyPress, Qt::Key_Eacute, Qt::NoModifier, QStringLiteral("é"));
    QApplication::sendEvent(shown<TrevkoTextField>(s, "cardNumber")->lineEdit(), &accent);
    typeInto(s, "cardNumber", QStringLiteral("9Z"));
    EXPECT_EQ(s->cardNumber()->text(), "DM10019Z");
    FakeCameraScanner camera;
    // The same kinds of character that typing refuses. A scanned code skips that filter and
    // replaces the whole number.
    camera.codes.push_back(QStringLiteral("AB-12 é"));
    auto scan = startVoid(s->scan());
    ASSERT_TRUE(testenv::waitUntil([&] { return scan->done; }));
    EXPECT_EQ(s->cardNumber()->text(), "AB-12 é");
    shot(s, "edit_card");
}

TEST_F(EditCard, TwentyFiveYearsAndThePickersRange)
{
    // The dates below are worked out from today, so the clock is fixed. The picker runs from today
    // to the first of January ten years on, 2036-01-01, and the 25 years box gives 2051-01-01.
    clock.set(QDateTime(QDate(2026, 6, 10), QTime(10, 0)));
    EditCardScreen *s = open("2028-06-10");
    // The function gets the picker before it is answered, so its range can be checked. Answering
    // nullopt is a cancel.
    DialogScript::pushFn("TrevkoDatePicker", [](QWidget *c) {
        auto *p = qobject_cast<TrevkoDatePicker *>(c);
        EXPECT_EQ(p->firstDate(), QDate(2026, 6, 10));
        EXPECT_EQ(p->lastDate(), QDate(2036, 1, 1));
        EXPECT_EQ(p->initialDate(), QDate(2028, 6, 10));
        return DialogResult(std::nullopt);
    });
    testenv::run(s->selectDate());
    EXPECT_EQ(s->expiry(), QDate(2028, 6, 10)); // cancelled: unchanged
    // Ticking the box sets the date at once, without the picker.
    click(s, "years25");
    EXPECT_TRUE(s->years25());
    EXPECT_EQ(s->expiry(), QDate(2051, 1, 1));
    EXPECT_EQ(fieldText(s, "expiryDate"), "01/01/2051");
    DialogScript::pushFn("TrevkoDatePicker", [](QWidget *c) {
        EXPECT_EQ(qobject_cast<TrevkoDatePicker *>(c)->initialDate(), QDate(2026, 6, 10)); // beyond the last day: today
        return DialogResult(std::nullopt);
    });
    testenv::run(s->selectDate());
    s->toggle25Years();
    EXPECT_FALSE(s->years25());
    EXPECT_EQ(s->expiry(), QDate(2051, 1, 1)); // unticking keeps the date
}

TEST_F(EditCard, SubmitNeedsANumberAndADateThenAnswersUpdated)
{
    EditCardScreen *s = open("");
    // Number and date are both missing now, but the number is checked first. The toast for the
    // date comes at the second submit, when a number is there.
    s->cardNumber()->clear();
    testenv::run(s->submit());
    EXPECT_EQ(fieldError(s, "cardNumber"), tr("empty_card_number"));
    typeInto(s, "cardNumber", "DM1009");
    testenv::run(s->submit());
    EXPECT_TRUE(toastShown(tr("empty_expiry_date")));
    EXPECT_TRUE(server.requestsTo("update_customer_card_data").empty());
    DialogScript::push("TrevkoDatePicker", QVariant(QDate(2025, 1, 31)));
    testenv::run(s->selectDate());
    // Queued in order for two submits. The refused one shows the server's message, unlike a
    // refused card issue, and leaves the screen open; the same form sent again closes it.
    server.queueReply("update_customer_card_data", Reply::json({{"success", 0}, {"message", "Card number taken"}}));
    server.queueReply("update_customer_card_data", Reply::json({{"success", 1}}));
    testenv::run(s->submit());
    EXPECT_TRUE(toastShown("Card number taken"));
    EXPECT_FALSE(result->done);
    testenv::run(s->submit());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    EXPECT_EQ(std::any_cast<QVariant>(*result->value).toString(), "updated");
    // back() is the accepted request, the second of the two. The picked date goes out year first.
    EXPECT_EQ(server.requestsTo("update_customer_card_data").back().form,
              (std::vector<std::pair<QString, QString>>{{"card_id", "7"}, {"card_number", "DM1009"}, {"card_expiry_date", "2025-01-31"}}));
}

namespace {

// Two packages on purpose unlike: the first has an end date and two items, the second has neither,
// so the screen must leave those parts out for it.
Json packages()
{
    return Json::array({
        Json{{"package_id", "5"},
             {"package_name", "Monthly Essentials Pack"},
             {"main_order_id", "88012"},
             {"end_date", "2024-05-31"},
             {"package_item", Json::array({Json{{"item_id", "1"}, {"item_name", "Basmati Rice 1kg"}, {"qty", "4"}, {"remaining_qty", "3"}},
                                           Json{{"item_id", "10"}, {"item_name", "White Bread 400g"}, {"qty", "8"}, {"remaining_qty", "5"}}})}},
        Json{{"package_id", "6"}, {"package_name", "Tea Lovers Pack"}, {"main_order_id", "88040"}},
    });
}

// Puts a recorder in place of the package detail dialog: it keeps the package that was tapped and
// answers with the answer field. The screen gets no argument; it takes its customer from
// PlaceOrderGlobals::saleCustomer or from a search.
class Packages : public WalletsTest {
protected:
    void SetUp() override
    {
        WalletsTest::SetUp();
        // The openers are shared by the whole process, so the earlier one is kept for TearDown.
        saved = orderdialogs::openers().packDetail;
        orderdialogs::openers().packDetail = [this](QWidget *, std::shared_ptr<Json> p) -> QCoro::Task<bool> {
            opened.push_back(*p);
            co_return answer;
        };
        server.setReply("get_customer_current_package", Reply::json(packages()));
    }
    void TearDown() override
    {
        // The recorder refers to this fixture and must be out of the openers before the fixture is
        // destroyed. The base class is torn down last, the reverse of SetUp.
        orderdialogs::openers().packDetail = saved;
        WalletsTest::TearDown();
    }
    CustPackScreen *open()
    {
        result = openRoute(QStringLiteral("CustPackage"));
        return page<CustPackScreen>();
    }
    std::function<QCoro::Task<bool>(QWidget *, std::shared_ptr<Json>)> saved;
    std::vector<Json> opened;
    // What the detail dialog reports: true for items that went into the cart, which closes the
    // screen, and false to leave it open.
    bool answer = true;
    std::shared_ptr<Pending<std::any>> result;
};

} // namespace

TEST_F(Packages, TheSalesCustomerWithAnIdListsItsPackagesAtOnce)
{
    PlaceOrderGlobals::saleCustomer = customer("31", "Ravi Kumar", "9000000010", std::nullopt);
    CustPackScreen *s = open();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->searchVisible());
    // Without a value the packages have not been loaded; an empty list is a value too and means
    // that there are none.
    ASSERT_TRUE(testenv::waitUntil([&] { return s->packages().has_value(); }));
    EXPECT_EQ(server.requestsTo("get_customer_current_package").front().form,
              (std::vector<std::pair<QString, QString>>{{"cust_id", "31"}}));
    EXPECT_EQ(shown(s, "search"), nullptr);
    QWidget *p0 = shown(s, "package0");
    QWidget *p1 = shown(s, "package1");
    ASSERT_TRUE(p0 && p1);
    EXPECT_EQ(labelText(p0, "packageName"), "Monthly Essentials Pack");
    EXPECT_EQ(labelText(p0, "validUntil"), "Vaild Until: 2024-05-31");
    // Items are numbered from 0, so packageItem1 is the second one, the bread.
    EXPECT_EQ(labelText(shown(p0, "packageItem1"), "itemName"), "White Bread 400g");
    EXPECT_EQ(labelText(shown(p0, "packageItem1"), "itemQty"), "8");
    EXPECT_EQ(labelText(shown(p0, "packageItem1"), "itemRemaining"), "5");
    EXPECT_EQ(shown(p1, "validUntil"), nullptr);
    EXPECT_EQ(shown(p1, "packageItem0"), nullptr);
    shot(s, "customer_packages");
    // A package whose items did not go into the cart leaves the screen open.
    answer = false;
    testenv::run(s->tapPackage(1));
    EXPECT_FALSE(result->done);
    answer = true;
    testenv::run(s->tapPackage(0));
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    // Both taps opened the detail, the refused one included. The last was on package 0, whose
    // order is 88012.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back()["main_order_id"], "88012");
    const QVariant v = std::any_cast<QVariant>(*result->value);
    // An empty list, not an empty answer: this is how the caller tells a redeemed package from the
    // back arrow, which gives no value at all.
    EXPECT_EQ(v.typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(v.toList().isEmpty());
    EXPECT_EQ(PlaceOrderGlobals::saleCustomer->id, "31"); // the sale's own customer stays
}

TEST_F(Packages, ACustomerKnownByPhoneOnlyIsLookedUpAndReplaced)
{
    // No id is set. The packages are asked for by customer id, so the screen has to find the
    // customer by the phone first.
    CustomerPojo byPhone;
    byPhone.name = QStringLiteral("Ravi");
    byPhone.phoneNo = QStringLiteral("9000000010");
    PlaceOrderGlobals::saleCustomer = byPhone;
    server.setReply("search_customer", Reply::json(Json::array({customerJson("31", "Ravi Kumar", "9000000010", std::nullopt)})));
    CustPackScreen *s = open();
    ASSERT_TRUE(testenv::waitUntil([&] { return s->packages().has_value(); }));
    EXPECT_EQ(server.requestsTo("search_customer").front().field("search"), "9000000010");
    // The found customer takes the place of the one in the sale, the fuller name included, not
    // just the missing id.
    EXPECT_EQ(PlaceOrderGlobals::saleCustomer->id, "31");
    EXPECT_EQ(PlaceOrderGlobals::saleCustomer->name, "Ravi Kumar");
    nav->pop();
    // A phone the server does not know: the title alone.
    PlaceOrderGlobals::saleCustomer = byPhone;
    // The first half gave the sale a customer with an id, so it is set back to the one known by
    // phone before this search finds nobody.
    server.setReply("search_customer", Reply::json(Json::array()));
    s = open();
    // The requests were not cleared, so the search of the first half counts as well and this one
    // is the second.
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("search_customer").size() == 2u; }));
    // Gives the screen a turn to handle the reply before the checks that nothing has appeared.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(s, "search"), nullptr);
    EXPECT_FALSE(s->packages());
    EXPECT_EQ(shown(s, "package0"), nullptr);
}

TEST_F(Packages, ASearchedCustomerJoinsASaleWithoutOne)
{
    CustPackScreen *s = open();
    EXPECT_TRUE(s->searchVisible());
    ASSERT_NE(shown(s, "search"), nullptr);
    testenv::run(s->searchAction());
    EXPECT_TRUE(toastShown(tr("empty_search")));
    // Two matches bring up the list dialog, where the script picks the second customer.
    server.setReply("search_customer", Reply::json(Json::array({customerJson("31", "Ravi Kumar", "9000000010", std::nullopt),
                                                                customerJson("32", "Ravi Shankar", "9000000011", std::nullopt)})));
    DialogScript::pushFn("CustomerListDialog", [](QWidget *) {
        return DialogResult(QVariant::fromValue(customer("32", "Ravi Shankar", "9000000011", std::nullopt)));
    });
    s->searchText()->setText(QStringLiteral("Ravi"));
    testenv::run(s->searchAction());
    ASSERT_TRUE(s->customer());
    EXPECT_EQ(s->customer()->id, "32");
    // The search stays visible because this customer came from it and not from the sale.
    EXPECT_TRUE(s->searchVisible());
    // Looking at a customer's packages does not touch the sale. The customer joins it once a
    // package has been redeemed, as the check after the tap shows.
    EXPECT_FALSE(PlaceOrderGlobals::saleCustomer);
    testenv::run(s->tapPackage(0));
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_TRUE(PlaceOrderGlobals::saleCustomer);
    EXPECT_EQ(PlaceOrderGlobals::saleCustomer->id, "32");
}

TEST_F(Packages, NoPackagesAndAFailedFetchShowNoData)
{
    PlaceOrderGlobals::saleCustomer = customer("31", "Ravi Kumar", "9000000010", std::nullopt);
    // An empty list and a failed request end alike: packages() gets a value and the screen shows
    // the no data text.
    for (const Reply &r : {Reply::json(Json::array()), Reply::html(500)}) {
        server.setReply("get_customer_current_package", r);
        CustPackScreen *s = open();
        ASSERT_TRUE(testenv::waitUntil([&] { return s->packages().has_value(); }));
        EXPECT_EQ(labelText(s, "noData"), tr("txt_no_data"));
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
        EXPECT_FALSE(result->value->has_value()); // the back arrow answers nothing
    }
}

// A search that finds nobody takes the last customer and her packages off
// the screen, also while her packages are still on their way: nothing is
// left to redeem, and the sale gets no customer.
TEST_F(Packages, ASearchThatFindsNobodyDropsTheLastCustomersPackages)
{
    const Json asha = Json::array({customerJson("31", "Asha", "9000000020", std::nullopt)});
    const Json gold = Json::array({Json{{"package_id", "8"}, {"package_name", "Asha Gold Pack"}, {"main_order_id", "88080"}}});
    for (const bool slowPackages : {false, true}) {
        SCOPED_TRACE(slowPackages ? "packages still coming" : "packages shown");
        // A stalled reply holds the request open until release() answers it, which keeps her
        // packages on their way while the next search runs.
        server.setReply("get_customer_current_package", slowPackages ? Reply::stalled() : Reply::json(gold));
        server.clearRequests();
        CustPackScreen *s = open();
        ASSERT_NE(s, nullptr);
        server.setReply("search_customer", Reply::json(asha));
        s->searchText()->setText(QStringLiteral("Asha"));
        // Started without waiting, since the search goes on into the packages request and cannot
        // end while that reply is held.
        auto found = walletfix::startVoid(s->searchAction());
        ASSERT_TRUE(testenv::waitUntil([&] { return !server.requestsTo("get_customer_current_package").empty(); }));
        if (!slowPackages) {
            ASSERT_TRUE(testenv::waitUntil([&] { return found->done; }));
            ASSERT_NE(shown(s, "package0"), nullptr);
        }
        // Changed only after her packages were asked for, so the first search has certainly had
        // its own reply.
        server.setReply("search_customer", Reply::json(Json::array()));
        s->searchText()->setText(QStringLiteral("9811100000"));
        testenv::run(s->searchAction());
        EXPECT_FALSE(s->customer());
        EXPECT_FALSE(s->packages());
        if (slowPackages) {
            int heldAt = -1;
            // release() takes the place of the request among all requests to the server, not among
            // those to one endpoint, so the whole list is gone through.
            for (size_t i = 0; i < server.requests().size(); ++i)
                if (server.requests()[i].endpoint == QLatin1String("get_customer_current_package")) heldAt = int(i);
            // Her packages arrive now, after the search that found nobody. The first search must
            // run to its end without putting them back on the screen.
            ASSERT_TRUE(server.release(heldAt, Reply::json(gold)));
            ASSERT_TRUE(testenv::waitUntil([&] { return found->done; }));
            QCoreApplication::processEvents();
            EXPECT_FALSE(s->packages()) << "her packages land after the search that found nobody";
        }
        EXPECT_EQ(shown(s, "package0"), nullptr);
        EXPECT_EQ(s->searchText()->text(), "9811100000");
        // With no packages there is nothing at index 0: the tap must open no detail, give the sale
        // no customer and leave the screen open.
        testenv::run(s->tapPackage(0));
        EXPECT_TRUE(opened.empty());
        EXPECT_FALSE(PlaceOrderGlobals::saleCustomer);
        EXPECT_FALSE(result->done);
        nav->pop();
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    }
}

TEST_F(Packages, AReplyForAnEarlierSearchIsDroppedAndTheShownCustomersPackageIsTheOneRedeemed)
{
    const auto pack = [](const char *id, const char *name, const char *order) {
        return Json::array({Json{{"package_id", id}, {"package_name", name}, {"main_order_id", order}}});
    };
    // Asha's packages are slow to come; Bala's come at once.
    server.setHandler([pack](const FakeOutletServer::Request &r) -> std::optional<Reply> {
        // Other endpoints get no answer from the handler and fall back to the reply set for them,
        // which the two searches rely on.
        if (r.endpoint != QLatin1String("get_customer_current_package")) return std::nullopt;
        if (r.field("cust_id") == QLatin1String("31")) return Reply::stalled();
        return Reply::json(pack("9", "Bala Spa Pack", "88090"));
    });
    CustPackScreen *s = open();
    ASSERT_NE(s, nullptr);
    server.setReply("search_customer", Reply::json(Json::array({customerJson("31", "Asha", "9000000020", std::nullopt)})));
    s->searchText()->setText(QStringLiteral("Asha"));
    auto asha = walletfix::startVoid(s->searchAction());
    int heldAt = -1;
    // Waits until the request for customer 31 is at the server and notes its place. Only then may
    // the search reply change to Bala, or the first search could find her as well.
    ASSERT_TRUE(testenv::waitUntil([&] {
        for (size_t i = 0; i < server.requests().size(); ++i)
            if (server.requests()[i].field("cust_id") == QLatin1String("31")) heldAt = int(i);
        return heldAt >= 0;
    }));
    server.setReply("search_customer", Reply::json(Json::array({customerJson("32", "Bala", "9000000021", std::nullopt)})));
    s->searchText()->setText(QStringLiteral("Bala"));
    auto bala = walletfix::startVoid(s->searchAction());
    // Bala's search ends while Asha's is still waiting for its packages, so the later search is
    // not held up by the earlier one.
    ASSERT_TRUE(testenv::waitUntil([&] { return bala->done; }));
    ASSERT_TRUE(s->packages() && !s->packages()->empty());
    // Asha's reply lands last.
    ASSERT_TRUE(server.release(heldAt, Reply::json(pack("8", "Asha Gold Pack", "88080"))));
    ASSERT_TRUE(testenv::waitUntil([&] { return asha->done; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(s->customer()->id, "32");
    ASSERT_TRUE(s->packages());
    ASSERT_EQ(s->packages()->size(), 1u);
    EXPECT_EQ(labelText(shown(s, "package0"), "packageName"), "Bala Spa Pack");
    testenv::run(s->tapPackage(0));
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_EQ(opened.size(), 1u);
    // Order 88090 and customer 32 are both Bala's: the package redeemed and the customer put into
    // the sale have to belong together.
    EXPECT_EQ(opened.back()["main_order_id"], "88090");
    EXPECT_EQ(PlaceOrderGlobals::saleCustomer->id, "32");
}
