/*
 * Assembles the report widgets from nested Qt layouts and style sheets, with colours read from the
 * theme at construction time. The style sheet builders in ReportTheme select by objectName, so a
 * widget gets its name first and its style sheet after. Caller-supplied widgets are reparented
 * into the new card or panel, and a null one leaves that place empty. The accessors for titles,
 * labels and values read back from the QLabel that shows them, so no second copy of the text is
 * kept. Colours are not refreshed later: a theme change needs the widgets to be built again.
 */
#include "ui/reports/report_controls.h"

#include "ui/common/base_text.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/plain_label.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Labels for caller-supplied text in these controls are made here, so that a name such as
// "<b>Soup</b>" appears with its characters instead of being taken for rich text, which a QLabel
// would otherwise detect by itself.
QLabel *plain(const QString &text, QWidget *parent, const char *name)
{
    auto *l = trevko::plainLabel(text, name, parent); // names and figures come from the server
    return l;
}

QString base() { return trevko::css(trevko::baseColor()); }
// Text in the base colour on the theme's own ground.
QString baseOnGround() { return trevko::css(trevko::baseText()); }

} // namespace

namespace ReportTheme {

// The callback is copied into the click handler, so the caller's own std::function may go away
// after this returns. The height is fixed, while the width is left to the layout the button is put
// into.
QWidget *searchBtn(const QString &text, std::function<void()> onTap, QWidget *parent)
{
    auto *b = new QPushButton(trevko::icon(QStringLiteral("search"), 20, Qt::white), text, parent);
    b->setObjectName(QStringLiteral("searchButton"));
    b->setFixedHeight(44);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton#searchButton { background:%1; color:white; font-weight:700;"
                                    " font-size:15px; border:none; border-radius:8px; }")
                         .arg(base()));
    // The button is also the context object, so the connection ends with it. The test is needed
    // because calling an empty std::function throws std::bad_function_call.
    QObject::connect(b, &QPushButton::clicked, b, [onTap] {
        if (onTap) onTap();
    });
    return b;
}

// The name goes into an id selector, which keeps the background and border on that one widget; a
// rule without a selector would also reach its children. The result has no effect unless the
// widget's objectName equals the name given here.
QString surface(const QString &objectName)
{
    const auto &th = trevko::theme();
    return QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:8px; }")
        .arg(objectName, trevko::css(th.pageBg), trevko::css(trevko::withOpacity(th.divider, 0.6)));
}

// Same shape as surface(), but the fill is the divider colour at 12 percent instead of the page
// background, and the border is fainter, at 45 percent instead of 60.
QString softSurface(const QString &objectName)
{
    const auto &th = trevko::theme();
    return QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:8px; }")
        .arg(objectName, trevko::css(trevko::withOpacity(th.divider, 0.12)),
             trevko::css(trevko::withOpacity(th.divider, 0.45)));
}

} // namespace ReportTheme

// The content becomes a child of the card and takes the column's spare height through its stretch
// of 1. With a null content the card stays empty, and widgets can still be added through column().
ReportSurface::ReportSurface(QWidget *content, int innerPadding, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reportSurface"));
    auto *outer = new QVBoxLayout(this);
    // This margin also gives the shadow somewhere to appear, since what a child widget draws is
    // clipped to its parent's rectangle.
    outer->setContentsMargins(10, 10, 10, 10);
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("reportCard"));
    m_card->setStyleSheet(ReportTheme::surface(m_card->objectName()));
    auto *shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    // An alpha of 30 out of 255 is about 12 percent black, enough for a faint edge.
    shadow->setColor(QColor(0, 0, 0, 30));
    m_card->setGraphicsEffect(shadow);
    outer->addWidget(m_card);
    m_column = new QVBoxLayout(m_card);
    m_column->setContentsMargins(innerPadding, innerPadding, innerPadding, innerPadding);
    m_column->setSpacing(0);
    if (content) {
        content->setParent(m_card);
        m_column->addWidget(content, 1);
    }
}

// The top corners use the same radius of 8 as surface(), so the panel follows the card's outline
// when it sits at the top of one. The panel takes over the content as its child and puts it 10 in
// from each side.
ReportFilterPanel::ReportFilterPanel(QWidget *content, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("reportFilterPanel"));
    setStyleSheet(QStringLiteral("#reportFilterPanel { background:%1; border-bottom:1px solid %2;"
                                 " border-top-left-radius:8px; border-top-right-radius:8px; }")
                      .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.07)),
                           trevko::css(trevko::dividerColor())));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(10, 10, 10, 10);
    if (content) {
        content->setParent(this);
        col->addWidget(content);
    }
}

// Two parts are stacked without margin or spacing, so the header strip reaches the card's edges.
// The padding argument applies to the body holder alone and leaves the header as it is.
ReportSection::ReportSection(const QString &title, const QString &icon, QWidget *body, int padding, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("reportSection"));
    // The name has to be set before this line, because objectName() is read here to form the
    // selector.
    setStyleSheet(ReportTheme::surface(objectName()));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new QFrame(this);
    head->setObjectName(QStringLiteral("sectionHeader"));
    head->setStyleSheet(QStringLiteral("#sectionHeader { background:%1; border:none; border-bottom:1px solid %2;"
                                       " border-top-left-radius:8px; border-top-right-radius:8px; }")
                            .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.07)),
                                 trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.6))));
    auto *h = new QHBoxLayout(head);
    h->setContentsMargins(12, 8, 12, 8);
    auto *ic = new QLabel(head);
    ic->setPixmap(trevko::iconPixmap(icon, 20, trevko::baseText()));
    h->addWidget(ic);
    m_title = plain(title, head, "sectionTitle");
    m_title->setStyleSheet(QStringLiteral("color:%1; font-weight:800; font-size:15px; border:none;").arg(baseOnGround()));
    // The title takes the free width, which keeps the icon at the left edge at its own size.
    h->addWidget(m_title, 1);
    col->addWidget(head);
    auto *holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("sectionBody"));
    auto *bl = new QVBoxLayout(holder);
    bl->setContentsMargins(padding, padding, padding, padding);
    // A null body still leaves the holder in place, so the section then shows its header above an
    // empty padded area.
    if (body) {
        body->setParent(holder);
        bl->addWidget(body, 1);
    }
    // Extra height goes to the body, while the header, added without a stretch, keeps its natural
    // height.
    col->addWidget(holder, 1);
}

