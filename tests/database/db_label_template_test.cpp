// Label templates per outlet on a real database file.

#include "database/db_cuisine.h"
#include "database/db_label_template.h"
#include "helper/clock.h"
#include "support/test_env.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Stands in for the designer's template: the fields the table uses and its
// JSON form, with the designer's fallback for an unreadable text.
struct Tpl {
    QString id;
    QString name;
    int version = 1;
    QString body;

    QString toJsonString() const
    {
        Json j;
        j["id"] = id.toStdString();
        j["name"] = name.toStdString();
        j["version"] = version;
        j["body"] = body.toStdString();
        return rec::dump(j);
    }
    static Tpl fromJsonString(const QString &text)
    {
        Json j = Json::parse(text.toStdString(), nullptr, false);
        if (!j.is_object() || !j.contains("id") || !j["id"].is_string()) return Tpl{"tpl", "Label", 1, {}};
        return Tpl{QString::fromStdString(j["id"]), QString::fromStdString(j.value("name", "")), j.value("version", 1),
                   QString::fromStdString(j.value("body", ""))};
    }
};

struct LabelTest : ::testing::Test {
    ManualClock clock{QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0))};
    void SetUp() override { Clock::install(&clock); }
    void TearDown() override { Clock::install(nullptr); }
    void tick() { clock.advance(std::chrono::milliseconds(1)); }

    void store(const Tpl &t, const QString &outlet)
    {
        tick();
        DBLabelTemplate::upsert(t, outlet);
    }
};

QStringList ids(const std::vector<LabelTemplateRow<Tpl>> &rows)
{
    QStringList out;
    for (const auto &r : rows) out << r.labelTemplate.id + (r.isDefault ? "*" : "");
    return out;
}

bool tableExists()
{
    return sqldb::queryFirst(DBCuisine::db().database(),
                             "SELECT name FROM sqlite_master WHERE type='table' AND name='tbllabeltemplate'")
        .has_value();
}

TEST_F(LabelTest, CreatedOnFirstListing)
{
    EXPECT_FALSE(tableExists());
    EXPECT_TRUE(DBLabelTemplate::getAll<Tpl>("R1").empty());
    EXPECT_TRUE(tableExists());
}

TEST_F(LabelTest, TemplatesPerOutletNewestFirst)
{
    store({"a", "Shelf", 1, "x"}, "R1");
    store({"b", "Price", 1, "y"}, "R1");
    store({"z", "Other", 1, "w"}, "R2");
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R1")), QStringList({"b", "a"}));
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R2")), QStringList({"z"}));

    // A rename moves the template to the top and shows in the listed name.
    tick();
    DBLabelTemplate::rename<Tpl>("R1", "a", "Shelf big");
    const auto rows = DBLabelTemplate::getAll<Tpl>("R1");
    EXPECT_EQ(ids(rows), QStringList({"a", "b"}));
    EXPECT_EQ(rows[0].labelTemplate.name, QString("Shelf big"));
    EXPECT_EQ(rows[0].labelTemplate.body, QString("x"));
    const auto row = sqldb::queryFirst(DBCuisine::db().database(), "SELECT * FROM tbllabeltemplate WHERE id='a'");
    EXPECT_EQ(rec::valueTextForm(row->get("name")), "Shelf big");
    EXPECT_EQ(rec::valueTextForm(row->get("updated_at")), "2026-03-01T12:00:00.004");

    // Another outlet can neither rename nor delete it.
    DBLabelTemplate::rename<Tpl>("R2", "a", "Hijacked");
    DBLabelTemplate::remove("R2", "a");
    EXPECT_EQ(DBLabelTemplate::getAll<Tpl>("R1").at(0).labelTemplate.name, QString("Shelf big"));

    DBLabelTemplate::remove("R1", "missing");
    EXPECT_EQ(DBLabelTemplate::getAll<Tpl>("R1").size(), 2u);
    DBLabelTemplate::remove("R1", "b");
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R1")), QStringList({"a"}));
}

