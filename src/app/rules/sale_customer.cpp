/*
 * Keeps a sale's customer consistent with what the cart and payment draw on. nameSaleCustomer
 * changes the shared sale customer and drops package lines from the shared cart unless the person
 * stays the same. ownerRefusal changes nothing: it compares a named customer with the owners of
 * packages, card, wallet and loyalty, and returns a message for the first conflict. Both rest on
 * samePerson, which compares cleaned ids and phones.
 */
#include "rules/sale_customer.h"

#include "helper/app_const.h"
#include "helper/offer_helper.h"
#include "provider/place_order_link.h"

namespace salecustomer {

namespace {

// Blank text and the word "null" in any case count as unknown, so two customers who both hold
// "null" as id are not taken for one person.
QString known(const OptText &t)
{
    const QString v = t.value_or(QString()).trimmed();
    return v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0 ? QString() : v;
}

bool isPackageLine(const DishOrderPojo &l) { return l.packageId && !l.packageId->isEmpty(); }

QString nameOf(const CustomerPojo &c)
{
    const QString n = known(c.name);
    return n.isEmpty() ? known(c.phoneNo) : n;
}

} // namespace

bool samePerson(const CustomerPojo &a, const CustomerPojo &b)
{
    const QString idA = known(a.id), idB = known(b.id);
    // Two known ids settle the matter, even when the phones agree. The phone decides only when at
    // least one id is unknown, and with nothing comparable the answer is no.
    if (!idA.isEmpty() && !idB.isEmpty()) return idA == idB;
    const QString phoneA = known(a.phoneNo), phoneB = known(b.phoneNo);
    if (!phoneA.isEmpty() && !phoneB.isEmpty()) return phoneA == phoneB;
    return false;
}

bool cartHoldsPackageLines()
{
    for (const DishOrderPojo &l : AppConst::dishorederlist)
        if (isPackageLine(l)) return true;
    return false;
}

int nameSaleCustomer(std::optional<CustomerPojo> next)
{
    // A copy is needed, as the next line overwrites the global.
    const std::optional<CustomerPojo> before = PlaceOrderGlobals::saleCustomer;
    PlaceOrderGlobals::saleCustomer = std::move(next);
    const std::optional<CustomerPojo> &now = PlaceOrderGlobals::saleCustomer;
    // Naming a customer where none was set, or clearing one, does not count as the same person, so
    // package lines go then too.
    if (before && now && samePerson(*before, *now)) return 0;
    int removed = 0;
    // Walking backwards keeps the indexes still to visit valid after a removal: with three lines
    // it visits 2, 1, 0.
    for (size_t i = AppConst::dishorederlist.size(); i-- > 0;) {
        if (!isPackageLine(AppConst::dishorederlist[i])) continue;
        OfferHelper::removeCartLine(i);
        ++removed;
    }
    return removed;
}

QString packageLinesRemovedMsg(int count)
{
    return QStringLiteral("%1 package line(s) of the previous customer removed").arg(count);
}

QString ownerRefusal(const CustomerPojo &named, const Owners &owners)
{
    struct Use {
        const std::optional<CustomerPojo> *owner;
        const char *what;
        bool forNamedOnly; // a sale that names no one may carry it
        bool byPhone;      // the owner's id is another system's
    };
    // The order matters: when several owners conflict, only the first in this list is reported.
    const Use uses[] = {{&owners.packages, "package lines", false, false},
                        {&owners.card, "membership card", true, false},
                        {&owners.wallet, "wallet", false, false},
                        {&owners.loyalty, "loyalty redemption", false, true}};
    const bool namesSomeone = !known(named.id).isEmpty() || !known(named.phoneNo).isEmpty();
    for (const auto &[owner, what, forNamedOnly, byPhone] : uses) {
        if (!*owner) continue;
        const QString ownerPhone = known((*owner)->phoneNo), namedPhone = known(named.phoneNo);
        // For loyalty, two known phones decide even if the ids differ; when either is missing,
        // samePerson takes over.
        const bool same = byPhone && !ownerPhone.isEmpty() && !namedPhone.isEmpty() ? ownerPhone == namedPhone
                                                                                     : samePerson(named, **owner);
        if (same) continue;
        // With no customer named, another person's card passes, but packages, wallet or loyalty
        // still lead to a refusal.
        if (forNamedOnly && !namesSomeone) continue;
        // An owner known by nothing that tells people apart cannot be checked.
        if (known((*owner)->id).isEmpty() && known((*owner)->phoneNo).isEmpty()) continue;
        const QString who = nameOf(**owner);
        // Both values go into one arg call, so a name that itself contains "%2" is not filled in
        // again.
        return QStringLiteral("This sale uses %1's %2: choose %1 as the customer.").arg(who, QString::fromLatin1(what));
    }
    return {};
}

} // namespace salecustomer
