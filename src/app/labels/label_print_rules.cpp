/*
 * Decides what an item label shows and prints, from stored settings, ticks and the item's data.
 * Ticks are an array indexed by the Tick enum, and the same index picks the settings key. For a
 * print, the copies and date checks turn bad input into an absent value or a message, and
 * printValues gathers the content, with the barcode chosen by barcodeOf. Formats persist through
 * KeyConst as texts, and refreshCatalogue replaces the stored categories and items from the
 * server.
 */
#include "labels/label_print_rules.h"

#include "apis/api_response.h"
#include "apis/cuisine_dish_api.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "labels/barcode_print.h"
#include "model/master_records.h"
#include "model/record_rules.h"
#include "rules/print_format.h"
#include "rules/retail_barcode.h"

#include <QDebug>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <vector>

namespace labelRules {

namespace {

// Indexed by Tick, so the order must match the enum. The names are part of the stored keys
// ("bc_chk_brand"), so renaming one loses its saved setting.
const char *const kTickNames[TickCount] = {"brand", "loc", "cat", "item", "price", "mrp", "saving", "mfg", "exp"};

QString val(const OptText &t) { return t.value_or(QString()); }

// The item table keeps a missing code as the text "null".
QString codeText(const OptText &code)
{
    const QString b = val(code).trimmed();
    // Compared after trimming and case-sensitively, so " null " counts as missing but "NULL" is a
    // code.
    return b == QLatin1String("null") ? QString() : b;
}

QString barcodeNumber(const DishPojo &item) { return codeText(item.barcodeNo); }

} // namespace

QString tickKey(const QString &prefix, Tick t) { return prefix + QString::fromLatin1(kTickNames[t]); }

Ticks readTicks(const QString &prefix)
{
    Ticks t{};
    // An empty stored value reads as off; only BarcodeFormat::load can turn such ticks on.
    for (int i = 0; i < TickCount; ++i)
        t[size_t(i)] = KeyConst::retriveString(tickKey(prefix, Tick(i))) == QLatin1String("1");
    return t;
}

BarcodeFormat BarcodeFormat::load(bool itemPriceOnWhenMissing)
{
    // Starts from the member defaults. An empty setting keeps its default, and one that does not
    // parse gets the same value again.
    BarcodeFormat f;
    const QString size = KeyConst::retriveString(QStringLiteral("barcode_paperSize"));
    if (!size.isEmpty()) f.paperSize = size;
    // Shared by the parses below; each one sets it before it is read.
    bool ok = false;
    const QString dpi = KeyConst::retriveString(QStringLiteral("barcode_dpi"));
    if (!dpi.isEmpty()) {
        const int v = dpi.trimmed().toInt(&ok);
        f.dpi = ok ? v : 203;
    }
    const QString gap = KeyConst::retriveString(QStringLiteral("barcode_gap"));
    if (!gap.isEmpty()) {
        const double v = gap.trimmed().toDouble(&ok);
        f.gap = ok ? v : 2;
    }
    const QString cols = KeyConst::retriveString(QStringLiteral("bc_columns"));
    if (!cols.isEmpty()) {
        const int v = cols.trimmed().toInt(&ok);
        f.columns = ok ? v : 1;
    }
    // A stored count the size cannot take (3 across on a wide label, or no
    // count of 1 to 3 at all) is one across.
    if (f.columns < 1 || f.columns > 3 || (f.columns == 3 && !BarcodePrint::allowsThreeUp(f.paperSize)))
        f.columns = 1;
    for (int i = 0; i < TickCount; ++i) {
        const QString stored = KeyConst::retriveString(tickKey(QStringLiteral("bc_chk_"), Tick(i)));
        // Applies only while nothing is stored for the tick. A saved "0" stays off, even for item
        // and price.
        const bool defaultOn = itemPriceOnWhenMissing && (i == Item || i == Price);
        f.ticks[size_t(i)] = stored.isEmpty() ? defaultOn : stored == QLatin1String("1");
    }
    return f;
}

void BarcodeFormat::save() const
{
    KeyConst::saveString(QStringLiteral("barcode_paperSize"), paperSize);
    KeyConst::saveString(QStringLiteral("barcode_dpi"), QString::number(dpi));
    KeyConst::saveString(QStringLiteral("barcode_gap"), rec::numberText(gap));
    KeyConst::saveString(QStringLiteral("bc_columns"), QString::number(columns));
    // Off is written as "0" rather than as an empty text, so load can tell a tick switched off
    // from one never saved.
    for (int i = 0; i < TickCount; ++i)
        KeyConst::saveString(tickKey(QStringLiteral("bc_chk_"), Tick(i)),
                             ticks[size_t(i)] ? QStringLiteral("1") : QStringLiteral("0"));
}

bool hasValue(const OptText &amount)
{
    if (!amount) return false;
    const QString t = amount->trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // "0.00" has no value, "12" has one, and so does a text such as "abc".
    return !ok || v != 0;
}

QString itemText(const DishPojo &item)
{
    QString t = val(item.dishname);
    // Only the barcode number is added; the product number that scanCode falls back to is not
    // shown here.
    if (!barcodeNumber(item).isEmpty()) t += QLatin1Char('\t') + barcodeNumber(item);
    return t;
}

QString scanCode(const DishPojo &item)
{
    if (!barcodeNumber(item).isEmpty()) return barcodeNumber(item);
    return codeText(item.prodctNo);
}

QString barcodeOf(const DishPojo &item)
{
    const QString own = scanCode(item);
    if (!own.isEmpty()) return own;
    bool ok = false;
    // An id that is missing or not a whole number counts as 0 for the generated code.
    const qlonglong id = val(item.dishid).trimmed().toLongLong(&ok);
    return RetailBarcode::ean13FromSeed(ok ? id : 0);
}

QString dateText(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yy")); }

QString dateComment(const Ticks &ticks, const std::optional<QDate> &mfg, const std::optional<QDate> &exp)
{
    QStringList parts;
    // A ticked date that is not set is left out here; dateProblem is what reports it.
    if (ticks[MfgDate] && mfg) parts << QStringLiteral("MFG: ") + dateText(*mfg);
    if (ticks[ExpDate] && exp) parts << QStringLiteral("EXP: ") + dateText(*exp);
    return parts.join(QStringLiteral("  "));
}

std::optional<QString> dateProblem(const Ticks &ticks, const std::optional<QDate> &mfg, const std::optional<QDate> &exp)
{
    // The manufacturing date is checked first, so when both dates are missing only its message
    // appears.
    if (ticks[MfgDate] && !mfg)
        return QStringLiteral("MFG Date is enabled \u2014 please select a date or disable it.");
    if (ticks[ExpDate] && !exp)
        return QStringLiteral("Exp Date is enabled \u2014 please select a date or disable it.");
    return std::nullopt;
}

std::optional<int> copies(const QString &field)
{
    const QString t = field.trimmed();
    if (t.isEmpty()) return 1;
    bool ok = false;
    const int n = t.toInt(&ok);
    // " 3 " gives 3, while "0", "-1" and "2.5" give nothing.
    if (!ok || n < 1) return std::nullopt;
    return n;
}

QVariantMap printValues(const Ticks &ticks, const DishPojo &item, const Texts &texts, const PrintFormat &format,
                        int copyCount, const QString &comment)
{
    // Unticked content is left out of the map rather than inserted empty. The two date ticks are
    // not read here; the dates arrive ready-made in the comment.
    QVariantMap m;
    if (ticks[Brand]) m.insert(QStringLiteral("brandName"), texts.brandName);
    if (ticks[Outlet]) m.insert(QStringLiteral("outletName"), texts.outletName);
    if (ticks[Category]) m.insert(QStringLiteral("category"), texts.category);
    if (ticks[Item]) m.insert(QStringLiteral("item"), val(item.dishname));
    m.insert(QStringLiteral("barcode"), barcodeOf(item));
    if (ticks[Price]) m.insert(QStringLiteral("price"), format.setFormat(val(item.price)));
    // hasValue has to come first, since it also proves that the optional can be dereferenced. The
    // text keeps its stored form behind the currency, while the price above goes through the print
    // format.
    if (ticks[Mrp] && hasValue(item.mrp)) m.insert(QStringLiteral("mrp"), texts.currency + *item.mrp);
    if (ticks[Saving] && hasValue(item.savingAmt)) m.insert(QStringLiteral("saving"), texts.currency + *item.savingAmt);
    m.insert(QStringLiteral("noCopy"), copyCount);
    if (!comment.isEmpty()) m.insert(QStringLiteral("extracomment"), comment);
    return m;
}

DishPojo storedNow(const QWidget *context, const DishPojo &item)
{
    const QString id = val(item.dishid).trimmed();
    // Without an id there is nothing to look up, so the caller's copy is used.
    if (id.isEmpty()) return item;
    try {
        if (std::optional<DishPojo> now = DBDishes::getItemByDishId(context, id)) return *now;
    } catch (const std::exception &e) {
        // A failed read is only logged; the print goes on with the copy given.
        qWarning().noquote() << "label item not read again:" << e.what();
    }
    return item;
}

QCoro::Task<bool> refreshCatalogue(QWidget *context)
{
    // The widget may be destroyed while a request is awaited. The guarded pointer then turns null,
    // and the message is skipped.
    QPointer<QWidget> ctx(context);
    const auto failed = [&](const Json &reply) {
        // Only a reply object whose success is 101 brings the message; other failures just return
        // false.
        if (reply.is_object() && reply.contains("success") && reply["success"] == Json(101) && ctx)
            ApiResponse().showMsg(ctx, KeyConst::noNetMsg(ctx));
    };
    const Json cuisines = co_await cuisineDishAPI::getCuisines();
    if (!cuisines.is_array()) {
        failed(cuisines);
        co_return false;
    }
    const Json dishes = co_await cuisineDishAPI::getDishes();
    // Both replies are checked before anything is written, so a failed item request also leaves
    // the stored categories alone.
    if (!dishes.is_array()) {
        failed(dishes);
        co_return false;
    }
    try {
        std::vector<CuisinePojo> list;
        // The categories are converted before the transaction opens, so one that throws here
        // leaves the stored data untouched.
        for (const Json &c : cuisines) list.push_back(CuisinePojo::fromJson(c));
        SQLite::Database &db = DBCuisine::db().database();
        sqldb::Transaction tx(db);
        DBCuisine::replaceAll(list);
        // An empty item list keeps the stored items.
        if (!dishes.empty()) DBDishes::replaceAll(dishes);
        // Reached only when the replacements above have not thrown.
        tx.commit();
    } catch (const std::exception &e) {
        qWarning().noquote() << "label catalogue refresh not stored:" << e.what();
        co_return false;
    }
    co_return true;
}

} // namespace labelRules