TEST_F(LabelTest, DefaultMarkStaysWithinTheOutlet)
{
    store({"a", "A", 1, {}}, "R1");
    store({"b", "B", 1, {}}, "R1");
    store({"z", "Z", 1, {}}, "R2");
    DBLabelTemplate::setDefault("R2", "z");
    DBLabelTemplate::setDefault("R1", "a");
    DBLabelTemplate::setDefault("R1", "b");
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R1")), QStringList({"b*", "a"}));
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R2")), QStringList({"z*"}));

    // Another outlet's id: this outlet loses its default, the other keeps its own.
    DBLabelTemplate::setDefault("R1", "z");
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R1")), QStringList({"b", "a"}));
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R2")), QStringList({"z*"}));

    // Storing a template again replaces its row and keeps its mark; a new
    // template of the outlet comes without one.
    DBLabelTemplate::setDefault("R1", "a");
    store({"a", "A", 2, "v2"}, "R1");
    store({"c", "C", 1, {}}, "R1");
    const auto rows = DBLabelTemplate::getAll<Tpl>("R1");
    EXPECT_EQ(ids(rows), QStringList({"c", "a*", "b"}));
    EXPECT_EQ(rows[1].labelTemplate.version, 2);
    EXPECT_EQ(sqldb::query(DBCuisine::db().database(), "SELECT * FROM tbllabeltemplate WHERE id='a'").size(), 1u);
    // A template that was not the default stays without the mark.
    store({"b", "B", 2, {}}, "R1");
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R1")), QStringList({"b", "c", "a*"}));

    // An id of another outlet's template is not taken over.
    EXPECT_THROW(store({"z", "Z from R1", 1, {}}, "R1"), std::invalid_argument);
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R2")), QStringList({"z*"}));
}

TEST_F(LabelTest, UnreadableJsonListsAsTheDefaultTemplateUnderItsRowId)
{
    DBLabelTemplate::getAll<Tpl>("R1");
    SQLite::Database &db = DBCuisine::db().database();
    sqldb::exec(db, "INSERT INTO tbllabeltemplate(id,outlet_id,name,json,updated_at) VALUES ('n','R1','N',NULL,'1')");
    sqldb::exec(db, "INSERT INTO tbllabeltemplate(id,outlet_id,name,json,updated_at,is_default) VALUES ('m','R1','M','oops','2',NULL)");
    const auto rows = DBLabelTemplate::getAll<Tpl>("R1");
    ASSERT_EQ(rows.size(), 2u);
    // The fallback template, but with the row's own id: its card's actions reach the row.
    EXPECT_EQ(ids(rows), QStringList({"m", "n"}));
    for (const auto &r : rows) {
        EXPECT_EQ(r.labelTemplate.name, QString("Label"));
        EXPECT_FALSE(r.isDefault);
    }
    DBLabelTemplate::setDefault("R1", "n");
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R1")), QStringList({"m", "n*"}));

    // Renaming such a row writes the template the list shows, under the new name.
    tick();
    DBLabelTemplate::rename<Tpl>("R1", "m", "M2");
    const Tpl renamed =
        Tpl::fromJsonString(rec::valueTextForm(sqldb::queryFirst(db, "SELECT json FROM tbllabeltemplate WHERE id='m'")->get("json")));
    EXPECT_EQ(renamed.id, QString("m"));
    EXPECT_EQ(renamed.name, QString("M2"));
    EXPECT_EQ(DBLabelTemplate::getAll<Tpl>("R1").at(0).labelTemplate.name, QString("M2"));

    // Saving the fallback stores the row itself again: no second row "tpl".
    store(DBLabelTemplate::getAll<Tpl>("R1").at(1).labelTemplate, "R1");
    EXPECT_EQ(ids(DBLabelTemplate::getAll<Tpl>("R1")), QStringList({"n*", "m"}));
    EXPECT_FALSE(sqldb::queryFirst(db, "SELECT id FROM tbllabeltemplate WHERE id='tpl'").has_value());
}

} // namespace

namespace {

// The data folder cannot be created, so neither can the database.
struct NoDatabase {
    QTemporaryDir other;
    QByteArray saved = qgetenv("XDG_DATA_HOME");
    NoDatabase()
    {
        QFile blocker(other.path() + "/file");
        blocker.open(QIODevice::WriteOnly);
        qputenv("XDG_DATA_HOME", (other.path() + "/file").toUtf8());
    }
    ~NoDatabase() { qputenv("XDG_DATA_HOME", saved); }
};

TEST_F(LabelTest, WithoutADatabaseTheLabelScreensSeeNothing)
{
    DBLabelTemplate::upsert(Tpl{"a", "A", 1, {}}, "R1");
    {
        NoDatabase none;
        EXPECT_NO_THROW(DBLabelTemplate::upsert(Tpl{"b", "B", 1, {}}, "R1"));
        EXPECT_TRUE(DBLabelTemplate::getAll<Tpl>("R1").empty());
        EXPECT_NO_THROW(DBLabelTemplate::setDefault("R1", "a"));
        EXPECT_NO_THROW(DBLabelTemplate::remove("R1", "a"));
        EXPECT_NO_THROW(DBLabelTemplate::rename<Tpl>("R1", "a", "X"));
    }
    const auto rows = DBLabelTemplate::getAll<Tpl>("R1");
    EXPECT_EQ(ids(rows), QStringList({"a"}));
    EXPECT_EQ(rows[0].labelTemplate.name, QString("A"));
}

} // namespace
