/*
 * Turns a scanned code into a ScanAction: weight entry for an item sold by weight, a direct punch,
 * or a default action when nothing fits. capturbarcode is the main path and tries the configurable
 * scale-label layout first (if switched on), then codes containing '#', then an ordinary barcode
 * lookup. The order matters, since one code can fit more than one reading. Layout settings are
 * read anew for each scan, so a changed setting applies to the next one.
 */
#include "rules/plu_helper.h"

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "database/key_const.h"
#include "rules/retail_barcode.h"

#include <exception>

namespace {

const QString kLabelQty = QStringLiteral("00001");

// An unset or non-numeric setting gives 5. A stored zero or negative number is returned as it is,
// and parse then rejects the code.
int lengthSetting(const char *key)
{
    bool ok = false;
    const int v = KeyConst::retriveString(QString::fromLatin1(key)).toInt(&ok);
    return ok ? v : 5;
}

// Accepts ASCII 0 to 9 only, where QChar's own digit test would also take digits of other scripts.
// An empty text passes, which is why parse first makes sure both lengths are positive.
bool digitsOnly(const QString &s)
{
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

bool soldByWeight(const DishPojo &d) { return d.soldBy.value_or(QString()) == QLatin1String("weight"); }

ScanAction weightAction(DishPojo item, const QString &weight)
{
    ScanAction a;
    a.kind = ScanAction::Kind::OpenWeight;
    a.item = std::move(item);
    a.weight = weight;
    a.qty = kLabelQty;
    return a;
}

ScanAction punchAction(DishPojo item)
{
    ScanAction a;
    a.kind = ScanAction::Kind::Punch;
    a.item = std::move(item);
    return a;
}

} // namespace

QCoro::Task<bool> PluHelper::isCustom() { co_return KeyConst::retriveVal(QStringLiteral("custom_plu")); }

QCoro::Task<QString> PluHelper::prefix() { co_return KeyConst::retriveString(QStringLiteral("plu_prefix")); }

QCoro::Task<int> PluHelper::productLen() { co_return lengthSetting("plu_prod_len"); }

QCoro::Task<int> PluHelper::weightLen() { co_return lengthSetting("plu_weight_len"); }

QCoro::Task<std::optional<PluParts>> PluHelper::parse(QString code)
{
    const QString scanned = code;
    try {
        const QString c = scanned.trimmed();
        if (c.isEmpty()) co_return std::nullopt;
        const QString pre = co_await prefix();
        QString body = c;
        if (!pre.isEmpty()) {
            // With a prefix configured, a code that does not begin with it is no scale label, and
            // the caller goes on to the other readings.
            if (!c.startsWith(pre)) co_return std::nullopt;
            body = c.mid(pre.size());
        }
        const int p = co_await productLen();
        const int w = co_await weightLen();
        // Added in 64 bits: a stored length may be as large as an int holds.
        if (p <= 0 || w <= 0 || body.size() < qsizetype(p) + qsizetype(w)) co_return std::nullopt;
        PluParts parts;
        // With prefix "20" and both lengths 5, "2000123015007" leaves "00123015007": product
        // "00123", weight "01500". The final "7" is ignored, as is anything after the two fields.
        parts.product = body.left(p);
        parts.weight = body.mid(p, w);
        if (!digitsOnly(parts.product) || !digitsOnly(parts.weight)) co_return std::nullopt;
        AppConst::printLog(QStringLiteral("PLU custom: prefix=\"") + pre + QStringLiteral("\" product=") + parts.product
                           + QStringLiteral(" weight=") + parts.weight + QStringLiteral(" (from ") + scanned
                           + QStringLiteral(")"));
        co_return parts;
    } catch (const std::exception &e) {
        AppConst::printLog(QStringLiteral("PLU parse error: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

// Tests the layout only; no item is looked up, so true does not mean that the product number
// exists.
QCoro::Task<bool> PluHelper::matches(QString code)
{
    const bool on = co_await isCustom();
    if (!on) co_return false;
    const std::optional<PluParts> parts = co_await parse(code);
    co_return parts.has_value();
}

std::optional<PluParts> PluHelper::hashParts(const QString &code)
{
    if (!code.contains(QLatin1Char('#'))) return std::nullopt;
    PluParts parts;
    // A leading '#' needs at least 11 characters after it: "#00123015007" gives product "00123"
    // and weight "01500", and the last character is not used. A shorter code is handled below like
    // one with '#' elsewhere.
    if (code.startsWith(QLatin1Char('#')) && code.size() > 11) {
        const QString rest = code.mid(1);
        parts.product = rest.mid(0, 5);
        parts.weight = rest.mid(5, 5);
        return parts;
    }
    QString rest = code;
    rest.remove(rest.indexOf(QLatin1Char('#')), 1);
    // Too short to hold a product number and anything after it.
    if (rest.size() <= 5) return std::nullopt;
    parts.product = rest.mid(0, 5);
    // With the first '#' removed, ten or more characters give a five-character weight:
    // "00123#01500" gives "01500". With fewer, the last character is left out, so "00123#0150"
    // gives "015", and six characters in all give an empty weight. Unlike parse, nothing here
    // checks for digits.
    parts.weight = rest.size() > 9 ? rest.mid(5, 5) : rest.mid(5, rest.size() - 1 - 5);
    return parts;
}

std::optional<DishPojo> PluHelper::itemByCode(const QWidget *context, const QString &code,
                                              const std::optional<QString> &orderType)
{
    // A barcode stored with an item wins over the in-store reading. Only when there is none is the
    // code decoded to its seed, which is then looked up as a plain decimal number without leading
    // zeros.
    if (std::optional<DishPojo> item = DBDishes::getItemByBarcode(context, code, orderType)) return item;
    const std::optional<int64_t> seed = RetailBarcode::seedOf(code.trimmed());
    if (!seed) return std::nullopt;
    return DBDishes::getItemWithoutCode(context, QString::number(*seed), orderType);
}

QCoro::Task<ScanAction> PluHelper::capturbarcode(QString code, const QWidget *context,
                                                 std::optional<QString> orderType)
{
    const bool custom = co_await isCustom();
    if (custom) {
        const std::optional<PluParts> parts = co_await parse(code);
        if (parts) {
            // A code in the scale-label layout is a scale label. Only when
            // its product number names no item may it be an in-store code
            // (the prefix "20" is shared with those).
            if (!DBDishes::getItemByProductNo(context, parts->product, orderType)) {
                if (std::optional<DishPojo> item = itemByCode(context, code, orderType))
                    co_return punchAction(std::move(*item));
            }
            // Once a code has parsed as a scale label this result is final, even when no item is
            // found; the '#' and plain barcode readings below are not tried.
            ScanAction a = co_await openWeightForPlu(parts->product, parts->weight, context, orderType);
            co_return a;
        }
    }
    if (code.contains(QLatin1Char('#'))) {
        const std::optional<PluParts> parts = hashParts(code);
        if (!parts) co_return ScanAction();
        std::optional<DishPojo> item = DBDishes::getItemByProductNo(context, parts->product, orderType);
        // A '#' code serves only items sold by weight. For another item the result is the default
        // action, with no fallback to the barcode lookup.
        if (item && soldByWeight(*item)) co_return weightAction(std::move(*item), parts->weight);
        co_return ScanAction();
    }
    std::optional<DishPojo> item = itemByCode(context, code, orderType);
    if (item) co_return punchAction(std::move(*item));
    co_return ScanAction();
}

QCoro::Task<ScanAction> PluHelper::openWeightForPlu(QString product, QString weight, const QWidget *context,
                                                    std::optional<QString> orderType)
{
    std::optional<DishPojo> item = DBDishes::getItemByProductNo(context, product, orderType);
    if (!item) {
        AppConst::printLog(QStringLiteral("PLU: no item for product no ") + product);
        co_return ScanAction();
    }
    if (soldByWeight(*item)) co_return weightAction(std::move(*item), weight);
    // An item not sold by weight is punched directly and the weight read from the label is
    // dropped.
    co_return punchAction(std::move(*item));
}
