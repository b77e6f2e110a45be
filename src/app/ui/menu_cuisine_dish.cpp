/*
 * Shows the dishes of one category as a scrolling grid or list, reads them page by page, and
 * passes taps on to the cart. m_dishes carries the loading state: no value means a first page is
 * being read, an empty list means no data, and showState() picks the visible part from it.
 * fetchDishData() replaces the list and loadMore() extends it near the end of the scroll. The
 * layout follows the provider or the stored settings and is worked out again on show and resize. A
 * change of the live price tag, noticed on show or paint, queues a reload.
 */
#include "ui/menu_cuisine_dish.h"

#include "database/db_dishes.h"
#include "helper/app_const.h"
#include "helper/clock.h"
#include "database/key_const.h"
#include "helper/startup_mark.h"
#include "provider/place_order_provider.h"
#include "flows/billing_dialogs.h"
#include "provider/place_order_link.h"
#include "ui/common/trevko_theme.h"
#include "ui/item_grid_model.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QPointer<MenuCuisineDish> g_keyed;

QString setting(const char *key, const QWidget *ctx = nullptr)
{
    return KeyConst::retriveString(QString::fromLatin1(key), {}, ctx);
}

} // namespace

// m_dishes starts as an empty list and not as no value, so the no-data part is up until start()
// begins the first load. The coroutine is started last, when the widgets it uses exist, and its
// guard lets the grid be destroyed during the delay.
MenuCuisineDish::MenuCuisineDish(QString catId, bool keyed, QWidget *parent)
    : QWidget(parent), m_catId(std::move(catId)), m_keyed(keyed), m_dishes(std::vector<DishPojo>{}),
      m_punchHelper(std::make_unique<ItemPunchHelper>())
{
    setObjectName(QStringLiteral("MenuCuisineDish"));
    // The keyed grid created last is the one that globalKey() and refresh() reach.
    if (m_keyed) g_keyed = this;
    setAutoFillBackground(true);

    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingText = new QLabel(trevko::tr(QStringLiteral("progress_dialog_txt")) + QLatin1Char('\n') +
                                   trevko::tr(QStringLiteral("progress_dialog_txt1")),
                               this);
    m_loadingText->setObjectName(QStringLiteral("gridLoading"));
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_emptyText = new QLabel(trevko::tr(QStringLiteral("txt_no_data")), this);
    m_emptyText->setObjectName(QStringLiteral("gridNoData"));
    m_emptyText->setAlignment(Qt::AlignCenter);

    m_model = new DishListModel(this);
    m_view = new QListView(this);
    m_view->setObjectName(QStringLiteral("dishGrid"));
    m_view->setModel(m_model);
    m_view->setUniformItemSizes(true);
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setMouseTracking(false);
    m_view->setResizeMode(QListView::Adjust);
    m_view->setMovement(QListView::Static);
    // Batched mode lays out 200 items at a time and returns to the event loop in between, so a
    // long category doesn't block the screen.
    m_view->setLayoutMode(QListView::Batched);
    m_view->setBatchSize(200);
    m_view->viewport()->installEventFilter(this);
    // The label is watched too, because a first page without dishes paints only the label and
    // never the view.
    m_emptyText->installEventFilter(this);
    m_delegate = new MenuDishDelegate(QStringLiteral("grid"), this);
    m_view->setItemDelegate(m_delegate);

    m_stack->addWidget(m_loadingText);
    m_stack->addWidget(m_emptyText);
    m_stack->addWidget(m_view);

    QPointer<MenuCuisineDish> self(this);
    connect(m_view, &QListView::clicked, this, [self](const QModelIndex &i) {
        if (self) self->tapTile(i.row());
    });
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [self](int) {
        if (self) self->loadMore();
    });
    new TileLongPress(m_view, [self](int row) {
        if (self) self->longPressTile(row);
    });

    applyLayout();
    showState();
    start();
}

MenuCuisineDish::~MenuCuisineDish()
{
    // A newer keyed grid may have taken the place already, and then it must stay.
    if (g_keyed == this) g_keyed = nullptr;
}

