/*
 * Turns the till's JSON messages into the figures and texts that the customer display draws.
 * takeMessage checks a message completely before it assigns members, then for a cart or discount
 * message calls recalculate, which derives the counts, discount and total from the stored lines.
 * Amounts are kept as received or as doubles and take the outlet's form when amount is called, so
 * readArguments must run before they are shown for its settings to apply.
 */
#include "screens/customer_display/customer_display_model.h"
#include "model/bounded_json.h"

#include "rules/entry_rules.h"

#include "rules/print_format.h"

#include <QUrl>

#include <cmath>

namespace {

QString argText(const Json &args, const char *key)
{
    if (!args.is_object()) return {};
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? qs(it->get<std::string>()) : QString();
}

std::optional<double> number(const OptText &text)
{
    if (!text) return std::nullopt;
    bool ok = false;
    const double v = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// On false, out may already hold the lines before the faulty one, so callers pass a local vector
// and discard it.
bool readLines(const Json &msg, const char *key, std::vector<DishOrderPojo> &out)
{
    auto it = msg.find(key);
    if (it == msg.end() || !it->is_array()) return false;
    for (const Json &e : *it) {
        if (!e.is_object()) return false;
        out.push_back(DishOrderPojo::fromJson(e));
    }
    return true;
}

bool hasArray(const Json &msg, const char *key)
{
    auto it = msg.find(key);
    return it != msg.end() && it->is_array();
}

std::optional<QString> textMember(const Json &msg, const char *key)
{
    auto it = msg.find(key);
    if (it == msg.end() || !it->is_string()) return std::nullopt;
    return qs(it->get<std::string>());
}

// Escaping "&" and "=" keeps a value such as a brand name from starting a new parameter in the
// link.
QString queryValue(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v, "@")); }

} // namespace

void CustomerDisplayModel::readArguments(const Json &args)
{
    restId = argText(args, "args2");
    restUniqueId = argText(args, "args3");
    brandName = argText(args, "args4");
    brandId = argText(args, "args5");
    bool ok = false;
    const int d = argText(args, "decimals").toInt(&ok);
    // Values outside 0 to 6 and texts that are no number fall back to 2, so "3" gives 3 while "7"
    // and "abc" both give 2.
    decimals = ok && d >= 0 && d <= 6 ? d : 2;
    wholeNumbers = argText(args, "no_decimal") == QLatin1String("true");
}

QString CustomerDisplayModel::amount(const QString &text) const
{
    return PrintFormat::amountText(text.trimmed(), decimals, wholeNumbers);
}

// Six decimals match the largest setting that readArguments accepts, so the later formatting loses
// no digit it could show.
QString CustomerDisplayModel::amount(double v) const { return amount(QString::number(v, 'f', 6)); }

CustomerDisplayModel::Taken CustomerDisplayModel::takeMessage(const QString &text)
{
    const Json msg = rec::parseBoundedOrDiscarded(text.toStdString());
    if (!msg.is_object()) return Taken::Ignored;
    const std::optional<QString> method = textMember(msg, "method");
    if (!method) return Taken::Ignored;

    // Taken before recalculate overwrites the count, to tell the caller whether the list has
    // grown.
    const int before = displayLineCount;
    try {
        if (*method == QLatin1String("broadcast") || *method == QLatin1String("discount_dialog")) {
            std::optional<double> discount, payable;
            auto it = msg.find("discount");
            const bool hasDiscount = it != msg.end() && it->is_number() && std::isfinite(it->get<double>());
            if (*method == QLatin1String("discount_dialog") && !hasDiscount) return Taken::Ignored;
            auto pay = msg.find("payable");
            const bool hasPayable = pay != msg.end() && pay->is_number() && std::isfinite(pay->get<double>());
            // The till's cart message carries what it charges (both or none);
            // the dialog's carries its discount, and its total when it has one.
            if (*method == QLatin1String("discount_dialog") || (hasDiscount && hasPayable)) {
                if (hasDiscount) discount = it->get<double>();
                if (hasPayable) payable = pay->get<double>();
            }
            std::vector<DishOrderPojo> cart, offers;
            // The last two lists must be present as arrays, but their content is not read.
            if (!readLines(msg, "dishOrderList", cart) || !readLines(msg, "offerItemList", offers)
                || !hasArray(msg, "discItemList") || !hasArray(msg, "membershipOfferList"))
                return Taken::Ignored;
            // Members change from here on, after every check has passed; an ignored message
            // therefore leaves the earlier picture whole.
            currentMethod = *method;
            cartLines = std::move(cart);
            offerLines = std::move(offers);
            recalculate(discount, payable);
            return displayLineCount > before ? Taken::TakenAndGrew : Taken::Taken;
        }
        if (*method == QLatin1String("payment_dialog")) {
            const std::optional<QString> upi = textMember(msg, "upiId");
            const std::optional<QString> total = textMember(msg, "grand_total");
            // Of these three texts, "upiPM" is required but not kept; the same holds for the
            // "payment" object below.
            if (!upi || !total || !textMember(msg, "upiPM")) return Taken::Ignored;
            auto pay = msg.find("payment");
            if (pay == msg.end() || !pay->is_object()) return Taken::Ignored;
            currentMethod = *method;
            payeeUpiId = *upi;
            grandTotalText = *total;
            scanToPayText = scanToPay(payeeUpiId, brandName, grandTotalText);
            return Taken::Taken;
        }
        if (*method == QLatin1String("broadcast_order_complete")) {
            const std::optional<QString> total = textMember(msg, "grand_total");
            if (!total) return Taken::Ignored;
            currentMethod = *method;
            grandTotalText = *total;
            return Taken::Taken;
        }
    } catch (const RecordTypeError &) {
        // A line with a member of the wrong type ends here while the lines are still in local
        // vectors, so the stored cart is unchanged.
        return Taken::Ignored;
    }
    // A method not handled above is still stored; the screen then draws a blank view for it.
    currentMethod = *method;
    return Taken::Taken;
}

