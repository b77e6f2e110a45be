#pragma once
// The billing screen's item area on the offscreen platform over the test's
// own database: items through the real item writer, settings through
// KeyConst and the billing settings model, a small stand-in for the billing
// screen (order type, price column) where a test needs one.

#include "database/catalogue_hooks.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "rules/item_helper.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "provider/place_order_provider.h"
#include "support/fake_billing_screen.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/item_grid_model.h"

#include <QLabel>

#include <QDir>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace iafix {

// A server item object priced 100 (90 before tax) in category 1 unless extra says otherwise.
inline Json item(int id, const QString &name, Json extra = Json::object())
{
    Json o{{"dishid", id},
           {"cusineid", "1"},
           {"dishname", name.toStdString()},
           {"sold_by", "each"},
           {"price", "100"},
           {"price_without_tax", "90"},
           {"mrp", "120"},
           {"tax_amt", "10"},
           {"platform", "1"},
           {"prodct_no", QString::number(1000 + id).toStdString()},
           {"barcode_no", QString::number(500000 + id).toStdString()},
           {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "1"}}})}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// n items named "Item 0001".. in category cat, ids from firstId.
inline void items(int n, const char *cat = "1", int firstId = 1, Json extra = Json::object())
{
    Json list = Json::array();
    for (int i = 0; i < n; ++i) {
        Json e = extra;
        e["cusineid"] = cat;
        list.push_back(item(firstId + i, QStringLiteral("Item %1").arg(firstId + i, 4, 10, QLatin1Char('0')), e));
    }
    DBDishes::addDishes(list);
}

inline void category(const QString &id, const QString &name)
{
    CuisinePojo c;
    c.cuisineId = id;
    c.cuisineName = name;
    DBCuisine::addCuisine(c);
}

inline void setting(const char *key, const QString &value) { KeyConst::saveString(QString::fromLatin1(key), value); }

// The billing screen as the item area sees it: order type, price column.
class FakeBilling final : public FakeBillingBase, public PriceTagProvider {
public:
    FakeBilling()
    {
        screen.resize(1280, 800);
        screen.show();
        PriceTagProvider::install(this);
    }
    ~FakeBilling() override
    {
        if (PriceTagProvider::current() == this) PriceTagProvider::install(nullptr);
    }
    QString priceTag() const override { return activePriceTag; }

    int cals = 0;
    QCoro::Task<void> cal(CalArgs) override
    {
        ++cals;
        co_return;
    }
    QWidget *screenWidget() override { return &screen; }
};

inline void resetCart()
{
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    AppConst::tempItemList.clear();
    AppConst::tempIdList.clear();
    OfferHelper::clearOffers();
    ItemHelper::removeTaxFlag = false;
    PlaceOrderGlobals::reset();
}

class ItemAreaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        resetCart();
        DialogScript::clear();
        menudish::clearImageCache();
        Clock::install(&clock);
        setting("currency", QStringLiteral("Rs"));
    }
    void TearDown() override
    {
        host.reset();
        provider.reset();
        billing.reset();
        Clock::install(nullptr);
        DialogScript::clear();
        resetCart();
    }

    // The settings model, loaded from the table as it stands.
    PlaceOrderProvider &loadProvider()
    {
        provider.reset();
        provider = std::make_unique<PlaceOrderProvider>();
        testenv::run(provider->getConfig());
        return *provider;
    }
    FakeBilling &fakeBilling()
    {
        if (!billing) billing = std::make_unique<FakeBilling>();
        return *billing;
    }
    // A shown window of the given size holding w.
    template <typename W>
    W *show(W *w, QSize size = QSize(1000, 700))
    {
        host = std::make_unique<QWidget>();
        host->resize(size);
        auto *lay = new QVBoxLayout(host.get());
        lay->setContentsMargins(0, 0, 0, 0);
        w->setParent(host.get());
        lay->addWidget(w);
        host->show();
        testenv::waitUntil([] { return false; }, 20);
        return w;
    }
    // Lets queued events (layouts, single-shot timers) run.
    static void settle() { testenv::waitUntil([] { return false; }, 30); }
    static QString shot(const QString &name) { return QDir(testenv::outputDir()).filePath(name); }

    ManualClock clock;
    std::unique_ptr<FakeBilling> billing;
    std::unique_ptr<PlaceOrderProvider> provider;
    std::unique_ptr<QWidget> host;
};

} // namespace iafix