QString ReportSection::title() const { return m_title->text(); }

// Equal stretches above and below the icon and message keep the pair in the vertical middle,
// whatever height the widget is given. Long messages wrap instead of widening the screen.
ReportEmptyState::ReportEmptyState(const QString &message, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reportEmptyState"));
    auto *col = new QVBoxLayout(this);
    col->addStretch(1);
    auto *icon = new QLabel(this);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("receipt_long"), 48, trevko::theme().hint));
    icon->setAlignment(Qt::AlignCenter);
    col->addWidget(icon);
    auto *l = plain(message, this, "emptyText");
    l->setAlignment(Qt::AlignCenter);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color:%1; font-size:15px;").arg(trevko::css(trevko::theme().hint)));
    col->addWidget(l);
    col->addStretch(1);
}

Report_Item::Report_Item(const QString &label, const QString &value, bool spacing, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reportItem"));
    auto *outer = new QVBoxLayout(this);
    // The gap is part of the item's own margin, so it disappears together with the item when that
    // is hidden, and the last row of a list can be built with spacing off to end flush.
    outer->setContentsMargins(0, 0, 0, spacing ? 8 : 0);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("reportItemBox"));
    box->setStyleSheet(ReportTheme::softSurface(box->objectName()));
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(12, 10, 12, 10);
    m_label = plain(label, box, "itemLabel");
    m_label->setWordWrap(true);
    m_label->setStyleSheet(QStringLiteral("color:%1; font-size:14px; border:none; background:transparent;")
                               .arg(trevko::css(trevko::theme().hint)));
    m_value = plain(value, box, "itemValue");
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setStyleSheet(
        QStringLiteral("color:%1; font-size:15px; font-weight:700; border:none; background:transparent;").arg(baseOnGround()));
    // The label gets the spare width and wraps when it is long, so the value beside it keeps the
    // width it needs on one line.
    h->addWidget(m_label, 1);
    h->addWidget(m_value);
    outer->addWidget(box);
}

QString Report_Item::label() const { return m_label->text(); }
QString Report_Item::value() const { return m_value->text(); }

// Lays out a fixed 32 by 32 icon tile, a stretching column of texts and the right-hand text in one
// row. The gap of 8 below is always there, unlike in Report_Item, where it can be turned off.
Report_Dish::Report_Dish(const QString &name, const QString &right, const QString &second, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reportDish"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    auto *box = new QFrame(this);
    box->setObjectName(QStringLiteral("reportDishBox"));
    box->setStyleSheet(ReportTheme::softSurface(box->objectName()));
    auto *h = new QHBoxLayout(box);
    h->setContentsMargins(10, 8, 12, 8);
    h->setSpacing(10);
    auto *tile = new QLabel(box);
    tile->setFixedSize(32, 32);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(trevko::iconPixmap(QStringLiteral("restaurant_menu"), 18, trevko::baseText()));
    tile->setStyleSheet(QStringLiteral("background:%1; border-radius:6px; border:none;")
                            .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.10))));
    h->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_name = plain(name, box, "dishName");
    m_name->setWordWrap(true);
    m_name->setStyleSheet(QStringLiteral("font-size:14px; font-weight:600; border:none; background:transparent;"));
    texts->addWidget(m_name);
    // A second line made only of blanks, such as "  ", counts as missing: no label is created and
    // m_second keeps its null default. When it is shown, the text goes in untrimmed.
    if (!second.trimmed().isEmpty()) {
        m_second = plain(second, box, "dishSecond");
        m_second->setStyleSheet(QStringLiteral("color:%1; font-size:13px; border:none; background:transparent;")
                                    .arg(trevko::css(trevko::theme().hint)));
        texts->addWidget(m_second);
    }
    h->addLayout(texts, 1);
    m_right = plain(right, box, "dishCount");
    m_right->setStyleSheet(
        QStringLiteral("color:%1; font-size:15px; font-weight:700; border:none; background:transparent;").arg(baseOnGround()));
    h->addWidget(m_right);
    outer->addWidget(box);
}

QString Report_Dish::name() const { return m_name->text(); }
QString Report_Dish::right() const { return m_right->text(); }
// The null test covers rows built without a second line, where no label exists to read from.
QString Report_Dish::second() const { return m_second ? m_second->text() : QString(); }

Report_Title::Report_Title(const QString &title, const QString &value, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("reportTitle"));
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(2, 8, 2, 8);
    auto *t = plain(title, this, "titleText");
    t->setStyleSheet(QStringLiteral("font-size:16px; font-weight:700;"));
    h->addWidget(t, 1);
    // Only a truly empty value is left out here. Unlike the second line of Report_Dish, a value of
    // blanks is not trimmed first and still gets a label.
    if (!value.isEmpty()) {
        auto *v = plain(value, this, "titleValue");
        v->setStyleSheet(QStringLiteral("font-size:16px; font-weight:700; color:%1;").arg(baseOnGround()));
        h->addWidget(v);
    }
}
