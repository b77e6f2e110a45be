/*
 * Reads and writes the item catalogue: tblDishItemNew with its side tables tblpreference,
 * tblmodifier and tblcombo. Item reads such as getDishes settle the offer setting and the price
 * tag of the order type first, fetch rows, convert them through a Conversion that shares look-ups
 * between rows, and then set the price by the tag. Bulk writes turn JSON entries into bound rows
 * and pass them to one Inserter. Helpers such as storeRows and clearCatalogue open no transaction,
 * so their callers must hold one.
 */
#include "database/db_dishes.h"

#include "database/catalogue_hooks.h"
#include "database/catalogue_sql.h"
#include "database/db_combo.h"
#include "database/db_cuisine.h"
#include "database/local_database.h"
#include "database/db_modifier.h"
#include "database/db_preference.h"
#include "database/db_time_group.h"
#include "database/refused_item.h"
#include "database/item_search_index.h"
#include "helper/app_const.h"
#include "model/item_rows.h"
#include "database/key_const.h"
#include "database/outlet_identity.h"

#include <QDebug>

#include <sqlite3.h>

#include <cstring>
#include <string_view>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

namespace {

const QString kTable = QStringLiteral("tblDishItemNew");
// Largest id list bound in one statement (SQLite allows 32766 parameters).
constexpr qsizetype kChunk = 500;

// Gives the connection after the schema and the extra indexes have been seen to. Functions here
// that take LocalDatabase::db() directly skip that step.
SQLite::Database &handle()
{
    DBDishes::ensureRetailSchema();
    return LocalDatabase::db().database();
}

// What one operation shares across its rows: its statements, the category
// names it already looked up and the timing groups, read once when the
// first timed offer shows up.
struct Conversion {
    // Made for one operation and dropped with it, so the cached names and groups do not outlive
    // the data they were read from. The context pointer is kept, not owned, and must stay valid
    // for that time.
    Conversion(SQLite::Database &db, const QWidget *context, bool allowOffer)
        : st(db), context(context), allowOffer(allowOffer)
    {
    }
    catsql::StatementSet st;
    const QWidget *context;
    bool allowOffer;
    std::unordered_map<QString, QString> categoryNames;
    std::optional<std::vector<TimeGroupPojo>> groups;

    // A category that is not found is remembered as an empty name too, so many items with the same
    // unknown id cost one query.
    QString categoryName(const QString &id)
    {
        auto it = categoryNames.find(id);
        if (it != categoryNames.end()) return it->second;
        const auto row =
            st.first(QStringLiteral("SELECT cuisine_name FROM tblcusines WHERE cuisine_id = ? LIMIT 1"), {id});
        const QString name = row ? catsql::colString(*row, "cuisine_name") : QString();
        categoryNames.emplace(id, name);
        return name;
    }

    // The groups are loaded on the first call and kept, so a list without timed offers does not
    // read them at all.
    bool offerOpen(const QString &offer)
    {
        if (!groups) groups = DBTimeGroup::getTmGroup();
        return OfferGroupCheck::current().checkOfferGroup(context, offer, *groups);
    }

