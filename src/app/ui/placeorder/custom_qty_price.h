#pragma once
// Asks, before an item goes into the cart, for a quantity, an open price per
// unit and an open item name (each only where the item and the caller allow
// it). It prices nothing: the add button closes with a map of the texts,
//   "qty"         the quantity ("1" when left empty or "0"),
//   "changePrice" the typed price ("" when none or not offered),
//   "changeName"  the typed name, only when the name field is shown and filled;
// any other close answers nothing. In landscape the price and quantity
// panels stand side by side; in portrait one shows, switched by two chips.
// Names: "nameField", "priceChip", "qtyChip", "pricePanel" with "priceField"
// and "priceKeypad", "qtyPanel" with "quantity" (stepper) and "qtyKeypad",
// "addButton".

#include "model/dish_pojo.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class TrevkoChipButton;
class TrevkoKeyPadNew;
class TrevkoQty;
class TrevkoTextField;

class CustomQtyPrice : public QWidget {
    Q_OBJECT
public:
    CustomQtyPrice(DishPojo item, bool showQty, bool hideName, OptText qty, QWidget *parent = nullptr);
    ~CustomQtyPrice() override;

    QString qtyText() const { return m_qty; }
    QString priceText() const { return m_price; }
    QString nameText() const;
    bool portrait() const { return m_portrait; }
    bool pricePanelShown() const;
    bool qtyPanelShown() const;
    bool nameShown() const;
    bool chipsShown() const;

    QSize sizeHint() const override;
    // Lays the dialog out again for the window's current shape.
    void redraw();
    // The add button's action: the result map, or none after the minimum-price message.
    std::optional<QVariantMap> btnUI();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool openPrice() const;
    bool chipConditions() const;
    QWidget *priceUI();
    QWidget *qtyUI();
    void setPriceText(const QString &t);
    void setQtyText(const QString &t);

    DishPojo m_item;
    bool m_showQty;
    bool m_hideName;
    OptText m_givenQty;
    QString m_qty;
    QString m_price;
    bool m_portrait = false;
    bool m_priceFlag = false;
    bool m_qtyFlag = false;

    TrevkoTextField *m_name = nullptr;
    QWidget *m_chips = nullptr;
    TrevkoChipButton *m_priceChip = nullptr;
    TrevkoChipButton *m_qtyChip = nullptr;
    QHBoxLayout *m_panels = nullptr;
    QWidget *m_pricePanel = nullptr;
    QWidget *m_qtyPanel = nullptr;
    TrevkoTextField *m_priceField = nullptr;
    TrevkoKeyPadNew *m_priceKeys = nullptr;
    TrevkoKeyPadNew *m_qtyKeys = nullptr;
    TrevkoQty *m_stepper = nullptr;
    QPointer<QWidget> m_watched;
};
