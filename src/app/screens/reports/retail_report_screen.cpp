/*
 * Carries the page that the retail reports share: app bar, filter, failure line, totals, header
 * and a list that grows while it is scrolled. The page is a picture of a few fields, the range,
 * the rows, the loaded flag and the failure; methods change these and then call redraw(), which
 * builds all widgets anew. run() is the one place that fetches, numbering its runs so that a late
 * reply cannot replace a newer one. Subclasses supply the request, the reading of the reply and
 * the cells, and call start() from their own constructors.
 */
#include "screens/reports/retail_report_screen.h"
#include "ui/common/base_text.h"

#include "apis/screen_feedback.h"
#include "helper/clock.h"
#include "provider/place_order_provider.h"
#include "database/key_const.h"
#include "rules/retail_report_rules.h"
#include "screens/reports/report_screen.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/clear_layout.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Rows are built a batch at a time as the list scrolls towards its end.
constexpr int kBatch = 40;
} // namespace

RetailReportScreen::RetailReportScreen(const QString &objectName, QWidget *parent) : QWidget(parent)
{
    setObjectName(objectName);
    // One reading of the clock serves both ends. On 17 March at 15:30 the range runs from 1 March
    // 00:00 to 17 March 15:30; two readings around the turn of a month could put the start after
    // the end.
    const QDateTime now = clockNow().toLocalTime();
    m_start = QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    m_end = now;
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
}

RetailReportScreen::~RetailReportScreen() = default;

void RetailReportScreen::start()
{
    redraw();
    if (fetchesAtOnce()) {
        // Right after the first frame.
        QPointer<RetailReportScreen> self(this);
        // Queued, so run() starts from the event loop, when the constructor that called start()
        // has finished. Called directly, it would run inside that constructor.
        QMetaObject::invokeMethod(
            this, [self] {
                if (self) self->run();
            },
            Qt::QueuedConnection);
    }
}

QString RetailReportScreen::currency()
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    // The space is added to the stored currency only, as + binds tighter than the conditional: a
    // stored "$" gives "$ ", while the provider's text is used as it stands.
    return p ? p->currency : KeyConst::retriveString(QStringLiteral("currency")) + QLatin1Char(' ');
}

QString RetailReportScreen::amount(const Json &v) const { return retailReports::amount(currency(), v); }

QString RetailReportScreen::failureText() const
{
    if (!m_failure) return QString();
    // There is no default, so a compiler that checks switches can point out a new kind of failure.
    // Generic leaves the switch for the text below it.
    switch (retailReports::failureOf(*m_failure)) {
    case retailReports::Failure::NoNetwork: return trevko::tr(QStringLiteral("api_no_net_msg"));
    case retailReports::Failure::Message:
        // Relies on failureOf() answering Message only when the reply holds a string under that
        // key; get() would throw on another type.
        return QString::fromStdString((*m_failure)["message"].get<std::string>()).trimmed();
    case retailReports::Failure::Generic: break;
    }
    return trevko::tr(QStringLiteral("api_catch_error_msg"));
}

QCoro::Task<void> RetailReportScreen::run()
{
    // The screen can be closed while the request is out. After the co_await no member may be
    // touched until self has been tested.
    QPointer<RetailReportScreen> self(this);
    const int ticket = m_runs.begin();
    ScreenFeedback::current().showProgress(this);
    Json reply;
    try {
        reply = co_await request();
    } catch (const std::exception &e) {
        qWarning().noquote() << "retail report not run:" << e.what();
        // An exception is turned into a reply like any other, so it goes down the same failure
        // path below and the page gets its message and Retry.
        reply = Json{{"success", 102}};
    }
    // Hidden before the early return, so every showProgress() is matched even when the screen is
    // gone or a newer run has taken over.
    ScreenFeedback::current().hideProgress();
    // Only the newest run is shown (a refresh while a run is out).
    if (!self || !m_runs.isLatest(ticket)) co_return;
    // Stays false in three cases: the reply is not accepted, takeIn() refuses it, or takeIn()
    // throws. All three end in the failure branch.
    bool taken = false;
    if (retailReports::accepted(reply)) {
        try {
            taken = takeIn(reply);
        } catch (const std::exception &e) {
            qWarning().noquote() << "retail report not read:" << e.what();
        }
    }
    // Exactly one of the two holds after a run: a loaded report without failure, or a failure
    // without report.
    if (taken) {
        m_loaded = true;
        m_failure.reset();
    } else {
        // Nothing of the run before stays under the new filter (a chip, a
        // range); the line under the filter says why and retries.
        m_loaded = false;
        m_rows = Json::array();
        // m_failure is kept an object at all times, since failureText() looks up a key in it; a
        // reply of another type is replaced.
        m_failure = reply.is_object() ? reply : Json{{"success", 102}};
    }
    redraw();
}