    // Turns a row into an item and decides whether its offer stays. The offer passes three tests:
    // offers must be allowed or the membership price asked for, it must not be a bogo offer, and
    // its timing group must be open. The price tag of the order type is not applied here; callers
    // do that afterwards with applyPriceTag.
    DishPojo dishInfo(const RowMap &row, bool applyMembership)
    {
        DishPojo d = DishPojo::fromMap(row, applyMembership);
        if (allowOffer || applyMembership) {
            if (d.offers && !d.offers->isEmpty()) {
                const Json o = rec::parse(*d.offers);
                // Throws out of the whole read, not just past this item. dishDescription differs:
                // it lets an offer that is no object pass.
                if (!o.is_object()) throw RecordTypeError("item offer is not a JSON object");
                // Bogo offers are taken off the single item here; bogoOffersByItem reads them from
                // the stored row and tests them against the cart.
                if (o.contains("discount_type") && o["discount_type"] == "bogo") d.offers = QString();
            }
        } else {
            d.offers = QString();
            d.discountAmount = QString();
        }
        if (d.cusineid && !d.cusineid->isEmpty()) d.cusinenm = categoryName(*d.cusineid);
        // A plain text search comes first, so an offer that names no timing group costs no
        // look-up. A closed offer loses its discount amount as well, so the item shows neither.
        if (d.offers && !d.offers->isEmpty() && d.offers->contains(QLatin1String("timing_group_id"))
            && !offerOpen(*d.offers)) {
            d.offers = QString();
            d.discountAmount = QString();
        }
        return d;
    }
};

// A NULL column means no taxes. A stored text that is not a list, or a list entry that is not an
// object, throws.
std::vector<TaxData> otherTaxes(const RowMap &row)
{
    std::vector<TaxData> out;
    const OptText text = rec::colText(row, "other_tax_data");
    if (!text) return out;
    const Json arr = rec::parse(*text);
    if (!arr.is_array()) throw RecordTypeError("column other_tax_data is not a JSON list");
    for (const Json &e : arr) out.push_back(TaxData::fromJson(rec::requireObject(e, "other_tax_data")));
    return out;
}

// Price, price without tax, tax amount and tax lines are replaced together, so the item does not
// mix figures of two price sets. An empty tax amount becomes "0".
void applyOtherPrice(DishPojo &d, const RowMap &row)
{
    d.price = rec::colText(row, "other_price");
    d.priceWithoutTax = rec::colText(row, "other_pricewithouttax");
    const QString taxAmt = catsql::colString(row, "other_tax_amt");
    d.taxAmt = taxAmt.isEmpty() ? QStringLiteral("0") : taxAmt;
    d.taxData = otherTaxes(row);
}

// With tag "mrp", an item priced "100" with mrp "120" sells at "120", with tax amount "0" and no
// tax lines. An mrp of "" or "0" counts as none and leaves the 100 and its taxes. A tag other than
// these two changes nothing. sellingPriceSql repeats these rules in SQL, so a change here must be
// made there too.
void applyPriceTag(DishPojo &d, const RowMap &row, const QString &tag)
{
    if (tag == QLatin1String("other_price")) {
        applyOtherPrice(d, row);
    } else if (tag == QLatin1String("mrp")) {
        const QString m = catsql::colString(row, "mrp");
        if (!m.isEmpty() && m != QLatin1String("0")) {
            d.price = m;
            d.priceWithoutTax = m;
            d.taxAmt = QStringLiteral("0");
            d.taxData.clear();
        }
    }
}

// The item of a looked-up row at the order type's price, or none for no row.
std::optional<DishPojo> pricedItem(Conversion &conv, const std::optional<RowMap> &row, const QString &tag)
{
    if (!row) return std::nullopt;
    DishPojo d = conv.dishInfo(*row, false);
    applyPriceTag(d, *row, tag);
    return d;
}

// Keeps the order of the rows. Without a tag the items keep the price fields that fromMap read.
std::vector<DishPojo> convertAll(Conversion &conv, const std::vector<RowMap> &rows, const std::optional<QString> &tag)
{
    std::vector<DishPojo> out;
    out.reserve(rows.size());
    for (const RowMap &row : rows) {
        DishPojo d = conv.dishInfo(row, false);
        if (tag) applyPriceTag(d, row, *tag);
        out.push_back(std::move(d));
    }
    return out;
}

bool allowItemOffer() { return KeyConst::retriveVal(QStringLiteral("allow_item_offer")); }

// MIN over a REAL cast gives a real number even for whole prices, so 120.0 is written as "120",
// while 99.5 goes through numberText. The limit of 9e15 lies below 2^53, where a double still
// holds whole numbers exactly. NULL gives an empty text, which getDishes reads as no lowest price.
QString minPriceText(const DbValue &v)
{
    if (isNull(v)) return QString();
    if (std::holds_alternative<int64_t>(v)) return QString::number(std::get<int64_t>(v));
    if (std::holds_alternative<double>(v)) {
        const double m = std::get<double>(v);
        if (std::isfinite(m) && std::floor(m) == m && std::fabs(m) < 9e15)
            return QString::number(static_cast<qint64>(m));
        return rec::numberText(m);
    }
    return rec::valueTextForm(v);
}

// The query must name its columns "pid" and "minp". Rows without a parent id are skipped.
std::map<QString, QString> minPrices(catsql::StatementSet &st, const QString &sql, const sqldb::Args &args)
{
    std::map<QString, QString> out;
    for (const RowMap &row : st.rows(sql, args)) {
        const QString pid = catsql::colString(row, "pid");
        if (!pid.isEmpty()) out[pid] = minPriceText(row.get(QStringLiteral("minp")));
    }
    return out;
}

// What a row sells at under a price tag, in SQL: the price applyPriceTag
// gives it.
QString sellingPriceSql(const QString &tag)
{
    // The casts matter to MIN, because as text "100" is smaller than "20".
    if (tag == QLatin1String("other_price")) return QStringLiteral("CAST(other_price AS REAL)");
    if (tag == QLatin1String("mrp"))
        return QStringLiteral("CAST(CASE WHEN mrp IS NOT NULL AND mrp <> '' AND mrp <> '0' THEN mrp ELSE price END AS REAL)");
    return QStringLiteral("CAST(price AS REAL)");
}

// The lowest child prices of the given parents only, under the price tag
// the children sell at: for "price", the same answer as parentMinPrices for
// those keys, through the parent_id index.
std::map<QString, QString> minPricesOf(catsql::StatementSet &st, const QStringList &parents, const QString &tag)
{
    std::map<QString, QString> out;
    for (qsizetype at = 0; at < parents.size(); at += kChunk) {
        const QStringList part = parents.mid(at, kChunk);
        const QString sql = QStringLiteral("SELECT parent_id as pid, MIN(%1) as minp FROM tblDishItemNew "
                                           "WHERE parent_id IN (%2) GROUP BY parent_id")
                                .arg(sellingPriceSql(tag), catsql::placeholders(part.size()));
        // The merge keeps an entry that is already there. A parent listed twice may turn up in two
        // chunks, but both give the same minimum.
        out.merge(minPrices(st, sql, catsql::textArgs(part)));
    }
    return out;
}

const QString kItemById = QStringLiteral("SELECT * FROM tblDishItemNew WHERE dishid = ?");

// The one item `sql` finds by its id, at the order type's price.
std::optional<DishPojo> pricedById(const QWidget *context, const std::optional<QString> &platform, const QString &sql,
                                   const QString &dishId)
{
    // The statement passed in must take exactly one bound value, the item id. The offer setting
    // and the tag are settled before the transaction opens.
    const bool allowOffer = allowItemOffer();
    const QString tag = pricetag::forOrderType(platform);
    SQLite::Database &db = handle();
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    std::optional<RowMap> row = conv.st.first(sql, {dishId});
    std::optional<DishPojo> out = pricedItem(conv, row, tag);
    tx.commit();
    return out;
}

// The cart's item ids as bound texts.
QStringList cartIds()
{
    QStringList ids;
    for (int64_t id : AppConst::selidlist) ids << QString::number(id);
    return ids;
}

// Gives those cart items whose discountable_item is exactly the flag text. The order is that of
// the query, not of the cart. An item whose column is NULL or holds another text appears in
// neither itemAllowDisc nor nonDiscItem.
QStringList cartIdsWithFlag(const char *flag)
{
    const QStringList ids = cartIds();
    QStringList out;
    if (ids.isEmpty()) return out;
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    for (qsizetype at = 0; at < ids.size(); at += kChunk) {
        const QStringList part = ids.mid(at, kChunk);
        // The flag fills the first placeholder and the ids follow, so a full chunk binds 501
        // values.
        sqldb::Args args{QString::fromLatin1(flag)};
        for (const QString &id : part) args.emplace_back(id);
        const QString sql = QStringLiteral("SELECT dishid FROM tblDishItemNew WHERE discountable_item = ? AND dishid IN (%1)")
                                .arg(catsql::placeholders(part.size()));
        for (const RowMap &row : sqldb::query(db, sql, args)) out << catsql::colString(row, "dishid");
    }
    tx.commit();
    return out;
}

bool isBogo(const Json &offer) { return offer.contains("discount_type") && offer["discount_type"] == "bogo"; }

// Outer blanks are allowed, but a missing, empty or fractional text throws: " 2 " gives 2, and
// "2.0" is refused.
int64_t wholeText(const OptText &text, const char *what)
{
    bool ok = false;
    const qlonglong n = text.value_or(QString()).trimmed().toLongLong(&ok);
    if (!ok) throw RecordTypeError(std::string(what) + " is not a whole number");
    return n;
}

// Inserts of one write, one prepared statement per table and column set.
// The statement is found by comparing the row's column names with those it
// was made for (a table has one or two sets): the names are the writer's
// literals, so equal names are mostly equal addresses.
class Inserter {
public:
    explicit Inserter(SQLite::Database &db) : m_db(db), m_lookups(db) {}
    // Binds the cells by position and runs the statement once. Placeholder i + 1 belongs to cell
    // i, which holds because statementFor matches the columns in the same order as the cells.
    void insert(const char *table, const BoundRow &row)
    {
        sqlite3_stmt *st = statementFor(table, row);
        const auto &cells = row.cells();
        // Bound in place (no copy by SQLite): the bytes stay in the row until the step.
        for (size_t i = 0; i < cells.size(); ++i) {
            const BoundRow::Cell &c = cells[i];
            const int at = int(i + 1);
            int rc = SQLITE_OK;
            switch (c.kind) {
            case BoundRow::Kind::Text: rc = sqlite3_bind_text(st, at, row.data(c), int(c.bytes.size), SQLITE_STATIC); break;
            case BoundRow::Kind::Integer: rc = sqlite3_bind_int64(st, at, c.integer); break;
            case BoundRow::Kind::Real: rc = sqlite3_bind_double(st, at, c.real); break;
            case BoundRow::Kind::Blob: rc = sqlite3_bind_blob(st, at, row.data(c), int(c.bytes.size), SQLITE_STATIC); break;
            case BoundRow::Kind::Null: rc = sqlite3_bind_null(st, at); break;
            }
            if (rc != SQLITE_OK) throw SQLite::Exception(m_db.getHandle(), rc);
        }
        const int rc = sqlite3_step(st);
        // Reset comes before the check, so the statement can be used again even after a failed
        // step. The old bindings still point into this row, but the next insert binds each
        // position anew before it steps.
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) throw SQLite::Exception(m_db.getHandle(), rc);
    }
    catsql::StatementSet &lookups() { return m_lookups; }

private:
    struct Finalize {
        void operator()(sqlite3_stmt *st) const { sqlite3_finalize(st); }
    };
    // The names are kept as bare pointers, so the texts passed in must live as long as the
    // Inserter; string literals do.
    struct Prepared {
        const char *table;
        std::vector<const char *> columns;
        std::unique_ptr<sqlite3_stmt, Finalize> statement;
    };

    static bool same(const char *a, const char *b) { return a == b || std::strcmp(a, b) == 0; }

    // The order of the columns counts: the same names in another order need a statement of their
    // own, because values are bound by position.
    static bool sameColumns(const Prepared &p, const char *table, const BoundRow &row)
    {
        const auto &cells = row.cells();
        if (p.columns.size() != cells.size() || !same(p.table, table)) return false;
        for (size_t i = 0; i < cells.size(); ++i)
            if (!same(p.columns[i], cells[i].name)) return false;
        return true;
    }

