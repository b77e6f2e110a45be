/*
 * Runs a page that picks one item by scan or search, shows its details as tiles to tick, and
 * prints the ticked ones. The constructor only reads names; build() must follow, once, to make the
 * lasting widgets, and redraw() then replaces the content, settings and button areas from m_item,
 * m_ticks and the two dates. A change of item goes through applyModel(), which renews the texts
 * derived from it before redrawing. Ticks and dates are saved after each change by the user, and
 * print() checks dates and copies before it hands values on.
 */
#include "screens/labels/label_print_screen.h"

#include "apis/api_response.h"
#include "database/db_cuisine.h"
#include "database/db_dishes.h"
#include "database/key_const.h"
#include "helper/app_localizations.h"
#include "helper/clock.h"
#include "provider/place_order_provider.h"
#include "rules/print_format.h"
#include "ui/common/barcode_keyboard_listener.h"
#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/labels/label_pick_dialogs.h"
#include "ui/common/tap_frame.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace labelRules;

namespace {

// Indexed by Tick, so the order must follow the enum. A tick added without a title here would get
// a null pointer and a blank tile heading.
const char *const kTileTitles[TickCount] = {"Brand", "Outlet", "Category", "Item", "Price",
                                            "MRP", "Saving", "MFG Date", "Exp Date"};

// Turns a missing text into an empty one, so callers can join it without a test.
QString val(const OptText &t) { return t.value_or(QString()); }

// The object name doubles as the style sheet's selector, which keeps background and border off the
// child widgets. The right-hand widget may be null. Callers cast the frame's layout to QVBoxLayout
// to append to it, so it has to stay one.
QFrame *card(const QString &name, const QString &title, QWidget *right, QWidget *parent)
{
    auto *f = new QFrame(parent);
    f->setObjectName(name);
    f->setAttribute(Qt::WA_StyledBackground);
    f->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                         .arg(name, trevko::css(trevko::theme().surface),
                              trevko::css(trevko::withOpacity(trevko::theme().divider, 0.6))));
    auto *col = new QVBoxLayout(f);
    col->setContentsMargins(14, 12, 14, 14);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    auto *t = new QLabel(title, f);
    t->setObjectName(QStringLiteral("cardTitle"));
    t->setStyleSheet(QStringLiteral("color: %1; font-size: 16px; font-weight: 700; border: none;")
                         .arg(trevko::css(trevko::theme().onSurface)));
    head->addWidget(t);
    head->addStretch(1);
    if (right) head->addWidget(right);
    col->addLayout(head);
    return f;
}

} // namespace

// Makes no widgets. The object name is needed here already, as the background style selects by it.
LabelPrintScreen::LabelPrintScreen(const QString &objectName, std::optional<DishPojo> item, QWidget *parent)
    : QWidget(parent), m_item(std::move(item))
{
    setObjectName(objectName);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#%1 { background: %2; }").arg(objectName, trevko::css(trevko::theme().pageBg)));
    m_outletName = KeyConst::retriveString(QStringLiteral("restaurant_name"));
    m_brandName = KeyConst::retriveString(QStringLiteral("brandname"));
}

LabelPrintScreen::~LabelPrintScreen() = default;

