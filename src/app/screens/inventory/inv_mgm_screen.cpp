/*
 * Shows the inventory menu as a column of tiles and runs what a tapped tile stands for. The
 * constructor builds the frame and draws it with an empty menu; after a short wait setMenu() turns
 * the entries from invmenu into titles with actions, redraws and emits menuReady. Actions either
 * open a route at once or first pass a step of their own: a choice of target, a PIN, or an opener
 * set from outside. These steps are coroutines, so they check that the screen still exists before
 * going on.
 */
#include "screens/inventory/inv_mgm_screen.h"

#include "database/key_const.h"
#include "flows/punch_dialogs.h"
#include "helper/clock.h"
#include "rules/inventory_menu.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_theme.h"
#include "ui/home_drawer.h"
#include "ui/inventory/choose_po_send.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/inventory_screen_theme.h"
#include "ui/staff/pin_login_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

InvMgmScreen::PageOpener &purchaseReturnOpener()
{
    // A function-local static is created on first use, so it is ready even if an opener is set
    // while other globals are still being initialized. The reference lets the setter assign to it.
    static InvMgmScreen::PageOpener opener;
    return opener;
}

// The initializer runs at program start for its side effects, making the route known before
// anything opens it; the value itself only gives the constant something to hold.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("InvMgmScreen"),
                                   [](const RouteTarget &) { return std::make_unique<InvMgmScreen>(); });
    // The side drawer's stock-request entry asks with the same dialog.
    HomeDrawer::services().choosePOSend = []() -> QWidget * { return new ChoosePOSend; };
    return true;
}();

} // namespace

void InvMgmScreen::setPurchaseReturnOpener(PageOpener opener) { purchaseReturnOpener() = std::move(opener); }

InvMgmScreen::InvMgmScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InvMgmScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(trevkoAppBar::trevkoAP2(trevko::tr(QStringLiteral("inventory")), this));
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *holder = new QWidget;
    auto *holderCol = new QVBoxLayout(holder);
    holderCol->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget;
    m_column = new QVBoxLayout(m_content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    holderCol->addWidget(new InventoryPanel(m_content, QMargins(12, 12, 12, 12)));
    holderCol->addStretch(1);
    scroll->setWidget(holder);
    scroll->viewport()->setAutoFillBackground(false);
    // Set after setWidget(), which would otherwise switch the filling back on.
    holder->setAutoFillBackground(false);
    root->addWidget(new InventoryScreenShell(scroll, 12), 1);
    redraw();
    QPointer<InvMgmScreen> self(this);
    // The pointer is passed as a parameter, not captured: parameters are copied into the
    // coroutine's frame, while captures would die with this temporary lambda at the end of the
    // statement, before the wait is over.
    [](QPointer<InvMgmScreen> self) -> QCoro::Task<void> {
        co_await Clock::current().delay(std::chrono::milliseconds(10));
        if (self) self->setMenu();
    }(self);
}

QList<InventoryActionTile *> InvMgmScreen::tiles() const { return m_content->findChildren<InventoryActionTile *>(); }

