// The pick list, the billing screen's customer search (with its offer to add
// a customer) and the address list.

#include "customers_fixture.h"

#include "database/db_customer.h"
#include "flows/billing_dialogs.h"
#include "ui/alertDialog/add_cust_alert.h"
#include "ui/common/trevko_radio.h"
#include "ui/customer/add_customer_dialog.h"
#include "ui/customer/address_list_dialog.h"
#include "ui/customer/customer_list_dialog.h"
#include "ui/customer/customer_rows.h"
#include "ui/customer/search_cust_dialog.h"

#include <QToolButton>

namespace {

// A null email leaves the field unset, while "" or "null" is stored as text, so the tests can tell
// the three apart.
CustomerPojo person(const char *name, const char *phone, const char *email = nullptr)
{
    CustomerPojo c;
    c.name = QString::fromUtf8(name);
    c.phoneNo = QString::fromUtf8(phone);
    if (email) c.email = QString::fromUtf8(email);
    return c;
}

// One hit in the shape the customer search replies with. The email is the same for all hits, so
// tests tell them apart by id, name or phone.
Json customerJson(const char *id, const char *name, const char *phone)
{
    return Json{{"id", id}, {"name", name}, {"phone_no", phone}, {"email", "x@example.in"}};
}

// Null leaves homeNo or landmark unset, and "" sets it to an empty text. Both have to vanish from
// the joined address.
AddressPojo address(const char *homeNo, const char *landmark, const char *line)
{
    AddressPojo a;
    if (homeNo) a.homeNo = QString::fromUtf8(homeNo);
    if (landmark) a.landmark = QString::fromUtf8(landmark);
    a.address = QString::fromUtf8(line);
    return a;
}

using Pick = CustomersTest;

} // namespace

TEST_F(Pick, RowsShowNamePhoneAndRealEmailOnly)
{
    struct Case {
        CustomerPojo c;
        QString title;
        // nullopt means the row has no such line at all, which is not equal to a line with empty
        // text.
        std::optional<QString> phone, email;
    };
    // An email holding the word "null" counts as none, and so does an empty phone or email. An
    // empty name and an unset one both fall back to the translated "customer_details" title.
    const std::vector<Case> cases{
        {person("Ravi", "9000000010", "ravi@example.in"), "Ravi", QString("9000000010"), QString("ravi@example.in")},
        {person("Ravi", "9000000010", "null"), "Ravi", QString("9000000010"), std::nullopt},
        {person("Ravi", "", ""), "Ravi", std::nullopt, std::nullopt},
        {person("", "98"), tr("customer_details"), QString("98"), std::nullopt},
        {CustomerPojo{}, tr("customer_details"), std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        const CustomerRows::Lines l = CustomerRows::linesOf(c.c);
        EXPECT_EQ(l.title, c.title);
        EXPECT_EQ(l.phone, c.phone);
        EXPECT_EQ(l.email, c.email);
    }
}

// open() leaves even a single customer to be tapped, unlike pickOne(), which takes it without
// asking.
TEST_F(Pick, ListWaitsForATapEvenWithOneCustomerAndGivesItBack)
{
    for (size_t count : {size_t(1), size_t(3)}) {
        SCOPED_TRACE(count);
        std::vector<CustomerPojo> list{person("Ravi", "9000000010"), person("Priya", "9000000011", "p@example.in"),
                                       person("", "9000000012")};
        // Cuts the list to its first entries: with 1 only Ravi is left, with 3 all stay.
        // list.back() is therefore the customer of the tapped row in both rounds.
        list.resize(count);
        auto r = start(CustomerListDialog::open(&window, list));
        CustomerListDialog *d = waitFor<CustomerListDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->rowsUI()->customers().size(), count);
        // Nothing has been tapped yet, so a finished task here would mean the dialog chose by
        // itself.
        EXPECT_FALSE(r->done);
        if (count == 3) shot(d, "customer_list_dialog");
        // A real tap on the last row.
        CustomerRows *rows = d->rowsUI();
        const QModelIndex last = rows->model()->index(int(count) - 1, 0);
        // visualRect() is in viewport coordinates, so the click has to go to the viewport and not
        // to the list widget around it.
        QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(last).center());
        ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
        // There are two layers: the outer optional is filled when the task ends, the inner one is
        // the dialog's answer and is empty if no customer was picked.
        ASSERT_TRUE(r->value && *r->value);
        // Compared by phone because the last of the three customers has an empty name.
        EXPECT_EQ((*r->value)->phoneNo, list.back().phoneNo);
    }
    // Closed with its close icon: nothing.
    auto r = start(CustomerListDialog::open(&window, {person("A", "1"), person("B", "2")}));
    CustomerListDialog *d = waitFor<CustomerListDialog>();
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(child(d, "titleClose"), Qt::LeftButton);
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
    EXPECT_FALSE(r->value && *r->value);
}