// Makes the parts that last as long as the page and leaves three empty layouts for redraw() to
// fill. A widget takes only one layout, so a second call would not work.
void LabelPrintScreen::build(const QString &title, const QList<QWidget *> &actions)
{
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // The callbacks below test this pointer, so one that fires after the page is gone does
    // nothing.
    QPointer<LabelPrintScreen> self(this);
    // Every label page ends its bar with a refresh of the catalogue and the close.
    QList<QWidget *> bar = actions;
    bar << iconButton(QStringLiteral("sync"), QStringLiteral("sync"), QStringLiteral("Refresh"),
                      [self] { if (self) self->fetchCuisine(); })
        << iconButton(QStringLiteral("exit"), QStringLiteral("logout"), QStringLiteral("Close"),
                      [self] { if (self) trevkoNav::pop(self); });
    col->addWidget(trevkoAppBar::trevkoAP2(title, this, bar));

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("labelScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *inner = new QWidget;
    auto *body = new QVBoxLayout(inner);
    body->setContentsMargins(14, 12, 14, 14);
    body->setSpacing(12);

    // The probe and the listener have no size: the listener is there only to pass scanned codes to
    // onScan().
    auto *probe = new QWidget(inner);
    probe->setFixedSize(0, 0);
    m_listener = new BarcodeKeyboardListener(
        probe, [self](const QString &code) { if (self) self->onScan(code); }, std::chrono::milliseconds(100), inner);
    m_listener->setObjectName(QStringLiteral("scanListener"));
    m_listener->setFixedSize(0, 0);
    body->addWidget(m_listener);

    m_searchCtrl = new TextController(QString(), this);
    // The text is read at the moment of the click, and an empty box starts no search.
    m_search = new TrevkoSearch(m_searchCtrl, {.searchClick = [self] {
                                                   if (!self) return;
                                                   const QString t = self->m_searchCtrl->text();
                                                   if (!t.isEmpty()) self->searchItem(t);
                                               }},
                                inner);
    m_search->setObjectName(QStringLiteral("labelSearch"));
    body->addWidget(m_search);

    m_contentArea = new QVBoxLayout;
    body->addLayout(m_contentArea);

    m_badge = new QLabel(inner);
    m_badge->setObjectName(QStringLiteral("printerBadge"));
    m_badge->setTextFormat(Qt::RichText);
    QFrame *settings = card(QStringLiteral("printSettings"), QStringLiteral("Print Settings"), m_badge, inner);
    // The digits filter still lets an empty box or 0 through, which is why print() checks the
    // number again.
    TextFieldOpts copies;
    copies.hintTxt = QStringLiteral("No of Copies");
    copies.val = QStringLiteral("1");
    copies.textInputType = KeyboardKind::Number;
    copies.inputFormatters = {std::make_shared<DigitsOnlyFormatter>()};
    m_copies = new TrevkoTextField(QStringLiteral("No of Copies"), copies, settings);
    m_copies->setObjectName(QStringLiteral("copies"));
    settings->layout()->addWidget(m_copies);
    // Sits below the copies field and is the only part of this card that redraw() replaces, so a
    // typed number of copies survives ticking a tile or resizing.
    m_settingsArea = new QVBoxLayout;
    static_cast<QVBoxLayout *>(settings->layout())->addLayout(m_settingsArea);
    body->addWidget(settings);

    m_buttonArea = new QVBoxLayout;
    body->addLayout(m_buttonArea);
    body->addStretch(1);
    scroll->setWidget(inner);
    col->addWidget(scroll, 1);
    // Must come last: redraw() needs the three areas and the badge.
    applyModel();
}

QWidget *LabelPrintScreen::iconButton(const QString &name, const QString &icon, const QString &tooltip,
                                      std::function<void()> onTap)
{
    auto *b = new QToolButton(this);
    b->setObjectName(name);
    b->setIcon(trevko::icon(icon, 22, trevko::theme().icon));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QToolButton::clicked, this, std::move(onTap));
    return b;
}

QWidget *LabelPrintScreen::heading(const QString &text, QWidget *parent) const
{
    auto *l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 600; border: none;")
                         .arg(trevko::css(trevko::grayColor())));
    return l;
}

// The page width less the scroll body's side margins (14 + 14) and a card's (14 + 14): 656 gives
// 600. It is taken from the page because freshly built grids have no width of their own yet. Never
// below 0.
int LabelPrintScreen::contentWidth() const { return std::max(0, width() - 28 - 28); }

// Takes over the chips as children and fills rows from the left. With a content width of 600 and
// cells of 110, a row holds 5, and chip 7 lands in row 1, column 2. The cell width must not be 0,
// and lo must not exceed hi, as std::clamp requires.
QWidget *LabelPrintScreen::chipGrid(const QList<QWidget *> &chips, int cellWidth, int lo, int hi, QWidget *parent) const
{
    auto *w = new QWidget(parent);
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(8);
    const int perRow = std::clamp(contentWidth() / cellWidth, lo, hi);
    for (int i = 0; i < chips.size(); ++i) {
        chips[i]->setParent(w);
        g->addWidget(chips[i], i / perRow, i % perRow);
    }
    return w;
}