MenuCuisineDish *MenuCuisineDish::globalKey() { return g_keyed.data(); }

QCoro::Task<void> MenuCuisineDish::refresh()
{
    QPointer<MenuCuisineDish> grid = g_keyed;
    if (!grid) co_return;
    co_await grid->refreshDishList();
}

QCoro::Task<void> MenuCuisineDish::start()
{
    QPointer<MenuCuisineDish> self(this);
    {
        // The mark covers the delay alone: the block ends it before the first page is read.
        const startupMark::Wait wait("grid_first_page", 20);
        co_await Clock::current().delay(20ms);
    }
    if (!self) co_return;
    co_await self->fetchDishData();
}

// Gives the platform value for the dish query from the billing screen's order type. With no
// billing screen, or a type not listed here, there is no value.
std::optional<QString> MenuCuisineDish::currentPlatform()
{
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    if (!link) return std::nullopt;
    const QString &t = link->orderType;
    if (t == QLatin1String("takeaway")) return QStringLiteral("2");
    if (t == QLatin1String("delivery")) return QStringLiteral("3");
    if (t == QLatin1String("dinein")) return QStringLiteral("4");
    return std::nullopt;
}

std::optional<QString> MenuCuisineDish::livePriceTag()
{
    PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey();
    if (!link) return std::nullopt;
    return link->activePriceTag;
}

std::vector<DishPojo> MenuCuisineDish::request(int page)
{
    // Counted even when the read fails. eventFilter() uses the count to tell the initial empty
    // list from a first page that really came back empty.
    ++m_requests;
    try {
        return DBDishes::getDishes(this, m_catId, m_pageSize, page, currentPlatform());
    } catch (const std::exception &e) {
        // A broken row shows as an empty page, as a load that found nothing.
        qWarning().noquote() << "MenuCuisineDish: item load failed:" << e.what();
        return {};
    }
}

QCoro::Task<void> MenuCuisineDish::refreshDishList()
{
    // Paging starts over: without this reset a reload after scrolling would fetch a later page as
    // the first one, and an exhausted list would never page again.
    m_page = 1;
    m_hasMore = true;
    m_loadingMore = false;
    co_await fetchDishData();
}

QCoro::Task<void> MenuCuisineDish::fetchDishData()
{
    // Having no value marks the load as running, which also makes loadMore() return when the
    // scroll bar moves below.
    m_dishes.reset();
    m_model->clear();
    // Pictures downloaded since the last load show from now on.
    menudish::clearImageCache();
    // A reload starts at the top (and the shrinking list must not look like a scroll to its end).
    m_view->verticalScrollBar()->setValue(0);
    showState();
    std::vector<DishPojo> items = request(m_page);
    m_dishes = items;
    m_model->setDishes(std::move(items), this);
    startupMark::step("grid first page read");
    // Remembers the tag that was live for this load; checkPriceTag() compares against it later.
    m_lastPriceTag = livePriceTag();
    showState();
    co_return;
}

QCoro::Task<void> MenuCuisineDish::loadMore()
{
    if (!m_hasMore || m_loadingMore) co_return;
    QScrollBar *bar = m_view->verticalScrollBar();
    // The view scrolls by pixel, so this is a distance of 300 pixels from the end. With a maximum
    // of 2000, a value of 1700 does nothing and 1701 loads the next page.
    if (bar->maximum() - bar->value() >= 300) co_return;
    // This category id shows its first page only.
    if (m_catId == QLatin1String("-2")) co_return;
    if (!m_dishes) co_return; // a first page is loading: it decides what shows
    m_loadingMore = true;
    ++m_page;
    std::vector<DishPojo> items = request(m_page);
    if (m_dishes) {
        if (!items.empty()) {
            m_dishes->insert(m_dishes->end(), items.begin(), items.end());
            m_model->appendDishes(std::move(items), this);
        } else {
            // An empty page ends the paging until refreshDishList() starts over; a failed read
            // also arrives here as an empty page.
            m_hasMore = false;
        }
    }
    m_loadingMore = false;
    showState();
    co_return;
}

