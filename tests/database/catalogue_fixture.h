/*
 * Builds the input records for the catalogue tests and pins the global state those tests depend
 * on. The builders turn short literals into server-style JSON or typed records, which a test hands
 * to the database classes and then reads back. The guard structs install a clock or price tag when
 * constructed and uninstall it when destroyed, so they must outlive the calls they influence. The
 * test base class empties the shared cart lists around each test.
 */
#pragma once
// Item objects as the server sends them, stored through the real item writer
// into the test's own database file.

#include "database/catalogue_hooks.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "model/master_records.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <vector>

namespace catfix {

inline Json item(int id, const char *name, Json extra = Json::object())
{
    Json o{{"dishid", id},
           {"cusineid", "1"},
           {"dishname", name},
           {"price", "100"},
           {"price_without_tax", "90"},
           {"tax_amt", "10"},
           {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "0"}}})}};
    // Keys in extra replace the defaults above, so {"price", "55"} would win over "100", while new
    // keys such as "barcode_no" are added.
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

inline std::vector<QString> names(const std::vector<DishPojo> &list)
{
    std::vector<QString> out;
    for (const DishPojo &d : list) out.push_back(d.dishname.value_or(QStringLiteral("<none>")));
    return out;
}

inline CuisinePojo category(const char *id, const char *name, const char *group = "")
{
    CuisinePojo c;
    c.cuisineId = QString::fromLatin1(id);
    c.cuisineName = QString::fromLatin1(name);
    c.cuisineImage = QString();
    c.timingGroupId = QString::fromLatin1(group);
    return c;
}

inline TimeGroupPojo group(const char *id, const char *start, const char *end, const char *days, bool allDay = false)
{
    TimeGroupPojo g;
    g.id = QString::fromLatin1(id);
    g.name = QStringLiteral("group ") + g.id.value();
    g.startTime = QString::fromLatin1(start);
    g.endTime = QString::fromLatin1(end);
    g.occurrenceDays = QString::fromLatin1(days);
    g.occurrenceAllDay = allDay ? QStringLiteral("true") : QStringLiteral("false");
    return g;
}

// A fixed clock for the test's lifetime.
struct FixedClock {
    ManualClock clock;
    explicit FixedClock(const QDateTime &at) : clock(at) { Clock::install(&clock); }
    // Installs nullptr, not the previously installed clock, so two of these must not be nested.
    ~FixedClock() { Clock::install(nullptr); }
};

struct FixedPriceTag : PriceTagProvider {
    QString tag;
    explicit FixedPriceTag(const char *t) : tag(QString::fromLatin1(t)) { PriceTagProvider::install(this); }
    ~FixedPriceTag() override { PriceTagProvider::install(nullptr); }
    QString priceTag() const override { return tag; }
};

class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
    }
    // The cart lists are static and outlive the test object, so leftover lines would otherwise
    // reach later tests in the same process.
    void TearDown() override
    {
        AppConst::dishorederlist.clear();
        AppConst::selidlist.clear();
    }
};

} // namespace catfix
