#pragma once
// The one way an item gets into the cart (dishClick) and the edits of a
// line already there (incQty, decQty, updateQty, updateCartItem).
//
// Every dishClick runs as a punch object of its own, so a second punch on
// the same helper while the first still waits on a dialog neither changes
// the first one's item nor its caller's context: two quick punches add the
// two items punched. The fields below are those of the punch that runs
// (on the helper itself they are the values handed to the last dishClick).
//
// The billing screen is reached only through PlaceOrderLink; without one,
// its calls are skipped. Entry dialogs are opened through punchdialogs.

#include "apis/api_response.h"
#include "rules/outlet_helper.h"
#include "rules/print_format.h"
#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The named arguments of a punch.
struct ItemPunchOptions {
    bool isSearch = false;         // close the search dialog once the line is in
    OptText prefillVal;            // quantity to punch without asking / to prefill
    OptText preFillVar;            // modifier id to preselect in the item dialog
    std::function<void()> searchCtrl; // run after the line is added
};
struct ItemSetDishOptions {
    OptText batchId;
    OptText changeName;
    OptText changePrice;
    QString note;
    // The quantity came with the punch (a cart code "item@4", a loyalty
    // reward): merged onto a line of the item it is added, never replaces.
    bool presetQty = false;
};

class ItemPunchHelper {
public:
    using PunchOptions = ItemPunchOptions;
    using SetDishOptions = ItemSetDishOptions;

    ItemPunchHelper();
    ~ItemPunchHelper();
    ItemPunchHelper(const ItemPunchHelper &) = delete;
    ItemPunchHelper &operator=(const ItemPunchHelper &) = delete;

    ApiResponse apiResponse;
    OutletHelper outletHelper;
    DishPojo dish;
    QPointer<QWidget> ctx;
    std::unique_ptr<PrintFormat> printFormat;
    bool qtyDialog = false;
    bool isSearch = false;
    OptText prefillVal;
    OptText preFillVar;
    std::function<void()> searchCtrl;

    // Starts a punch. Completes once the stock checks and the opening-balance
    // gate are done; the entry step runs on without the caller.
    QCoro::Task<void> dishClick(DishPojo item, QWidget *context, PunchOptions options = {});

    // Offers, bill and billing screen after a change of cart line index.
    // action: "add", "remove", "update", or any other text (bill only).
    QCoro::Task<void> refreshCart(int index, QString action);

    // --- line edits ----------------------------------------------------------
    QCoro::Task<void> incQty(DishOrderPojo line, int index, QWidget *context, std::optional<int> selQty = std::nullopt);
    QCoro::Task<void> decQty(DishOrderPojo line, int index, QWidget *context);
    // Sets the quantity and what depends on it (discount, variants, the
    // amounts of a stored line), then refreshes with "update". Uses
    // printFormat, which the caller sets first (setPrintFormat).
    QCoro::Task<void> updateQty(QWidget *context, DishOrderPojo line, int index, int qty);
    // The line at quantity q as updateQty leaves it (its discount, modifier
    // quantities and stored totals for q, units added outside its timed
    // offer's hours without it), not put into the cart; false when a number
    // of the line does not read.
    bool requantify(DishOrderPojo &line, int q);
    // What one unit of the line takes off, unrounded, as the quantity setter
    // multiplies it: its discount per unit, or its percent of the unit price
    // (without tax when withoutTax); 0 without either, nothing when a number
    // of the line does not read.
    static std::optional<double> unitDiscount(const DishOrderPojo &line, bool withoutTax);
    // The line's discount total at quantity q on its own prices, through
    // unitDiscount (its own part and its bill share rounded each on its
    // own); a line with no per-unit discount keeps its total, less the part
    // of each unit taken below its offerQty. False when a number of the line
    // does not read.
    static bool discountAt(DishOrderPojo &line, double q, bool withoutTax, const PrintFormat &fmt);
    // The line as the cart holds it, going from its quantity to q: units
    // added while its timed offer is closed take none of it (the units
    // already in the line keep what they were sold with, as offerQty).
    static void dropClosedOffer(DishOrderPojo &line, int64_t q, const QWidget *context);
    // What held (the line as the cart holds it) takes off, carried onto
    // rebuilt, a new form of the same line at its own quantity and prices:
    // held's discount fields, dropClosedOffer, then discountAt. False when a
    // number does not read.
    static bool carryDiscount(const DishOrderPojo &held, DishOrderPojo &rebuilt, bool withoutTax,
                              const PrintFormat &fmt, const QWidget *context);
    QCoro::Task<void> updateCartItem(DishOrderPojo line, int index, QWidget *context, bool isOffer = false);
    // The tax-removal rule on cart line index while the remove-tax switch is on.
    QCoro::Task<void> modifyItem(int index);

    void setPrintFormat(QWidget *context);

    // The billing screen's context (its widget), or null.
    static QWidget *billingContext();
    // The billing screen's current order type ("" without a screen).
    static QString currentOrderType();
    // The low-stock punching and discount-without-tax switches as the
    // billing settings hold them (the settings table without a provider).
    static bool lowStockPunch();
    static bool discountPriceWithoutTax();
    // The take-away stock cap applies to an item or line with these fields.
    static bool capApplies(const OptText &trackStock, const OptText &inStock, const OptText &soldBy,
                           const OptText &purchasedUnit, const OptText &usedUnit);
    // "Not allow more than <stock>" as a message bar over context.
    static void showStockToast(QWidget *context, const QString &stock);

private:
    using Self = std::shared_ptr<ItemPunchHelper>;
    static QCoro::Task<void> runPunch(Self self, DishPojo item, QWidget *context, PunchOptions options);
    static QCoro::Task<void> checkSoldType(Self self);
    static QCoro::Task<void> setDish(Self self, QString qty, SetDishOptions options);
    static QCoro::Task<void> afterAdd(Self self, QString action, bool waitRefresh);
    QCoro::Task<bool> stockAllows();
    QCoro::Task<bool> openingBalanceGate();
    QString tr(const QString &key) const;

    // The helper a punch reports its quantity-dialog decision to (the
    // instance's qtyDialog carries over to its next punch).
    std::shared_ptr<bool> m_qtyDialogCarry;
};
