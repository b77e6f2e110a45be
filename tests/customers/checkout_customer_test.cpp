// The checkout customer dialog: opening from what the sale knows, the
// search (one hit, several, none), the fill from a found customer, the
// checks of the sale, the loyalty chip, the tax-number opening, and the
// payment dialog's customer opener that installs it.

#include "customers_fixture.h"

#include "database/db_customer.h"
#include "helper/color_helper.h"
#include "support/text_contrast.h"
#include "model/send_order_pojo.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/trevko_radio.h"
#include "ui/customer/address_list_dialog.h"
#include "ui/customer/customer_dialog.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/customer/customer_rows.h"
#include "ui/placeorder/payment_dialog_openers.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>

namespace {

// A full record, so that leftovers show when another customer follows. The plain address
// "Bengaluru" differs from both address_json entries, which lets a test tell which source filled
// the address field.
const char *kRavi = R"({"id":"7","name":"Ravi Kumar","phone_no":"9000000010","email":"ravi@example.in",)"
                    R"("tax_id":"29ABC","birth_date":"1985-04-12","address":"Bengaluru",)"
                    R"("address_json":[{"address_tag":"Home","home_no":"12","landmark":"Near Park","address":"MG Road"},)"
                    R"({"address_tag":"Work","address":"Residency Road"}],)"
                    R"("customer_custom_fields":[{"field_id":1,"field_belongs_to":"customer","value":"Male"}]})";
// Has no tax number, birth date, address list or custom fields, and an empty email. After Ravi, a
// value in one of those fields can only be his.
const char *kPriya = R"({"id":"8","name":"Priya Sharma","phone_no":"9000000011","email":"","address":"Indiranagar"})";

// The tests set up what the sale knows (settings, globals, stored field definitions, server
// replies), open the dialog, and drive it through search(), typing and complete(). The form's
// texts, selected() and the returned Answer are then compared. The setup comes before
// openDialog(), since the dialog chooses its opening contents from it.
class Checkout : public CustomersTest {
protected:
    // Keeps the pending answer in result before waiting for the widget. Opening another dialog
    // replaces result, so completed() speaks of the one opened last.
    CustomerDialog *openDialog(CustomerDialog::Args args = {})
    {
        result = start(CustomerDialog::open(&window, std::move(args)));
        return waitFor<CustomerDialog>();
    }
    // Runs the checks and gives the answer, or nullopt if the dialog is still open when the limit
    // of 300 runs out. Tests therefore read nullopt as "a check stopped it". The pointer should
    // belong to the dialog opened last, because result is shared.
    std::optional<CustomerDialog::Answer> completed(CustomerDialog *d)
    {
        testenv::run(d->complete());
        if (!testenv::waitUntil([&] { return result->done; }, 300)) return std::nullopt;
        return *result->value;
    }
    // Set anew by each openDialog(). The outer value exists once the dialog has ended, and the
    // inner one is empty if it was closed without an answer.
    std::shared_ptr<Pending<std::optional<CustomerDialog::Answer>>> result;
};

} // namespace