bool CustomerDisplayModel::membershipOffer(const DishOrderPojo &line)
{
    if (!line.offer) return false;
    const Json offer = rec::parseBoundedOrDiscarded(line.offer->toStdString());
    if (!offer.is_object()) return false;
    auto it = offer.find("type");
    return it != offer.end() && it->is_string() && it->get<std::string>() == "membership_card_wise";
}

// For one cart line of quantity "2", price "50" and discount "10", and no message figures, the
// line value is 100, the discount 10 if the cap leaves it whole, and the total 90. If the message
// gives discount 10 and payable 94.5, those two are shown and the line discount is not added
// again.
void CustomerDisplayModel::recalculate(std::optional<double> messageDiscount, std::optional<double> payable)
{
    displayLineCount = 0;
    displayQty = 0;
    displayTotal = 0;
    billDiscount = messageDiscount.value_or(0.0);
    if (!cartLines.empty()) {
        // Pointers avoid copying the records; they stay valid because neither vector changes
        // during this call.
        std::vector<const DishOrderPojo *> priced;
        for (const DishOrderPojo &l : cartLines) priced.push_back(&l);
        for (const DishOrderPojo &l : offerLines) priced.push_back(&l);
        displayLineCount = int(priced.size());
        for (const DishOrderPojo *l : priced) {
            // The fraction is dropped before the price is applied: "2.7" counts as 2 in both
            // quantity and value, and a text that is no number counts as 0.
            const int64_t q = int64_t(std::trunc(number(l->qty).value_or(0.0)));
            displayQty += int(q);
            const double lineValue = double(q) * number(l->price).value_or(0.0);
            displayTotal += lineValue;
            // A discount message's total already holds the line discounts.
            if (messageDiscount || membershipOffer(*l)) continue;
            const std::optional<double> d = number(l->totDiscount);
            if (d && *d > 0) billDiscount += entryrules::capToLine(*d, lineValue);
        }
    }
    // The dialog's own total holds its tax, charges and rounding too.
    if (payable) {
        // Returning here keeps the discount from being subtracted from a figure that already
        // reflects it.
        displayTotal = *payable;
        return;
    }
    if (billDiscount > 0) {
        // The discount shown is limited to the total: 120 off a total of 100 becomes a discount of
        // 100 and a total of 0.
        if (billDiscount > displayTotal) {
            billDiscount = displayTotal;
            displayTotal = 0;
        } else {
            displayTotal -= billDiscount;
        }
    }
}

// An empty brand leaves out its parameter, and an empty amount leaves out the currency too. A
// brand "Tea House" is written as "Tea%20House".
QString CustomerDisplayModel::scanToPay(const QString &upiId, const QString &brand, const QString &amount)
{
    QString link = QStringLiteral("upi://pay?pa=") + queryValue(upiId);
    if (!brand.isEmpty()) link += QStringLiteral("&pn=") + queryValue(brand);
    if (!amount.isEmpty()) link += QStringLiteral("&am=") + queryValue(amount) + QStringLiteral("&cu=INR");
    return link;
}

// A dish "Rice" changed to "Brown" with weight "500" and unit "g" reads "Rice (Brown) X 500 g".
// Weight or unit alone adds nothing.
QString CustomerDisplayModel::lineTitle(const DishOrderPojo &line)
{
    QString title = line.dishname.value_or(QString());
    const QString change = line.changename.value_or(QString());
    if (!change.isEmpty()) title += QStringLiteral(" (") + change + QStringLiteral(")");
    const QString weight = line.weight.value_or(QString());
    const QString unit = line.sortName.value_or(QString());
    if (!weight.isEmpty() && !unit.isEmpty()) title += QStringLiteral(" X ") + weight + QLatin1Char(' ') + unit;
    return title;
}

QString CustomerDisplayModel::lineSaving(const DishOrderPojo &line) const
{
    const std::optional<double> d = number(line.totDiscount);
    if (!d || *d == 0) return {};
    if (line.offer.value_or(QString()).contains(QLatin1String("membership_card_wise"))) return {};
    // Passes the original text, not the parsed double, which would go through the six-decimal form
    // first.
    return amount(*line.totDiscount);
}
