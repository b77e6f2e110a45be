/*
 * Shows the bill reprints logged on this terminal between two times, as one card per logged row
 * under two totals. The state is the range, the rows and a loading flag. getData reads the log for
 * the range into the rows, and redraw rebuilds the whole page from that state. Picking a date or
 * time changes the range and its texts but reads nothing, so the cards keep showing the last
 * search until Search runs getData again. The screen is a plain QWidget with its own frame,
 * registered both as a page and as a panel report.
 */
#include "screens/reports/reprint_report_screen.h"

#include "database/db_bill_reprint_log.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "provider/place_order_provider.h"
#include "rules/day_balance_rules.h"
#include "rules/print_format.h"
#include "screens/reports/report_master.h"
#include "screens/reports/report_screen.h"
#include "ui/common/flow_layout.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/reports/report_controls.h"
#include "ui/common/clear_layout.h"
#include "ui/common/plain_label.h"

#include <QDebug>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kRoute = QStringLiteral("reprint_report");

// Runs during static initialisation, before any screen exists. kRoute has to stay defined above
// it, because objects in one source file are initialised from top to bottom and both registrations
// read it.
const bool g_registered = [] {
    // Its own page (portrait), and the hub's panel (landscape).
    ReportMaster::registerDirectScreen(kRoute, [] { return std::make_unique<ReprintReportScreen>(); });
    // The host argument is ignored, so this report hands the hub no e-mail or print action. Both
    // bounds are left empty, and the flag true makes redraw drop the app bar in landscape.
    ReportScreen::registerReport(kRoute, QString(), [](ReportScreen::Host) {
        return std::make_unique<ReprintReportScreen>(std::nullopt, std::nullopt, true);
    });
    return true;
}();

// For display alone: the log is queried with m_start and m_end themselves, so seconds missing from
// this text are not lost to the search.
const QString kDisplay = QStringLiteral("dd MMM yyyy HH:mm");

QLabel *plain(const QString &text, const char *name, const QString &style, QWidget *parent)
{
    auto *l = trevko::plainLabel(text, name, parent);
    l->setStyleSheet(style);
    return l;
}

// The object name is set before the style is asked for, because softSurface builds the style from
// it. The labels inside set border:none so that they draw no frame of their own.
QWidget *chip(const QString &icon, const QString &text, const char *name, QWidget *parent)
{
    auto *c = new QFrame(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setStyleSheet(ReportTheme::softSurface(c->objectName()));
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(6, 2, 8, 2);
    h->setSpacing(4);
    auto *i = new QLabel(c);
    i->setPixmap(trevko::iconPixmap(icon, 14, trevko::theme().hint));
    i->setStyleSheet(QStringLiteral("border:none;"));
    h->addWidget(i);
    h->addWidget(plain(text, "chipText", QStringLiteral("font-size:12px; border:none;"), c));
    return c;
}

QString orDash(const QString &t) { return t.isEmpty() ? QStringLiteral("-") : t; }

} // namespace

// The layout and the range must be ready before getData, which draws at once and reads both. The
// two text controllers belong to the screen and not to the filter, so they outlive the fields that
// each redraw replaces.
ReprintReportScreen::ReprintReportScreen(std::optional<QDateTime> start, std::optional<QDateTime> end, bool inPanel,
                                         QWidget *parent)
    : QWidget(parent), m_inPanel(inPanel), m_startText(new TextController(QString(), this)),
      m_endText(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("ReprintReportScreen"));
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Either bound may be missing. reprintRange gets both as they came, plus the current local
    // time, and returns the pair the screen starts with.
    std::tie(m_start, m_end) = dayBalance::reprintRange(start, end, clockNow().toLocalTime());
    getData();
}

QString ReprintReportScreen::startText() const { return m_startText->text(); }
QString ReprintReportScreen::endText() const { return m_endText->text(); }

