// The add-customer dialog against the fake outlet server: where the search
// text lands, the form's checks, the "add_customer" request, and the reply
// rules (only "success" 1 adds).

#include "customers_fixture.h"

#include "ui/common/custom_field.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_date_picker.h"
#include "ui/customer/add_customer_dialog.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The fixture ties three observation points together: the requests the fake server records, the
// toasts in feedback, and the pending result of the open dialog. A test sets the server's reply
// first, fills the form, runs save(), and then reads those three. Whether the dialog closed is
// told by result->done, and with which customer by result->value.
class AddCustomer : public CustomersTest {
protected:
    // Starts the dialog's task and keeps its pending result before waiting for the widget to
    // appear, so a test can later see how the dialog ended. The pointer can be null, hence the
    // ASSERT_NE after the calls. A second call replaces result, so one dialog is followed at a
    // time.
    AddCustomerDialog *openDialog(const QString &searchText)
    {
        result = start(AddCustomerDialog::open(&window, searchText));
        return waitFor<AddCustomerDialog>();
    }
    // type() adds to what a field already holds, so this expects both fields to be empty, as they
    // are when the dialog opens with no search text.
    void fillContact(AddCustomerDialog *d, const char *name, const char *phone)
    {
        type(d, "name", QString::fromUtf8(name));
        type(d, "phone", QString::fromUtf8(phone));
    }
    // Two levels of optional: the outer value is there once the dialog has ended, the inner one
    // only if it ended with a customer. That is why the tests check result->value &&
    // *result->value before reading the id.
    std::shared_ptr<Pending<std::optional<CustomerPojo>>> result;
};

// The accepting reply. Its null customer_custom_fields must not keep the customer from being read,
// and the id 31, which nobody types, shows that the result comes from the server's answer.
const char *kAdded = R"({"success":1,"message":"Customer added.","customer_details":{"id":"31","name":"Anna",)"
                     R"("phone_no":"9876543210","email":"anna@example.in"},"customer_custom_fields":null})";

} // namespace

