// The edit-order-customer dialog ("update_order_customer") and the card
// membership check ("check_customer_card") against the fake outlet server.

#include "customers_fixture.h"

#include "flows/billing_dialogs.h"
#include "ui/customer/card_membership_dialog.h"
#include "ui/customer/edit_customer_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

class EditCustomer : public CustomersTest {
protected:
    EditCustomerDialog *openDialog(CustomerPojo c, const QString &orderId = QStringLiteral("5001"))
    {
        // Kept in the fixture so the test can check the result after driving the dialog. Opening
        // another one replaces it, so a loop has to finish with one dialog before the next.
        result = start(EditCustomerDialog::open(&window, std::move(c), orderId));
        return waitFor<EditCustomerDialog>();
    }
    std::shared_ptr<Pending<std::optional<CustomerPojo>>> result;
};

class CardCheck : public CustomersTest {
protected:
    CardMembershipDialog *openDialog()
    {
        // Opened by name as the billing flow does, so the result is a DialogResult that may hold a
        // customer or a text.
        result = start(billingdlg::open(&window, QStringLiteral("CardMembershipDialog")));
        return waitFor<CardMembershipDialog>();
    }
    static QString boxValue(QWidget *d, const char *box)
    {
        QWidget *b = child(d, box);
        auto *v = b ? b->findChild<QLabel *>(QStringLiteral("value")) : nullptr;
        // The marker tells a missing box or label apart from one that shows an empty value.
        return v ? v->text() : QStringLiteral("<none>");
    }
    std::shared_ptr<Pending<DialogResult>> result;
};

// Email, birth date and custom fields stay unset. Tests that need them add their own, and one
// relies on the missing email showing as an empty field.
CustomerPojo orderCustomer()
{
    CustomerPojo c;
    c.name = QStringLiteral("Ravi Kumar");
    c.phoneNo = QStringLiteral("9000000010");
    c.address = QStringLiteral("MG Road");
    c.taxId = QStringLiteral("29ABC");
    return c;
}

} // namespace

TEST_F(EditCustomer, SendsTheEditedCustomerAndClosesOnSuccess)
{
    // The definition has the same id, 1, as the stored value below, which links "Male" to the
    // "Gender" field.
    storeFields({def(1, "Gender", "radio_button", {"Female", "Male"})});
    // Queued replies are used up in order: the first save is refused, the second accepted.
    server.queueReply("update_order_customer", Reply::raw(R"({"success":0,"message":"Try again"})"));
    server.queueReply("update_order_customer", Reply::raw(R"({"success":1})"));
    CustomerPojo c = orderCustomer();
    // Given only to show at the end that the returned customer no longer has it.
    c.birthDate = QStringLiteral("1985-04-12");
    FieldPojo stored;
    // Only the id and the value are set here, yet the request is expected to name "customer" as
    // the owner, as the field's definition does.
    stored.id = 1;
    stored.value = QStringLiteral("Male");
    c.customerCustomFields = std::vector<FieldPojo>{stored};
    EditCustomerDialog *d = openDialog(c);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(fieldText(d, "email"), ""); // the order's customer has none
    // The order brings a single address text and no list to choose from, so the button stays
    // hidden.
    EXPECT_FALSE(child(d, "selectAddress")->isVisibleTo(d));
    shot(d, "edit_customer_dialog");
    testenv::run(d->save());
    // save() has run to its end here, so an unfinished result means the refusal kept the dialog
    // open for another try.
    EXPECT_FALSE(result->done); // refused: stays open
    testenv::run(d->save());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    const auto reqs = server.requestsTo("update_order_customer");
    // The refused save was sent too. back() is the second request, the one that was accepted.
    ASSERT_EQ(reqs.size(), 2u);
    const auto &r = reqs.back();
    // Compares the keys with their order. The email key is sent even though its value is empty.
    EXPECT_EQ(r.formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "order_id", "cust_name", "cust_phone",
                                                  "cust_email", "cust_address", "cust_tax_id", "customer_custom_fields"}));
    EXPECT_EQ(r.field("restaurant_id"), "204");
    EXPECT_EQ(r.field("rest_unique_id"), "U204");
    EXPECT_EQ(r.field("order_id"), "5001");
    EXPECT_EQ(r.field("cust_email"), "");
    EXPECT_EQ(r.field("cust_tax_id"), "29ABC");
    EXPECT_EQ(r.field("customer_custom_fields"), R"([{"field_id":1,"field_belongs_to":"customer","value":"Male"}])");
    ASSERT_TRUE(result->value && *result->value);
    EXPECT_EQ((*result->value)->name, "Ravi Kumar");
    EXPECT_FALSE((*result->value)->birthDate); // no birth date on this dialog
}