QCoro::Task<void> RetailReportScreen::pick(bool start)
{
    QPointer<RetailReportScreen> self(this);
    const std::optional<QDate> initial = (start ? m_start : m_end).date();
    const std::optional<QDate> first = QDate(2020, 1, 1);
    const std::optional<QDate> last = QDate(2100, 1, 1);
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, initial, first, last);
    // A dismissed picker leaves the range as it was. A picked day is stored at midnight, also for
    // the end of the range; the requests in retail_period_reports.cpp send only the date, so the
    // time makes no difference to them.
    if (!self || !picked) co_return;
    (start ? m_start : m_end) = QDateTime(*picked, QTime(0, 0));
    // Only the buttons are brought up to date. The new range is not fetched until run() is called,
    // by Run report for example.
    redraw();
}

// --- pieces --------------------------------------------------------------------------------

QLabel *RetailReportScreen::cell(const QString &text, const QString &style, QWidget *parent, bool elide)
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setStyleSheet(style);
    // A cell either wraps or stays on one line. On one line the Ignored policy keeps a long text
    // from widening its column, so the width follows the stretch factors, and the tooltip holds
    // what is cut off.
    l->setWordWrap(!elide);
    if (elide) {
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        l->setToolTip(text);
    }
    return l;
}

QWidget *RetailReportScreen::kv(const QString &label, const QString &value, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("figure"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    QLabel *l = cell(label, QStringLiteral("font-size:12px; color:%1;").arg(trevko::css(trevko::theme().hint)), w);
    l->setObjectName(QStringLiteral("figureLabel"));
    l->setAlignment(Qt::AlignCenter);
    QLabel *v = cell(value, QStringLiteral("font-size:16px; font-weight:800; color:%1;").arg(trevko::css(trevko::baseText())), w);
    v->setObjectName(QStringLiteral("figureValue"));
    v->setAlignment(Qt::AlignCenter);
    col->addWidget(l);
    col->addWidget(v);
    return w;
}

QWidget *RetailReportScreen::totalsPanel(const std::vector<QWidget *> &figures, QWidget *parent)
{
    auto *panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("totalsCard"));
    // The selector names the panel, so the background and the round corners do not pass on to the
    // labels inside.
    panel->setStyleSheet(QStringLiteral("#totalsCard { background:%1; border-radius:8px; }")
                             .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    auto *h = new QHBoxLayout(panel);
    h->setContentsMargins(10, 10, 10, 10);
    for (QWidget *f : figures) {
        f->setParent(panel);
        // An equal stretch for each figure: four figures get about a quarter of the width each.
        h->addWidget(f, 1);
    }
    return panel;
}

QWidget *RetailReportScreen::cellsRow(const std::vector<QWidget *> &cells, int index, QWidget *parent) const
{
    const std::vector<Column> cols = columns();
    auto *row = new QWidget(parent);
    // A negative index marks the header; rows are named by their place in the list, retailRow0
    // being the first.
    row->setObjectName(index < 0 ? QStringLiteral("retailHeader") : QStringLiteral("retailRow%1").arg(index));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(8);
    for (size_t c = 0; c < cells.size(); ++c) {
        cells[c]->setParent(row);
        // Overwrites any name the caller gave the cell itself; names of widgets inside the cell
        // stay.
        cells[c]->setObjectName(QStringLiteral("cell%1").arg(c));
        // Alignment reaches plain labels only. A cell past the last column gets none and a stretch
        // of 1 below, so a fifth cell over four columns still shows but lines up with no header.
        if (auto *l = qobject_cast<QLabel *>(cells[c]); l && c < cols.size()) l->setAlignment(cols[c].align | Qt::AlignVCenter);
        h->addWidget(cells[c], c < cols.size() ? cols[c].width : 1);
    }
    return row;
}

QWidget *RetailReportScreen::headerUI(QWidget *parent) const
{
    std::vector<QWidget *> cells;
    for (const Column &c : columns()) cells.push_back(cell(c.title, QStringLiteral("font-weight:700;"), nullptr));
    // The index -1 gives the row the name retailHeader, which the style below selects by.
    QWidget *row = cellsRow(cells, -1, parent);
    // Has the style sheet's background painted on this plain QWidget.
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(QStringLiteral("#retailHeader { background:%1; }")
                           .arg(trevko::css(trevko::withOpacity(trevko::baseColor(), 0.08))));
    return row;
}

void RetailReportScreen::fillMore(QScrollArea *area, QVBoxLayout *list)
{
    // With 95 rows the calls build 0 to 39, 40 to 79 and 80 to 94, the last end being min(95, 120)
    // = 95. A further call finds m_built equal to end and adds nothing.
    const int end = std::min<int>(int(m_rows.size()), m_built + kBatch);
    // Before the closing stretch.
    for (int i = m_built; i < end; ++i) {
        // i counts through the whole list and not the batch, so a line also stands between rows 39
        // and 40, and only the very first row has none above it.
        if (i > 0) {
            auto *line = new QFrame(area->widget());
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(trevko::withOpacity(trevko::dividerColor(), 0.5))));
            list->insertWidget(list->count() - 1, line);
        }
        list->insertWidget(list->count() - 1, rowUI(m_rows[size_t(i)], i, area->widget()));
    }
    // Moved on only after the rows are in, as the loop starts from the old value.
    m_built = end;
}

