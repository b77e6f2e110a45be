/*
 * Builds the hub from one set of members in two layouts: the list alone in portrait, or a list of
 * fixed width beside a panel that holds the chosen screen. redraw() replaces everything below the
 * title bar, but the embedded screen in m_detail is carried over from one body to the next and
 * keeps its state. The constructor draws a first version without the online menu and the demo
 * offer; getData() then runs from the event loop and adds them if the stored settings or the
 * server's answer call for it. A tap on an entry opens a route or swaps m_detail, depending on
 * m_portrait.
 */
#include "screens/itemmaster/item_master.h"

#include "apis/api_service.h"
#include "apis/cuisine_dish_api.h"
#include "apis/master_api.h"
#include "apis/screen_feedback.h"
#include "database/key_const.h"
#include "rules/item_master_rules.h"
#include "screens/itemmaster/master_widgets.h"
#include "ui/alertDialog/confirmation_alert.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"
#include "ui/common/plain_scroll.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

using itemmaster::textOf;
using masterUi::tx;

namespace {

// Registered during static initialisation; the factory runs only when the route is asked for, so
// no screen is created here.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("ItemMaster"),
                                   [](const RouteTarget &) { return std::make_unique<ItemMaster>(); });
    return true;
}();

// Makes a bordered, shadowed frame. The style is tied to the object name, so the border and
// background do not spread to child widgets; the name must therefore work as a style sheet
// selector. The shadow effect belongs to the frame.
QFrame *card(const QString &objectName, QWidget *parent)
{
    const auto &t = trevko::theme();
    auto *f = new QFrame(parent);
    f->setObjectName(objectName);
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                         .arg(objectName, trevko::css(t.surface), trevko::css(trevko::withOpacity(t.divider, 0.4))));
    auto *shadow = new QGraphicsDropShadowEffect(f);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 20));
    f->setGraphicsEffect(shadow);
    return f;
}

// Cuts a text to the given pixel width. One line is simply elided; any larger `lines` gives at
// most two, with the first filled word by word and the remainder elided on the second. If "Taxes
// and" fits but "Taxes and charges" does not, the second line starts with "charges".
QString elided(const QLabel *l, const QString &text, int width, int lines)
{
    // Applies the style sheet font now. Without it the metrics could be those of the default font
    // and the cut would come at the wrong place.
    l->ensurePolished();
    const QFontMetrics fm = l->fontMetrics();
    if (lines <= 1) return fm.elidedText(text, Qt::ElideRight, width);
    // Up to two lines: the second one cut with an ellipsis.
    QString first;
    const QStringList words = text.split(QLatin1Char(' '));
    int i = 0;
    for (; i < words.size(); ++i) {
        const QString next = first.isEmpty() ? words[i] : first + QLatin1Char(' ') + words[i];
        if (fm.horizontalAdvance(next) > width) break;
        first = next;
    }
    // Every word went onto the first line, so there is nothing to cut.
    if (i >= words.size()) return first;
    const QString rest = words.mid(i).join(QLatin1Char(' '));
    return first + QLatin1Char('\n') + fm.elidedText(rest, Qt::ElideRight, width);
}

} // namespace

ItemMaster::ItemMaster(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ItemMaster"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#ItemMaster { background: %1; }").arg(trevko::css(trevko::theme().pageBg)));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    m_root->addWidget(masterUi::appBar(this, tx("item_master")));
    // The list appears at once with the default flags; the queued getData() redraws it after the
    // constructor has returned.
    redraw();
    QMetaObject::invokeMethod(this, [this] { getData(); }, Qt::QueuedConnection);
}

ItemMaster::~ItemMaster() = default;

// Settles which optional parts of the list are shown, in two steps: the stored settings first,
// then the server's answer.
QCoro::Task<void> ItemMaster::getData()
{
    QPointer<ItemMaster> self(this);
    // One of the three settings is enough. The flag is only switched on here and not back off, so
    // the entry stays for the life of this screen.
    if (KeyConst::retriveVal(QStringLiteral("cust_app")) || KeyConst::retriveVal(QStringLiteral("online_order")) ||
        KeyConst::retriveVal(QStringLiteral("wera_food_order")))
        m_showOnlineMenu = true;
    // Drawn before the request, so the online menu entry does not have to wait for the server.
    redraw();
    const Json reply = co_await dataAPI::getDataCount();
    if (!self) co_return;
    // The offer appears only on an explicit "no". A failed request or a reply without the field
    // leaves the button hidden.
    if (reply.is_object() && reply.contains("data_added") && reply["data_added"] == Json("no")) m_demoHidden = false;
    redraw();
    emit loaded();
}

