// The database file, its schema and the statement layer, checked from outside
// through a second, plain sqlite3 connection on the same file.

#include "database/db_cuisine.h"
#include "helper/app_const.h"
#include "database/db_queue.h"
#include "database/local_database.h"
#include "support/test_env.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A plain connection that knows nothing of the app's layer.
class RawDb {
public:
    // Creates the file if it is missing, so a test can prepare one before the app opens it. SQLite
    // does not create the folder, which is why such tests call mkpath first.
    explicit RawDb(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK)
            throw std::runtime_error("cannot open " + path.toStdString());
    }
    // sqlite3_close refuses while a statement is still open; rows() finalises its own, so the
    // handle can really be closed here.
    ~RawDb() { sqlite3_close(m_db); }

    // Runs one or more statements whose results are not needed and throws with the SQL in the
    // text, so that a broken test setup stops the test at once.
    void exec(const std::string &sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            // The message is copied first, because sqlite3_free releases the buffer it lives in.
            std::string msg = err ? err : "?";
            sqlite3_free(err);
            throw std::runtime_error(msg + " in " + sql);
        }
    }
    // Every row as texts (NULL as "<null>").
    std::vector<std::vector<std::string>> rows(const std::string &sql)
    {
        sqlite3_stmt *st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_db));
        std::vector<std::vector<std::string>> out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::vector<std::string> r;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // SQLite turns numbers into text here, so the tests compare with "1" and not with
                // 1. The pointer is null for NULL and holds only until the next step, hence the
                // copy into a string.
                auto *t = sqlite3_column_text(st, i);
                r.push_back(t ? reinterpret_cast<const char *>(t) : "<null>");
            }
            out.push_back(r);
        }
        sqlite3_finalize(st);
        return out;
    }
    std::string one(const std::string &sql)
    {
        auto r = rows(sql);
        return r.empty() || r[0].empty() ? std::string("<none>") : r[0][0];
    }
    std::vector<std::string> column(const std::string &sql)
    {
        std::vector<std::string> out;
        for (auto &r : rows(sql)) out.push_back(r.at(0));
        return out;
    }
    // Column names and declared types of a table, in order.
    std::vector<std::pair<std::string, std::string>> columns(const std::string &table)
    {
        std::vector<std::pair<std::string, std::string>> out;
        // In a table_info row, field 1 is the column name and field 2 its declared type. The table
        // name is joined into the text, so callers pass plain names only.
        for (auto &r : rows("PRAGMA table_info(" + table + ")")) out.emplace_back(r.at(1), r.at(2));
        return out;
    }

private:
    sqlite3 *m_db = nullptr;
};

