/*
 * Draws the billing screen from PlaceOrderState and turns taps, scans and resizes into calls on
 * that state. Redraws end in redrawNow(): shape() collects what decides the make-up, an equal
 * shape leads to updates in place by syncCart() and syncFigures(), and a different one has
 * buildBody() make a new body. The scan bar, the item area and the action bar outlive the bodies,
 * so keepSlots() pulls them out before the old body is deleted. A screen can also be made parked:
 * prepare() then builds its body early and unpark() connects it. The state's start() waits for the
 * first show.
 */
#include "screens/placeorder/place_order.h"
#include "model/bounded_json.h"

#include "apis/cuisine_dish_api.h"
#include "apis/waiter_api.h"
#include "apis/api_response.h"
#include "flows/sale_router.h"
#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "database/key_const.h"
#include "helper/offer_helper.h"
#include "rules/print_format.h"
#include "flows/billing_dialogs.h"
#include "screens/placeorder/exchange_checkout.h"
#include "apis/screen_feedback.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/cart_item.h"
#include "ui/placeorder/last_quick_mode_ui.h"
#include "ui/placeorder/order_action_ui.h"
#include "ui/placeorder/retail_scan_bar.h"
#include "services/upload_order_service.h"
#include "services/waiter_service.h"
#include "ui/common/plain_label.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <QWheelEvent>

#include <algorithm>
#include <map>
#include <optional>

namespace {

QString upper(const QString &key) { return trevko::tr(key).toUpper(); }

// Plain text is forced because dish, coupon and price names come from data, and a label left to
// detect the format would render markup in them.
QLabel *label(const QString &text, QWidget *parent, const QString &name = {}, int px = 14, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setFont(trevko::font(px, bold ? QFont::Bold : QFont::Normal));
    return l;
}

QWidget *row(QWidget *parent, const QString &name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(name);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(8, 2, 8, 2);
    return w;
}

// Can be null, which is why the callers test it before reading a setting.
PlaceOrderProvider *prov() { return PlaceOrderProvider::current(); }

// A plain tile until the cart line tiles drop in: a tap opens the line
// editor (an offer line only when it has options).
QWidget *plainTile(const DishOrderPojo &line, int index, bool offer, QWidget *parent, QWidget *screen)
{
    auto *w = new QPushButton(parent);
    w->setObjectName(offer ? QStringLiteral("offerTile%1").arg(index) : QStringLiteral("cartTile%1").arg(index));
    w->setFlat(true);
    w->setMinimumHeight(34);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(8, 2, 8, 2);
    if (!offer || line.preflag.value_or(QString()) == QLatin1String("true")) {
        QPointer<QWidget> ctx(screen);
        // The line is captured by value: the cart's vector may move or drop its element while this
        // tile is still on screen.
        QObject::connect(w, &QPushButton::clicked, w, [line, index, offer, ctx] {
            BillingPunch::current().updateCartItem(line, index, ctx, offer);
        });
    }
    h->addWidget(label(line.dishname.value_or(QString()), w, {}, offer ? 18 : 14), 1);
    h->addWidget(label(QStringLiteral("x") + line.qty.value_or(QString()), w));
    h->addWidget(label(line.price.value_or(QString()), w));
    return w;
}

} // namespace


// Sets the parent the body's parts are made in, for one scope.
struct PlaceOrder::PartParent {
    // Remembers the slot's earlier value, so nested scopes unwind to the parent that was set
    // before them. Copying is barred because a second destructor would restore the slot once more.
    PartParent(QWidget *&slot, QWidget *parent) : m_slot(slot), m_was(slot) { slot = parent; }
    ~PartParent() { m_slot = m_was; }
    PartParent(const PartParent &) = delete;
    PartParent &operator=(const PartParent &) = delete;
    QWidget *&m_slot;
    QWidget *m_was;
};

// The inputs of the body's make-up: a change in any of them builds the body
// again. The cart lines, the figures and the cart's loading state are not
// among them; they are drawn in place.
struct PlaceOrder::Shape {
    int phase = -1; // -1 progress mark, 0 empty catalogue, 1 the screen
    bool noDeviceCode = false;
    bool portrait = false;
    bool menuShown = false;
    QString orderType;
    bool quickMode = false;
    bool provider = false;
    bool barcodeMenu = false;
    bool estimate = false;
    bool manualRemoveTax = false;
    QString currency;
    bool largeCatalogue = false;
    std::optional<std::vector<CuisineGroupPojo>> groups;
    std::optional<CuisineGroupPojo> selectedGroup;
    std::vector<std::pair<QString, QString>> priceChips;
    QString priceTag;
    bool packagesOn = false;
    bool multipleOrder = false;
    int currentSale = 0;
    std::array<int, 3> saleCounts{};
    std::array<QString, 3> saleColors;
    std::vector<PaymentMode> payChips;
    std::optional<PaymentMode> payMode;
    bool coupon = false;
    bool extraLine = false;
    OptText extraOffer;
    bool discountRow = false;
    bool removeTax = false;
    bool hasLines = false;
    bool oneRow = false;
    int confirmWidth = 0;
    QString language;
    QString theme;

    // Compares the fields one by one, so a new field takes part by itself. It must also be filled
    // in shape(), or a change in it will not rebuild the body.
    bool operator==(const Shape &) const = default;
};

// Takes a snapshot of what buildBody() and its helpers branch on. When a helper gains a new
// condition, that condition belongs here as well; otherwise the old parts stay on screen until
// something else changes.
PlaceOrder::Shape PlaceOrder::shape() const
{
    const PlaceOrderState &s = *m_state;
    Shape k;
    // The three phases match the three branches of buildBody(): count not known yet, count of
    // zero, and a filled catalogue.
    k.phase = s.categoryCount == -1 ? -1 : s.categoryCount == 0 ? 0 : 1;
    k.noDeviceCode = s.deviceCode.isEmpty();
    // A square window counts as portrait, the same test as in redrawNow() and resizeEvent().
    k.portrait = width() <= height();
    k.menuShown = s.menuShown;
    k.orderType = s.PlaceOrderFields::orderType;
    PlaceOrderProvider *p = prov();
    k.provider = p != nullptr;
    k.quickMode = p && p->quickMode;
    k.barcodeMenu = p && p->menuUi == QLatin1String("barcode");
    k.estimate = p && p->estimateOrder;
    k.manualRemoveTax = p && p->manualRemoveTax;
    k.currency = p ? p->currency : QString();
    k.largeCatalogue = s.largeCatalogue;
    k.groups = s.categoryGroups;
    k.selectedGroup = s.selectedGroup;
    // Tag and label are both kept, so renaming a price rebuilds its chip even when the tags stay
    // the same.
    for (const auto &c : s.priceChips()) k.priceChips.emplace_back(c.tag, c.label);
    k.priceTag = s.activePriceTag;
    k.packagesOn = s.packagesOn;
    k.multipleOrder = s.multipleOrder;
    k.currentSale = s.currentSale;
    k.saleCounts = s.saleCounts;
    k.saleColors = s.saleColors;
    k.payChips = s.chipModes();
    k.payMode = s.selectedPayMode;
    k.coupon = couponShown();
    k.extraLine = s.extraLine.has_value();
    if (s.extraLine) k.extraOffer = s.extraLine->offer;
    // The same test as in retailDiscountRow(): text that is no number, zero or a negative amount
    // gives no row. Just the row's presence is recorded; a changed amount is written into the
    // existing label by syncFigures().
    bool ok = false;
    const double d = s.itemDisc.toDouble(&ok);
    k.discountRow = ok && d > 0;
    k.removeTax = s.removeTax;
    k.hasLines = s.cartHasLines();
    // The cart side gets 35 percent of the width and needs 280 pixels for the one-row pay button.
    // A landscape width of 800 gives exactly 280 and qualifies, 799 gives 279 and does not.
    // btnUI() repeats this sum, so the two must be changed together.
    k.oneRow = !k.portrait && width() * 35 / 100 >= 280;
    // confirmBar() fixes the total's maximum width when it is built, so the value has to be part
    // of the make-up. A width of 900 gives 300, and below 180 the floor of 60 holds.
    k.confirmWidth = std::max(60, width() / 3);
    // One translated text stands for the language: when it reads differently, the labels built
    // from translations are out of date.
    k.language = trevko::tr(QStringLiteral("txt_grand_total"));
    const trevko::ThemeColors &t = trevko::theme();
    // The dark flag and the colours with their alpha are joined into one string, so a change in
    // any of these makes new widgets, whose style sheets carry fixed colours.
    k.theme = QString::number(t.dark) + t.surface.name(QColor::HexArgb) + t.onSurface.name(QColor::HexArgb) +
              trevko::baseColor().name(QColor::HexArgb);
    return k;
}