// The order provider's currency is used as it stands, while the stored one gets a space added to
// part it from the amount.
QString LabelPrintScreen::currency() const
{
    if (PlaceOrderProvider *p = PlaceOrderProvider::current()) return p->currency;
    return KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

// Call this after each change of m_item. Without an item the old category and item text stay in
// the members, but redraw() then leaves out the tiles that would show them.
void LabelPrintScreen::applyModel()
{
    if (m_item) {
        m_category = DBCuisine::getCategorynm(val(m_item->cusineid));
        m_itemText = labelRules::itemText(*m_item);
    }
    redraw();
}

// Only MRP and saving can be greyed, when there is no item or it has no such value. tileValue()
// relies on this test before it dereferences m_item for those two.
bool LabelPrintScreen::tileGreyed(Tick t) const
{
    if (t == Mrp) return !m_item || !hasValue(m_item->mrp);
    if (t == Saving) return !m_item || !hasValue(m_item->savingAmt);
    return false;
}

bool LabelPrintScreen::tickToggles(Tick t) const { return !tileGreyed(t); }

// Flips the tick, then rebuilds the page, which also replaces the tile that was tapped; redraw()
// is written to allow that.
void LabelPrintScreen::tapTile(Tick t)
{
    if (!tickToggles(t)) return;
    m_ticks[t] = !m_ticks[t];
    redraw();
    saveConfig();
}

// The greyed test has to stay first, since the MRP and saving cases read the item without checking
// it. Price can be asked for without an item and then shows the currency alone.
QString LabelPrintScreen::tileValue(Tick t) const
{
    if (tileGreyed(t)) return QStringLiteral("Not available");
    switch (t) {
    case Brand: return m_brandName;
    case Outlet: return m_outletName;
    case Category: return m_category;
    case Item: return m_itemText;
    case Price: return currency() + val(m_item ? m_item->price : std::nullopt);
    case Mrp: return currency() + val(m_item->mrp);
    case Saving: return currency() + val(m_item->savingAmt);
    case MfgDate: return m_mfg ? dateText(*m_mfg) : QStringLiteral("Select");
    case ExpDate: return m_exp ? dateText(*m_exp) : QStringLiteral("Select");
    default: return {};
    }
}

// A plain tile toggles from its whole surface. A date tile has two targets instead: the title row
// toggles the tick and the date row opens the calendar, so the frame around them takes no taps.
QWidget *LabelPrintScreen::tile(Tick t, QWidget *parent)
{
    const bool greyed = tileGreyed(t);
    // A greyed tile is drawn unticked, but its flag in m_ticks is kept. A ticked MRP therefore
    // shows as ticked again once an item with an MRP is picked.
    const bool on = m_ticks[t] && !greyed;
    const QString name = QStringLiteral("tile%1").arg(int(t));
    QPointer<LabelPrintScreen> self(this);
    const bool isDate = t == MfgDate || t == ExpDate;
    auto *f = new TapFrame([self, t, isDate] { if (self && !isDate) self->tapTile(t); }, parent);
    f->setObjectName(name);
    f->setTappable(!greyed && !isDate);
    f->setProperty("greyed", greyed);
    f->setProperty("ticked", on);
    f->setAttribute(Qt::WA_StyledBackground);
    const auto &th = trevko::theme();
    f->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                         .arg(name,
                              on ? trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12))
                                 : trevko::css(greyed ? trevko::withOpacity(th.divider, 0.3) : th.surface),
                              trevko::css(on ? trevko::baseColor() : trevko::withOpacity(th.divider, 0.6))));
    f->setMinimumHeight(64);
    auto *col = new QVBoxLayout(f);
    col->setContentsMargins(10, 8, 10, 8);
    col->setSpacing(4);
    const QColor text = greyed ? trevko::grayColor() : th.onSurface;
    auto *titleRow = new TapFrame([self, t] { if (self) self->tapTile(t); }, f);
    titleRow->setObjectName(QStringLiteral("tileTitle"));
    titleRow->setTappable(!greyed);
    auto *th1 = new QHBoxLayout(titleRow);
    th1->setContentsMargins(0, 0, 0, 0);
    th1->setSpacing(6);
    auto *box = new QLabel(titleRow);
    box->setPixmap(trevko::iconPixmap(on ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank"), 20,
                                      on ? trevko::baseColor() : trevko::grayColor()));
    th1->addWidget(box);
    auto *title = new QLabel(QString::fromLatin1(kTileTitles[t]), titleRow);
    title->setStyleSheet(QStringLiteral("color: %1; font-size: 14px; font-weight: 600; border: none;").arg(trevko::css(text)));
    th1->addWidget(title, 1);
    col->addWidget(titleRow);
    QWidget *valueHolder = f;
    QHBoxLayout *vh = nullptr;
    if (isDate) {
        auto *pick = new TapFrame(
            [self, t] {
                if (!self) return;
                if (t == MfgDate) self->pickMfgDate();
                else self->pickExpDate();
            },
            f);
        pick->setObjectName(QStringLiteral("tileDate"));
        vh = new QHBoxLayout(pick);
        vh->setContentsMargins(0, 0, 0, 0);
        vh->setSpacing(4);
        auto *cal = new QLabel(pick);
        cal->setPixmap(trevko::iconPixmap(QStringLiteral("calendar_today"), 16, trevko::baseColor()));
        vh->addWidget(cal);
        valueHolder = pick;
        col->addWidget(pick);
    }
    auto *value = new QLabel(tileValue(t), valueHolder);
    value->setObjectName(QStringLiteral("tileValue"));
    // Names come from data, so characters such as < are shown as they are and not read as markup.
    value->setTextFormat(Qt::PlainText);
    value->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; border: none;").arg(trevko::css(trevko::grayColor())));
    // Ignoring the width hint keeps a long name from widening its grid column; the text is cut off
    // instead.
    value->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    if (vh) {
        vh->addWidget(value, 1);
    } else {
        col->addWidget(value);
    }
    return f;
}

