/*
 * Shows the outlet's items as tappable rows under a search field. getData fills m_allItems and
 * copies it to m_shownItems; typing runs applySearch, which filters m_allItems without another
 * request, and fillData rebuilds the rows from m_shownItems. A row carries its index into
 * m_shownItems, so the rows must be rebuilt whenever that list changes. A tap leads to openItem,
 * which hands a copy of the item to the dialog.
 */
#include "screens/inventory/item_recipe_consumption_screen.h"

#include "apis/cuisine_dish_api_stock.h"
#include "database/key_const.h"
#include "rules/recipe_document.h"
#include "screens/inventory/document_frame.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_layout.h"
#include "ui/inventory/inventory_screen_theme.h"
#include "ui/inventory/item_recipe_consumption_dialog.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
QString orEmpty(const OptText &v) { return v.value_or(QString()); }

} // namespace

ItemRecipeConsumptionScreen::ItemRecipeConsumptionScreen(QWidget *parent)
    : QWidget(parent), m_search(new TextController({}, this))
{
    QVBoxLayout *root = inventoryTheme::screenRoot(this, "ItemRecipeConsumptionScreen");
    root->addWidget(trevkoAppBar::trevkoAP2(tr_("item_wise_recipe_consumption"), this));

    auto *panelChild = new QWidget;
    auto *col = new QVBoxLayout(panelChild);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(15);
    auto *search = new TrevkoSearch(m_search);
    search->setObjectName(QStringLiteral("itemSearch"));
    col->addWidget(search);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("itemList"));
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 4, 0);
    m_list->setSpacing(15);
    m_scroll = documentFrame::scroller(list, nullptr, Qt::ScrollBarAsNeeded);
    col->addWidget(m_scroll, 1);
    // On a retry the old reply is dropped and the screen redrawn first, so it goes back to its
    // state before any reply while the new request runs.
    m_body = new DocumentBody(new InventoryScreenShell(new InventoryPanel(panelChild), 12), [this] {
        m_listReply.reset();
        redraw();
        getData();
    }, this);
    root->addWidget(m_body, 1);
    connect(m_search, &TextController::textChanged, this, [this] { applySearch(); });
    redraw();
    documentFrame::loadSoon(this);
}

QCoro::Task<void> ItemRecipeConsumptionScreen::getData()
{
    // The screen can be closed while the request is pending, so members may be touched after the
    // wait only if self is still set.
    QPointer<ItemRecipeConsumptionScreen> self(this);
    const Json reply = co_await cuisineDishAPI::getItems();
    if (!self) co_return;
    // An object in place of the array is a status reply. It is kept as it came for redraw, and the
    // items already held stay untouched.
    if (reply.is_object()) {
        m_listReply = reply;
    } else if (reply.is_array()) {
        try {
            // Converted into a local list first: one bad record throws before m_allItems changes,
            // so a half-read list is not shown.
            std::vector<DishPojo> items;
            for (const Json &e : reply) items.push_back(DishPojo::fromJson(rec::requireObject(e, "item")));
            m_allItems = std::move(items);
            m_listReply = Json::object();
        } catch (const RecordTypeError &e) {
            qWarning().noquote() << "recipe consumption items:" << e.what();
            m_listReply = Json{{"success", 102}};
        }
        m_shownItems = m_allItems;
        fillData();
    }
    redraw();
    ++m_loadsFinished;
    emit loadFinished();
}

void ItemRecipeConsumptionScreen::redraw()
{
    m_body->showFor(m_listReply, false);
    emit redrawn();
}

// Filters from the full list on each change, so deleting a character brings back rows that the
// longer text had hidden.
void ItemRecipeConsumptionScreen::applySearch()
{
    const QString q = m_search->text();
    m_shownItems.clear();
    for (const DishPojo &d : m_allItems)
        if (irconsumption::matches(d, q)) m_shownItems.push_back(d);
    fillData();
    m_scroll->verticalScrollBar()->setValue(0);
    emit redrawn();
}

void ItemRecipeConsumptionScreen::fillData()
{
    inventoryLayout::clearLayout(m_list);
    QPointer<ItemRecipeConsumptionScreen> self(this);
    for (size_t i = 0; i < m_shownItems.size(); ++i) {
        const DishPojo &d = m_shownItems[i];
        const int index = int(i);
        auto *row = new InventoryTappable([self, index] {
            if (self) self->openItem(index);
        });
        row->setObjectName(QStringLiteral("dish_") + orEmpty(d.dishid));
        row->setLook(inventoryTheme::cardFill(), inventoryTheme::cardBorder(), 1, 8);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(10, 10, 10, 10);
        auto *name = new QLabel(orEmpty(d.dishname), row);
        name->setStyleSheet(QStringLiteral("font-size: 18px;"));
        h->addWidget(name, 1);
        // An item with a missing or empty unit shows its name alone.
        if (d.purchasedUnitName && !d.purchasedUnitName->isEmpty()) {
            auto *unit = new QLabel(*d.purchasedUnitName, row);
            unit->setStyleSheet(QStringLiteral("font-size: 18px;"));
            h->addWidget(unit);
        }
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
}

QCoro::Task<void> ItemRecipeConsumptionScreen::openItem(int index)
{
    // Refuses an index outside the current list, such as 5 when a search has left 3 items.
    if (index < 0 || size_t(index) >= m_shownItems.size()) co_return;
    // Copied before the wait, because a reload or a search can rebuild m_shownItems while the
    // dialog is open.
    DishPojo item = m_shownItems[size_t(index)];
    co_await IRConsumptionDialog::open(this, std::move(item));
}

namespace {
// Runs during static initialisation, which makes the route known without a call from elsewhere.
// The factory ignores the route's values, as this screen takes no arguments.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("ItemRecipeConsumptionScreen"),
                                   [](const RouteTarget &) { return std::make_unique<ItemRecipeConsumptionScreen>(); });
    return true;
}();
} // namespace
