/*
 * Opens the application's SQLite file, brings its tables up to date and hands out one shared
 * connection. database() works out the path on each call and reuses the connection while the path
 * is unchanged; otherwise openDatabase sets the file up from scratch or completes it. The item
 * table's indexes and extra columns are a separate step, ensureRetailSchema, remembered in a flag
 * that belongs to the cached connection and is cleared whenever that connection is dropped. A
 * reference from database() is valid only until close() or a change of path.
 */
#include "database/local_database.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <stdexcept>

namespace {

// QString gives UTF-8 here, the encoding SQLite expects for file names and SQL text.
std::string utf8(const QString &s) { return s.toStdString(); }

// Opens the file and brings it to schema version 1: a new file (version 0)
// gets the 23 tables in one exclusive transaction; any other version is only
// stamped 1. A failure rolls back and leaves the file at its old version.
// Columns added after a file was made: an estimate line's offer form, a
// held cart's amount.
void addMissingColumn(SQLite::Database &db, const char *table, const char *column)
{
    try {
        bool has = false;
        SQLite::Statement info(db, std::string("PRAGMA table_info(") + table + ")");
        bool exists = false;
        while (info.executeStep()) {
            exists = true;
            has |= info.getColumn("name").getString() == column;
        }
        // table_info gives no rows for a missing table, and exists keeps ALTER TABLE away from
        // that case. A tblqueue without queueamount gains it once, its old rows read NULL there,
        // and the next open finds the column and does nothing.
        if (exists && !has) db.exec(std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " TEXT");
    } catch (const std::exception &) {
        // A file another process holds locked keeps its columns until the
        // next open tries again.
    }
}

// Both columns also stand in createStatements, so a new file already has them. A later column
// needs both places: the create statement for new files, and this list for files stamped 1, whose
// create statements are not run again.
void addMissingColumns(SQLite::Database &db)
{
    addMissingColumn(db, "tblestimateorderdetail", "offer_line");
    addMissingColumn(db, "tblqueue", "queueamount");
}

std::unique_ptr<SQLite::Database> openDatabase(const QString &path)
{
    // Creates a missing file but not its folder, which database() makes beforehand. If a later
    // step throws, the unique_ptr closes the connection.
    auto db = std::make_unique<SQLite::Database>(utf8(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // The customer display is a second process on the same file.
    db->setBusyTimeout(3000);
    // Write-ahead log: a commit is one append and one sync instead of a
    // journal round trip, and readers are not held up by a writer (the
    // catalogue download writes on a connection of its own). Kept by the
    // file; a file another process holds locked stays as it is.
    try {
        // Runs before the transaction below because SQLite cannot switch to WAL inside one. If it
        // fails, the file keeps its journal mode and opening goes on.
        db->execAndGet("PRAGMA journal_mode = WAL");
    } catch (const std::exception &) {
    }
    const int version = db->execAndGet("PRAGMA user_version").getInt();
    // The version is read before the lock is taken, so two processes may both see 0 on a new file.
    // The second waits for the first, within the busy timeout, and its IF NOT EXISTS statements
    // then change nothing.
    if (version != 1) {
        sqldb::Transaction tx(*db, true);
        if (version == 0) {
            for (const QString &stmt : LocalDatabase::createStatements()) db->exec(utf8(stmt));
        }
        // user_version is part of the file and obeys the transaction, so the tables and the stamp
        // arrive together. After a failure the version is still 0 and the next open creates the
        // tables again.
        db->exec("PRAGMA user_version = 1");
        tx.commit();
    }
    addMissingColumns(*db);
    return db;
}

} // namespace

LocalDatabase &LocalDatabase::db()
{
    static LocalDatabase instance;
    return instance;
}

QString LocalDatabase::databasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty folder would make QDir mean the working directory, and the data would land wherever
    // the program was started.
    if (folder.isEmpty()) throw std::runtime_error("no application-support folder");
    // The file name is the identity of the installed data: under another name the program would
    // start with a new, empty file.
    return QDir(folder).filePath(QStringLiteral("Vazazuru"));
}

SQLite::Database &LocalDatabase::database()
{
    const QString path = databasePath();
    if (cachedDatabase && path == m_path) return *cachedDatabase;
    // Everything is reset before the new open is tried. If creating the folder or opening the file
    // throws, no half-set state remains and the next call starts again.
    cachedDatabase.reset();
    m_retailSchemaEnsured = false;
    m_path.clear();
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the data folder " + folder.toStdString());
    cachedDatabase = openDatabase(path);
    // Set only after a successful open, so the path always describes the cached connection.
    m_path = path;
    return *cachedDatabase;
}

// Destroys the connection, so references handed out earlier must no longer be used. The next
// database() call opens the file again.
void LocalDatabase::close()
{
    cachedDatabase.reset();
    m_retailSchemaEnsured = false;
    m_path.clear();
}

const QString &LocalDatabase::CREATE_DISHES()
{
    // Prices and stock are TEXT, so SQL compares them as text, where '100' sorts before '20',
    // unless they are cast. parent_id, attr_size, attr_color and brand are not here;
    // ensureRetailSchema adds them.
    static const QString sql = QStringLiteral("CREATE TABLE IF NOT EXISTS tblDishItemNew(id INTEGER PRIMARY KEY AUTOINCREMENT, dishid TEXT, cusineid TEXT, dishnmae TEXT, second_dish_name TEXT,discription TEXT, price TEXT,dishimage TEXT,default_sale_WEIGHT TEXT,clr_code TEXT,pricewithouttax TEXT, tax_data TEXT,tax_amt TEXT,best_selling TEXT,open_dish_name TEXT,trackstock TEXT, currrentstock TEXT,sold_by TEXT,purchase_unit TEXT,used_unit TEXT,purchase_unit_id TEXT,used_unit_id TEXT,batch_no TEXT,barcode_no TEXT, prodct_no TEXT,hsnno TEXT,extra1 TEXT,extra2 TEXT,price_dis TEXT,price_wt_dis TEXT,tax_amt_dis TEXT,saving_amt TEXT,mrp TEXT,offer TEXT,discount TEXT,other_price TEXT,other_pricewithouttax TEXT,other_tax_amt TEXT,other_tax_data TEXT,platform TEXT DEFAULT 1,minimum_sale_amt TEXT DEFAULT '0',discountable_item TEXT,batch_wise_discount TEXT,qty_slabs TEXT)");
    return sql;
}

const QStringList &LocalDatabase::createStatements()
{
    // No statement refers to another table, so their order is free. Tables with AUTOINCREMENT
    // never give a deleted row's id to a new one; those with a plain INTEGER PRIMARY KEY, such as
    // tblcustomer, may.
    static const QStringList list{
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblcusines(id INTEGER PRIMARY KEY AUTOINCREMENT, cuisine_name TEXT, cuisine_id TEXT, cuisine_image TEXT,timing_group_id TEXT DEFAULT '')"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblcombo(id INTEGER PRIMARY KEY AUTOINCREMENT, combo_id TEXT, combo_name TEXT, combo_qty TEXT,dish_id TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tbldiscount(id INTEGER PRIMARY KEY AUTOINCREMENT, dis_id TEXT, dis_name TEXT, dis_val TEXT, dis_per TEXT,max_amount TEXT,min_loyalty_bal TEXT,dis_type TEXT,offer_type TEXT,item_id TEXT,timing TEXT,bill_amount TEXT)"),
        CREATE_DISHES(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblitemcomment(id INTEGER PRIMARY KEY, comment TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblmodifier(id INTEGER PRIMARY KEY AUTOINCREMENT, cat_id TEXT, cat_name TEXT, modifier_selection INTEGER,min_selection INTEGER,dish_id TEXT)"),
        QStringLiteral("CREATE TABLE  IF NOT EXISTS tblorder(id INTEGER PRIMARY KEY AUTOINCREMENT, orderdata TEXT, issend TEXT, ordertime TEXT, user_id TEXT )"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblpaymenttype(id INTEGER PRIMARY KEY AUTOINCREMENT, payment_type_id TEXT, type TEXT, charge_per TEXT, foodcout_wallet TEXT DEFAULT 'no',is_rounding TEXT DEFAULT 'off')"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblpreference(id INTEGER PRIMARY KEY AUTOINCREMENT, pre_id TEXT, pre_type TEXT, pre_name TEXT,pre_price TEXT,type TEXT,dish_id TEXT,other_pre_price TEXT,var_wise_Addons TEXT DEFAULT 'false',addons_cat_ids TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblcusinesgroup(id INTEGER PRIMARY KEY AUTOINCREMENT, group_id TEXT, group_name TEXT, cat_id TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblqueue(id INTEGER PRIMARY KEY AUTOINCREMENT, queuedata TEXT, queuetime TEXT, queuetype TEXT DEFAULT '0', queueamount TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblunit(id INTEGER PRIMARY KEY AUTOINCREMENT, purchase_id TEXT, purchase_name TEXT, purchase_sortname TEXT, use_id TEXT, use_name TEXT, use_sortname TEXT, unit_formula TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblwaiter(id INTEGER PRIMARY KEY AUTOINCREMENT, wid TEXT, wnm TEXT, allow_payment TEXT,clr TEXT,role TEXT,description TEXT,kdk_show TEXT,emp_code TEXT,fullname TEXT,manager_access TEXT,card_no TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblcustomer(id INTEGER PRIMARY KEY, cust_name TEXT, cust_alt_phone TEXT, card_no TEXT,balance TEXT,cust_id TEXT,membership_id TEXT,cust_phone TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblsavepref(sp_key String PRIMARY KEY, sp_val TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblcustfields(id INTEGER PRIMARY KEY, field_belongs_to TEXT,field_name TEXT,is_required TEXT,field_type TEXT,options_data TEXT,default_value TEXT,value TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tbltimegroup(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, description TEXT, start_time TEXT, end_time TEXT, all_day TEXT, days TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tbltax(id INTEGER PRIMARY KEY AUTOINCREMENT, tax_id TEXT, tax_name TEXT, tax_amount TEXT,tax_value TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tblstate(id INTEGER PRIMARY KEY AUTOINCREMENT, state_id TEXT, state_name TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tbl_bill_reprint_log(id INTEGER PRIMARY KEY AUTOINCREMENT,order_id TEXT,order_no TEXT,order_type TEXT,restaurant_id TEXT,rest_unique_id TEXT,brand_id TEXT,bill_amount TEXT,print_time TEXT,order_time TEXT,user_id TEXT,user_name TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS tbl_customer_request(id INTEGER PRIMARY KEY AUTOINCREMENT,title TEXT,message TEXT,payload TEXT,created_at TEXT,status TEXT,rest_id TEXT,rest_uniq_id TEXT)"),
        QStringLiteral("CREATE TABLE  IF NOT EXISTS tblestimateorder (id INTEGER PRIMARY KEY AUTOINCREMENT,restaurantid TEXT,runiqueid TEXT,brand_id TEXT,table_id TEXT,user_id TEXT,user_name TEXT,order_no TEXT,token_number TEXT,display_token TEXT,order_discount TEXT,order_type TEXT,order_comment TEXT,cash TEXT,return_cash TEXT, grand_total TEXT,pay_mode TEXT,pay_mode_text TEXT,total_amt TEXT,tax TEXT,send_status TEXT default 'no',order_time TEXT,order_timestamp TEXT,order_status TEXT DEFAULT '3',   cust_address TEXT,cust_email TEXT,cust_name TEXT,cust_phone TEXT,cust_tax_no TEXT,cust_birthdate TEXT,cust_data TEXT,trans_json TEXT,cust_custom TEXT,offerid TEXT,offername TEXT,billdiscountamt TEXT,is_split TEXT,splitdata TEXT,rounding_json TEXT,redeem_points TEXT,tip TEXT,service_charge TEXT,cardmembershipid TEXT,extra_charges TEXT,reelo_data TEXT,salesman_id TEXT,packagingcharge TEXT,img_url TEXT,foodcourt_id TEXT,foodcourt_uniq_id TEXT,extra_json TEXT,delivery_charge TEXT,terminal_id TEXT)"),
        QStringLiteral("CREATE TABLE  IF NOT EXISTS tblestimateorderdetail (id INTEGER PRIMARY KEY AUTOINCREMENT,order_id TEXT,dish_id TEXT,dish_name TEXT,change_dishname TEXT,qty TEXT,priceperdish TEXT,price TEXT,prefid TEXT,prenm TEXT,dishcmt TEXT,sort_nm TEXT,unit_id TEXT,unit_nm TEXT,weight TEXT, price_without_tax TEXT,priceper_without_tax TEXT,taxdata TEXT,disamount TEXT,var_array TEXT,cuisine_id TEXT,sale_price TEXT,sale_price_wt TEXT,status TEXT default '2',offer_line TEXT)"),
    };
    return list;
}

void LocalDatabase::ensureRetailSchema(SQLite::Database &database)
{
    LocalDatabase &self = db();
    // The flag speaks only for the cached connection. Any other connection passed in goes through
    // all the steps on each call, which is harmless because each step skips what already exists.
    const bool ours = self.cachedDatabase && &database == self.cachedDatabase.get();
    if (ours && self.m_retailSchemaEnsured) return;
    try {
        database.exec("CREATE INDEX IF NOT EXISTS idx_dish_barcode ON tblDishItemNew(barcode_no)");
        database.exec("CREATE INDEX IF NOT EXISTS idx_dish_prodno ON tblDishItemNew(prodct_no)");
        database.exec("CREATE INDEX IF NOT EXISTS idx_dish_cusine ON tblDishItemNew(cusineid)");
        database.exec("CREATE INDEX IF NOT EXISTS idx_dish_name ON tblDishItemNew(dishnmae)");
        database.exec("CREATE INDEX IF NOT EXISTS idx_dish_dishid ON tblDishItemNew(dishid)");
        // Read once before the loop, which works because no column name in the loop occurs twice.
        // qty_slabs is already in CREATE_DISHES, so only a table made without it gains it here.
        QStringList existing;
        for (const RowMap &row : sqldb::query(database, QStringLiteral("PRAGMA table_info(tblDishItemNew)")))
            existing << rec::valueTextForm(row.get(QStringLiteral("name")));
        for (const char *col : {"parent_id", "attr_size", "attr_color", "brand", "qty_slabs"}) {
            if (!existing.contains(QLatin1String(col)))
                database.exec(std::string("ALTER TABLE tblDishItemNew ADD COLUMN ") + col + " TEXT");
        }
        // Has to follow the loop: on a table without parent_id the index could not be created, and
        // the exception would end the whole pass.
        database.exec("CREATE INDEX IF NOT EXISTS idx_dish_parent ON tblDishItemNew(parent_id)");
        // Set last, so a failure at any earlier step, such as a locked file or a missing item
        // table, leaves it false and the next call repeats the pass.
        if (ours) self.m_retailSchemaEnsured = true;
    } catch (const std::exception &) {
        // The item operation goes on with the table as it is; the next one retries.
    }
}
