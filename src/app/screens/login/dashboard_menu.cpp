/*
 * Draws a menu as a grid of tappable cards and provides the scrolled column such a grid can stand
 * in. setEntries() replaces the cards and calls relayout(), which takes the shape from the window
 * and the card size from the grid's own width, then fixes the grid's height. Each resize repeats
 * relayout() with the same cards. A click ends in MenuCard::tap(), which runs the entry's action.
 */
#include "screens/login/dashboard_menu.h"

#include "helper/color_helper.h"
#include "helper/dimen_helper.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"

#include <QFile>
#include <QGridLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

QPixmap menuImage(const QString &image, int px, const QColor &colour)
{
    // An image of "ui/list.png" is looked up as ":/images/ui/list.png". A file that exists but
    // cannot be decoded falls through to the icons as a missing one does.
    const QString path = QStringLiteral(":/images/") + image;
    if (QFile::exists(path)) {
        QPixmap pm(path);
        if (!pm.isNull()) return pm.scaled(px, px, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // The keys must match the entries' image names exactly; an unlisted name gets the "apps" icon.
    // The colour applies to these icons only, not to a shipped picture.
    static const QHash<QString, QString> icons{
        {QStringLiteral("ui/list.png"), QStringLiteral("list_alt")},
        {QStringLiteral("ui/kds.png"), QStringLiteral("soup_kitchen")},
        {QStringLiteral("ic_orders.png"), QStringLiteral("receipt_long")},
        {QStringLiteral("ui/profile.png"), QStringLiteral("person")},
        {QStringLiteral("ui/support.png"), QStringLiteral("support_agent")},
        {QStringLiteral("ui/help.png"), QStringLiteral("help_outline")},
        {QStringLiteral("ui/logout.png"), QStringLiteral("logout")},
        {QStringLiteral("ui/setting.png"), QStringLiteral("settings")},
        {QStringLiteral("ui/report.png"), QStringLiteral("assessment")},
        {QStringLiteral("ui/cart.png"), QStringLiteral("shopping_cart")},
        {QStringLiteral("ui/print.png"), QStringLiteral("print")},
    };
    return trevko::iconPixmap(icons.value(image, QStringLiteral("apps")), px, colour);
}

MenuCard::MenuCard(const Model &entry, int position, QWidget *parent)
    : QWidget(parent), m_title(entry.title), m_action(entry.action)
{
    setObjectName(QStringLiteral("menuCard"));
    setCursor(Qt::PointingHandCursor);
    // A QWidget subclass paints its style sheet background only with this attribute; without it
    // the card's fill and border would be missing. The #menuCard selector depends on the object
    // name set above.
    setAttribute(Qt::WA_StyledBackground, true);
    const bool dark = ColorHelper::isDark(parent);
    // The colour follows from the card's place in the menu, so moving an entry changes its tint.
    const QColor colour = ColorHelper::itemColor(position, QStringLiteral("multi"), parent);
    // Flat on a dark surface in the dark theme, a light raised card otherwise.
    setStyleSheet(QStringLiteral("#menuCard { background: %1; border-radius: 14px; %2 }")
                      .arg(dark ? QStringLiteral("#1E1E20") : QStringLiteral("white"),
                           dark ? QString() : QStringLiteral("border: 1px solid #E3E8EE;")));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(8, 10, 8, 10);
    col->addStretch(1);
    auto *circle = new QLabel(this);
    circle->setObjectName(QStringLiteral("circle"));
    // The radius of 32 in the style below is half this size, which makes the square a circle;
    // change both together.
    circle->setFixedSize(64, 64);
    circle->setAlignment(Qt::AlignCenter);
    circle->setStyleSheet(QStringLiteral("background: %1; border-radius: 32px;").arg(trevko::css(trevko::withOpacity(colour, 0.18))));
    circle->setPixmap(menuImage(entry.image, 34, colour));
    col->addWidget(circle, 0, Qt::AlignHCenter);
    auto *title = new QLabel(entry.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(trevko::css(trevko::theme().onSurface)));
    // Room for two lines of title plus 4 px: with a line spacing of 17 the limit is 38 px.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 2 + 4);
    col->addWidget(title);
    col->addStretch(1);
}

void MenuCard::tap()
{
    if (m_action) {
        // The local copy keeps the callable alive while it runs, even if the action destroys this
        // card and m_action with it.
        const auto action = m_action;
        action();
    }
}

void MenuCard::mouseReleaseEvent(QMouseEvent *e)
{
    // A release outside the card does nothing, so a press can be called off by dragging away.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) tap();
}

MenuGrid::Shape MenuGrid::shapeFor(const QSize &window, double landscape, double portraitWide, double portraitNarrow)
{
    // A square window counts as portrait. 1280x800 gives 4 columns, 600x900 gives 3 and 400x800
    // gives 2.
    const bool portrait = window.width() <= window.height();
    if (!portrait) return {4, landscape};
    if (window.width() >= 420) return {3, portraitWide};
    return {2, portraitNarrow};
}

MenuGrid::MenuGrid(double landscape, double portraitWide, double portraitNarrow, int gap, QWidget *parent)
    : QWidget(parent), m_land(landscape), m_wide(portraitWide), m_narrow(portraitNarrow), m_gap(gap)
{
    setObjectName(QStringLiteral("menuGrid"));
    auto *grid = new QGridLayout(this);
    // relayout() counts only m_gap between cards, so the margins must stay zero and the spacing
    // equal to the gap.
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(gap);
}

void MenuGrid::setEntries(const std::vector<Model> &entries)
{
    // A card's own action may have led here, so old cards are taken out now and deleted later from
    // the event loop.
    for (MenuCard *c : m_cards) {
        c->hide();
        c->setParent(nullptr);
        c->deleteLater();
    }
    m_cards.clear();
    for (size_t i = 0; i < entries.size(); ++i) m_cards << new MenuCard(entries[i], int(i), this);
    relayout();
}

QList<MenuCard *> MenuGrid::cards() const { return m_cards; }

void MenuGrid::relayout()
{
    // Emptying the grid deletes only its layout items; the cards belong to this widget and are
    // added again below.
    auto *grid = static_cast<QGridLayout *>(layout());
    m_shape = shapeFor(window() ? window()->size() : size(), m_land, m_wide, m_narrow);
    while (grid->count()) delete grid->takeAt(0);
    const int cols = m_shape.columns;
    // 600 stands in while the grid has no width yet; the next resize corrects it.
    const int w = width() > 0 ? width() : 600;
    // A width of 1000 with 4 columns and a gap of 12 gives (1000 - 36) / 4 = 241, and an aspect of
    // 1.2 then gives a height of 200.
    const int cardW = std::max(60, (w - (cols - 1) * m_gap) / cols);
    const int cardH = int(cardW / m_shape.aspect);
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setFixedHeight(cardH);
        m_cards[i]->setMinimumWidth(0);
        grid->addWidget(m_cards[i], i / cols, i % cols);
        m_cards[i]->show();
    }
    // Goes over all 4 possible columns because a grid keeps old stretches: after a change from 4
    // to 2, columns 2 and 3 would still take space.
    for (int c = 0; c < 4; ++c) grid->setColumnStretch(c, c < cols ? 1 : 0);
    // The grid claims the height of all its rows, so the page scrolls
    // instead of squeezing the cards.
    const int rows = (int(m_cards.size()) + cols - 1) / cols;
    // Seven cards in 4 columns make (7 + 3) / 4 = 2 rows, so 2 * 200 + 12 = 412 px. No cards give
    // height 0.
    setFixedHeight(rows > 0 ? rows * cardH + (rows - 1) * m_gap : 0);
}

void MenuGrid::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Within a window the new height depends on width and window size, not on the old height, so
    // the resize it causes settles.
    relayout();
}