QWidget *RetailReportScreen::rowsList(QWidget *parent)
{
    if (m_rows.empty()) {
        QLabel *l = cell(emptyText(), QStringLiteral("color:%1; padding:30px;").arg(trevko::css(trevko::theme().hint)), parent);
        l->setObjectName(QStringLiteral("emptyText"));
        l->setAlignment(Qt::AlignCenter);
        return l;
    }
    auto *area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("retailRows"));
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *inner = new QWidget;
    auto *list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Added before any row: it stays the last item and holds a short list at the top. fillMore()
    // relies on it when it inserts at count() - 1.
    list->addStretch(1);
    area->setWidget(inner);
    // The list is new, so counting starts again. The counter belongs to the screen, which
    // therefore can serve one list at a time.
    m_built = 0;
    fillMore(area, list);
    QPointer<RetailReportScreen> self(this);
    QScrollBar *bar = area->verticalScrollBar();
    // With area as context the connection ends together with the list it fills. The next batch
    // comes within 40 pixels of the end: at a maximum of 1000, from 960 on. This 40 is a distance
    // and has nothing to do with kBatch.
    connect(bar, &QScrollBar::valueChanged, area, [self, area, list, bar](int v) {
        if (self && v >= bar->maximum() - 40 && self->m_built < int(self->m_rows.size())) self->fillMore(area, list);
    });
    return area;
}

QWidget *RetailReportScreen::buildReport()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("retailBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(10, 0, 10, 10);
    col->setSpacing(8);
    // A report may return null here to have no card.
    if (QWidget *t = totalsCard()) {
        t->setParent(w);
        col->addWidget(t);
    }
    if (headerRow()) col->addWidget(headerUI(w));
    col->addWidget(rowsList(w), 1);
    return w;
}