// In portrait the route opens on its own and m_selectedRoute is left untouched; otherwise the
// screen is created here and embedded. The route is taken by value because the coroutine may
// outlive the caller's string.
QCoro::Task<void> ItemMaster::tapEntry(QString route)
{
    QPointer<ItemMaster> self(this);
    if (m_portrait) {
        const DialogResult r = co_await trevkoNav::openRoute(this, route);
        (void)r;
        co_return;
    }
    // The screen already shown stays as it is.
    if (route == m_selectedRoute && m_detail) co_return;
    // m_detail is a QPointer, so a screen that has already been destroyed reads as null and is
    // skipped. The old screen is deleted from the event loop, not in the middle of this call.
    if (m_detail) {
        m_detail->hide();
        m_detail->setParent(nullptr);
        m_detail->deleteLater();
    }
    // Set before redraw(), which needs both the route and the screen: the route highlights the
    // list row and the screen fills the panel.
    m_selectedRoute = route;
    // The unique pointer gives up ownership here, and setParent() below hands the screen to this
    // widget, which then deletes it with its other children.
    m_detail = RouteGenerator::generateRoute({route, {}}).release();
    m_detail->setParent(this);
    redraw();
}

// Goes ahead only if the dialog returns the text "yes"; a dismissed dialog or a result of another
// type ends it without a request.
QCoro::Task<void> ItemMaster::addDemo()
{
    QPointer<ItemMaster> self(this);
    auto *ask = new ConfirmationAlert(tx("txt_are_sure"), tx("you_want_add_demo"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, ask, true);
    if (!self || !r || r->typeId() != QMetaType::QString || r->toString() != QLatin1String("yes")) co_return;
    const Json reply = co_await cuisineDishAPI::addDemoData(this);
    if (!self) co_return;
    // A success value of 0 is reported as data already being available. Other replies produce no
    // message at this point.
    if (reply.is_object() && reply.contains("success") && reply["success"] == Json(0))
        ScreenFeedback::current().showToast(this, tx("data_avaliable"));
}

void ItemMaster::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Compares with the orientation of the last drawing, so resizing within one orientation keeps
    // the present body.
    if (masterUi::isPortrait(this) != m_portrait) redraw();
}

void ItemMaster::redraw()
{
    m_portrait = masterUi::isPortrait(this);
    // The embedded screen outlives the layout around it.
    if (m_detail) {
        // Has to happen before the old body is dropped: as a child of its panel the screen would
        // be deleted along with it. In portrait it then stays here, hidden, and returns when the
        // window is wide again.
        m_detail->hide();
        m_detail->setParent(this);
    }
    if (m_body) {
        // The tap that led here may come from a row inside this body, so the body is only
        // scheduled for deletion and the row's handler can finish.
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("hubBody"));
    auto *h = new QHBoxLayout(body);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(10);
    m_body = body;
    m_root->addWidget(body, 1);
    QWidget *list = listUI(body);
    if (m_portrait) {
        h->addWidget(list, 1);
        return;
    }
    list->setFixedWidth(340);
    h->addWidget(list);
    QFrame *detail = card(QStringLiteral("detailPanel"), body);
    auto *dc = new QVBoxLayout(detail);
    // The one-pixel margin keeps the embedded screen from covering the card's border.
    dc->setContentsMargins(1, 1, 1, 1);
    // Both are needed: the route may still be set after the screen itself has been destroyed, and
    // the placeholder is shown then.
    if (!m_selectedRoute.isEmpty() && m_detail) {
        m_detail->setParent(detail);
        dc->addWidget(m_detail);
        // Changing the parent hides a widget, and it was also hidden explicitly above, so it has
        // to be shown again.
        m_detail->show();
    } else {
        auto *placeholder = new QWidget(detail);
        placeholder->setObjectName(QStringLiteral("detailPlaceholder"));
        auto *pc = new QVBoxLayout(placeholder);
        pc->addStretch(1);
        auto *icon = new QLabel(placeholder);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("inventory_2"), 44, trevko::theme().hint));
        icon->setAlignment(Qt::AlignCenter);
        pc->addWidget(icon);
        auto *text = new QLabel(tx("item_master"), placeholder);
        text->setAlignment(Qt::AlignCenter);
        text->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(trevko::css(trevko::theme().hint)));
        pc->addWidget(text);
        pc->addStretch(1);
        dc->addWidget(placeholder);
    }
    h->addWidget(detail, 1);
}