    // Tries the statement used last, then the others, and prepares a new one if none fits. Runs of
    // rows for one table are therefore matched at the first try.
    sqlite3_stmt *statementFor(const char *table, const BoundRow &row)
    {
        if (m_last && sameColumns(*m_last, table, row)) return m_last->statement.get();
        for (const std::unique_ptr<Prepared> &p : m_statements)
            if (sameColumns(*p, table, row)) {
                m_last = p.get();
                return p->statement.get();
            }
        auto p = std::make_unique<Prepared>();
        p->table = table;
        // For table t with cells a and b this builds INSERT INTO t("a","b") VALUES (?,?). Table
        // and column names go into the text as they are and must come from code, not from data.
        std::string sql = std::string("INSERT INTO ") + table + "(";
        for (size_t i = 0; i < row.cells().size(); ++i) {
            p->columns.push_back(row.cells()[i].name);
            sql += i ? ",\"" : "\"";
            sql += row.cells()[i].name;
            sql += '"';
        }
        sql += ") VALUES (";
        for (size_t i = 0; i < row.cells().size(); ++i) sql += i ? ",?" : "?";
        sql += ')';
        sqlite3_stmt *st = nullptr;
        const int rc = sqlite3_prepare_v2(m_db.getHandle(), sql.c_str(), int(sql.size()), &st, nullptr);
        // Ownership is taken before the result is checked, so the throw below leaves nothing to be
        // finalized by hand.
        p->statement.reset(st);
        if (rc != SQLITE_OK) throw SQLite::Exception(m_db.getHandle(), rc);
        m_statements.push_back(std::move(p));
        // The pointer stays good when the vector grows, because the vector holds owning pointers
        // and the Prepared objects do not move.
        m_last = m_statements.back().get();
        return st;
    }

    SQLite::Database &m_db;
    catsql::StatementSet m_lookups;
    std::vector<std::unique_ptr<Prepared>> m_statements;
    Prepared *m_last = nullptr;
};

// A larger page cache while one call stores a big catalogue, so the index
// pages stay in memory; the connection's own setting comes back after.
class BulkCache {
public:
    BulkCache(SQLite::Database &db, size_t rows) : m_db(db)
    {
        // Small writes keep the connection's setting. m_set then stays false, and the destructor
        // has nothing to restore.
        if (rows < 2000) return;
        m_old = m_db.execAndGet("PRAGMA cache_size").getInt64();
        // SQLite reads a negative cache size as KiB, not pages: 131072 KiB are 128 MiB.
        m_db.exec("PRAGMA cache_size = -131072");
        m_set = true;
    }
    ~BulkCache()
    {
        if (!m_set) return;
        // An exception must not leave the destructor: thrown while another one is unwinding the
        // stack, it would end the program. A failed reset costs memory, not data.
        try {
            m_db.exec("PRAGMA cache_size = " + std::to_string(m_old));
        } catch (...) {
        }
    }

private:
    SQLite::Database &m_db;
    int64_t m_old = 0;
    bool m_set = false;
};

// Filling an empty item table with a big catalogue: its indexes are dropped
// and built again after the inserts (one sorted build is several times
// faster than as many random index inserts). Inside the caller's
// transaction, so a failure rolls the indexes back too.
class IndexRebuild {
public:
    IndexRebuild(SQLite::Database &db, size_t rows) : m_db(db)
    {
        // With either early return m_create stays empty, so finish() does nothing. In replaceAll
        // the table has been cleared just before, so a list of 2000 entries or more takes the
        // rebuild path; adding to a filled table keeps its indexes in place.
        if (rows < 2000) return;
        if (sqldb::queryFirst(db, QStringLiteral("SELECT 1 FROM tblDishItemNew LIMIT 1"))) return;
        // Rows without sql are the indexes SQLite makes itself for UNIQUE and PRIMARY KEY rules,
        // which cannot be dropped. The statement text is saved because dropping an index removes
        // its row from sqlite_master.
        for (const RowMap &row : sqldb::query(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                                                 "AND tbl_name = 'tblDishItemNew' AND sql IS NOT NULL"))) {
            m_db.exec("DROP INDEX \"" + catsql::colString(row, "name").toStdString() + "\"");
            m_create.push_back(catsql::colString(row, "sql").toStdString());
        }
    }
    // Must be called before the caller commits: no destructor does this work, and a commit without
    // it would leave the table without these indexes. If an insert throws first, the rollback
    // brings them back.
    void finish()
    {
        for (const std::string &sql : m_create) m_db.exec(sql);
        m_create.clear();
    }

private:
    SQLite::Database &m_db;
    std::vector<std::string> m_create;
};

// The rows of each item in the order they are inserted, per table.
void storeRows(SQLite::Database &db, Inserter &ins, const CatalogueItemRows &rows)
{
    (void)db;
    ins.insert("tblDishItemNew", rows.item);
    for (const BoundRow &p : rows.preferences) ins.insert("tblpreference", p);
    for (const CatalogueItemRows::Modifier &m : rows.modifiers) {
        // IS is used in place of = so that a NULL dish or category matches a stored NULL. The
        // look-up runs on the same connection as the inserts, so it also finds a pair stored
        // moments ago in this transaction, and a repeated modifier is stored once.
        const auto found = ins.lookups().first(
            QStringLiteral("SELECT id FROM tblmodifier WHERE dish_id IS ? AND cat_id IS ? LIMIT 1"), {m.dishId, m.catId});
        if (!found) ins.insert("tblmodifier", m.row);
    }
    for (const BoundRow &c : rows.combos) ins.insert("tblcombo", c);
}

// The id of an entry, as far as it can be read.
QString entryId(const Json &entry)
{
    // This is called for entries that were already refused, so a failure to read the id must not
    // stop the rest. It gives an empty id, which logRefusedItems prints as "(none)".
    try {
        return entry.is_object() ? rec::textFormOrWhenNull(entry, "dishid", QString()) : QString();
    } catch (const std::exception &) {
        return {};
    }
}

// Converts and stores the entries one after another and gives back those that could not be
// converted. It needs the caller's transaction, because the indexes may be missing between the
// constructor of IndexRebuild and finish().
std::vector<RefusedItem> storeItems(SQLite::Database &db, const Json &items, bool isDravo)
{
    if (!items.is_array()) throw RecordTypeError("item list is not a JSON list");
    BulkCache cache(db, items.size());
    IndexRebuild indexes(db, items.size());
    Inserter ins(db);
    std::vector<RefusedItem> refused;
    int index = 0;
    for (const Json &obj : items) {
        std::optional<CatalogueItemRows> rows;
        // The try covers the conversion alone. A refused entry has written nothing yet, so no side
        // rows are left behind. A database error in storeRows is not caught here and ends the
        // whole write.
        try {
            rows.emplace(itemrows::rows(rec::requireObject(obj, "item"), isDravo));
        } catch (const RecordTypeError &e) {
            // One item the server sent wrong keeps none of the others out.
            refused.push_back(RefusedItem{index, entryId(obj), QString::fromUtf8(e.what())});
        }
        if (rows) storeRows(db, ins, *rows);
        // Refused entries are counted too, so the index in the log is the position in the list as
        // received.
        ++index;
    }
    indexes.finish();
    return refused;
}

// Opens no transaction. The side tables are emptied with the items, because their rows refer to
// items by dish id.
void clearCatalogue(SQLite::Database &db)
{
    sqldb::exec(db, QStringLiteral("DELETE FROM tblDishItemNew"));
    sqldb::exec(db, QStringLiteral("DELETE FROM tblcombo"));
    sqldb::exec(db, QStringLiteral("DELETE FROM tblmodifier"));
    sqldb::exec(db, QStringLiteral("DELETE FROM tblpreference"));
}

// Handle (and its file) on which the extra indexes were made.
sqlite3 *g_indexedHandle = nullptr;
QString g_indexedPath;

} // namespace

// --- schema --------------------------------------------------------------------