QWidget *LabelPrintScreen::labelContent(QWidget *parent)
{
    QFrame *c = card(QStringLiteral("labelContent"), QStringLiteral("Label Content"), nullptr, parent);
    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    // As many tiles of about 140 pixels as fit, between 2 and 4 a row: a content width of 450
    // gives 3, and 200 still gives 2.
    const int perRow = std::clamp(contentWidth() / 140, 2, 4);
    for (int i = 0; i < TickCount; ++i) grid->addWidget(tile(Tick(i), c), i / perRow, i % perRow);
    static_cast<QVBoxLayout *>(c->layout())->addLayout(grid);
    return c;
}

// Rebuilds the three changing areas and the printer badge from the current state. Before build()
// there is no content area, and the call does nothing.
void LabelPrintScreen::redraw()
{
    if (!m_contentArea) return;
    // The old widget is hidden and detached at once, which also takes it out of its layout, but
    // deleted only later. A redraw often starts in a tap on a widget inside it, and deleting that
    // one at once would destroy it during its own callback.
    const auto replace = [](QVBoxLayout *area, QWidget *&shown, QWidget *now) {
        if (shown) {
            shown->hide();
            shown->setParent(nullptr);
            shown->deleteLater();
        }
        shown = now;
        if (now) area->addWidget(now);
    };
    QWidget *holder = m_contentArea->parentWidget();
    // With no item, null is passed and the card disappears without a successor.
    replace(m_contentArea, m_shownContent, m_item ? labelContent(holder) : nullptr);

    auto *settings = new QWidget(holder);
    auto *sc = new QVBoxLayout(settings);
    sc->setContentsMargins(0, 0, 0, 0);
    sc->setSpacing(8);
    buildSettings(sc);
    replace(m_settingsArea, m_shownSettings, settings);

    auto *buttons = new QWidget(holder);
    buttons->setObjectName(QStringLiteral("buttonRow"));
    auto *bh = new QHBoxLayout(buttons);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(12);
    const auto button = [&](const QString &name, const QString &text, bool filled, std::function<void()> onTap) {
        auto *b = new QPushButton(text, buttons);
        b->setObjectName(name);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(44);
        b->setStyleSheet(filled ? QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                                 " font-size: 15px; font-weight: 600; padding: 0 24px; }")
                                      .arg(trevko::css(trevko::baseColor()))
                                : QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1;"
                                                 " border-radius: 8px; font-size: 15px; font-weight: 600; padding: 0 24px; }")
                                      .arg(trevko::css(trevko::baseColor())));
        connect(b, &QPushButton::clicked, this, std::move(onTap));
        bh->addWidget(b, 1);
    };
    // Offered without an item too, as a test print needs none; the real print button appears only
    // with one.
    button(QStringLiteral("testPrint"), QStringLiteral("Test Print"), false, [this] { testPrint(); });
    if (m_item)
        button(QStringLiteral("print"), AppLocalizations::instance().translate(QStringLiteral("btn_print")), true,
               [this] { print(); });
    replace(m_buttonArea, m_shownButtons, buttons);

    // The badge shows rich text for its coloured dot, so the printer's name is escaped. A
    // connected printer with an empty name reads as Connected.
    const bool connected = printerConnected();
    const QString name = printerName();
    m_badge->setProperty("connected", connected);
    m_badge->setText(QStringLiteral("<span style='color:%1'>\u25CF</span> %2")
                         .arg(connected ? trevko::css(trevko::greenColor()) : trevko::css(trevko::redColor()),
                              (connected ? (name.isEmpty() ? QStringLiteral("Connected") : name)
                                         : QStringLiteral("Not Connected"))
                                  .toHtmlEscaped()));
    // Noted in steps of 10 pixels: content widths 600 to 609 all give 60, so dragging the window
    // edge rebuilds the grids only when a step is crossed.
    m_lastWidthBucket = contentWidth() / 10;
}

void LabelPrintScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // The tile and chip grids follow the width.
    if (m_lastWidthBucket >= 0 && contentWidth() / 10 != m_lastWidthBucket) redraw();
}

// The visibility flags let onScan() ignore codes until the page has been shown once, and again
// while it is hidden.
void LabelPrintScreen::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    m_visible = true;
    m_visibilityKnown = true;
}

void LabelPrintScreen::hideEvent(QHideEvent *e)
{
    QWidget::hideEvent(e);
    m_visible = false;
}

// Takes a scan only while this page is on screen, so one covered by another page doesn't change
// its item.
void LabelPrintScreen::onScan(const QString &code)
{
    if (!m_visibilityKnown || !m_visible || !isVisible() || code.isEmpty()) return;
    // The search box runs its own search on the scanner's Enter.
    if (m_search && m_search->lineEdit() && m_search->lineEdit()->hasFocus()) return;
    searchItem(code);
}

// Tries the text as a barcode first and only then as a filter: a single hit is taken directly,
// several are offered in a list. The text comes by value because the coroutine may wait on that
// list long after the caller's string is gone.
QCoro::Task<void> LabelPrintScreen::searchItem(QString text)
{
    QPointer<LabelPrintScreen> self(this);
    std::optional<DishPojo> found;
    try {
        found = DBDishes::getItemByBarcode(this, text);
        if (!found) {
            const std::vector<DishPojo> list = DBDishes::filterItems1(this, text);
            if (list.size() == 1) {
                found = list.front();
            } else if (list.size() > 1) {
                QStringList names;
                for (const DishPojo &d : list) names << val(d.dishname);
                // The dialog answers with a row number, which is checked against the list before
                // use.
                const DialogResult r = co_await trevkoAlert::openAlertDialog(this, new ListDialog(names));
                if (!self) co_return;
                // The tapped row, not the first item of its name.
                if (r && r->typeId() == QMetaType::Int && r->toInt() >= 0 && size_t(r->toInt()) < list.size())
                    found = list[size_t(r->toInt())];
            }
        }
    } catch (const std::exception &e) {
        qWarning().noquote() << "label item search failed:" << e.what();
    }
    // Reached on every outcome while the page lives. No match, a dismissed list or a failed lookup
    // leaves found empty, and so clears the item shown before.
    m_item = found;
    applyModel();
}