// No hit gives nothing, one hit is returned without a dialog, and only two hits bring up the list.
TEST_F(Pick, PickOneTakesASingleHitAtOnce)
{
    auto none = start(CustomerListDialog::pickOne(&window, {}));
    ASSERT_TRUE(testenv::waitUntil([&] { return none->done; }));
    EXPECT_FALSE(*none->value);
    auto one = start(CustomerListDialog::pickOne(&window, {person("Ravi", "1")}));
    ASSERT_TRUE(testenv::waitUntil([&] { return one->done; }));
    EXPECT_EQ((*one->value)->name, "Ravi");
    // Has to be checked before the third pick, which does open the list.
    EXPECT_FALSE(DialogScript::opened().contains("CustomerListDialog"));
    // The answer is queued before the call, because with two customers the pick asks for the list
    // dialog and takes this as its result.
    DialogScript::push("CustomerListDialog", QVariant::fromValue(person("Priya", "2")));
    auto two = start(CustomerListDialog::pickOne(&window, {person("Ravi", "1"), person("Priya", "2")}));
    ASSERT_TRUE(testenv::waitUntil([&] { return two->done; }));
    EXPECT_EQ((*two->value)->name, "Priya");
}

TEST_F(Pick, SearchStartsWithLocalCustomersAndReplacesThemWithTheServersHits)
{
    // Stored before the dialog opens, since its first rows are expected to be there without any
    // search.
    DBCustomer::addCust(person("Local One", "9000000001"));
    DBCustomer::addCust(person("Local Two", "9000000002"));
    server.setReply("search_customer", Reply::json(Json::array({customerJson("7", "Ravi Kumar", "9000000010"),
                                                                customerJson("8", "Ravi Shankar", "9000000020")})));
    // Opened by name, so the result is a generic DialogResult and the customer has to be unpacked
    // from a QVariant at the end.
    auto r = start(billingdlg::open(&window, QStringLiteral("SearchCustDialog")));
    SearchCustDialog *d = waitFor<SearchCustDialog>();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->rows()->customers().size(), 2u);
    EXPECT_EQ(d->rows()->linesAt(0).title, "Local One");
    EXPECT_EQ(d->rows()->linesAt(0).email, std::nullopt);
    shot(d, "search_cust_local");
    // Enter in the empty box asks nothing.
    QTest::keyClick(d->searchBox()->lineEdit(), Qt::Key_Return);
    // The condition never holds, which makes this a 50 ms pause with events running. A request
    // wrongly sent by Enter gets time to reach the server before the check.
    testenv::waitUntil([] { return false; }, 50);
    EXPECT_TRUE(server.requestsTo("search_customer").empty());
    typeSearch(d, "search", "Ravi");
    // Runs the search directly and waits for its end, so the request and the new rows can be
    // checked without polling.
    testenv::run(d->searchCust());
    const auto reqs = server.requestsTo("search_customer");
    // Exactly one also shows that typing alone sends nothing.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs.front().formKeys(), (std::vector<QString>{"restaurant_id", "search"}));
    EXPECT_EQ(reqs.front().field("search"), "Ravi");
    // The count is 2 before and after the search, so it proves little alone. The title of row 1,
    // changed from "Local Two" to "Ravi Shankar", shows the replacement.
    ASSERT_EQ(d->rows()->customers().size(), 2u);
    EXPECT_EQ(d->rows()->linesAt(1).title, "Ravi Shankar");
    shot(d, "search_cust_found");
    d->rows()->tapRow(1);
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
    // The type is checked first because value<CustomerPojo>() on a QVariant of an unrelated type
    // would quietly give a default customer.
    ASSERT_TRUE(r->value && *r->value && (*r->value)->metaType() == QMetaType::fromType<CustomerPojo>());
    EXPECT_EQ((*r->value)->value<CustomerPojo>().id, "8");
}

