#pragma once
// The billing screen's state and everything it does without drawing: start-up,
// recalculation, the checkout chain, the sale numbers, parked sales and sale
// tabs, the key table, the scan handler and the discount, coupon and price
// column actions. The screen widget (PlaceOrder) draws it; other parts reach
// it through PlaceOrderLink::placeOrderGlobalKey(), BillingCart and
// BillingScreenLink, all three installed while it lives.

#include "database/catalogue_hooks.h"
#include "rules/item_helper.h"
#include "rules/outlet_helper.h"
#include "provider/place_order_provider.h"
#include "flows/payment_dialog_args.h"
#include "provider/place_order_link.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;
class UploadOrderService;
class WaiterService;
class PlaceOrder;

// The six values the home screen hands to the billing screen.
struct PlaceOrderCallbacks {
    std::function<void(const QString &)> onTitle;
    std::function<void()> onLogout;
    QPointer<WaiterService> waiterService;
    std::function<void()> onRefresh;
    QPointer<UploadOrderService> uploadService;
    std::function<void(bool settingsOnly)> onSync;
};

class PlaceOrderState : public QObject, public PlaceOrderLink, public PriceTagProvider {
    Q_OBJECT
public:
    // Installs itself behind the three links (unless `linked` is false:
    // then installLinks() does it later); `screen` is the widget dialogs
    // cover (may be null in tests that drive the state alone).
    explicit PlaceOrderState(PlaceOrderCallbacks callbacks, QWidget *screen = nullptr, QObject *parent = nullptr,
                             bool linked = true);
    ~PlaceOrderState() override;

    // Makes this the billing screen the rest of the program reaches.
    void installLinks();
    // What initScreen reads for the body's make-up, read without its
    // effects (no queue cleared, no window opened, nothing redrawn), for a
    // screen built ahead of its start. False, with nothing read, where the
    // start would change what the body shows (quick mode, parked sales,
    // price columns, a customer display).
    bool preview();

    PlaceOrderCallbacks callbacks;
    OutletHelper outletHelper;
    std::array<QString, 3> saleColors{QStringLiteral("#4CAF50"), QStringLiteral("#E58702"),
                                      QStringLiteral("#00BCD4")};
    std::function<void()> refreshLQMFun;
    QString couponText; // the coupon field's text

    // --- PlaceOrderLink ---------------------------------------------------------
    QCoro::Task<void> initScreen() override;
    QCoro::Task<void> cal(CalArgs args) override;
    QCoro::Task<void> cal() { return cal(CalArgs{}); }
    QCoro::Task<void> checkPrice() override;
    // Back to the list price when the column in force was switched off and
    // the cart is empty; true when it changed.
    bool leaveSwitchedOffTier();
    // The open cart's line discounts carried over to the discount rule now
    // in force (BillAdapter::rebaseDiscount), then the cart priced again.
    QCoro::Task<void> rebaseDiscounts(bool fromWithoutTax, bool toWithoutTax);
    void refreshDishList() override;
    QCoro::Task<void> clearData(bool isDeliveryUpdate = false, bool skipopendinein = false) override;
    QCoro::Task<void> createToken() override;
    QCoro::Task<void> regenerateToken() override;
    QCoro::Task<void> checkOutClick(bool readyToCheckout = false) override;
    QCoro::Task<void> setQueueOrder(RowMap row) override;
    QCoro::Task<void> deliveryClick() override;
    QCoro::Task<void> onlineOrderClick() override;
    QCoro::Task<void> cartLoading(std::optional<double> pos = std::nullopt) override;
    void scrollToLast() override;
    void resetMenu() override;
    void backClick() override;
    void resetOrder() override;
    bool checkState() override;
    QWidget *screenWidget() override { return m_screen; }

    // PriceTagProvider
    QString priceTag() const override { return activePriceTag; }

    // The start of the screen: initScreen and createToken interleaved, and
    // the key handler registered.
    void start();