PlaceOrder::PlaceOrder(PlaceOrderCallbacks callbacks, QWidget *parent) : PlaceOrder(std::move(callbacks), parent, false)
{
}

PlaceOrder::PlaceOrder(PlaceOrderCallbacks callbacks, QWidget *parent, Parked)
    : PlaceOrder(std::move(callbacks), parent, true)
{
}

// Both public constructors end here. The slots are created in either case, but a parked screen
// returns before its first draw and has neither a body nor a barcode listener.
PlaceOrder::PlaceOrder(PlaceOrderCallbacks callbacks, QWidget *parent, bool parked) : QWidget(parent), m_parked(parked)
{
    setObjectName(QStringLiteral("PlaceOrder"));
    // Hidden until it is handed over (a child not hidden explicitly would
    // show with its parent).
    if (m_parked) hide();
    m_state = std::make_unique<PlaceOrderState>(std::move(callbacks), this, nullptr, !m_parked);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    auto *scan = new RetailScanBar(QStringLiteral("takeaway"), {}, {}, this);
    m_scanBar = scan;
    m_scanField = scan->field();
    // The filter is what lets eventFilter() claim the field's Enter key; a field set later by
    // setScanBar() gets the same two settings.
    m_scanField->installEventFilter(this);
    // Each scan into it is a code of its own.
    m_scanField->setProperty(BarcodeKeyboardListener::kScanEntry, true);

    // An empty frame holds the place until setItemArea() brings the real area, so the layouts can
    // add m_itemArea without a null test.
    auto *items = new QFrame(this);
    items->setObjectName(QStringLiteral("itemAreaSlot"));
    items->setMinimumSize(120, 120);
    m_itemArea = items;

    // The action bar is kept across draws, so its hidden listener keeps
    // its half-read code and its visibility reports.
    m_actionBar = actionUI(!m_parked);

    PlaceOrderState &s = *m_state;
    s.onRedraw = [this] { redrawNow(); };
    s.screenShown = [this] { return isVisible(); };
    // The scroll area belongs to the body and is absent while the busy mark or the empty catalogue
    // is shown, hence the test in both scroll callbacks.
    s.onCartJump = [this](double pos) {
        if (m_cartScroll) m_cartScroll->verticalScrollBar()->setValue(int(pos));
    };
    s.onCartScrollEnd = [this] {
        if (m_cartScroll) m_cartScroll->verticalScrollBar()->setValue(m_cartScroll->verticalScrollBar()->maximum());
    };
    if (m_parked) {
        // A prepared body may draw the provider's earlier settings where its
        // make-up does not tell.
        if (PlaceOrderProvider *p = prov())
            connect(p, &PlaceOrderProvider::changed, this, [this] {
                if (m_parked) m_parkedStale = true;
            });
        return;
    }
    redrawNow();
}

// Builds the body of a parked screen ahead of its use. It does nothing once a body exists, and
// leaves the screen without one when the state's preview() returns false.
void PlaceOrder::prepare()
{
    if (!m_parked || m_body) return;
    // As the first draw leaves it for the start's reads.
    m_state->isPortrait = width() <= height();
    if (!m_state->preview()) return;
    // Cleared just before drawing, so that a provider change from here on marks this body as out
    // of date.
    m_parkedStale = false;
    redrawNow();
    // Styled and laid out now, so that showing it later only draws it.
    ensurePolished();
    m_root->activate();
}

// Turns a parked screen into a working one. A second call returns at once, so the links and the
// listener are not set up twice. The two services are stored in the callbacks before
// installLinks() runs.
void PlaceOrder::unpark(UploadOrderService *uploader, WaiterService *lan)
{
    if (!m_parked) return;
    m_parked = false;
    PlaceOrderState &s = *m_state;
    s.callbacks.uploadService = uploader;
    s.callbacks.waiterService = lan;
    s.installLinks();
    listen();
    // Without a stored shape the comparison in redrawNow() cannot succeed, so the next redraw
    // builds a new body. The prepared one stays up until then.
    if (m_parkedStale) m_shape.reset();
    // As a screen made now: the busy mark until its start has counted the catalogue.
    if (!m_body) redrawNow();
}

// Both callbacks hold a bare pointer to this screen. They are cleared while it is still whole,
// because the state is destroyed after this body has run and must not draw on a screen that is
// being taken apart.
PlaceOrder::~PlaceOrder()
{
    m_state->onRedraw = nullptr;
    m_state->screenShown = nullptr;
}

// Takes ownership of the area, which must not be null. From here on it is one of the kept slots
// that move from body to body.
void PlaceOrder::setItemArea(QWidget *area)
{
    // The old area may still sit in the layout of the current body; it is deleted later from the
    // event loop, or sooner with that body.
    if (m_itemArea) m_itemArea->deleteLater();
    m_itemArea = area;
    area->setParent(this);
    slotChanged();
}

// Replacing one factory by another relies on the rebuild in slotChanged(), which empties the tile
// list. tileLook() tells only whether a factory is set, not which one.
void PlaceOrder::setCartTileFactory(TileFactory factory)
{
    m_tiles = std::move(factory);
    slotChanged();
}

// The bar must not be null, but the field may be: then no Enter key is claimed and focus is not
// put back after a rebuild. A bar that is not a RetailScanBar is shown as it is, without the
// callbacks redrawNow() sets.
void PlaceOrder::setScanBar(QWidget *bar, QWidget *field)
{
    if (m_scanBar) m_scanBar->deleteLater();
    m_scanBar = bar;
    m_scanField = field;
    if (field) {
        field->installEventFilter(this);
        field->setProperty(BarcodeKeyboardListener::kScanEntry, true);
    }
    bar->setParent(this);
    slotChanged();
}

void PlaceOrder::slotChanged()
{
    // A parked screen has no body before prepare() builds it.
    if (m_parked && !m_body) return;
    // The busy mark shown while the catalogue is counted holds no slot: the
    // slots wait hidden for the body made after the count.
    if (m_body && m_shape && m_shape->phase == -1 && m_state->categoryCount == -1) {
        // Also hides the slot that was just handed over, which would otherwise float over the busy
        // mark as a child of the screen.
        keepSlots();
        return;
    }
    // The shape knows nothing of the slot widgets, so an equal shape would keep a body that still
    // lacks the new one. Dropping it forces the rebuild.
    m_shape.reset();
    redrawNow();
}

void PlaceOrder::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_started) {
        // Set before start() runs, so a further show event, even one raised during the start,
        // cannot begin it again. Since a parked screen is hidden, its start waits until it is
        // really shown.
        m_started = true;
        m_state->start();
    }
}

void PlaceOrder::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const bool portrait = width() <= height();
    // Within one orientation the layouts absorb the new size; a flip needs the other layout and
    // therefore a redraw. m_lastPortrait is updated by redrawNow().
    if (portrait != m_lastPortrait) m_state->redraw();
}

// Serves three kinds of watched object: the viewport of the group strip, the scan field and the
// hidden barcode strip. Just the wheel case is consumed; the others go on to normal handling.
bool PlaceOrder::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::Wheel && watched->property("groupStripViewport").toBool()) {
        // A scroll area is the parent of its viewport, which is how the strip is found without
        // keeping a pointer to it.
        if (auto *area = qobject_cast<QScrollArea *>(static_cast<QWidget *>(watched)->parentWidget())) {
            QScrollBar *bar = area->horizontalScrollBar();
            const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
            // Turning the wheel down gives a negative delta and moves the strip to the right: from
            // 200, a delta of -120 leads to 320, or to the maximum if that is smaller.
            bar->setValue(std::clamp(bar->value() - dy, 0, bar->maximum()));
            return true;
        }
    }
    if (watched == m_scanField && e->type() == QEvent::KeyPress) {
        const auto *k = static_cast<QKeyEvent *>(e);
        // The field acts on its own Enter: the listener drops the code it ends.
        if (!k->modifiers().testFlag(Qt::KeypadModifier) && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter))
            BarcodeKeyboardListener::claimKey(k);
    }
    // The state's visible flag follows the strip's real show and hide events, so it also turns
    // false when a parent is hidden. redrawNow() sets it again after each draw.
    if (watched == m_strip) {
        if (e->type() == QEvent::Show) m_state->visible = true;
        if (e->type() == QEvent::Hide) m_state->visible = false;
    }
    return QWidget::eventFilter(watched, e);
}

