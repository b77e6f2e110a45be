/*
 * Shows online platforms, items and variations on three tabs and switches their availability. Each
 * tab has its own fetch coroutine, reply and load counter; redrawTab turns the reply into a
 * progress sign, an error or the filled rows. Item changes go through updateStatus and reload the
 * list, while variation and platform changes patch the loaded JSON and redraw. Whether
 * m_aggregator is set decides which of two APIs is called, and fetchItem reads that setting, so it
 * has to run before the platform load. After each wait the coroutines check that the screen still
 * exists.
 */
#include "screens/itemmaster/online_item_screen.h"

#include "apis/api_service.h"
#include "apis/online_menu_api.h"
#include "database/key_const.h"
#include "rules/item_master_lists.h"
#include "rules/item_master_rules.h"
#include "screens/itemmaster/master_widgets.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_check_box.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/cuisine_dialog.h"
#include "ui/orderactions/delivery_time_dialog.h"
#include "ui/common/tap_frame.h"
#include "apis/api_response.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// Registers the screen while static objects are initialised; the route target is ignored, as the
// screen takes no arguments.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("OnlineItemScreen"),
                                   [](const RouteTarget &) { return std::make_unique<OnlineItemScreen>(); });
    return true;
}();

// These values index the parallel arrays of pages, buttons, status areas, scroll areas and rows.
// The tab table in the constructor and the key list in redraw must keep the same order.
enum { kPlatform = 0, kItem = 1, kVariation = 2 };

// Turns a missing text into an empty one, for labels and comparisons that need a plain QString.
QString val(const OptText &t) { return t.value_or(QString()); }

QLabel *stockPill(bool inStock, QWidget *parent)
{
    // The pill gets its object name here, and TapLabel later moves that name to itself.
    QLabel *p = masterUi::pill(inStock ? QStringLiteral("In Stock") : QStringLiteral("Out of Stock"),
                               inStock ? trevko::baseColor() : trevko::redColor(), parent);
    p->setObjectName(QStringLiteral("stockPill"));
    p->setCursor(Qt::PointingHandCursor);
    return p;
}

// A label that reports taps.
class TapLabel : public TapFrame {
public:
    TapLabel(QLabel *label, std::function<void()> onTap, QWidget *parent) : TapFrame(std::move(onTap), parent)
    {
        auto *h = new QHBoxLayout(this);
        h->setContentsMargins(0, 0, 0, 0);
        // The frame takes over the label and its object name. The name is copied before it is
        // cleared on the label, so a lookup by name finds the widget that handles the tap and not
        // the label inside it.
        label->setParent(this);
        h->addWidget(label);
        setObjectName(label->objectName());
        label->setObjectName(QString());
        // A fixed size keeps the tappable area as small as the label, so that taps beside it still
        // reach the row.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
};

// Asks for confirmation and gives true just for the text "yes"; a dismissed dialog or another
// result counts as no. The message is taken by value, so it lives in the coroutine while the
// dialog is open.
QCoro::Task<bool> ask(QWidget *ctx, QString message)
{
    const DialogResult r =
        co_await trevkoAlert::openAlertDialog(ctx, new ConfirmationAlert(tx("txt_are_sure"), message), true);
    co_return r && r->typeId() == QMetaType::QString && r->toString() == QLatin1String("yes");
}

} // namespace