// Follows a found customer all the way: request, form, local table, change of address, and the
// answer. The answer is built as a new record from the form, which is why the id and the address
// list are gone from it.
TEST_F(Checkout, OneHitFillsTheFormAndIsKeptLocally)
{
    storeFields({def(1, "Gender", "radio_button", {"Female", "Male"})});
    // setReply answers every search of this test alike, which the repeated search below relies on.
    server.setReply("search_customer", Reply::raw(QByteArray("[") + kRavi + "]"));
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    // isVisibleTo(d) asks about the button relative to the dialog. The button stays hidden until a
    // customer with stored addresses is found.
    EXPECT_FALSE(child<QPushButton>(d, "changeAddress")->isVisibleTo(d));
    typeSearch(d, "search", "90000000");
    testenv::run(d->search());
    const auto reqs = server.requestsTo("search_customer");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs.front().field("search"), "90000000");
    // The search names the outlet as restaurant_id, whereas add_customer sends the same 204 as
    // outlet_id.
    EXPECT_EQ(reqs.front().field("restaurant_id"), "204");
    EXPECT_EQ(fieldText(d, "name"), "Ravi Kumar");
    EXPECT_EQ(fieldText(d, "phone"), "9000000010");
    EXPECT_EQ(fieldText(d, "email"), "ravi@example.in");
    EXPECT_EQ(fieldText(d, "taxNo"), "29ABC");
    EXPECT_EQ(fieldText(d, "birthDate"), "12/04/1985");
    EXPECT_EQ(fieldText(d, "address"), "12, Near Park, MG Road"); // the first stored address
    EXPECT_EQ(child<QLineEdit>(child(d, "search"), "editor")->text(), "90000000"); // kept
    EXPECT_TRUE(child<QPushButton>(d, "changeAddress")->isVisibleTo(d));
    // Options count from 0, so option1 is "Male", the value Ravi's record holds for field 1.
    EXPECT_TRUE(static_cast<ItemMasterChip *>(child(child(d, "field0"), "option1"))->isSelectedChip());
    const auto local = DBCustomer::searchList();
    ASSERT_EQ(local.size(), 1u);
    EXPECT_EQ(local.front().phoneNo, "9000000010");
    shot(d, "checkout_customer_found");

    // Found again: kept once.
    testenv::run(d->search());
    // The same customer came back a second time, and the local table still has one row for him.
    EXPECT_EQ(DBCustomer::searchList().size(), 1u);

    // The other stored address replaces the shown one.
    DialogScript::pushFn("AddressListDialog", [](QWidget *w) -> DialogResult {
        // Runs while changeAddress() waits for the sheet. There is one radio button for each of
        // the two stored addresses, and the returned text stands for the cashier's pick.
        auto *sheet = qobject_cast<AddressListDialog *>(w);
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            EXPECT_EQ(sheet->findChildren<TrevkoRadio *>().size(), 2);
        }
        return QVariant(QStringLiteral("Residency Road"));
    });
    testenv::run(d->changeAddress());
    EXPECT_EQ(fieldText(d, "address"), "Residency Road");

    const auto answer = completed(d);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->cust.name, "Ravi Kumar");
    EXPECT_EQ(answer->cust.birthDate, "1985-04-12");
    EXPECT_EQ(answer->cust.address, "Residency Road");
    EXPECT_FALSE(answer->cust.id);          // a new record: no id,
    EXPECT_FALSE(answer->cust.addressJson); // no addresses
    ASSERT_TRUE(answer->cust.customerCustomFields);
    // The cashier did not touch the field: the value found with the customer was shown as a
    // selected chip and goes back out with the answer.
    EXPECT_EQ(answer->cust.customerCustomFields->front().value, "Male");
    EXPECT_FALSE(answer->applyLoyalty);
}