void DBDishes::ensureRetailSchema()
{
    SQLite::Database &db = LocalDatabase::db().database();
    LocalDatabase::ensureRetailSchema(db);
    const QString path = LocalDatabase::databasePath();
    // A database that was closed and opened again may get the same handle address, so the path is
    // compared as well. Once both match, the call costs no index statements.
    if (g_indexedHandle == db.getHandle() && g_indexedPath == path) return;
    try {
        // Grid pages of every item in name order.
        db.exec("CREATE INDEX IF NOT EXISTS idx_dish_name_nocase ON tblDishItemNew(dishnmae COLLATE NOCASE)");
        // The item's side rows (cart add, delta sync deletes, the modifier
        // check of every item stored).
        db.exec("CREATE INDEX IF NOT EXISTS idx_pref_dish ON tblpreference(dish_id)");
        db.exec("CREATE INDEX IF NOT EXISTS idx_pref_id ON tblpreference(pre_id)");
        db.exec("CREATE INDEX IF NOT EXISTS idx_combo_dish ON tblcombo(dish_id)");
        db.exec("CREATE INDEX IF NOT EXISTS idx_modifier_dish_cat ON tblmodifier(dish_id, cat_id)");
        g_indexedHandle = db.getHandle();
        g_indexedPath = path;
    } catch (const std::exception &e) {
        // The reads still work without them, only slower; the next call retries.
        qWarning() << "catalogue indexes not made:" << e.what();
    }
}

// --- grid, search, variants, brands, counts ---------------------------------------

bool DBDishes::isVariantChild(const OptText &parentId)
{
    // NULL, an empty text and "0" all stand for an item without a parent.
    return parentId && !parentId->isEmpty() && *parentId != QLatin1String("0");
}

// Builds a Conversion for this one row, so nothing is shared between calls. For a list, one
// Conversion for all the rows saves repeated look-ups.
DishPojo DBDishes::dishInfo(const QWidget *context, const RowMap &row, bool allowOffer, bool applyMembership)
{
    Conversion conv(LocalDatabase::db().database(), context, allowOffer);
    return conv.dishInfo(row, applyMembership);
}

// Covers the whole table and uses the plain price column, whatever the order type. getDishes uses
// minPricesOf instead, which is limited to the parents on the page and follows the price tag.
std::map<QString, QString> DBDishes::parentMinPrices()
{
    catsql::StatementSet st(LocalDatabase::db().database());
    return minPrices(st,
                     QStringLiteral("SELECT parent_id as pid, MIN(CAST(price AS REAL)) as minp FROM tblDishItemNew WHERE "
                                    "parent_id IS NOT NULL AND parent_id <> '' AND parent_id <> '0' GROUP BY parent_id"),
                     {});
}

std::vector<DishPojo> DBDishes::getDishes(const QWidget *context, const QString &categoryId, std::optional<int> limitNo,
                                          std::optional<int> page, const std::optional<QString> &platform)
{
    // Builds one grid page. The category "-1" means the whole table, "-2" the best sellers and "0"
    // no category filter. The rows are converted, the lowest child prices are fetched for the
    // parents among them, and the variant children are then dropped, so that a product with
    // variants shows as one tile.
    const bool allowOffer = allowItemOffer();
    const bool alpha = KeyConst::retriveVal(QStringLiteral("isItemAlpha"));
    // Platforms other than "2", "3" and "4" stay on the plain price here, while the look-ups
    // further down ask forOrderType for whatever platform they get.
    QString tag = QStringLiteral("price");
    if (platform && (*platform == QLatin1String("2") || *platform == QLatin1String("4") || *platform == QLatin1String("3")))
        tag = pricetag::forOrderType(platform);

    // This id also skips the platform filter, the sorting and the paging below.
    const bool all = categoryId == QLatin1String("-1");
    const bool best = categoryId == QLatin1String("-2");
    QStringList where;
    sqldb::Args args;
    if (best) {
        where << QStringLiteral("best_selling = 'true'");
    } else if (!all && categoryId != QLatin1String("0")) {
        where << QStringLiteral("cusineid = ?");
        args.emplace_back(categoryId);
    }
    if (platform && !all) {
        where << QStringLiteral("(platform = '1' OR platform LIKE ? ESCAPE '\\')");
        // The conditions use unnumbered placeholders, so the arguments must be added in the order
        // the conditions are: category first, then platform, then limit and offset.
        args.emplace_back(catsql::likeContains(*platform));
    }
    QString sql = QStringLiteral("SELECT * FROM tblDishItemNew");
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    if (best) {
        // Best sellers are held to 40 rows; limitNo and page have no effect on them.
        sql += QStringLiteral(" ORDER BY id LIMIT 40");
    } else if (!all) {
        sql += alpha ? QStringLiteral(" ORDER BY dishnmae COLLATE NOCASE ASC") : QStringLiteral(" ORDER BY id");
        if (limitNo && page) {
            sql += QStringLiteral(" LIMIT ? OFFSET ?");
            args.emplace_back(int64_t(*limitNo));
            // Pages count from 1: with a limit of 20, page 3 starts at offset 40. Paging applies
            // only when both values are given.
            args.emplace_back(int64_t(*page - 1) * int64_t(*limitNo));
        }
    }

    SQLite::Database &db = handle();
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    const std::vector<RowMap> rows = conv.st.rows(sql, args);
    std::vector<DishPojo> out;
    if (rows.empty()) {
        tx.commit();
        return out;
    }
    std::vector<DishPojo> items = convertAll(conv, rows, tag);
    QStringList parents;
    for (const DishPojo &d : items)
        if (!isVariantChild(d.parentId) && d.dishid && !d.dishid->isEmpty() && *d.dishid != QLatin1String("0"))
            parents << *d.dishid;
    // Read inside the same transaction as the rows, so the tile prices and the items belong to one
    // state of the table.
    const std::map<QString, QString> minPrice = minPricesOf(conv.st, parents, tag);
    tx.commit();
    for (DishPojo &d : items) {
        // Children are dropped after the query has counted them, so a full page of limitNo rows
        // may give fewer tiles.
        if (isVariantChild(d.parentId)) continue;
        if (d.dishid) {
            const auto it = minPrice.find(*d.dishid);
            if (it != minPrice.end()) {
                d.hasVariants = true;
                // A parent priced 100 with children at 80 and 95 shows "80". When the children
                // have no price, the lowest one is an empty text and the parent keeps its own.
                if (!it->second.isEmpty()) d.price = it->second;
            }
        }
        out.push_back(std::move(d));
    }
    return out;
}

namespace {
// The item rows of the given ids, in their order (a missing id is skipped).
// One statement for them all, and the column names made into texts once:
// the rows of one table's SELECT * have unique names, so each value is
// appended without looking for its name first.
std::vector<RowMap> rowsById(SQLite::Database &db, const std::vector<int64_t> &ids)
{
    SQLite::Statement st(db, "SELECT * FROM tblDishItemNew WHERE id = ?");
    const int n = st.getColumnCount();
    std::vector<QString> names;
    names.reserve(size_t(n));
    for (int i = 0; i < n; ++i) names.push_back(QString::fromUtf8(st.getColumnName(i)));
    std::vector<RowMap> rows;
    rows.reserve(ids.size());
    for (int64_t id : ids) {
        st.bind(1, static_cast<int64_t>(id));
        if (st.executeStep()) {
            RowMap row;
            row.reserve(size_t(n));
            for (int i = 0; i < n; ++i) row.add(names[size_t(i)], sqldb::columnValue(st.getColumn(i)));
            rows.push_back(std::move(row));
        }
        // The statement must be reset before the next id can be bound to it.
        st.reset();
    }
    return rows;
}
} // namespace