void InvMgmScreen::setMenu()
{
    const std::vector<invmenu::Entry> entries =
        invmenu::entries([](const QString &key) { return KeyConst::retriveString(key); });
    // Cleared first, so running setMenu() again replaces the menu instead of adding to it.
    m_menu.clear();
    QPointer<InvMgmScreen> self(this);
    for (const invmenu::Entry &e : entries) {
        Model m;
        // A fixed title is shown as it stands; any other is a translation key.
        m.title = e.fixedTitle ? e.title : trevko::tr(e.title);
        m.image = QStringLiteral("ui/cart.png");
        switch (e.action) {
        case invmenu::Action::Route: {
            // Stays an invalid QVariant when the entry has no arguments, so the route gets an
            // empty argument rather than an empty map.
            QVariant arg;
            if (!e.args.empty()) {
                QVariantMap map;
                for (const auto &[k, v] : e.args) map.insert(k, v);
                arg = map;
            }
            // The route is copied into the action because `e` refers into the local `entries`,
            // which is gone by the time a tile is tapped.
            m.action = [self, route = e.route, arg] {
                if (self) self->openRoute(route, arg);
            };
            break;
        }
        case invmenu::Action::RequestChoice:
            m.action = [self] {
                if (self) self->requestStock();
            };
            break;
        case invmenu::Action::PinRoute:
            m.action = [self, route = e.route] {
                if (self) self->checkOutletPin(route);
            };
            break;
        case invmenu::Action::PurchaseReturn:
            m.action = [self] {
                if (self) self->purchaseReturn();
            };
            break;
        }
        m_menu.push_back(std::move(m));
    }
    m_menuSet = true;
    redraw();
    // Emitted after the redraw, so a listener that calls tiles() finds the new ones.
    emit menuReady();
}

void InvMgmScreen::redraw()
{
    inventoryLayout::clearLayout(m_column);
    m_column->addWidget(new InventorySectionTitle(trevko::tr(QStringLiteral("item_stock")),
                                                  inventoryTheme::inventoryIcon(), nullptr, m_content));
    // Reached both by the constructor's first draw, before setMenu() has run, and by a menu that
    // turns out to have no entries.
    if (m_menu.empty()) {
        auto *none = new QLabel(trevko::tr(QStringLiteral("txt_no_data")), m_content);
        none->setObjectName(QStringLiteral("noData"));
        none->setAlignment(Qt::AlignCenter);
        m_column->addWidget(none);
    }
    int i = 0;
    for (const Model &m : m_menu) {
        auto *tile = new InventoryActionTile(m.title, inventoryTheme::inventoryIcon(), m.action, m_content);
        // Numbered from 0 in menu order: three entries give tile0, tile1 and tile2.
        tile->setObjectName(QStringLiteral("tile%1").arg(i++));
        m_column->addWidget(tile);
    }
}

QCoro::Task<void> InvMgmScreen::openRoute(QString route, QVariant argument)
{
    co_await trevkoNav::openRoute(this, route, argument);
}

QCoro::Task<void> InvMgmScreen::requestStock()
{
    QPointer<InvMgmScreen> self(this);
    // Read at each tap, so a changed setting counts without rebuilding the menu. If it already
    // names a target the dialog is skipped.
    std::optional<QString> target = invmenu::requestTarget(KeyConst::retriveString(QStringLiteral("po_request_to")));
    if (!target) {
        target = co_await ChoosePOSend::open(this);
        // Leaves quietly when the screen closed during the dialog or no target came back;
        // `*target` below relies on this.
        if (!self || !target) co_return;
    }
    co_await openRoute(QStringLiteral("RequestStock"), *target);
}

QCoro::Task<void> InvMgmScreen::checkOutletPin(QString route)
{
    QPointer<InvMgmScreen> self(this);
    // The PIN pad checks the stored outlet PIN; an outlet without one cannot pass.
    auto *pin = PinLoginDialog::forPinKey(QStringLiteral("outlet_pin"), QString(),
                                          trevko::tr(QStringLiteral("type_outlet_pin")), false);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, pin, true);
    // The result must hold a real bool. toBool() alone would also accept other types, such as a
    // non-zero number or most non-empty strings. The order matters: `r` is tested before it is
    // dereferenced.
    if (!self || !r || r->typeId() != QMetaType::Bool || !r->toBool()) co_return;
    co_await openRoute(route);
}

QCoro::Task<void> InvMgmScreen::purchaseReturn()
{
    // A copy kept in this coroutine's frame, so the callable outlives the wait below even if
    // another opener is set meanwhile. An empty one leads to the not-available notice.
    PageOpener opener = purchaseReturnOpener();
    if (!opener) {
        punchdialogs::showNotAvailable(this);
        co_return;
    }
    co_await opener(this);
}