    // --- checkout chain -----------------------------------------------------------
    QCoro::Task<void> selectSalesman(QString cardSetting, std::optional<CustomerPojo> customer);
    QCoro::Task<void> quickCheckout(QString cardSetting, std::optional<CustomerPojo> customer,
                                    std::optional<Waiter> salesman = std::nullopt);
    QCoro::Task<void> orderProceed(std::optional<CustomerPojo> cardCust = std::nullopt,
                                   std::optional<Waiter> salesman = std::nullopt);
    struct PaymentModeArgs {
        std::optional<Json> tip;
        std::optional<CustomerPojo> cardCust;
        std::optional<CustomerPojo> loyaltyCust;
        std::optional<Json> qova;
        std::optional<Json> reelo;
        std::optional<Json> advanceLoyaltyCust;
        bool recBarcode = false;
        std::optional<Waiter> salesman;
    };
    QCoro::Task<void> paymentMode(PaymentModeArgs a);
    QCoro::Task<void> generateBarcode();
    // The map paymentMode opens the payment dialog with.
    PaymentDialogArgsPtr buildPaymentArgs(const PaymentModeArgs &a) const;
    // The checkout rule: checkOutClick when the cart has lines or the extra
    // line is set; false when it did nothing.
    bool checkoutRule();
    bool cartHasLines() const;

    // --- sale tabs -------------------------------------------------------------
    QCoro::Task<void> switchSale(int n);

    // --- keyboard ----------------------------------------------------------------
    // The key table; true when the event was taken. Inactive while a modal
    // dialog is above the screen.
    bool handleKeyboardShortcut(QKeyEvent *event);
    QCoro::Task<void> loadPayShortcuts();
    void kbSearch();
    QCoro::Task<void> kbOrders();
    QCoro::Task<void> kbCustomer();
    QCoro::Task<void> kbPaymentMode();
    void kbToggleEstimate();
    void kbEndDay();
    void kbSync();
    void applyPayShortcut(const QString &modeId);

    // --- pay-mode chips -----------------------------------------------------------
    // At most five modes, then the split entry (id "0") when there is one.
    std::vector<PaymentMode> chipModes() const;
    void tapPayChip(const PaymentMode &mode);

    // --- scanning -------------------------------------------------------------------
    // The hidden listener's handler for one code. A code whose keys went
    // into the scan bar's field never comes here: the field claims its Enter
    // from the listener at the key press (where the focus is when the code
    // arrives says nothing about where its keys went).
    QCoro::Task<void> onBarcode(QString code);

    // --- discount, coupon, price column ---------------------------------------------
    QCoro::Task<void> billDiscountClick();
    QCoro::Task<void> applyCoupon();
    QCoro::Task<void> removeCoupon();
    struct PriceChip {
        QString tag;
        QString label;
    };
    // Empty when the selector is not shown.
    std::vector<PriceChip> priceChips() const;
    void choosePriceTag(const QString &tag);
    // The remove-tax switch.
    QCoro::Task<void> toggleRemoveTax();

    // Asks the screen to draw again (coalesced).
    void redraw();
    std::function<void()> onRedraw;
    // The screen's item area and cart list hooks (set by the widget).
    std::function<void()> onRefreshItems;
    std::function<void(double)> onCartJump;
    std::function<void()> onCartScrollEnd;
    std::function<void()> onBackToMenu;
    std::function<bool()> screenShown;

    // Number of recalculations started (each run takes the next).
    quint64 calRuns() const { return m_calGen; }

private:
    bool shown() const;
    QString t(const QString &key) const;
    void toast(const QString &text);
    QCoro::Task<void> sendWelcome();
    void sendCart();
    // Reads a parked row into the cart lists (no recalculation).
    void restoreParked(const RowMap &row);
    void applyCal(quint64 gen, bool membership);
    // Of the last recalculation, for the customer display: each priced
    // line's discount as the customer pays it, and their sum.
    std::vector<double> m_lineSavings;
    double m_saving = 0;
    void installKeyHandler();
    void removeKeyHandler();
    // initScreen's reads, in its order.
    void readSettings();
    void readCatalogue();
    void readPayModes();
    void readGroups();
    // What preview() replaced that initScreen may leave as it was.
    struct BeforePreview {
        QString mrpLabel;
        std::optional<std::vector<CuisineGroupPojo>> categoryGroups;
        std::optional<CuisineGroupPojo> selectedGroup;
        int selectedTab = 0;
        std::vector<PaymentMode> payModes;
        std::optional<PaymentMode> selectedPayMode;
    };
    std::optional<BeforePreview> m_beforePreview;
    // Puts back what preview() replaced (initScreen keeps some earlier values).
    void dropPreview();
    QCoro::Task<void> paymentModeStep(PaymentModeArgs a);

    class Links;
    std::unique_ptr<Links> m_links;
    QPointer<QWidget> m_screen;
    QPointer<QObject> m_keyFilter;
    quint64 m_calGen = 0;
    bool m_redrawPending = false;
    bool m_linked = false;
};