// Must run before the body is deleted, because a widget deletes its children and the slots would
// go with it.
void PlaceOrder::keepSlots()
{
    // The kept widgets leave the old body before it goes.
    for (QWidget *w : {m_scanBar.data(), m_itemArea.data(), m_actionBar.data()}) {
        if (!w) continue;
        // A slot stays hidden until a layout shows it. The portrait cart page uses neither the
        // item area nor the action bar, and they must not appear loose on the screen.
        w->hide();
        w->setParent(this);
    }
}

// Brings the screen in line with the state, by the cheap way if the make-up is the same and by a
// new body if not. The orientation and the quick mode are copied into the state first, since
// shape() and the helpers that build the parts rely on current values.
void PlaceOrder::redrawNow()
{
    PlaceOrderState &s = *m_state;
    s.isPortrait = width() <= height();
    m_lastPortrait = s.isPortrait;
    s.quickMode = prov() && prov()->quickMode;
    Shape now = shape();
    if (m_body && m_shape && *m_shape == now) {
        // The same make-up: only the cart rows and figures that differ.
        syncCart();
        syncFigures();
        if (m_strip) m_state->visible = m_strip->isVisible();
        // Delayed to the next turn of the event loop, so the banner does not alter the layout in
        // the middle of a draw. With this screen as the timer's context, the call is dropped if
        // the screen is destroyed first.
        QTimer::singleShot(0, this, [this] { exchangeCheckout::syncExchangeBanner(*m_state, this, [this] { m_state->redraw(); }); });
        return;
    }
    m_shape = std::make_unique<Shape>(std::move(now));
    // The callbacks depend on the order type and the orientation. Both are part of the shape, so
    // setting them on a rebuild is enough.
    if (auto *bar = qobject_cast<RetailScanBar *>(m_scanBar.data())) {
        QPointer<PlaceOrder> self(this);
        // A punched item reprices the cart; Enter in the empty field checks
        // out, in landscape only.
        auto onPunched = [self] {
            if (!self) return;
            self->state().cal();
            if (self->state().callbacks.onRefresh) self->state().callbacks.onRefresh();
        };
        RetailScanBar::Callback onEmpty;
        // In portrait the callback stays empty, so Enter in an empty field has no checkout to
        // call.
        if (!s.isPortrait) onEmpty = [self] {
            if (self) self->checkoutTap();
        };
        bar->setAction(s.PlaceOrderFields::orderType);
        bar->setCallbacks(onPunched, onEmpty);
    }
    if (auto *tabs = m_actionBar ? m_actionBar->findChild<OrderActionUI *>() : nullptr) {
        QPointer<PlaceOrder> self(this);
        tabs->setAction(s.PlaceOrderFields::orderType, [self] {
            if (self) self->state().kbSearch();
        }, [self] {
            if (!self) return;
            PlaceOrderState &st = self->state();
            // A takeaway order is already what this tab leads to, so its cart is left alone. Other
            // order types are cleared, unless cartHeld() gives a reason to keep the cart, which is
            // then shown.
            if (st.PlaceOrderFields::orderType == QLatin1String("takeaway")) return;
            // The cart it would drop keeps a payment or a sale the master may have stored.
            if (const QString why = SaleRouter::cartHeld(self); !why.isEmpty()) {
                ApiResponse().showMsg(self, why);
                return;
            }
            st.clearData();
            st.refreshDishList();
        });
    }
    // Hiding the kept bar would hand its focus to the next control (the
    // category list), where the next scan is no longer the bar's.
    QWidget *focus = QApplication::focusWidget();
    // Noted before keepSlots() hides the bar, because hiding takes the focus away. A child of the
    // bar counts too, as the focus normally sits in its field.
    const bool barFocused = m_scanBar && focus && (focus == m_scanBar || m_scanBar->isAncestorOf(focus));
    keepSlots();
    if (m_body) {
        m_root->removeWidget(m_body);
        delete m_body.data();
    }
    // The tiles and the live labels belonged to the body just deleted. Both lists are emptied
    // before buildBody() fills them again, otherwise the text functions would pile up with each
    // rebuild.
    m_cartTiles.clear();
    m_live.clear();
    m_body = buildBody();
    m_root->addWidget(m_body);
    // The helpers create an empty cart list; the rows come from here, once the column stands in
    // its final place.
    syncCart();
    syncFigures();
    // A body made after the screen is shown starts hidden.
    if (isVisible()) m_body->show();
    // Comes after the body is shown, since the field is tested for visibility. A new layout that
    // does not show it gets no focus from here.
    if (barFocused && m_scanField && m_scanField->isVisible()) m_scanField->setFocus(Qt::OtherFocusReason);
    if (m_strip) m_state->visible = m_strip->isVisible();
    // The exchange banner follows each drawn frame.
    QTimer::singleShot(0, this, [this] { exchangeCheckout::syncExchangeBanner(*m_state, this, [this] { m_state->redraw(); }); });
}

// Writes the number with six fixed decimals before formatting, so 12.5 becomes 12.500000. A plain
// conversion could turn a large total into exponent form.
QString PlaceOrder::amountText(double v) const { return amountText(QString::number(v, 'f', 6)); }

QString PlaceOrder::amountText(const QString &v) const
{
    const PrintFormat fmt(const_cast<PlaceOrder *>(this));
    // The currency text carries its blank.
    const QString currency = prov() ? prov()->currency : QString();
    return currency + fmt.setFormat(v);
}

// Makes a complete new body and returns it without rows in the cart. While the catalogue is being
// counted, or when it is empty, no slot is used and the three kept widgets stay hidden under the
// screen.
QWidget *PlaceOrder::buildBody()
{
    PlaceOrderState &s = *m_state;
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("body"));
    // Each part is made in the widget it ends up in: moving a made part to
    // another parent polishes its whole tree again.
    const PartParent inBody(m_partParent, body);
    auto *v = new QVBoxLayout(body);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (s.categoryCount == -1) {
        auto *mark = new TrevkoBusyIndicator(trevko::theme().secondary, 40, body);
        mark->setObjectName(QStringLiteral("progressMark"));
        v->addStretch(1);
        v->addWidget(mark, 0, Qt::AlignCenter);
        v->addStretch(1);
        return body;
    }
    if (s.categoryCount == 0) {
        v->addWidget(emptyCataloguePanel());
        return body;
    }
    // In portrait the scan bar is placed here, above either page; in landscape landUI() places it
    // itself.
    if (s.isPortrait) {
        v->addWidget(m_scanBar);
        m_scanBar->show();
        v->addWidget(portUI(), 1);
    } else {
        v->addWidget(landUI(), 1);
    }
    return body;
}

