/*
 * Loads the categories, lets the cashier pick one and swaps the item grid to match. The
 * constructor shows a progress marker and launches start(), which after a short wait calls
 * setMenu(); that filters the categories, builds or refills the frame and ends in cuisineClick().
 * A tap or changeTab() runs select() and then cuisineClick(), which shows a marker before it makes
 * the new grid. m_selectedIndex is an index into m_categories and a row of the list alike, and the
 * delegate paints the selection from it, so list and vector must keep the same order.
 */
#include "ui/menu_ui.h"

#include "database/db_cuisine.h"
#include "helper/clock.h"
#include "helper/color_helper.h"
#include "provider/place_order_provider.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/menu_cuisine_dish.h"

#include <QBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVariantAnimation>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QPointer<MenuUI> g_menu;

// Category rows (column) and chips (strip); the selected one filled with the
// base colour in white, slightly larger text.
class CategoryDelegate : public QStyledItemDelegate {
public:
    // Parented to the menu, since setItemDelegate() takes no ownership and the list itself may be
    // deleted by buildFrame().
    CategoryDelegate(MenuUI *menu, bool horizontal) : QStyledItemDelegate(menu), m_menu(menu), m_horizontal(horizontal) {}

    // A chip is measured in the bold 16 font of the selected state even when it is not selected,
    // so chips keep their width as the selection moves. A 60 px text gives a 96 px chip, of which
    // paint() insets 4 px on each side.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        const QString text = index.data().toString();
        if (m_horizontal) return QSize(QFontMetrics(trevko::font(16, QFont::Bold)).horizontalAdvance(text) + 36, 40);
        return QSize(100, 48);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const bool sel = m_menu && index.row() == m_menu->selectedIndex();
        // The fill moves from the row left to the row chosen.
        const double t = m_menu ? m_menu->selectionProgress() : 1.0;
        // Only the row just left fades out. At t = 0.25 the chosen row is filled at 0.25 and this
        // one at 0.75; once t reaches 1 it is drawn like the other rows. Before the first change
        // previousIndex() is -1, which matches no row.
        const bool leaving = m_menu && !sel && index.row() == m_menu->previousIndex() && t < 1.0;
        QColor fill = ColorHelper::BASECLR();
        fill.setAlphaF(sel ? t : (leaving ? 1.0 - t : 0.0));
        const QString text = index.data().toString();
        const QColor fg = trevko::theme().onSurface;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (m_horizontal) {
            const QRectF r = QRectF(option.rect).adjusted(4, 5, -4, -5);
            if (sel || leaving) {
                p->setPen(Qt::NoPen);
                p->setBrush(fill);
            } else {
                p->setPen(QPen(ColorHelper::BORDERCLR(), 1));
                p->setBrush(Qt::NoBrush);
            }
            p->drawRoundedRect(r, r.height() / 2, r.height() / 2);
            p->setPen(sel ? QColor(Qt::white) : fg);
            p->setFont(trevko::font(sel ? 16 : 14, sel ? QFont::Bold : QFont::Normal));
            p->drawText(r, Qt::AlignCenter, text);
        } else {
            const QRect r = option.rect.adjusted(4, 3, -4, -3);
            QRect textBox = r.adjusted(12, 0, -8, 0);
            if (leaving) {
                p->setPen(Qt::NoPen);
                p->setBrush(fill);
                p->drawRoundedRect(r, 6, 6);
            }
            if (sel) {
                p->setPen(Qt::NoPen);
                p->setBrush(fill);
                p->drawRoundedRect(r, 6, 6);
                const QPixmap arrow = trevko::iconPixmap(QStringLiteral("chevron_right"), 22, Qt::white);
                p->drawPixmap(r.right() - 26, r.center().y() - 11, arrow);
                // Ends the text short of the arrow, which starts 26 px from the right edge.
                textBox.setRight(r.right() - 30);
                p->setPen(Qt::white);
                p->setFont(trevko::font(16, QFont::Bold));
            } else {
                p->setPen(Qt::NoPen);
                p->setBrush(ColorHelper::MEDIUMGREY());
                p->drawRoundedRect(QRect(r.left() + 4, r.center().y() - 8, 4, 16), 2, 2);
                textBox.setLeft(r.left() + 16);
                p->setPen(fg);
                p->setFont(trevko::font(14));
            }
            // Elided at twice the box width because the text may wrap: a long name gets about two
            // lines before the dots.
            p->drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap,
                        QFontMetrics(p->font()).elidedText(text, Qt::ElideRight, textBox.width() * 2));
        }
        p->restore();
    }

