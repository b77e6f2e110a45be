/*
 * Decides whether a timed offer holds at this moment and switches cart lines between taxed and
 * tax-free prices. The offer check matches the offer's timing group against the clock, and is
 * installed at start-up for the catalogue reads. The tax rule saves a line's prices the first time
 * it meets the line and afterwards works from that saved copy, whichever way the switch goes.
 * modifyItem and modifyItems apply it to the shared cart lists first and then let the installed
 * billing cart recalculate.
 */
#include "rules/item_helper.h"

#include "database/db_time_group.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"

#include <QTime>

namespace {

// Not owned: install only swaps the pointer, so a cart has to be taken out here before it is
// destroyed.
BillingCart *g_cart = nullptr;

QTime strictTime(const OptText &t)
{
    const QTime v = QTime::fromString(t.value_or(QString()), QStringLiteral("HH:mm:ss"));
    // An absent time was read as empty text and throws here as well.
    if (!v.isValid()) throw RecordTypeError("timing group time is not HH:mm:ss");
    return v;
}

QString saved(const QMap<QString, QString> &m, const char *key) { return m.value(QLatin1String(key)); }

double numberOr(const OptText &t, double fallback)
{
    bool ok = false;
    const double v = t ? t->toDouble(&ok) : 0;
    return ok ? v : fallback;
}

// A stored-order line's prices are line totals: the quantity they were
// saved at and the quantity now. Equal for a line holding unit prices.
struct Totals {
    // Equal values mean no scaling, so the defaults leave a line's prices as saved.
    double then = 1, now = 1;
};
Totals totalsOf(const DishOrderPojo &line, const QMap<QString, QString> &s)
{
    if (line.isnew == true) return {};
    bool ok = false;
    const double then = s.value(QStringLiteral("qty")).toDouble(&ok);
    // A saved quantity that is zero, negative or unreadable turns scaling off, which also keeps
    // scaled from dividing by zero.
    if (!ok || !(then > 0)) return {};
    return {then, numberOr(line.qty, then)};
}

// A saved total for the line's quantity now.
QString scaled(const QMap<QString, QString> &s, const char *key, Totals t)
{
    const QString text = saved(s, key);
    // With an unchanged quantity the saved text itself comes back, not a newly formatted number.
    if (t.now == t.then) return text;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A total of 30 saved at quantity 3 becomes 30 * 2 / 3 = 20 at quantity 2. Text that is not a
    // number is returned as it was saved.
    return ok ? rec::numberText(v * t.now / t.then) : text;
}

} // namespace

BillingCart *BillingCart::current() { return g_cart; }
void BillingCart::install(BillingCart *cart) { g_cart = cart; }

bool ItemHelper::offerValidNow(const QWidget *context, const QString &offers, const std::vector<TimeGroupPojo> &groups)
{
    const Json o = rec::parse(offers);
    if (!o.is_object()) throw RecordTypeError("item offer is not a JSON object");
    // An offer without a group, with an empty group id or with an id not found in the groups has
    // no time limit and holds.
    if (!o.contains("timing_group_id") || o["timing_group_id"].is_null()) return true;
    const QString groupId = rec::textForm(o, "timing_group_id");
    if (groupId.isEmpty() || groups.empty()) return true;
    const TimeGroupPojo *group = nullptr;
    for (const TimeGroupPojo &g : groups)
        if (g.id.value_or(QString()) == groupId) {
            group = &g;
            break;
        }
    if (!group) return true;

    const QDateTime now = Clock::current().now().toLocalTime();
    // Both times are read before the weekday is looked at, so a malformed time throws even on a
    // day when the offer does not run.
    const QDateTime start(now.date(), strictTime(group->startTime));
    const QDateTime end(now.date(), strictTime(group->endTime));
    if (group->occurrenceAllDay.value_or(QString()) != QLatin1String("true")) {
        const QStringList week = DBTimeGroup::dayNames(context);
        const QString todayName = QLocale(QLocale::English).dayName(now.date().dayOfWeek(), QLocale::LongFormat);
        // occurrenceDays lists positions in dayNames, not names: with "0,2" the offer runs on the
        // days at positions 0 and 2. The English day name is used for the lookup whatever the
        // system language is.
        const QString today = QString::number(week.indexOf(todayName));
        if (!group->occurrenceDays.value_or(QString()).split(QLatin1Char(',')).contains(today)) return false;
    }
    // Both ends are excluded: a window from 10:00:00 to 12:00:00 does not yet hold at exactly
    // 10:00:00.
    return now > start && now < end;
}

QCoro::Task<bool> ItemHelper::checkOfferGroup(const QWidget *context, QString offers)
{
    const std::vector<TimeGroupPojo> groups = DBTimeGroup::getTmGroup();
    co_return offerValidNow(context, offers, groups);
}