QWidget *RetailReportScreen::buildRange()
{
    // Passed on without a value: reportBodyColumn() has to set it before the first addWidget()
    // below.
    QVBoxLayout *col;
    QWidget *w = reportBodyColumn("retailRange", 8, col);
    auto *row = new QWidget(w);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    QPointer<RetailReportScreen> self(this);
    const QString outlined = QStringLiteral("QPushButton { border:1px solid %1; border-radius:8px; padding:8px;"
                                            " background:transparent; color:%1; }")
                                 .arg(trevko::css(trevko::baseColor()));
    for (bool first : {true, false}) {
        auto *b = new QPushButton(trevko::icon(QStringLiteral("calendar_today"), 18, trevko::baseColor()),
                                  (first ? QStringLiteral("From ") : QStringLiteral("To ")) + fmt(first ? m_start : m_end), row);
        b->setObjectName(first ? QStringLiteral("fromButton") : QStringLiteral("toButton"));
        b->setStyleSheet(outlined);
        b->setCursor(Qt::PointingHandCursor);
        // The task that pick() returns is dropped. A QCoro coroutine starts at once and goes on
        // without anyone awaiting it, so the picker still opens and its answer is still stored.
        connect(b, &QPushButton::clicked, this, [self, first] {
            if (self) self->pick(first);
        });
        h->addWidget(b, 1);
    }
    col->addWidget(row);
    auto *runButton = new QPushButton(QStringLiteral("Run report"), w);
    runButton->setObjectName(QStringLiteral("runReport"));
    runButton->setMinimumHeight(42);
    runButton->setCursor(Qt::PointingHandCursor);
    runButton->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:white; font-weight:700; border:none;"
                                            " border-radius:8px; }")
                                 .arg(trevko::css(trevko::baseColor())));
    connect(runButton, &QPushButton::clicked, this, [self] {
        if (self) self->run();
    });
    col->addWidget(runButton);
    return w;
}

QWidget *RetailReportScreen::buildFailure()
{
    auto *w = new QFrame;
    w->setObjectName(QStringLiteral("runFailure"));
    w->setStyleSheet(QStringLiteral("#runFailure { background:%1; border-radius:8px; }")
                         .arg(trevko::css(trevko::withOpacity(trevko::redColor(), 0.10))));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(12, 8, 8, 8);
    auto *i = new QLabel(w);
    i->setPixmap(trevko::iconPixmap(QStringLiteral("error_outline"), 20, trevko::redColor()));
    h->addWidget(i);
    QLabel *text = cell(failureText(), QStringLiteral("color:%1;").arg(trevko::css(trevko::redColor())), w);
    text->setObjectName(QStringLiteral("failureText"));
    h->addWidget(text, 1);
    auto *retry = new QPushButton(QStringLiteral("Retry"), w);
    retry->setObjectName(QStringLiteral("retryRun"));
    retry->setCursor(Qt::PointingHandCursor);
    QPointer<RetailReportScreen> self(this);
    connect(retry, &QPushButton::clicked, this, [self] {
        if (self) self->run();
    });
    h->addWidget(retry);
    // The coloured frame sits in a plain outer widget so that the margins lie outside the colour.
    auto *outer = new QWidget;
    auto *ol = new QVBoxLayout(outer);
    ol->setContentsMargins(10, 0, 10, 8);
    w->setParent(outer);
    ol->addWidget(w);
    return outer;
}

void RetailReportScreen::redraw()
{
    // Everything goes, the button that was just clicked included, so no pointer to a widget of the
    // page may be kept across a redraw.
    trevko::clearLayout(m_root);
    QList<QWidget *> actions;
    if (hasRefresh()) {
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("refreshAction"));
        b->setIcon(trevko::icon(QStringLiteral("refresh"), 24, Qt::white));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(QStringLiteral("Refresh"));
        QPointer<RetailReportScreen> self(this);
        connect(b, &QToolButton::clicked, this, [self] {
            if (self) self->run();
        });
        actions << b;
    }
    QWidget *bar = trevkoAppBar::trevkoAP2(title(), this, actions);
    bar->setParent(this);
    m_root->addWidget(bar);
    // The order in the braces is the order on the page, and all three are built before the first
    // is added. Null stands for a part this report does not have.
    for (QWidget *w : {buildTop(), buildFilterLine(), hasRange() ? buildRange() : nullptr}) {
        if (!w) continue;
        w->setParent(this);
        m_root->addWidget(w);
    }
    if (m_failure) {
        QWidget *f = buildFailure();
        f->setParent(this);
        m_root->addWidget(f);
    }
    if (m_loaded) {
        QWidget *body = buildReport();
        body->setParent(this);
        // The body takes the height that is left, which lets its list scroll. Without a report the
        // stretch in the other branch keeps the filter at the top.
        m_root->addWidget(body, 1);
    } else {
        m_root->addStretch(1);
    }
}