QWidget *PlaceOrder::emptyCataloguePanel()
{
    PlaceOrderState &s = *m_state;
    auto *w = new QWidget(partParent());
    w->setObjectName(QStringLiteral("emptyCatalogue"));
    auto *v = new QVBoxLayout(w);
    v->addStretch(1);
    QPointer<PlaceOrder> self(this);
    // Adding own items is offered only where the device has no code. The shape records this, so
    // the button comes or goes with the next redraw.
    if (s.deviceCode.isEmpty()) {
        auto *own = new QPushButton(upper(QStringLiteral("btn_add_my_own_items")), w);
        own->setObjectName(QStringLiteral("btnAddMyOwnItems"));
        own->setFlat(true);
        connect(own, &QPushButton::clicked, this, [self] {
            // The pointer is passed as an argument instead of being captured: a coroutine copies
            // its parameters into its own frame, while captures live in the lambda object, which
            // is gone once the click handler returns.
            auto run = [](QPointer<PlaceOrder> self) -> QCoro::Task<void> {
                if (!self) co_return;
                // A hand-over that is not settled stops the logout before the server is asked, and
                // its reason is shown.
                if (const QString why = SaleRouter::unsettledHandOver(); !why.isEmpty()) {
                    ApiResponse().showMsg(self, why);
                    co_return;
                }
                Json reply = co_await waiterAPI::waiterLogout(self);
                // The screen may have been closed while the request was under way, so the pointer
                // is tested again after each wait before it is used.
                if (!self) co_return;
                if (reply.is_object() && reply.value("success", Json()) == Json(1)) {
                    // The local login is dropped after the server has confirmed the logout with 1.
                    // With another reply the waiter stays logged in and the item screen does not
                    // open.
                    KeyConst::logoutWaiter();
                    DialogResult r = co_await trevkoNav::openRoute(self, QStringLiteral("OutletDashboard"),
                                                                   QStringLiteral("ItemMaster"));
                    (void)r;
                }
            };
            run(self);
        });
        v->addWidget(own, 0, Qt::AlignCenter);
    }
    auto *none = label(trevko::tr(QStringLiteral("txt_no_items")), w, QStringLiteral("noItems"), 16);
    none->setAlignment(Qt::AlignCenter);
    v->addWidget(none);
    auto *btns = row(w, QStringLiteral("emptyButtons"));
    auto *demo = new TrevkoButton(upper(QStringLiteral("btn_add_demo_data")), [self] {
        auto run = [](QPointer<PlaceOrder> self) -> QCoro::Task<void> {
            if (!self) co_return;
            Json reply = co_await cuisineDishAPI::addDemoData(self);
            if (!self || !reply.is_object() || !reply.contains("success")) co_return;
            const Json ok = reply["success"];
            // A reply of 0 shows a message and still asks for a sync, as 1 does; other values do
            // nothing.
            if (ok == Json(0)) ScreenFeedback::current().showToast(self, trevko::tr(QStringLiteral("data_avaliable")));
            if ((ok == Json(1) || ok == Json(0)) && self->state().callbacks.onSync) self->state().callbacks.onSync(false);
        };
        run(self);
    }, btns);
    demo->setObjectName(QStringLiteral("btnAddDemoData"));
    auto *out = new TrevkoButton(upper(QStringLiteral("logout")), [self] {
        if (self && self->state().callbacks.onLogout) self->state().callbacks.onLogout();
    }, btns);
    out->setObjectName(QStringLiteral("btnLogout"));
    btns->layout()->addWidget(demo);
    btns->layout()->addWidget(out);
    v->addWidget(btns);
    v->addStretch(1);
    return w;
}

// Builds the bar that is kept for the life of the screen. The strip in it is transparent, but it
// must stay a shown widget, because its show and hide events drive the state's visible flag.
QWidget *PlaceOrder::actionUI(bool withListener)
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("actionBar"));
    auto *v = new QVBoxLayout(bar);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *strip = new QLabel(bar);
    strip->setObjectName(QStringLiteral("hiddenBarcodeStrip"));
    strip->setFixedHeight(10);
    strip->setStyleSheet(QStringLiteral("color: transparent; background: transparent;"));
    strip->setText(QStringLiteral("SCAN BARCODE"));
    strip->installEventFilter(this);
    m_strip = strip;
    // A parked screen gets the bare strip, so it takes no scans meant for the screen in use.
    // listen() adds the listener later.
    if (withListener) {
        makeListener(bar, v);
    } else {
        v->addWidget(strip);
    }
    // The search and quick tabs; their actions are set at every draw.
    auto *tabs = new OrderActionUI(QStringLiteral("takeaway"), {}, {}, bar);
    tabs->setObjectName(QStringLiteral("orderActionTabs"));
    v->addWidget(tabs);
    return bar;
}

void PlaceOrder::listen()
{
    // The search by object name makes a second call harmless: with a listener present nothing is
    // added, so one scan is not handled twice.
    if (!m_actionBar || !m_strip || m_actionBar->findChild<QWidget *>(QStringLiteral("barcodeListener"))) return;
    // The cast holds because actionUI() gives the bar a QVBoxLayout; a change of layout there must
    // be made here too.
    makeListener(m_actionBar, static_cast<QVBoxLayout *>(m_actionBar->layout()));
}

void PlaceOrder::makeListener(QWidget *bar, QVBoxLayout *v)
{
    QPointer<PlaceOrder> self(this);
    auto onScan = [self](QString code) {
        if (!self) return;
        auto run = [](QPointer<PlaceOrder> self, QString code) -> QCoro::Task<void> {
            if (!self) co_return;
            co_await self->state().onBarcode(code);
            // The label is written after the scan has been handled, so it shows the code the state
            // recorded as its last scan. The screen may have closed during the wait, hence the new
            // test.
            if (self && self->m_strip)
                static_cast<QLabel *>(self->m_strip.data())
                    ->setText(QStringLiteral("BARCODE: ") + self->state().lastScan.value_or(QString()));
        };
        run(self, code);
    };
    // The keyboard-wedge listener over the strip (100 ms between characters).
    auto *holder = new BarcodeKeyboardListener(m_strip, [onScan](const QString &code) { onScan(code); },
                                               std::chrono::milliseconds(100), bar);
    holder->setObjectName(QStringLiteral("barcodeListener"));
    // Position 0 keeps the listener above the tabs in both cases: while the bar is being built and
    // the layout is still empty, and later, when listen() finds the tabs already there.
    v->insertWidget(0, holder);
}

