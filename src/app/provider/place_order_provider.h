#pragma once
// A copy of the billing-screen settings, read from the settings table in one
// pass, so that a settings change redraws every screen that follows it.

#include "database/db_save_pref.h"
#include "model/record_rules.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

// What a settings reload does to the billing screen and the cart rules. The
// billing screen installs its side while it exists; without one, a reload
// touches only the cart rules' remove-tax flag, through clearRemoveTaxFlag.
class BillingScreenLink {
public:
    virtual ~BillingScreenLink() = default;
    // The process-wide remove-tax flag of the cart rules is cleared.
    virtual void clearRemoveTaxFlag() = 0;
    // True while the billing screen exists; the calls below are made only then.
    virtual bool billingScreenShown() const = 0;
    virtual QString orderType() const = 0;
    virtual void clearRemoveTaxSwitch() = 0;
    virtual QCoro::Task<void> createToken() = 0;
    virtual void resetMenu() = 0;
    virtual QCoro::Task<void> repriceCart() = 0;
    // discount_price_without_tax turned over: the open cart's line discounts
    // are carried over to the new rule's base, then the cart is priced again.
    virtual QCoro::Task<void> rebaseDiscounts(bool fromWithoutTax, bool toWithoutTax) = 0;

    // The link in force, or nullptr.
    static BillingScreenLink *current();
    static void install(BillingScreenLink *link);
};

class PlaceOrderProvider : public QObject {
    Q_OBJECT
public:
    // Starts the full load on the next turn of the event loop.
    explicit PlaceOrderProvider(QObject *parent = nullptr);
    ~PlaceOrderProvider() override;

    QString menuUi;
    QString listType;
    QString colorStyle = QStringLiteral("multi");
    QString currency;
    QString showPriceWt = QStringLiteral("true");
    int decimals = 2;
    int columnListType = 1;
    bool mlAvatar = true;
    bool cartItemImg = false;
    bool quickMode = false;
    bool allowOpenCashDrawer = false;
    bool estimateOrder = false;
    bool noDecimal = false;
    bool lowStockPunch = true;
    bool manualRemoveTax = false;
    bool removeTaxPrice = false;
    bool discountPriceWithoutTax = false;
    bool qrCartItem = false;
    bool twoDigitDisplayToken = false;
    QString businessType;
    QString brandId;
    Json showCategory = Json::array();
    Json onlinePlatformSettings = Json::array();
    SettingsRows prefRows;
    QStringList onlinePlatforms{QStringLiteral("bifrost"), QStringLiteral("urban_piper"),
                                QStringLiteral("werafood"), QStringLiteral("zomato")};

    // Full reload. A value that cannot be read (a whole number or JSON list
    // setting of the wrong form) stops the load there and throws; fields read
    // before keep their new values and nothing is notified.
    QCoro::Task<void> getConfig();
    // Reload of currency, business type, brand id, decimals and the
    // whole-number flag, each straight from the table.
    QCoro::Task<void> getBrandConfig();
    void setEstimateOrder(bool flag);
    // Redraws the listeners; the count itself is not kept.
    void setOnlineCnt(int count);

    // The provider of the main window, or nullptr while none exists.
    static PlaceOrderProvider *current();

signals:
    void changed();

private:
    bool m_loaded = false; // a full load has finished once
};