OnlineItemScreen::OnlineItemScreen(QWidget *parent)
    : QWidget(parent), m_itemSearch(new TextController(QString(), this)), m_varSearch(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("OnlineItemScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OnlineItemScreen { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(masterUi::appBar(this, QStringLiteral("VelnaPOS Retail"), {}, tx("online_order")));

    auto *tabs = new QWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    auto *th = new QHBoxLayout(tabs);
    th->setContentsMargins(10, 10, 10, 0);
    th->setSpacing(8);
    struct Tab {
        const char *name, *label, *icon, *key;
    };
    // In the order of the enum. The last column is the key that setTab stores and redraw compares
    // with m_tab, so a key changed here must be changed there too.
    const Tab defs[3] = {{"platformTab", "platform", "store", "platform"},
                         {"itemTab", "item", "fastfood", "item"},
                         {"variationTab", "txt_variations", "tune", "variation"}};
    for (int i = 0; i < 3; ++i) {
        const QString key = QString::fromLatin1(defs[i].key);
        auto *b = new QPushButton(tx(defs[i].label).toUpper(), tabs);
        b->setObjectName(QString::fromLatin1(defs[i].name));
        b->setIcon(trevko::icon(QString::fromLatin1(defs[i].icon), 18, trevko::baseColor()));
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        connect(b, &QPushButton::clicked, this, [this, key] { setTab(key); });
        th->addWidget(b, 1);
        m_tabButtons[i] = b;
    }
    root->addWidget(tabs);

    // All three pages are built at once and stay alive; redraw shows one of them. Each card holds
    // a status area and a ready area, and redrawTab makes one of the two visible.
    for (int i = 0; i < 3; ++i) {
        auto *holder = new QWidget(this);
        auto *hl = new QVBoxLayout(holder);
        hl->setContentsMargins(10, 10, 10, 10);
        auto *card = new QFrame(holder);
        card->setObjectName(QStringLiteral("card%1").arg(i));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                .arg(card->objectName(), trevko::css(trevko::theme().surface),
                                     trevko::css(trevko::withOpacity(trevko::theme().divider, 0.5))));
        auto *col = new QVBoxLayout(card);
        col->setContentsMargins(10, 10, 10, 10);
        col->setSpacing(8);
        m_status[i] = new QWidget(card);
        m_status[i]->setObjectName(QStringLiteral("status"));
        // The layout belongs to the status widget. redrawTab fetches it with layout(), so it has
        // to exist before the first redraw.
        new QVBoxLayout(m_status[i]);
        col->addWidget(m_status[i], 1);
        m_ready[i] = new QWidget(card);
        m_ready[i]->setObjectName(QStringLiteral("ready"));
        auto *rc = new QVBoxLayout(m_ready[i]);
        rc->setContentsMargins(0, 0, 0, 0);
        rc->setSpacing(8);
        if (i == kItem) {
            auto *searchRow = new QHBoxLayout;
            auto *search = new TrevkoSearch(m_itemSearch, SearchOpts{}, m_ready[i]);
            search->setObjectName(QStringLiteral("itemSearch"));
            searchRow->addWidget(search, 1);
            // The chip inverts the current flag, and setOutOfStockOnly then updates the chip
            // itself, so flag and chip change together.
            m_outChip = new ItemMasterChip(tx("out_of_stock"), false, [this] { setOutOfStockOnly(!m_outOfStockOnly); },
                                           m_ready[i]);
            m_outChip->setObjectName(QStringLiteral("outOfStockFilter"));
            searchRow->addWidget(m_outChip);
            rc->addLayout(searchRow);
        } else if (i == kVariation) {
            auto *search = new TrevkoSearch(m_varSearch, SearchOpts{}, m_ready[i]);
            search->setObjectName(QStringLiteral("variationSearch"));
            rc->addWidget(search);
        }
        m_scroll[i] = new QScrollArea(m_ready[i]);
        m_scroll[i]->setObjectName(QStringLiteral("listScroll"));
        m_scroll[i]->setFrameShape(QFrame::NoFrame);
        m_scroll[i]->setWidgetResizable(true);
        m_scroll[i]->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        // Created without a parent because setWidget hands it to the scroll area. The rows sit in
        // a widget of their own above a stretch, which keeps a short list at the top and lets the
        // fill methods clear the rows without touching the stretch.
        auto *inner = new QWidget;
        auto *il = new QVBoxLayout(inner);
        il->setContentsMargins(0, 0, 0, 0);
        m_rows[i] = new QWidget(inner);
        m_rows[i]->setObjectName(QStringLiteral("rows"));
        auto *rows = new QVBoxLayout(m_rows[i]);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        il->addWidget(m_rows[i]);
        il->addStretch(1);
        m_scroll[i]->setWidget(inner);
        rc->addWidget(m_scroll[i], 1);
        if (i == kItem) {
            auto *bottom = new QHBoxLayout;
            bottom->setSpacing(8);
            // The button callbacks hold a guarded pointer and do nothing once the screen is gone.
            QPointer<OnlineItemScreen> self(this);
            bottom->addWidget(masterUi::filledButton(QStringLiteral("markAvailable"), tx("mark_as_avaliable"),
                                                     QString(), [self] { if (self) self->markAvailable(); },
                                                     m_ready[i]),
                              1);
            auto *jump = masterUi::filledButton(QStringLiteral("categoryJump"), QString(), QStringLiteral("list"),
                                                [self] { if (self) self->jumpToCategory(); }, m_ready[i]);
            jump->setFixedSize(42, 42);
            // A radius of 21 is half of the 42 pixel side, which makes the button round. The
            // replacement relies on the button's style containing exactly "border-radius: 8px"; if
            // that text differs, the shape stays as it is.
            jump->setStyleSheet(jump->styleSheet().replace(QStringLiteral("border-radius: 8px"),
                                                           QStringLiteral("border-radius: 21px")));
            bottom->addWidget(jump);
            bottom->addWidget(masterUi::filledButton(QStringLiteral("markOutOfStock"), tx("mark_as_out_of_stock"),
                                                     QString(), [self] { if (self) self->markOutOfStock(); },
                                                     m_ready[i], trevko::redColor()),
                              1);
            rc->addLayout(bottom);
        }
        col->addWidget(m_ready[i], 1);
        hl->addWidget(card);
        m_pages[i] = holder;
        root->addWidget(holder, 1);
    }
    // Connected once all widgets exist, since both handlers rebuild rows straight away. Clearing
    // the search text from code takes this path too.
    connect(m_itemSearch, &TextController::textChanged, this, [this] { filterItems(); });
    connect(m_varSearch, &TextController::textChanged, this, [this] { fillVariations(); });
    redraw();
    // Queued, so loading begins from the event loop after construction has finished. If the screen
    // is destroyed before that, Qt drops the call.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

OnlineItemScreen::~OnlineItemScreen() = default;

// Loads the tabs one after another. The items come first because fetchItem reads m_aggregator,
// which fetchPlatform needs to choose its API. Each further step runs just while its reply is
// still unset, and a reply found already set ends the chain. The last step asks for the items
// again if the first load left no reply, as when the answer was neither an object nor an array.
QCoro::Task<void> OnlineItemScreen::start()
{
    QPointer<OnlineItemScreen> self(this);
    co_await fetchItem();
    if (!self || m_platformReply) co_return;
    co_await fetchPlatform();
    if (!self || m_varReply) co_return;
    co_await fetchVar();
    if (!self || m_itemReply) co_return;
    co_await fetchItem();
}

// --- loads ---------------------------------------------------------------------------

QCoro::Task<void> OnlineItemScreen::fetchItem()
{
    QPointer<OnlineItemScreen> self(this);
    // Read again at each item load, so a changed setting takes effect with the next reload. What
    // counts later is whether a value is present, not what it says.
    m_aggregator = KeyConst::retriveVal(QStringLiteral("wera_food_order"));
    m_expectedTime = KeyConst::retriveVal(QStringLiteral("out_of_stock_time"));
    // An unset reply means loading, so this redraw puts the progress sign in place of the old
    // list.
    m_itemReply.reset();
    redrawTab(kItem);
    // Taken before the wait, so that it marks this load's place among the others. If a second load
    // starts while this one waits, this ticket is no longer the latest and its reply is dropped,
    // whichever arrives first.
    const int ticket = m_itemLoads.begin();
    const Json reply = co_await dataAPI::getItems();
    // A load asked before a newer one (a reload after a change) is stale.
    if (!self || !m_itemLoads.isLatest(ticket)) co_return;
    // Ticks do not survive a reload. They are cleared before the rows are drawn, so the new boxes
    // start unticked and a later change cannot send ids chosen from the old list.
    m_selected.clear();
    // An object is kept as it is, because redrawTab reads its code. An array is the list itself;
    // the reply then becomes an empty object, which merely marks the tab as loaded.
    if (reply.is_object()) {
        m_itemReply = reply;
    } else if (reply.is_array()) {
        m_itemReply = Json::object();
        m_all.clear();
        // Clearing the text can run filterItems through textChanged while m_all is still empty.
        // The call after the loop then draws the new list, whether or not the signal came.
        m_itemSearch->clear();
        for (const Json &e : reply) {
            // Each category is parsed on its own, so a malformed one is logged and left out while
            // the rest are still shown.
            try {
                m_all.push_back(OnlineItemsPojo::fromJson(rec::requireObject(e, "category")));
            } catch (const std::exception &err) {
                qWarning().noquote() << "online items: category skipped:" << err.what();
            }
        }
        filterItems();
    }
    redrawTab(kItem);
    // Sent for failed loads as well, but not for one that a newer load has replaced.
    emit itemsLoaded();
}

QCoro::Task<void> OnlineItemScreen::fetchPlatform()
{
    QPointer<OnlineItemScreen> self(this);
    m_platformReply.reset();
    redrawTab(kPlatform);
    const int ticket = m_platformLoads.begin();
    Json reply;
    // Both sources fill the same variable, so the stale check and takeListReply below serve either
    // one.
    if (m_aggregator) reply = co_await weraFoodAPI::wf_getPlatforms();
    else reply = co_await dataAPI::getPlatforms();
    if (!self || !m_platformLoads.isLatest(ticket)) co_return;
    masterUi::takeListReply(reply, m_platformReply, m_platforms);
    redrawTab(kPlatform);
    emit platformsLoaded();
}

QCoro::Task<void> OnlineItemScreen::fetchVar()
{
    QPointer<OnlineItemScreen> self(this);
    m_varReply.reset();
    redrawTab(kVariation);
    const int ticket = m_varLoads.begin();
    // The variation list comes from dataAPI whether or not m_aggregator is set; the setting
    // matters just when a variation is changed, in toggleVariationStock.
    const Json reply = co_await dataAPI::onlineVariation();
    if (!self || !m_varLoads.isLatest(ticket)) co_return;
    masterUi::takeListReply(reply, m_varReply, m_vars);
    redrawTab(kVariation);
    emit variationsLoaded();
}

// --- the item tab ----------------------------------------------------------------------

void OnlineItemScreen::filterItems()
{
    // m_shown is always derived afresh from m_all, so loosening a filter brings entries back
    // without a new load. The selection is not touched: an id ticked earlier stays selected while
    // a search hides its row.
    m_shown = itemmaster::filterOnlineItems(m_all, m_itemSearch->text(), m_outOfStockOnly);
    fillItems();
}

void OnlineItemScreen::setOutOfStockOnly(bool on)
{
    // The flag is set before filtering, because filterItems reads it.
    m_outOfStockOnly = on;
    m_outChip->setSelectedChip(on);
    filterItems();
}

void OnlineItemScreen::tapItem(const QString &id)
{
    // Selection is kept by id and not by row, so it holds when filtering moves the rows. The
    // redraw also refreshes the category box, whose tick depends on its items.
    itemmaster::toggleId(m_selected, id);
    fillItems();
}

void OnlineItemScreen::tapCategory(int shownIndex)
{
    // The index counts the categories in m_shown, not those in m_all. It is checked because the
    // list can have become shorter since the row was drawn.
    if (shownIndex < 0 || shownIndex >= int(m_shown.size())) return;
    itemmaster::toggleCategory(m_selected, m_shown[size_t(shownIndex)]);
    fillItems();
}

QCoro::Task<std::optional<QString>> OnlineItemScreen::expectedTime()
{
    // The callers take an empty result as a cancelled dialog and send nothing.
    const std::optional<QString> title = tx("item_in_stock_expected_time");
    co_return co_await DeliveryTimeDialog::open(this, std::nullopt, title);
}

QCoro::Task<void> OnlineItemScreen::markAvailable()
{
    QPointer<OnlineItemScreen> self(this);
    // Nothing ticked means nothing to send, so the user gets a hint in place of the question.
    if (m_selected.isEmpty()) {
        ApiResponse().showMsg(this, tx("select_items"));
        co_return;
    }
    const bool yes = co_await ask(this, QStringLiteral("Items in stock"));
    if (!self || !yes) co_return;
    // The ids travel as one text separated by commas: with 12 and 15 ticked, "12,15" is sent.
    co_await updateStatus(QStringLiteral("in_stock"), m_selected.join(QLatin1Char(',')));
}

QCoro::Task<void> OnlineItemScreen::markOutOfStock()
{
    QPointer<OnlineItemScreen> self(this);
    if (m_selected.isEmpty()) {
        ApiResponse().showMsg(this, tx("select_items"));
        co_return;
    }
    // With this setting present, the time dialog takes the place of the yes/no question, and
    // closing it without a time cancels the change. Without the setting, the question is asked and
    // no time is sent.
    if (m_expectedTime) {
        const std::optional<QString> time = co_await expectedTime();
        if (!self || !time) co_return;
        co_await updateStatus(QStringLiteral("out_of_stock"), m_selected.join(QLatin1Char(',')), time);
        co_return;
    }
    const bool yes = co_await ask(this, QStringLiteral("Items out of stock"));
    if (!self || !yes) co_return;
    co_await updateStatus(QStringLiteral("out_of_stock"), m_selected.join(QLatin1Char(',')));
}

// Changes one item from its pill, regardless of the ticks. The item is taken by value, because a
// reload can replace the lists while a dialog is open.
QCoro::Task<void> OnlineItemScreen::toggleSingleItemStock(CategoryItem item)
{
    QPointer<OnlineItemScreen> self(this);
    // Without an id there is nothing the server could change.
    if (!item.itemId) co_return;
    const bool wasIn = val(item.onlineStockStatus) == QLatin1String("in_stock");
    const QString status = itemmaster::toggledStock(val(item.onlineStockStatus));
    if (status == QLatin1String("out_of_stock") && m_expectedTime) {
        const std::optional<QString> time = co_await expectedTime();
        if (!self || !time) co_return;
        co_await updateStatus(status, *item.itemId, time);
        co_return;
    }
    // The question names the state after the change: an item now in stock is asked about as "Items
    // out of stock".
    const QString question = wasIn ? QStringLiteral("Items out of stock") : QStringLiteral("Items in stock");
    const bool yes = co_await ask(this, question);
    if (!self || !yes) co_return;
    co_await updateStatus(status, *item.itemId);
}

// The shared last step of all item changes. The arguments are values, so they outlast the row or
// the selection they came from.
QCoro::Task<void> OnlineItemScreen::updateStatus(QString status, QString ids, std::optional<QString> time)
{
    QPointer<OnlineItemScreen> self(this);
    Json reply;
    if (m_aggregator) {
        // This API is given enable or disable in place of the stock words; any status other than
        // "in_stock" becomes disable. The expected time goes to the other API alone.
        const QString on = status == QLatin1String("in_stock") ? QStringLiteral("enable") : QStringLiteral("disable");
        reply = co_await weraFoodAPI::wf_update_online_items_status(ids, on, this);
    } else {
        reply = co_await dataAPI::update_online_items_status(ids, status, this, time);
    }
    if (!self) co_return;
    emit statusSent();
    // Success reloads the items, which also clears the ticks. After a failure list and ticks stay,
    // so the same change can be tried again.
    if (api::successCode(reply) == 1) co_await fetchItem();
}

QCoro::Task<void> OnlineItemScreen::jumpToCategory()
{
    QPointer<OnlineItemScreen> self(this);
    // The dialog is given m_all and not m_shown, so a category that the search hides can be chosen
    // as well.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new OnlineCuisineDialog(m_all), true);
    // The type is checked before the value is taken out, since a dialog dismissed without a choice
    // may return nothing or something else.
    if (!self || !r || r->metaType() != QMetaType::fromType<OnlineItemsPojo>()) co_return;
    const OnlineItemsPojo chosen = r->value<OnlineItemsPojo>();
    int position = -1;
    // The result is a copy, so the category is found again by its id. The first match counts, and
    // without one the screen is left unchanged.
    for (int i = 0; i < int(m_all.size()); ++i)
        if (m_all[size_t(i)].categoryId == chosen.categoryId) {
            position = i;
            break;
        }
    if (position < 0) co_return;
    // Clearing the text runs filterItems through textChanged, which rebuilds the rows before the
    // block is looked up by name below.
    if (!m_itemSearch->text().isEmpty()) m_itemSearch->clear();
    m_jumpedTo = position;
    if (QWidget *block = m_rows[kItem]->findChild<QWidget *>(QStringLiteral("category%1").arg(position))) {
        // Rows that were just rebuilt have no final positions yet. Laying them out and sizing the
        // container first gives block->y() a real value and the scroll bar a range that can reach
        // it.
        m_rows[kItem]->layout()->activate();
        m_rows[kItem]->parentWidget()->adjustSize();
        m_scroll[kItem]->verticalScrollBar()->setValue(block->y());
    }
}

// --- variations and platforms ---------------------------------------------------------------

QCoro::Task<void> OnlineItemScreen::toggleVariationStock(int index)
{
    QPointer<OnlineItemScreen> self(this);
    if (!m_vars.is_array() || index < 0 || index >= int(m_vars.size())) co_return;
    // A copy, because m_vars can be replaced while the request is under way.
    const Json v = m_vars[size_t(index)];
    const QString status = itemmaster::toggledStock(textOf(v, "online_stock_status"));
    const QString prefId = textOf(v, "preid");
    Json reply;
    if (m_aggregator) reply = co_await weraFoodAPI::wf_updateVarStatus(prefId, status, this);
    else reply = co_await dataAPI::updateVarStatus(prefId, status, this);
    if (!self) co_return;
    emit statusSent();
    if (api::successCode(reply) != 1) co_return;
    // The list may have been reloaded meanwhile: the row is found by its id.
    for (Json &row : m_vars)
        if (textOf(row, "preid") == prefId) {
            // The loaded list is patched in place of a new request. fillVariations draws from
            // online_stock_status, and status is kept equal to it.
            row["online_stock_status"] = ss(status);
            row["status"] = ss(status);
        }
    fillVariations();
}

QCoro::Task<void> OnlineItemScreen::togglePlatform(int index)
{
    QPointer<OnlineItemScreen> self(this);
    if (!m_platforms.is_array() || index < 0 || index >= int(m_platforms.size())) co_return;
    const Json p = m_platforms[size_t(index)];
    // Any status other than "enable" counts as off, so the tap switches it on; fillPlatforms draws
    // the row by the same test.
    const QString status =
        textOf(p, "status") == QLatin1String("enable") ? QStringLiteral("disable") : QStringLiteral("enable");
    Json reply;
    if (m_aggregator) {
        // This API is sent one text worked out from the whole list, the tapped row and its new
        // status. The other is sent just the row's kitchen and status.
        const QString active = itemmaster::activePlatformIds(m_platforms, index, status);
        reply = co_await weraFoodAPI::wf_updatePlatformStatus(active, this);
    } else {
        reply = co_await dataAPI::updatePlatformStatus(textOf(p, "kitchen"), status, this);
    }
    if (!self) co_return;
    emit statusSent();
    if (api::successCode(reply) != 1) co_return;
    // The row is patched only if the same kitchen is still at this index, since a reload during
    // the request may have shortened or reordered the list.
    if (index < int(m_platforms.size()) && textOf(m_platforms[size_t(index)], "kitchen") == textOf(p, "kitchen"))
        m_platforms[size_t(index)]["status"] = ss(status);
    fillPlatforms();
}

// --- drawing -----------------------------------------------------------------------------------

void OnlineItemScreen::setTab(const QString &tab)
{
    // The key must be one of the three listed in redraw; with any other, no page would be visible.
    m_tab = tab;
    redraw();
}

void OnlineItemScreen::redraw()
{
    const QStringList keys{QStringLiteral("platform"), QStringLiteral("item"), QStringLiteral("variation")};
    // All three tabs are refreshed, not just the visible one, so a page is already up to date when
    // it is shown. No request is sent here.
    for (int i = 0; i < 3; ++i) {
        const bool current = keys[i] == m_tab;
        m_pages[i]->setVisible(current);
        m_tabButtons[i]->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                           " font-size: 13px; font-weight: 700; }")
                .arg(trevko::css(trevko::baseColor()),
                     current ? trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12)) : QStringLiteral("transparent"),
                     trevko::css(trevko::withOpacity(trevko::baseColor(), current ? 0.6 : 0.25))));
        m_tabButtons[i]->setProperty("current", current);
        redrawTab(i);
    }
}