// Stacks a fixed header, the scrolling entries and the demo button. The button sits outside the
// scroll area, so it stays in view however long the list is.
QWidget *ItemMaster::listUI(QWidget *parent)
{
    const auto &t = trevko::theme();
    QFrame *panel = card(QStringLiteral("listPanel"), parent);
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(0, 0, 0, 10);
    col->setSpacing(0);
    auto *header = new QWidget(panel);
    header->setObjectName(QStringLiteral("listHeader"));
    auto *hh = new QHBoxLayout(header);
    hh->setContentsMargins(12, 10, 12, 10);
    hh->setSpacing(10);
    hh->addWidget(masterUi::iconTile(QStringLiteral("tune"), 36, header));
    auto *title = new QLabel(tx("item_master"), header);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700;").arg(trevko::css(t.onSurface)));
    hh->addWidget(title, 1);
    col->addWidget(header);
    auto *line = new QFrame(panel);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(trevko::css(trevko::withOpacity(t.divider, 0.5))));
    col->addWidget(line);

    auto *scroll = trevko::plainScroll(panel, QStringLiteral("entryScroll"));
    auto *inner = new QWidget;
    auto *ic = new QVBoxLayout(inner);
    ic->setContentsMargins(8, 8, 8, 0);
    ic->setSpacing(6);
    // entries() is worked out anew on each drawing, so a change of m_showOnlineMenu takes effect
    // with the next redraw().
    for (const itemmaster::HubEntry &e : entries()) ic->addWidget(listRow(e, inner));
    ic->addSpacing(10);
    ic->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    if (!m_demoHidden) {
        QPointer<ItemMaster> self(this);
        auto *demo = masterUi::filledButton(QStringLiteral("demoButton"), tx("btn_add_demo_data"),
                                            QStringLiteral("add_circle"), [self] { if (self) self->addDemo(); }, panel);
        demo->setFixedHeight(46);
        auto *wrap = new QHBoxLayout;
        wrap->setContentsMargins(10, 0, 10, 0);
        wrap->addWidget(demo);
        col->addLayout(wrap);
    }
    return panel;
}

QWidget *ItemMaster::listRow(const itemmaster::HubEntry &entry, QWidget *parent)
{
    const auto &t = trevko::theme();
    // In portrait no row is marked, although m_selectedRoute may still hold the choice made in the
    // wide layout.
    const bool selected = entry.route == m_selectedRoute && !m_portrait;
    QPointer<ItemMaster> self(this);
    // Copied for the handler, because the entry belongs to a temporary vector that is gone once
    // the list has been built.
    const QString route = entry.route;
    auto *row = new TapFrame([self, route] { if (self) self->tapEntry(route); }, parent);
    const QString name = QStringLiteral("entry_") + entry.route;
    row->setObjectName(name);
    row->setProperty("selected", selected);
    row->setAttribute(Qt::WA_StyledBackground);
    row->setCursor(Qt::PointingHandCursor);
    const QColor base = trevko::baseColor();
    // An unselected row has a transparent border of the same width, so selecting it does not shift
    // its contents.
    row->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                           .arg(name, selected ? trevko::css(trevko::withOpacity(base, 0.08)) : QStringLiteral("transparent"),
                                selected ? trevko::css(base) : QStringLiteral("transparent")));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 8, 6, 8);
    h->setSpacing(10);
    QLabel *icon = masterUi::iconTile(entry.icon, 36, row);
    if (selected) icon->setPixmap(trevko::iconPixmap(entry.icon, 20, base));
    h->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(row);
    title->setObjectName(QStringLiteral("entryTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 700;")
                             .arg(trevko::css(selected ? base : t.onSurface)));
    // Cut after the style is set, since the font decides the width. Of the 340-pixel list, 16 go
    // to the column margins, 14 to the row margins, 20 to the two gaps, 36 to the icon tile and 22
    // to the chevron; that leaves 232, so 230 fits.
    title->setText(elided(title, tx(entry.titleKey), 230, 1));
    texts->addWidget(title);
    QStringList parts;
    for (const QString &k : entry.descriptionKeys) parts << tx(k);
    auto *desc = new QLabel(row);
    desc->setObjectName(QStringLiteral("entryDescription"));
    desc->setTextFormat(Qt::PlainText);
    desc->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(trevko::css(trevko::grayColor())));
    desc->setText(elided(desc, parts.join(QStringLiteral(", ")), 230, 2));
    // Keeps the uncut description, as the label's own text may hold a line break and an ellipsis.
    desc->setProperty("fullText", parts.join(QStringLiteral(", ")));
    texts->addWidget(desc);
    h->addLayout(texts, 1);
    auto *chevron = new QLabel(row);
    chevron->setPixmap(trevko::iconPixmap(QStringLiteral("chevron_right"), 22, trevko::grayColor()));
    h->addWidget(chevron);
    return row;
}
