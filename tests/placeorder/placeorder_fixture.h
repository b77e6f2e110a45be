#pragma once
// A billing screen on the offscreen platform over the test's own database:
// items stored through the real item writer, settings through KeyConst, the
// customer display through the recording multi-window layer, dialogs of
// other parts scripted by name.

#include "database/db_cuisine.h"
#include "database/db_discount.h"
#include "database/db_dishes.h"
#include "database/db_payment_type.h"
#include "database/db_queue.h"
#include "helper/app_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "rules/item_helper.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "provider/place_order_provider.h"
#include "flows/billing_dialogs.h"
#include "screens/placeorder/item_area.h"
#include "screens/placeorder/place_order.h"
#include "support/recording_feedback.h"
#include "support/recording_multi_window.h"
#include "support/test_env.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/search_dish.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

// Readable failure output.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << l.join(QStringLiteral(", ")).toStdString(); }

namespace pofix {

// A server item object: price 100 incl. 10 % tax type "1" unless extra says otherwise.
inline Json item(int id, const char *name, Json extra = Json::object())
{
    Json o{{"dishid", id},
           {"cusineid", "1"},
           {"dishname", name},
           {"sold_by", "each"},
           {"price", "100"},
           {"price_without_tax", "90.91"},
           {"tax_amt", "9.09"},
           {"discountable_item", "true"},
           {"prodct_no", QString::number(1000 + id).toStdString()},
           {"barcode_no", QString::number(5000 + id).toStdString()},
           {"tax_data", Json::array({Json{{"id", "1"}, {"text", "GST"}, {"value", "10"}, {"tax_amount", "1"}}})}};
    for (auto it = extra.begin(); it != extra.end(); ++it) o[it.key()] = it.value();
    return o;
}

// The outlet's loyalty reward record of a type ("reelo_offer",
// "adv_loyalty_offer"), as the catalogue sync stores it.
inline DiscountPojo rewardRecord(const char *id, const char *type)
{
    DiscountPojo d;
    d.id = QString::fromLatin1(id);
    d.name = QStringLiteral("loyalty");
    d.type = QString::fromLatin1(type);
    return d;
}

inline void category(const char *id = "1", const char *name = "Drinks")
{
    CuisinePojo c;
    c.cuisineId = QString::fromLatin1(id);
    c.cuisineName = QString::fromLatin1(name);
    DBCuisine::addCuisine(c);
}

// A cart line as item entry leaves it (one tax of 10 %, inclusive).
inline DishOrderPojo line(const char *id, const char *qty, const char *price, const char *pWt = nullptr)
{
    DishOrderPojo l;
    l.dishid = QString::fromLatin1(id);
    l.dishname = QStringLiteral("item ") + QString::fromLatin1(id);
    l.qty = QString::fromLatin1(qty);
    l.price = QString::fromLatin1(price);
    l.priceperdish = l.price;
    l.pWt = QString::fromLatin1(pWt ? pWt : price);
    l.perWt = l.pWt;
    l.taxAmt = QStringLiteral("0");
    l.totTax = QStringLiteral("0");
    TaxData t;
    t.id = QStringLiteral("1");
    t.text = QStringLiteral("GST");
    t.value = QStringLiteral("10");
    t.taxAmount = QStringLiteral("1");
    t.taxValue = QStringLiteral("0");
    l.taxdata = makeList<TaxData>({t});
    return l;
}

inline void addLine(DishOrderPojo l)
{
    const int64_t id = l.dishid.value_or(QStringLiteral("0")).toLongLong();
    AppConst::dishorederlist.push_back(std::move(l));
    AppConst::selidlist.push_back(id);
}

inline PaymentMode mode(const char *id, const char *type, const char *wallet = "no")
{
    PaymentMode m;
    m.id = QString::fromLatin1(id);
    m.type = QString::fromLatin1(type);
    m.isRoundingOn = QStringLiteral("off");
    m.fcWalletType = QString::fromLatin1(wallet);
    return m;
}

inline void resetCart()
{
    AppConst::dishorederlist.clear();
    AppConst::selidlist.clear();
    AppConst::tempItemList.clear();
    AppConst::tempIdList.clear();
    AppConst::clearExchange();
    OfferHelper::clearOffers();
    ItemHelper::removeTaxFlag = false;
    PlaceOrderGlobals::reset();
}

inline void setting(const char *key, const QString &value) { KeyConst::saveString(QString::fromLatin1(key), value); }
inline void flag(const char *key, bool on) { KeyConst::saveVal(QString::fromLatin1(key), on); }

class PlaceOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AppLocalizations::isInitialized()) AppLocalizations::init();
        resetCart();
        DialogScript::clear();
        Clock::install(&clock);
        MultiWindow::install(&windows);
        setting("currency", QStringLiteral("Rs"));
        // Quick mode is on while unstored; tests that want it say so.
        flag("quick_mode", false);
    }
    void TearDown() override
    {
        screen.reset();
        provider.reset();
        MultiWindow::install(nullptr);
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

    // Opens the screen (size decides the arrangement) and waits for its start-up.
    PlaceOrder &open(QSize size = QSize(1280, 800))
    {
        if (!provider) loadProvider();
        screen = std::make_unique<PlaceOrder>(PlaceOrderCallbacks{});
        screen->resize(size);
        screen->show();
        EXPECT_TRUE(testenv::waitUntil([&] { return st().categoryCount != -1 && !st().orderNo.isEmpty(); }));
        testenv::waitUntil([] { return false; }, 20);
        return *screen;
    }
    PlaceOrderState &st() { return screen->state(); }

    // The billing screen on the barcode layout, its item area in and its
    // window active; the layout's search field (null when there is none).
    SearchDish *openBarcodeLayout()
    {
        setting("menu_ui", QStringLiteral("barcode"));
        loadProvider();
        open();
        itemarea::install(screen.get());
        QApplication::setActiveWindow(screen.get());
        return screen->findChild<SearchDish *>();
    }

    // The payment dialog's map, captured when it opens, answered with `answer`.
    PaymentDialogArgsPtr scriptPayment(DialogResult answer = std::nullopt)
    {
        auto captured = std::make_shared<PaymentDialogArgsPtr>();
        DialogScript::pushFn(QStringLiteral("PaymentDialog"), [captured, answer](QWidget *content) {
            if (const PendingDialog *p = PendingDialog::of(content)) *captured = p->paymentArgs();
            return answer;
        });
        m_paymentCapture = captured;
        return nullptr;
    }
    PaymentDialogArgsPtr paymentArgs() const { return m_paymentCapture ? *m_paymentCapture : nullptr; }
    int opened(const QString &key) const { return int(DialogScript::opened().count(key)); }

    ManualClock clock;
    RecordingMultiWindow windows;
    RecordingFeedback feedback;
    std::unique_ptr<PlaceOrderProvider> provider;
    std::unique_ptr<PlaceOrder> screen;
    std::shared_ptr<PaymentDialogArgsPtr> m_paymentCapture;
};

} // namespace pofix