// Reads the log in one synchronous call, with no await in between, so two searches cannot overlap
// and an older answer cannot replace a newer one. It draws before the read and again after it.
void ReprintReportScreen::getData()
{
    m_loading = true;
    redraw();
    const auto [from, to] = dayBalance::reprintBounds(m_start, m_end);
    try {
        m_rows = DBBillReprintLog::getReport(from, to);
    } catch (const std::exception &e) {
        // The log is this terminal's own; an unreadable one has no rows to show.
        qWarning().noquote() << "reprint log not read:" << e.what();
        // When getReport throws, the assignment never happens and m_rows still holds the previous
        // search. Without this clear, those rows would appear under the new range.
        m_rows.clear();
    }
    m_loading = false;
    redraw();
}

// Asks for a day, then for a time, and gives nothing when the day is cancelled or the context
// widget is gone. The widget can be destroyed while a dialog is open, hence the check after each
// await.
QCoro::Task<std::optional<QDateTime>> ReprintReportScreen::pickBound(QWidget *context, QDateTime current, QDate first)
{
    QPointer<QWidget> alive(context);
    const std::optional<QDate> initial = current.date();
    const std::optional<QDate> from = first;
    const std::optional<QDate> last = dayBalance::lastPickableDay(clockNow().toLocalTime());
    const std::optional<QDate> date = co_await trevkoCustom::chooseDate(context, initial, from, last);
    if (!alive || !date) co_return std::nullopt;
    const std::optional<QTime> time = co_await trevkoCustom::chooseTime(context, current);
    // A cancelled time does not cancel the pick: pickedBound receives the chosen day, the empty
    // time and the current bound, and settles the result from them.
    if (!alive) co_return std::nullopt;
    co_return dayBalance::pickedBound(*date, time, current);
}

QCoro::Task<void> ReprintReportScreen::selectTime(bool start)
{
    QPointer<ReprintReportScreen> self(this);
    // The end cannot be picked on a day before the start's day; the start may go back to 1 January
    // 2018.
    const QDate first = start ? QDate(2018, 1, 1) : m_start.date();
    const QDateTime shown = start ? m_start : m_end;
    const std::optional<QDateTime> picked = co_await pickBound(this, shown, first);
    // The screen may have been destroyed during the await, so no member may be touched before this
    // check.
    if (!self || !picked) co_return;
    (start ? m_start : m_end) = *picked;
    // The day limit alone does not keep the order. With the start at 10 May 14:00, an end picked
    // as 10 May 09:00 becomes 10 May 14:00; a start moved past the end pulls the end along in the
    // same way.
    if (m_end < m_start) m_end = m_start;
    redraw();
}

void ReprintReportScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    const QSize s = trevko::screenSize(this);
    // Rebuilds only when the orientation flips, not on each resize step. A square screen counts as
    // portrait, as in redraw, which stores the new value; the two tests must stay the same.
    if ((s.width() <= s.height()) != m_portrait) redraw();
}

// Built anew on each redraw, with the date texts coming from the shared controllers. In portrait
// Search gets a row below the dates; in landscape it sits beside them. The card has no parent
// until redraw gives it one.
QWidget *ReprintReportScreen::buildFilter()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("reprintFilter"));
    card->setStyleSheet(ReportTheme::surface(card->objectName()));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(10);
    QPointer<ReprintReportScreen> self(this);
    auto *s = new TrevkoIconField(QStringLiteral("Start date"), QStringLiteral("calendar_today"), [self] {
        // The returned task is dropped. A QCoro task starts at once and runs on without its
        // handle, so selectTime has to guard itself against the screen going away.
        if (self) self->selectTime(true);
    }, m_startText, card);
    s->setObjectName(QStringLiteral("startDate"));
    auto *e = new TrevkoIconField(QStringLiteral("End date"), QStringLiteral("event"), [self] {
        if (self) self->selectTime(false);
    }, m_endText, card);
    e->setObjectName(QStringLiteral("endDate"));
    auto *row = new QWidget(card);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(s, 1);
    h->addWidget(e, 1);
    // A search replaces the filter that holds the clicked button, so this captures the guarded
    // screen pointer and no filter widget.
    auto run = [self] {
        if (self) self->getData();
    };
    if (m_portrait) {
        col->addWidget(row);
        col->addWidget(ReportTheme::searchBtn(QStringLiteral("Search"), run, card));
    } else {
        auto *b = new QPushButton(trevko::icon(QStringLiteral("search"), 18, Qt::white), QStringLiteral("Search"), row);
        b->setObjectName(QStringLiteral("searchButton"));
        b->setMinimumHeight(40);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:white; font-weight:700; border:none;"
                                        " border-radius:8px; padding:0 16px; }")
                             .arg(trevko::css(trevko::baseColor())));
        connect(b, &QPushButton::clicked, this, run);
        h->addWidget(b);
        col->addWidget(row);
    }
    return card;
}

