/*
 * Drives the catalogue screen from a few members: the last category reply, the category array with
 * the items merged into it so far, the chosen brand and the set of open rows. redraw() drops the
 * whole body and builds it again from those members, so a handler changes them first and redraws
 * afterwards. Loading starts from the event loop after construction and runs in coroutines that
 * check a QPointer before touching the screen again, because it can be closed during a wait. A
 * saved edit comes back as a category id and only that category is requested again; in the brand
 * view the local query is run again instead.
 */
#include "screens/itemmaster/item_list.h"

#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/endpoint.h"
#include "apis/screen_feedback.h"
#include "database/db_dishes.h"
#include "helper/clock.h"
#include "rules/item_master_lists.h"
#include "rules/item_master_rules.h"
#include "screens/itemmaster/item_screen.h"
#include "screens/itemmaster/master_widgets.h"
#include "screens/itemmaster/variant_matrix_screen.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"
#include "ui/common/plain_scroll.h"

#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <chrono>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// Runs during static initialisation, so the route is known without a call from elsewhere; the bool
// exists only to carry the initialiser.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("ItemList"),
                                   [](const RouteTarget &) { return std::make_unique<ItemList>(); });
    return true;
}();

// Flattens a database row to text values. A null column becomes an invalid QVariant, which keeps
// it distinct from an empty text.
QVariantMap rowVariant(const RowMap &row)
{
    QVariantMap m;
    for (const auto &[key, value] : row.columns())
        m.insert(key, isNull(value) ? QVariant() : QVariant(rec::valueTextForm(value)));
    return m;
}

// A tile of the brand view. The local table lacks some of what the editor
// saves back (the costing price, the taxes), so a tap opens the editor on
// the server's own map of the item rather than on the local row.
class BrandItemTile : public ItemUI {
public:
    // The base is constructed before m_row, so ItemUI gets the map before the move takes it.
    BrandItemTile(QVariantMap item, std::function<void(QString)> onChange, QWidget *parent)
        : ItemUI(item, std::move(onChange), parent), m_row(std::move(item))
    {
    }
    // Requests the whole category the item belongs to and picks the entry with the same dishid. If
    // no entry matches, nothing opens.
    QCoro::Task<void> open()
    {
        QPointer<BrandItemTile> self(this);
        const QString id = m_row.value(QStringLiteral("dishid")).toString();
        const QString categoryId = m_row.value(QStringLiteral("cuisine_id")).toString();
        ScreenFeedback::current().showProgress(this);
        const Json reply = co_await cuisineDishAPI::getDishCuisine(categoryId);
        // Taken down before the check on self, so the progress display goes away even if the tile
        // was destroyed during the request.
        ScreenFeedback::current().hideProgress();
        if (!self) co_return;
        api::messageCheck(this, reply);
        if (!reply.is_array()) co_return;
        for (const Json &item : reply) {
            if (textOf(item, "dishid") != id) continue;
            // item refers into reply, which the coroutine keeps alive while the editor is open.
            // The tile itself may be gone by then, hence the second check on self.
            const std::optional<QString> saved = co_await ItemScreen::edit(this, item);
            if (self && saved && m_onChange) m_onChange(*saved);
            co_return;
        }
    }
    // Separate from the callback handed to ItemUI. redraw() sets it after construction, and open()
    // skips it while it is empty.
    std::function<void(QString)> m_onChange;

protected:
    // The base handler is not called, so a tap leads to open() alone. A release after sliding off
    // the tile opens nothing. The returned task is dropped and the coroutine carries on by itself.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        if (rect().contains(e->position().toPoint())) open();
    }

private:
    QVariantMap m_row;
};

} // namespace

ItemList::ItemList(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ItemList"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ItemList { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Shows the progress view, as m_reply is still empty. start() is queued, so it runs only after
    // the constructor has returned and the creator has had a chance to connect to loadFinished.
    redraw();
    QMetaObject::invokeMethod(this, [this] { start(); }, Qt::QueuedConnection);
}

