/*
 * Parks the live cart as JSON in tblqueue and reads, counts and removes the parked rows. Both
 * public ways of parking end in park, which first repairs the prices in the shared cart lists,
 * then builds the JSON, and only then opens the write transaction. The queuetype column separates
 * held carts ("0") from sale tabs, and most queries and deletes depend on that split. Reads go
 * through rows and deletes through removeWhere, so each has its own transaction.
 */
#include "database/db_queue.h"

#include "database/catalogue_hooks.h"
#include "database/key_const.h"
#include "database/local_database.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "helper/offer_helper.h"

#include <stdexcept>

namespace {

const QString kTable = QStringLiteral("tblqueue");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Gives a line edited to remove its tax the prices it had before the edit.
void restoreSavedPrices(DishOrderPojo &line)
{
    // Lines without saved prices must pass untouched, because the code below overwrites all four
    // price fields without asking whether each was saved.
    if (!line.savedPrices || line.savedPrices->isEmpty()) return;
    const QMap<QString, QString> &saved = *line.savedPrices;
    // A key that was not saved yields an absent value, so the field is cleared and doesn't keep
    // the figure from the edit.
    const auto pick = [&](const char *key) -> OptText {
        const auto it = saved.constFind(QLatin1String(key));
        return it == saved.constEnd() ? OptText() : OptText(*it);
    };
    line.price = pick("price");
    line.pWt = pick("pricewt");
    line.taxAmt = pick("taxAmt");
    line.totTax = pick("totTax");
    // The tax list follows the prices: it is rebuilt from the saved copy, or becomes null when
    // none was saved. The saved values stay on the line, so parking the same live cart again
    // restores the same figures.
    line.taxdata = line.savedTaxdata ? makeList(*line.savedTaxdata) : nullptr;
}

QString currentPriceTag()
{
    // With no provider registered the parked lines are tagged "price".
    if (PriceTagProvider *p = PriceTagProvider::current()) return p->priceTag();
    return QStringLiteral("price");
}

std::vector<RowMap> rows(const QString &sql, const sqldb::Args &args = {})
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::vector<RowMap> out = sqldb::query(db, sql, args);
    tx.commit();
    return out;
}

// An empty condition removes every row, which is how deleteAll uses it; a caller that wants a
// subset must pass a condition.
void removeWhere(const QString &where, const sqldb::Args &args = {})
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::remove(db, kTable, where, args);
    tx.commit();
}

} // namespace

int64_t DBQueue::addToQueue(const QString &type, const QString &estimateId)
{
    return park(type, QString(), estimateId, QString());
}

int64_t DBQueue::holdFromTab(const QString &tab, const QString &estimateId, const QString &amount)
{
    return park(QStringLiteral("0"), tab, estimateId, amount);
}

int64_t DBQueue::park(const QString &type, const QString &leftTab, const QString &estimateId, const QString &amount)
{
    const QString tag = currentPriceTag();
    // The rule the lines' discounts were figured by: a recall under the
    // other rule carries them over.
    const bool discountWithoutTax = KeyConst::retriveVal(QStringLiteral("discount_price_without_tax"));
    Json list = Json::array();
    // Both loops take the lines by reference and must run before parkedLines is read, or the JSON
    // would hold the prices left by the tax-removal edit.
    for (DishOrderPojo &line : AppConst::dishorederlist) restoreSavedPrices(line);
    for (DishOrderPojo &line : OfferHelper::offerItemList) restoreSavedPrices(line);
    for (const DishOrderPojo &line : OfferHelper::parkedLines()) {
        Json j = line.toJson();
        // The tag, discount rule and estimate belong to the cart but are written on every line,
        // since the stored form is a plain list with no header. The estimate member is left out
        // when there is none.
        j["priceTag"] = tag.toStdString();
        j[kDiscountRuleMember] = discountWithoutTax;
        if (!estimateId.isEmpty()) j[kEstimateMember] = estimateId.toStdString();
        list.push_back(std::move(j));
    }

    RowMap values{{QStringLiteral("queuedata"), rec::dump(list)},
                  {QStringLiteral("queuetime"), Clock::current().now().toString(kTimeFormat)},
                  {QStringLiteral("queuetype"), type},
                  {QStringLiteral("queueamount"), amount}};

    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    int64_t result = 0;
    const bool tab = type != QLatin1String("0");
    // The lookup shares the transaction with the write that depends on it, which keeps a tab at
    // one row. Held carts skip it: parking twice as "0" adds two rows, parking twice as "2" adds
    // one and then updates it.
    if (tab && sqldb::queryFirst(db, QStringLiteral("SELECT id FROM tblqueue WHERE queuetype=? LIMIT 1"), {type}))
        result = sqldb::update(db, kTable, values, QStringLiteral("queuetype=?"), {type});
    else
        result = sqldb::insert(db, kTable, values);
    // "0" has to be excluded here: deleting by that type would remove all held carts, including
    // the one just inserted.
    if (!leftTab.isEmpty() && leftTab != QLatin1String("0"))
        sqldb::remove(db, kTable, QStringLiteral("queuetype=?"), {leftTab});
    tx.commit();
    return result;
}