private:
    QPointer<MenuUI> m_menu;
    bool m_horizontal;
};

// Anything but a JSON array gives an empty list, which setMenu() takes as no filter.
QStringList textList(const Json &list)
{
    QStringList out;
    if (!list.is_array()) return out;
    for (const Json &v : list) out << rec::textForm(v);
    return out;
}

} // namespace

MenuUI::MenuUI(std::optional<QString> catIds, QWidget *parent) : QWidget(parent), m_catIds(std::move(catIds))
{
    setObjectName(QStringLiteral("MenuUI"));
    g_menu = this;
    PlaceOrderProvider *prov = PlaceOrderProvider::current();
    // Read once: a later change of menuUi does not turn a menu that already exists.
    m_horizontal = prov && prov->menuUi == QLatin1String("horizontal");
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_selAnim = new QVariantAnimation(this);
    m_selAnim->setStartValue(0.0);
    m_selAnim->setEndValue(1.0);
    m_selAnim->setDuration(180);
    QPointer<MenuUI> me(this);
    // The delegate reads selectionProgress() while painting, so each animation step only has to
    // ask for a repaint.
    connect(m_selAnim, &QVariantAnimation::valueChanged, this, [me] {
        if (me && me->m_list) me->m_list->viewport()->update();
    });
    buildFrame();
    start();
}

MenuUI::~MenuUI()
{
    // A newer menu may have registered itself before this one is destroyed; its entry must stay.
    if (g_menu == this) g_menu = nullptr;
}

MenuUI *MenuUI::globalKey() { return g_menu.data(); }

QCoro::Task<void> MenuUI::start()
{
    QPointer<MenuUI> self(this);
    co_await Clock::current().delay(10ms);
    if (!self) co_return;
    // Read after the wait, so a setMenu() call made meanwhile is honoured and not overwritten by
    // the constructor's ids.
    std::optional<QString> ids = self->m_catIds;
    co_await self->setMenu(ids);
}

// Builds one of three bodies: a progress marker while m_categories is unset, a blank widget when
// it is empty, otherwise the list with the grid area. In the first two m_list and m_gridLayout
// stay null, and the methods that use them test for that.
void MenuUI::buildFrame()
{
    if (m_body) {
        m_root->removeWidget(m_body);
        // Takes the list, the grid area and its layout along as children, hence the raw pointers
        // reset below. m_grid and m_gridContent are QPointers and clear themselves.
        delete m_body;
        m_body = nullptr;
        m_list = nullptr;
        m_gridArea = nullptr;
        m_gridLayout = nullptr;
    }
    if (!m_categories) {
        m_body = TrevkoProgress::CustProgress(this);
        m_body->setParent(this);
        m_body->setObjectName(QStringLiteral("menuProgress"));
        m_root->addWidget(m_body);
        return;
    }
    m_body = new QWidget(this);
    m_body->setObjectName(m_horizontal ? QStringLiteral("menuStrip") : QStringLiteral("menuColumn"));
    m_root->addWidget(m_body);
    if (m_categories->empty()) return;

    QBoxLayout *lay = m_horizontal ? static_cast<QBoxLayout *>(new QVBoxLayout(m_body))
                                   : static_cast<QBoxLayout *>(new QHBoxLayout(m_body));
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    m_list = new QListWidget(m_body);
    m_list->setObjectName(QStringLiteral("categoryList"));
    m_list->setItemDelegate(new CategoryDelegate(this, m_horizontal));
    // The view keeps no selection of its own; the delegate draws it from m_selectedIndex, and
    // clicked still fires.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    // Rows share one fixed size, but chips are as wide as their text.
    m_list->setUniformItemSizes(!m_horizontal);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    if (m_horizontal) {
        m_list->setFlow(QListView::LeftToRight);
        m_list->setWrapping(false);
        m_list->setFixedHeight(50);
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    QPointer<MenuUI> self(this);
    connect(m_list, &QListWidget::clicked, this, [self](const QModelIndex &i) {
        if (self) self->tapCategory(i.row());
    });
    m_gridArea = new QWidget(m_body);
    m_gridArea->setObjectName(QStringLiteral("gridArea"));
    m_gridLayout = new QVBoxLayout(m_gridArea);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);
    if (m_horizontal) {
        lay->addWidget(m_list);
        auto *divider = new QFrame(m_body);
        divider->setFrameShape(QFrame::HLine);
        divider->setObjectName(QStringLiteral("stripDivider"));
        lay->addWidget(divider);
        lay->addWidget(m_gridArea, 1);
    } else {
        lay->addWidget(m_list, 25);
        lay->addWidget(m_gridArea, 75);
    }
    fillList();
}