ItemList::~ItemList() = default;

QCoro::Task<void> ItemList::start()
{
    QPointer<ItemList> self(this);
    co_await Clock::current().delay(std::chrono::milliseconds(10));
    if (!self) co_return;
    co_await getData();
}

// m_reply keeps its old value until the answer arrives. A first load or a retry therefore shows
// progress, while a reload after a search shows the list without categories for the time being.
QCoro::Task<void> ItemList::getData()
{
    QPointer<ItemList> self(this);
    m_categories = Json::array();
    try {
        m_brands = DBDishes::getBrands();
    } catch (const std::exception &e) {
        // A failed read costs only the brand filter: with no brands redraw() leaves the brand row
        // out, and the categories are still requested.
        qWarning().noquote() << "item list: brands not read:" << e.what();
        m_brands.clear();
    }
    redraw();
    const Json reply = co_await cuisineDishAPI::getCuisines();
    if (!self) co_return;
    // An object is a status reply and is kept so that redraw() can look at its code. For any other
    // reply an empty object marks the load as answered, and the rows go to m_categories.
    if (reply.is_object()) {
        m_reply = reply;
    } else {
        m_reply = Json::object();
        m_categories = itemmaster::listCategories(reply);
    }
    redraw();
    emit loadFinished();
}

void ItemList::retry()
{
    // Without a reply redraw() falls back to the progress view, so the reset has to come first.
    m_reply.reset();
    redraw();
    getData();
}

// Merges one category's items into m_categories, both on first opening and after a save. The id is
// taken by value because it is used again after the wait, when the caller's string may be gone.
QCoro::Task<void> ItemList::getDishByCuisine(QString categoryId)
{
    QPointer<ItemList> self(this);
    ScreenFeedback::current().showProgress(this);
    const Json reply = co_await cuisineDishAPI::getDishCuisine(categoryId);
    ScreenFeedback::current().hideProgress();
    if (!self) co_return;
    itemmaster::placeCategoryItems(m_categories, categoryId, reply);
    redraw();
    emit categoryLoaded(categoryId);
}

// No value or an empty text means no filter and brings the category rows back. If the query
// throws, the item list stays empty and the screen is still redrawn.
void ItemList::_applyBrand(std::optional<QString> brand)
{
    m_brand = std::move(brand);
    m_brandItems = Json::array();
    if (m_brand && !m_brand->isEmpty()) {
        try {
            for (const RowMap &row : DBDishes::getItemsByBrand(*m_brand))
                m_brandItems.push_back(itemmaster::jsonOf(rowVariant(row)));
        } catch (const std::exception &e) {
            qWarning().noquote() << "item list: brand items not read:" << e.what();
        }
    }
    redraw();
}

void ItemList::setExpanded(const QString &categoryId, bool open)
{
    // Closing only forgets the id. Items already fetched stay in m_categories, so opening the row
    // again needs no request.
    if (!open) {
        m_open.remove(categoryId);
        return;
    }
    m_open.insert(categoryId);
    // The presence of dish_data marks a loaded category. The loop ends as soon as the fetch is
    // started, because the reply is merged into the very array being walked.
    for (const Json &c : m_categories)
        if (textOf(c, "cuisine_id") == categoryId && !c.contains("dish_data")) {
            getDishByCuisine(categoryId);
            return;
        }
}

QCoro::Task<void> ItemList::searchClick()
{
    QPointer<ItemList> self(this);
    const DialogResult r = co_await trevkoNav::openRoute(this, QStringLiteral("SearchDish"));
    if (!self) co_return;
    // The type is checked first, since QVariant would also convert most non-empty texts to true.
    // The result names no category, so everything is loaded again.
    if (r && r->typeId() == QMetaType::Bool && r->toBool()) co_await getData();
}

