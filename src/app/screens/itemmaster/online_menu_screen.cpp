/*
 * Shows the online menu's prices on two pages, items grouped by category and variation options,
 * and lets one price be edited at a time. Both pages are built once in the constructor; afterwards
 * only their contents are rebuilt. A load clears the page's stored reply, draws the waiting state,
 * awaits the server and then draws the result through redrawTab(), which hands over to fillItems()
 * or fillVariations(). Tapping a row leads to editDialog(), which sends the typed price and
 * reloads the list it belongs to. Index 0 of the widget arrays is the item page and index 1 the
 * variation page throughout.
 */
#include "screens/itemmaster/online_menu_screen.h"

#include "apis/api_response.h"
#include "apis/api_service.h"
#include "apis/online_menu_api.h"
#include "database/key_const.h"
#include "rules/item_master_rules.h"
#include "screens/itemmaster/master_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/price_dialog.h"
#include "ui/common/tap_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// The lambda runs while static objects are initialised, so the route name is known before any
// navigation asks for it. The bool exists only to give that call a place to run; the screen itself
// is built later by the registered factory.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("OnlineMenuScreen"),
                                   [](const RouteTarget &) { return std::make_unique<OnlineMenuScreen>(); });
    return true;
}();

// A price that is absent and one sent as JSON null both count as no price. The is_object() test
// comes first so that the lookups after it run only on an object; a malformed row then simply has
// no price.
bool hasPrice(const Json &row, const char *key) { return row.is_object() && row.contains(key) && !row[key].is_null(); }

QWidget *editIcon(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QStringLiteral("editIcon"));
    l->setPixmap(trevko::iconPixmap(QStringLiteral("edit"), 20, trevko::baseColor()));
    return l;
}

} // namespace

OnlineMenuScreen::OnlineMenuScreen(QWidget *parent)
    : QWidget(parent), m_itemSearch(new TextController(QString(), this)), m_varSearch(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("OnlineMenuScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#OnlineMenuScreen { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);

    auto *chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("tabChips"));
    auto *ch = new QHBoxLayout(chips);
    ch->setContentsMargins(10, 10, 10, 0);
    ch->setSpacing(8);
    m_itemChip = new ItemMasterChip(tx("item"), true, [this] { setTab(QStringLiteral("item")); }, chips);
    m_itemChip->setObjectName(QStringLiteral("itemTab"));
    m_varChip = new ItemMasterChip(tx("txt_variations"), false, [this] { setTab(QStringLiteral("variation")); }, chips);
    m_varChip->setObjectName(QStringLiteral("variationTab"));
    ch->addWidget(m_itemChip);
    ch->addWidget(m_varChip);
    ch->addStretch(1);
    m_root->addWidget(chips);

    for (int i = 0; i < 2; ++i) {
        auto *page = new QFrame(this);
        page->setObjectName(i == 0 ? QStringLiteral("itemPage") : QStringLiteral("variationPage"));
        page->setAttribute(Qt::WA_StyledBackground);
        page->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                                .arg(page->objectName(), trevko::css(trevko::theme().surface),
                                     trevko::css(trevko::withOpacity(trevko::theme().divider, 0.5))));
        auto *col = new QVBoxLayout(page);
        col->setContentsMargins(10, 10, 10, 10);
        col->setSpacing(8);
        m_status[i] = new QWidget(page);
        m_status[i]->setObjectName(QStringLiteral("status"));
        // The layout installs itself on the status widget, which is why the pointer is not kept:
        // redrawTab() gets it back through layout() to swap the progress, offline and error
        // contents.
        new QVBoxLayout(m_status[i]);
        // The status area and the scroll area below both have stretch 1, but redrawTab() shows
        // just one of them, so whichever is visible takes the full height of the page.
        col->addWidget(m_status[i], 1);
        m_search[i] = new TrevkoSearch(i == 0 ? m_itemSearch : m_varSearch, SearchOpts{}, page);
        m_search[i]->setObjectName(QStringLiteral("search"));
        col->addWidget(m_search[i]);
        auto *scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("listScroll"));
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        auto *inner = new QWidget;
        auto *innerLay = new QVBoxLayout(inner);
        innerLay->setContentsMargins(0, 0, 0, 0);
        m_list[i] = new QWidget(inner);
        m_list[i]->setObjectName(QStringLiteral("rows"));
        auto *rows = new QVBoxLayout(m_list[i]);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        innerLay->addWidget(m_list[i]);
        // The stretch below the rows takes up the spare height, so a short list stays at the top
        // instead of being spread over the viewport.
        innerLay->addStretch(1);
        scroll->setWidget(inner);
        col->addWidget(scroll, 1);
        m_scroll[i] = scroll;
        auto *holder = new QWidget(this);
        auto *hl = new QVBoxLayout(holder);
        hl->setContentsMargins(10, 10, 10, 10);
        hl->addWidget(page);
        m_pages[i] = holder;
        m_root->addWidget(holder, 1);
    }
    // Typing filters the list already held in memory; no request is sent, and the rows are rebuilt
    // at each change of the text.
    connect(m_itemSearch, &TextController::textChanged, this, [this] { fillItems(); });
    connect(m_varSearch, &TextController::textChanged, this, [this] { fillVariations(); });
    redraw();
    // The first load is queued rather than called, so it begins once control is back in the event
    // loop and whoever creates the screen can connect to its signals first. With this as the
    // context object, the call is dropped if the screen is destroyed before then.
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

