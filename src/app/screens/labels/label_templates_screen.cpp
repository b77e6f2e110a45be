/*
 * Shows the outlet's saved label templates as a column of cards and runs the actions on them. A
 * stacked body holds a busy ring, an empty notice and the card list, and redraw() picks the page
 * from m_loading and m_rows. Only load() fills m_rows, along with the outlet id that the database
 * writes use. Changes go to the database first and the list is then read again through load(), so
 * the cards show what was stored and not a local edit. Dialogs and the designer are awaited, so
 * the code after them first checks that the screen still exists.
 */
#include "screens/labels/label_templates_screen.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "labels/label_template_factory.h"
#include "screens/labels/label_bulk_print_screen.h"
#include "screens/labels/label_designer_screen.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/labels/label_dialogs.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSet>
#include <QSizeF>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace {

// Runs during static initialisation; the bool exists only so that a call can be made at namespace
// scope. The factory ignores its route target because the screen reads its outlet from the stored
// settings.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("LabelTemplatesScreen"),
                                   [](const RouteTarget &) { return std::make_unique<LabelTemplatesScreen>(); });
    return true;
}();

// An exception may carry an empty text; the fallback keeps a message such as "Could not create
// label: " from ending at its colon.
QString errorText(const std::exception &e)
{
    const QString t = QString::fromUtf8(e.what());
    return t.isEmpty() ? QStringLiteral("unknown error") : t;
}

} // namespace

// The three pages must be added in the order 0, 1, 2, because redraw() selects them by number. A
// page inserted between them shifts the numbers and needs the same change there.
LabelTemplatesScreen::LabelTemplatesScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LabelTemplatesScreen"));
    // A plain QWidget subclass doesn't paint a style sheet background by itself; without this
    // attribute the page colour set below would not appear.
    setAttribute(Qt::WA_StyledBackground);
    const auto &t = trevko::theme();
    // The background is tied to the object name so that it stays on the screen itself, while the
    // text colour is meant to reach the labels inside it.
    setStyleSheet(QStringLiteral("#LabelTemplatesScreen { background: %1; } QLabel { color: %2; }")
                      .arg(trevko::css(t.pageBg), trevko::css(t.onSurface)));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new LabelAppBar(QStringLiteral("Design & Print Label"), this));

    m_body = new QStackedWidget(this);
    // 0: loading.
    auto *loadingPage = new QWidget;
    auto *lcol = new QVBoxLayout(loadingPage);
    auto *ring = new TrevkoBusyIndicator(trevko::baseColor(), 40, loadingPage);
    ring->setObjectName(QStringLiteral("loadingRing"));
    lcol->addWidget(ring, 0, Qt::AlignCenter);
    m_body->addWidget(loadingPage);
    // 1: no templates yet.
    auto *empty = new QWidget;
    empty->setObjectName(QStringLiteral("empty"));
    auto *ecol = new QVBoxLayout(empty);
    ecol->addStretch(1);
    auto *icon = new QLabel(empty);
    icon->setPixmap(trevko::iconPixmap(QStringLiteral("label"), 72, trevko::mediumGrey()));
    icon->setAlignment(Qt::AlignCenter);
    ecol->addWidget(icon);
    auto *none = new QLabel(QStringLiteral("No label designs yet"), empty);
    none->setObjectName(QStringLiteral("emptyTitle"));
    none->setAlignment(Qt::AlignCenter);
    none->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    ecol->addWidget(none);
    auto *hint = new QLabel(QStringLiteral("Tap “New label” to design one"), empty);
    hint->setObjectName(QStringLiteral("emptyHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(trevko::css(trevko::mediumGrey())));
    ecol->addWidget(hint);
    ecol->addStretch(2);
    m_body->addWidget(empty);
    // 2: the cards.
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("cards"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    m_list = new QWidget;
    m_listColumn = new QVBoxLayout(m_list);
    // The bottom margin of 88 lets the last card scroll clear of the floating "New label" button,
    // which would otherwise cover its action buttons.
    m_listColumn->setContentsMargins(12, 12, 12, 88);
    m_listColumn->setSpacing(8);
    scroll->setWidget(m_list);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns background filling on for the widget it receives, so this has
    // to come after that call. With both fills off, the screen's own page colour shows between the
    // cards.
    m_list->setAutoFillBackground(false);
    m_body->addWidget(scroll);
    root->addWidget(m_body, 1);

    // The button is a child of the screen but sits in no layout, so it floats over the body.
    // resizeEvent() gives it its place.
    m_fab = new QPushButton(trevko::icon(QStringLiteral("add"), 22, Qt::white), QStringLiteral("New label"), this);
    m_fab->setObjectName(QStringLiteral("newLabel"));
    m_fab->setAutoDefault(false);
    m_fab->setCursor(Qt::PointingHandCursor);
    m_fab->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 16px;"
                                        " padding: 14px 20px; font-size: 15px; font-weight: 600; }")
                             .arg(trevko::css(trevko::baseColor())));
    m_fab->adjustSize();
    m_fab->raise();
    connect(m_fab, &QPushButton::clicked, this, [this] { newTemplate(); });

    redraw();
    load();
}

