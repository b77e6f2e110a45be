#pragma once
// What every other part of the program reads and calls on the billing
// screen. The screen is reached only through PlaceOrderLink::placeOrderGlobalKey()
// (null while no billing screen exists), so at most one exists at a time and
// item entry, offers, payment and the services can be tested with a fake.

#include "model/customer_records.h"
#include "model/dish_order_pojo.h"
#include "model/login_records.h"
#include "model/master_records.h"
#include "model/row.h"
#include "model/send_order_pojo.h"
#include "model/tax_records.h"
#include "helper/sale_identity.h"

#include <QMap>
#include <QString>
#include <qcoro/qcorotask.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

// The billing screen's state that others read (plain values; the screen
// writes them, readers only read).
struct PlaceOrderFields {
    int selectedTab = 0;
    int currentSale = 1; // 1 to 3
    bool isPortrait = true;
    bool menuShown = true;
    bool itemDiscountApplied = false;
    bool packageInCart = false;
    bool quickMode = false;
    bool updatingDelivery = false;
    bool paymentOpen = false;
    bool multiplePrice = false;
    bool mrpPrice = false;
    bool multipleOrder = false;
    bool packagesOn = false;
    OptText restId;
    OptText restUniqId;
    bool secondDisplay = false;
    QString orderType = QStringLiteral("takeaway");
    QString orderNo;
    QString estimateOrderNo;
    QString orderToken;
    QString estimateToken;
    QString displayToken;
    QString estimateDisplayToken;
    QString deviceCode;
    int categoryCount = -1;
    int lineCount = 0;
    int totalQty = 0;
    int itemCount = 0;
    int dishCount = 0;
    bool largeCatalogue = false;
    int menuItemRow = 3;
    double subTotal = 0;
    double grandTotal = 0;
    double discountableGross = 0;
    double discountableBase = 0;
    QString brandId;
    QString brandName;
    QString priceLabel;
    QString otherPriceLabel;
    QString mrpLabel = QStringLiteral("MRP");
    QString activePriceTag = QStringLiteral("price");
    QString itemDisc = QStringLiteral("0");
    QString offerIds;
    QString offerNames;
    std::vector<TaxInvoicePojo> taxRows;
    bool removeTax = false;
    bool canteen = false;
    std::optional<PaymentMode> selectedPayMode;
    std::vector<PaymentMode> payModes;
    QMap<QString, QString> payShortcuts;
    std::optional<CuisineGroupPojo> selectedGroup;
    std::optional<std::vector<CuisineGroupPojo>> categoryGroups;
    std::optional<bool> visible;
    OptText lastScan;
    std::optional<DishOrderPojo> extraLine;
    std::array<int, 3> saleCounts{0, 0, 0};
    bool exchangeBannerShown = false;
    bool cartLoadingFlag = false;

    // The price columns a cart's lines may come from.
    static bool knownPriceTag(const QString &tag);
    // Whether a new cart may be rung up in the column: the list price
    // always; MRP while "Bill at MRP" or the order-type columns are on;
    // the other price while the order-type columns are on. A cart that
    // holds lines keeps the column it was rung up in.
    static bool priceTierOn(const QString &tag, bool multiplePrice, bool mrpPrice);
};

// Process-wide values of the current sale that the billing screen resets
// and others read.
struct PlaceOrderGlobals {
    static inline std::optional<CustomerPojo> saleCustomer; // set by the scan bar's customer button
    static inline bool deliveryOrderMode = false;
    static inline std::optional<SendOrderPojo> updatingOrder;
    static inline bool billQuickDiscount = false;
    static inline bool removeTaxActive = false;
    // The sale the billing screen holds: what its tries keep across payment
    // dialogs. A new one starts when the cart is cleared, sold or swapped.
    static std::shared_ptr<SaleIdentity> currentSale();
    static void startNewSale();
    static void reset();
};

class PlaceOrderLink : public PlaceOrderFields {
public:
    virtual ~PlaceOrderLink();

    struct CalArgs {
        std::optional<CustomerPojo> cardCust;
        bool checkoutClick = false;
        std::optional<Waiter> salesman;
    };

    virtual QCoro::Task<void> initScreen() = 0;
    virtual QCoro::Task<void> cal(CalArgs args) = 0;
    QCoro::Task<void> cal() { return cal(CalArgs{}); }
    virtual QCoro::Task<void> checkPrice() = 0;
    virtual void refreshDishList() = 0;
    virtual QCoro::Task<void> clearData(bool isDeliveryUpdate = false, bool skipopendinein = false) = 0;
    virtual QCoro::Task<void> createToken() = 0;
    virtual QCoro::Task<void> regenerateToken() = 0;
    virtual QCoro::Task<void> checkOutClick(bool readyToCheckout = false) = 0;
    virtual QCoro::Task<void> setQueueOrder(RowMap row) = 0;
    virtual QCoro::Task<void> deliveryClick() = 0;
    // The online order list over the billing screen; its result is taken as
    // the delivery list's is.
    virtual QCoro::Task<void> onlineOrderClick() = 0;
    virtual QCoro::Task<void> cartLoading(std::optional<double> pos = std::nullopt) = 0;
    virtual void scrollToLast() = 0;
    virtual void resetMenu() = 0;
    virtual void backClick() = 0;
    virtual void resetOrder() = 0;
    virtual bool checkState() = 0;
    // The screen's widget: the context dialogs opened for it cover.
    virtual QWidget *screenWidget() = 0;
    // The scroll offset of the cart list while it is on screen, else none.
    virtual std::optional<double> cartScrollOffset() const { return std::nullopt; }

    // The billing screen in force, or nullptr.
    static PlaceOrderLink *placeOrderGlobalKey();
    // The screen registers itself when created and passes nullptr when it
    // goes; a second registration replaces the first.
    static void setPlaceOrderGlobalKey(PlaceOrderLink *link);
};