// The cases pin the split: "98765" goes to the phone, "Anna" to the name, and "A1" to the phone
// too, so letters do not make a name of a text that has a digit.
TEST_F(AddCustomer, SearchTextLandsInPhoneOrName)
{
    struct Case {
        const char *search, *name, *phone;
    };
    const Case cases[] = {{"98765", "", "98765"}, {"Anna", "Anna", ""}, {"", "", ""}, {"A1", "", "A1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.search);
        // Built directly and not through openDialog(), because only the starting field texts
        // matter here and no result is awaited.
        AddCustomerDialog d(QString::fromUtf8(c.search));
        EXPECT_EQ(fieldText(&d, "name"), c.name);
        EXPECT_EQ(fieldText(&d, "phone"), c.phone);
    }
}

// Follows one filled form from the widgets to the exact request body, then to the customer handed
// back. Dates, tick order and unanswered custom fields are the places where the shown and the sent
// form differ.
TEST_F(AddCustomer, SendsTheTypedCustomerWithAddressBirthDateAndFields)
{
    // Three definitions are stored before the dialog opens, but only Tags gets an answer. Size and
    // Nick must then be absent from customer_custom_fields instead of going out empty.
    storeFields({def(1, "Tags", "checkbox", {"A", "B", "C"}), def(2, "Size", "radio_button", {"S", "M"}),
                 def(3, "Nick", "input")});
    server.setReply("add_customer", Reply::raw(kAdded));
    AddCustomerDialog *d = openDialog(QStringLiteral("Anna"));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(child(d, "additionalDetails"), nullptr);
    type(d, "phone", "9876543210");
    type(d, "email", "anna@example.in");
    type(d, "address", "MG Road");
    // The scripted answer has to be queued before pickBirthDate() runs, since that call waits for
    // the picker. The function also sees the live picker, which lets it check the earliest date on
    // offer.
    DialogScript::pushFn("TrevkoDatePicker", [](QWidget *w) -> DialogResult {
        EXPECT_EQ(static_cast<TrevkoDatePicker *>(w)->firstDate(), QDate(1800, 1, 1));
        return QVariant(QDate(1990, 1, 2));
    });
    testenv::run(d->pickBirthDate());
    // Day first on screen, year first in the request: 2 January 1990 reads 02/01/1990 here and
    // goes out as 1990-01-02 below.
    EXPECT_EQ(fieldText(d, "birthDate"), "02/01/1990");
    // Ticking C, then A.
    QWidget *tags = child(d, "field0");
    ASSERT_NE(tags, nullptr);
    QTest::mouseClick(child(tags, "option2"), Qt::LeftButton);
    // field0 is looked up afresh for the second click, so the step holds even if the first click
    // replaced the row's widgets.
    QTest::mouseClick(child(child(d, "field0"), "option0"), Qt::LeftButton);
    shot(d, "add_customer_filled");
    testenv::run(d->save());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const auto reqs = server.requestsTo("add_customer");
    ASSERT_EQ(reqs.size(), 1u);
    const auto &r = reqs.front();
    // The whole key list is compared, in order, so an extra, lost or moved form key fails the
    // test.
    EXPECT_EQ(r.formKeys(), (std::vector<QString>{"outlet_id", "name", "address", "email", "phone_no", "address_json",
                                                  "birth_date", "customer_custom_fields"}));
    EXPECT_EQ(r.field("outlet_id"), "204");
    EXPECT_EQ(r.field("name"), "Anna");
    EXPECT_EQ(r.field("phone_no"), "9876543210");
    EXPECT_EQ(r.field("address"), "MG Road");
    // One typed address line becomes a list with one entry. The parts the form was not given stay
    // as empty strings, the coordinates are the text "0.0", and the tag is "Other".
    EXPECT_EQ(r.field("address_json"),
              R"([{"latitude":"0.0","longitude":"0.0","address_tag":"Other","address":"MG Road","city":"",)"
              R"("landmark":"","home_no":"","state":"","zipcode":""}])");
    EXPECT_EQ(r.field("birth_date"), "1990-01-02");
    // The value is "C,A" and not "A,C": ticked options are joined in the order they were ticked,
    // not in the order of the definition.
    EXPECT_EQ(r.field("customer_custom_fields"), R"([{"field_id":1,"field_belongs_to":"customer","value":"C,A"}])");
    ASSERT_TRUE(result->value && *result->value);
    EXPECT_EQ((*result->value)->id, "31");
    EXPECT_EQ((*result->value)->name, "Anna");
    EXPECT_EQ(feedback.toasts().back(), tr("txt_add_success"));
}

// Tells apart the two ways of sending nothing: email and address keep their keys with an empty
// value, while address_json, birth_date and customer_custom_fields lose their keys altogether.
TEST_F(AddCustomer, NothingOptionalTypedSendsNoOptionalFields)
{
    server.setReply("add_customer", Reply::raw(kAdded));
    AddCustomerDialog *d = openDialog(QString());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(child(d, "additionalDetails"), nullptr); // no definitions, no section
    fillContact(d, "Anna", "9876543210");
    testenv::run(d->save());
    const auto reqs = server.requestsTo("add_customer");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs.front().formKeys(), (std::vector<QString>{"outlet_id", "name", "address", "email", "phone_no"}));
    EXPECT_EQ(reqs.front().field("email"), "");
    EXPECT_TRUE(testenv::waitUntil([&] { return result->done; }));
}

