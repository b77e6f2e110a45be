/*
 * Builds the widgets that order screens are put together from, plus small helpers for redrawing,
 * closing a page and asking a question. A redraw can begin with newContent, split its row with
 * listWithPane, and fill the pane from detailColumn or failedReplyBody; reselect then empties and
 * refills that pane on a tap. Nothing is stored here between calls: pane, content and selection
 * belong to the calling screen. Theme colours are written into the styles when a widget is built,
 * so a theme change shows only after a rebuild.
 */
#include "screens/orders/order_widgets.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "screens/orders/delivery_widgets.h"
#include "ui/common/base_text.h"
#include "ui/common/trevko_alert.h"
#include "ui/common/trevko_page_parts.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/order_items_ui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace orderWidgets {

QLabel *label(const QString &text, int px, int weight, const QColor &color)
{
    auto *l = new QLabel(text);
    // Plain text keeps Qt from guessing at rich text, so angle brackets in an order's own text
    // show as typed.
    l->setTextFormat(Qt::PlainText);
    l->setFont(trevko::font(px, weight));
    // Drawn on the theme's own card or page: a status colour that reads there.
    if (color.isValid()) l->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::onTheme(color))));
    return l;
}

QFrame *card(const QString &objectName)
{
    auto *f = new QFrame;
    f->setObjectName(objectName);
    // The style is bound to the objectName, so widgets inside the card don't inherit its border
    // and fill. Renaming the card afterwards would lose the style.
    f->setStyleSheet(QStringLiteral("#%1{background:%2;border-radius:10px;border:1px solid %3;}")
                         .arg(objectName, trevko::css(trevko::theme().surface), trevko::css(trevko::theme().divider)));
    return f;
}

QFrame *rule()
{
    auto *l = new QFrame;
    l->setFrameShape(QFrame::HLine);
    // A QFrame line is painted in the foreground colour, so the divider's tint is set as color
    // rather than background.
    l->setStyleSheet(QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().divider)));
    return l;
}

QWidget *appBar(QWidget *owner, const QString &title, const QList<QWidget *> &actions)
{
    auto *bar = new QFrame(owner);
    bar->setObjectName(QStringLiteral("appBar"));
    bar->setStyleSheet(QStringLiteral("#appBar { background:%1; }").arg(trevko::baseColor().name()));
    bar->setFixedHeight(56);
    auto *h = new QHBoxLayout(bar);
    h->setContentsMargins(4, 0, 8, 0);
    h->addWidget(trevkoParts::backArrow(owner, bar));
    auto *t = new QLabel(title, bar);
    t->setTextFormat(Qt::PlainText);
    t->setObjectName(QStringLiteral("title"));
    t->setStyleSheet(QStringLiteral("color:white; font-size:18px; font-weight:600;"));
    // The title takes all spare width, which pushes the actions to the right edge.
    h->addWidget(t, 1);
    trevkoParts::addActions(bar, h, actions);
    return bar;
}

// Returned as a plain QWidget, but dateFilterButton casts it back to QToolButton with static_cast,
// so the created type must not change without that cast.
QWidget *barAction(const QString &objectName, const QString &glyph, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setIcon(trevko::icon(glyph, 24, Qt::white));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QWidget *summaryUI(const std::vector<localOrders::SummaryRow> &rows, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("billSummary"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 4, 12, 4);
    col->setSpacing(0);
    for (const localOrders::SummaryRow &r : rows) {
        QWidget *row = r.points ? trevkoOrder::calPointRow(r.label, r.amount, r.note) : trevkoOrder::calRow(r.label, r.amount);
        row->setParent(w);
        col->addWidget(row);
    }
    return w;
}

QLabel *statusChip(const QString &text, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("statusChip"));
    // The fill is the text's own colour at 12% opacity, so one colour argument styles the whole
    // chip.
    l->setStyleSheet(QStringLiteral("color:%1; background:%2; border-radius:4px; padding:1px 6px;"
                                    " font-size:11px; font-weight:700;")
                         .arg(trevko::css(color), trevko::css(trevko::withOpacity(color, 0.12))));
    return l;
}

// A square counts as portrait: 600 by 600 gives true, 601 by 600 gives false.
bool isPortrait(const QWidget *w) { return !(w->width() > w->height()); }

QWidget *emptyState(const QString &glyph, const QString &text, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("emptyState"));
    auto *col = new QVBoxLayout(w);
    // This stretch and its equal below the text share the spare height, keeping icon and text
    // centred vertically.
    col->addStretch(1);
    auto *icon = new QLabel(w);
    icon->setPixmap(trevko::iconPixmap(glyph, 56, trevko::theme().hint));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    auto *l = new QLabel(text, w);
    l->setTextFormat(Qt::PlainText);
    l->setObjectName(QStringLiteral("emptyText"));
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:%1; font-size:15px;").arg(trevko::css(trevko::theme().hint)));
    col->addWidget(l);
    col->addStretch(1);
    return w;
}

// The null returned in portrait is a signal, not a failure: PagedOrderList keeps it as its pane,
// and its redrawPane then does nothing.
QWidget *listWithPane(QWidget *body, QHBoxLayout *row, QWidget *panel, bool portrait)
{
    if (portrait) {
        row->addWidget(panel, 1);
        return nullptr;
    }
    // List and pane share the width 3 to 7: in a row 1001 pixels wide without spacing, the divider
    // takes 1, the list 300 and the pane 700, unless minimum sizes demand otherwise.
    row->addWidget(panel, 3);
    auto *div = new QFrame(body);
    div->setFixedWidth(1);
    div->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::dividerColor())));
    row->addWidget(div);
    auto *pane = new QWidget(body);
    pane->setObjectName(QStringLiteral("detailPane"));
    // PagedOrderList casts the pane's layout to QVBoxLayout unchecked, so the pane must keep this
    // layout type.
    auto *pl = new QVBoxLayout(pane);
    pl->setContentsMargins(0, 0, 0, 0);
    row->addWidget(pane, 7);
    return pane;
}