TEST_F(EditCustomer, NameAndPhoneAreRequired)
{
    CustomerPojo c = orderCustomer();
    // With the name unset the dialog opens normally, and the check happens on save, before
    // anything reaches the server.
    c.name.reset();
    EditCustomerDialog *d = openDialog(c);
    ASSERT_NE(d, nullptr);
    testenv::run(d->save());
    EXPECT_EQ(fieldError(d, "name"), tr("empty_name"));
    EXPECT_TRUE(server.requestsTo("update_order_customer").empty());
    type(d, "name", "Ravi");
    server.setReply("update_order_customer", Reply::raw(R"({"success":1})"));
    testenv::run(d->save());
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    // front() is the first request of all, which also shows that the save without a name sent
    // none.
    EXPECT_EQ(server.requestsTo("update_order_customer").front().field("cust_name"), "Ravi");
}

TEST_F(EditCustomer, SearchReplacesTheDetailsAndKeepsTheSearchText)
{
    // The first address has a home number and the second is bare, so "7, Lake Road" in the field
    // shows that the first one was taken and joined.
    server.setReply("search_customer",
                    Reply::raw(R"([{"id":"9","name":"Meera Nair","phone_no":"9000000015","email":"meera@example.in",)"
                               R"("tax_id":"","address_json":[{"home_no":"7","address":"Lake Road"},{"address":"Fort"}]}])"));
    EditCustomerDialog *d = openDialog(orderCustomer());
    ASSERT_NE(d, nullptr);
    testenv::run(d->search()); // empty: nothing
    EXPECT_TRUE(server.requestsTo("search_customer").empty());
    typeSearch(d, "search", "Meera");
    testenv::run(d->search());
    EXPECT_EQ(fieldText(d, "name"), "Meera Nair");
    EXPECT_EQ(fieldText(d, "phone"), "9000000015");
    EXPECT_EQ(fieldText(d, "email"), "meera@example.in");
    // The order's customer had "29ABC". The empty tax id of the found customer has to overwrite
    // it, or the old number would go out under the new name.
    EXPECT_EQ(fieldText(d, "taxNo"), "");
    EXPECT_EQ(fieldText(d, "address"), "7, Lake Road");
    EXPECT_EQ(child<QLineEdit>(child(d, "search"), "editor")->text(), "Meera");
    EXPECT_TRUE(child(d, "selectAddress")->isVisibleTo(d));
    // The address dialog answers with the finished text, not with an index, and that text goes
    // into the address field as it is.
    DialogScript::push("AddressListDialog", QVariant(QStringLiteral("Fort")));
    QTest::mouseClick(child(d, "selectAddress"), Qt::LeftButton);
    // The click starts the choice without giving the test a task to wait for, so the field is
    // polled.
    ASSERT_TRUE(testenv::waitUntil([&] { return fieldText(d, "address") == "Fort"; }));
}