OnlineMenuScreen::~OnlineMenuScreen() = default;

// Loads the two lists one after the other, items first, because fetchItem() also reads the
// currency and the aggregator flag that the variation rows and their price changes use. Each step
// is skipped if its reply has meanwhile arrived through another call. The QPointer is tested after
// each wait, since the screen may be closed while a request is running.
QCoro::Task<void> OnlineMenuScreen::start()
{
    QPointer<OnlineMenuScreen> self(this);
    co_await fetchItem();
    if (!self || m_varReply) co_return;
    co_await fetchVar();
    if (!self || m_itemReply) co_return;
    co_await fetchItem();
}

QCoro::Task<void> OnlineMenuScreen::fetchItem()
{
    QPointer<OnlineMenuScreen> self(this);
    // Both settings are read again at each item load, so a changed currency or aggregator setting
    // takes effect with the next one. fetchVar() does not read them and relies on the values
    // stored here.
    m_currency = KeyConst::retriveString(QStringLiteral("currency"));
    m_aggregator = KeyConst::retriveVal(QStringLiteral("wera_food_order"));
    // An empty reply is what redrawTab() takes as loading, so it must be cleared before the
    // redraw. The old m_items stay in memory but are hidden until the new reply lands.
    m_itemReply.reset();
    redrawTab(QStringLiteral("item"));
    const int ticket = m_itemLoads.begin();
    const Json reply = co_await dataAPI::getItems();
    // A load asked before a newer one (a reload after a price change) is stale.
    if (!self || !m_itemLoads.isLatest(ticket)) co_return;
    masterUi::takeListReply(reply, m_itemReply, m_items);
    redrawTab(QStringLiteral("item"));
    emit itemsLoaded();
}

QCoro::Task<void> OnlineMenuScreen::fetchVar()
{
    QPointer<OnlineMenuScreen> self(this);
    m_varReply.reset();
    redrawTab(QStringLiteral("variation"));
    // With two loads under way, say tickets 1 and 2, a late answer to 1 fails the isLatest() test
    // below and changes neither the list nor the page; only the answer to 2 is drawn and
    // announced.
    const int ticket = m_varLoads.begin();
    const Json reply = co_await dataAPI::onlineVariation();
    if (!self || !m_varLoads.isLatest(ticket)) co_return;
    masterUi::takeListReply(reply, m_varReply, m_vars);
    redrawTab(QStringLiteral("variation"));
    emit variationsLoaded();
}

// Asks for a new price and sends it to one of four endpoints, chosen by the tab shown and the
// aggregator flag. The id is an item's or an option's depending on that tab. After a success the
// list is fetched again rather than patched, so the row shows what the server stored.
QCoro::Task<void> OnlineMenuScreen::editDialog(QString title, QString price, QString id)
{
    QPointer<OnlineMenuScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new PriceDialog(title, price), true);
    // Only a string result carries a price. Closing the dialog with no result, or with a value of
    // another type, ends here without a request.
    if (!self || !r || r->typeId() != QMetaType::QString) co_return;
    const QString typed = r->toString();
    // The tab is remembered before the request is awaited. If the user switches tabs while it
    // runs, the reload below still goes to the list whose price was changed.
    const bool itemTab = m_tab == QLatin1String("item");
    Json reply;
    if (itemTab && m_aggregator) reply = co_await weraFoodAPI::wf_updateOnlineItem(id, typed, this);
    else if (itemTab) reply = co_await dataAPI::updateOnlineItem(id, typed, this);
    else if (m_aggregator) reply = co_await weraFoodAPI::wf_updateOnlineVar(id, typed, this);
    else reply = co_await dataAPI::updateOnlineVar(id, typed, this);
    if (!self) co_return;
    // Emitted once the reply is in, whether or not the server accepted the price, and before a
    // reload starts. A listener cannot take it as a sign of success.
    emit priceSent();
    if (reply.is_object() && api::successCode(reply) == 1) {
        ApiResponse().showMsg(this, textOf(reply, "message"));
        if (itemTab) co_await fetchItem();
        else co_await fetchVar();
        co_return;
    }
    if (reply.is_object() && reply.contains("message")) ApiResponse().showMsg(this, textOf(reply, "message"));
}