void clearLayout(QLayout *layout) { trevkoParts::clearLayout(layout); }

QWidget *dateFilterButton(const QString &objectName, std::function<void(bool)> pick)
{
    auto *filter = static_cast<QToolButton *>(barAction(objectName, QStringLiteral("filter_list")));
    auto *menu = new QMenu(filter);
    menu->setObjectName(QStringLiteral("dateFilterMenu"));
    QAction *byDate = menu->addAction(trevko::tr(QStringLiteral("date_wise_filter")));
    byDate->setObjectName(QStringLiteral("date_wise_filter"));
    QAction *plain = menu->addAction(trevko::tr(QStringLiteral("default_text")));
    plain->setObjectName(QStringLiteral("default_text"));
    menu->setStyleSheet(QStringLiteral("QMenu::item{min-height:48px;padding:0 16px;}"));
    // Each lambda holds its own copy of pick, and the button is the connection's context, so no
    // call comes after the button is gone. Choosing the same entry twice calls pick twice.
    QObject::connect(byDate, &QAction::triggered, filter, [pick] { pick(true); });
    QObject::connect(plain, &QAction::triggered, filter, [pick] { pick(false); });
    filter->setMenu(menu);
    // With InstantPopup a press opens the menu at once; the button has no click action of its own.
    filter->setPopupMode(QToolButton::InstantPopup);
    return filter;
}

QWidget *detailColumn(QWidget *header, const QList<QWidget *> &cards, const QList<QWidget *> &bars)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("detailUI"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(10, 10, 10, 10);
    v->setSpacing(8);
    v->addWidget(header);
    auto *scroll = new QScrollArea(w);
    scroll->setObjectName(QStringLiteral("detailScroll"));
    // The inner column follows the viewport's width, which lets the horizontal bar stay off; cards
    // have to fit by wrapping or shrinking.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *iv = new QVBoxLayout(inner);
    iv->setContentsMargins(0, 0, 0, 0);
    iv->setSpacing(8);
    for (QWidget *c : cards) iv->addWidget(c);
    // Takes up the spare height, so a few short cards stay at the top instead of spreading out.
    iv->addStretch(1);
    scroll->setWidget(inner);
    v->addWidget(scroll, 1);
    // Added outside the scroll area, so the bars stay in view however long the cards run.
    for (QWidget *b : bars) v->addWidget(b);
    return w;
}

// The code is compared as text. retry is used only for 101 and px only for 102; null leaves the
// body to the caller.
QWidget *failedReplyBody(const QString &code, std::function<void()> retry, const QWidget *context, int px)
{
    if (code == QLatin1String("101")) return new NoInternetDialog(std::move(retry));
    if (code == QLatin1String("102"))
        return deliveryui::centredText(KeyConst::apiCatchErrorMsg(context), QStringLiteral("errorText"), px);
    return nullptr;
}

QVBoxLayout *newContent(QWidget *owner, QPointer<QWidget> &content, QWidget *keptPane)
{
    // The pane must leave the old content before that is retired, or it would go with its parent.
    // It stays hidden under owner until the caller places and shows it again.
    if (keptPane) {
        keptPane->hide();
        keptPane->setParent(owner);
    }
    deliveryui::retire(content);
    // The new content is a child of owner but in no layout yet; placing it is left to the caller.
    content = new QWidget(owner);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    return v;
}

QWidget *listColumn(const QString &objectName)
{
    auto *col = new QWidget;
    col->setObjectName(objectName);
    auto *v = new QVBoxLayout(col);
    v->setContentsMargins(8, 8, 8, 0);
    v->setSpacing(6);
    return col;
}

bool closeWithMap(QWidget *owner, const std::optional<QVariant> &result)
{
    // No result, an empty variant or any type other than QVariantMap leaves owner's route open.
    if (!result || result->typeId() != QMetaType::QVariantMap) return false;
    trevkoNav::pop(owner, result);
    return true;
}

QCoro::Task<void> reselect(QWidget *owner, std::function<void(bool)> show, std::chrono::milliseconds pause)
{
    // Taken before the pause, because owner may be destroyed during it. PagedOrderList's show
    // captures its raw this, so calling it after that would touch freed memory.
    const QPointer<QWidget> alive(owner);
    show(false);
    co_await Clock::current().delay(pause);
    if (!alive) co_return;
    show(true);
}

QCoro::Task<bool> askYesNo(QString title, QString message, QWidget *over)
{
    // Lives in the coroutine's frame, so onYes can hold it by reference while the dialog is
    // awaited.
    bool yes = false;
    // Named first: a capturing lambda inside the awaited call is destroyed twice.
    auto onYes = [&yes] {
        yes = true;
        trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("yes")));
    };
    auto onNo = [] { trevkoNav::closeDialog(nullptr, QVariant(QStringLiteral("no"))); };
    const DialogResult r = co_await TrevkoAlert::customAlertDialog(title, message, onYes, onNo, over);
    // Either sign of a yes is enough: the flag set by the tap or the text the dialog closed with.
    // Closing it with neither counts as no.
    co_return yes || (r && r->toString() == QLatin1String("yes"));
}

} // namespace orderWidgets