std::vector<DishPojo> DBDishes::filterItems(const QWidget *context, const QString &text,
                                            const std::optional<QString> &orderType)
{
    // Searches by name, batch, barcode and product number, at most 50 items. An ordinary text goes
    // to the in-memory ItemSearchIndex, whose ids are then read from the table. An empty text, or
    // one with a NUL character, runs the SQL built here instead.
    const bool allowOffer = allowItemOffer();
    const QString tag = pricetag::forSearch(orderType);
    const QString contains = catsql::likeContains(text);
    const QString escaped = catsql::likeEscaped(text);
    sqldb::Args args{contains};
    QString sql = QStringLiteral(
        "SELECT * FROM tblDishItemNew WHERE  (dishnmae LIKE ?1 ESCAPE '\\' or batch_no like ?1 ESCAPE '\\' or "
        "(barcode_no like ?1 ESCAPE '\\' and barcode_no <> 'null') or prodct_no like ?1 ESCAPE '\\')");
    if (orderType) {
        sql += QStringLiteral(" and (platform = '1' or platform like ?2 ESCAPE '\\')");
        args.emplace_back(catsql::likeContains(*orderType));
    } else {
        // ?2 does not occur in the statement in this case, but ?3 to ?5 do, so a filler keeps
        // their positions right.
        args.emplace_back(QString());
    }
    // Ranks exact names first, then names that begin with the text, then names that end with it,
    // then the rest. For "tea" the order is "tea", "tea cake", "green tea", "steam".
    sql += QStringLiteral(" ORDER BY CASE WHEN dishnmae = ?3 THEN 0 WHEN dishnmae LIKE ?4 ESCAPE '\\' THEN 1 "
                          "WHEN dishnmae LIKE ?5 ESCAPE '\\' THEN 2 ELSE 3 END, dishnmae ASC LIMIT 50");
    args.emplace_back(text);
    args.emplace_back(escaped + QLatin1Char('%'));
    args.emplace_back(QLatin1Char('%') + escaped);

    SQLite::Database &db = handle();
    // Must be read before the ReadTransaction below, which would itself turn autocommit off. It
    // tells the index refresh whether the caller already had a transaction open.
    const bool ownTransaction = sqlite3_get_autocommit(db.getHandle()) != 0;
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    std::vector<RowMap> rows;
    if (text.isEmpty() || text.contains(QChar(0))) {
        rows = conv.st.rows(sql, args);
    } else {
        ItemSearchIndex &index = ItemSearchIndex::instance();
        index.refresh(db, ownTransaction);
        const std::vector<int64_t> ids = index.search(text, orderType, 50);
        // rowsById keeps the order of the ids, so the ranking of the index carries over to the
        // result.
        if (!ids.empty()) rows = rowsById(db, ids);
    }
    std::vector<DishPojo> out = convertAll(conv, rows, tag);
    tx.commit();
    return out;
}

// Searches the name alone, with no limit and no fixed order, and applies no price tag, so the
// items carry the plain price.
std::vector<DishPojo> DBDishes::filterItems1(const QWidget *context, const QString &text)
{
    const bool allowOffer = allowItemOffer();
    SQLite::Database &db = handle();
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    std::vector<DishPojo> out = convertAll(
        conv, conv.st.rows(QStringLiteral("SELECT * FROM tblDishItemNew WHERE dishnmae LIKE ? ESCAPE '\\'"),
                           {catsql::likeContains(text)}),
        std::nullopt);
    tx.commit();
    return out;
}

// The children come sorted by size and then colour, compared as they are stored, at the price of
// the order type.
std::vector<DishPojo> DBDishes::getVariantChildren(const QWidget *context, const QString &parentId,
                                                    const std::optional<QString> &orderType)
{
    const bool allowOffer = allowItemOffer();
    SQLite::Database &db = handle();
    Conversion conv(db, context, allowOffer);
    return convertAll(
        conv,
        conv.st.rows(QStringLiteral("SELECT * FROM tblDishItemNew WHERE parent_id = ? ORDER BY attr_size, attr_color"),
                     {parentId}),
        pricetag::forOrderType(orderType));
}

// Gives plain rows, not items: the columns are renamed, neither offers nor price tags are applied,
// and the list stops at 500.
std::vector<RowMap> DBDishes::getItemsByBrand(const QString &brand)
{
    return sqldb::query(handle(),
                        QStringLiteral("SELECT dishid as dishid, dishnmae as dishname, price as price, brand as brand, "
                                       "cusineid as cuisine_id FROM tblDishItemNew WHERE brand = ? ORDER BY dishnmae "
                                       "COLLATE NOCASE LIMIT 500"),
                        {brand});
}

QStringList DBDishes::getBrands()
{
    QStringList out;
    for (const RowMap &row :
         sqldb::query(handle(), QStringLiteral("SELECT DISTINCT brand FROM tblDishItemNew WHERE brand IS NOT NULL AND "
                                               "brand <> '' ORDER BY brand COLLATE NOCASE")))
        out << catsql::colString(row, "brand");
    return out;
}

// Stops at the first row, so it stays cheap on a large table where a count would not.
bool DBDishes::hasDishes()
{
    SQLite::Database &db = LocalDatabase::db().database();
    return sqldb::queryFirst(db, QStringLiteral("SELECT 1 AS one FROM tblDishItemNew LIMIT 1")).has_value();
}

int64_t DBDishes::getDishCount()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const auto row = sqldb::queryFirst(db, QStringLiteral("SELECT COUNT(*) as cnt FROM tblDishItemNew"));
    tx.commit();
    if (!row) return 0;
    const DbValue &v = row->get(QStringLiteral("cnt"));
    return std::holds_alternative<int64_t>(v) ? std::get<int64_t>(v) : 0;
}

// --- look-ups ---------------------------------------------------------------------

std::optional<DishPojo> DBDishes::getItemByBarcode(const QWidget *context, const QString &code,
                                                   const std::optional<QString> &platform)
{
    // The stored text "null" is a missing barcode, no code to find.
    if (code.trimmed() == QLatin1String("null")) return std::nullopt;
    const bool allowOffer = allowItemOffer();
    const QString tag = pricetag::forOrderType(platform);
    SQLite::Database &db = handle();
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    const QString sql = QStringLiteral("SELECT * FROM tblDishItemNew where barcode_no = ?1 or prodct_no = ?1");
    std::optional<RowMap> row = conv.st.first(sql, {code});
    // A second try puts a zero in front, for codes stored with a leading zero that the scan leaves
    // out: "12345" is then looked up as "012345". An exact match wins, since this runs only when
    // the first query found nothing.
    if (!row) row = conv.st.first(sql, {QLatin1Char('0') + code});
    std::optional<DishPojo> out = pricedItem(conv, row, tag);
    tx.commit();
    return out;
}

std::optional<DishPojo> DBDishes::getItemWithoutCode(const QWidget *context, const QString &dishId,
                                                     const std::optional<QString> &platform)
{
    // A stored code of "null" is none, as the labels read it.
    return pricedById(context, platform,
                      QStringLiteral("SELECT * FROM tblDishItemNew WHERE dishid = ? AND TRIM(COALESCE(barcode_no, '')) IN "
                                     "('', 'null') AND TRIM(COALESCE(prodct_no, '')) IN ('', 'null')"),
                      dishId);
}

std::optional<DishPojo> DBDishes::getItemByDishId(const QWidget *context, const QString &dishId,
                                                  const std::optional<QString> &platform)
{
    return pricedById(context, platform, kItemById, dishId);
}