void OnlineMenuScreen::setTab(const QString &tab)
{
    m_tab = tab;
    redraw();
}

void OnlineMenuScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Most size changes keep the orientation and need no rebuild. Only a flip between portrait and
    // landscape redraws, because the app bar exists in portrait alone.
    if (masterUi::isPortrait(this) != m_portrait) redraw();
}

void OnlineMenuScreen::redraw()
{
    // Stored first, so that a resize event set off by the changes below compares against the new
    // orientation and does not start another redraw.
    m_portrait = masterUi::isPortrait(this);
    if (m_bar) {
        m_bar->hide();
        // Taking the bar out of the parent removes it from the layout at once, while deleteLater()
        // keeps the object alive until the event loop runs again, in case the redraw was started
        // from one of its own handlers.
        m_bar->setParent(nullptr);
        m_bar->deleteLater();
        m_bar = nullptr;
    }
    if (m_portrait) {
        m_bar = masterUi::appBar(this, tx("online_menu"));
        m_root->insertWidget(0, m_bar);
    }
    const bool itemTab = m_tab == QLatin1String("item");
    m_itemChip->setSelectedChip(itemTab);
    m_varChip->setSelectedChip(!itemTab);
    m_pages[0]->setVisible(itemTab);
    m_pages[1]->setVisible(!itemTab);
    redrawTab(QStringLiteral("item"));
    redrawTab(QStringLiteral("variation"));
}

// Puts one page into one of four states: progress while there is no reply, an offline panel with a
// retry for code 101, an error text for 102, and otherwise the filled list. The search field and
// the list are visible only when the reply is not a client code.
void OnlineMenuScreen::redrawTab(const QString &tab)
{
    const int i = tab == QLatin1String("item") ? 0 : 1;
    const std::optional<Json> &reply = i == 0 ? m_itemReply : m_varReply;
    QLayout *status = m_status[i]->layout();
    masterUi::clearLayout(status);
    const bool ready = reply && !api::isClientCode(*reply);
    m_status[i]->setVisible(!ready);
    m_search[i]->setVisible(ready);
    m_scroll[i]->setVisible(ready);
    if (!reply) {
        QWidget *p = TrevkoProgress::CustProgress(m_status[i]);
        p->setParent(m_status[i]);
        status->addWidget(p);
        return;
    }
    if (api::successCode(*reply) == 101) {
        // The retry callback may fire after the screen is gone, so it holds a guarded pointer and
        // remembers by value which list to load.
        QPointer<OnlineMenuScreen> self(this);
        const bool items = i == 0;
        status->addWidget(new NoInternetDialog(
            [self, items] {
                if (!self) return;
                if (items) self->fetchItem();
                else self->fetchVar();
            },
            m_status[i]));
        return;
    }
    if (api::successCode(*reply) == 102) {
        status->addWidget(masterUi::centredText(QStringLiteral("errorText"), tx("api_catch_error_msg"), m_status[i]));
        return;
    }
    if (i == 0) fillItems();
    else fillVariations();
}