// Fills the form with Ravi first, so that choosing Priya has something to overwrite. Her missing
// values must empty his fields, not leave them standing.
TEST_F(Checkout, SeveralHitsOpenThePickListAndEmptyTheSearch)
{
    // The replies are taken in order: one hit for the first search, then two hits for the search
    // with a pick and two for the one without.
    server.queueReply("search_customer", Reply::raw(QByteArray("[") + kRavi + "]"));
    server.queueReply("search_customer", Reply::raw(QByteArray("[") + kRavi + "," + kPriya + "]"));
    server.queueReply("search_customer", Reply::raw(QByteArray("[") + kRavi + "," + kPriya + "]"));
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    typeSearch(d, "search", "Ravi");
    testenv::run(d->search());
    ASSERT_EQ(fieldText(d, "email"), "ravi@example.in");
    // Two hits; the cashier taps the second.
    auto s = startVoid(d->search());
    CustomerListDialog *list = waitFor<CustomerListDialog>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rowsUI()->customers().size(), 2u);
    shot(list, "checkout_customer_pick_list");
    // Rows count from 0, so this taps Priya.
    list->rowsUI()->tapRow(1);
    ASSERT_TRUE(testenv::waitUntil([&] { return s->done; }));
    EXPECT_EQ(fieldText(d, "name"), "Priya Sharma");
    EXPECT_EQ(fieldText(d, "email"), "");     // not Ravi's
    EXPECT_EQ(fieldText(d, "birthDate"), ""); // nor his birth date
    EXPECT_EQ(fieldText(d, "address"), "Indiranagar");
    EXPECT_EQ(fieldText(d, "taxNo"), "");
    EXPECT_EQ(child<QLineEdit>(child(d, "search"), "editor")->text(), "");
    // Her record has an address but no address list, so there is nothing to change to and the
    // button is hidden again.
    EXPECT_FALSE(child<QPushButton>(d, "changeAddress")->isVisibleTo(d));
    ASSERT_TRUE(d->selected());
    EXPECT_EQ(d->selected()->id, "8");
    // The list closed without a pick keeps the customer (only the searched
    // text went into the name field).
    typeSearch(d, "search", "Ravi");
    // An empty scripted answer stands for closing the list without a pick.
    DialogScript::push("CustomerListDialog", std::nullopt);
    testenv::run(d->search());
    EXPECT_EQ(fieldText(d, "name"), "Ravi");
    // Priya's phone and selected() are unchanged, although the name field now reads "Ravi".
    EXPECT_EQ(fieldText(d, "phone"), "9000000011");
    EXPECT_EQ(d->selected()->id, "8");
    // Ravi was stored by the single hit and Priya by the pick. The search that ended without a
    // pick stored nobody.
    EXPECT_EQ(DBCustomer::searchList().size(), 2u);
}

// With no customer found, the searched text itself starts the new one: digits go to the phone
// field, and what was typed before, here the email, stays.
TEST_F(Checkout, NobodyFoundLeavesTheTextForANewCustomer)
{
    server.setReply("search_customer", Reply::json(Json::array()));
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    type(d, "email", "new@example.in");
    testenv::run(d->search()); // empty search: a toast, no request
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("empty_search")});
    EXPECT_TRUE(server.requestsTo("search_customer").empty());
    typeSearch(d, "search", "9123456780");
    testenv::run(d->search());
    EXPECT_EQ(fieldText(d, "phone"), "9123456780");
    EXPECT_EQ(fieldText(d, "name"), "");
    EXPECT_EQ(fieldText(d, "email"), "new@example.in");
    // A failed search says so and counts as nobody found.
    server.setReply("search_customer", Reply::html(500));
    // The box still holds the last search, and typeSearch() adds to it, so the text searched is
    // "91234567801". That whole text is what the phone field gets below.
    typeSearch(d, "search", "1");
    testenv::run(d->search());
    EXPECT_EQ(feedback.toasts().back(), tr("api_catch_error_msg"));
    EXPECT_EQ(fieldText(d, "phone"), "91234567801");
    type(d, "name", "Kavya");
    const auto answer = completed(d);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->cust.phoneNo, "91234567801");
    EXPECT_EQ(answer->cust.name, "Kavya");
    EXPECT_EQ(answer->cust.email, "new@example.in");
    // Completing the sale does not store the typed customer either: the local table is filled from
    // found customers.
    EXPECT_TRUE(DBCustomer::searchList().empty());
}