TEST_F(Pick, SearchThatFindsNobodyOffersToAddACustomer)
{
    server.setReply("search_customer", Reply::json(Json::array()));
    server.setReply("add_customer",
                    Reply::raw(R"({"success":1,"customer_details":{"id":"40","name":"Kavya","phone_no":"9123456780"}})"));
    struct Case {
        const char *what;
        // nullopt stands for a question closed without an answer, which is not the same as
        // QVariant(false), a plain no.
        DialogResult question; // the answer to "empty_cust_list"
        bool addDialog;        // the add dialog opens (and is filled and saved)
        bool closes;
        const char *result;    // the customer's id, or nullptr
    };
    // Only a clear no closes the search without a customer. A dismissed question keeps it open,
    // and a yes closes it once the add dialog has delivered customer 40.
    const Case cases[] = {
        {"no: closes without a customer", QVariant(false), false, true, nullptr},
        {"question dismissed: stays, with an empty list", std::nullopt, false, false, nullptr},
        {"yes: the added customer comes back", QVariant(true), true, true, "40"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto r = start(SearchCustDialog::open(&window));
        SearchCustDialog *d = waitFor<SearchCustDialog>();
        ASSERT_NE(d, nullptr);
        typeSearch(d, "search", "9123456780");
        DialogScript::push("AddCustAlert", c.question);
        // Started without waiting for its end: after a yes the search is still under way while the
        // add dialog is open, and the test has to fill in that dialog meanwhile.
        auto s = startVoid(d->searchCust());
        if (c.addDialog) {
            AddCustomerDialog *add = waitFor<AddCustomerDialog>();
            ASSERT_NE(add, nullptr);
            // The searched text is carried over into the phone field, so only the name is left to
            // type.
            EXPECT_EQ(fieldText(add, "phone"), "9123456780");
            type(add, "name", "Kavya");
            testenv::run(add->save());
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return s->done; }));
        EXPECT_TRUE(d->rows()->customers().empty());
        // The wait is expected to return whether the condition came true. A closing dialog gets up
        // to 3000 ms, while one that must stay open is watched for 100 ms.
        ASSERT_EQ(testenv::waitUntil([&] { return r->done; }, c.closes ? 3000 : 100), c.closes);
        if (c.result) {
            ASSERT_TRUE(r->value && *r->value);
            EXPECT_EQ((*r->value)->id, c.result);
        } else if (c.closes) {
            EXPECT_FALSE(*r->value);
        } else {
            // The dialog that stayed open is closed before the next round, where waitFor() could
            // otherwise find it instead of the new one.
            QTest::mouseClick(child(d, "titleClose"), Qt::LeftButton);
            ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
        }
    }
}

TEST_F(Pick, AddDialogClosedWithoutACustomerLeavesTheSearchOpen)
{
    server.setReply("search_customer", Reply::json(Json::array()));
    auto r = start(SearchCustDialog::open(&window));
    SearchCustDialog *d = waitFor<SearchCustDialog>();
    ASSERT_NE(d, nullptr);
    // No customer kept on this device: only the search box.
    EXPECT_FALSE(d->rows()->isVisibleTo(d));
    // isVisibleTo(d) asks whether the widget would show with the dialog, whatever the state of the
    // windows above it.
    EXPECT_TRUE(d->searchBox()->isVisibleTo(d));
    typeSearch(d, "search", "Nobody");
    // Two answers are queued: yes to the question, then an add dialog that ends without a
    // customer. As the second is scripted, opened() is what proves it was asked for.
    DialogScript::push("AddCustAlert", QVariant(true));
    DialogScript::push("AddCustomerDialog", std::nullopt);
    testenv::run(d->searchCust());
    EXPECT_TRUE(DialogScript::opened().contains("AddCustomerDialog"));
    // run() has seen the search through to its end, so a task still pending here means the dialog
    // really stayed open.
    EXPECT_FALSE(r->done);
    EXPECT_TRUE(isOpen<SearchCustDialog>());
}

