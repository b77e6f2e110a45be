#pragma once
// The item table tblDishItemNew and its side tables (tblpreference,
// tblmodifier, tblcombo): the item grid and search reads, look-ups by code
// and id, the offer and discount-flag queries of the cart rules, and the
// writes of the catalogue download.
//
// Every operation is synchronous on the UI thread and throws on a database
// failure or a malformed stored text (offer, tax list, timing group time);
// a look-up that finds nothing answers nothing, an empty list or "".
//
// Price tags: see catalogue_hooks.h (the billing screen's tag through
// PriceTagProvider, else the order type's setting). The UI context is
// handed to the timed-offer check (OfferGroupCheck) and the string tables.

#include "model/dish_order_pojo.h"
#include "model/dish_pojo.h"
#include "model/record_rules.h"
#include "model/row.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QWidget;
namespace SQLite {
class Database;
}

// The rows one server item is stored as (model/item_rows.h).
struct CatalogueItemRows;

class DBDishes {
public:
    // Retail columns and the indexes the catalogue reads rely on; once per handle.
    static void ensureRetailSchema();

    // --- grid, search, variants, brands, counts -------------------------------
    // categoryId: "0" every item, "-1" every item unfiltered and unpaged,
    // "-2" best sellers (40 at most), else one category. platform: a platform
    // code ("2", "4", "3"); filters the rows and picks the price tag. Variant
    // children are left out; their parents carry hasVariants and their
    // lowest price.
    static std::vector<DishPojo> getDishes(const QWidget *context, const QString &categoryId,
                                           std::optional<int> limitNo = std::nullopt,
                                           std::optional<int> page = std::nullopt,
                                           const std::optional<QString> &platform = std::nullopt);
    // Parent item id -> lowest price of its variant children ("120" for 120.0).
    static std::map<QString, QString> parentMinPrices();
    static bool isVariantChild(const OptText &parentId);
    // One item row as a list item (no preferences, combos or modifiers).
    static DishPojo dishInfo(const QWidget *context, const RowMap &row, bool allowOffer, bool applyMembership = false);
    // The search list: name, batch, barcode or product number containing the
    // text; exact name first, then names starting with it, then ending with
    // it; 50 at most. orderType: a name or a platform code.
    static std::vector<DishPojo> filterItems(const QWidget *context, const QString &text,
                                             const std::optional<QString> &orderType = std::nullopt);
    // Every item whose name contains the text; no price tag.
    static std::vector<DishPojo> filterItems1(const QWidget *context, const QString &text);
    // The children of a variant parent, priced by the order type's price
    // tag as the item reads are (none: "price").
    static std::vector<DishPojo> getVariantChildren(const QWidget *context, const QString &parentId,
                                                    const std::optional<QString> &orderType = std::nullopt);
    // Rows with "dishid", "dishname", "price", "brand", "cuisine_id"; 500 at most.
    static std::vector<RowMap> getItemsByBrand(const QString &brand);
    static QStringList getBrands();
    static int64_t getDishCount();
    // Whether the table holds any item: one row read, where the count reads
    // every page of a large catalogue.
    static bool hasDishes();

    // --- look-ups ---------------------------------------------------------------
    // Exact barcode or product number; once more with a leading "0". The
    // text "null" (a missing barcode as stored) finds nothing.
    static std::optional<DishPojo> getItemByBarcode(const QWidget *context, const QString &code,
                                                    const std::optional<QString> &platform = std::nullopt);
    // The item of this id when it has no barcode and no product number of its
    // own (the items whose labels carry the in-store code of their id).
    static std::optional<DishPojo> getItemWithoutCode(const QWidget *context, const QString &dishId,
                                                      const std::optional<QString> &platform = std::nullopt);
    // The stored item of this id as the look-ups above read it, or nothing
    // when it is no longer stored: what a screen that keeps an item reads
    // again after the catalogue changed.
    static std::optional<DishPojo> getItemByDishId(const QWidget *context, const QString &dishId,
                                                   const std::optional<QString> &platform = std::nullopt);
    // Exact product number (trimmed), else one element of a comma-separated list.
    static std::optional<DishPojo> getItemByProductNo(const QWidget *context, const QString &productNo,
                                                      const std::optional<QString> &orderType = std::nullopt);
    // Every item whose product number or barcode is the code, or lists it.
    static std::vector<DishPojo> searchItem(const QWidget *context, const QString &code,
                                            const std::optional<QString> &orderType = std::nullopt);
    // The items of comma-separated ids.
    static std::vector<DishPojo> getItemList(const QWidget *context, const QString &itemIds,
                                             const std::optional<QString> &orderType = std::nullopt);
    // The item as it goes into the cart, priced by the platform's price tag as tiles and scans
    // are, with preferences, components and modifier categories. No context: timed offers unchecked.
    static std::optional<DishPojo> getDishData(const QString &itemId, const QWidget *context = nullptr,
                                               const std::optional<QString> &platform = std::nullopt);
    static DishPojo dishDescription(const QWidget *context, const RowMap &row, bool allowOffer,
                                    const std::optional<QString> &orderType);
    static std::optional<RowMap> getItemById(const QString &itemId);
    // The stock columns of an item's row (trackstock, currrentstock,
    // purchase_unit_id, used_unit_id), or nothing; what a cart row shows.
    static std::optional<RowMap> getItemStockById(const QString &itemId);
    // The same columns and dishid for several items in one read, by the
    // dishid's text; items not stored are left out.
    static std::map<QString, RowMap> getItemStocksByIds(const QStringList &itemIds);
    // A stamp that stays the same while nothing was written to the local
    // database, by this program's connection or by any other (the catalogue
    // download's, another process's): rows read at one stamp are current
    // while it holds.
    static QString changeStamp();
    // Whether a stored item has the code as its barcode or product number.
    static bool hasBarcode(const QString &code);
    static QString getDisheName(const QString &itemId);
    static QString getCuisineId(const QString &itemId);

