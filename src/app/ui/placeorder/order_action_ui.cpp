/*
 * Draws a bar of two tabs and marks the one whose key equals the current action. A tap only calls
 * the host's callback; the mark moves when the host passes a new action to setAction(). That call
 * and the provider's changed signal both lead to redraw(), which gives each tab its label, state
 * and callback through setTab(). A tab animates its indicator and symbol when its state flips, and
 * otherwise takes on its look at once.
 */
#include "ui/placeorder/order_action_ui.h"

#include "provider/place_order_provider.h"
#include "ui/common/base_text.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/elided_label.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QVBoxLayout>

OrderActionTab::OrderActionTab(const QString &key, const QString &icon, QWidget *parent)
    : QFrame(parent), m_key(key), m_icon(icon)
{
    setObjectName(key);
    setCursor(Qt::PointingHandCursor);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(6, 8, 6, 0);
    col->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    m_symbol = new QLabel(this);
    m_symbol->setObjectName(QStringLiteral("symbol"));
    m_fade = new QGraphicsOpacityEffect(m_symbol);
    m_fade->setOpacity(1.0);
    // Only while the symbol fades in: at rest the effect drew nothing of it
    // in a render of the screen.
    m_fade->setEnabled(false);
    // The label takes ownership of the effect, so m_fade is valid only as long as m_symbol.
    m_symbol->setGraphicsEffect(m_fade);
    row->addWidget(m_symbol);
    m_label = new ElidedLabel(QString(), this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setAlignment(Qt::AlignCenter);
    row->addWidget(m_label, 1);
    row->addStretch(1);
    col->addLayout(row);
    m_indicator = new QFrame(this);
    m_indicator->setObjectName(QStringLiteral("indicator"));
    m_indicator->setFixedHeight(3);
    m_indicator->setFixedWidth(0);
    m_indicator->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(trevko::css(trevko::baseText())));
    // Centred, so the bar grows to both sides from the middle of the tab.
    col->addWidget(m_indicator, 0, Qt::AlignHCenter);
}

// The fraction is cut off, not rounded: a selected tab 150 wide gives 97.5 and so 97.
int OrderActionTab::indicatorTarget() const { return m_selected ? int(width() * 0.65) : 0; }

void OrderActionTab::setTab(const QString &label, bool selected, std::function<void()> onTap)
{
    m_onTap = std::move(onTap);
    m_label->setFullText(label);
    // Must be worked out before m_selected is overwritten. m_drawn is false on the first call, so
    // a tab that starts out selected appears without animation.
    const bool changed = m_drawn && selected != m_selected;
    m_selected = selected;
    setProperty("selected", selected);
    paintState(changed);
    m_drawn = true;
}

// Colour, icon and font weight change at once in either case; only the indicator's width and the
// symbol's opacity are animated.
void OrderActionTab::paintState(bool animate)
{
    const QColor colour = m_selected ? trevko::baseText() : trevko::withOpacity(trevko::theme().onSurface, 0.75);
    m_symbol->setPixmap(trevko::iconPixmap(m_icon, 20, colour));
    QFont f = m_label->font();
    f.setWeight(m_selected ? QFont::ExtraBold : QFont::Bold);
    m_label->setFont(f);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(trevko::css(colour)));
    const int target = indicatorTarget();
    // An older animation still running would keep writing its own widths against the new target.
    if (m_widthAnim) m_widthAnim->stop();
    if (!animate) {
        m_indicator->setFixedWidth(target);
        return;
    }
    auto *grow = new QPropertyAnimation(m_indicator, "minimumWidth", this);
    grow->setDuration(280);
    grow->setEasingCurve(QEasingCurve::InOutCubic);
    // Starts from the present width, so a switch halfway through an animation continues from there
    // without a jump.
    grow->setStartValue(m_indicator->width());
    grow->setEndValue(target);
    QFrame *bar = m_indicator;
    // The animated property sets just the minimum, while setFixedWidth() has also pinned the
    // maximum; each step therefore sets both.
    connect(grow, &QPropertyAnimation::valueChanged, bar, [bar](const QVariant &v) { bar->setFixedWidth(v.toInt()); });
    m_widthAnim = grow;
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    if (m_fadeAnim) m_fadeAnim->stop();
    auto *fade = new QPropertyAnimation(m_fade, "opacity", this);
    fade->setDuration(220);
    fade->setKeyValueAt(0.0, 0.0);
    fade->setKeyValueAt(1.0, 1.0);
    m_fadeAnim = fade;
    // The effect is on only during the fade. A fade stopped midway does not emit finished, so it
    // cannot switch the effect off under the one that follows.
    m_fade->setEnabled(true);
    QGraphicsOpacityEffect *effect = m_fade;
    connect(fade, &QPropertyAnimation::finished, effect, [effect] { effect->setEnabled(false); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void OrderActionTab::mouseReleaseEvent(QMouseEvent *e)
{
    QFrame::mouseReleaseEvent(e);
    // A release outside the tab does not count, so dragging off before letting go cancels the tap.
    // The callback may be empty.
    if (rect().contains(e->position().toPoint()) && m_onTap) m_onTap();
}

void OrderActionTab::resizeEvent(QResizeEvent *e)
{
    QFrame::resizeEvent(e);
    // The target depends on the tab's width and must follow it, but a running animation sets the
    // width itself and is left to finish.
    if (!m_widthAnim) m_indicator->setFixedWidth(indicatorTarget());
}

OrderActionUI::OrderActionUI(QString action, Callback onSearch, Callback onQuick, QWidget *parent)
    : QFrame(parent), m_action(std::move(action)), m_onSearch(std::move(onSearch)), m_onQuick(std::move(onQuick))
{
    setObjectName(QStringLiteral("orderActionUI"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_search = new OrderActionTab(QStringLiteral("search"), QStringLiteral("search"), this);
    m_quick = new OrderActionTab(QStringLiteral("takeaway"), QStringLiteral("shopping_bag"), this);
    row->addWidget(m_search, 1);
    row->addWidget(m_quick, 1);
    col->addLayout(row);
    auto *divider = new QFrame(this);
    divider->setObjectName(QStringLiteral("divider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::dividerColor())));
    col->addWidget(divider);
    // Without a provider at this point the bar is redrawn only through setAction().
    if (PlaceOrderProvider *provider = PlaceOrderProvider::current())
        connect(provider, &PlaceOrderProvider::changed, this, [this] { redraw(); });
    redraw();
}

void OrderActionUI::setAction(QString action, Callback onSearch, Callback onQuick)
{
    m_action = std::move(action);
    m_onSearch = std::move(onSearch);
    m_onQuick = std::move(onQuick);
    // Needed even when the action is unchanged, because it also passes the new callbacks on to the
    // tabs.
    redraw();
}

// Gives null for a key that belongs to neither tab, so the caller has to check.
OrderActionTab *OrderActionUI::tab(const QString &key) const
{
    if (key == m_search->key()) return m_search;
    if (key == m_quick->key()) return m_quick;
    return nullptr;
}

void OrderActionUI::redraw()
{
    _tabItem(m_search, trevko::tr(QStringLiteral("txt_search")), m_onSearch);
    _tabItem(m_quick, trevko::tr(QStringLiteral("quick")), m_onQuick);
}

void OrderActionUI::_tabItem(OrderActionTab *tab, const QString &label, const Callback &callback)
{
    // An action that matches neither key leaves both tabs unmarked, as the two are compared
    // independently.
    tab->setTab(label, m_action == tab->key(), callback);
}