// After the error toast a failed request takes the same path as an empty reply: the offer to add a
// customer, and a no closes the dialog.
TEST_F(Pick, FailedSearchCountsAsNobody)
{
    server.setReply("search_customer", Reply::html(500));
    auto r = start(SearchCustDialog::open(&window));
    SearchCustDialog *d = waitFor<SearchCustDialog>();
    ASSERT_NE(d, nullptr);
    typeSearch(d, "search", "98");
    DialogScript::push("AddCustAlert", QVariant(false));
    testenv::run(d->searchCust());
    EXPECT_EQ(feedback.toasts(), std::vector<QString>{tr("api_catch_error_msg")});
    EXPECT_TRUE(DialogScript::opened().contains("AddCustAlert"));
    ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
}

TEST_F(Pick, AddressLinesAndTheChoiceOnDone)
{
    // The parts are joined in the order home number, landmark, address. A part that is unset or
    // empty takes its comma with it.
    EXPECT_EQ(address("12", nullptr, "Main Street").addressText(), "12, Main Street");
    EXPECT_EQ(address("12", "Near Park", "Main Street").addressText(), "12, Near Park, Main Street");
    EXPECT_EQ(address("", "", "Main Street").addressText(), "Main Street");
    struct Case {
        std::vector<AddressPojo> list;
        // Also the number in the radio's object name: 1 stands for "address1", the second address.
        int tap;        // -1: none
        bool closeStrip;
        std::optional<QString> result;
    };
    // Done returns the text of the chosen address, or nothing if none was chosen or the list is
    // empty. The close button drops the choice even after a tap.
    const std::vector<Case> cases{
        {{address("12", nullptr, "Main Street"), address("4", "Near Park", "Hill Road")}, 1, false,
         QString("4, Near Park, Hill Road")},
        {{address("12", nullptr, "Main Street")}, -1, false, std::nullopt},
        {{address("12", nullptr, "Main Street")}, 0, true, std::nullopt},
        {{}, -1, false, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.size());
        auto r = start(AddressListDialog::open(&window, c.list));
        AddressListDialog *d = waitFor<AddressListDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->findChildren<TrevkoRadio *>().size(), c.list.size());
        if (c.tap >= 0) {
            // The byte array behind constData() is a temporary that lives until the end of this
            // statement. Keeping the pointer in a variable would leave it dangling.
            QTest::mouseClick(child(d, QStringLiteral("address%1").arg(c.tap).toLatin1().constData()), Qt::LeftButton);
            ASSERT_TRUE(testenv::waitUntil([&] { return d->selected() == c.tap; }));
            // The radio is looked up again on each poll, so no pointer to it is held while the
            // dialog redraws the selection.
            ASSERT_TRUE(testenv::waitUntil([&] {
                auto *radio = child<TrevkoRadio>(d, QStringLiteral("address%1").arg(c.tap).toLatin1().constData());
                return radio && radio->isVisible() && radio->isSelected();
            }));
            if (c.list.size() == 2) shot(d, "address_list_dialog");
        }
        if (c.closeStrip) {
            auto *strip = child<QToolButton>(d, "trevkoCloseBtn1");
            ASSERT_NE(strip, nullptr);
            strip->click();
        } else {
            child<QToolButton>(d, "done")->click();
        }
        ASSERT_TRUE(testenv::waitUntil([&] { return r->done; }));
        EXPECT_EQ(*r->value, c.result);
    }
}
