#pragma once
// What the customer forms (add, checkout, edit, the loyalty and card forms)
// share, without widgets: the custom-field values at save and from a found
// customer, where a search text lands, the fields the checkout step
// requires, the customer the add form sends, the readings of the add and
// card-check replies, and the local keeping of found customers.

#include "model/customer_records.h"
#include "model/record_rules.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace customerForm {

// --- custom fields -------------------------------------------------------------

struct Collected {
    // The definitions with a value, in list order; none when no field has one.
    std::optional<std::vector<FieldPojo>> fields;
    // Names of required option fields that have no choice.
    QStringList missing;
};
// Sets each definition's value from its input and gathers the fields to send.
// A definition of a type without an input is skipped.
Collected collect(std::vector<FieldPojo> &defs);
// "Please enter/choose value for Colour,Size".
QString missingMessage(const QStringList &names);
// Puts a customer's stored values into the inputs of the definitions with
// the same id: a text as the text or the chosen option, a ticked list split
// at "," onto the definition's own options (each ticked once, unknown parts
// dropped). Every input is emptied first, so an input the customer has no
// value for shows none; empty values and unknown ids fill nothing.
void fill(std::vector<FieldPojo> &defs, const std::optional<std::vector<FieldPojo>> &stored);
// The wire text of the collected fields ("customer_custom_fields").
inline QString toWire(const std::vector<FieldPojo> &fields) { return customFieldsWire(fields); }

// --- search ----------------------------------------------------------------------

// A search text with a digit goes into the phone field, any other into the name.
bool hasDigit(const QString &text);

// --- checkout customer step --------------------------------------------------------

struct CheckoutContext {
    bool deliveryOrder = false;   // the billing screen takes a delivery order
    bool partPaid = false;
    bool packInCart = false;
    bool travellon = false;       // the outlet's travel rule
    bool addCustPh = false;       // setting "add_custph"
    bool customFieldsInUse = false; // customFieldsInUse of the definitions
    bool homeDelivery = false;    // the delivery type is the translated "delivery"
    QString payModeName;          // the chosen mode's type name
};
struct CheckoutNeeds {
    bool name = false;
    bool phone = false;
    bool address = false;
    bool note = false;
};
CheckoutNeeds checkoutNeeds(const CheckoutContext &c);
// Custom fields go with a customer: the phone is needed once one of them is
// required or holds a value. Defined and left empty, they let a walk-in
// customer go without one.
bool customFieldsInUse(const std::vector<FieldPojo> &defs);
// FOC, RNPL and Paytm manual (any case) need a note.
bool noteRequiredFor(const QString &payModeName);

// --- add customer ----------------------------------------------------------------

struct NewCustomer {
    QString name, phone, email, address;
    std::optional<QDate> birthDate;
};
// The customer the add form sends: the texts as typed, the birth date as
// "yyyy-MM-dd", and a typed address also as one "Other" address at 0.0/0.0.
CustomerPojo newCustomer(const NewCustomer &in);

struct AddReply {
    bool added = false;                   // "success" 1
    std::optional<CustomerPojo> customer; // the added customer (only when added)
    QString message;                      // the server's "message", or ""
};
// Only "success" 1 adds: a refusal that still carries "customer_details" is
// a refusal. The reply's "customer_custom_fields", when not null, replace
// the customer's own.
AddReply readAddReply(const Json &reply);
// A customer the server already holds (a search element), read; nothing when
// it cannot be read.
std::optional<CustomerPojo> heldCustomer(const Json &record);

// --- card membership check ---------------------------------------------------------

struct CardReply {
    std::optional<CustomerPojo> holder; // a found card's holder
    std::optional<QString> refusal;     // "success" 0: the server's message
    bool invalidCard = false;           // "success" 1 without "customer_details"
};
// A found holder carries the card number sent as `cardno`, unless the reply
// says "membership_card_discount" "false".
CardReply readCardReply(const Json &reply, const QString &cardNumber);

// --- replies ---------------------------------------------------------------------

// True when the reply's "success" is the number or text n.
bool successIs(const Json &reply, int n);

// --- local customers -------------------------------------------------------------

// Keeps a found customer in the local table when it has a phone number that
// no row holds as phone or alternate phone. Reports nothing either way.
void storeCust(const CustomerPojo &customer);

} // namespace customerForm