void OnlineItemScreen::redrawTab(int tab)
{
    // The reply selects what the tab shows: unset gives progress, a client code gives an error,
    // and anything else the rows. It is bound by reference, so the JSON is not copied.
    const std::optional<Json> &reply =
        tab == kPlatform ? m_platformReply : tab == kItem ? m_itemReply : m_varReply;
    QLayout *status = m_status[tab]->layout();
    // Removes the progress sign or error of the previous state, which would otherwise pile up with
    // each redraw.
    masterUi::clearLayout(status);
    const bool ready = reply && !api::isClientCode(*reply);
    m_status[tab]->setVisible(!ready);
    m_ready[tab]->setVisible(ready);
    if (!reply) {
        QWidget *p = TrevkoProgress::CustProgress(m_status[tab]);
        p->setParent(m_status[tab]);
        status->addWidget(p);
        return;
    }
    if (api::successCode(*reply) == 101) {
        QPointer<OnlineItemScreen> self(this);
        // The callback repeats just the load of the tab that failed. That fetch resets the reply,
        // so the message gives way to the progress sign.
        status->addWidget(new NoInternetDialog(
            [self, tab] {
                if (!self) return;
                if (tab == kPlatform) self->fetchPlatform();
                else if (tab == kItem) self->fetchItem();
                else self->fetchVar();
            },
            m_status[tab]));
        return;
    }
    // This state shows a text and offers no retry, unlike the one above.
    if (api::successCode(*reply) == 102) {
        status->addWidget(masterUi::centredText(QStringLiteral("errorText"), tx("api_catch_error_msg"), m_status[tab]));
        return;
    }
    if (tab == kPlatform) fillPlatforms();
    else if (tab == kItem) fillItems();
    else fillVariations();
}