int MenuCuisineDish::count() const { return m_dishes ? int(m_dishes->size()) : 0; }

// The pointer leads into the model's own tile and is null for a row without one. A reload replaces
// the tiles, so a caller that waits must copy the dish first.
const DishPojo *MenuCuisineDish::dishAt(int row) const
{
    const DishTile *t = m_model->tile(row);
    return t ? &t->dish : nullptr;
}

QString MenuCuisineDish::shownPart() const
{
    QWidget *w = m_stack->currentWidget();
    if (w == m_loadingText) return QStringLiteral("loading");
    if (w == m_emptyText) return QStringLiteral("empty");
    return QStringLiteral("grid");
}

// Works out columns and cell size from the list type, the window's shape and the viewport's width,
// and hands them to the delegate and the view. The provider's values come first, with the stored
// settings as the fallback.
void MenuCuisineDish::applyLayout()
{
    PlaceOrderProvider *prov = PlaceOrderProvider::current();
    m_listType = prov ? prov->listType : setting("listType");
    // The default applies only without a provider; an empty type from a provider matches none of
    // the layouts below.
    if (m_listType.isEmpty() && !prov) m_listType = QStringLiteral("grid");
    m_columnListType = prov ? prov->columnListType : setting("columnlistType").toInt();
    const bool dark = trevko::theme().dark;
    m_delegate->setDark(dark);
    m_delegate->setLayout(m_listType);
    m_delegate->setMlAvatar(prov ? prov->mlAvatar : KeyConst::retriveVal(QStringLiteral("ml_avatar")));
    m_delegate->setDividers(false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, dark ? trevko::theme().pageBg : QColor(Qt::white));
    setPalette(pal);
    m_view->setPalette(pal);

    const int width = std::max(1, m_view->viewport()->width());
    const QSize win = window()->size();
    // A square window counts as portrait.
    const bool portrait = win.width() <= win.height();
    int cols = 1;
    int height = 72;
    double ratio = 0; // width / height; 0: fixed height
    if (m_listType == QLatin1String("modernList")) {
        if (m_columnListType == 2) {
            cols = 2;
            height = 66;
        } else {
            height = 64;
            m_delegate->setDividers(true);
        }
    } else if (m_listType == QLatin1String("list")) {
        if (m_columnListType <= 1) {
            height = 72;
        } else {
            cols = m_columnListType;
            // Two columns give flat cells and more columns taller ones: a width of 300 makes a
            // height of 100 at 3.0, and a width of 200 makes 133 at 1.5.
            ratio = cols == 2 ? 3.0 : 1.5;
        }
    } else if (m_listType.startsWith(QLatin1String("grid")) || m_listType == QLatin1String("modernGrid") ||
               m_listType == QLatin1String("modernGridImg")) {
        int rows = 0;
        // Despite its name the number is used as tiles across. The billing screen's value comes
        // first, then the stored setting, then 3 in portrait or 5 in landscape.
        if (PlaceOrderLink *link = PlaceOrderLink::placeOrderGlobalKey()) rows = link->menuItemRow;
        if (rows <= 0) rows = setting("menu_item_row", this).toInt();
        if (rows <= 0) rows = portrait ? 3 : 5;
        cols = rows;
        ratio = portrait ? 0.75 : 0.875;
    } else {
        cols = 0; // no such layout
    }
    m_columns = cols;
    // The view keeps its old geometry here, and showState() shows the no-data text for as long as
    // m_columns is 0.
    if (cols <= 0) return;
    // QListView wraps a row that fills the width exactly.
    const int cellW = std::max(1, (width - 1) / cols);
    const int cellH = ratio > 0 ? std::max(1, int(cellW / ratio)) : height;
    const QSize cell(cellW, cellH);
    m_delegate->setCellSize(cell);
    m_view->setFlow(cols > 1 ? QListView::LeftToRight : QListView::TopToBottom);
    m_view->setWrapping(cols > 1);
    // An empty size turns the fixed grid off, so a single column takes its row size from the
    // delegate.
    m_view->setGridSize(cols > 1 ? cell : QSize());
    m_view->doItemsLayout();
}