// Keeps the floating button 16 pixels from the right and bottom edges. On an 800 by 600 screen a
// button of 140 by 50 lands at x = 800 - 140 - 16 = 644 and y = 600 - 50 - 16 = 534. Its size is
// settled first because the position depends on it.
void LabelTemplatesScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    m_fab->adjustSize();
    m_fab->move(width() - m_fab->width() - 16, height() - m_fab->height() - 16);
    m_fab->raise();
}

// Hands the factory the current time in milliseconds together with the ids in m_rows, so that it
// can avoid a clash with them. The set knows just the rows of the last load().
QString LabelTemplatesScreen::newId() const
{
    QSet<QString> taken;
    for (const Row &r : m_rows) taken.insert(r.labelTemplate.id);
    return LabelTemplateFactory::newTemplateId(Clock::current().now().toMSecsSinceEpoch(), taken);
}

// Reads the outlet id afresh on each call, then its templates. If the read throws, the error goes
// to the debug log, the list ends up empty and the "No label designs yet" page appears; loaded()
// is emitted either way.
QCoro::Task<void> LabelTemplatesScreen::load()
{
    QPointer<LabelTemplatesScreen> self(this);
    m_loading = true;
    redraw();
    m_outletId = KeyConst::retriveString(QStringLiteral("rest_id"));
    std::vector<Row> rows;
    try {
        rows = DBLabelTemplate::getAll<LabelTemplate>(m_outletId);
    } catch (const std::exception &e) {
        qDebug().noquote() << "Label templates:" << e.what();
    }
    if (!self) co_return;
    m_rows = std::move(rows);
    m_loading = false;
    redraw();
    // Emitted after redraw(), so a listener finds rows(), loading() and the cards already in their
    // new state.
    emit loaded();
}