// Cuts at spaces and drops empty pieces. For "id name" it takes 0 to 2, then 3 to 7; start becomes
// 8, past the size of 7, and the loop ends.
std::vector<std::string> split(const std::string &s)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= s.size()) {
        size_t end = s.find(' ', start);
        if (end == std::string::npos) end = s.size();
        if (end > start) out.push_back(s.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Table -> its columns, in order, as a new file must have them.
const std::map<std::string, std::string> &expectedTables()
{
    static const std::map<std::string, std::string> t{
        {"tblcusines", "id cuisine_name cuisine_id cuisine_image timing_group_id"},
        {"tblcombo", "id combo_id combo_name combo_qty dish_id"},
        {"tbldiscount",
         "id dis_id dis_name dis_val dis_per max_amount min_loyalty_bal dis_type offer_type item_id timing bill_amount"},
        {"tblDishItemNew",
         "id dishid cusineid dishnmae second_dish_name discription price dishimage default_sale_WEIGHT clr_code "
         "pricewithouttax tax_data tax_amt best_selling open_dish_name trackstock currrentstock sold_by purchase_unit "
         "used_unit purchase_unit_id used_unit_id batch_no barcode_no prodct_no hsnno extra1 extra2 price_dis "
         "price_wt_dis tax_amt_dis saving_amt mrp offer discount other_price other_pricewithouttax other_tax_amt "
         "other_tax_data platform minimum_sale_amt discountable_item batch_wise_discount qty_slabs"},
        {"tblitemcomment", "id comment"},
        {"tblmodifier", "id cat_id cat_name modifier_selection min_selection dish_id"},
        {"tblorder", "id orderdata issend ordertime user_id"},
        {"tblpaymenttype", "id payment_type_id type charge_per foodcout_wallet is_rounding"},
        {"tblpreference",
         "id pre_id pre_type pre_name pre_price type dish_id other_pre_price var_wise_Addons addons_cat_ids"},
        {"tblcusinesgroup", "id group_id group_name cat_id"},
        {"tblqueue", "id queuedata queuetime queuetype queueamount"},
        {"tblunit", "id purchase_id purchase_name purchase_sortname use_id use_name use_sortname unit_formula"},
        {"tblwaiter",
         "id wid wnm allow_payment clr role description kdk_show emp_code fullname manager_access card_no"},
        {"tblcustomer", "id cust_name cust_alt_phone card_no balance cust_id membership_id cust_phone"},
        {"tblsavepref", "sp_key sp_val"},
        {"tblcustfields", "id field_belongs_to field_name is_required field_type options_data default_value value"},
        {"tbltimegroup", "id name description start_time end_time all_day days"},
        {"tbltax", "id tax_id tax_name tax_amount tax_value"},
        {"tblstate", "id state_id state_name"},
        {"tbl_bill_reprint_log",
         "id order_id order_no order_type restaurant_id rest_unique_id brand_id bill_amount print_time order_time "
         "user_id user_name"},
        {"tbl_customer_request", "id title message payload created_at status rest_id rest_uniq_id"},
        {"tblestimateorder",
         "id restaurantid runiqueid brand_id table_id user_id user_name order_no token_number display_token "
         "order_discount order_type order_comment cash return_cash grand_total pay_mode pay_mode_text total_amt tax "
         "send_status order_time order_timestamp order_status cust_address cust_email cust_name cust_phone "
         "cust_tax_no cust_birthdate cust_data trans_json cust_custom offerid offername billdiscountamt is_split "
         "splitdata rounding_json redeem_points tip service_charge cardmembershipid extra_charges reelo_data "
         "salesman_id packagingcharge img_url foodcourt_id foodcourt_uniq_id extra_json delivery_charge terminal_id"},
        {"tblestimateorderdetail",
         "id order_id dish_id dish_name change_dishname qty priceperdish price prefid prenm dishcmt sort_nm unit_id "
         "unit_nm weight price_without_tax priceper_without_tax taxdata disamount var_array cuisine_id sale_price "
         "sale_price_wt status offer_line"},
    };
    return t;
}

// Worked out anew on each call, so it follows XDG_DATA_HOME when a test moves the data folder.
QString dbFile() { return QDir(testenv::appDataDir()).filePath("Vazazuru"); }

// Leaves out the indexes SQLite makes for itself, whose names start with "sqlite_". The name order
// lets callers compare with a sorted list.
std::vector<std::string> ourIndexes(RawDb &raw)
{
    return raw.column("SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE 'sqlite_%' ORDER BY name");
}

TEST(Database, FreshFileHasVersionOneAndTheTwentyThreeTables)
{
    // The test needs an empty data folder: the file must come from the database() call on the next
    // line.
    ASSERT_FALSE(QFile::exists(dbFile()));
    DBCuisine::db().database();
    ASSERT_TRUE(QFile::exists(dbFile())) << dbFile().toStdString();
    EXPECT_EQ(QFileInfo(dbFile()).fileName(), "Vazazuru");
    EXPECT_TRUE(dbFile().startsWith(testenv::dataDir()));

    // Reads through a separate connection, so the checks see what is in the file and not what the
    // app's connection holds.
    RawDb raw(dbFile());
    EXPECT_EQ(raw.one("PRAGMA user_version"), "1");
    // The filter also hides sqlite_sequence, which SQLite adds by itself as soon as a table uses
    // AUTOINCREMENT.
    auto tables = raw.column(
        "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
    std::vector<std::string> expected;
    for (auto &[name, cols] : expectedTables()) expected.push_back(name);
    // Both lists are in byte order, where a capital D comes before an underscore and an underscore
    // before small letters.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(tables, expected);

    for (auto &[table, cols] : expectedTables()) {
        std::vector<std::string> names;
        for (auto &[n, type] : raw.columns(table)) {
            names.push_back(n);
            // Everything is text except the integer row keys, the two counts of
            // tblmodifier and the setting key's odd "String" type.
            std::string want = "TEXT";
            if (n == "id" && table != "tbllabeltemplate") want = "INTEGER";
            if (n == "modifier_selection" || n == "min_selection") want = "INTEGER";
            if (n == "sp_key") want = "String";
            EXPECT_EQ(type, want) << table << "." << n;
        }
        // Order counts as well as names, so a column moved within its table fails here.
        EXPECT_EQ(names, split(cols)) << table;
        EXPECT_EQ(raw.one("SELECT count(*) FROM " + table), "0") << table;
    }
    EXPECT_EQ(raw.columns("tblDishItemNew").size(), 44u);
    // The item table has no index yet. The indexes come from ensureRetailSchema, which opening the
    // file does not run, as the flag below confirms.
    EXPECT_TRUE(ourIndexes(raw).empty());
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE name='tbllabeltemplate'"), "0");
    EXPECT_FALSE(DBCuisine::db().retailSchemaEnsured());
}

TEST(Database, EnsureRetailSchemaAddsIndexesAndFourColumns)
{
    auto &db = DBCuisine::db().database();
    DBCuisine::ensureRetailSchema(db);
    EXPECT_TRUE(DBCuisine::db().retailSchemaEnsured());

    RawDb raw(dbFile());
    auto cols = raw.columns("tblDishItemNew");
    // The 44 columns of a new table plus four. qty_slabs is already among the 44, so it is not
    // added again.
    ASSERT_EQ(cols.size(), 48u);
    std::vector<std::string> tail;
    // Added columns go to the end of a table, so the new ones start at position 44.
    for (size_t i = 44; i < cols.size(); ++i) {
        tail.push_back(cols[i].first);
        EXPECT_EQ(cols[i].second, "TEXT");
    }
    EXPECT_EQ(tail, (std::vector<std::string>{"parent_id", "attr_size", "attr_color", "brand"}));

    // The map sorts by index name, which matches the ORDER BY in ourIndexes, so the names
    // collected from it can be compared directly.
    const std::map<std::string, std::string> indexes{
        {"idx_dish_barcode", "barcode_no"}, {"idx_dish_prodno", "prodct_no"}, {"idx_dish_cusine", "cusineid"},
        {"idx_dish_name", "dishnmae"},      {"idx_dish_dishid", "dishid"},    {"idx_dish_parent", "parent_id"},
    };
    std::vector<std::string> names;
    for (auto &[n, c] : indexes) names.push_back(n);
    EXPECT_EQ(ourIndexes(raw), names);
    for (auto &[n, c] : indexes) {
        EXPECT_EQ(raw.one("SELECT tbl_name FROM sqlite_master WHERE name='" + n + "'"), "tblDishItemNew");
        // Each index covers exactly one column; a second column would make this list longer.
        EXPECT_EQ(raw.column("SELECT name FROM pragma_index_info('" + n + "')"), std::vector<std::string>{c}) << n;
    }

    // A second run is one flag test: it must not touch the table even if it changed.
    raw.exec("DROP INDEX idx_dish_name");
    DBCuisine::ensureRetailSchema(db);
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE name='idx_dish_name'"), "0");
}

// A queue table from before held amounts were kept gets the column on open:
// its rows read with no amount, a new hold keeps its amount.
TEST(Database, AnOlderQueueTableGetsTheHeldAmountColumn)
{
    // The app has not run yet in this test, so its folder may be missing, and SQLite would fail to
    // create a file there.
    QDir().mkpath(testenv::appDataDir());
    {
        RawDb raw(dbFile());
        // Every table as made now, but the queue table as it was made before.
        for (const QString &stmt : LocalDatabase::createStatements())
            raw.exec(stmt.contains(QLatin1String("tblqueue(")) ? std::string("CREATE TABLE tblqueue(id INTEGER PRIMARY KEY "
                                                                             "AUTOINCREMENT, queuedata TEXT, queuetime TEXT,"
                                                                             " queuetype TEXT DEFAULT '0')")
                                                                 : stmt.toStdString());
        raw.exec("INSERT INTO tblqueue(queuedata,queuetime,queuetype) VALUES ('[]','2026-03-01 11:00:00','0')");
        // Version 1 marks the file as already set up. Opening it then skips the creation step, so
        // the missing column has to come from a step of its own.
        raw.exec("PRAGMA user_version = 1");
    }
    // This list is shared by the whole process and would otherwise keep whatever was put there
    // earlier.
    AppConst::dishorederlist.clear();
    // The first use of the app's own layer in this test, so the column has to be added on the way
    // to this insert.
    DBQueue::holdFromTab(QString(), QString(), QStringLiteral("50.4"));
    const std::vector<RowMap> rows = DBQueue::getOrders();
    ASSERT_EQ(rows.size(), 2u);
    // The new hold comes back first and the row from the old table second.
    EXPECT_EQ(rec::colTextForm(rows[0], "queueamount"), "50.4");
    // The old row has NULL in the added column, and it must read as no amount rather than as "0"
    // or an empty text.
    EXPECT_FALSE(rec::colText(rows[1], "queueamount").has_value());
}

TEST(Database, ExistingVersionOneFileIsNotRecreatedAndOldItemTableGetsQtySlabs)
{
    QDir().mkpath(testenv::appDataDir());
    {
        RawDb raw(dbFile());
        // Has the columns that five of the six indexes need, but not parent_id. That column must
        // be added before its index can be made.
        raw.exec("CREATE TABLE tblDishItemNew(id INTEGER PRIMARY KEY AUTOINCREMENT, dishid TEXT, barcode_no TEXT,"
                 " prodct_no TEXT, cusineid TEXT, dishnmae TEXT)");
        raw.exec("INSERT INTO tblDishItemNew(dishid) VALUES ('7')");
        raw.exec("PRAGMA user_version = 1");
    }
    auto &db = DBCuisine::db().database();
    RawDb raw(dbFile());
    // No creation step on a version-1 file: the other tables stay missing.
    EXPECT_EQ(raw.column("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%'"),
              std::vector<std::string>{"tblDishItemNew"});

    DBCuisine::ensureRetailSchema(db);
    std::vector<std::string> names;
    for (auto &[n, t] : raw.columns("tblDishItemNew")) names.push_back(n);
    // The order shows how the table grew: the old columns, then the four retail ones, then
    // qty_slabs last.
    EXPECT_EQ(names, split("id dishid barcode_no prodct_no cusineid dishnmae parent_id attr_size attr_color brand "
                           "qty_slabs"));
    // The row from before is still there, so extending the table does not cost any data.
    EXPECT_EQ(raw.one("SELECT dishid FROM tblDishItemNew"), "7");
    EXPECT_EQ(ourIndexes(raw).size(), 6u);
}

TEST(Database, FailedRetailSchemaStepIsSwallowedAndRetriedLater)
{
    QDir().mkpath(testenv::appDataDir());
    { RawDb(dbFile()).exec("PRAGMA user_version = 1"); } // a version-1 file without the item table
    auto &db = DBCuisine::db().database();
    // Without the item table the step cannot work. The error stays inside, and the flag stays
    // false, so that a later call tries again instead of stopping at the flag.
    EXPECT_NO_THROW(DBCuisine::ensureRetailSchema(db));
    EXPECT_FALSE(DBCuisine::db().retailSchemaEnsured());

    RawDb raw(dbFile());
    // Supplies the missing table with the app's own statement, so the retry on the same connection
    // can run to its end.
    raw.exec(DBCuisine::CREATE_DISHES().toStdString());
    DBCuisine::ensureRetailSchema(db);
    EXPECT_TRUE(DBCuisine::db().retailSchemaEnsured());
    EXPECT_EQ(ourIndexes(raw).size(), 6u);
    EXPECT_EQ(raw.columns("tblDishItemNew").size(), 48u);
}

TEST(Database, FailedCreationRollsBackAndTheNextOpenRetries)
{
    QDir().mkpath(testenv::appDataDir());
    {
        // An index whose name a later table needs makes that creation fail.
        RawDb raw(dbFile());
        raw.exec("CREATE TABLE x(a)");
        // SQLite keeps tables and indexes under one set of names, so a table named tblqueue cannot
        // be made while this index exists.
        raw.exec("CREATE INDEX tblqueue ON x(a)");
    }
    EXPECT_ANY_THROW(DBCuisine::db().database());
    {
        RawDb raw(dbFile());
        // The version must not be stamped when creation fails. The 0 left here is what makes the
        // next open create the tables again.
        EXPECT_EQ(raw.one("PRAGMA user_version"), "0");
        EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE name='tblcusines'"), "0"); // rolled back
        raw.exec("DROP INDEX tblqueue");
    }
    // Works within the same process after the failure, so the failed attempt must not be kept as
    // an open database.
    auto &db = DBCuisine::db().database();
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 1);
    RawDb raw(dbFile());
    // The helper table x does not start with "tbl" and is left out of the 23.
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE type='table' AND name LIKE 'tbl%'"), "23");
}

TEST(Database, OtherVersionIsStampedOneWithoutCreation)
{
    QDir().mkpath(testenv::appDataDir());
    { RawDb(dbFile()).exec("PRAGMA user_version = 7"); }
    DBCuisine::db().database();
    RawDb raw(dbFile());
    // Only version 0 leads to creation. A file marked 7 is set to 1, and its missing tables are
    // not made.
    EXPECT_EQ(raw.one("PRAGMA user_version"), "1");
    EXPECT_EQ(raw.one("SELECT count(*) FROM sqlite_master WHERE type='table'"), "0");
}

TEST(Database, ColumnDefaultsAreStoredAsText)
{
    auto &db = DBCuisine::db().database();
    // Each insert names a single column, so the columns checked below are filled by their
    // defaults.
    sqldb::exec(db, "INSERT INTO tblDishItemNew(dishid) VALUES (?)", {QString("1")});
    sqldb::exec(db, "INSERT INTO tblqueue(queuedata) VALUES (?)", {QString("{}")});
    sqldb::exec(db, "INSERT INTO tblpaymenttype(type) VALUES (?)", {QString("Cash")});
    sqldb::exec(db, "INSERT INTO tblpreference(pre_id) VALUES (?)", {QString("1")});
    sqldb::exec(db, "INSERT INTO tblcusines(cuisine_name) VALUES (?)", {QString("Tea")});
    sqldb::exec(db, "INSERT INTO tblestimateorder(order_no) VALUES (?)", {QString("E1")});
    sqldb::exec(db, "INSERT INTO tblestimateorderdetail(order_id) VALUES (?)", {QString("1")});

    RawDb raw(dbFile());
    struct Case { const char *table, *column, *value; };
    const Case cases[] = {
        {"tblDishItemNew", "platform", "1"},         {"tblDishItemNew", "minimum_sale_amt", "0"},
        {"tblqueue", "queuetype", "0"},              {"tblpaymenttype", "foodcout_wallet", "no"},
        {"tblpaymenttype", "is_rounding", "off"},    {"tblpreference", "var_wise_Addons", "false"},
        {"tblcusines", "timing_group_id", ""},       {"tblestimateorder", "send_status", "no"},
        {"tblestimateorder", "order_status", "3"},   {"tblestimateorderdetail", "status", "2"},
    };
    for (const Case &c : cases) {
        // typeof gives the storage class, which the text from rows() cannot show: a number 1 and a
        // text "1" look the same there.
        const std::string sel = std::string("SELECT ") + c.column + ", typeof(" + c.column + ") FROM " + c.table;
        auto rows = raw.rows(sel);
        ASSERT_EQ(rows.size(), 1u) << c.table;
        // For timing_group_id the default is an empty text. A NULL would arrive as "<null>" and
        // fail.
        EXPECT_EQ(rows[0][0], c.value) << c.table << "." << c.column;
        EXPECT_EQ(rows[0][1], "text") << c.table << "." << c.column;
    }
}

TEST(Database, ReopensWhenTheDataFolderMoves)
{
    auto &first = DBCuisine::db().database();
    sqldb::exec(first, "INSERT INTO tblstate(state_id) VALUES (?)", {QString("A")});
    // Kept from before the move, to check at the end that the path is back where it was.
    const QString firstFile = dbFile();

    QTemporaryDir other;
    // Saved so that the old folder can be put back below; the variable belongs to the whole
    // process and would affect later tests.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", other.path().toUtf8());
    // The path is checked on each call, so a new folder leads to a new file without a restart.
    // After a move the database has to be fetched again, as the last query does, rather than used
    // through an old reference.
    auto &second = DBCuisine::db().database();
    EXPECT_TRUE(dbFile().startsWith(other.path()));
    EXPECT_TRUE(QFile::exists(dbFile()));
    // The row "A" is in the first file only, so the new file must show an empty table.
    EXPECT_EQ(sqldb::query(second, "SELECT * FROM tblstate").size(), 0u);
    qputenv("XDG_DATA_HOME", saved);

    // Back in the first folder the row is there again: the file was opened again, not made anew.
    EXPECT_EQ(sqldb::query(DBCuisine::db().database(), "SELECT * FROM tblstate").size(), 1u);
    EXPECT_EQ(dbFile(), firstFile);
}

TEST(Database, OpenFailureIsReportedAndRetried)
{
    // A file that is not a database.
    QDir().mkpath(testenv::appDataDir());
    {
        QFile f(dbFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // SQLite looks at the header only when it first reads the file, so the error may come from
        // the first statement and not from the open call.
        f.write(QByteArray(4096, 'x'));
    }
    EXPECT_ANY_THROW(DBCuisine::db().database());
    EXPECT_ANY_THROW(DBCuisine::db().database()); // nothing cached
    // With the bad file gone, the next call can create a proper one, again without a restart.
    ASSERT_TRUE(QFile::remove(dbFile()));
    auto &db = DBCuisine::db().database();
    EXPECT_EQ(db.execAndGet("PRAGMA user_version").getInt(), 1);

    // A data folder that cannot be created.
    QTemporaryDir other;
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    // An ordinary file is put where the data folder should be, so no folder can be made beneath
    // it.
    QFile blocker(other.path() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", (other.path() + "/file").toUtf8());
    EXPECT_ANY_THROW(DBCuisine::db().database());
    qputenv("XDG_DATA_HOME", saved);
    // With the old folder back the database opens again, so the failure leaves no lasting state.
    EXPECT_NO_THROW(DBCuisine::db().database());
}

// --- statement layer -----------------------------------------------------------

TEST(StatementLayer, ValuesAreBoundNotSpliced)
{
    auto &db = DBCuisine::db().database();
    // Joined into the SQL, the quote would end the value and the rest would run as a statement.
    // Bound, it is stored and found again as plain text.
    const QString hostile = "x'); DROP TABLE tblstate; --";
    // A default DbValue stands for NULL, as the isNull check below confirms.
    const int64_t id = sqldb::insert(db, "tblstate", {{"state_id", hostile}, {"state_name", DbValue()}});
    EXPECT_GT(id, 0);
    auto rows = sqldb::query(db, "SELECT state_id, state_name FROM tblstate WHERE state_id=?", {hostile});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<QString>(rows[0].get("state_id")), hostile);
    EXPECT_TRUE(isNull(rows[0].get("state_name")));

    // Storage classes survive the round trip.
    sqldb::exec(db, "CREATE TABLE kinds(i INTEGER, r REAL, t TEXT, b BLOB)");
    // The integer is 2^53 + 1, which a double cannot hold: on a detour through double it would
    // come back as 9007199254740992. The blob starts with a zero byte, so its length must be kept
    // and not taken from a terminator.
    sqldb::insert(db, "kinds",
                  {{"i", int64_t(9007199254740993)}, {"r", 2.5}, {"t", QString("née")}, {"b", QByteArray("\0\1", 2)}});
    auto k = sqldb::queryFirst(db, "SELECT * FROM kinds");
    ASSERT_TRUE(k);
    EXPECT_EQ(std::get<int64_t>(k->get("i")), int64_t(9007199254740993));
    EXPECT_EQ(std::get<double>(k->get("r")), 2.5);
    EXPECT_EQ(std::get<QString>(k->get("t")), QString("née"));
    EXPECT_EQ(std::get<QByteArray>(k->get("b")), QByteArray("\0\1", 2));

    // update and remove return the number of rows they touched: 1 for the match, 0 for an id that
    // is not there.
    EXPECT_EQ(sqldb::update(db, "tblstate", {{"state_name", QString("N")}}, "state_id=?", {hostile}), 1);
    EXPECT_EQ(sqldb::update(db, "tblstate", {{"state_name", QString("N")}}, "state_id=?", {QString("none")}), 0);
    EXPECT_EQ(sqldb::remove(db, "tblstate", "state_id=?", {hostile}), 1);
    EXPECT_FALSE(sqldb::queryFirst(db, "SELECT * FROM tblstate"));

    // Table and column names cannot be bound like values, so the layer has to check them itself.
    // The exception type shows that the refusal is its own and not a syntax error from SQLite.
    EXPECT_THROW(sqldb::insert(db, "tblstate; DROP TABLE tbltax", {{"state_id", QString("1")}}),
                 std::invalid_argument);
    EXPECT_THROW(sqldb::insert(db, "tblstate", {{"state_id) VALUES ('1'); --", QString("1")}}),
                 std::invalid_argument);
}

TEST(StatementLayer, TransactionRollsBackUnlessCommittedAndNests)
{
    auto &db = DBCuisine::db().database();
    // Counts on the connection that does the writing, so it would also see rows that are not
    // committed yet.
    auto count = [&] { return sqldb::query(db, "SELECT * FROM tbltax").size(); };
    try {
        sqldb::Transaction tx(db);
        sqldb::insert(db, "tbltax", {{"tax_id", QString("1")}});
        // Leaves the block before any commit. The destructor of tx runs on the way out and must
        // undo the insert before count() is called.
        throw std::runtime_error("fail mid-way");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(count(), 0u);

    {
        // SQLite refuses a second BEGIN inside a transaction, so an inner Transaction has to work
        // in another way than the outer one.
        sqldb::Transaction outer(db);
        sqldb::insert(db, "tbltax", {{"tax_id", QString("1")}});
        {
            sqldb::Transaction inner(db); // rolled back alone
            sqldb::insert(db, "tbltax", {{"tax_id", QString("2")}});
        }
        {
            sqldb::Transaction inner(db);
            sqldb::insert(db, "tbltax", {{"tax_id", QString("3")}});
            inner.commit();
        }
        // Without this the outer destructor would undo the row with tax_id 1.
        outer.commit();
    }
    auto rows = sqldb::query(db, "SELECT tax_id FROM tbltax ORDER BY id");
    // Row 2 is gone with its uncommitted inner block, while rows 1 and 3 remain.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(std::get<QString>(rows[0].get("tax_id")), "1");
    EXPECT_EQ(std::get<QString>(rows[1].get("tax_id")), "3");

    // The other connection sees committed rows only.
    RawDb raw(dbFile());
    {
        sqldb::Transaction tx(db);
        sqldb::insert(db, "tbltax", {{"tax_id", QString("4")}});
        // The open transaction already holds a third row, but the other connection still counts
        // two. rows() has finalised its statement by then, so no read is left open that could hold
        // up the commit.
        EXPECT_EQ(raw.one("SELECT count(*) FROM tbltax"), "2");
        tx.commit();
    }
    EXPECT_EQ(raw.one("SELECT count(*) FROM tbltax"), "3");
}

} // namespace