std::vector<RowMap> DBQueue::getOrders()
{
    return rows(QStringLiteral("SELECT * FROM tblqueue WHERE queuetype='0' ORDER BY id DESC"));
}

std::vector<RowMap> DBQueue::getOrdersBySale(const QString &type)
{
    return rows(QStringLiteral("SELECT * FROM tblqueue WHERE queuetype=? ORDER BY id"), {type});
}

std::array<int64_t, 3> DBQueue::getCountBySale()
{
    std::array<int64_t, 3> counts{0, 0, 0};
    for (const RowMap &row : rows(QStringLiteral("SELECT * FROM tblqueue WHERE queuetype != '0' ORDER BY id"))) {
        const QString type = rec::valueTextForm(row.get(QStringLiteral("queuetype")));
        // Maps tab "1" to slot 0, "2" to 1 and "3" to 2; another type gives -1 and is skipped
        // before its data is parsed.
        const int slot = type == QLatin1String("1") ? 0 : type == QLatin1String("2") ? 1 : type == QLatin1String("3") ? 2 : -1;
        if (slot < 0) continue;
        const Json data = rec::parse(rec::valueTextForm(row.get(QStringLiteral("queuedata"))));
        if (!data.is_array()) throw std::runtime_error("parked cart data is not a JSON list");
        // This counts cart lines, not rows: a tab whose list holds four lines reports 4. It
        // assigns and doesn't add, relying on a tab having one row.
        counts[static_cast<size_t>(slot)] = static_cast<int64_t>(data.size());
    }
    return counts;
}

void DBQueue::deleteById(const QString &id)
{
    bool ok = false;
    // Numeric text is bound as an integer, so " 12 " looks for id 12. Other text is bound
    // unchanged.
    const qlonglong n = id.trimmed().toLongLong(&ok);
    removeWhere(QStringLiteral("id=?"), {ok ? DbValue(static_cast<int64_t>(n)) : DbValue(id)});
}

void DBQueue::deleteBySale(const QString &type)
{
    // Without this guard a call meant for a tab could wipe the held carts, which share the type
    // "0".
    if (type == QLatin1String("0")) return;
    removeWhere(QStringLiteral("queuetype=?"), {type});
}

void DBQueue::deleteQueue()
{
    // Wall-clock arithmetic on the local date and time (five hours back, a
    // negative hour rolling into the day before), as the stored texts are.
    const QDateTime now = Clock::current().now();
    // Labelling the local reading as UTC keeps daylight-saving changes out of the subtraction:
    // 02:30:00 always becomes 21:30:00 of the day before.
    const QDateTime wall(now.date(), now.time(), Qt::UTC);
    const QString limit = wall.addSecs(-5 * 3600).toString(kTimeFormat);
    // The comparison is between texts. It follows time order because kTimeFormat runs from year to
    // second with zero-padded fields, and park writes queuetime in the same format.
    removeWhere(QStringLiteral("queuetype='0' AND queuetime <= ?"), {limit});
}

void DBQueue::deleteAll() { removeWhere(QString()); }

QString DBQueue::estimateOf(const Json &parkedLines)
{
    if (!parkedLines.is_array()) return QString();
    // The first line with a text member decides, which is enough because park writes the same
    // estimate on each line. Elements of another shape are passed over, not treated as errors.
    for (const Json &el : parkedLines) {
        if (!el.is_object()) continue;
        const auto it = el.find(kEstimateMember);
        if (it != el.end() && it->is_string()) return QString::fromStdString(it->get<std::string>());
    }
    return QString();
}