void OnlineMenuScreen::fillItems()
{
    QLayout *rows = m_list[0]->layout();
    masterUi::clearLayout(rows);
    if (!m_items.is_array()) return;
    const QString q = m_itemSearch->text().toLower();
    const auto &t = trevko::theme();
    QPointer<OnlineMenuScreen> self(this);
    int c = 0;
    for (const Json &category : m_items) {
        const QString name = textOf(category, "category_name");
        const Json items = category.is_object() && category.contains("category_item") && category["category_item"].is_array()
                               ? category["category_item"]
                               : Json::array();
        if (!q.isEmpty()) {
            // The filter works on whole categories: a hit in the category name or in a single item
            // keeps all its items. Searching "tea" with "Iced Tea" and "Cola" under "Drinks" shows
            // both rows.
            bool shown = name.toLower().contains(q);
            for (const Json &item : items)
                if (textOf(item, "item_name").toLower().contains(q)) shown = true;
            if (!shown) {
                // Hidden categories are counted too, so an object name keeps its position in the
                // full list. If only the third of three categories matches, it is still
                // "category2".
                ++c;
                continue;
            }
        }
        auto *section = new masterUi::Expander(QStringLiteral("category%1").arg(c++), QString(), name, m_list[0]);
        // Sections are rebuilt at each search or reload, so their open state is kept outside them
        // in m_expanded. It is keyed by category name; two categories with the same name therefore
        // share one entry.
        section->setExpanded(m_expanded.contains(name));
        connect(section, &masterUi::Expander::toggled, this, [this, name](bool on) {
            if (on) m_expanded.insert(name);
            else m_expanded.remove(name);
        });
        int n = 0;
        for (const Json &item : items) {
            const QString itemName = textOf(item, "item_name");
            const QString price = hasPrice(item, "online_price") ? textOf(item, "online_price") : QString();
            const QString id = textOf(item, "item_id");
            // The handler holds copies of the texts, not a reference to the JSON row, because a
            // reload replaces m_items. An item without a price opens the dialog with an empty one.
            auto *row = new TapFrame([self, itemName, price, id] { if (self) self->editDialog(itemName, price, id); },
                                     section->body());
            row->setObjectName(QStringLiteral("itemRow%1").arg(n++));
            row->setCursor(Qt::PointingHandCursor);
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(4, 6, 4, 6);
            auto *l = new QLabel(itemName, row);
            l->setObjectName(QStringLiteral("itemName"));
            l->setTextFormat(Qt::PlainText);
            l->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(trevko::css(t.onSurface)));
            h->addWidget(l, 1);
            if (hasPrice(item, "online_price")) {
                auto *p = new QLabel(m_currency + price, row);
                p->setObjectName(QStringLiteral("price"));
                p->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;")
                                     .arg(trevko::css(trevko::baseColor())));
                h->addWidget(p);
            }
            h->addWidget(editIcon(row));
            section->bodyColumn()->addWidget(row);
        }
        rows->addWidget(section);
    }
}

void OnlineMenuScreen::fillVariations()
{
    QLayout *rows = m_list[1]->layout();
    masterUi::clearLayout(rows);
    if (!m_vars.is_array()) return;
    const QString q = m_varSearch->text().toLower();
    const auto &t = trevko::theme();
    QPointer<OnlineMenuScreen> self(this);
    int n = 0;
    for (const Json &v : m_vars) {
        const QString group = textOf(v, "cat_name");
        const QString name = textOf(v, "prenm");
        // An option stays if either its own name or its group name contains the text, ignoring
        // case. As with the categories, skipped rows still use up a number, so "varRow4" is the
        // fifth option whatever the filter.
        if (!q.isEmpty() && !name.toLower().contains(q) && !group.toLower().contains(q)) {
            ++n;
            continue;
        }
        const QString price = hasPrice(v, "preprice") ? textOf(v, "preprice") : QString();
        const QString id = textOf(v, "preid");
        // The dialog title has two lines, group above option, since an option name such as "Large"
        // may occur in several groups.
        const QString title = group + QLatin1Char('\n') + name;
        auto *row = new TapFrame([self, title, price, id] { if (self) self->editDialog(title, price, id); },
                                 m_list[1]);
        const QString obj = QStringLiteral("varRow%1").arg(n++);
        row->setObjectName(obj);
        row->setAttribute(Qt::WA_StyledBackground);
        row->setCursor(Qt::PointingHandCursor);
        // The selector names this one row, which keeps the border off the labels inside it. It has
        // to match the object name set above, or the line disappears.
        row->setStyleSheet(QStringLiteral("#%1 { border-bottom: 1px solid %2; }")
                               .arg(obj, trevko::css(trevko::withOpacity(t.divider, 0.5))));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(6, 6, 6, 6);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *g = new QLabel(group, row);
        g->setObjectName(QStringLiteral("groupName"));
        g->setTextFormat(Qt::PlainText);
        g->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(trevko::css(trevko::grayColor())));
        texts->addWidget(g);
        auto *o = new QLabel(name, row);
        o->setObjectName(QStringLiteral("optionName"));
        o->setTextFormat(Qt::PlainText);
        o->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;").arg(trevko::css(t.onSurface)));
        texts->addWidget(o);
        h->addLayout(texts, 1);
        if (hasPrice(v, "preprice")) {
            auto *p = new QLabel(m_currency + price, row);
            p->setObjectName(QStringLiteral("price"));
            p->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 700;")
                                 .arg(trevko::css(trevko::baseColor())));
            h->addWidget(p);
        }
        h->addWidget(editIcon(row));
        rows->addWidget(row);
    }
}
