#pragma once
// The billing screen's item area: the best-selling grid in large-catalogue
// mode, the item search list in the barcode layout, else the category menu.
// install() drops it and the cart line tiles into the screen's slots and
// wires the screen's item-list refresh and its return to the menu.

#include "ui/menu_cuisine_dish.h"
#include "ui/menu_ui.h"
#include "ui/search_dish.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class PlaceOrder;
class PlaceOrderState;

class ItemArea : public QWidget {
    Q_OBJECT
public:
    ItemArea(PlaceOrderState *state, QWidget *parent = nullptr);

    // "large", "barcode" or "menu": what the screen's state asks for now.
    QString wantedMode() const;
    QString mode() const { return m_mode; }
    // Builds the content again when the wanted mode changed.
    void sync();

    // The screen's item-list refresh.
    void refreshItems();
    // The screen's return to the menu: the group's categories, then the saved tab.
    void backToMenu();

    MenuUI *menu() const { return m_menu; }
    MenuCuisineDish *bestGrid() const { return m_best; }
    SearchDish *search() const { return m_search; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QPointer<PlaceOrderState> m_state;
    QString m_mode;
    QPointer<QWidget> m_content;
    QPointer<MenuUI> m_menu;
    QPointer<MenuCuisineDish> m_best;
    QPointer<SearchDish> m_search;
};

namespace itemarea {
// Puts the item area and the cart line tiles into the billing screen.
void install(PlaceOrder *screen);
// The category ids of the screen's selected group ("" for none).
QString groupCatIds(const PlaceOrderState &state);
} // namespace itemarea