QCoro::Task<void> ItemList::addClick()
{
    QPointer<ItemList> self(this);
    // The editor returns the id of the category to refresh, or no value when there is nothing to
    // refresh.
    const std::optional<QString> category = co_await ItemScreen::add(this);
    if (!self || !category) co_return;
    co_await getDishByCuisine(*category);
}

QCoro::Task<void> ItemList::variantClick()
{
    QPointer<ItemList> self(this);
    const std::optional<QString> category = co_await VariantMatrixScreen::open(this);
    if (!self || !category) co_return;
    co_await getDishByCuisine(*category);
}

void ItemList::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Of all size changes, only a flip of orientation alters what redraw() builds; the layouts
    // handle the rest.
    if (masterUi::isPortrait(this) != m_portrait) redraw();
}

void ItemList::redraw()
{
    m_portrait = masterUi::isPortrait(this);
    // The scroll position has to be read before the old body goes. A body without the scroll area,
    // such as the progress view, leaves m_scrollValue as it was.
    if (m_body) {
        if (auto *s = m_body->findChild<QScrollArea *>(QStringLiteral("itemListScroll")))
            m_scrollValue = s->verticalScrollBar()->value();
        // Deleted later rather than at once: redraw() can be reached from a signal of a widget
        // inside this body, such as the brand box, and that widget must outlive its own handler.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("itemListBody"));
    auto *col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_body = body;
    m_root->addWidget(body, 1);
    if (m_portrait) col->addWidget(masterUi::appBar(this, tx("items")));
    QPointer<ItemList> self(this);
    if (!m_reply) {
        QWidget *p = TrevkoProgress::CustProgress(body);
        p->setParent(body);
        col->addWidget(p, 1);
        return;
    }
    // Code 101 is shown as the no-internet page, whose action calls retry(). An object with
    // another code falls through to the list, which has no category rows because getData() emptied
    // m_categories.
    if (api::successCode(*m_reply) == 101) {
        col->addWidget(new NoInternetDialog([self] { if (self) self->retry(); }, body), 1);
        return;
    }
    const auto &t = trevko::theme();
    auto *scroll = trevko::plainScroll(body, QStringLiteral("itemListScroll"));
    auto *inner = new QWidget;
    auto *ic = new QVBoxLayout(inner);
    ic->setContentsMargins(10, 10, 10, 10);
    ic->setSpacing(8);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(masterUi::outlinedButton(QStringLiteral("searchButton"), tx("txt_search"),
                                                QStringLiteral("search"), [self] { if (self) self->searchClick(); },
                                                inner));
    buttons->addWidget(masterUi::filledButton(QStringLiteral("addButton"), tx("add_new_item"), QStringLiteral("add"),
                                              [self] { if (self) self->addClick(); }, inner));
    buttons->addWidget(masterUi::outlinedButton(QStringLiteral("variantButton"), QStringLiteral("Variant item"),
                                                QStringLiteral("grid_view"), [self] { if (self) self->variantClick(); },
                                                inner));
    ic->addLayout(buttons);

    if (!m_brands.isEmpty()) {
        auto *brandRow = new QWidget(inner);
        brandRow->setObjectName(QStringLiteral("brandRow"));
        auto *bh = new QHBoxLayout(brandRow);
        bh->setContentsMargins(0, 0, 0, 0);
        bh->setSpacing(8);
        auto *tag = new QLabel(brandRow);
        tag->setPixmap(trevko::iconPixmap(QStringLiteral("sell"), 20, trevko::baseColor()));
        bh->addWidget(tag);
        auto *label = new QLabel(QStringLiteral("Brand:"), brandRow);
        label->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600;").arg(trevko::css(t.onSurface)));
        bh->addWidget(label);
        auto *combo = new QComboBox(brandRow);
        combo->setObjectName(QStringLiteral("brandChoice"));
        combo->setPlaceholderText(QStringLiteral("All brands"));
        // This entry has no item data, and the handler below turns that invalid QVariant into no
        // brand. The other entries carry the brand name as data.
        combo->addItem(QStringLiteral("All brands"));
        for (const QString &b : m_brands) combo->addItem(b, b);
        int current = 0;
        // The first entry shifts the brands by one: with brands A and B and B chosen, indexOf
        // gives 1 and the box index is 2.
        if (m_brand && !m_brand->isEmpty()) {
            const int at = m_brands.indexOf(*m_brand);
            if (at >= 0) current = at + 1;
        }
        combo->setCurrentIndex(current);
        // activated is sent for a choice by the user and not for setCurrentIndex above, so
        // rebuilding the box does not apply the brand again.
        connect(combo, &QComboBox::activated, this, [self, combo](int index) {
            if (!self) return;
            const QVariant v = combo->itemData(index);
            self->_applyBrand(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
        });
        bh->addWidget(combo, 1);
        if (m_brand && !m_brand->isEmpty()) {
            auto *count = new QLabel(QString::number(m_brandItems.size()) + QStringLiteral(" items"), brandRow);
            count->setObjectName(QStringLiteral("brandCount"));
            count->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(trevko::css(trevko::grayColor())));
            bh->addWidget(count);
        }
        ic->addWidget(brandRow);
    }

    if (m_brand && !m_brand->isEmpty()) {
        const QString brand = *m_brand;
        for (const Json &item : m_brandItems) {
            auto *tile = new BrandItemTile(itemmaster::variantOf(item).toMap(), {}, inner);
            // The brand is captured as a copy because _applyBrand() reassigns m_brand. The
            // reported category id is not needed here, as the brand query is run again as a whole.
            tile->m_onChange = [self, brand](const QString &) {
                if (self) self->_applyBrand(brand);
            };
            ic->addWidget(tile);
        }
    } else {
        int i = 0;
        for (const Json &c : m_categories) ic->addWidget(catRow(c, i++, inner));
    }
    ic->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    // A new scroll area has no range until it is laid out, and a value set now would be cut to
    // that range. The queued call sets it later, from a copy, since m_scrollValue may have changed
    // by then.
    const int keep = m_scrollValue;
    QPointer<QScrollArea> s(scroll);
    QMetaObject::invokeMethod(scroll, [s, keep] { if (s) s->verticalScrollBar()->setValue(keep); },
                              Qt::QueuedConnection);
}

QWidget *ItemList::catRow(const Json &category, int index, QWidget *parent)
{
    const QString id = textOf(category, "cuisine_id");
    auto *row = new masterUi::Expander(QStringLiteral("catRow%1").arg(index), QStringLiteral("category"),
                                       textOf(category, "cuisine_name"), parent);
    row->setProperty("categoryId", id);
    // The open state is restored before toggled is connected, so a rebuild does not reach
    // setExpanded() and start a request.
    row->setExpanded(m_open.contains(id));
    QPointer<ItemList> self(this);
    connect(row, &masterUi::Expander::toggled, this, [self, id](bool open) {
        if (self) self->setExpanded(id, open);
    });
    // An empty array counts as loaded and gives a row without tiles. The loading text appears only
    // while no item array has been merged in.
    if (category.contains("dish_data") && category["dish_data"].is_array()) {
        for (const Json &item : category["dish_data"]) {
            // The category fetched again is the one the tile reports, not necessarily the one this
            // row stands for.
            auto *tile = new ItemUI(itemmaster::variantOf(item).toMap(),
                                    [self](const QString &categoryId) {
                                        if (self) self->getDishByCuisine(categoryId);
                                    },
                                    row->body());
            row->bodyColumn()->addWidget(tile);
        }
    } else {
        auto *wait = new QLabel(tx("loading_data") + QStringLiteral("..."), row->body());
        wait->setObjectName(QStringLiteral("loadingData"));
        wait->setMinimumHeight(100);
        wait->setAlignment(Qt::AlignCenter);
        wait->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(trevko::css(trevko::grayColor())));
        row->bodyColumn()->addWidget(wait);
    }
    return row;
}