// The opposite of keeping typed text: once a customer was found, a search that finds nobody must
// drop all that came from that customer, or the new phone would go out with Ravi's tax number and
// address.
TEST_F(Checkout, ANewPhoneAfterAFoundCustomerGoesOutWithNoneOfTheirDetails)
{
    storeFields({def(1, "Gender", "radio_button", {"Female", "Male"})});
    // The queued reply serves the first search. After it is used up, the standing empty list
    // answers the second.
    server.queueReply("search_customer", Reply::raw(QByteArray("[") + kRavi + "]"));
    server.setReply("search_customer", Reply::json(Json::array()));
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    typeSearch(d, "search", "9000000010");
    testenv::run(d->search());
    ASSERT_EQ(fieldText(d, "taxNo"), "29ABC");
    ASSERT_TRUE(d->selected());

    // The first search left its text in the box, and typing would append to it, so it is emptied
    // first.
    child<QLineEdit>(child(d, "search"), "editor")->clear();
    typeSearch(d, "search", "9123456780");
    testenv::run(d->search());
    EXPECT_EQ(fieldText(d, "phone"), "9123456780");
    for (const char *f : {"name", "email", "taxNo", "birthDate", "address"}) EXPECT_EQ(fieldText(d, f), "") << f;
    EXPECT_FALSE(d->selected());
    EXPECT_FALSE(child<QPushButton>(d, "changeAddress")->isVisibleTo(d)); // no saved addresses of Ravi's
    type(d, "name", "Kavya");
    const auto answer = completed(d);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->cust.phoneNo, "9123456780");
    EXPECT_EQ(answer->cust.name, "Kavya");
    EXPECT_EQ(answer->cust.email, "");
    EXPECT_EQ(answer->cust.taxId, "");
    EXPECT_EQ(answer->cust.address, "");
    // An empty birth date is left unset in the answer, unlike email, tax number and address, which
    // are present as empty strings.
    EXPECT_FALSE(answer->cust.birthDate);
    EXPECT_FALSE(answer->cust.customerCustomFields); // not Ravi's gender either
}

// Two searches overlap and their answers arrive in reverse order. The form must follow the order
// of asking, not the order of answering.
TEST_F(Checkout, OnlyTheLastSearchFillsTheForm)
{
    // The server holds each request until release() is called for it, which puts the order of the
    // answers in the test's hands.
    server.setReply("search_customer", Reply::stalled());
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    typeSearch(d, "search", "9000000010");
    auto first = startVoid(d->search());
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("search_customer").size() == 1; }));
    // release() takes a position among all requests, not only the searches. Taken right after this
    // search arrives, the last position is its own.
    const int firstIndex = int(server.requests().size()) - 1;
    child<QLineEdit>(child(d, "search"), "editor")->clear();
    typeSearch(d, "search", "Priya");
    auto second = startVoid(d->search());
    ASSERT_TRUE(testenv::waitUntil([&] { return server.requestsTo("search_customer").size() == 2; }));
    const int secondIndex = int(server.requests().size()) - 1;
    // The later search is answered first, and the form is checked with Priya in it before the
    // older answer is let through.
    ASSERT_TRUE(server.release(secondIndex, Reply::raw(QByteArray("[") + kPriya + "]")));
    ASSERT_TRUE(testenv::waitUntil([&] { return second->done; }));
    ASSERT_EQ(fieldText(d, "name"), "Priya Sharma");
    // The first search's answer comes last: it changes nothing.
    ASSERT_TRUE(server.release(firstIndex, Reply::raw(QByteArray("[") + kRavi + "]")));
    // Waiting for the older search to end makes sure its answer has been dealt with. Checked
    // earlier, the form would look right simply because nothing had happened yet.
    ASSERT_TRUE(testenv::waitUntil([&] { return first->done; }));
    EXPECT_EQ(fieldText(d, "name"), "Priya Sharma");
    EXPECT_EQ(fieldText(d, "phone"), "9000000011");
    EXPECT_EQ(fieldText(d, "taxNo"), "");
    ASSERT_TRUE(d->selected());
    EXPECT_EQ(d->selected()->id, "8");
}