void MenuUI::fillList()
{
    if (!m_list || !m_categories) return;
    m_list->clear();
    // A category without a name still gets a row, or later rows would no longer match their index
    // in m_categories.
    for (const CuisinePojo &c : *m_categories) m_list->addItem(c.cuisineName.value_or(QString()));
}

QCoro::Task<void> MenuUI::setMenu(std::optional<QString> catIds)
{
    m_catIds = catIds;
    std::vector<CuisinePojo> all;
    try {
        all = DBCuisine::getCuisines(true, catIds.value_or(QString()));
    } catch (const std::exception &e) {
        // After a failed load `all` stays empty, so the menu ends up blank instead of keeping its
        // progress marker.
        qWarning().noquote() << "MenuUI: category load failed:" << e.what();
    }
    const PlaceOrderProvider *prov = PlaceOrderProvider::current();
    const QStringList filter = prov ? textList(prov->showCategory) : QStringList();
    std::vector<CuisinePojo> kept;
    if (filter.isEmpty() || filter.size() == qsizetype(all.size())) {
        kept = std::move(all);
    } else {
        for (CuisinePojo &c : all)
            if (filter.contains(c.cuisineId.value_or(QString()))) kept.push_back(std::move(c));
    }
    const bool hadList = m_categories.has_value() && !m_categories->empty();
    m_categories = std::move(kept);
    // The position is kept, not the category: with row 5 selected and four categories left it
    // falls back to 0. onSelectedIndex is not called for this.
    if (m_selectedIndex >= int(m_categories->size())) m_selectedIndex = 0;
    // The frame first, so the grid has its place.
    if (hadList && !m_categories->empty()) {
        fillList();
        if (m_list) m_list->viewport()->update();
    } else {
        buildFrame();
    }
    // Not awaited: setMenu() finishes with the marker showing and grid() null; the grid follows
    // about 50 ms later.
    cuisineClick();
    co_return;
}

void MenuUI::setGridArea(bool progress)
{
    if (!m_gridLayout) return;
    if (m_gridContent) {
        m_gridLayout->removeWidget(m_gridContent);
        // Clears m_gridContent, and m_grid too when the content was a grid, so grid() is null
        // while the marker shows.
        delete m_gridContent.data();
    }
    if (progress) {
        QWidget *w = TrevkoProgress::CustProgress(m_gridArea);
        w->setParent(m_gridArea);
        w->setObjectName(QStringLiteral("gridProgress"));
        m_gridContent = w;
    } else {
        if (!m_categories || m_selectedIndex < 0 || m_selectedIndex >= int(m_categories->size())) return;
        auto *grid = new MenuCuisineDish((*m_categories)[size_t(m_selectedIndex)].cuisineId.value_or(QString()), false,
                                         m_gridArea);
        m_grid = grid;
        m_gridContent = grid;
    }
    m_gridLayout->addWidget(m_gridContent);
    // A child added to a parent already on screen stays hidden until shown.
    if (isVisible()) m_gridContent->show();
}

QCoro::Task<void> MenuUI::cuisineClick()
{
    QPointer<MenuUI> self(this);
    setGridArea(true);
    co_await Clock::current().delay(50ms);
    if (!self) co_return;
    // The category is looked up after the wait, so with taps at 0 and 20 ms both runs build the
    // grid of the second one.
    self->setGridArea(false);
}

void MenuUI::changeTab(int index)
{
    // Position 0 is ignored here, while tapCategory() accepts it.
    if (!m_categories || index <= 0 || index >= int(m_categories->size())) return;
    select(index);
    cuisineClick();
}

void MenuUI::tapCategory(int index)
{
    if (!m_categories || index < 0 || index >= int(m_categories->size())) return;
    select(index);
    cuisineClick();
}

void MenuUI::select(int index)
{
    // Choosing the current row again starts no animation, but still notifies, and the caller still
    // rebuilds the grid.
    if (index != m_selectedIndex) {
        m_prevIndex = m_selectedIndex;
        m_selAnim->stop();
        m_selAnim->start();
    }
    m_selectedIndex = index;
    // Runs before the caller's cuisineClick(), so the callback still finds the old grid in place.
    noteSelected();
    if (m_list) m_list->viewport()->update();
}

double MenuUI::selectionProgress() const
{
    // At rest this is 1, so the selected row is fully filled even if no animation has ever run.
    return m_selAnim->state() == QAbstractAnimation::Running ? m_selAnim->currentValue().toDouble() : 1.0;
}

void MenuUI::noteSelected()
{
    if (onSelectedIndex) onSelectedIndex(m_selectedIndex);
}