// Counts come from m_rows, so the draw made while loading still shows the totals of the previous
// read. Orders is the number of rows, while Reprints is summed up by reprintTotal.
QWidget *ReprintReportScreen::buildStrip()
{
    auto *strip = new QWidget;
    auto *h = new QHBoxLayout(strip);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    const QString base = trevko::css(trevko::baseColor());
    auto figure = [&](const char *name, const char *icon, const QString &label, long long value) {
        auto *c = new QFrame(strip);
        c->setObjectName(QString::fromLatin1(name));
        // The #name selector limits the background and border to this frame; a bare rule would
        // pass on to the icon and labels inside it.
        c->setStyleSheet(QStringLiteral("#%1 { background:%2; border:1px solid %3; border-radius:8px; }")
                             .arg(c->objectName(), trevko::css(trevko::withOpacity(trevko::baseColor(), 0.06)),
                                  trevko::css(trevko::withOpacity(trevko::baseColor(), 0.25))));
        auto *ch = new QHBoxLayout(c);
        ch->setContentsMargins(12, 10, 12, 10);
        auto *i = new QLabel(c);
        i->setPixmap(trevko::iconPixmap(QString::fromLatin1(icon), 22, trevko::baseColor()));
        i->setStyleSheet(QStringLiteral("border:none;"));
        ch->addWidget(i);
        ch->addWidget(plain(label, "figureLabel", QStringLiteral("color:%1; font-weight:600; border:none;").arg(base), c), 1);
        ch->addWidget(plain(QString::number(value), "figureValue",
                            QStringLiteral("color:%1; font-size:22px; font-weight:800; border:none;").arg(base), c));
        h->addWidget(c, 1);
    };
    figure("ordersFigure", "receipt", QStringLiteral("Orders"), (long long)m_rows.size());
    figure("reprintsFigure", "print", QStringLiteral("Reprints"), dayBalance::reprintTotal(m_rows));
    return strip;
}

