// Customers, custom fields, staff and states on a real database file.

#include "database/db_cuisine.h"
#include "database/db_cust_fields.h"
#include "database/db_customer.h"
#include "database/db_state.h"
#include "database/db_waiter.h"
#include "database/key_const.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Checks how customers, custom fields, staff and states are stored, looked up and removed, each
// through its own access class. Small builders make records with few fields set, so absent values
// get tested too. Raw SQL serves two ends: reading columns without the class's own mapping, and
// planting values that the builders or classes would not write, such as a text staff id or a NULL
// state id. The exact counts rely on a test starting with empty tables.
CustomerPojo customer(const QString &id, const QString &name, const QString &phone)
{
    CustomerPojo c;
    c.id = id;
    c.name = name;
    c.phoneNo = phone;
    return c;
}

// Dereferences the result unchecked, so the phone must belong to a stored customer.
RowMap customerRow(const QString &phone)
{
    return *sqldb::queryFirst(DBCuisine::db().database(), "SELECT * FROM tblcustomer WHERE cust_phone=?", {phone});
}

QString col(const RowMap &r, const char *k) { return rec::valueTextForm(r.get(k)); }

TEST(DBCustomer, UpsertByPhone)
{
    KeyConst::saveVal("canteen", true);
    // The phone decides: an unknown one adds a row, a known one updates the row that has it.
    DBCustomer::checkCust(customer("c1", "Asha", "9000000001"));
    DBCustomer::checkCust(customer("c2", "Ravi", "9000000002"));
    EXPECT_EQ(DBCustomer::getCustCount(), 2);

    // The same phone again, with a new id and a card: one row, name kept.
    CustomerPojo again = customer("c1-new", "Asha Renamed", "9000000001");
    // The card is spread over flat columns of the customer row: its id becomes membership_id, its
    // number card_no and its current balance balance.
    CardPojo card;
    card.id = QStringLiteral("m5");
    card.cardNumber = QStringLiteral("CARD-5");
    card.currentBalance = QStringLiteral("250");
    again.cardData = std::vector<CardPojo>{card};
    DBCustomer::checkCust(again);
    EXPECT_EQ(DBCustomer::getCustCount(), 2);
    const RowMap row = customerRow("9000000001");
    EXPECT_EQ(col(row, "cust_name"), "Asha");
    EXPECT_EQ(col(row, "cust_id"), "c1-new");
    EXPECT_EQ(col(row, "balance"), "250");
    EXPECT_EQ(col(row, "card_no"), "CARD-5");
    EXPECT_EQ(col(row, "membership_id"), "m5");

    // Without a card only the id changes.
    DBCustomer::updateCust(customer("c1-x", "ignored", "9000000001"));
    EXPECT_EQ(col(customerRow("9000000001"), "cust_id"), "c1-x");
    EXPECT_EQ(col(customerRow("9000000001"), "card_no"), "CARD-5");

    // The balance comes first, then the customer id. It has to be the current id: after the
    // updates above, "c1" and "c1-new" no longer name a row.
    DBCustomer::updateCustBal("300", "c1-x");
    EXPECT_EQ(col(customerRow("9000000001"), "balance"), "300");
    // This customer never had a card; the unset balance reads as the text "null", and the update
    // by id has not touched it.
    EXPECT_EQ(col(customerRow("9000000002"), "balance"), "null");

    const auto found = DBCustomer::searchCustomer("9000000001");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, QString("Asha"));
    ASSERT_TRUE(found[0].cardData);
    // The search rebuilds a card from the flat columns, so it shows the later balance 300 and not
    // the 250 the card was saved with.
    EXPECT_EQ(found[0].cardData->at(0).currentBalance, QString("300"));
    EXPECT_TRUE(DBCustomer::searchCustomer("900000000").empty()); // a part of it
    EXPECT_EQ(DBCustomer::searchList().size(), 2u);
    EXPECT_EQ(DBCustomer::searchList()[1].name, QString("Ravi"));

    DBCustomer::deleteAllCust();
    EXPECT_EQ(DBCustomer::getCustCount(), 0);
}