// The landscape layout: the scan bar across the top, the item side on the left and the cart on the
// right. Helpers that have nothing to show return null and are left out of the column.
QWidget *PlaceOrder::landUI()
{
    PlaceOrderState &s = *m_state;
    auto *w = new QWidget(partParent());
    w->setObjectName(QStringLiteral("landUI"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_scanBar);
    m_scanBar->show();
    auto *split = new QHBoxLayout;
    v->addLayout(split, 1);

    auto *itemSide = new QWidget(w);
    itemSide->setObjectName(QStringLiteral("itemSide"));
    // Held in an optional so the parent can be changed halfway. Parts made from here on become
    // children of the item side.
    std::optional<PartParent> in(std::in_place, m_partParent, itemSide);
    auto *iv = new QVBoxLayout(itemSide);
    iv->setContentsMargins(0, 0, 0, 0);
    if (QWidget *p = multiPriceUI()) iv->addWidget(p);
    if (QWidget *g = groupUI()) iv->addWidget(g);
    iv->addWidget(m_itemArea, 1);
    m_itemArea->show();
    if (QWidget *p = packagesButton()) iv->addWidget(p);
    if (s.PlaceOrderFields::orderType == QLatin1String("takeaway")) {
        if (s.quickMode) iv->addWidget(lastQuickStrip());
        if (s.multipleOrder) iv->addWidget(multiOrderUI());
    }

    auto *cart = new QWidget(w);
    cart->setObjectName(QStringLiteral("cartPanel"));
    // emplace() destroys the first guard before it makes the second, so the slot returns to the
    // body for a moment and is then set to the cart. At the end of the method it goes back to the
    // body.
    in.emplace(m_partParent, cart);
    cart->setAutoFillBackground(true);
    QPalette pal = cart->palette();
    pal.setColor(QPalette::Window, trevko::theme().surface);
    cart->setPalette(pal);
    auto *cv = new QVBoxLayout(cart);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->addWidget(m_actionBar);
    m_actionBar->show();
    cv->addWidget(cartItemsUI(), 1);
    if (s.quickMode && s.PlaceOrderFields::orderType == QLatin1String("takeaway")) cv->addWidget(payModeUI());
    if (couponShown()) cv->addWidget(couponUI());
    cv->addWidget(totalsRow());
    if (QWidget *d = retailDiscountRow()) cv->addWidget(d);
    // For other order types the pay button carries the grand total. Dine-in has no such button in
    // btnUI() and needs the row to show the amount.
    if (s.PlaceOrderFields::orderType == QLatin1String("dinein")) cv->addWidget(grandTotalRow());
    cv->addWidget(btnUI());

    split->addWidget(itemSide, 65);
    // The stretch of 35 is the share that shape() and btnUI() use to judge the room for the pay
    // button, so a new ratio has to be changed there as well.
    split->addWidget(cart, 35);
    return w;
}

// Portrait shows one of two pages: the menu with the confirm bar, or the cart with totals and
// buttons. The menuShown flag picks the page and is part of the shape, so changing it and
// redrawing swaps them.
QWidget *PlaceOrder::portUI()
{
    PlaceOrderState &s = *m_state;
    auto *w = new QWidget(partParent());
    w->setObjectName(QStringLiteral("portUI"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    if (s.menuShown) {
        v->addWidget(m_actionBar);
        m_actionBar->show();
        if (QWidget *p = multiPriceUI()) v->addWidget(p);
        if (QWidget *g = groupUI()) v->addWidget(g);
        v->addWidget(m_itemArea, 1);
        m_itemArea->show();
        if (QWidget *p = packagesButton()) v->addWidget(p);
        if (s.PlaceOrderFields::orderType == QLatin1String("takeaway") && s.quickMode) v->addWidget(lastQuickStrip());
        v->addWidget(confirmBar());
    } else {
        v->addWidget(cartItemsUI(), 1);
        if (s.quickMode && s.PlaceOrderFields::orderType == QLatin1String("takeaway")) v->addWidget(payModeUI());
        if (couponShown()) v->addWidget(couponUI());
        v->addWidget(totalsRow());
        if (QWidget *d = retailDiscountRow()) v->addWidget(d);
        v->addWidget(grandTotalRow());
        v->addWidget(btnUI());
    }
    return w;
}

// Returns null when there are no prices to choose from, and the caller then adds nothing.
QWidget *PlaceOrder::multiPriceUI()
{
    PlaceOrderState &s = *m_state;
    const auto chips = s.priceChips();
    if (chips.empty()) return nullptr;
    auto *w = row(partParent(), QStringLiteral("priceSelector"));
    auto *h = static_cast<QHBoxLayout *>(w->layout());
    h->addWidget(label(prov() ? prov()->currency.trimmed() : QString(), w, QStringLiteral("priceCurrency"), 20, true));
    QPointer<PlaceOrder> self(this);
    for (const auto &c : chips) {
        const QString tag = c.tag;
        auto *chip = trevkoCustom::chipUI1(c.label, s.activePriceTag == tag, w, [self, tag](bool) {
            if (self) self->state().choosePriceTag(tag);
        }, 15);
        chip->setObjectName(QStringLiteral("priceChip_") + tag);
        h->addWidget(chip);
    }
    h->addStretch(1);
    return w;
}

// The strip filters the category menu, so it is left out in large-catalogue mode and in the
// barcode layout, where ItemArea shows no menu.
QWidget *PlaceOrder::groupUI()
{
    PlaceOrderState &s = *m_state;
    if (s.largeCatalogue || !s.categoryGroups || s.categoryGroups->empty() ||
        (prov() && prov()->menuUi == QLatin1String("barcode")))
        return nullptr;
    auto *scroll = new QScrollArea(partParent());
    scroll->setObjectName(QStringLiteral("groupStrip"));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(52);
    auto *inner = row(scroll, QStringLiteral("groupChips"));
    QPointer<PlaceOrder> self(this);
    for (const CuisineGroupPojo &g : *s.categoryGroups) {
        // Groups are compared by id, since the selected one is a copy and not an element of this
        // list.
        const bool sel = s.selectedGroup && s.selectedGroup->id == g.id;
        auto *chip = trevkoCustom::trevkoChip1(inner, sel, g.name.value_or(QString()), [self, g] {
            if (!self) return;
            self->state().selectedGroup = g;
            // The saved tab counted within the categories of the former group, so the new group
            // starts at its first tab.
            self->state().selectedTab = 0;
            self->state().refreshDishList();
            self->state().redraw();
        });
        chip->setObjectName(QStringLiteral("groupChip_") + g.id.value_or(QString()));
        inner->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout *>(inner->layout())->addStretch(1);
    scroll->setWidget(inner);
    // The mouse wheel moves the strip sideways.
    scroll->viewport()->setProperty("groupStripViewport", true);
    scroll->viewport()->installEventFilter(this);
    return scroll;
}

// Null unless packages are switched on and the order is a takeaway.
QWidget *PlaceOrder::packagesButton()
{
    PlaceOrderState &s = *m_state;
    if (s.PlaceOrderFields::orderType != QLatin1String("takeaway") || !s.packagesOn) return nullptr;
    QPointer<PlaceOrder> self(this);
    auto *b = new TrevkoButton(trevko::tr(QStringLiteral("txt_packages")), [self] {
        auto run = [](QPointer<PlaceOrder> self) -> QCoro::Task<void> {
            if (!self) co_return;
            DialogResult r = co_await trevkoNav::openRoute(self, QStringLiteral("CustPackage"));
            // The packages screen closes with a list (an empty one) once
            // package lines went into the cart; the back arrow gives nothing.
            if (!self || !r || r->typeId() != QMetaType::QVariantList) co_return;
            // The cart is priced again before the refresh callback runs, so whoever it informs
            // finds the new totals. The screen is tested again after the wait.
            co_await self->state().cal();
            if (self && self->state().callbacks.onRefresh) self->state().callbacks.onRefresh();
        };
        run(self);
    }, this);
    b->setObjectName(QStringLiteral("packagesBtn"));
    return b;
}

QWidget *PlaceOrder::lastQuickStrip()
{
    QPointer<PlaceOrder> self(this);
    auto *strip = new LastQuickModeUI([self](LastQuickModeUI::Reload reload) {
        if (!self) return;
        // The strip hands out its reload function, and the state keeps it to refresh the strip
        // later. A rebuilt strip puts its own function in place of the former one.
        self->state().refreshLQMFun = [reload] { reload(); };
    }, this);
    strip->setObjectName(QStringLiteral("lastQuickMode"));
    return strip;
}

// One tab for each of the three sales. The arrays start at 0 and the sales at 1, so tab 3 reads
// element 2.
QWidget *PlaceOrder::multiOrderUI()
{
    PlaceOrderState &s = *m_state;
    auto *w = row(partParent(), QStringLiteral("saleTabs"));
    QPointer<PlaceOrder> self(this);
    for (int n = 1; n <= 3; ++n) {
        const bool current = s.currentSale == n;
        // Only a sale that is not open shows its count, as in "Sale 2 (4)"; the lines of the open
        // one are on screen anyway.
        const QString text = current ? QStringLiteral("Sale %1").arg(n)
                                     : QStringLiteral("Sale %1 (%2)").arg(n).arg(s.saleCounts[size_t(n - 1)]);
        auto *tab = new QPushButton(text, w);
        tab->setObjectName(QStringLiteral("saleTab%1").arg(n));
        QColor c(s.saleColors[size_t(n - 1)]);
        if (!current) c.setAlphaF(0.5);
        tab->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: %2; padding: 8px; }")
                               .arg(trevko::css(c), current ? QStringLiteral("2px solid #FF4444") : QStringLiteral("none")));
        connect(tab, &QPushButton::clicked, this, [self, n] {
            if (self) self->state().switchSale(n);
        });
        w->layout()->addWidget(tab);
    }
    return w;
}

QWidget *PlaceOrder::cartItemsUI()
{
    // The list and the loading text in one place; syncCart shows one of
    // them and keeps the rows of the lines that did not change.
    auto *box = new QWidget(partParent());
    box->setObjectName(QStringLiteral("cartBox"));
    m_cartStack = new QStackedLayout(box);
    m_cartStack->setContentsMargins(0, 0, 0, 0);
    auto *wait = label(trevko::tr(QStringLiteral("please_wait")), box, QStringLiteral("cartWait"));
    wait->setAlignment(Qt::AlignCenter);
    auto *scroll = new QScrollArea(box);
    scroll->setObjectName(QStringLiteral("cartList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget(scroll);
    // A row added at the end grows the column: only what it uncovers is
    // painted, not every row on screen again.
    inner->setAttribute(Qt::WA_StaticContents);
    m_cartColumn = new QVBoxLayout(inner);
    m_cartColumn->setContentsMargins(0, 0, 0, 0);
    // The stretch stays the last entry and pushes the rows to the top. syncCart() inserts rows at
    // their own index, which keeps them in front of it.
    m_cartColumn->addStretch(1);
    scroll->setWidget(inner);
    m_cartStack->addWidget(scroll);
    m_cartStack->addWidget(wait);
    m_cartScroll = scroll;
    m_cartWait = wait;
    m_cartBox = box;
    m_cartTiles.clear();
    return box;
}

// Joins into one string the settings that tiles show but a cart line does not contain. syncCart()
// compares it with the last one and makes all tiles anew when it differs. A setting that a tile
// starts to use must be added here, or unchanged lines keep their old look.
QString PlaceOrder::tileLook() const
{
    const PlaceOrderProvider *p = prov();
    const PrintFormat fmt(const_cast<PlaceOrder *>(this));
    // A sample amount is formatted instead of reading the settings behind it, so a change in the
    // number format shows up as a different text.
    return carttile::currencyPrefix() + QLatin1Char('|') + fmt.setFormat(QStringLiteral("1.5")) + QLatin1Char('|') +
           (p ? p->showPriceWt + QString::number(p->cartItemImg) : QStringLiteral("-")) + QLatin1Char('|') +
           QString::number(PlaceOrderGlobals::billQuickDiscount) + QString::number(trevko::theme().dark) +
           QString::number(bool(m_tiles));
}

// Brings the tiles in line with the cart by position: the wanted lines are listed, tiles with the
// same line, index and kind are kept, and the rest are replaced. With lines A, B and C, removing A
// puts B at 0 and C at 1, so both are made anew and the third tile is dropped. Changing only C
// remakes one tile.
void PlaceOrder::syncCart()
{
    if (!m_cartBox || !m_cartColumn || !m_cartScroll) return;
    PlaceOrderState &s = *m_state;
    m_cartStack->setCurrentWidget(s.cartLoadingFlag ? static_cast<QWidget *>(m_cartWait.data())
                                                    : static_cast<QWidget *>(m_cartScroll.data()));
    QWidget *inner = m_cartScroll->widget();
    // Points into the cart and offer lists without copying. The entries hold for this call only,
    // and nothing in it may change those lists.
    struct Want {
        const DishOrderPojo *line;
        int index;
        bool offer;
    };
    std::vector<Want> want;
    want.reserve(AppConst::dishorederlist.size() + OfferHelper::offerItemList.size() + 1);
    for (size_t i = 0; i < AppConst::dishorederlist.size(); ++i) want.push_back({&AppConst::dishorederlist[i], int(i), false});
    if (!OfferHelper::offerItemList.empty() || s.extraLine) {
        for (size_t i = 0; i < OfferHelper::offerItemList.size(); ++i)
            want.push_back({&OfferHelper::offerItemList[i], int(i), true});
        // The extra line comes last and takes the next offer index: after two offer lines, 0 and
        // 1, it gets 2.
        if (s.extraLine) want.push_back({&*s.extraLine, int(OfferHelper::offerItemList.size()), true});
    }
    // A change every tile shows makes them all anew.
    const QString look = tileLook();
    if (look != m_tileLook) {
        for (Tile &t : m_cartTiles) delete t.widget.data();
        m_cartTiles.clear();
        m_tileLook = look;
    }
    // A tile is made in the column it goes into, so it is styled once.
    auto make = [&](const Want &w) {
        QWidget *t = m_tiles ? m_tiles(*w.line, w.index, w.offer, this, inner)
                             : plainTile(*w.line, w.index, w.offer, inner, this);
        // For a factory that ignores the parent it is given; without this the tile could not be
        // placed by the column's geometry.
        if (t->parentWidget() != inner) t->setParent(inner);
        // The tile keeps its own copy of the line, since the cart's element may be edited in place
        // and would then compare equal to itself.
        return Tile{t, *w.line, w.index, w.offer};
    };
    // A new tile is shown where the column will put it, before it joins the
    // column: shown anywhere else first, it would have the rows it covers
    // painted again for nothing, and shown inside the column it would have
    // the column laid out at once in the list's old height.
    const bool shown = inner->isVisible();
    const int spacing = std::max(0, m_cartColumn->spacing());
    // A row is kept while its line is the same and the stock it shows is
    // still the item's: stock changes elsewhere too (a LAN or delivery
    // order, a stock entry, a download). One read for all kept rows, and
    // none while nothing was written to the database since they were current.
    std::vector<char> keep(want.size(), 0);
    QString stamp;
    try {
        // If this fails the stamp stays empty, which never counts as current, so the stock is read
        // instead of being taken as unchanged.
        stamp = DBDishes::changeStamp();
    } catch (const std::exception &e) {
        qWarning().noquote() << "cart: database stamp failed:" << e.what();
    }
    const bool stockCurrent = !stamp.isEmpty() && stamp == m_stockStamp;
    // Stored from before the stock read below: a write that falls in between gives a different
    // stamp next time, and the stock is read again.
    m_stockStamp = stamp;
    {
        QStringList ids;
        std::vector<std::pair<size_t, const CartItem *>> rows;
        for (size_t i = 0; i < want.size() && i < m_cartTiles.size(); ++i) {
            const Tile &t = m_cartTiles[i];
            const Want &w = want[i];
            // The index has to match as well, because a tile passes it on when tapped; an equal
            // line at another position would open the wrong one.
            if (!t.widget || t.offer != w.offer || t.index != w.index || !(t.line == *w.line)) continue;
            keep[i] = 1;
            // Only CartItem rows are asked about their stock. Other tiles, such as offers, stay
            // once their line matches.
            if (const auto *row = qobject_cast<const CartItem *>(t.widget.data())) {
                // The rows and the ids grow together, so entry k of one belongs to entry k of the
                // other in the loop below.
                rows.emplace_back(i, row);
                ids << w.line->dishid.value_or(QString());
            }
        }
        if (!rows.empty() && !stockCurrent) {
            try {
                const std::map<QString, RowMap> stock = DBDishes::getItemStocksByIds(ids);
                for (size_t k = 0; k < rows.size(); ++k) {
                    const auto it = stock.find(ids[qsizetype(k)]);
                    // An item that is missing from the result is passed as null, so the row can
                    // tell "no stock entry" from what it shows now.
                    if (rows[k].second->stockDiffers(it == stock.end() ? nullptr : &it->second)) keep[rows[k].first] = 0;
                }
            } catch (const std::exception &e) {
                qWarning().noquote() << "cart: stock read failed:" << e.what(); // the rows stay as they are
                m_stockStamp.clear(); // and are read again next time
            }
        }
    }
    // New tiles are collected first and inserted afterwards, in rising order of position, so the
    // column is not changed while their places are still being worked out from the old rows.
    std::vector<std::pair<size_t, Tile>> fresh;
    const QWidget *above = nullptr;
    for (size_t i = 0; i < want.size(); ++i) {
        const Want &w = want[i];
        const QWidget *have = i < m_cartTiles.size() ? m_cartTiles[i].widget.data() : nullptr;
        if (have && keep[i]) {
            above = have;
            continue;
        }
        Tile t = make(w);
        if (shown) {
            // A replacement takes over the place of the tile it stands in for.
            QRect slot = have ? have->geometry() : QRect();
            if (!have) {
                const QRect area = m_cartColumn->contentsRect();
                // QRect::bottom() is the last row inside the rectangle, hence the 1. A tile above
                // with top 0 and height 34 ends at 33, and with a spacing of 6 the next one starts
                // at 40.
                slot = QRect(area.left(), above ? above->geometry().bottom() + 1 + spacing : area.top(), area.width(), 0);
            }
            // The tile's least height is close enough: the column sets the last pixel.
            slot.setHeight(t.widget->minimumHeight() > 0 ? t.widget->minimumHeight() : t.widget->sizeHint().height());
            t.widget->setGeometry(slot);
            t.widget->show();
        }
        above = t.widget;
        fresh.emplace_back(i, std::move(t));
    }
    const bool added = !fresh.empty();
    for (auto &[i, t] : fresh) {
        // The new tile goes in at its index and pushes the old one down by one; removing the old
        // one restores the count. The positions of the tiles that follow are therefore still
        // right.
        m_cartColumn->insertWidget(int(i), t.widget);
        if (i < m_cartTiles.size()) {
            if (QWidget *old = m_cartTiles[i].widget) {
                m_cartColumn->removeWidget(old);
                delete old;
            }
            m_cartTiles[i] = std::move(t);
        } else {
            // Positions past the old end come in order without gaps, because no tile could be kept
            // there. Appending therefore lands on index i.
            m_cartTiles.push_back(std::move(t));
        }
    }
    // Drops the rows left over when the cart became shorter. Deleting a widget also takes it out
    // of its layout.
    while (m_cartTiles.size() > want.size()) {
        delete m_cartTiles.back().widget.data();
        m_cartTiles.pop_back();
    }
    // The list sizes its column before the column lays out its rows: else
    // the rows are first squeezed into the old height and then moved back,
    // and every row on screen is painted twice for it.
    if (added && inner->isVisible()) {
        QEvent request(QEvent::LayoutRequest);
        // sendEvent() handles the request before it returns; a posted event would come after the
        // column's own layout pass and be too late.
        QCoreApplication::sendEvent(m_cartScroll, &request);
    }
}

// Registers a label together with the function that gives its text, and returns the label so it
// can be added to a layout in the same expression. An amount that changes without changing the
// shape has to be registered here, or it stays as first drawn.
QLabel *PlaceOrder::live(QLabel *l, std::function<QString()> text)
{
    m_live.push_back({l, std::move(text)});
    return l;
}

// Runs the text functions again and writes only what differs, which spares the repaint of labels
// that stay the same.
void PlaceOrder::syncFigures()
{
    for (const LiveText &t : m_live) {
        if (!t.label) continue;
        const QString text = t.text();
        if (t.label->text() != text) t.label->setText(text);
    }
    // An equal text is not set again, so the cursor does not move while a coupon is being typed.
    // setText() does not emit textEdited, so this does not come back as an edit.
    if (m_couponField && m_couponField->text() != m_state->couponText) m_couponField->setText(m_state->couponText);
}

QWidget *PlaceOrder::payModeUI()
{
    PlaceOrderState &s = *m_state;
    auto *scroll = new QScrollArea(partParent());
    scroll->setObjectName(QStringLiteral("payModeChips"));
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(54);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = row(scroll, QStringLiteral("payModeRow"));
    QPointer<PlaceOrder> self(this);
    for (const PaymentMode &m : s.chipModes()) {
        // Compared by id, with a missing id read as empty text.
        const bool sel = s.selectedPayMode && s.selectedPayMode->id.value_or(QString()) == m.id.value_or(QString());
        const QString name = m.type.value_or(QString());
        const QString lower = name.toLower();
        QString icon = QStringLiteral("point_of_sale");
        // The first match decides, so the order of the tests matters: "Split Cash" gets the cash
        // icon because cash is tested before split, and "UPI Wallet" gets the code icon because
        // upi comes before wallet. A name that matches nothing keeps the icon set above.
        if (lower.contains(QLatin1String("cash"))) icon = QStringLiteral("payments");
        else if (lower.contains(QLatin1String("card")) || lower.contains(QLatin1String("credit")) || lower.contains(QLatin1String("debit"))) icon = QStringLiteral("credit_card");
        else if (lower.contains(QLatin1String("split"))) icon = QStringLiteral("call_split");
        else if (lower.contains(QLatin1String("upi")) || lower.contains(QLatin1String("qr"))) icon = QStringLiteral("qr_code");
        else if (lower.contains(QLatin1String("wallet"))) icon = QStringLiteral("account_balance_wallet");
        else if (lower.contains(QLatin1String("online")) || lower.contains(QLatin1String("net"))) icon = QStringLiteral("public");
        auto *chip = new QPushButton(trevko::literalText(name), inner);
        chip->setObjectName(QStringLiteral("payChip_") + m.id.value_or(QString()));
        chip->setProperty("icon_name", icon);
        chip->setCheckable(true);
        chip->setChecked(sel);
        const QColor fg = sel ? QColor(Qt::white) : trevko::theme().onSurface;
        chip->setIcon(trevko::icon(icon, 18, fg));
        chip->setStyleSheet(sel ? QStringLiteral("QPushButton { background: #063970; color: white; font-weight: bold; border-radius: 14px; padding: 6px 12px; }")
                                : QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid #9E9E9E; border-radius: 14px; padding: 6px 12px; }")
                                      .arg(trevko::theme().dark ? QStringLiteral("rgba(255,255,255,0.08)") : QStringLiteral("#FFFFFF"),
                                           trevko::css(trevko::theme().onSurface)));
        // The mode is captured by value, as the list it came from is a temporary of this loop.
        connect(chip, &QPushButton::clicked, this, [self, m] {
            if (self) self->state().tapPayChip(m);
        });
        inner->layout()->addWidget(chip);
    }
    static_cast<QHBoxLayout *>(inner->layout())->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// The one test for the coupon area. The shape and both layouts use it, so they cannot disagree
// about whether the area is there.
bool PlaceOrder::couponShown() const
{
    return m_state->outletHelper.isVantu() && m_state->PlaceOrderFields::orderType == QLatin1String("takeaway");
}

// Shows one of two things: with an extra line in the cart, the coupon's name and a button to
// remove it; without one, the entry form. The shape holds the line's presence and its offer text,
// so applying or removing a coupon swaps them.
QWidget *PlaceOrder::couponUI()
{
    PlaceOrderState &s = *m_state;
    QPointer<PlaceOrder> self(this);
    if (s.extraLine) {
        auto *w = row(partParent(), QStringLiteral("couponRow"));
        auto *close = new QPushButton(w);
        close->setObjectName(QStringLiteral("couponClose"));
        close->setIcon(trevko::icon(QStringLiteral("close"), 18, QColor(Qt::red)));
        connect(close, &QPushButton::clicked, this, [self] {
            if (self) self->state().removeCoupon();
        });
        // Offer text that cannot be read, or has no name in text form, leaves the name empty. The
        // row still appears, so the coupon can be removed.
        const Json offer = rec::parseBoundedOrDiscarded(s.extraLine->offer.value_or(QString()).toStdString());
        QString name;
        if (offer.is_object() && offer.contains("name") && offer["name"].is_string())
            name = QString::fromStdString(offer["name"].get<std::string>());
        w->layout()->addWidget(close);
        w->layout()->addWidget(label(name, w, QStringLiteral("couponName"), 14, true));
        static_cast<QHBoxLayout *>(w->layout())->addStretch(1);
        return w;
    }
    auto *w = row(partParent(), QStringLiteral("couponForm"));
    auto *field = new QLineEdit(w);
    field->setObjectName(QStringLiteral("couponField"));
    field->setPlaceholderText(trevko::tr(QStringLiteral("enter_coupon")));
    field->setText(s.couponText);
    m_couponField = field;
    auto *error = label(QString(), w, QStringLiteral("couponError"), 12);
    error->setStyleSheet(QStringLiteral("color: #D0021B;"));
    error->hide();
    connect(field, &QLineEdit::textEdited, this, [self, field](const QString &t) {
        const QString up = t.toUpper();
        // The field shows capitals while typing: "save10" becomes "SAVE10". Setting the text from
        // code does not emit textEdited, so the handler does not call itself.
        if (up != t) field->setText(up);
        if (self) self->state().couponText = up;
    });
    auto *apply = new TrevkoButton(trevko::tr(QStringLiteral("apply")), [self, error] {
        if (!self) return;
        // An empty code is answered here with a message and does not reach applyCoupon(). The
        // message is hidden again at the next try with a code.
        if (self->state().couponText.isEmpty()) {
            error->setText(trevko::tr(QStringLiteral("empty_value")));
            error->show();
            return;
        }
        error->hide();
        self->state().applyCoupon();
    }, w);
    apply->setObjectName(QStringLiteral("couponApply"));
    auto *h = static_cast<QHBoxLayout *>(w->layout());
    auto *col = new QVBoxLayout;
    col->addWidget(field);
    col->addWidget(error);
    h->addLayout(col, 1);
    h->addWidget(apply);
    return w;
}

// Each figure has one function that serves both the first text and the later updates, so the two
// cannot differ in form.
QWidget *PlaceOrder::totalsRow()
{
    auto *w = row(partParent(), QStringLiteral("totalsRow"));
    auto *h = static_cast<QHBoxLayout *>(w->layout());
    auto items = [this] {
        return trevko::tr(QStringLiteral("total_items")) + QStringLiteral(":") + QString::number(m_state->itemCount);
    };
    auto qty = [this] { return trevko::tr(QStringLiteral("total_qty")) + QStringLiteral(":") + QString::number(m_state->totalQty); };
    h->addWidget(live(label(items(), w, QStringLiteral("totalItems")), items));
    h->addStretch(1);
    h->addWidget(live(label(qty(), w, QStringLiteral("totalQty")), qty));
    return w;
}

QWidget *PlaceOrder::retailDiscountRow()
{
    PlaceOrderState &s = *m_state;
    bool ok = false;
    const double d = s.itemDisc.toDouble(&ok);
    // Null for text that is no number and for amounts of zero or less. shape() makes the same
    // test, and a change to one must be made to the other, or the row will not appear or vanish in
    // time.
    if (!ok || d <= 0) return nullptr;
    auto *w = row(partParent(), QStringLiteral("discountRow"));
    auto *h = static_cast<QHBoxLayout *>(w->layout());
    auto *l = label(trevko::tr(QStringLiteral("txt_discount")), w, QStringLiteral("discountLabel"));
    auto amount = [this] { return QStringLiteral("- ") + amountText(m_state->itemDisc); };
    auto *a = live(label(amount(), w, QStringLiteral("discountAmount")), amount);
    l->setStyleSheet(QStringLiteral("color: #D0021B;"));
    a->setStyleSheet(QStringLiteral("color: #D0021B;"));
    h->addWidget(l);
    h->addStretch(1);
    h->addWidget(a);
    return w;
}

QWidget *PlaceOrder::grandTotalRow()
{
    auto *w = row(partParent(), QStringLiteral("grandTotalRow"));
    auto *h = static_cast<QHBoxLayout *>(w->layout());
    h->addWidget(label(trevko::tr(QStringLiteral("txt_grand_total")), w, {}, 16, true));
    h->addStretch(1);
    auto amount = [this] { return amountText(m_state->grandTotal); };
    h->addWidget(live(label(amount(), w, QStringLiteral("grandTotalAmount"), 16, true), amount));
    return w;
}

// Builds the bottom buttons for the current order type. Their presence depends on values held in
// the shape, so a first line in the cart, for example, leads to a rebuild that brings the discount
// button and the tap on the pay button.
QWidget *PlaceOrder::btnUI()
{
    PlaceOrderState &s = *m_state;
    const QString &type = s.PlaceOrderFields::orderType;
    auto *w = new QWidget(partParent());
    w->setObjectName(QStringLiteral("btnBlock"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(6, 4, 6, 6);
    QPointer<PlaceOrder> self(this);
    if (prov() && prov()->manualRemoveTax && type == QLatin1String("takeaway")) {
        auto *r = row(w, QStringLiteral("removeTaxRow"));
        r->layout()->addWidget(label(trevko::tr(QStringLiteral("remove_taxes")), r));
        static_cast<QHBoxLayout *>(r->layout())->addStretch(1);
        auto *sw = trevkoCustom::trevkoSwitch(s.removeTax, [self](bool) {
            if (self) self->state().toggleRemoveTax();
        });
        sw->setObjectName(QStringLiteral("removeTaxSwitch"));
        r->layout()->addWidget(sw);
        v->addWidget(r);
    }
    auto *buttons = new QHBoxLayout;
    v->addLayout(buttons);
    const bool hasLines = s.cartHasLines();
    if (s.isPortrait) {
        auto *back = new TrevkoButton(upper(QStringLiteral("btn_back")), [self] {
            if (self) self->state().backClick();
        }, w);
        back->setObjectName(QStringLiteral("btnBack"));
        buttons->addWidget(back);
    }
    if (s.quickMode && type != QLatin1String("dinein") && hasLines) {
        auto *content = new QWidget;
        auto *cv = new QVBoxLayout(content);
        cv->setContentsMargins(0, 0, 0, 0);
        auto *icon = new QLabel(content);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("percent"), 18, Qt::white));
        icon->setAlignment(Qt::AlignCenter);
        cv->addWidget(icon);
        auto *txt = label(QStringLiteral("Disc"), content, {}, 11);
        txt->setStyleSheet(QStringLiteral("color: white;"));
        txt->setAlignment(Qt::AlignCenter);
        cv->addWidget(txt);
        auto *disc = new TrevkoButton(QString(), [self] {
            if (self) self->state().billDiscountClick();
        }, TrevkoButton::Opts{.content = content}, w);
        disc->setObjectName(QStringLiteral("btnDisc"));
        disc->setFixedWidth(60);
        buttons->addWidget(disc);
    }
    if (type != QLatin1String("dinein")) {
        const bool estimate = prov() && prov()->estimateOrder;
        // Left empty, the button keeps its own colour. An estimate takes precedence over the
        // colour of the open sale, whose number is clamped to 1 to 3 before the lookup: a
        // currentSale of 0 reads element 0 instead of falling outside the array.
        std::optional<QColor> colour;
        if (estimate)
            colour = QColor(QStringLiteral("#E58702"));
        else if (s.multipleOrder && type == QLatin1String("takeaway"))
            colour = QColor(s.saleColors[size_t(std::clamp(s.currentSale, 1, 3) - 1)]);
        auto *content = new QWidget;
        const QString word = estimate ? QStringLiteral("ESTIMATE") : QStringLiteral("PAY");
        // Must stay the same sum as in shape(), otherwise the button could need the other form
        // without a rebuild being started.
        const bool oneRow = !s.isPortrait && width() * 35 / 100 >= 280;
        auto *img = new QLabel(content);
        img->setPixmap(trevko::iconPixmap(QStringLiteral("shopping_cart"), 22, Qt::white));
        auto *wordL = label(word, content, QStringLiteral("checkoutWord"), 16, true);
        wordL->setStyleSheet(QStringLiteral("color: white;"));
        if (oneRow) {
            auto *h = new QHBoxLayout(content);
            h->setContentsMargins(8, 0, 8, 0);
            h->addWidget(img);
            h->addWidget(wordL);
            h->addStretch(1);
            auto *tot = new QVBoxLayout;
            auto *gl = label(trevko::tr(QStringLiteral("txt_grand_total")), content, {}, 11);
            gl->setStyleSheet(QStringLiteral("color: white;"));
            auto amount = [this] { return amountText(m_state->grandTotal); };
            auto *al = live(label(amount(), content, QStringLiteral("checkoutAmount"), 16, true), amount);
            al->setStyleSheet(QStringLiteral("color: white;"));
            tot->addWidget(gl, 0, Qt::AlignRight);
            tot->addWidget(al, 0, Qt::AlignRight);
            h->addLayout(tot);
        } else {
            auto *cv = new QVBoxLayout(content);
            cv->setContentsMargins(4, 2, 4, 2);
            auto *top = new QHBoxLayout;
            top->addStretch(1);
            top->addWidget(img);
            top->addWidget(wordL);
            top->addStretch(1);
            cv->addLayout(top);
            auto amount = [this] {
                return trevko::tr(QStringLiteral("txt_grand_total")) + QStringLiteral(" ") + amountText(m_state->grandTotal);
            };
            auto *al = live(label(amount(), content, QStringLiteral("checkoutAmount"), 13), amount);
            al->setStyleSheet(QStringLiteral("color: white;"));
            al->setAlignment(Qt::AlignCenter);
            cv->addWidget(al);
        }
        // Stays empty when there is neither a cart line nor an extra line, so the button is given
        // no action. A coupon's extra line alone is enough to check out.
        TapFn tap;
        if (hasLines || s.extraLine) tap = [self] {
            if (self) self->checkoutTap();
        };
        auto *pay = new TrevkoButton(QString(), tap, TrevkoButton::Opts{.color = colour, .content = content}, w);
        pay->setObjectName(QStringLiteral("btnCheckout"));
        pay->setMinimumHeight(54);
        buttons->addWidget(pay, 1);
    }
    return w;
}

// The bar under the portrait menu: the number of lines, the confirm word and the grand total. The
// count and the total are live labels, while the background depends on whether there are lines and
// changes with a rebuild.
QWidget *PlaceOrder::confirmBar()
{
    PlaceOrderState &s = *m_state;
    const bool hasLines = s.cartHasLines();
    auto *bar = new QPushButton(partParent());
    bar->setObjectName(QStringLiteral("confirmBar"));
    bar->setMinimumHeight(50);
    bar->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; }")
                           .arg(hasLines ? QStringLiteral("#063970") : QStringLiteral("#707070")));
    auto *h = new QHBoxLayout(bar);
    auto count = [this] { return QString::number(m_state->lineCount); };
    auto *badge = live(label(count(), bar, QStringLiteral("lineBadge"), 13, true), count);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(26, 26);
    badge->setStyleSheet(QStringLiteral("background: #D0021B; color: white; border-radius: 13px;"));
    h->addWidget(badge);
    h->addStretch(1);
    auto *c = label(upper(QStringLiteral("btn_confirm")), bar, {}, 15, true);
    c->setStyleSheet(QStringLiteral("color: white;"));
    h->addWidget(c);
    h->addStretch(1);
    auto total = [this] { return trevko::tr(QStringLiteral("txt_grand_total")) + QStringLiteral(": ") + amountText(m_state->grandTotal); };
    auto *t = live(label(total(), bar, QStringLiteral("confirmTotal"), 13), total);
    t->setStyleSheet(QStringLiteral("color: white;"));
    // Keeps a long total from pushing the confirm word aside: a third of the width, at least 60.
    // shape() records the same value.
    t->setMaximumWidth(std::max(60, width() / 3));
    h->addWidget(t);
    QPointer<PlaceOrder> self(this);
    connect(bar, &QPushButton::clicked, this, [self] {
        // The bar can be clicked even when grey, so the cart is tested at the time of the tap;
        // with no lines the menu page stays.
        if (!self || !self->state().cartHasLines()) return;
        self->state().menuShown = false;
        self->redrawNow();
    });
    return bar;
}