    // --- offers and discount flags ------------------------------------------------
    // The item's buy-x-get-y offer when the cart (AppConst) holds enough paid
    // units, with "paid_item_id", "cart_paid_item_qty", "cart_paid_item_pos"
    // and "origin" set; nothing otherwise. An offer tied to a timing group
    // counts only while the group is open (the item offers' check).
    static std::optional<Json> bogoOffersByItem(const DishOrderPojo &line, const QWidget *context = nullptr);
    // The item priced for the order type with its membership-card offer; an
    // empty record when the item is not stored.
    static DishPojo getMembershipOffer(const QString &itemId, const std::optional<QString> &orderType,
                                       const QWidget *context);
    // Cart item ids (AppConst::selidlist) that take / do not take a bill discount.
    static QStringList itemAllowDisc();
    static QStringList nonDiscItem();

    // --- writes ---------------------------------------------------------------------
    // Stores the server's item objects (a JSON list) with their preferences,
    // modifier categories and components in one transaction. An item that
    // cannot be read as one (not an object, a member of the wrong type) is
    // left out and logged (refused_item.h), the others stored; a list that is
    // no list or a database error rolls the call back and is thrown.
    // Every write of item rows takes the signed-in outlet's store rule
    // (outletidentity::signedInIsDravo) itself.
    static void addDishes(const Json &items);
    // The full download: clears the item and side tables and stores the items
    // in one transaction, refused items as addDishes; on failure the old
    // catalogue stays and it throws.
    static void replaceAll(const Json &items);
    static void deleteAll();
    // The same writes on a given connection (the catalogue download's own).
    static void deleteAll(SQLite::Database &db);
    static void deleteByDishIds(SQLite::Database &db, const QStringList &ids);
    // The rows addDishes stores for one item under the outlet's store rule
    // (isDravo, read beforehand on the UI thread); no database access, so it
    // can run off the UI thread.
    static CatalogueItemRows rowsOf(const DishPojo &dish, bool isDravo);
    // The pages of a download stored one after the other on one connection,
    // its prepared inserts kept from page to page.
    class PageStore {
    public:
        explicit PageStore(SQLite::Database &db);
        ~PageStore();
        PageStore(const PageStore &) = delete;
        PageStore &operator=(const PageStore &) = delete;
        // One page in one transaction: the ids' items and side rows deleted,
        // then the items' rows inserted. All or nothing; throws.
        void store(const QStringList &deleteIds, const std::vector<CatalogueItemRows> &items);

    private:
        struct Impl;
        std::unique_ptr<Impl> m_impl;
    };
    // Removes the items and their preference and component rows (not their
    // modifier categories). An empty list touches nothing.
    static void deleteByDishIds(const QStringList &ids);
    static void updateStock(const QString &itemId, const QString &stock);
    // Overwrites the item's row with the record's columns.
    static void updateData(const DishPojo &dish);
    // Updates the row of the server's item object `item` ("dishid") with
    // the columns its members carry; columns of members it lacks keep their
    // stored values. False when the object has no id or no row was changed.
    static bool updateFromServer(const Json &item);
    // The columns the server item member `key` is stored in under the store rule.
    static QStringList columnsOf(const QString &key, bool isDravo);
};