// Each case completes an empty form and compares the errors with the table, then fills the form in
// and completes it again. An empty error list means that the empty form is accepted as a walk-in
// customer.
TEST_F(Checkout, TheSaleDecidesWhichFieldsMustBeFilled)
{
    struct Case {
        const char *what;
        CustomerDialog::Args args;
        bool deliveryOrder;
        int customFields; // 0 none, 1 an optional one, 2 a required one
        std::vector<std::pair<const char *, const char *>> errors; // field, message key
    };
    // Lets a table row build its Args in place by naming just the one member it changes.
    auto args = [](auto set) {
        CustomerDialog::Args a;
        set(a);
        return a;
    };
    // The table's rules: RNPL and foc need a note. Part payment, a package in the cart or a
    // delivery order need name and phone, and a delivery order that is delivered needs the address
    // as well. A required custom field asks for the phone, an optional one left empty asks for
    // nothing.
    const std::vector<Case> cases{
        {"walk-in cash", args([](auto &a) { a.payModeName = "Cash"; }), false, false, {}},
        {"RNPL with an empty note", args([](auto &a) { a.payModeName = "RNPL"; }), false, false, {{"note", "empty_note"}}},
        {"foc in any case", args([](auto &a) { a.payModeName = "foc"; }), false, false, {{"note", "empty_note"}}},
        {"part payment", args([](auto &a) { a.partPaid = true; }), false, false,
         {{"name", "empty_name"}, {"phone", "empty_phone"}}},
        {"package in the cart", args([](auto &a) { a.packInCart = true; }), false, false,
         {{"name", "empty_name"}, {"phone", "empty_phone"}}},
        {"optional custom fields left empty: a walk-in customer", CustomerDialog::Args{}, false, 1, {}},
        {"a required custom field: the phone", CustomerDialog::Args{}, false, 2, {{"phone", "empty_phone"}}},
        {"delivery order picked up", args([](auto &a) { a.deliveryType = AppLocalizations::instance().translate("pick_up"); }),
         true, false, {{"name", "empty_name"}, {"phone", "empty_phone"}}},
        {"delivery order delivered", args([](auto &a) { a.deliveryType = AppLocalizations::instance().translate("delivery"); }),
         true, false, {{"name", "empty_name"}, {"phone", "empty_phone"}, {"address", "empty_address"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Definitions are stored outside the dialog and would carry over, so a case without custom
        // fields has to start by removing them.
        DBCustFields::deleteAll();
        if (c.customFields) storeFields({def(1, "Nick", "input", {}, c.customFields == 2 ? 1 : 0)});
        // Read by the dialog as part of the sale, so it is set before opening. The two delivery
        // rows differ only in their deliveryType.
        PlaceOrderGlobals::deliveryOrderMode = c.deliveryOrder;
        CustomerDialog *d = openDialog(c.args);
        ASSERT_NE(d, nullptr);
        const auto answer = completed(d);
        EXPECT_EQ(answer.has_value(), c.errors.empty());
        if (answer) {
            EXPECT_EQ(answer->cust.name, "");
            continue; // closed
        }
        // Goes through all four fields, not just the expected ones, so an error on a field the row
        // does not list fails as well.
        for (const char *f : {"name", "phone", "address", "note"}) {
            const char *key = nullptr;
            for (const auto &[field, message] : c.errors)
                if (QString::fromLatin1(field) == f) key = message;
            EXPECT_EQ(fieldError(d, f), key ? tr(key) : QString()) << f;
        }
        if (c.what == std::string("RNPL with an empty note")) shot(d, "checkout_customer_empty_note");
        // Filled in, the same sale completes and carries the note.
        type(d, "name", "Kavya");
        type(d, "phone", "9123456780");
        type(d, "address", "MG Road");
        // The note is typed in every refused case, also where it is not demanded, because the
        // comment must reach the answer either way.
        type(d, "note", "pay later");
        // The required field got no error of its own in the first round, but it needs a value
        // before the sale can complete.
        if (c.customFields == 2) type(d, "field0", "Kavi");
        const auto done = completed(d);
        ASSERT_TRUE(done);
        EXPECT_EQ(done->comment, "pay later");
        EXPECT_EQ(done->cust.phoneNo, "9123456780");
        // Closes what is still open and lets the pending events run, so the next case starts
        // without an old dialog for waitFor() to find.
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        QCoreApplication::processEvents();
    }
}

// An optional field left empty asks for nothing, but a value in it belongs to a customer, and a
// customer is held by the phone. The name may stay empty.
TEST_F(Checkout, AFilledCustomFieldNeedsThePhone)
{
    storeFields({def(1, "Nick", "input")});
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    type(d, "field0", "Kavi");
    EXPECT_FALSE(completed(d));
    EXPECT_EQ(fieldError(d, "phone"), tr("empty_phone"));
    type(d, "phone", "9123456780");
    const auto answer = completed(d);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->cust.phoneNo, "9123456780");
    ASSERT_TRUE(answer->cust.customerCustomFields);
    EXPECT_EQ(answer->cust.customerCustomFields->front().value, "Kavi");
}

TEST_F(Checkout, PhoneLengthAndRequiredChoicesStopTheCompletion)
{
    KeyConst::saveString("rest_country_name", QStringLiteral("India"));
    // The trailing 1 makes Size a required field.
    storeFields({def(1, "Size", "radio_button", {"S", "M"}, 1)});
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    type(d, "phone", "98765");
    // Size is missing too, but the phone is checked first, so the toast is about the number.
    EXPECT_FALSE(completed(d));
    EXPECT_EQ(feedback.toasts().back(), tr("incorrect_phone"));
    // Typing appends: "98765" and "43210" make the ten digits 9876543210. The length check passes
    // and the missing Size is reported next.
    type(d, "phone", "43210");
    EXPECT_FALSE(completed(d));
    EXPECT_EQ(feedback.toasts().back(), "Please enter/choose value for Size");
    static_cast<ItemMasterChip *>(child(child(d, "field0"), "option0"))->click();
    const auto answer = completed(d);
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->cust.customerCustomFields);
    EXPECT_EQ(answer->cust.customerCustomFields->front().value, "S");
}

// The chip offers a choice, so it needs advance_loyalty on and earn_points_all_orders off. With
// both on the points need no choice, and with both off there is nothing to offer.
TEST_F(Checkout, LoyaltyChipOnlyWhenPointsAreEarnedByChoice)
{
    struct Case {
        bool earnAll, advance, chip;
    };
    for (const Case &c : {Case{false, true, true}, Case{true, true, false}, Case{false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.earnAll) + std::to_string(c.advance));
        // Both settings are written before the dialog opens, because they decide whether the chip
        // is there at all.
        KeyConst::saveVal("earn_points_all_orders", c.earnAll);
        KeyConst::saveVal("advance_loyalty", c.advance);
        CustomerDialog *d = openDialog();
        ASSERT_NE(d, nullptr);
        auto *chip = child<ItemMasterChip>(d, "earnLoyalty");
        ASSERT_EQ(chip != nullptr, c.chip);
        if (chip) {
            EXPECT_EQ(chip->text(), "Earn Loyalty Points");
            chip->click();
            EXPECT_TRUE(chip->isSelectedChip());
            // One click has selected the chip. These two take it off and put it on again, so it
            // ends selected and the answer must say so.
            chip->click();
            chip->click();
        }
        const auto answer = completed(d);
        ASSERT_TRUE(answer);
        // Without a chip the answer is false, also in the case where all orders earn points: the
        // flag reports the cashier's choice.
        EXPECT_EQ(answer->applyLoyalty, c.chip);
    }
}

// Three sources can fill the opening form: a customer passed in, the billing screen's customer,
// and the order being settled. They differ in whether there is a search box, what it starts with,
// and whether the name can be edited.
TEST_F(Checkout, OpeningFromWhatTheSaleKnows)
{
    KeyConst::saveString("last_custno", QStringLiteral("9000000099"));
    CustomerPojo given;
    given.name = QStringLiteral("Given");
    given.phoneNo = QStringLiteral("9000000001");
    given.cardData = std::vector<CardPojo>{};

    // A customer given by the opener: fixed name and phone, no search.
    {
        CustomerDialog::Args a;
        a.cust = given;
        CustomerDialog *d = openDialog(a);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(child(d, "search"), nullptr);
        EXPECT_EQ(fieldText(d, "name"), "Given");
        EXPECT_TRUE(textField(d, "name")->lineEdit()->isReadOnly());
        EXPECT_TRUE(textField(d, "phone")->lineEdit()->isReadOnly());
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
    }
    // The billing screen's customer, with the last customer's number offered.
    {
        // Shared state that the dialog reads on opening. It is reset at the end of the block, so
        // the order block below does not open with this customer in place.
        PlaceOrderGlobals::saleCustomer = given;
        CustomerDialog *d = openDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(fieldText(d, "phone"), "9000000001");
        auto *box = child<TrevkoAutoComplete>(d, "search");
        ASSERT_NE(box, nullptr);
        ASSERT_NE(box->lastPhoneLink(), nullptr);
        EXPECT_EQ(box->lastPhoneLink()->text(), "9000000099 : " + tr("last_customer_phone"));
        // The link's text has a label after the number, but the click puts the bare number into
        // the search box.
        QTest::mouseClick(box->lastPhoneLink(), Qt::LeftButton);
        EXPECT_EQ(box->search()->lineEdit()->text(), "9000000099");
        EXPECT_FALSE(textField(d, "name")->lineEdit()->isReadOnly());
        shot(d, "checkout_customer_sale_customer");
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        PlaceOrderGlobals::saleCustomer.reset();
    }
    // A stored delivery order being settled: its customer, its phone searched.
    {
        SendOrderPojo o;
        o.custName = QStringLiteral("Delivery Dev");
        o.custPhone = QStringLiteral("9000000077");
        o.custAddress = QStringLiteral("Hill Road");
        // The order has to be in place before opening, and it is cleared afterwards for the same
        // reason as the sale's customer.
        PlaceOrderGlobals::updatingOrder = o;
        CustomerDialog *d = openDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(fieldText(d, "name"), "Delivery Dev");
        EXPECT_EQ(fieldText(d, "address"), "Hill Road");
        auto *box = child<TrevkoAutoComplete>(d, "search");
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->search()->lineEdit()->text(), "9000000077");
        EXPECT_EQ(box->lastPhoneLink(), nullptr); // "last_custno" is not read here
        for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
        PlaceOrderGlobals::updatingOrder.reset();
    }
}