std::optional<DishPojo> DBDishes::getItemByProductNo(const QWidget *context, const QString &productNo,
                                                     const std::optional<QString> &orderType)
{
    const bool allowOffer = allowItemOffer();
    const QString tag = pricetag::forOrderType(orderType);
    // The code is trimmed and first compared with the whole column, then with the parts of a comma
    // list.
    const QString code = productNo.trimmed();
    SQLite::Database &db = handle();
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    std::optional<RowMap> row = conv.st.first(QStringLiteral("SELECT * FROM tblDishItemNew where prodct_no = ?"), {code});
    // Commas around both sides make the match hold for whole parts: "12, 45" becomes ",12,45,",
    // which contains ",45," but not ",5,". The blanks are taken out of the column, and the code is
    // escaped so that "%" and "_" in it stand for themselves.
    if (!row)
        row = conv.st.first(QStringLiteral("SELECT * FROM tblDishItemNew where (',' || REPLACE(prodct_no,' ','') || ',') "
                                           "LIKE ? ESCAPE '\\'"),
                            {QStringLiteral("%,") + catsql::likeEscaped(code) + QStringLiteral(",%")});
    std::optional<DishPojo> out = pricedItem(conv, row, tag);
    tx.commit();
    return out;
}

// Like getItemByProductNo, but it looks at the barcode as well and gives back all matching items,
// so the caller can offer a choice. The list search runs only when no item matches the code
// exactly.
std::vector<DishPojo> DBDishes::searchItem(const QWidget *context, const QString &code,
                                           const std::optional<QString> &orderType)
{
    const bool allowOffer = allowItemOffer();
    const QString tag = pricetag::forOrderType(orderType);
    const QString c = code.trimmed();
    // The stored text "null" is a missing barcode, no code to find.
    if (c == QLatin1String("null")) return {};
    SQLite::Database &db = handle();
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    std::vector<RowMap> rows =
        conv.st.rows(QStringLiteral("SELECT * FROM tblDishItemNew where prodct_no = ?1 or barcode_no = ?1"), {c});
    if (rows.empty())
        rows = conv.st.rows(QStringLiteral("SELECT * FROM tblDishItemNew where (',' || REPLACE(prodct_no,' ','') || ',') "
                                           "LIKE ?1 ESCAPE '\\' or (',' || REPLACE(barcode_no,' ','') || ',') LIKE ?1 "
                                           "ESCAPE '\\'"),
                            {QStringLiteral("%,") + catsql::likeEscaped(c) + QStringLiteral(",%")});
    std::vector<DishPojo> out = convertAll(conv, rows, tag);
    tx.commit();
    return out;
}

// The result does not follow the order of itemIds, and an id listed twice within one chunk gives
// its row once. Ids that are not stored are simply missing.
std::vector<DishPojo> DBDishes::getItemList(const QWidget *context, const QString &itemIds,
                                            const std::optional<QString> &orderType)
{
    const bool allowOffer = allowItemOffer();
    const QString tag = pricetag::forOrderType(orderType);
    const QStringList ids = catsql::splitIds(itemIds);
    SQLite::Database &db = handle();
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    std::vector<RowMap> rows;
    for (qsizetype at = 0; at < ids.size(); at += kChunk) {
        const QStringList part = ids.mid(at, kChunk);
        const QString sql =
            QStringLiteral("SELECT * FROM tblDishItemNew WHERE dishid IN (%1)").arg(catsql::placeholders(part.size()));
        qDebug().noquote() << sql << part;
        for (RowMap &r : conv.st.rows(sql, catsql::textArgs(part))) rows.push_back(std::move(r));
    }
    for (const RowMap &r : rows) {
        QStringList cols;
        for (const auto &[name, v] : r.columns()) cols << name + QLatin1Char('=') + rec::valueTextForm(v);
        qDebug().noquote() << cols.join(QStringLiteral(", "));
    }
    std::vector<DishPojo> out = convertAll(conv, rows, tag);
    tx.commit();
    return out;
}

// Builds the full item for one row: besides the item itself it loads the preferences, the combo or
// package parts and the modifier categories, and sets the matching flags to "true". Offers follow
// the setting and the timing groups. The price tag is left to the caller, as getDishData shows.
DishPojo DBDishes::dishDescription(const QWidget *context, const RowMap &row, bool allowOffer,
                                   const std::optional<QString> &orderType)
{
    DishPojo d = DishPojo::fromMap(row);
    if (allowOffer) {
        if (d.offers && !d.offers->isEmpty()) {
            const Json o = rec::parse(*d.offers);
            if (o.is_object() && isBogo(o)) d.offers = QString();
        }
    } else {
        d.offers = QString();
        d.discountAmount = QString();
    }
    const QString id = d.dishid.value_or(QString());
    d.pre = DBPreference::getPref(id, orderType);
    std::vector<ComboItem> parts = DBCombo::getcombo(id);
    // The parts come from one table and go to one of two lists, by the item type, so one item does
    // not get both from here.
    if (d.itemType == QLatin1String("package")) d.packageItem = std::move(parts);
    else d.comboItem = std::move(parts);
    if (!d.comboItem.empty()) d.comboFlag = QStringLiteral("true");
    if (!d.packageItem.empty()) d.packageFlag = QStringLiteral("true");
    if (!d.pre.empty()) {
        d.preflag = QStringLiteral("true");
        // Modifier categories are loaded only for an item with preferences; without them
        // modifierCat keeps what fromMap gave it.
        d.modifierCat = DBModifier::getModifierList(id);
    }
    if (d.cusineid && !d.cusineid->isEmpty()) d.cusinenm = DBCuisine::getCategorynm(*d.cusineid);
    // Without a context the timing test is skipped and a timed offer stays on the item.
    if (context && d.offers && !d.offers->isEmpty() && d.offers->contains(QLatin1String("timing_group_id"))) {
        if (!OfferGroupCheck::current().checkOfferGroup(context, *d.offers, DBTimeGroup::getTmGroup())) {
            d.offers = QString();
            d.discountAmount = QString();
        }
    }
    return d;
}

std::optional<DishPojo> DBDishes::getDishData(const QString &itemId, const QWidget *context,
                                              const std::optional<QString> &platform)
{
    const bool allowOffer = allowItemOffer();
    const QString tag = pricetag::forOrderType(platform);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::optional<RowMap> row = sqldb::queryFirst(db, kItemById, {itemId});
    std::optional<DishPojo> out;
    if (row) {
        // The helpers called here, DBCombo::getcombo among them, open read transactions of their
        // own inside this one, so sqldb's transactions must be able to nest.
        out = dishDescription(context, *row, allowOffer, platform);
        // The price the tile, the search and the scan show is the price charged.
        applyPriceTag(*out, *row, tag);
    }
    tx.commit();
    return out;
}

std::optional<RowMap> DBDishes::getItemById(const QString &itemId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::optional<RowMap> row = sqldb::queryFirst(db, kItemById, {itemId});
    tx.commit();
    return row;
}

std::optional<RowMap> DBDishes::getItemStockById(const QString &itemId)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    std::optional<RowMap> row = sqldb::queryFirst(
        db, QStringLiteral("SELECT trackstock, currrentstock, purchase_unit_id, used_unit_id FROM tblDishItemNew WHERE dishid = ?"),
        {itemId});
    tx.commit();
    return row;
}

// Gives the stock columns keyed by item id. Ids without a row are missing from the map, so callers
// must test for them. If two rows share an id, the first one read stays.
std::map<QString, RowMap> DBDishes::getItemStocksByIds(const QStringList &itemIds)
{
    std::map<QString, RowMap> out;
    if (itemIds.isEmpty()) return out;
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    constexpr qsizetype kChunk = 500; // well below SQLite's bound-value limit
    for (qsizetype from = 0; from < itemIds.size(); from += kChunk) {
        const qsizetype n = std::min(kChunk, itemIds.size() - from);
        // Starts with one mark and adds n - 1 more, so 3 ids give "?,?,?". n is at least 1 here
        // because the loop ends before an empty chunk.
        QString marks = QStringLiteral("?");
        for (qsizetype i = 1; i < n; ++i) marks += QStringLiteral(",?");
        sqldb::Args args;
        args.reserve(size_t(n));
        for (qsizetype i = 0; i < n; ++i) args.emplace_back(itemIds[from + i]);
        for (RowMap &row : sqldb::query(db,
                                        QStringLiteral("SELECT dishid, trackstock, currrentstock, purchase_unit_id, "
                                                       "used_unit_id FROM tblDishItemNew WHERE dishid IN (") +
                                            marks + QLatin1Char(')'),
                                        args)) {
            // The id is copied out first, because the row itself is moved into the map on the next
            // line.
            QString id = rec::colTextForm(row, "dishid");
            out.emplace(std::move(id), std::move(row));
        }
    }
    tx.commit();
    return out;
}