void MenuCuisineDish::showState()
{
    if (!m_dishes) m_stack->setCurrentWidget(m_loadingText);
    else if (m_dishes->empty() || m_columns <= 0) m_stack->setCurrentWidget(m_emptyText);
    else m_stack->setCurrentWidget(m_view);
}

void MenuCuisineDish::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    applyLayout();
}

void MenuCuisineDish::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    applyLayout();
    checkPriceTag();
}

// Queues one reload when the live price tag differs from the one last loaded. It does nothing
// while either tag is unknown, which includes the time before the first load. The reload waits for
// the event loop because this is also called from the paint event, where the model must not be
// changed, and m_refreshQueued keeps further paints from queueing another.
void MenuCuisineDish::checkPriceTag()
{
    const std::optional<QString> live = livePriceTag();
    if (!m_lastPriceTag || !live || *m_lastPriceTag == *live || m_refreshQueued) return;
    m_lastPriceTag = live;
    m_refreshQueued = true;
    QPointer<MenuCuisineDish> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        self->m_refreshQueued = false;
        self->refreshDishList();
    });
}

bool MenuCuisineDish::eventFilter(QObject *watched, QEvent *e)
{
    // The start-up figure: the first frame of a billing screen whose grid
    // shows its loaded first page (tiles, or the no-data text), logged once
    // the frame is out.
    if (e->type() == QEvent::Paint && !startupMark::logged() && m_requests > 0 && m_dishes &&
        (watched == m_emptyText || (watched == m_view->viewport() && m_model->rowCount() > 0))) {
        // Only a grid placed inside a billing screen counts, so the parents are searched for one
        // by class name.
        for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
            if (w->inherits("PlaceOrder")) {
                QTimer::singleShot(0, [] { startupMark::billingDrawn(); });
                break;
            }
        }
    }
    if (watched == m_view->viewport()) {
        switch (e->type()) {
        case QEvent::Paint: checkPriceTag(); break;
        // The filter sees the event before the viewport does, so the layout waits until the view
        // has handled its new size. Naming this as the context drops the call if the grid is
        // destroyed first.
        case QEvent::Resize: QTimer::singleShot(0, this, [this] { applyLayout(); }); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, e);
}

QCoro::Task<void> MenuCuisineDish::tapTile(int row)
{
    const DishPojo *d = dishAt(row);
    if (!d) co_return;
    // Copied because adding the dish may wait, and a reload meanwhile would replace the tile that
    // d points into.
    DishPojo item = *d;
    co_await m_punchHelper->dishClick(item, this);
}

QCoro::Task<void> MenuCuisineDish::longPressTile(int row)
{
    const DishPojo *d = dishAt(row);
    if (!d) co_return;
    DishPojo item = *d;
    const bool tracked = item.compositeItemTrackStock.value_or(QString()) == QLatin1String("true");
    if (!tracked) {
        // An item without stock tracking opens the dialog only while the cart is empty and at
        // least one of the two cashier settings is enabled. A tracked item skips both conditions.
        const bool cashierMay = setting("cashier_price_update_status") == QLatin1String("enable") ||
                                setting("cashier_stock_add_status") == QLatin1String("enable");
        if (!AppConst::dishorederlist.empty() || !cashierMay) co_return;
    }
    QPointer<MenuCuisineDish> self(this);
    QVariantMap args;
    args.insert(QStringLiteral("item"), QVariant::fromValue(item));
    const DialogResult r = co_await billingdlg::open(this, QStringLiteral("ShowStockDialog"), args);
    if (!self) co_return;
    // Only the answer "updated" reloads the grid; closing the dialog any other way leaves the list
    // and its scroll position alone.
    if (r && r->toString() == QLatin1String("updated")) co_await self->refreshDishList();
}