// Picking a date also ticks the tile. A cancelled calendar changes neither date nor tick.
QCoro::Task<void> LabelPrintScreen::pickMfgDate()
{
    QPointer<LabelPrintScreen> self(this);
    const QDate today = clockNow().date();
    const std::optional<QDate> initial = m_mfg ? m_mfg : std::optional<QDate>(today);
    const std::optional<QDate> first = QDate(2018, 1, 1);
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, initial, first);
    if (!self || !picked) co_return;
    m_mfg = *picked;
    m_ticks[MfgDate] = true;
    // The expiry has to be later than the manufacturing date, not equal to it: with 10 May picked
    // here, an expiry of 10 May is dropped and 11 May stays. An unticked expiry is left alone.
    if (m_ticks[ExpDate] && m_exp && !(*m_exp > *m_mfg)) m_exp.reset();
    redraw();
    saveConfig();
}

QCoro::Task<void> LabelPrintScreen::pickExpDate()
{
    QPointer<LabelPrintScreen> self(this);
    const QDate today = clockNow().date();
    // The day after manufacture is the earliest choice, so 10 May allows 11 May onwards. A
    // manufacturing date that is set but not ticked puts no limit on it.
    const QDate first = m_ticks[MfgDate] && m_mfg ? m_mfg->addDays(1) : QDate(2000, 1, 1);
    // Never a range that ends before it begins.
    const std::optional<QDate> last = std::max(trevkoCustom::dateRange(today, {}, {}, {}).last, first);
    const std::optional<QDate> initial = m_exp ? m_exp : std::optional<QDate>(first);
    const std::optional<QDate> firstDate = first;
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, initial, firstDate, last);
    if (!self || !picked) co_return;
    m_exp = *picked;
    m_ticks[ExpDate] = true;
    redraw();
    saveConfig();
}

// Dates and copies are checked before anything is renewed or sent, and the first problem found is
// shown and ends the call.
void LabelPrintScreen::print()
{
    if (!m_item) return;
    if (const std::optional<QString> problem = dateProblem(m_ticks, m_mfg, m_exp)) {
        ApiResponse().showMsg(this, *problem);
        return;
    }
    // No value means the text is not a usable number of copies, such as 0.
    const std::optional<int> n = copies(m_copies->text());
    if (!n) {
        ApiResponse().showMsg(this, QStringLiteral("No of Copies must be at least 1."));
        return;
    }
    // The item as it is stored now, whatever refreshed the catalogue since.
    m_item = storedNow(this, *m_item);
    // Has to run before the texts are gathered, because the category comes from the renewed item.
    applyModel();
    const PrintFormat format(this);
    const Texts texts{m_brandName, m_outletName, m_category, currency()};
    startPrint(printValues(m_ticks, *m_item, texts, format, *n, dateComment(m_ticks, m_mfg, m_exp)));
}

// Needs neither an item nor a number of copies; the dates still have to pass the same check as in
// print(), since they go into the comment that is sent.
void LabelPrintScreen::testPrint()
{
    if (const std::optional<QString> problem = dateProblem(m_ticks, m_mfg, m_exp)) {
        ApiResponse().showMsg(this, *problem);
        return;
    }
    startTestPrint(dateComment(m_ticks, m_mfg, m_exp));
}

QCoro::Task<void> LabelPrintScreen::fetchCuisine()
{
    QPointer<LabelPrintScreen> self(this);
    TrevkoProgress::showProgress(this);
    const bool stored = co_await refreshCatalogue(this);
    // Hidden before any of the checks, so the progress is also taken down when the refresh failed
    // or no item is picked.
    TrevkoProgress::hideProgress(self);
    // The item is tested only after the wait, as a search finished in the meantime may have
    // replaced or cleared it. A failed refresh leaves the page as it was.
    if (!self || !stored || !m_item) co_return;
    // The picked item is shown and printed as the refresh stored it.
    m_item = storedNow(this, *m_item);
    applyModel();
}