QString DBDishes::changeStamp()
{
    SQLite::Database &db = LocalDatabase::db().database();
    // data_version moves with other connections' commits, the total with this one's.
    const int others = db.execAndGet("PRAGMA data_version").getInt();
    // A result such as "3/120" is meant for comparison with an earlier one. Both counters belong
    // to this connection, so stamps from different connections cannot be compared. Writes to other
    // tables move them too: a changed stamp means that something was written, not that an item
    // was.
    return QString::number(others) + QLatin1Char('/') + QString::number(db.getTotalChanges());
}

// Tests the code exactly as given, in both code columns, without the leading-zero try of
// getItemByBarcode.
bool DBDishes::hasBarcode(const QString &code)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    const std::optional<RowMap> row = sqldb::queryFirst(
        db, QStringLiteral("SELECT dishid FROM tblDishItemNew WHERE barcode_no = ?1 OR prodct_no = ?1 LIMIT 1"), {code});
    tx.commit();
    return row.has_value();
}

QString DBDishes::getDisheName(const QString &itemId)
{
    const auto row = getItemById(itemId);
    return row ? catsql::colString(*row, "dishnmae") : QString();
}

QString DBDishes::getCuisineId(const QString &itemId)
{
    const auto row = getItemById(itemId);
    return row ? catsql::colString(*row, "cusineid") : QString();
}

// --- offers and discount flags ------------------------------------------------------

std::optional<Json> DBDishes::bogoOffersByItem(const DishOrderPojo &line, const QWidget *context)
{
    // Finds the bogo offer of the line's item that the cart fulfils now, and gives it back as JSON
    // with the paid quantity and the cart positions added. No stored offer, a closed timing group,
    // an item missing from the cart or too small a quantity gives no answer, while a malformed
    // offer throws.
    SQLite::Database &db = LocalDatabase::db().database();
    std::vector<RowMap> rows;
    {
        sqldb::ReadTransaction tx(db);
        rows = sqldb::query(db, QStringLiteral("SELECT * FROM tblDishItemNew WHERE offer LIKE '%bogo%' AND dishid = ?"),
                            {rec::dv(line.dishid)});
        tx.commit();
    }
    std::optional<Json> answer;
    std::optional<std::vector<TimeGroupPojo>> groups;
    for (const RowMap &row : rows) {
        const QString stored = catsql::colString(row, "offer");
        Json offer = rec::parse(stored);
        if (!offer.is_object()) throw RecordTypeError("item offer is not a JSON object");
        // The LIKE above only narrows the rows, since "bogo" may stand anywhere in the text; the
        // parsed discount_type decides.
        if (!isBogo(offer)) continue;
        if (stored.contains(QLatin1String("timing_group_id"))) {
            if (!groups) groups = DBTimeGroup::getTmGroup();
            if (!OfferGroupCheck::current().checkOfferGroup(context, stored, *groups)) continue;
        }
        const std::optional<int64_t> minQty = rec::wholeNumber(offer, "paid_item_min_qty", true);
        if (!minQty) throw RecordTypeError("member paid_item_min_qty is not a whole number");
        const QStringList paidIds = rec::textForm(offer, "paid_item_id").split(QLatin1Char(','));
        const QString dishid = catsql::colString(row, "dishid");
        const int64_t itemId = wholeText(dishid, "item id");
        const auto &cart = AppConst::selidlist;
        // The item that carries the offer must itself be in the cart's id list.
        if (std::find(cart.begin(), cart.end(), itemId) == cart.end()) continue;
        int64_t total = 0;
        QStringList positions;
        const auto &lines = AppConst::dishorederlist;
        for (size_t i = 0; i < lines.size(); ++i) {
            const DishOrderPojo &l = lines[i];
            if (!l.dishid || !paidIds.contains(*l.dishid)) continue;
            if (l.isnew != true) continue;
            if (l.bogoId && !l.bogoId->isEmpty()) continue;
            total += wholeText(l.qty, "cart line quantity");
            // These are indexes into AppConst::dishorederlist, so they hold only until lines are
            // added, removed or moved there.
            positions << QString::number(i);
        }
        if (total < *minQty) continue;
        // Replaces the list of paid ids in the answer by the id of the item with the offer. The
        // list as stored can still be read from "origin", which keeps the whole text.
        offer["paid_item_id"] = ss(dishid);
        offer["cart_paid_item_qty"] = total;
        offer["cart_paid_item_pos"] = ss(positions.join(QLatin1Char(',')));
        offer["origin"] = ss(stored);
        // The loop goes on, so if several rows share the id, the last fulfilled offer is the
        // answer.
        answer = std::move(offer);
    }
    return answer;
}

DishPojo DBDishes::getMembershipOffer(const QString &itemId, const std::optional<QString> &orderType,
                                      const QWidget *context)
{
    const bool allowOffer = allowItemOffer();
    const QString tag = pricetag::forOrderType(orderType);
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::ReadTransaction tx(db);
    Conversion conv(db, context, allowOffer);
    const std::optional<RowMap> row = conv.st.first(kItemById, {itemId});
    DishPojo out;
    if (row) {
        // The membership flag keeps the offer even when the setting allow_item_offer is off; the
        // bogo and timing tests still apply. If the item is not stored, a default DishPojo comes
        // back, so callers have to look at its fields.
        out = conv.dishInfo(*row, true);
        applyPriceTag(out, *row, tag);
    }
    tx.commit();
    return out;
}

QStringList DBDishes::itemAllowDisc() { return cartIdsWithFlag("true"); }
QStringList DBDishes::nonDiscItem() { return cartIdsWithFlag("false"); }

// --- writes ------------------------------------------------------------------------

void DBDishes::addDishes(const Json &items)
{
    const bool isDravo = outletidentity::signedInIsDravo();
    SQLite::Database &db = handle();
    sqldb::Transaction tx(db);
    const std::vector<RefusedItem> refused = storeItems(db, items, isDravo);
    tx.commit();
    // Logged after the commit, so a write that was rolled back reports no refused entries.
    logRefusedItems(refused);
}

void DBDishes::replaceAll(const Json &items)
{
    const bool isDravo = outletidentity::signedInIsDravo();
    SQLite::Database &db = handle();
    sqldb::Transaction tx(db);
    // Clearing and filling share one transaction: if the list is not an array or the database
    // fails, the old catalogue stays. A single refused entry does not bring that about, so its
    // earlier row is gone after the commit.
    clearCatalogue(db);
    const std::vector<RefusedItem> refused = storeItems(db, items, isDravo);
    tx.commit();
    logRefusedItems(refused);
}

void logRefusedItems(const std::vector<RefusedItem> &refused)
{
    for (const RefusedItem &r : refused)
        qWarning().noquote() << "item not stored: entry" << r.index << "id" << (r.id.isEmpty() ? QStringLiteral("(none)") : r.id)
                             << "-" << r.reason;
}

CatalogueItemRows DBDishes::rowsOf(const DishPojo &d, bool isDravo) { return itemrows::rowsOf(d, isDravo); }

// Holds the Inserter between pages, so the statements prepared for the first page serve the later
// ones. The database is held by reference and must outlive the PageStore.
struct DBDishes::PageStore::Impl {
    explicit Impl(SQLite::Database &db) : db(db), ins(db) {}
    SQLite::Database &db;
    Inserter ins;
};

