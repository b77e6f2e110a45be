#pragma once
// Completes an item that needs choices before it goes into the cart: an item
// with modifiers (variations and add-ons), a combo or a package item. For an
// item with modifiers the dialog prices the line, appends it to the cart (or,
// opened for a coupon, hands it to the billing screen's coupon line) and
// closes with "added"; for any other item it closes with the map
// {"qty", "changePrice", "note"} and the punch builds the line. The title
// bar's close answers nothing.
//
// The selection lives on the dialog's own copy of the item's modifier and
// category records (entryrules::selPre); variation-wise add-on categories
// stay hidden until their variation is chosen and leave with it.
// Names: "nameField", "priceField", "noteField", "quantity" (stepper),
// "addButton", "titlePrice", the chooser "PreUI", "ComboUI" blocks.

#include "model/dish_pojo.h"

#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class PreUI;
class QLabel;
class TrevkoQty;
class TrevkoTextField;

class DishDetail : public QWidget {
    Q_OBJECT
public:
    DishDetail(DishPojo dish, OptText preFillVar = std::nullopt, OptText prefillVal = std::nullopt,
               bool fromCoupon = false, QWidget *parent = nullptr);

    const DishPojo &dish() const { return m_item; }
    QString qty() const { return m_qty; }
    QString priceTxt() const { return m_priceTxt; }
    double unitPrice() const { return m_unitPrice; }
    double unitPriceWt() const { return m_unitPriceWt; }
    const QStringList &openAddonCats() const { return m_openAddonCats; }
    bool addonsQty() const { return m_addonsQty; }
    // True once the opening step (settings read, preset modifier) has run.
    bool opened() const { return m_opened; }
    QString note() const { return m_note; }

    void selPre(const Pre &pre, int64_t max);
    void updateQty(const Pre &pre);
    void cal();
    void addClick();
    QSize sizeHint() const override;

private:
    QCoro::Task<void> openStep();
    QCoro::Task<void> editNote();
    std::vector<ModifierCat> shownCategories() const;
    void redraw();
    QString fieldText(const TrevkoTextField *f) const;
    bool openPriceOn() const;

    DishPojo m_item;
    OptText m_preFillVar;
    OptText m_prefillVal;
    bool m_fromCoupon;
    QString m_qty = QStringLiteral("1");
    QString m_note;
    bool m_hasVariationAddons = false;
    QStringList m_openAddonCats;
    bool m_addonsQty = false;
    double m_unitPrice = 0, m_unitPriceWt = 0;
    QString m_priceTxt = QStringLiteral("0");
    bool m_autoAdd = false; // the preset modifier is in: every cal ends in addClick
    bool m_added = false;
    bool m_opened = false;

    QLabel *m_titlePrice = nullptr;
    TrevkoTextField *m_name = nullptr;
    TrevkoTextField *m_price = nullptr;
    TrevkoTextField *m_noteField = nullptr;
    TrevkoQty *m_stepper = nullptr;
    PreUI *m_preUi = nullptr;
};