// The opener already has the looked-up business, so there is no search box and the tax number is
// locked. The legal name is a starting value that the cashier may still change.
TEST_F(Checkout, TaxNumberLookupFixesTheNumberAndShowsTheState)
{
    CustomerDialog::Args a;
    a.gstData = Json{{"gstNo", "29ABCDE1234F1Z5"}, {"legal_name", "Acme Traders"}, {"place_of_supply", "Karnataka"}};
    CustomerDialog *d = openDialog(a);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(child(d, "search"), nullptr);
    EXPECT_EQ(fieldText(d, "taxNo"), "29ABCDE1234F1Z5");
    EXPECT_TRUE(textField(d, "taxNo")->lineEdit()->isReadOnly());
    EXPECT_EQ(child<QLabel>(d, "gstBanner")->text(), "State: Karnataka");
    EXPECT_EQ(fieldText(d, "name"), "Acme Traders");
    // The leading space matters: the text is added to "Acme Traders", and the answer must carry
    // the joined name.
    type(d, "name", " Pvt");
    shot(d, "checkout_customer_gst");
    const auto answer = completed(d);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->cust.name, "Acme Traders Pvt");
    EXPECT_EQ(answer->cust.taxId, "29ABCDE1234F1Z5");
}

// The suggestions are filled while typing, from customers stored on the till, with no server reply
// set up for them.
TEST_F(Checkout, SuggestionsComeFromTheLocalTable)
{
    CustomerPojo a;
    a.name = QStringLiteral("Asha Rao");
    a.phoneNo = QStringLiteral("9811100001");
    DBCustomer::addCust(a);
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    auto *box = child<TrevkoAutoComplete>(d, "search");
    // Two lower-case letters are enough to find "Asha Rao", so the match ignores case.
    typeSearch(d, "search", "as");
    ASSERT_EQ(box->options()->count(), 1);
    EXPECT_EQ(box->options()->item(0)->text(), "Asha Rao 9811100001");
    box->pickOption(0);
    // The option shows name and phone, but picking it leaves just the phone in the box.
    EXPECT_EQ(box->search()->lineEdit()->text(), "9811100001");
}