// The checks run in stages and the first failing stage ends the save: empty name or phone, then
// the phone's length, then required custom fields. Size is missing in all four cases, yet its
// toast shows only in the two that pass the earlier stages.
TEST_F(AddCustomer, FormChecksStopTheSaveBeforeAnyRequest)
{
    storeFields({def(1, "Size", "radio_button", {"S", "M"}, 1), def(2, "Note", "input")});
    struct Case {
        const char *what, *name, *phone, *country;
        const char *nameError, *phoneError, *toast;
    };
    // Nine digits fail under +91 but pass under +971, where the save gets as far as the missing
    // Size. A null expectation means no error on that field, or no toast at all.
    const Case cases[] = {
        {"empty name and phone", "", "", "+91", "empty_name", "empty_phone", nullptr},
        {"nine digits in India", "Anna", "987654321", "+91", nullptr, nullptr, "incorrect_phone"},
        {"required Size left empty", "Anna", "9876543210", "+91", nullptr, nullptr, "size"},
        {"nine digits elsewhere, Size still missing", "Anna", "987654321", "+971", nullptr, nullptr, "size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        KeyConst::saveString("countrycode", QString::fromLatin1(c.country));
        // Toasts pile up across the cases, so they are cleared to let the count below speak for
        // this case alone.
        feedback.events.clear();
        // A new form for each case, because type() would otherwise append to the last case's name
        // and phone.
        AddCustomerDialog d;
        d.show();
        type(&d, "name", QString::fromUtf8(c.name));
        type(&d, "phone", QString::fromUtf8(c.phone));
        testenv::run(d.save());
        EXPECT_EQ(fieldError(&d, "name"), c.nameError ? tr(c.nameError) : QString());
        EXPECT_EQ(fieldError(&d, "phone"), c.phoneError ? tr(c.phoneError) : QString());
        const auto toasts = feedback.toasts();
        if (!c.toast) {
            EXPECT_TRUE(toasts.empty());
        } else {
            ASSERT_EQ(toasts.size(), 1u);
            // "size" is a marker of this table, not a message key: the expected sentence is built
            // from the field's label, while the other toasts are translated from their keys.
            const QString want = QString::fromLatin1(c.toast) == "size" ? QStringLiteral("Please enter/choose value for Size")
                                                                      : tr(c.toast);
            EXPECT_EQ(toasts.front(), want);
        }
        EXPECT_TRUE(server.requestsTo("add_customer").empty());
    }
}

// A server that refuses the customer but still names one (the phone is
// registered already) does not pass for an added customer.
TEST_F(AddCustomer, RefusalWithCustomerDetailsStaysOpenWithTheServersMessage)
{
    // Queued replies are used up in order, one per save: a refusal with a message and a customer,
    // a refusal without a message, then the acceptance.
    server.queueReply("add_customer", Reply::raw(R"({"success":0,"message":"Phone already registered",)"
                                                 R"("customer_details":{"id":"4","name":"Old Anna"}})"));
    server.queueReply("add_customer", Reply::raw(R"({"success":0})"));
    server.queueReply("add_customer", Reply::raw(kAdded));
    AddCustomerDialog *d = openDialog(QStringLiteral("9876543210"));
    ASSERT_NE(d, nullptr);
    type(d, "name", "Anna");
    testenv::run(d->save());
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{"Phone already registered"});
    EXPECT_FALSE(result->done);
    EXPECT_EQ(fieldText(d, "name"), "Anna"); // the form as it was
    testenv::run(d->save());
    EXPECT_FALSE(result->done);
    // Still one toast: a refusal that brings no message adds none, but the dialog stays open all
    // the same.
    EXPECT_EQ(feedback.toasts().size(), 1u);
    testenv::run(d->save());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_TRUE(result->value && *result->value);
    // "Anna" and not "Old Anna": the customer named in the first refusal has left no trace in the
    // result.
    EXPECT_EQ((*result->value)->name, "Anna");
    // A refusal is an answer, so each of the three saves sends its add again. Only a lost answer
    // calls for the phone look-up tested further down.
    EXPECT_EQ(server.requestsTo("add_customer").size(), 3u);
}