TEST(DBCustomer, ExistsByPhoneOrAlternatePhone)
{
    const int64_t id = DBCustomer::addCust(customer("c1", "Asha", "9000000001"));
    EXPECT_GT(id, 0);
    // The builder sets no alternate phone, so the column is filled directly. The missing WHERE
    // does no harm with a single customer in the table.
    sqldb::exec(DBCuisine::db().database(), "UPDATE tblcustomer SET cust_alt_phone='8000000001'");
    EXPECT_TRUE(DBCustomer::isExist("9000000001"));
    EXPECT_TRUE(DBCustomer::isExist("8000000001"));
    // Phones are compared whole; the beginning of a stored number is not a match.
    EXPECT_FALSE(DBCustomer::isExist("8000"));
}

TEST(DBCustFields, InputStateFromTheFieldType)
{
    // The variant tells three outcomes apart: one text, a list of texts, or no input state at all.
    struct Case { const char *type; std::optional<QString> def; std::variant<std::monostate, QString, QStringList> state; };
    // A checkbox default is split at commas, "Red,Blue" giving two entries. Without a default the
    // state keeps its kind: empty text for date_picker and radio_button, an empty list for
    // checkbox. A dropdown gets no state even when it has a default.
    const Case cases[] = {
        {"input", QString("abc"), QString("abc")},
        {"date_picker", std::nullopt, QString("")},
        {"radio_button", std::nullopt, QString("")},
        {"radio_button", QString("Yes"), QString("Yes")},
        {"checkbox", QString("Red,Blue"), QStringList{"Red", "Blue"}},
        {"checkbox", std::nullopt, QStringList{}},
        {"dropdown", QString("x"), std::monostate{}},
    };
    int64_t n = 0;
    for (const Case &c : cases) {
        FieldPojo f;
        // Ids rise with the cases, and the loop below relies on getList returning the fields in
        // that same order to pair list[i] with cases[i].
        f.id = ++n;
        f.fieldName = QStringLiteral("f%1").arg(n);
        f.fieldType = QString::fromLatin1(c.type);
        f.defaultValue = c.def;
        f.isRequired = 0;
        DBCustFields::addField(f);
    }
    const auto list = DBCustFields::getList();
    ASSERT_EQ(list.size(), std::size(cases));
    for (size_t i = 0; i < list.size(); ++i) { EXPECT_EQ(list[i].inputState, cases[i].state) << cases[i].type; }
    DBCustFields::deleteAll();
    EXPECT_TRUE(DBCustFields::getList().empty());
}

// A null role leaves the field unset, which is different from an empty role text.
Waiter staff(int64_t wid, const char *role, const char *kdk)
{
    Waiter w;
    w.wid = wid;
    w.wnm = QStringLiteral("user%1").arg(wid);
    if (role) w.role = QString::fromLatin1(role);
    w.kdkShow = QString::fromLatin1(kdk);
    w.empCode = QStringLiteral("E%1").arg(wid);
    return w;
}

std::vector<int64_t> wids(const std::vector<Waiter> &list)
{
    std::vector<int64_t> out;
    // A missing id shows up as -1, so the comparison fails visibly instead of the helper throwing.
    for (const Waiter &w : list) out.push_back(w.wid.value_or(-1));
    return out;
}

TEST(DBWaiter, ListsAndDeletesByRole)
{
    DBWaiter::addwaiter(staff(1, "Waiter", "no"));
    DBWaiter::addwaiter(staff(2, "Salesman", "no"));
    DBWaiter::addwaiter(staff(3, "Service Provider", "no"));
    DBWaiter::addwaiter(staff(4, "Cashier", "yes"));
    DBWaiter::addwaiter(staff(5, "Cashier", "no"));
    DBWaiter::addwaiter(staff(6, nullptr, "no")); // no role
    DBWaiter::addwaiter(staff(7, "Salesman", "yes"));
    EXPECT_EQ(DBWaiter::getCounts(), 7);

    // Salesmen, the service provider and the user without a role are left out, and the rest must
    // match the kdk_show value. That leaves 1 and 5 for "no" and 4 for "yes"; 7 also has "yes" but
    // is a salesman.
    EXPECT_EQ(wids(DBWaiter::getWaiterList("no")), (std::vector<int64_t>{1, 5}));
    EXPECT_EQ(wids(DBWaiter::getWaiterList("yes")), (std::vector<int64_t>{4}));
    // The salesman list ignores kdk_show: 2 has "no" and 7 has "yes".
    EXPECT_EQ(wids(DBWaiter::getSalesmanList()), (std::vector<int64_t>{2, 7}));
    const Waiter first = DBWaiter::getWaiterList("no").front();
    EXPECT_EQ(first.wnm, QString("user1"));
    EXPECT_EQ(first.empCode, QString("E1"));
    EXPECT_FALSE(first.cardNo); // NULL column

    DBWaiter::deleteAll(); // everyone but the salesmen, the role-less user too
    EXPECT_EQ(DBWaiter::getCounts(), 2);
    EXPECT_EQ(wids(DBWaiter::getSalesmanList()), (std::vector<int64_t>{2, 7}));
    DBWaiter::addwaiter(staff(8, "Waiter", "no"));
    // Removes 2 and 7, the rows deleteAll had kept, and leaves the new waiter 8.
    DBWaiter::deleteSalesman();
    EXPECT_EQ(DBWaiter::getCounts(), 1);
    EXPECT_EQ(wids(DBWaiter::getWaiterList("no")), (std::vector<int64_t>{8}));
}