// The payment dialog reaches this form through a replaceable opener function. The test calls that
// function as the payment step would, and checks that arguments go in and the answer comes back.
TEST_F(Checkout, PaymentDialogsCustomerStepOpensThisDialog)
{
    auto opener = paymentdialogs::openers().customer;
    ASSERT_TRUE(opener);
    paymentdialogs::CustomerArgs a;
    a.modeName = QStringLiteral("RNPL");
    auto r = start(opener(&window, a));
    CustomerDialog *d = waitFor<CustomerDialog>();
    ASSERT_NE(d, nullptr);
    // The mode name passed to the opener has become payModeName's rule here: RNPL makes the note a
    // must.
    EXPECT_TRUE(d->needs().note);
    type(d, "note", "month end");
    testenv::run(d->complete());
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
    ASSERT_TRUE(r->value && *r->value);
    EXPECT_EQ((*r->value)->comment, "month end");
}

// The last customer's link picks that customer: the form shows the customer
// the search finds for the phone, not only the phone in the search box.
TEST_F(Checkout, LastCustomerLinkPicksThatCustomer)
{
    KeyConst::saveString("last_custno", QStringLiteral("9000000010"));
    server.setReply("search_customer", Reply::raw(QByteArray("[") + kRavi + "]"));
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    auto *box = child<TrevkoAutoComplete>(d, "search");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->lastPhoneLink(), nullptr);
    QTest::mouseClick(box->lastPhoneLink(), Qt::LeftButton);
    EXPECT_EQ(box->search()->lineEdit()->text(), "9000000010");
    // The click returns before the search it sets off is answered, so the test waits for the name
    // to appear instead of running search() itself.
    ASSERT_TRUE(testenv::waitUntil([&] { return fieldText(d, "name") == "Ravi Kumar"; }));
    EXPECT_EQ(fieldText(d, "phone"), "9000000010");
    EXPECT_EQ(fieldText(d, "address"), "12, Near Park, MG Road");
    const auto reqs = server.requestsTo("search_customer");
    // One click, one request: filling the box and picking the customer must not search twice.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs.front().field("search"), "9000000010");
    for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
}

