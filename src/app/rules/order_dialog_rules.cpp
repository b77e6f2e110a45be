/*
 * Holds the calculations and choices behind the order dialogs as free functions that keep no
 * state: each works from its arguments, and only toggleMarked() changes one of them. Amounts typed
 * as text go through ordertext::num, which turns unreadable text into 0. The package functions
 * build on each other: packageLine() writes the ids and the remaining quantity into a cart line,
 * packageQtyInCart() adds up lines by those ids, and packageLineRoom() subtracts that sum from the
 * remaining quantity.
 */
#include "rules/order_dialog_rules.h"

#include "rules/order_repricing.h"

#include <algorithm>
#include <cmath>

namespace orderdlg {

double tipBase(double grandTotal, double subtotal, const QString &preference)
{
    return preference == QLatin1String("calculate_tip_before_taxes") ? subtotal : grandTotal;
}

Tip tipFor(int choice, const QString &customText, double grandTotal, double base)
{
    Tip t;
    t.base = base;
    // The preset choices are percentages themselves: 15 on a base of 200 gives a tip of 30. Any
    // choice not handled here or below leaves the tip at 0.
    if (choice == 10 || choice == 15 || choice == 20) {
        t.percent = choice;
        t.amount = choice * base / 100;
    } else if (choice == kTipCustom && !customText.isEmpty()) {
        // A lone point is no amount yet; a base of 0 has no percentage.
        t.amount = ordertext::num(customText);
        // The reverse of the preset case: a typed 30 on a base of 200 shows as 15 percent.
        t.percent = base != 0 ? 100 * t.amount / base : 0;
    }
    // The tip is added to the grand total even when its base was the subtotal, so the taxes stay
    // in the payable amount.
    t.payable = grandTotal + t.amount;
    return t;
}

QDateTime presetTime(const QDateTime &now, int minutes)
{
    const QTime time = now.time();
    // Dropping the seconds first makes the result a whole minute: 14:37:52 plus 30 minutes is
    // 15:07:00. Adding seconds to the full date and time carries past midnight into the next day.
    QDateTime cut(now.date(), QTime(time.hour(), time.minute(), 0), now.timeSpec());
    return cut.addSecs(qint64(minutes) * 60);
}

std::optional<QDateTime> pickedTime(const QDateTime &held, int hour, int minute, const QDateTime &now)
{
    // The day never moves forward: with today held at 23:50, picking 00:15 means today's 00:15,
    // which is past and gives nothing. An hour or minute out of range makes the candidate invalid.
    const QDateTime candidate(held.date(), QTime(hour, minute, 0), held.timeSpec());
    if (!candidate.isValid() || candidate <= now) return std::nullopt;
    return candidate;
}

std::optional<QString> preparationAnswer(int chosen, const QString &typed)
{
    if (chosen < 0) return std::nullopt; // nothing chosen: no preparation time is sent
    if (chosen == 0) return typed;
    return QString::number(chosen);
}

DispatchStart dispatchStart(const Order_DetailPojo &order, bool driversEmpty)
{
    DispatchStart s;
    const bool customerApp = order.orderType == QStringLiteral("customer_app");
    s.selfOffered = !customerApp;
    const QString delivery = order.deliveryType.value_or(QString());
    // A delivery type already set on the order settles the choice, so the row is hidden; a
    // "customer_app" order keeps its row whatever its type.
    if (!customerApp && !delivery.isEmpty()) {
        s.choiceShown = false;
        s.selfChosen = delivery == QLatin1String("takeaway");
    }
    // With no driver to pick, self is chosen even if the delivery type said otherwise.
    if (!s.selfChosen && driversEmpty) s.selfChosen = true;
    return s;
}

bool sameDriver(const Waiter &a, const Waiter &b)
{
    // Two drivers without an id count as the same, and a missing id never equals a number's text.
    const QString x = a.wid ? QString::number(*a.wid) : QStringLiteral("null");
    const QString y = b.wid ? QString::number(*b.wid) : QStringLiteral("null");
    return x == y;
}

int wholeOf(const Json &value)
{
    if (value.is_number_integer()) return int(value.get<int64_t>());
    // A fractional number loses its fraction, so 2.9 gives 2, whereas the text "2.9" fails toInt
    // below and gives 0.
    if (value.is_number()) return int(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        const int v = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
        return ok ? v : 0;
    }
    return 0;
}

int packageQtyInCart(const std::vector<DishOrderPojo> &cart, const QString &itemId, const QString &packageId)
{
    int sum = 0;
    for (const DishOrderPojo &line : cart) {
        // Lines lacking either id are no package lines and must not use up the package's quantity.
        if (!line.packageId || !line.orderdetailid) continue;
        if (line.dishid.value_or(QString()) != itemId || *line.packageId != packageId) continue;
        bool ok = false;
        const int q = line.qty.value_or(QString()).trimmed().toInt(&ok);
        // A quantity that is no whole number counts by its whole part.
        sum += ok ? q : int(ordertext::num(line.qty));
    }
    return sum;
}

std::optional<int> packageLineRoom(const std::vector<DishOrderPojo> &cart, size_t index, const DishOrderPojo &line)
{
    if (!line.packageId || line.packageId->isEmpty() || !line.orderdetailid) return std::nullopt;
    const QString item = line.dishid.value_or(QString());
    // Starts with all matching lines and then takes the line's own share out. With a maxQty of 5
    // and cart lines of 2 (this one) and 1, the sum is 3, the others take 1 and the room is 4.
    int others = packageQtyInCart(cart, item, *line.packageId);
    // The line itself counts as it stands in the cart, not as it is edited.
    if (index < cart.size() && cart[index].packageId == line.packageId && cart[index].dishid == line.dishid &&
        cart[index].orderdetailid)
        others -= packageQtyInCart({cart[index]}, item, *line.packageId);
    bool ok = false;
    const int left = line.maxQty.value_or(QString()).trimmed().toInt(&ok);
    // Can be negative when the other lines already exceed what is left; an unreadable maxQty
    // counts as 0.
    return (ok ? left : 0) - others;
}

namespace {
QString textOf(const Json &o, const char *key)
{
    // The key is checked before it is read, because operator[] on a const Json needs an existing
    // key.
    if (!o.is_object() || !o.contains(key) || o[key].is_null()) return QString();
    return rec::textForm(o[key]);
}
} // namespace

DishOrderPojo packageLine(const Json &row, const Json &package, const std::optional<DishPojo> &item, qint64 addedMs)
{
    DishOrderPojo d;
    const QString zero = QStringLiteral("0");
    d.dishid = textOf(row, "item_id");
    d.dishname = textOf(row, "item_name");
    d.qty = QString::number(wholeOf(row.value("selQty", Json(0))));
    d.maxQty = textOf(row, "remaining_qty");
    d.orderdetailid = textOf(package, "main_order_id");
    d.packageId = textOf(package, "package_id");
    d.packageName = textOf(package, "package_name");
    // Every price, tax and discount starts as the text "0", so the line adds nothing to the
    // amounts; the package's order is tied to it through orderdetailid.
    d.priceperdish = d.price = d.taxAmt = d.totTax = d.totDiscount = d.pWt = d.perWt = zero;
    d.status = d.prefid = zero;
    d.prenm = d.discount = d.comment = d.cusineid = d.description = d.preflag = d.hsnNo = QString();
    d.soldBy = QStringLiteral("each");
    d.allowOpenPrice = d.comboFlag = QStringLiteral("false");
    d.isnew = true;
    d.addedAt = QString::number(addedMs);
    d.taxdata = makeList<TaxData>();
    d.pre = makeList<Pre>();
    d.preArray = makeList<VarPojo>();
    // Without a matching item these fields keep the defaults of a new line.
    if (item) {
        d.itemType = item->itemType;
        d.serviceDuration = item->serviceDuration;
        d.bufferDuration = item->bufferDuration;
        d.dishimage = item->dishimage;
        d.cusinenm = item->cusinenm;
        d.mrp = item->mrp;
        d.compositeItemTrackStock = item->compositeItemTrackStock;
        d.inStock = item->inStock;
    }
    return d;
}

std::optional<QString> emailError(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("empty_email");
    // Tests only that both characters occur, not their order or what surrounds them.
    if (t.contains(QLatin1Char('@')) && t.contains(QLatin1Char('.'))) return std::nullopt;
    return QStringLiteral("invalid_email");
}

QString modeIcon(const std::optional<QString> &name, bool ledgerModes)
{
    const QString n = name.value_or(QString()).toLower();
    struct Row {
        const char *words[5];
        const char *icon;
        bool ledger; // a credit note or RNPL row
    };
    // The first matching row wins, so the order matters: "credit note" must precede "credit", and
    // "net banking" must precede "bank". Matching is by substring, so "Bank Card" gets the card
    // icon. Unused word slots are null and are skipped in the loop.
    static const Row rows[] = {
        {{"cash"}, "payments", false},
        {{"credit note"}, "book", true},
        {{"credit", "debit", "card"}, "credit_card", false},
        {{"upi", "gpay", "phonepe", "paytm", "bhim"}, "smartphone", false},
        {{"online", "net banking", "netbank"}, "language", false},
        {{"wallet"}, "account_balance_wallet", false},
        {{"bank", "neft", "rtgs", "transfer"}, "account_balance", false},
        {{"cheque", "check"}, "receipt_long", false},
        {{"voucher", "coupon", "gift"}, "confirmation_number", false},
        {{"foc", "complimentary"}, "volunteer_activism", false},
        {{"split"}, "call_split", false},
        {{"rnpl"}, "book", true},
    };
    for (const Row &r : rows) {
        // With ledgerModes off, "credit note" falls through to the "credit" row and gets
        // "credit_card", while "rnpl" ends at the default icon.
        if (r.ledger && !ledgerModes) continue;
        for (const char *w : r.words)
            if (w && n.contains(QLatin1String(w))) return QString::fromLatin1(r.icon);
    }
    return QStringLiteral("payment");
}

int modeColumns(QSize window)
{
    const int w = window.width();
    const bool landscape = window.width() > window.height();
    // One column per 130 pixels, held between 4 and 6: a width of 700 gives 5, and 1300 gives 6
    // instead of 10. A small landscape window still gets 4.
    if (landscape || w >= 600) return std::clamp(w / 130, 4, 6);
    return w >= 400 ? 3 : 2;
}

bool isMarked(const std::vector<OrderDetailPojo> &marked, const OrderDetailPojo &line)
{
    // Lines are compared by orderdetailid alone, so two lines without one count as the same line.
    return std::any_of(marked.begin(), marked.end(),
                       [&](const OrderDetailPojo &m) { return m.orderdetailid == line.orderdetailid; });
}

void toggleMarked(std::vector<OrderDetailPojo> &marked, const OrderDetailPojo &line)
{
    // Uses the same match as isMarked(), so a line shown as marked is the one a tap removes.
    // Erasing keeps the order of the rest, which deliveryBody() follows when it joins the item
    // ids.
    auto it = std::find_if(marked.begin(), marked.end(),
                           [&](const OrderDetailPojo &m) { return m.orderdetailid == line.orderdetailid; });
    if (it != marked.end())
        marked.erase(it);
    else
        marked.push_back(line);
}

} // namespace orderdlg