TEST(DBWaiter, AStaffIdThatIsNotANumberFailsTheList)
{
    // Written with SQL because the staff record holds its id as a number. Role and kdk_show are
    // chosen to pass the list's filter, so the row is really read; one such row makes the whole
    // call throw.
    sqldb::exec(DBCuisine::db().database(), "INSERT INTO tblwaiter(wid,wnm,role,kdk_show) VALUES ('x1','a','Waiter','no')");
    EXPECT_ANY_THROW(DBWaiter::getWaiterList("no"));
}

TEST(DBState, LookUpsByNameAndId)
{
    DBState::addState(CountryPojo{"29", "Karnataka"});
    DBState::addState(CountryPojo{"27", "Maharashtra"});
    const auto all = DBState::getState();
    ASSERT_EQ(all.size(), 2u);
    // The states do not come back sorted by id: 27 follows 29, as they were added.
    EXPECT_EQ(all[1], (CountryPojo{"27", "Maharashtra"}));

    // Names match regardless of case. An unknown name or id gives empty text, not an error.
    EXPECT_EQ(DBState::getStateId("KARNATAKA"), "29");
    EXPECT_EQ(DBState::getStateId("maharashtra"), "27");
    EXPECT_EQ(DBState::getStateId("Goa"), "");
    EXPECT_EQ(DBState::getStateName("27"), "Maharashtra");
    EXPECT_EQ(DBState::getStateName("1"), "");

    // A name that is found but has no id throws, unlike an unknown name, which gives "". The
    // lookup uses "goa" and still reaches "Goa".
    sqldb::exec(DBCuisine::db().database(), "INSERT INTO tblstate(state_id,state_name) VALUES (NULL,'Goa')");
    EXPECT_ANY_THROW(DBState::getStateId("goa"));
    DBState::deleteAll();
    EXPECT_TRUE(DBState::getState().empty());
}

} // namespace

// The member list keeps the device's cashiers (role "2") in step with the
// server; waiters, salesmen and drivers stored beside them stay.
TEST(DBWaiter, ReplacingOneRoleKeepsTheOthers)
{
    DBWaiter::addwaiter(staff(1, "Waiter", "no"));
    DBWaiter::addwaiter(staff(2, "Salesman", "no"));
    DBWaiter::addwaiter(staff(3, "2", "no"));
    DBWaiter::addwaiter(staff(4, "2", "no"));
    DBWaiter::addwaiter(staff(5, nullptr, "no"));
    // Rows 3 and 4 go because their role is "2", and 9 and 11 come in. The driver 10 is in the new
    // list but is skipped, since its role is not the one being replaced.
    DBWaiter::replaceRole("2", {staff(9, "2", "no"), staff(10, "Driver", "no"), staff(11, "2", "yes")});
    auto all = [] {
        QStringList out;
        // The cast sorts by number; as text, "11" would come before "2".
        for (const RowMap &r :
             sqldb::query(DBCuisine::db().database(), "SELECT wid FROM tblwaiter ORDER BY CAST(wid AS INTEGER)"))
            out << rec::valueTextForm(r.get("wid"));
        return out;
    };
    EXPECT_EQ(all(), (QStringList{"1", "2", "5", "9", "11"}));
    // An empty list takes the cashiers away and nothing else.
    DBWaiter::replaceRole("2", {});
    EXPECT_EQ(all(), (QStringList{"1", "2", "5"}));
}