QWidget *ReprintReportScreen::card(const RowMap &row, int index, QWidget *parent) const
{
    using dayBalance::rowText;
    auto *c = new QFrame(parent);
    // The index makes each card's name unique within the list, and the card's style is built from
    // that name.
    c->setObjectName(QStringLiteral("reprintCard%1").arg(index));
    c->setStyleSheet(ReportTheme::surface(c->objectName()));
    auto *h = new QHBoxLayout(c);
    h->setContentsMargins(10, 10, 10, 10);
    h->setSpacing(12);
    auto *tile = plain(rowText(row, "reprint_count"), "cardCount",
                       QStringLiteral("background:%1; color:%2; font-size:22px; font-weight:900; border-radius:8px;")
                           .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.12)),
                                trevko::css(trevko::baseColor())),
                       c);
    tile->setFixedSize(54, 54);
    tile->setAlignment(Qt::AlignCenter);
    h->addWidget(tile, 0, Qt::AlignTop);
    auto *col = new QVBoxLayout;
    col->setSpacing(6);
    auto *first = new QHBoxLayout;
    QLabel *no = plain(QStringLiteral("#") + orDash(rowText(row, "order_no")), "cardOrderNo",
                       QStringLiteral("font-size:16px; font-weight:700; border:none;"), c);
    // Ignoring the width hint lets a long order number be cut short instead of widening the card;
    // it gets the width the amount leaves over.
    no->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    first->addWidget(no, 1);
    const QString bill = rowText(row, "bill_amount");
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    // The provider's currency text is used as it is, while the stored one gets a space added: a
    // stored "USD" gives "USD " before the figure.
    const QString currency = p ? p->currency : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
    // A row without a bill amount shows a bare dash with no currency. The cast is needed because
    // this method is const and PrintFormat is given a non-const screen.
    const QString amount =
        bill.isEmpty() ? QStringLiteral("-") : currency + PrintFormat(const_cast<ReprintReportScreen *>(this)).setFormat(bill);
    first->addWidget(plain(amount, "cardAmount",
                           QStringLiteral("font-size:16px; font-weight:800; color:%1; border:none;")
                               .arg(trevko::css(trevko::baseColor())),
                           c));
    col->addLayout(first);
    auto *chips = new QWidget(c);
    auto *flow = new FlowLayout(6, 6, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->addWidget(chip(QStringLiteral("restaurant_menu"), orDash(rowText(row, "order_type")), "typeChip", chips));
    flow->addWidget(chip(QStringLiteral("schedule"), orDash(rowText(row, "last_print_time")), "timeChip", chips));
    const QString user = rowText(row, "user_name");
    // Unlike the type and time chips, which fall back to a dash, the user chip is left out when
    // the row names nobody.
    if (!user.isEmpty()) flow->addWidget(chip(QStringLiteral("person"), user, "userChip", chips));
    col->addWidget(chips);
    h->addLayout(col, 1);
    return c;
}

// Loading is tested before emptiness: on the first load m_rows is still empty, and the other order
// would announce that no reprints were found before the log was read.
QWidget *ReprintReportScreen::buildBody()
{
    if (m_loading) {
        QWidget *p = TrevkoProgress::CustProgress();
        p->setObjectName(QStringLiteral("loading"));
        return p;
    }
    if (m_rows.empty()) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("noReprints"));
        auto *col = new QVBoxLayout(w);
        col->addStretch(1);
        auto *i = new QLabel(w);
        i->setPixmap(trevko::iconPixmap(QStringLiteral("print_disabled"), 48, trevko::theme().hint));
        col->addWidget(i, 0, Qt::AlignHCenter);
        auto *l = plain(QStringLiteral("No bill reprints found"), "noData",
                        QStringLiteral("color:%1;").arg(trevko::css(trevko::theme().hint)), w);
        col->addWidget(l, 0, Qt::AlignHCenter);
        col->addStretch(1);
        return w;
    }
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("reprintList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    for (size_t i = 0; i < m_rows.size(); ++i) col->addWidget(card(m_rows[i], int(i), inner));
    // The stretch takes the spare height, so a few cards stay at the top at their own height.
    col->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// Rebuilds everything from the state. m_portrait must be set first, since the app bar test and
// buildFilter read it.
void ReprintReportScreen::redraw()
{
    const QSize s = trevko::screenSize(this);
    m_portrait = s.width() <= s.height();
    m_startText->setText(m_start.toString(kDisplay));
    m_endText->setText(m_end.toString(kDisplay));
    trevko::clearLayout(m_root);
    // The bar is missing in just one case, the panel in landscape; a panel report on a portrait
    // screen still gets it.
    if (!m_inPanel || m_portrait) {
        QWidget *bar = trevkoAppBar::trevkoAP2(QStringLiteral("Reprint report"), this);
        bar->setParent(this);
        m_root->addWidget(bar);
    }
    auto *page = new QWidget(this);
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(10);
    QWidget *filter = buildFilter();
    filter->setParent(page);
    col->addWidget(filter);
    QWidget *strip = buildStrip();
    strip->setParent(page);
    col->addWidget(strip);
    QWidget *body = buildBody();
    body->setParent(page);
    col->addWidget(body, 1);
    m_root->addWidget(page, 1);
}