TEST_F(EditCustomer, AFoundCustomerIsSentWithItsOwnFieldValuesOnly)
{
    // One field of each kind, so leftovers of ticks, a radio choice and typed text would all show
    // up.
    storeFields({def(1, "Allergy", "checkbox", {"Nuts", "Milk"}), def(2, "Colour", "radio_button", {"Red", "Blue"}),
                 def(3, "Nick", "input")});
    // Bala as the server finds him, then what the order's customer update carries for him.
    struct Case {
        const char *what;
        const char *balaFields; // JSON of his "customer_custom_fields", or null
        // Fields without a value are left out. With no field left the expected text is empty.
        const char *sent;
    };
    // In the last case "Milk" replaces Asha's "Nuts", and the empty colour is dropped without her
    // "Red" taking its place. Her nick "Ash" must not appear either.
    const std::vector<Case> cases{
        {"none", nullptr, ""},
        {"a nick", R"([{"field_id":3,"id":3,"value":"Bal"}])",
         R"([{"field_id":3,"field_belongs_to":"customer","value":"Bal"}])"},
        {"other ticks", R"([{"field_id":1,"id":1,"value":"Milk"},{"field_id":2,"id":2,"value":""}])",
         R"([{"field_id":1,"field_belongs_to":"customer","value":"Milk"}])"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CustomerPojo asha = orderCustomer();
        asha.name = QStringLiteral("Asha");
        std::vector<FieldPojo> hers;
        // Asha has a value in every defined field, so whichever one the search fails to replace
        // would turn up in the request.
        for (auto [id, value] : {std::pair{1, "Nuts"}, std::pair{2, "Red"}, std::pair{3, "Ash"}}) {
            FieldPojo f;
            f.id = id;
            f.value = QString::fromLatin1(value);
            hers.push_back(f);
        }
        asha.customerCustomFields = hers;
        // The JSON object is left open so that the custom fields can be added or not. A null in
        // the case leaves the key out entirely, which is different from sending an empty list.
        QByteArray bala = R"([{"id":"9","name":"Bala","phone_no":"9000000015","email":"","tax_id":"")";
        if (c.balaFields) bala += QByteArray(R"(,"customer_custom_fields":)") + c.balaFields;
        bala += "}]";
        server.setReply("search_customer", Reply::raw(bala));
        server.setReply("update_order_customer", Reply::raw(R"({"success":1})"));
        // Makes the count of one below apply to this round only.
        server.clearRequests();
        EditCustomerDialog *d = openDialog(asha);
        ASSERT_NE(d, nullptr);
        typeSearch(d, "search", "Bala");
        testenv::run(d->search());
        ASSERT_EQ(fieldText(d, "name"), "Bala");
        testenv::run(d->save());
        // The dialog has to be closed before the next round, so that waitFor() finds the new one.
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
        const auto reqs = server.requestsTo("update_order_customer");
        ASSERT_EQ(reqs.size(), 1u);
        EXPECT_EQ(reqs.front().field("customer_custom_fields"), QString::fromUtf8(c.sent));
    }
}

// A phone that finds nobody goes out with no detail of the customer shown
// before: neither one found by an earlier search nor the order's own.
TEST_F(EditCustomer, ASearchThatFindsNobodyEmptiesTheLastCustomersDetails)
{
    storeFields({def(3, "Nick", "input")});
    struct Case {
        const char *what;
        // False leaves only the order's own details to be emptied; true puts Meera's details and
        // her address list in their place first.
        bool searchFirst; // Meera is found before the number that finds nobody
    };
    for (const Case &c : {Case{"after a found customer", true}, Case{"the order's customer", false}}) {
        SCOPED_TRACE(c.what);
        server.clearRequests();
        // Meera for her name, nobody for the number.
        server.setHandler([](const FakeOutletServer::Request &r) -> std::optional<Reply> {
            // No answer from the handler passes the request on, so the update is answered by the
            // fixed reply set below.
            if (r.endpoint != "search_customer") return std::nullopt;
            if (r.field("search") != "Meera") return Reply::raw("[]");
            return Reply::raw(R"([{"id":"9","name":"Meera Nair","phone_no":"9000000015","email":"meera@example.in",)"
                              R"("tax_id":"27MEERA","address_json":[{"address":"Lake Road"}],)"
                              R"("customer_custom_fields":[{"field_id":3,"id":3,"value":"Mee"}]}])");
        });
        server.setReply("update_order_customer", Reply::raw(R"({"success":1})"));
        CustomerPojo ravi = orderCustomer();
        // The shared customer has no email. Adding one here, and a nick below, gives each detail
        // that must be emptied something to lose.
        ravi.email = QStringLiteral("ravi@example.in");
        FieldPojo nick;
        nick.id = 3;
        nick.value = QStringLiteral("Rav");
        ravi.customerCustomFields = std::vector<FieldPojo>{nick};
        EditCustomerDialog *d = openDialog(ravi);
        ASSERT_NE(d, nullptr);
        auto *searchLine = child<QLineEdit>(child(d, "search"), "editor");
        if (c.searchFirst) {
            typeSearch(d, "search", "Meera");
            testenv::run(d->search());
            ASSERT_EQ(fieldText(d, "name"), "Meera Nair");
            ASSERT_TRUE(child(d, "selectAddress")->isVisibleTo(d));
        }
        // typeSearch() adds to what is there, so without this the second search would be for
        // "Meera9811100000".
        searchLine->clear();
        typeSearch(d, "search", "9811100000");
        testenv::run(d->search());
        // The searched text moves into the phone field, ready for a new customer, while the other
        // details are emptied.
        EXPECT_EQ(fieldText(d, "phone"), "9811100000");
        for (const char *f : {"name", "email", "address", "taxNo"}) EXPECT_EQ(fieldText(d, f), "") << f;
        EXPECT_FALSE(child(d, "selectAddress")->isVisibleTo(d));
        EXPECT_EQ(searchLine->text(), "9811100000");
        testenv::run(d->save());
        // The emptied name now blocks the save. The single request counted below shows that this
        // attempt sent nothing.
        EXPECT_EQ(fieldError(d, "name"), tr("empty_name"));
        type(d, "name", "Kiran");
        testenv::run(d->save());
        ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
        const auto reqs = server.requestsTo("update_order_customer");
        ASSERT_EQ(reqs.size(), 1u);
        // The custom fields key is missing altogether: neither Ravi's "Rav" nor Meera's "Mee" is
        // left to send.
        EXPECT_EQ(reqs.front().formKeys(), (std::vector<QString>{"restaurant_id", "rest_unique_id", "order_id", "cust_name",
                                                                 "cust_phone", "cust_email", "cust_address", "cust_tax_id"}));
        EXPECT_EQ(reqs.front().field("cust_name"), "Kiran");
        EXPECT_EQ(reqs.front().field("cust_phone"), "9811100000");
        EXPECT_EQ(reqs.front().field("cust_email"), "");
        EXPECT_EQ(reqs.front().field("cust_address"), "");
        EXPECT_EQ(reqs.front().field("cust_tax_id"), "");
    }
}

TEST_F(CardCheck, FoundCardShowsTheHolderAndContinuesWithIt)
{
    // The reply holds no card number. The one expected on the holder at the end comes from what
    // was typed.
    server.setReply("check_customer_card",
                    Reply::raw(R"({"success":1,"customer_details":{"id":"1","name":"Ravi Kumar","phone_no":"9000000010",)"
                               R"("card_issue_date":"2026-01-05","card_expiry_date":"2027-01-04","tax_id":"29ABC"},)"
                               R"("membership_card_discount":"true"})"));
    CardMembershipDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    // Without a holder there is nothing to continue with, so the button appears only after a card
    // was found.
    EXPECT_FALSE(child(d, "continue")->isVisibleTo(d));
    testenv::run(d->checkCardNumber()); // empty: nothing is sent
    EXPECT_TRUE(server.requestsTo("check_customer_card").empty());
    typeSearch(d, "cardNumber", "DM1001");
    QTest::keyClick(d->searchBox()->lineEdit(), Qt::Key_Return);
    // Enter starts the check inside the dialog and gives the test no task, so the holder is
    // polled.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->holder().has_value(); }));
    const auto reqs = server.requestsTo("check_customer_card");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs.front().formKeys(), (std::vector<QString>{"outlet_id", "card_number"}));
    EXPECT_EQ(reqs.front().field("outlet_id"), "204");
    EXPECT_EQ(reqs.front().field("card_number"), "DM1001");
    EXPECT_EQ(boxValue(d, "holderName"), "Ravi Kumar");
    EXPECT_EQ(boxValue(d, "issueDate"), "2026-01-05");
    EXPECT_EQ(boxValue(d, "expiryDate"), "2027-01-04");
    // The tax id is shown with a "# " in front, while the dates and the name appear as they came.
    EXPECT_EQ(boxValue(d, "holderTax"), "# 29ABC");
    EXPECT_TRUE(child(d, "continue")->isVisibleTo(d));
    shot(d, "card_membership_holder");
    child<QPushButton>(d, "continue")->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_TRUE(result->value && *result->value);
    const CustomerPojo holder = (*result->value)->value<CustomerPojo>();
    EXPECT_EQ(holder.cardno, "DM1001");
    EXPECT_EQ(holder.name, "Ravi Kumar");
}

