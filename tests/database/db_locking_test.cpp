// Reads and writes of the program's connection while another connection on
// the same file (the catalogue writer, the customer display's process) holds
// the write lock.

#include "database/db_customer.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "database/db_save_pref.h"
#include "database/key_const.h"
#include "database/local_database.h"
#include "support/test_env.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QString>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A second connection on the program's file.
std::unique_ptr<SQLite::Database> otherConnection()
{
    auto db = std::make_unique<SQLite::Database>(LocalDatabase::databasePath().toStdString(), SQLite::OPEN_READWRITE);
    db->setBusyTimeout(0);
    return db;
}

// The program's connection waits this long for a lock before SQLite gives
// up, so a read that still took the write lock fails fast here.
class BusyTimeout {
public:
    explicit BusyTimeout(int ms) { LocalDatabase::db().database().setBusyTimeout(ms); }
    ~BusyTimeout() { LocalDatabase::db().database().setBusyTimeout(3000); }
};

// Sees the program's "database busy" line: the first refused try of a write.
std::atomic<bool> g_busySeen = false;
QtMessageHandler g_previous = nullptr;
void watchBusy(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.startsWith(QLatin1String("database busy"))) g_busySeen = true;
    if (g_previous) g_previous(type, context, text);
}

} // namespace

// Every read of the program takes no write lock: it answers at once, from
// what was committed, while another connection is in the middle of a write.
TEST(DatabaseLocking, ReadsDoNotWaitForAnotherConnectionsWrite)
{
    KeyConst::saveString("print_minamt", QStringLiteral("5"));
    DBDishes::ensureRetailSchema();
    const std::pair<const char *, std::function<void()>> reads[] = {
        {"a setting", [] { EXPECT_EQ(KeyConst::retriveString("print_minamt"), "5"); }},
        {"all settings", [] { EXPECT_FALSE(DBSavePref::getAll().empty()); }},
        {"a setting's presence", [] { EXPECT_TRUE(DBSavePref::keyExist("print_minamt")); }},
        {"the item count", [] { EXPECT_EQ(DBDishes::getDishCount(), 0); }},
        {"the categories", [] { EXPECT_EQ(DBCuisine::getCuisineCount(), 0); }},
        {"the payment modes", [] { EXPECT_TRUE(DBPaymentType::getPaymenttype().empty()); }},
        {"the customers", [] { EXPECT_EQ(DBCustomer::getCustCount(), 0); }},
    };
    auto writer = otherConnection();
    writer->exec("BEGIN IMMEDIATE");
    writer->exec("UPDATE tblsavepref SET sp_val = '9' WHERE sp_key = 'print_minamt'");
    {
        const BusyTimeout quick(100);
        for (const auto &[name, read] : reads) {
            SCOPED_TRACE(name);
            EXPECT_NO_THROW(read());
        }
    }
    writer->exec("COMMIT");
    EXPECT_EQ(KeyConst::retriveString("print_minamt"), "9");
}

// A write that finds the write lock taken is tried again until the other
// writer lets go, rather than failing with "database is locked".
TEST(DatabaseLocking, ABusyWriteIsTriedAgainUntilTheLockIsFree)
{
    SQLite::Database &db = LocalDatabase::db().database();
    const std::pair<const char *, std::function<void()>> writes[] = {
        {"a setting (in a transaction)", [] { KeyConst::saveString("print_minamt", QStringLiteral("7")); }},
        {"one statement on its own",
         [&db] { sqldb::exec(db, QStringLiteral("UPDATE tblsavepref SET sp_val = '7' WHERE sp_key = 'print_minamt'")); }},
    };
    g_previous = qInstallMessageHandler(watchBusy);
    for (const auto &[name, write] : writes) {
        SCOPED_TRACE(name);
        KeyConst::saveString("print_minamt", QStringLiteral("1"));
        g_busySeen = false;
        std::atomic<bool> locked = false, done = false;
        // Holds the write lock until the program's write has been refused once.
        std::thread holder([&] {
            auto other = otherConnection();
            other->exec("BEGIN IMMEDIATE");
            other->exec("UPDATE tblsavepref SET sp_val = 'other' WHERE sp_key = 'print_minamt'");
            locked = true;
            while (!g_busySeen && !done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            other->exec("COMMIT");
        });
        while (!locked) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        {
            const BusyTimeout quick(100);
            EXPECT_NO_THROW(write());
        }
        done = true;
        holder.join();
        EXPECT_TRUE(g_busySeen);
        EXPECT_EQ(KeyConst::retriveString("print_minamt"), "7");
    }
    qInstallMessageHandler(g_previous);
    g_previous = nullptr;
}

// An open read transaction of the program holds no other writer up.
TEST(DatabaseLocking, AReadTransactionLeavesTheFileWritable)
{
    SQLite::Database &db = LocalDatabase::db().database();
    KeyConst::saveString("print_minamt", QStringLiteral("2"));
    sqldb::ReadTransaction tx(db);
    EXPECT_EQ(DBSavePref::getValue("print_minamt"), QString("2"));
    auto writer = otherConnection();
    EXPECT_NO_THROW(writer->exec("UPDATE tblsavepref SET sp_val = '3' WHERE sp_key = 'print_minamt'"));
    // Its snapshot stays the one it started with.
    EXPECT_EQ(DBSavePref::getValue("print_minamt"), QString("2"));
    tx.commit();
    EXPECT_EQ(DBSavePref::getValue("print_minamt"), QString("3"));
}