// Closing by the title button still completes the pending result, so the caller is not left
// waiting, but there is no customer in it.
TEST_F(AddCustomer, ClosingGivesNothing)
{
    AddCustomerDialog *d = openDialog(QStringLiteral("98"));
    ASSERT_NE(d, nullptr);
    shot(d, "add_customer_open");
    QTest::mouseClick(child(d, "titleClose"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    EXPECT_FALSE(result->value && *result->value);
}

// An add whose answer was lost may have created the customer: the next save
// looks the phone number up on the server first. Found: that customer is the
// dialog's result and nothing is created again; the server's answer without
// that number: the add goes; a refused look-up is said and nothing is sent.
TEST_F(AddCustomer, AnAddWithoutAnAnswerLooksThePhoneUpBeforeAddingAgain)
{
    const Json held = {{"id", "31"}, {"name", "Anna"}, {"phone_no", "9876543210"}};
    // This number is the held one with a 0 added, so it contains the searched phone. Only an exact
    // comparison keeps Annie from being taken for Anna.
    const Json near = {{"id", "32"}, {"name", "Annie"}, {"phone_no", "98765432100"}}; // a search also finds this
    // Each case gives the look-up's answer on the second save and what must follow from it. An
    // unreadable or failed answer counts as unknown, not as "no such customer", so it must not
    // lead to another add.
    const struct {
        const char *what;
        Reply lookUp;
        bool added;     // the add went again
        bool closed;    // with a customer
        const char *id; // the customer it closed with
        const char *said;
    } cases[] = {
        {"the server has the customer", Reply::json(Json::array({near, held})), false, true, "31",
         "The customer was created by the earlier add"},
        {"the server has none under the number", Reply::json(Json::array({near})), true, true, "31", "txt_add_success"},
        {"the look-up is refused", Reply::json(Json{{"success", 0}, {"message", "Search is down"}}, 500), false, false,
         "", "The customer may already be on the server, but it could not be read: Search is down. Try again."},
        {"the look-up gets an error page", Reply::html(502), false, false, "",
         "The customer may already be on the server, but it could not be read: "},
        {"the look-up gets a list with an error status", Reply::json(Json::array({near}), 500), false, false, "",
         "The customer may already be on the server, but it could not be read: "},
        {"the server has the customer in a form the till cannot read",
         Reply::json(Json::array({Json{{"id", "31"}, {"name", 5}, {"phone_no", "9876543210"}}})), false, false, "",
         "The customer may already be on the server, but it could not be read: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the last case's requests, so the counts of one or two adds below belong to this
        // case.
        server.clearRequests();
        server.setReply("add_customer", Reply::dropped());
        server.setReply("search_customer", Reply::json(Json::array()));
        AddCustomerDialog *d = openDialog(QStringLiteral("9876543210"));
        ASSERT_NE(d, nullptr);
        type(d, "name", "Anna");
        // Toasts are not cleared between cases here. The count taken before the save proves that
        // the message read afterwards is a new one.
        const size_t said = feedback.toasts().size();
        testenv::run(d->save());
        ASSERT_GT(feedback.toasts().size(), said);
        EXPECT_EQ(feedback.toasts().back(),
                  "The request got no answer: the server may have recorded it. Check before trying again.");
        EXPECT_FALSE(result->done);
        // The server did receive the add although its answer was dropped, which is why a blind
        // second add could create the customer twice.
        ASSERT_EQ(server.requestsTo("add_customer").size(), 1u);

        server.setReply("add_customer", Reply::raw(kAdded));
        server.setReply("search_customer", c.lookUp);
        testenv::run(d->save());
        const QString expected = QString::fromUtf8(c.said) == "txt_add_success" ? tr("txt_add_success") : c.said;
        // Compared by its beginning, since some cases leave open the reason that follows the
        // colon.
        EXPECT_TRUE(feedback.toasts().back().startsWith(expected)) << feedback.toasts().back().toStdString();
        // The first add is counted too: two means the add went again after the look-up, one means
        // the second save sent only the look-up.
        EXPECT_EQ(server.requestsTo("add_customer").size(), c.added ? 2u : 1u);
        if (c.closed) {
            ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
            ASSERT_TRUE(result->value && *result->value);
            // Both closing cases expect 31, once from the looked-up record and once from the add's
            // reply. The request count above is what tells them apart.
            EXPECT_EQ((*result->value)->id, c.id);
        } else {
            ASSERT_FALSE(result->done);
            // Still not known: the next save reads back again and sends nothing.
            testenv::run(d->save());
            EXPECT_EQ(server.requestsTo("add_customer").size(), 1u);
            ASSERT_FALSE(result->done);
            // Closes the form that is still open, so the next case's openDialog() finds its own
            // dialog and not this one.
            QTest::mouseClick(child(d, "titleClose"), Qt::LeftButton);
            ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
        }
    }
}