TEST_F(CardCheck, RepliesDecideHolderBannerOrToast)
{
    struct Case {
        const char *what;
        QByteArray reply;
        bool holder;
        // Null means the holder must have no card number, not that the check is left out.
        const char *cardno;  // of the holder
        const char *banner;  // or nullptr
        const char *toast;   // key, or nullptr
    };
    // Only a discount flag of "false" takes the card number off the holder; without the flag "C9"
    // stays. A refusal shows its message in the banner, while a success without details and a
    // failed request each raise a toast.
    const Case cases[] = {
        {"card without its discount", R"({"success":1,"customer_details":{"name":"Priya"},"membership_card_discount":"false"})",
         true, nullptr, nullptr, nullptr},
        {"no dates", R"({"success":1,"customer_details":{"name":"Anil"}})", true, "C9", nullptr, nullptr},
        {"refused", R"({"success":0,"message":"No such card"})", false, nullptr, "No such card", nullptr},
        {"found without details", R"({"success":1})", false, nullptr, nullptr, "invalid_card_no"},
        {"failed request", QByteArray(), false, nullptr, nullptr, "api_catch_error_msg"},
    };
    CardMembershipDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    // Typed once for all cases, as the number stays in the box from one check to the next.
    typeSearch(d, "cardNumber", "C9");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each check starts from a found holder.
        server.queueReply("check_customer_card", Reply::raw(R"({"success":1,"customer_details":{"name":"First"}})"));
        testenv::run(d->checkCardNumber());
        ASSERT_TRUE(d->holder());
        // Drops what was recorded so far, so the toasts compared below belong to the second check
        // alone.
        feedback.events.clear();
        // An empty reply in the table stands for a failed request, answered with status 500.
        server.queueReply("check_customer_card", c.reply.isEmpty() ? Reply::html(500) : Reply::raw(c.reply));
        testenv::run(d->checkCardNumber());
        ASSERT_EQ(d->holder().has_value(), c.holder);
        EXPECT_EQ(child(d, "continue")->isVisibleTo(d), c.holder);
        if (c.holder) {
            if (c.cardno)
                EXPECT_EQ(d->holder()->cardno, c.cardno);
            else
                EXPECT_FALSE(d->holder()->cardno);
        }
        // what is a plain C string, so one side is made a std::string to compare the text and not
        // the addresses.
        if (c.what == std::string("no dates")) {
            // A missing date is shown as a dash in its box, while a missing tax id has no box at
            // all.
            EXPECT_EQ(boxValue(d, "issueDate"), QStringLiteral("\u2014"));
            EXPECT_EQ(boxValue(d, "expiryDate"), QStringLiteral("\u2014"));
            EXPECT_EQ(child(d, "holderTax"), nullptr);
        }
        auto *banner = child<QLabel>(d, "refusal");
        // The banner must already be there when nothing was refused; only its visibility changes.
        EXPECT_EQ(banner->isVisibleTo(d), c.banner != nullptr);
        if (c.banner) {
            EXPECT_EQ(banner->text(), c.banner);
            shot(d, "card_membership_refused");
        }
        if (c.toast)
            EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr(c.toast)});
        else
            EXPECT_TRUE(feedback.toasts().empty());
    }
    // The last case left no holder, so skipping has to work without one. It answers with the text
    // "skip" where continuing would give a customer.
    child<QPushButton>(d, "skip")->click();
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    ASSERT_TRUE(result->value && *result->value);
    EXPECT_EQ((*result->value)->toString(), "skip");
}