// Empties the column first, whatever page comes next, then chooses the page and builds new cards
// from m_rows if there are any.
void LabelTemplatesScreen::redraw()
{
    // takeAt() passes on the layout item but not the widget inside it, so the two are released
    // separately. The stretch at the end of the column is an item without a widget, hence the null
    // test.
    while (QLayoutItem *item = m_listColumn->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // Out of the tree at once; deleted later, as its own click may still be running.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Tested before the rows, because during a reload m_rows still holds the previous list and the
    // ring has to win over it.
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    if (m_rows.empty()) {
        m_body->setCurrentIndex(1);
        return;
    }
    for (size_t i = 0; i < m_rows.size(); ++i) m_listColumn->addWidget(card(m_rows[i], int(i), m_list));
    // Takes up the spare height, so a few cards stay together at the top.
    m_listColumn->addStretch(1);
    m_body->setCurrentIndex(2);
}

// Builds one card and wires its buttons. The handlers capture their own copy of the template or
// its id, not a reference to the row: load() replaces m_rows, and a reference kept in a handler
// would then dangle.
QWidget *LabelTemplatesScreen::card(const Row &row, int index, QWidget *parent)
{
    const auto &t = trevko::theme();
    const LabelTemplate &tpl = row.labelTemplate;
    // The card is a button: a tap beside its action buttons opens the designer.
    auto *c = new QPushButton(parent);
    c->setObjectName(QStringLiteral("card_%1").arg(index));
    c->setAutoDefault(false);
    // A push button takes its size hint from its own text and icon, both empty here, and not from
    // the layout inside it. The minimum height is what makes room for the two lines of text.
    c->setMinimumHeight(72);
    c->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The selector names this one card, for example #card_3, so the border and background don't
    // spread to the tool buttons and labels within it.
    c->setStyleSheet(QStringLiteral("#card_%1 { background: %2; border: 1px solid %3; border-radius: 10px; text-align: left; }"
                                    "#card_%1:hover { border-color: %4; }")
                         .arg(index)
                         .arg(trevko::css(t.surface), trevko::css(t.divider), trevko::css(trevko::baseColor())));
    auto *lay = new QHBoxLayout(c);
    lay->setContentsMargins(14, 10, 8, 10);
    lay->setSpacing(12);
    auto *avatar = new QLabel(c);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(trevko::iconPixmap(QStringLiteral("label"), 22, trevko::baseColor()));
    avatar->setStyleSheet(QStringLiteral("background: %1; border-radius: 20px;")
                              .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.15))));
    lay->addWidget(avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    auto *name = new ElidedLabel(tpl.name, c);
    name->setObjectName(QStringLiteral("name"));
    name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    nameRow->addWidget(name, 1);
    if (row.isDefault) {
        auto *badge = new QLabel(QStringLiteral("Default"), c);
        badge->setObjectName(QStringLiteral("defaultBadge"));
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 1px 8px;"
                                            " font-size: 11px; font-weight: 600;")
                                 .arg(trevko::css(trevko::greenColor())));
        nameRow->addWidget(badge);
    }
    texts->addLayout(nameRow);
    auto *sub = new QLabel(LabelTemplateFactory::subtitle(tpl), c);
    sub->setObjectName(QStringLiteral("subtitle"));
    sub->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(trevko::css(trevko::mediumGrey())));
    texts->addWidget(sub);
    lay->addLayout(texts, 1);
    // Lets a tap on a label reach the card button beneath. The loop has to run after the labels
    // are created, since findChildren() returns just those that exist at this moment.
    for (QLabel *l : c->findChildren<QLabel *>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Makes a tool button, appends it to the card's row and returns it for connecting, so the
    // order of the calls below is the order from left to right. Without a valid colour the icon
    // takes the theme's icon colour.
    auto action = [&](const QString &icon, const QString &tooltip, const QString &objName, QColor color = QColor()) {
        auto *b = new QToolButton(c);
        b->setObjectName(objName);
        b->setToolTip(tooltip);
        QIcon ic;
        const QColor col = color.isValid() ? color : t.icon;
        ic.addPixmap(trevko::iconPixmap(icon, 20, col), QIcon::Normal);
        // Given its own disabled picture, the icon keeps its hue at 55 percent opacity; otherwise
        // Qt would derive a grey one, and the orange star of the default card would lose its
        // colour.
        ic.addPixmap(trevko::iconPixmap(icon, 20, trevko::withOpacity(col, 0.55)), QIcon::Disabled);
        b->setIcon(ic);
        b->setAutoRaise(true);
        lay->addWidget(b);
        return b;
    };
    connect(action(QStringLiteral("print"), QStringLiteral("Print labels"), QStringLiteral("print")),
            &QToolButton::clicked, this, [this, tpl] { openBulkPrint(tpl); });
    connect(action(QStringLiteral("content_copy"), QStringLiteral("Duplicate"), QStringLiteral("duplicate")),
            &QToolButton::clicked, this, [this, tpl] { duplicate(tpl); });
    connect(action(QStringLiteral("edit"), QStringLiteral("Rename"), QStringLiteral("rename")), &QToolButton::clicked,
            this, [this, tpl] { rename(tpl); });
    // The default template gets a filled orange star that can't be pressed, the others an outlined
    // star that can.
    QToolButton *def = action(row.isDefault ? QStringLiteral("star") : QStringLiteral("star_border"),
                              QStringLiteral("Set as default"), QStringLiteral("setDefault"),
                              row.isDefault ? trevko::orange() : QColor());
    def->setEnabled(!row.isDefault);
    connect(def, &QToolButton::clicked, this, [this, id = tpl.id] { setDefault(id); });
    connect(action(QStringLiteral("delete_outline"), QStringLiteral("Delete"), QStringLiteral("delete"),
                   trevko::redColor()),
            &QToolButton::clicked, this, [this, tpl] { remove(tpl); });
    connect(c, &QPushButton::clicked, this, [this, tpl] { openDesigner(tpl); });
    return c;
}