void OnlineItemScreen::fillItems()
{
    // Each tick rebuilds the whole list, so the scroll position is remembered here and set again
    // at the end; without it the view could move away from the tapped row.
    const int keep = m_scroll[kItem]->verticalScrollBar()->value();
    QLayout *rows = m_rows[kItem]->layout();
    masterUi::clearLayout(rows);
    const auto &t = trevko::theme();
    QPointer<OnlineItemScreen> self(this);
    for (int c = 0; c < int(m_shown.size()); ++c) {
        const OnlineItemsPojo &category = m_shown[size_t(c)];
        // A category without an item list is treated as empty: it still gets its header, with a
        // count of 0.
        const std::vector<CategoryItem> items = category.categoryItem.value_or(std::vector<CategoryItem>{});
        auto *block = new QFrame(m_rows[kItem]);
        // jumpToCategory finds its target by this name, so the two patterns must stay the same.
        block->setObjectName(QStringLiteral("category%1").arg(c));
        auto *bc = new QVBoxLayout(block);
        bc->setContentsMargins(0, 0, 0, 4);
        bc->setSpacing(2);
        auto *header = new QWidget(block);
        header->setObjectName(QStringLiteral("header"));
        header->setAttribute(Qt::WA_StyledBackground);
        header->setStyleSheet(QStringLiteral("#header { background: %1; border-radius: 6px; }")
                                  .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
        auto *hh = new QHBoxLayout(header);
        hh->setContentsMargins(6, 4, 8, 4);
        // The index c fits m_shown as it is now. filterItems replaces m_shown and rebuilds the
        // rows together, so each callback keeps an index that matches.
        auto *box = new TrevkoCheckBox(itemmaster::allSelected(category, m_selected), val(category.categoryName), 15,
                                       QFont::Bold, [self, c] { if (self) self->tapCategory(c); }, true, header);
        box->setObjectName(QStringLiteral("categoryBox"));
        hh->addWidget(box);
        QLabel *count = masterUi::pill(QString::number(items.size()), trevko::baseColor(), header);
        count->setObjectName(QStringLiteral("count"));
        hh->addWidget(count);
        hh->addStretch(1);
        bc->addWidget(header);
        int n = 0;
        for (const CategoryItem &item : items) {
            const QString id = val(item.itemId);
            // The row and the check box inside it both call tapItem with the id, so a tap beside
            // the box works too. The id is captured by copy and does not depend on the row's
            // position.
            auto *row = new TapFrame([self, id] { if (self) self->tapItem(id); }, block);
            row->setObjectName(QStringLiteral("item%1").arg(n++));
            row->setProperty("itemId", id);
            auto *rh = new QHBoxLayout(row);
            rh->setContentsMargins(14, 2, 8, 2);
            auto *ib = new TrevkoCheckBox(m_selected.contains(id), val(item.itemName), 14, QFont::Normal,
                                          [self, id] { if (self) self->tapItem(id); }, true, row);
            ib->setObjectName(QStringLiteral("itemBox"));
            rh->addWidget(ib);
            rh->addStretch(1);
            // An item without a stock status gets no pill and so cannot be switched singly, though
            // it can still be ticked.
            if (item.onlineStockStatus) {
                // The callback needs its own copy, because item refers to a list that lasts just
                // for this pass of the loop.
                const CategoryItem copy = item;
                auto *pill = new TapLabel(stockPill(*item.onlineStockStatus == QLatin1String("in_stock"), row),
                                          [self, copy] { if (self) self->toggleSingleItemStock(copy); }, row);
                rh->addWidget(pill);
            }
            bc->addWidget(row);
        }
        rows->addWidget(block);
    }
    m_scroll[kItem]->verticalScrollBar()->setValue(keep);
    Q_UNUSED(t);
}

void OnlineItemScreen::fillVariations()
{
    QLayout *rows = m_rows[kVariation]->layout();
    masterUi::clearLayout(rows);
    if (!m_vars.is_array()) return;
    const auto &t = trevko::theme();
    const QString q = m_varSearch->text();
    QPointer<OnlineItemScreen> self(this);
    // i counts the entries of m_vars and not the visible rows. If a search leaves entries 1 and 3,
    // the rows are varRow1 and varRow3, and a tap on the second one toggles entry 3, as
    // toggleVariationStock expects.
    for (int i = 0; i < int(m_vars.size()); ++i) {
        const Json &v = m_vars[size_t(i)];
        if (!itemmaster::variationMatches(v, q)) continue;
        const bool inStock = textOf(v, "online_stock_status") == QLatin1String("in_stock");
        auto *row = new QFrame(m_rows[kVariation]);
        const QString name = QStringLiteral("varRow%1").arg(i);
        row->setObjectName(name);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                               .arg(name, trevko::css(trevko::withOpacity(t.divider, 0.5))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 6, 10, 6);
        h->setSpacing(10);
        h->addWidget(masterUi::iconTile(QStringLiteral("tune"), 30, row, 18));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *g = new QLabel(textOf(v, "cat_name"), row);
        g->setObjectName(QStringLiteral("groupName"));
        // Group and option names come from the server and are shown literally, even if they
        // contain markup.
        g->setTextFormat(Qt::PlainText);
        g->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(trevko::css(trevko::grayColor())));
        texts->addWidget(g);
        auto *o = new QLabel(textOf(v, "prenm"), row);
        o->setObjectName(QStringLiteral("optionName"));
        o->setTextFormat(Qt::PlainText);
        o->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(trevko::css(t.onSurface)));
        texts->addWidget(o);
        h->addLayout(texts, 1);
        // The pill and the switch are two ways to the same change, and neither asks for
        // confirmation.
        h->addWidget(new TapLabel(stockPill(inStock, row), [self, i] { if (self) self->toggleVariationStock(i); }, row));
        auto *sw = new masterUi::ToggleSwitch(inStock, row);
        sw->setObjectName(QStringLiteral("switch"));
        // clicked comes from a user's action and not from setChecked, so drawing the switch in its
        // current state sends nothing.
        connect(sw, &QAbstractButton::clicked, this, [self, i] { if (self) self->toggleVariationStock(i); });
        h->addWidget(sw);
        rows->addWidget(row);
    }
}