TEST_F(CardCheck, ScannedCardIsLookedUpAtOnce)
{
    server.setReply("check_customer_card",
                    Reply::raw(R"({"success":1,"customer_details":{"name":"Ravi"},"membership_card_discount":"true"})"));
    QStringList routes;
    // Takes the place of the scanner screen: it notes the route asked for and answers with a card
    // number at once. It refers to the local routes list, so it is removed again before the test
    // ends.
    trevkoNav::setRouteOpener([&routes](QWidget *, QString name, QVariant) -> QCoro::Task<DialogResult> {
        routes << name;
        co_return QVariant(QStringLiteral("DM1001"));
    });
    CardMembershipDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(child(d, "scan"), Qt::LeftButton);
    // No Enter and no direct call to the check: the scanned number alone has to bring up the
    // holder.
    ASSERT_TRUE(testenv::waitUntil([&] { return d->holder().has_value(); }));
    trevkoNav::setRouteOpener({});
    EXPECT_EQ(routes, QStringList{"ScanBarcode"});
    // The scanned number is put into the box as if typed, and the holder carries it as the card
    // number.
    EXPECT_EQ(d->searchBox()->lineEdit()->text(), "DM1001");
    EXPECT_EQ(d->holder()->cardno, "DM1001");
    QTest::mouseClick(child(d, "titleClose"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return result->done; }));
    EXPECT_FALSE(*result->value); // closed: nothing, the checkout stops
}
