// The settings table's access class.

#include "database/db_cuisine.h"
#include "database/db_save_pref.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

namespace {

// Checks the key and value store behind the settings: strict insert, update, upsert and lookup,
// both directly and within rows fetched once by getAll. Reading the table with plain SQL shows
// whether a write added a row or changed one. A missing key and a key without a value both read as
// no value, and only keyExist tells them apart.
size_t rowCount()
{
    return sqldb::query(DBCuisine::db().database(), "SELECT * FROM tblsavepref").size();
}

TEST(DBSavePref, AddUpdateGetAndExist)
{
    EXPECT_FALSE(DBSavePref::getValue("dval"));
    EXPECT_FALSE(DBSavePref::keyExist("dval"));

    EXPECT_GT(DBSavePref::addSP("dval", "3"), 0);
    EXPECT_EQ(DBSavePref::getValue("dval"), QString("3"));
    EXPECT_TRUE(DBSavePref::keyExist("dval"));
    EXPECT_THROW(DBSavePref::addSP("dval", "4"), std::exception); // primary key
    EXPECT_EQ(DBSavePref::getValue("dval"), QString("3"));

    // Empty text is a real value and reads back as such, not as a missing one.
    DBSavePref::updateSP("dval", "");
    EXPECT_EQ(DBSavePref::getValue("dval"), QString(""));
    DBSavePref::updateSP("missing", "x"); // changes nothing
    EXPECT_FALSE(DBSavePref::keyExist("missing"));
    EXPECT_EQ(rowCount(), 1u);
}

TEST(DBSavePref, SaveIsOneUpsert)
{
    DBSavePref::save("listType", "grid");
    // The second save changes the existing row, where addSP would throw on the same key.
    DBSavePref::save("listType", "list");
    EXPECT_EQ(rowCount(), 1u);
    EXPECT_EQ(DBSavePref::getValue("listType"), QString("list"));

    // A key the other window stored meanwhile: no primary-key failure.
    auto &db = DBCuisine::db().database();
    sqldb::exec(db, "INSERT INTO tblsavepref(sp_key, sp_val) VALUES ('theme_dark', 'false')");
    EXPECT_NO_THROW(DBSavePref::save("theme_dark", "true"));
    EXPECT_EQ(DBSavePref::getValue("theme_dark"), QString("true"));
    EXPECT_EQ(rowCount(), 2u);
}

TEST(DBSavePref, GetAllGivesRowsInTableOrderAndValueInSearchesThem)
{
    // Saved as b before a, so the checks below would notice rows sorted by key.
    DBSavePref::save("b", "2");
    DBSavePref::save("a", "1");
    DBSavePref::save("quote", "it's \"x\"");
    const SettingsRows rows = DBSavePref::getAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rec::valueTextForm(rows[0].get("sp_key")), "b");
    EXPECT_EQ(rec::valueTextForm(rows[1].get("sp_val")), "1");
    EXPECT_EQ(DBSavePref::valueIn(rows, "quote"), QString("it's \"x\""));
    EXPECT_FALSE(DBSavePref::valueIn(rows, "c"));
    EXPECT_FALSE(DBSavePref::valueIn({}, "a"));
}

TEST(DBSavePref, NullValueReadsAsNoValue)
{
    sqldb::exec(DBCuisine::db().database(), "INSERT INTO tblsavepref(sp_key, sp_val) VALUES ('k', NULL)");
    // The key exists although it has no value, so an empty result from getValue does not prove
    // that addSP would succeed.
    EXPECT_TRUE(DBSavePref::keyExist("k"));
    EXPECT_FALSE(DBSavePref::getValue("k"));
    EXPECT_FALSE(DBSavePref::valueIn(DBSavePref::getAll(), "k"));
}

} // namespace
