#pragma once
// Whose a sale's package lines, membership card and wallet are. They belong
// to the customer the sale names: the billing screen takes package lines out
// when another customer is named, and the payment dialog settles a sale only
// for the customer who owns what it uses.

#include "model/customer_records.h"

#include <QString>

#include <optional>

namespace salecustomer {

// The same person: the same id when both have one, else the same phone
// number when both have one. Records with neither never match.
bool samePerson(const CustomerPojo &a, const CustomerPojo &b);

// The cart holds lines that use up a customer's service package.
bool cartHoldsPackageLines();

// Names `next` (nothing: a guest) as the sale's customer. Package lines are
// the named customer's: naming anyone else takes them out of the cart. Gives
// the number of lines taken out (the caller reprices and says so).
int nameSaleCustomer(std::optional<CustomerPojo> next);
QString packageLinesRemovedMsg(int count);

// What a sale uses that is someone's own.
struct Owners {
    std::optional<CustomerPojo> card;     // the membership card's holder
    std::optional<CustomerPojo> wallet;   // whose wallet pays
    std::optional<CustomerPojo> packages; // whose package lines the cart holds
    std::optional<CustomerPojo> loyalty;  // whose points or coupon the sale redeems
};
// The refusal when `named` is not the owner of each of them, or "". A sale
// that names no one (a walk-in) may still carry a membership card. A
// loyalty member is known by the programme's phone number first: its ids
// are the programme's, not the outlet's.
QString ownerRefusal(const CustomerPojo &named, const Owners &owners);

} // namespace salecustomer
