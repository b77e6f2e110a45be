/*
 * Chooses and holds the one content widget that fills the billing screen's item side, and builds
 * the cart line tiles that open the line editor. sync() compares the mode the state asks for with
 * the mode last built and replaces the content when they differ; showEvent() and refreshItems()
 * both go through it first. After that the refresh works on whichever content exists, while
 * backToMenu() needs a menu. install() hangs these methods on the screen's state as callbacks with
 * guarded pointers, so a call after the area is gone does nothing.
 */
#include "screens/placeorder/item_area.h"

#include "provider/place_order_provider.h"
#include "flows/billing_dialogs.h"
#include "screens/placeorder/place_order.h"
#include "screens/placeorder/place_order_state.h"
#include "ui/cart_item.h"
#include "ui/cart_offer_item.h"
#include "ui/menu_cuisine_dish.h"
#include "ui/menu_ui.h"
#include "ui/search_dish.h"

#include <QVBoxLayout>

ItemArea::ItemArea(PlaceOrderState *state, QWidget *parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("itemArea"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    setMinimumSize(120, 120);
}

// Large-catalogue mode wins over the barcode layout, and a missing state or provider falls through
// to the menu.
QString ItemArea::wantedMode() const
{
    if (m_state && m_state->largeCatalogue) return QStringLiteral("large");
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    if (p && p->menuUi == QLatin1String("barcode")) return QStringLiteral("barcode");
    return QStringLiteral("menu");
}

void ItemArea::sync()
{
    if (!m_state) return;
    const QString want = wantedMode();
    // The content is tested too: if the widget was deleted elsewhere, the same mode still has to
    // be built again.
    if (want == m_mode && m_content) {
        if (m_search) m_search->setAction(m_state->PlaceOrderFields::orderType);
        return;
    }
    if (m_content) {
        layout()->removeWidget(m_content);
        // Deleting the content also clears the guarded pointer of its kind, so m_menu, m_best and
        // m_search are set just for the mode in place and the other methods can test them instead
        // of the mode.
        delete m_content.data();
    }
    m_mode = want;
    QWidget *w = nullptr;
    if (want == QLatin1String("large")) {
        w = m_best = new MenuCuisineDish(QStringLiteral("-2"), true, this);
    } else if (want == QLatin1String("barcode")) {
        w = m_search = new SearchDish(QStringLiteral("placeorder"), m_state->PlaceOrderFields::orderType, this);
    } else {
        const QString ids = itemarea::groupCatIds(*m_state);
        // No group gives no filter at all, whereas a selected group without category ids passes an
        // empty string.
        auto *menu = new MenuUI(m_state->selectedGroup ? std::optional<QString>(ids) : std::nullopt, this);
        QPointer<PlaceOrderState> st = m_state;
        // The screen saves the menu's position as its tab when it leaves the menu.
        menu->onSelectedIndex = [st](int i) {
            if (st) st->selectedTab = i;
        };
        w = m_menu = menu;
    }
    m_content = w;
    layout()->addWidget(w);
    if (isVisible()) w->show();
}

void ItemArea::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    sync();
}

void ItemArea::refreshItems()
{
    sync();
    if (!m_state) return;
    // The search list shows prices too: read again, a tap charges what it shows.
    if (m_search) m_search->refresh();
    if (m_state->largeCatalogue) {
        MenuCuisineDish::refresh();
        return;
    }
    if (!m_menu) return;
    const QString ids = itemarea::groupCatIds(*m_state);
    // A group chip reloads the menu with its categories, from the first one.
    if (m_state->selectedGroup && ids != m_menu->catIds().value_or(QString())) {
        m_menu->setSelectedIndex(0);
        m_menu->setMenu(ids);
        return;
    }
    m_menu->cuisineClick();
}

void ItemArea::backToMenu()
{
    if (!m_state || !m_menu) return;
    // Copied before setMenu(), since the menu's index callback writes selectedTab and a report
    // during the reload would lose the tab to return to.
    const int tab = m_state->selectedTab;
    if (m_state->selectedGroup) m_menu->setMenu(itemarea::groupCatIds(*m_state));
    m_menu->changeTab(tab);
}

namespace itemarea {

QString groupCatIds(const PlaceOrderState &state)
{
    return state.selectedGroup ? state.selectedGroup->categoryId.value_or(QString()) : QString();
}

void install(PlaceOrder *screen)
{
    auto *area = new ItemArea(&screen->state(), screen);
    QPointer<ItemArea> a(area);
    PlaceOrderState &s = screen->state();
    s.onRefreshItems = [a] {
        if (a) a->refreshItems();
    };
    s.onBackToMenu = [a] {
        if (a) a->backToMenu();
    };
    screen->setCartTileFactory(
        [](const DishOrderPojo &line, int index, bool offer, PlaceOrder *scr, QWidget *parent) -> QWidget * {
            QPointer<QWidget> ctx(scr);
            if (offer) {
                std::function<void()> tap;
                // An offer line without options keeps an empty tap.
                if (line.preflag.value_or(QString()) == QLatin1String("true"))
                    tap = [line, index, ctx] { BillingPunch::current().updateCartItem(line, index, ctx, true); };
                return new CartOfferItem(line, 18, tap, parent, index);
            }
            return new CartItem(line, index, [line, index, ctx] {
                BillingPunch::current().updateCartItem(line, index, ctx, false);
            }, parent);
        });
    screen->setItemArea(area);
}

} // namespace itemarea