QVBoxLayout *dashboardColumn(QVBoxLayout *col, QWidget *page, const QWidget *sizeContext, bool busy,
                             const QString &bodyName)
{
    // The caller must test for nullptr before adding cards.
    if (busy) {
        col->addStretch(1);
        auto *mark = TrevkoProgress::CustProgress(page);
        mark->setObjectName(QStringLiteral("menuProgress"));
        col->addWidget(mark, 0, Qt::AlignCenter);
        col->addStretch(1);
        return nullptr;
    }
    auto *scroll = new QScrollArea(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *body = new QWidget;
    body->setObjectName(bodyName);
    body->setStyleSheet(QStringLiteral("#%1 { background: transparent; }").arg(bodyName));
    auto *outer = new QHBoxLayout(body);
    auto *column = new QWidget(body);
    column->setMinimumWidth(int(DimenHelper::contextBoxWidth(sizeContext)));
    column->setMaximumWidth(int(DimenHelper::contextBoxWidth(sizeContext, QStringLiteral("max"))));
    auto *c = new QVBoxLayout(column);
    // The outer stretches centre the column once it reaches its maximum width; its factor of 10
    // gives it most of the space before that.
    outer->addStretch(1);
    outer->addWidget(column, 10);
    outer->addStretch(1);
    scroll->setWidget(body);
    col->addWidget(scroll, 1);
    return c;
}