DBDishes::PageStore::PageStore(SQLite::Database &db) : m_impl(std::make_unique<Impl>(db)) {}

// Defined here because the unique_ptr can delete Impl only where that type is complete.
DBDishes::PageStore::~PageStore() = default;

// Deletes first and then inserts, so an item named in both lists is replaced and not doubled. Both
// steps share one transaction, and a failure leaves the page as it was before. The delete opens a
// transaction of its own inside this one.
void DBDishes::PageStore::store(const QStringList &deleteIds, const std::vector<CatalogueItemRows> &items)
{
    sqldb::Transaction tx(m_impl->db);
    deleteByDishIds(m_impl->db, deleteIds);
    for (const CatalogueItemRows &rows : items) storeRows(m_impl->db, m_impl->ins, rows);
    tx.commit();
}

void DBDishes::deleteAll(SQLite::Database &db)
{
    sqldb::Transaction tx(db);
    clearCatalogue(db);
    tx.commit();
}

void DBDishes::deleteAll()
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    clearCatalogue(db);
    tx.commit();
}

void DBDishes::deleteByDishIds(const QStringList &ids)
{
    if (ids.isEmpty()) return;
    deleteByDishIds(LocalDatabase::db().database(), ids);
}

// Removes items with their combo and preference rows in one transaction, also across several
// chunks. Rows of tblmodifier stay; storeRows tests for them before it inserts, so storing the
// item again does not double them.
void DBDishes::deleteByDishIds(SQLite::Database &db, const QStringList &ids)
{
    if (ids.isEmpty()) return;
    sqldb::Transaction tx(db);
    for (qsizetype at = 0; at < ids.size(); at += kChunk) {
        const QStringList part = ids.mid(at, kChunk);
        const QString in = catsql::placeholders(part.size());
        const sqldb::Args args = catsql::textArgs(part);
        sqldb::exec(db, QStringLiteral("DELETE FROM tblDishItemNew WHERE dishid IN (%1)").arg(in), args);
        sqldb::exec(db, QStringLiteral("DELETE FROM tblcombo WHERE dish_id IN (%1)").arg(in), args);
        sqldb::exec(db, QStringLiteral("DELETE FROM tblpreference WHERE dish_id IN (%1)").arg(in), args);
    }
    tx.commit();
}

// The text is stored as given, without a check that it is a number. An unknown id changes no row
// and raises no error.
void DBDishes::updateStock(const QString &itemId, const QString &stock)
{
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    sqldb::exec(db, QStringLiteral("UPDATE tblDishItemNew SET currrentstock = ? WHERE dishid = ?"), {stock, itemId});
    tx.commit();
}

void DBDishes::updateData(const DishPojo &dish)
{
    const bool isDravo = outletidentity::signedInIsDravo();
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    // Writes the full column set of toMap to the rows with this id. updateFromServer is the way to
    // change just the columns that were sent.
    sqldb::update(db, kTable, dish.toMap(isDravo), QStringLiteral("dishid=?"), {rec::dv(dish.dishid)});
    tx.commit();
}

// Gives the columns that depend on one member of a server item: "dishname" gives dishnmae, and
// "allow_open_price" gives extra1, offer and discount. An unknown member gives an empty list and
// is thereby ignored by updateFromServer. The table has to follow DishPojo::toMap, or a sent value
// is silently left out of the update.
QStringList DBDishes::columnsOf(const QString &key, bool isDravo)
{
    // Server item member -> the row columns DishPojo::toMap writes from it.
    static const std::unordered_map<std::string, std::vector<const char *>> kColumns{
        {"dishid", {"dishid"}},
        {"cusineid", {"cusineid"}},
        {"dishname", {"dishnmae"}},
        {"description", {"discription"}},
        {"price", {"price"}},
        {"price_without_tax", {"pricewithouttax"}},
        {"dishimage_url", {"dishimage"}},
        {"in_stock", {"currrentstock"}},
        {"composite_item_track_stock", {"trackstock"}},
        {"batch_no", {"batch_no"}},
        {"barcode_no", {"barcode_no"}},
        {"parent_id", {"parent_id"}},
        {"attr_size", {"attr_size"}},
        {"attr_color", {"attr_color"}},
        {"brand", {"brand"}},
        {"prodct_no", {"prodct_no"}},
        {"sold_by", {"sold_by"}},
        {"purchased_unit_name", {"purchase_unit"}},
        {"used_unit_name", {"used_unit"}},
        {"purchased_unit_id", {"purchase_unit_id"}},
        {"used_unit_id", {"used_unit_id"}},
        {"default_sale_value", {"default_sale_WEIGHT"}},
        {"tax_data", {"tax_data"}},
        {"tax_amt", {"tax_amt"}},
        {"offers", {"offer"}},
        {"discount_amount", {"discount"}},
        {"hsn_no", {"hsnno"}},
        {"allow_open_price", {"extra1", "offer", "discount"}},
        {"item_type", {"extra2"}},
        {"service_duration", {"price_dis"}},
        {"buffer_duration", {"price_wt_dis"}},
        {"best_selling_item", {"best_selling"}},
        {"color_code", {"clr_code"}},
        {"allow_open_dish_name", {"open_dish_name"}},
        {"mrp", {"mrp"}},
        {"saving_amt", {"saving_amt"}},
        {"second_dish_name", {"second_dish_name"}},
        {"platform", {"platform"}},
        {"other_price", {"other_price"}},
        {"other_price_without_tax", {"other_pricewithouttax"}},
        {"other_tax_amt", {"other_tax_amt"}},
        {"other_price_tax_data", {"other_tax_data"}},
        {"minimum_sale_amt", {"minimum_sale_amt"}},
        {"discountable_item", {"discountable_item"}},
        {"batch_wise_discount", {"batch_wise_discount"}},
        {"qty_slabs", {"qty_slabs"}},
    };
    QStringList out;
    const auto it = kColumns.find(key.toStdString());
    if (it != kColumns.end())
        for (const char *c : it->second) out << QString::fromLatin1(c);
    // A Dravo outlet stores the price as the price without tax too.
    if (isDravo && key == QLatin1String("price")) out << QStringLiteral("pricewithouttax");
    // For such an outlet the column follows "price" alone, so the member sent for it must not
    // count as a change of its own.
    if (isDravo && key == QLatin1String("price_without_tax")) out.clear();
    return out;
}

// Updates a stored item from a partial server record. {"dishid":"5","price":"120"} changes price
// alone, and at a Dravo outlet pricewithouttax too. It does not insert: an item that is not stored
// gives false, as does a record without a usable id or without a known member.
bool DBDishes::updateFromServer(const Json &item)
{
    if (!item.is_object()) return false;
    const bool isDravo = outletidentity::signedInIsDravo();
    const DishPojo dish = DishPojo::fromJson(item);
    if (!dish.dishid || *dish.dishid == QLatin1String("null") || dish.dishid->isEmpty()) return false;
    QStringList wanted;
    for (auto it = item.begin(); it != item.end(); ++it) wanted << columnsOf(QString::fromStdString(it.key()), isDravo);
    // The full row also has columns for members that were not sent. Writing it whole would
    // overwrite stored values, so the loop below keeps just the wanted columns.
    const RowMap full = dish.toMap(isDravo);
    RowMap cols;
    // dishid is the key of the update and is left out of the values. A record that holds nothing
    // else therefore ends with an empty set and no write.
    for (const auto &[name, value] : full.columns())
        if (name != QLatin1String("dishid") && wanted.contains(name)) cols.set(name, value);
    if (cols.empty()) return false;
    SQLite::Database &db = LocalDatabase::db().database();
    sqldb::Transaction tx(db);
    const int changed = sqldb::update(db, kTable, cols, QStringLiteral("dishid=?"), {rec::dv(dish.dishid)});
    tx.commit();
    return changed > 0;
}