void OnlineItemScreen::fillPlatforms()
{
    QLayout *rows = m_rows[kPlatform]->layout();
    masterUi::clearLayout(rows);
    // Until a list has been loaded there is nothing to draw, and the rows stay empty.
    if (!m_platforms.is_array()) return;
    const auto &t = trevko::theme();
    QPointer<OnlineItemScreen> self(this);
    // There is no search on this tab, so i is both the row's position and its index in
    // m_platforms, which togglePlatform expects.
    for (int i = 0; i < int(m_platforms.size()); ++i) {
        const Json &p = m_platforms[size_t(i)];
        const bool on = textOf(p, "status") == QLatin1String("enable");
        auto *row = new QFrame(m_rows[kPlatform]);
        const QString name = QStringLiteral("platformRow%1").arg(i);
        row->setObjectName(name);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                               .arg(name, trevko::css(trevko::withOpacity(t.divider, 0.5))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 8, 10, 8);
        h->setSpacing(10);
        h->addWidget(masterUi::iconTile(QStringLiteral("store"), 34, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *k = new QLabel(textOf(p, "kitchen"), row);
        k->setObjectName(QStringLiteral("kitchen"));
        k->setTextFormat(Qt::PlainText);
        k->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;").arg(trevko::css(t.onSurface)));
        texts->addWidget(k);
        auto *s = new QLabel(on ? QStringLiteral("Enabled") : QStringLiteral("Disabled"), row);
        s->setObjectName(QStringLiteral("state"));
        s->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;")
                             .arg(trevko::css(on ? trevko::greenColor() : trevko::grayColor())));
        texts->addWidget(s);
        h->addLayout(texts, 1);
        auto *sw = new masterUi::ToggleSwitch(on, row);
        sw->setObjectName(QStringLiteral("switch"));
        // i is captured by copy, so each switch keeps its own index. After a successful change
        // togglePlatform fills the tab again, and the new switches reflect the patched status.
        connect(sw, &QAbstractButton::clicked, this, [self, i] { if (self) self->togglePlatform(i); });
        h->addWidget(sw);
        rows->addWidget(row);
    }
}