// Asks for a size, stores a new template of that size and opens it in the designer. Closing either
// dialog without an answer ends the task with nothing stored.
QCoro::Task<void> LabelTemplatesScreen::newTemplate()
{
    QPointer<LabelTemplatesScreen> self(this);
    const DialogResult picked = co_await trevkoAlert::openAlertDialog(this, new LabelSizeDialog, true);
    if (!self || !picked) co_return;
    QSizeF size = picked->toSizeF();
    // A negative width stands for the custom choice: 50 by 25 is used as it is, while a width of
    // -1 opens the second dialog, whose answer replaces the size.
    if (size.width() < 0) {
        const DialogResult custom = co_await trevkoAlert::openAlertDialog(this, new LabelCustomSizeDialog, true);
        if (!self || !custom) co_return;
        size = custom->toSizeF();
    }
    const LabelTemplate tpl = LabelTemplateFactory::newTemplate({size.width(), size.height()}, newId());
    try {
        DBLabelTemplate::upsert(tpl, m_outletId);
    } catch (const std::exception &e) {
        labelui::snack(this, QStringLiteral("Could not create label: ") + errorText(e));
        co_return;
    }
    // No load() is needed here, as openDesigner() reloads the list once the designer closes.
    co_await openDesigner(tpl);
}

// Takes the template by value, so the coroutine owns its copy while it is suspended. It resumes
// when the designer's push completes and then reloads the list to pick up edits. Without a root
// navigator nothing opens and nothing is reloaded.
QCoro::Task<void> LabelTemplatesScreen::openDesigner(LabelTemplate tpl)
{
    QPointer<LabelTemplatesScreen> self(this);
    Navigator *nav = Navigator::root();
    if (!nav) co_return;
    auto designer = std::make_unique<LabelDesignerScreen>(tpl);
    QCoro::Task<std::any> shown = nav->push(std::move(designer));
    co_await std::move(shown);
    if (self) co_await load();
}

// Unlike openDesigner(), this doesn't wait for the pushed screen and doesn't reload the list
// afterwards.
void LabelTemplatesScreen::openBulkPrint(const LabelTemplate &tpl)
{
    if (Navigator *nav = Navigator::root()) nav->push(std::make_unique<LabelBulkPrintScreen>(tpl));
}

QCoro::Task<void> LabelTemplatesScreen::duplicate(LabelTemplate tpl)
{
    // The copy carries an id of its own, so the upsert below adds a row instead of overwriting the
    // source template.
    const LabelTemplate copy = LabelTemplateFactory::duplicate(tpl, newId());
    try {
        DBLabelTemplate::upsert(copy, m_outletId);
    } catch (const std::exception &e) {
        labelui::snack(this, QStringLiteral("Could not create label: ") + errorText(e));
        co_return;
    }
    co_await load();
}

QCoro::Task<void> LabelTemplatesScreen::rename(LabelTemplate tpl)
{
    QPointer<LabelTemplatesScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new LabelRenameDialog(tpl.name), true);
    if (!self || !r) co_return;
    // Outer spaces are dropped, so "  Shelf  " is stored as "Shelf"; a name of spaces alone ends
    // the task without a write or a message.
    const QString name = r->toString().trimmed();
    if (name.isEmpty()) co_return;
    try {
        DBLabelTemplate::rename<LabelTemplate>(m_outletId, tpl.id, name);
    } catch (const std::exception &e) {
        labelui::snack(this, QStringLiteral("Could not rename label: ") + errorText(e));
        co_return;
    }
    co_await load();
}

// Needs just the id. The badge and the star move to the new card through the reload, so after a
// failed write they stay where they were.
QCoro::Task<void> LabelTemplatesScreen::setDefault(QString templateId)
{
    try {
        DBLabelTemplate::setDefault(m_outletId, templateId);
    } catch (const std::exception &e) {
        labelui::snack(this, QStringLiteral("Could not set the default: ") + errorText(e));
        co_return;
    }
    co_await load();
}

QCoro::Task<void> LabelTemplatesScreen::remove(LabelTemplate tpl)
{
    QPointer<LabelTemplatesScreen> self(this);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new LabelDeleteDialog(tpl.name), true);
    // A dismissed dialog and an answer of false both leave the template alone; only an explicit
    // true goes on to the delete.
    if (!self || !r || !r->toBool()) co_return;
    try {
        DBLabelTemplate::remove(m_outletId, tpl.id);
    } catch (const std::exception &e) {
        labelui::snack(this, QStringLiteral("Could not delete label: ") + errorText(e));
        co_return;
    }
    co_await load();
}