// In the dark theme every text of Customer Details (the last customer's
// link, the fields, the buttons) stands out from its panel.
TEST_F(Checkout, CustomerDetailsReadInTheDarkTheme)
{
    KeyConst::saveString("last_custno", QStringLiteral("9876543210"));
    // The theme is applied before the dialog opens, so the widgets are built with the dark
    // colours.
    ColorHelper::applyTheme(ColorHelper::buildDarkTheme());
    CustomerDialog *d = openDialog();
    ASSERT_NE(d, nullptr);
    auto *box = child<TrevkoAutoComplete>(d, "search");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->lastPhoneLink(), nullptr);
    // The condition is never true, so this just lets the event loop run for the given time, and
    // the dialog can finish laying out and painting.
    testenv::waitUntil([] { return false; }, 30);
    // The readings are taken from the host, so the panel around the form and its buttons are
    // covered too.
    DialogHost *host = DialogHost::of(d);
    ASSERT_NE(host, nullptr);
    const std::vector<textcontrast::Reading> all = textcontrast::readTexts(host);
    // Proves that the link was among the texts read. Without this, the check below would also pass
    // if the link had not been measured.
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const textcontrast::Reading &r) {
        return r.where.endsWith(QStringLiteral("lastPhone"));
    }));
    // Lists the texts whose contrast is under 4.5. On failure describe() names them in the
    // message.
    const std::vector<textcontrast::Reading> low = textcontrast::below(host, 4.5);
    EXPECT_TRUE(low.empty()) << textcontrast::describe(low).toStdString();
    shot(d, "checkout_customer_dark");
    for (DialogHost *h : DialogHost::openHosts()) h->closeWith(std::nullopt);
    // The theme outlives the dialog, so the light one is put back for the tests that follow.
    ColorHelper::applyTheme(ColorHelper::buildLightTheme());
}