// Both branches below take their values from the saved copy and never from the line's present
// prices, so switching back and forth does not pile up changes.
void ItemHelper::applyTaxRule(DishOrderPojo &line, bool removeTaxPrice, bool flagOn)
{
    // An existing copy is never replaced, because by then the line may already hold tax-free
    // prices.
    if (!line.savedPrices) {
        auto m = std::make_shared<QMap<QString, QString>>();
        m->insert(QStringLiteral("price"), line.price.value_or(QString()));
        m->insert(QStringLiteral("pricewt"), line.pWt.value_or(QString()));
        m->insert(QStringLiteral("taxAmt"), line.taxAmt.value_or(QString()));
        // A slab price's part without tax was rounded for show; kept exact
        // from the line's own share, so the tax-free slab price is exact too.
        if (line.slabBase && line.slabBase->slabPrice == line.price) {
            // The fallbacks 0 and -1 make an unreadable value fail the test below, and the line's
            // own texts stay saved.
            const double own = numberOr(line.slabBase->price, 0), ownWt = numberOr(line.slabBase->pWt, -1);
            const double price = numberOr(line.price, 0);
            if (own > 0 && ownWt >= 0 && price > 0) {
                // With an own price of 100, of which 80 is without tax, a slab price of 90 gives
                // 90 * 80 / 100 = 72 without tax and 18 of tax.
                const double wt = price * ownWt / own;
                m->insert(QStringLiteral("pricewt"), rec::numberText(wt));
                m->insert(QStringLiteral("taxAmt"), rec::numberText(price - wt));
            }
        }
        m->insert(QStringLiteral("totTax"), line.totTax.value_or(QString()));
        // The quantity the totals of a stored-order line were saved at.
        m->insert(QStringLiteral("qty"), line.qty.value_or(QString()));
        line.savedPrices = m;
        line.savedTaxdata = line.taxdata ? makeList(*line.taxdata) : makeList<TaxData>();
    }
    const QMap<QString, QString> &s = *line.savedPrices;
    // A stored-order line's quantity may have changed since: its totals follow.
    const Totals totals = totalsOf(line, s);
    if (flagOn) {
        // For a price of 118 with 100 before tax, the line becomes 118 when removeTaxPrice is set
        // and 100 otherwise. Either way price and pWt end up equal.
        const QString p = removeTaxPrice ? scaled(s, "price", totals) : scaled(s, "pricewt", totals);
        line.price = p;
        line.pWt = p;
        line.taxAmt = QStringLiteral("0");
        line.totTax = QStringLiteral("0");
        line.taxdata = makeList<TaxData>();
    } else {
        line.price = scaled(s, "price", totals);
        line.pWt = scaled(s, "pricewt", totals);
        line.taxAmt = saved(s, "taxAmt");
        line.totTax = saved(s, "totTax");
        line.taxdata = line.savedTaxdata ? makeList(*line.savedTaxdata) : makeList<TaxData>();
    }
}

QCoro::Task<void> ItemHelper::modifyItem(int index)
{
    const bool removeTaxPrice = KeyConst::retriveVal(QStringLiteral("remove_tax_price"));
    // An index outside the cart changes no line, yet the recalculation below still runs.
    if (index >= 0 && size_t(index) < AppConst::dishorederlist.size())
        applyTaxRule(AppConst::dishorederlist[size_t(index)], removeTaxPrice, removeTaxFlag);
    if (BillingCart *cart = BillingCart::current()) {
        QCoro::Task<void> recalc = cart->cal();
        co_await std::move(recalc);
    }
}

QCoro::Task<void> ItemHelper::modifyItems()
{
    const bool removeTaxPrice = KeyConst::retriveVal(QStringLiteral("remove_tax_price"));
    // An empty cart ends here, before the offer lines are touched and without a recalculation.
    if (AppConst::dishorederlist.empty()) co_return;
    for (DishOrderPojo &line : AppConst::dishorederlist) applyTaxRule(line, removeTaxPrice, removeTaxFlag);
    for (DishOrderPojo &line : OfferHelper::offerItemList) applyTaxRule(line, removeTaxPrice, removeTaxFlag);
    if (BillingCart *cart = BillingCart::current()) {
        QCoro::Task<void> recalc = cart->cal();
        co_await std::move(recalc);
    }
}

bool ItemOfferGroupCheck::checkOfferGroup(const QWidget *context, const QString &offer,
                                          const std::vector<TimeGroupPojo> &groups)
{
    return ItemHelper::offerValidNow(context, offer, groups);
}

void ItemHelper::installOfferCheck()
{
    // Static, so the installed pointer stays valid after this call and a repeated call installs
    // the same object.
    static ItemOfferGroupCheck check;
    OfferGroupCheck::install(&check);
}

namespace {
// The catalogue reads use this check from the start.
const bool g_checkInstalled = [] {
    // Runs during static initialisation. The check is built inside the call, so it does not depend
    // on the order in which other globals are set up.
    ItemHelper::installOfferCheck();
    return true;
}();
} // namespace
