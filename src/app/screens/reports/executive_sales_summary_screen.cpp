/*
 * Shows the executive sales figures of a range of days in two tabs, a summary and an item summary,
 * with printing, PDF export and a download. Each tab has its own reply, period, loading flag and
 * load counter, so the two load independently. A search loads just the tab in view and marks the
 * other as outdated; selectTab() loads that one when it is opened. State changes end in redraw(),
 * which discards the widgets and builds them again from the members, so nothing worth keeping may
 * live in a widget. Prints and PDFs use the stored reply with the period it was asked for, not the
 * dates now in the filter.
 */
#include "screens/reports/executive_sales_summary_screen.h"

#include "apis/report_api.h"
#include "apis/terminal_api.h"
#include "database/db_order.h"
#include "database/key_const.h"
#include "helper/clock.h"
#include "platform/pdf_output.h"
#include "platform/url_launcher.h"
#include "print/executive_summary_pdf.h"
#include "print/other_print_receipt.h"
#include "print/slip_print.h"
#include "rules/report_rules.h"
#include "screens/reports/report_screen.h"
#include "ui/common/item_master_theme.h"
#include "ui/common/routegenerator.h"
#include "ui/common/trevko_app_bar.h"
#include "ui/common/trevko_custom.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/window_shape.h"
#include "ui/reports/report_controls.h"
#include "ui/common/clear_layout.h"

#include <QComboBox>
#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace reportRules;

namespace {

// Makes the screen known to the route generator while statics are initialised; the bool just holds
// the lambda's result.
const bool g_registered = [] {
    RouteGenerator::registerScreen(QStringLiteral("ExecutiveSalesSummaryScreen"), [](const RouteTarget &) {
        return std::make_unique<ExecutiveSalesSummaryScreen>();
    });
    return true;
}();

// The format for people, as in "05 Mar 2024"; requests to the server go through
// ReportScreen::requestDate() instead.
const QString kShown = QStringLiteral("dd MMM yyyy");

// A function and not a constant, so each redraw picks up the theme's current colour.
QString hint() { return trevko::css(trevko::theme().hint); }

// The css handed in must be empty or end with a semicolon, because more declarations are appended
// to it. Plain text is set before the content, so a name from the server that holds "<b>" is shown
// as typed and not read as markup.
QLabel *label(const QString &text, const QString &css, QWidget *parent, const QString &name = {})
{
    auto *l = new QLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setStyleSheet(css + QStringLiteral(" border:none; background:transparent;"));
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// For quantities: two decimals and no currency, unlike amt(), which uses the outlet's decimals.
QString q(const Json &v) { return amountText(v, 2); }

// A count the reply leaves out is shown as "0" and not as a gap.
QString countText(const Json &v)
{
    const QString t = valueText(v);
    return t.isEmpty() ? QStringLiteral("0") : t;
}

// A bordered tile: icon, one-line label, the value large and bold.
QWidget *metricTile(const QString &name, const QString &icon, const QString &value, QWidget *parent)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(QStringLiteral("metric"));
    tile->setStyleSheet(ReportTheme::softSurface(QStringLiteral("metric")));
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(12, 10, 12, 10);
    auto *top = new QHBoxLayout;
    auto *ic = new QLabel(tile);
    ic->setPixmap(trevko::iconPixmap(icon, 18, trevko::baseColor()));
    ic->setStyleSheet(QStringLiteral("border:none;"));
    top->addWidget(ic);
    auto *l = label(name, QStringLiteral("color:%1;").arg(hint()), tile, QStringLiteral("metricLabel"));
    // Without an explicit minimum a QLabel asks for the full width of its text; this lets a long
    // label be squeezed so that tiles in a row stay equally wide.
    l->setMinimumWidth(10);
    top->addWidget(l, 1);
    col->addLayout(top);
    col->addWidget(label(value, QStringLiteral("font-size:20px; font-weight:800;"), tile, QStringLiteral("metricValue")));
    return tile;
}

// A titled frame to which kv() and three() append rows. Rows appear in the order of the calls,
// since both add to the same column.
class Card : public QFrame {
public:
    Card(const QString &title, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        setStyleSheet(ReportTheme::surface(QStringLiteral("card")));
        m_col = new QVBoxLayout(this);
        m_col->setContentsMargins(12, 10, 12, 10);
        m_col->setSpacing(6);
        m_col->addWidget(label(title, QStringLiteral("font-weight:700; font-size:15px;"), this, QStringLiteral("cardTitle")));
    }
    void kv(const QString &l, const QString &v)
    {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("kvRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // The stretch goes to the label, which pushes the value to the right edge so that values
        // line up from row to row.
        h->addWidget(label(l, QStringLiteral("color:%1;").arg(hint()), row, QStringLiteral("rowLabel")), 1);
        h->addWidget(label(v, QStringLiteral("font-weight:700;"), row, QStringLiteral("rowValue")));
        m_col->addWidget(row);
    }
    // A row with a title and optional second line on the left, then a middle text and an amount on
    // the right.
    void three(const QString &title, const QString &sub, const QString &middle, const QString &amount)
    {
        auto *row = new QWidget(this);
        row->setObjectName(QStringLiteral("threeRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto *left = new QVBoxLayout;
        left->setSpacing(0);
        left->addWidget(label(title, QStringLiteral("font-weight:700;"), row, QStringLiteral("rowLabel")));
        // An empty second line is left out altogether, so such rows keep the height of one line.
        if (!sub.isEmpty())
            left->addWidget(label(sub, QStringLiteral("color:%1; font-size:12px;").arg(hint()), row, QStringLiteral("rowSub")));
        h->addLayout(left, 1);
        h->addWidget(label(middle, QStringLiteral("color:%1;").arg(hint()), row, QStringLiteral("rowMiddle")));
        h->addSpacing(12);
        h->addWidget(label(amount, QStringLiteral("font-weight:800;"), row, QStringLiteral("rowValue")));
        m_col->addWidget(row);
    }

private:
    QVBoxLayout *m_col;
};

// An entry that is not an object becomes an empty one, so the lookups that follow can rely on
// getting an object and fall back to their defaults.
Json entryMap(const Json &e) { return e.is_object() ? e : Json::object(); }

// The screen's action buttons with their tooltips.
QToolButton *action(const char *name, const char *glyph, const QString &tip, bool enabled, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    // The icon itself carries the disabled look: white at 110 of 255 opacity, about 43 percent.
    b->setIcon(trevko::icon(QString::fromLatin1(glyph), 24, enabled ? QColor(Qt::white) : QColor(255, 255, 255, 110)));
    b->setIconSize(QSize(24, 24));
    b->setAutoRaise(true);
    b->setToolTip(tip);
    b->setEnabled(enabled);
    return b;
}

} // namespace

ExecutiveSalesSummaryScreen::ExecutiveSalesSummaryScreen(QWidget *parent)
    : QWidget(parent), m_startText(new TextController(QString(), this)), m_endText(new TextController(QString(), this))
{
    setObjectName(QStringLiteral("ExecutiveSalesSummaryScreen"));
    // Both dates start as today, taken from the app's clock in local time.
    m_startDt = m_endDt = clockNow().toLocalTime().date();
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // Needs m_root and the two text controllers, as redraw() clears the one and buildFilter()
    // writes to the others.
    redraw();
    // The task is not awaited: it starts at once, goes on by itself and redraws when the list is
    // there.
    loadTerminals();
    // Once the first frame is up.
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self) self->getData();
    });
}

ExecutiveSalesSummaryScreen::~ExecutiveSalesSummaryScreen() = default;

QString ExecutiveSalesSummaryScreen::amt(const Json &value)
{
    // Money on the cards is formatted here, so a change of currency or decimals shows everywhere
    // on them.
    return ReportScreen::currencyText() + amountText(value, execPdf::outletDecimals());
}

QCoro::Task<void> ExecutiveSalesSummaryScreen::loadTerminals()
{
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    const QString outlet = KeyConst::retriveString(QStringLiteral("rest_id"));
    // Declared outside the try, so a failed request leaves an empty list. buildFilter() then
    // leaves out the terminal choice and the rest of the screen works on.
    std::vector<TerminalPojo> list;
    try {
        list = co_await terminalAPI::getTerminals(outlet);
    } catch (const std::exception &e) {
        qWarning().noquote() << "terminal list not read:" << e.what();
    }
    // The screen may have been closed during the request; no member may be touched before this
    // check.
    if (!self) co_return;
    m_terminals = std::move(list);
    redraw();
}

// Shared by both tabs, which differ just in the API function passed in. A reply that is no object,
// or whose success code is not 1, becomes nullopt, and redraw() shows that as "no data". Dates and
// terminal are read before the await and no member after it, so the test whether the screen still
// exists is left to the callers.
QCoro::Task<std::optional<Json>> ExecutiveSalesSummaryScreen::fetchSummary(SummaryRequest request)
{
    const QString s = ReportScreen::requestDate(m_startDt), e = ReportScreen::requestDate(m_endDt);
    const Json reply = co_await request(this, s, e, m_terminalId);
    if (reply.is_object() && api::successCode(reply) == 1) co_return reply;
    co_return std::nullopt;
}

QCoro::Task<void> ExecutiveSalesSummaryScreen::getData()
{
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    // Numbers this load. If another one begins before the reply is in, isLatest() tells the older
    // one to drop its result.
    const int ticket = m_summaryLoads.begin();
    // Kept beside the reply, because the dates in the filter can be changed while the request is
    // out and after it.
    const Period period{m_startDt, m_endDt};
    // Cleared at the start and not at the end: a search made on the item tab while this load is
    // out sets the mark again, and it then survives the reply.
    m_summaryStale = false;
    m_summaryLoading = true;
    redraw();
    std::optional<Json> summary = co_await fetchSummary(&dataAPI::getExecutiveSalesSummary);
    // An overtaken load leaves without clearing the loading flag, which by then belongs to the
    // newer load.
    if (!self || !m_summaryLoads.isLatest(ticket)) co_return;
    // A failed load also replaces the figures, so old ones are not shown under a new search.
    m_summary = std::move(summary);
    m_summaryPeriod = period;
    // Counted in the local database when the reply lands and then kept, so screen, PDF and slip
    // all give the same number.
    m_pendingCount = int(DBOrder::getPendingcount());
    m_summaryLoading = false;
    redraw();
}

QCoro::Task<void> ExecutiveSalesSummaryScreen::getItemData()
{
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    const int ticket = m_itemLoads.begin();
    const Period period{m_startDt, m_endDt};
    // Set when the load starts, so leaving the tab and coming back does not ask again, neither
    // while the request is out nor after it failed.
    m_itemRequested = true;
    m_itemLoading = true;
    redraw();
    std::optional<Json> summary = co_await fetchSummary(&dataAPI::getItemSummary);
    if (!self || !m_itemLoads.isLatest(ticket)) co_return;
    m_itemSummary = std::move(summary);
    // The item tab has a period of its own, since the two tabs may hold replies to different
    // searches.
    m_itemPeriod = period;
    m_itemLoading = false;
    redraw();
}

// Loads the tab in view and leaves the other to selectTab(). A search on the item tab marks the
// summary stale; one on the summary tab throws the item figures away.
QCoro::Task<void> ExecutiveSalesSummaryScreen::searchCurrent()
{
    if (m_tab == 1) {
        // The summary tab holds another search's figures now.
        m_summaryStale = true;
        co_await getItemData();
        co_return;
    }
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    // The item tab's figures belong to the search before: they go, and load
    // again when that tab is shown.
    m_itemLoads.cancelAll();
    m_itemSummary.reset();
    // An item load that is no longer the latest returns before it clears this flag, so it has to
    // be cleared here or the tab would go on showing progress.
    m_itemLoading = false;
    m_itemRequested = false;
    co_await getData();
}

void ExecutiveSalesSummaryScreen::selectTab(int n)
{
    // Tapping the open tab does nothing; in particular it does not reload.
    if (n == m_tab) return;
    m_tab = n;
    // Drawn before the load, so the tab changes at once. The load, if one is needed, then redraws
    // with its progress.
    redraw();
    if (n == 1 && !m_itemRequested) getItemData();
    if (n == 0 && m_summaryStale) getData();
}

void ExecutiveSalesSummaryScreen::chooseTerminal(const QString &id)
{
    // An empty id stands for all terminals. Unlike a new date, which waits for the search button,
    // a new terminal searches at once.
    m_terminalId = id;
    redraw();
    searchCurrent();
}

QCoro::Task<void> ExecutiveSalesSummaryScreen::pickDate(bool start)
{
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    const QDate today = clockNow().toLocalTime().date();
    const std::optional<QDate> initial = start ? m_startDt : m_endDt;
    // A start date may go back to 1 January 2018, an end date just to the chosen start; neither
    // may lie after today.
    const std::optional<QDate> first = start ? QDate(2018, 1, 1) : m_startDt;
    const std::optional<QDate> last = today;
    const std::optional<QDate> picked = co_await trevkoCustom::chooseDate(this, initial, first, last);
    if (!self || !picked) co_return;
    if (start) {
        m_startDt = *picked;
        // Keeps start <= end by moving the end along. With 1 to 3 May set, picking 10 May as start
        // gives 10 to 10 May.
        if (m_startDt > m_endDt) m_endDt = m_startDt;
    } else {
        m_endDt = *picked;
    }
    // Shows the new date without loading; the figures stay those of the last search.
    redraw();
}

// --- exports -----------------------------------------------------------------------------

std::vector<PdfLine> ExecutiveSalesSummaryScreen::summaryPdfLines() const
{
    // Without a reply there are no lines, which exportPdf() takes as nothing to export.
    if (!m_summary) return {};
    return execPdf::summaryLines(*m_summary, m_summaryPeriod.start, m_summaryPeriod.end, m_pendingCount,
                                 execPdf::outletDecimals());
}

std::vector<PdfLine> ExecutiveSalesSummaryScreen::itemSummaryPdfLines() const
{
    // As with the summary, the period is the one the reply was asked for.
    if (!m_itemSummary) return {};
    return execPdf::itemSummaryLines(*m_itemSummary, m_itemPeriod.start, m_itemPeriod.end);
}

QCoro::Task<void> ExecutiveSalesSummaryScreen::exportPdf()
{
    // Read once, so lines, period and file name all belong to the same tab.
    const bool items = m_tab == 1;
    const std::vector<PdfLine> lines = items ? itemSummaryPdfLines() : summaryPdfLines();
    if (lines.empty()) co_return;
    QByteArray pdf;
    try {
        pdf = ReportPdfGenerator::build(lines);
    } catch (const std::exception &e) {
        qWarning().noquote() << "executive summary PDF not written:" << e.what();
        co_return;
    }
    // A reference into the screen, which is fine because it is last used before the await below.
    const Period &period = items ? m_itemPeriod : m_summaryPeriod;
    const QString name = execPdf::fileName(items, period.start, period.end);
    // Nothing of the screen is touched after this await, so no QPointer is needed here.
    const bool kept = co_await PdfOutput::current().share(pdf, name);
    (void)kept;
}

// Asks the server for an address and hands it to the platform to open; the file does not pass
// through this screen. It uses the dates now in the filter, since it does not depend on a loaded
// summary.
QCoro::Task<void> ExecutiveSalesSummaryScreen::download()
{
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    const QString s = ReportScreen::requestDate(m_startDt), e = ReportScreen::requestDate(m_endDt);
    const QString address = co_await dataAPI::downloadReport(this, s, e);
    // An empty address ends the download without opening anything.
    if (!self || address.isEmpty()) co_return;
    const QUrl url(address);
    if (!url.isValid()) co_return;
    UrlLauncher &launcher = UrlLauncher::current();
    if (!co_await launcher.canLaunch(url)) co_return;
    const bool launched = co_await launcher.launch(url);
    (void)launched;
}

QCoro::Task<void> ExecutiveSalesSummaryScreen::printReport()
{
    if (!m_summary) co_return;
    // A copy, so the keys added for the slip do not end up in the reply that the screen and the
    // PDF read.
    Json data = *m_summary;
    data["start_date"] = m_summaryPeriod.start.toString(kShown).toStdString();
    data["end_date"] = m_summaryPeriod.end.toString(kShown).toStdString();
    // Both keys get the same figure, the count taken when the summary was loaded.
    data["pending_local"] = m_pendingCount;
    data["pending_total"] = m_pendingCount;
    co_await printDataSlip(this, QStringLiteral("p_executive_summary"), SlipData(data), QStringLiteral("executive slip"));
}

QCoro::Task<void> ExecutiveSalesSummaryScreen::printItemReport()
{
    if (!m_itemSummary) co_return;
    // Copied for the same reason as in printReport(); this slip carries no pending count.
    Json data = *m_itemSummary;
    data["start_date"] = m_itemPeriod.start.toString(kShown).toStdString();
    data["end_date"] = m_itemPeriod.end.toString(kShown).toStdString();
    co_await printDataSlip(this, QStringLiteral("p_item_summary"), SlipData(data), QStringLiteral("item slip"));
}

// --- layout -----------------------------------------------------------------------------------

void ExecutiveSalesSummaryScreen::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // m_portrait is the shape last drawn, so the widgets are rebuilt when the window turns and not
    // at each step of a resize, which would also lose the scroll position.
    if (trevko::isPortrait(this) != m_portrait) redraw();
}

// Built anew by each redraw() from the members. Relies on m_portrait being up to date, which
// redraw() sees to first.
QWidget *ExecutiveSalesSummaryScreen::buildFilter()
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("execFilter"));
    panel->setStyleSheet(ReportTheme::surface(panel->objectName()));
    auto *col = new QVBoxLayout(panel);
    col->setContentsMargins(10, 10, 10, 10);
    col->setSpacing(8);
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    // Left out until loadTerminals() has brought at least one terminal.
    if (!m_terminals.empty()) {
        auto *row = new QHBoxLayout;
        auto *ic = new QLabel(panel);
        ic->setPixmap(trevko::iconPixmap(QStringLiteral("point_of_sale"), 22, trevko::baseColor()));
        ic->setStyleSheet(QStringLiteral("border:none;"));
        row->addWidget(ic);
        auto *box = new QComboBox(panel);
        box->setObjectName(QStringLiteral("terminalChoice"));
        box->setPlaceholderText(QStringLiteral("All Terminals"));
        // Its empty id is what m_terminalId holds when all terminals are wanted.
        box->addItem(QStringLiteral("All Terminals"), QString());
        for (const TerminalPojo &t : m_terminals) {
            QString text = t.name.value_or(QString());
            const QString code = t.code.value_or(QString());
            // A terminal named "Till" with code "T1" reads "Till (T1)"; without a code the
            // brackets are left out.
            if (!code.isEmpty()) text += QStringLiteral(" (") + code + QLatin1Char(')');
            box->addItem(text, t.id.value_or(QString()));
        }
        const int at = box->findData(m_terminalId);
        // An id that is not in the list selects no row, and the box then shows its placeholder.
        box->setCurrentIndex(at < 0 ? -1 : at);
        // activated is sent for a choice by the user and not for setCurrentIndex() above, so
        // rebuilding the filter does not start a search.
        connect(box, &QComboBox::activated, this, [self, box](int index) {
            if (self) self->chooseTerminal(box->itemData(index).toString());
        });
        row->addWidget(box, 1);
        col->addLayout(row);
    }
    // The controllers belong to the screen and outlive the panel, so their text is set again for
    // each new pair of fields.
    m_startText->setText(m_startDt.toString(kShown));
    m_endText->setText(m_endDt.toString(kShown));
    auto *start = new TrevkoIconField(QStringLiteral("Start date"), QStringLiteral("calendar_today"), [self] {
        if (self) self->pickDate(true);
    }, m_startText, panel);
    start->setObjectName(QStringLiteral("startDate"));
    auto *end = new TrevkoIconField(QStringLiteral("End date"), QStringLiteral("calendar_today"), [self] {
        if (self) self->pickDate(false);
    }, m_endText, panel);
    end->setObjectName(QStringLiteral("endDate"));
    auto runSearch = [self] {
        if (self) self->searchCurrent();
    };
    // In portrait the button gets a row of its own below the dates; otherwise it shares theirs.
    if (m_portrait) {
        col->addWidget(reportDateRow(start, end, nullptr, panel));
        col->addWidget(ReportTheme::searchBtn(QStringLiteral("Search"), runSearch, panel));
    } else {
        auto *search = new QPushButton(trevko::icon(QStringLiteral("search"), 20, Qt::white), QStringLiteral("Search"));
        search->setObjectName(QStringLiteral("searchButton"));
        search->setFixedHeight(40);
        search->setStyleSheet(QStringLiteral("QPushButton { background:%1; color:white; font-weight:700; border:none;"
                                             " border-radius:8px; padding:0 16px; }")
                                  .arg(trevko::css(trevko::baseColor())));
        connect(search, &QPushButton::clicked, this, runSearch);
        col->addWidget(reportDateRow(start, end, search, panel));
    }
    return panel;
}

// Requires a loaded summary, as m_summary is read unchecked; redraw() makes sure of that. Cards
// come in a fixed order. Those for lists and optional figures are left out when the reply has
// nothing for them, while the tiles, pending orders, charges and cancellations are drawn in any
// case.
QWidget *ExecutiveSalesSummaryScreen::buildSummary()
{
    const Json &s = *m_summary;
    QVBoxLayout *col;
    QWidget *w = reportBodyColumn("summaryBody", 10, col);
    // Puts two tiles side by side at equal width.
    auto tiles = [&](QWidget *a, QWidget *b) {
        auto *h = new QHBoxLayout;
        h->setSpacing(10);
        h->addWidget(a, 1);
        h->addWidget(b, 1);
        col->addLayout(h);
    };
    tiles(metricTile(QStringLiteral("Total Orders"), QStringLiteral("receipt"), countText(member(s, "total_order")), w),
          metricTile(QStringLiteral("Grand Total"), QStringLiteral("payments"), amt(member(s, "grand_total")), w));
    tiles(metricTile(QStringLiteral("Net Sales"), QStringLiteral("trending_up"), amt(member(s, "net_sales")), w),
          metricTile(QStringLiteral("Sub Total"), QStringLiteral("summarize"), amt(member(s, "sub_total")), w));

    // This figure comes from the local database and not from the server's reply.
    auto *pending = new Card(QStringLiteral("Pending Orders  (%1)").arg(m_pendingCount), w);
    pending->kv(QStringLiteral("Pending"), QString::number(m_pendingCount));
    col->addWidget(pending);

    const QString invoices = valueText(s, "invoice_nos");
    if (!invoices.isEmpty()) {
        auto *c = new Card(QStringLiteral("Invoices"), w);
        c->kv(QStringLiteral("Invoice No"), invoices);
        col->addWidget(c);
    }
    auto *charges = new Card(QStringLiteral("Charges & Adjustments"), w);
    charges->kv(QStringLiteral("Discount"), amt(member(s, "discount")));
    charges->kv(QStringLiteral("Round Off"), amt(member(s, "round_off")));
    charges->kv(QStringLiteral("Waived Off"), amt(member(s, "waived_off")));
    col->addWidget(charges);

    const Json &taxes = member(s, "taxes");
    if (taxes.is_array() && !taxes.empty()) {
        auto *c = new Card(QStringLiteral("Taxes"), w);
        // A tax named "VAT" with a rate of 5 reads "VAT (5%)".
        for (const Json &t : taxes)
            c->kv(valueText(t, "tax_name") + QStringLiteral(" (") + valueText(t, "tax_per") + QStringLiteral("%)"),
                  amt(member(t, "tax_amount")));
        col->addWidget(c);
    }
    const Json groups = firstList(s, {"category_group"});
    if (!groups.empty()) {
        auto *c = new Card(QStringLiteral("Category Group Wise"), w);
        for (const Json &raw : groups) {
            const Json e = entryMap(raw);
            // The quantity is looked up under several keys in this order; the same goes for the
            // group's name and total below.
            const QString qty = pick(e, {"quantity", "count", "qty"}, QString());
            QStringList names;
            for (const QString &piece : pick(e, {"category"}, QString()).split(QStringLiteral("||"))) {
                const QString n = piece.trimmed();
                if (!n.isEmpty()) names << n;
            }
            c->three(pick(e, {"category_group_name", "group_name", "name"}, QStringLiteral("-")),
                     names.join(QString::fromUtf8(" \u00b7 ")), qty.isEmpty() ? QString() : QStringLiteral("Qty ") + qty,
                     amt(firstVal(e, {"total_amount", "total", "sales"})));
        }
        col->addWidget(c);
    }
    const Json &modes = member(s, "payment_mode_wise");
    if (modes.is_array() && !modes.empty()) {
        auto *c = new Card(QStringLiteral("Payment Mode Wise"), w);
        for (const Json &raw : modes) {
            const Json e = entryMap(raw);
            const QString name = valueText(e, "type").toUpper();
            const Json &count = member(e, "count");
            // Without a count the row has just name and amount. A count of 0 is not null and still
            // gets its "Qty" column.
            if (count.is_null()) c->kv(name, amt(member(e, "sales")));
            else c->three(name, QString(), QStringLiteral("Qty ") + valueText(count), amt(member(e, "sales")));
        }
        col->addWidget(c);
    }
    const Json &riders = member(s, "rider_data");
    if (riders.is_array() && !riders.empty()) {
        auto *c = new Card(QStringLiteral("Delivery Rider Wise"), w);
        for (const Json &raw : riders) {
            const Json e = entryMap(raw);
            // Collects the rider's sales per payment mode, which become the small second line of
            // the row.
            QStringList modesText;
            const Json &pm = member(e, "payment_modes");
            if (pm.is_array())
                for (const Json &m : pm) modesText << valueText(m, "type") + QStringLiteral(": ") + amt(member(m, "total_amount"));
            c->three(pick(e, {"full_name", "username", "name"}, QStringLiteral("-")), modesText.join(QStringLiteral("   ")),
                     QStringLiteral("Orders ") + countText(member(e, "total_order")),
                     amt(firstVal(e, {"total_amount", "total"})));
        }
        col->addWidget(c);
    }
    const Json &tips = member(s, "tip_data");
    // The card also appears when there is a total but no list of people, or a list but no total.
    if ((tips.is_array() && !tips.empty()) || !member(s, "total_tip").is_null()) {
        auto *c = new Card(QStringLiteral("Tips"), w);
        c->kv(QStringLiteral("Total Tips"), amt(member(s, "total_tip")));
        if (tips.is_array())
            for (const Json &raw : tips) {
                const Json e = entryMap(raw);
                QString name = valueText(firstVal(e, {"full_name", "username", "name"})).trimmed();
                // The first try may yield a name of blanks alone. The second leaves out full_name,
                // so the username can step in, and "-" stands for someone with no name at all.
                if (name.isEmpty()) name = valueText(firstVal(e, {"username", "name"})).trimmed();
                if (name.isEmpty()) name = QStringLiteral("-");
                c->kv(name, amt(firstVal(e, {"total_tip", "tip"})));
            }
        col->addWidget(c);
    }
    if (hasReturns(s)) {
        auto *c = new Card(QStringLiteral("Returns / Exchange"), w);
        // Refunds and store credit get a row just when above zero. The minus is put in front as
        // text; the amounts themselves are expected as positive numbers.
        if (number(member(s, "cash_refund_total")) > 0)
            c->kv(QStringLiteral("Cash Refunds"), QStringLiteral("- ") + amt(member(s, "cash_refund_total")));
        if (number(member(s, "store_credit_total")) > 0)
            c->kv(QStringLiteral("Store Credit Issued"), QStringLiteral("- ") + amt(member(s, "store_credit_total")));
        const long long n = wholeOf(member(s, "exchange_count"));
        // Either figure is enough: two exchanges of equal value return 0, yet "Exchanges (2)" is
        // still shown.
        if (number(member(s, "exchange_return_amount")) > 0 || n > 0)
            c->kv(QStringLiteral("Exchanges (%1)").arg(n), amt(member(s, "exchange_return_amount")));
        const Json &net = member(s, "net_sales_after_returns");
        // If the reply gives no net figure after returns, the grand total takes its place.
        c->kv(QStringLiteral("Net Sales (after returns)"), amt(net.is_null() ? member(s, "grand_total") : net));
        col->addWidget(c);
    }
    // Drawn even when nothing was cancelled or given free; counts that are missing then read "0".
    auto *cancelled = new Card(QStringLiteral("Cancelled / FOC"), w);
    cancelled->kv(QStringLiteral("Cancelled Orders"),
                  countText(member(s, "total_cancel_order")) + QStringLiteral("   ") + amt(member(s, "cancel_order_amount")));
    cancelled->kv(QStringLiteral("FOC Orders"),
                  countText(member(s, "foc_order_count")) + QStringLiteral("   ") + amt(member(s, "foc_order_amount")));
    col->addWidget(cancelled);

    // Card title and reply key of four lists that are drawn by the same loop; a further list of
    // the same shape needs just another pair.
    const std::pair<const char *, const char *> lists[] = {
        {"Expenses", "expense"}, {"Withdrawals", "withdrawal"}, {"Cash Top-Up", "cash_top_up"}, {"Wallet", "wallet"}};
    for (const auto &[title, key] : lists) {
        const Json &entries = member(s, key);
        if (!entries.is_array() || entries.empty()) continue;
        // The total in the title is added up here from the entries, not read from a field of the
        // reply.
        auto *c = new Card(QString::fromLatin1(title) + QStringLiteral("  (") + amt(Json(listSum(entries))) +
                               QLatin1Char(')'),
                           w);
        // Wrapped for the comparison because key is a char pointer, and == on two of those would
        // compare addresses and not the text.
        const bool wallet = QLatin1String(key) == QLatin1String("wallet");
        for (const Json &raw : entries) {
            const Json e = entryMap(raw);
            if (wallet) {
                // Wallet entries are labelled by type and carry an amount; where either is
                // missing, the date or cash_amt is used, as in the other lists.
                const QString l = !member(e, "type").is_null() ? valueText(e, "type") : valueText(e, "date_added");
                c->kv(l, amt(!member(e, "amount").is_null() ? member(e, "amount") : member(e, "cash_amt")));
            } else {
                c->kv(valueText(e, "date_added"), amt(member(e, "cash_amt")));
            }
        }
        col->addWidget(c);
    }
    const Json &inv = member(s, "advance_order_invoice");
    const Json &due = member(s, "advance_order_due_summary");
    // Either part may be missing. An empty object takes its place, so the card can be drawn from
    // the other part alone, with the missing counts as "0".
    const Json invMap = inv.is_object() ? inv : Json::object();
    const Json dueMap = due.is_object() ? due : Json::object();
    if (!invMap.empty() || !dueMap.empty()) {
        auto *c = new Card(QStringLiteral("Advance Orders"), w);
        c->kv(QStringLiteral("Invoiced"), countText(member(invMap, "count")) + QStringLiteral("   ") + amt(member(invMap, "total")));
        c->kv(QStringLiteral("Received"), amt(member(invMap, "received_amount")));
        c->kv(QStringLiteral("Due"), countText(member(dueMap, "count")) + QStringLiteral("   ") + amt(member(dueMap, "total")));
        col->addWidget(c);
    }
    col->addSpacing(16);
    col->addStretch(1);
    return w;
}

// Requires a loaded item summary, which redraw() checks before the call. The figures here go
// through q(), so they carry no currency.
QWidget *ExecutiveSalesSummaryScreen::buildItems()
{
    const Json &r = *m_itemSummary;
    QVBoxLayout *col;
    QWidget *w = reportBodyColumn("itemBody", 10, col);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    const std::tuple<const char *, const char *, const char *> metrics[] = {
        {"Total", "total", "summarize"}, {"Max", "max", "arrow_upward"}, {"Min", "min", "arrow_downward"},
        {"Avg", "avg", "timeline"}};
    for (const auto &[name, key, icon] : metrics)
        tiles->addWidget(metricTile(QString::fromLatin1(name), QString::fromLatin1(icon), q(member(r, key)), w), 1);
    col->addLayout(tiles);
    const Json &cats = member(r, "categories");
    // With no categories the tiles above stay and a line of text takes the place of the cards.
    if (!cats.is_array() || cats.empty()) {
        auto *l = label(QStringLiteral("No items sold in this period"), QStringLiteral("color:%1;").arg(hint()), w,
                        QStringLiteral("noItems"));
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
    } else {
        for (const Json &cat : cats) {
            auto *c = new Card(valueText(cat, "category_name"), w);
            const Json &items = member(cat, "items");
            // A category without a list of items still gets its card with the sub total.
            if (items.is_array())
                for (const Json &i : items) {
                    const QString code = valueText(i, "code");
                    QString name = valueText(i, "name");
                    c->three(name, QString(), code, q(member(i, "qty")));
                }
            c->kv(QStringLiteral("Sub Total"), q(member(cat, "sub_total")));
            col->addWidget(c);
        }
    }
    col->addStretch(1);
    return w;
}

// Rebuilds the whole screen from the members: app bar, filter, tabs and the body of the open tab.
// Anything that changes a member shown here has to call it afterwards.
void ExecutiveSalesSummaryScreen::redraw()
{
    // Has to come first, because buildFilter() arranges its fields by it and resizeEvent()
    // compares against it.
    m_portrait = trevko::isPortrait(this);
    trevko::clearLayout(m_root);
    QPointer<ExecutiveSalesSummaryScreen> self(this);
    QList<QWidget *> actions;
    // During a reload the old reply is still held, so having one is not enough: printing and
    // export wait until loading is over.
    const bool summaryReady = m_summary && !m_summaryLoading;
    const bool itemReady = m_itemSummary && !m_itemLoading;
    const bool ready = m_tab == 0 ? summaryReady : itemReady;
    auto *print = action("printAction", "print", QStringLiteral("Print"), ready, nullptr);
    connect(print, &QToolButton::clicked, this, [self] {
        if (!self) return;
        if (self->m_tab == 0) self->printReport();
        else self->printItemReport();
    });
    actions << print;
    auto *pdf = action("exportPdfAction", "picture_as_pdf", QStringLiteral("Export PDF"), ready, nullptr);
    connect(pdf, &QToolButton::clicked, this, [self] {
        if (self) self->exportPdf();
    });
    actions << pdf;
    if (m_tab == 0) {
        // Needs no loaded figures, since download() asks the server itself; it is blocked just
        // while the summary loads.
        auto *csv = action("downloadAction", "download", QStringLiteral("Download CSV"), !m_summaryLoading, nullptr);
        connect(csv, &QToolButton::clicked, this, [self] {
            if (self) self->download();
        });
        actions << csv;
    }
    m_root->addWidget(trevkoAppBar::trevkoAP2(QStringLiteral("Executive Sales Summary"), this, actions));

    auto *page = new QWidget(this);
    auto *pl = new QVBoxLayout(page);
    pl->setContentsMargins(10, 10, 10, 0);
    pl->setSpacing(10);
    pl->addWidget(buildFilter());
    auto *chips = new QHBoxLayout;
    chips->setSpacing(10);
    auto *sum = new ItemMasterChip(QStringLiteral("Summary"), m_tab == 0, [self] {
        if (self) self->selectTab(0);
    }, page);
    sum->setObjectName(QStringLiteral("summaryTab"));
    auto *items = new ItemMasterChip(QStringLiteral("Item Summary"), m_tab == 1, [self] {
        if (self) self->selectTab(1);
    }, page);
    items->setObjectName(QStringLiteral("itemTab"));
    chips->addWidget(sum, 1);
    chips->addWidget(items, 1);
    pl->addLayout(chips);

    const bool loading = m_tab == 0 ? m_summaryLoading : m_itemLoading;
    const bool has = m_tab == 0 ? m_summary.has_value() : m_itemSummary.has_value();
    QWidget *body;
    // Tested before the data, so a reload shows progress and not the figures of the search before.
    if (loading) {
        body = TrevkoProgress::CustProgress(page);
        body->setObjectName(QStringLiteral("loading"));
        pl->addWidget(body, 1, Qt::AlignCenter);
    } else if (!has) {
        auto *empty = new QWidget(page);
        empty->setObjectName(QStringLiteral("emptyState"));
        auto *ec = new QVBoxLayout(empty);
        ec->addStretch(1);
        auto *icon = new QLabel(empty);
        icon->setPixmap(trevko::iconPixmap(QStringLiteral("insert_chart"), 48, trevko::theme().hint));
        icon->setAlignment(Qt::AlignCenter);
        ec->addWidget(icon);
        auto *l = label(QStringLiteral("No data for this range"), QStringLiteral("color:%1;").arg(hint()), empty,
                        QStringLiteral("emptyText"));
        l->setAlignment(Qt::AlignCenter);
        ec->addWidget(l);
        ec->addStretch(1);
        pl->addWidget(empty, 1);
    } else {
        auto *scroll = new QScrollArea(page);
        scroll->setObjectName(QStringLiteral("execScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // The builders read their reply unchecked, and this branch is reached just when the open
        // tab has one.
        scroll->setWidget(m_tab == 0 ? buildSummary() : buildItems());
        pl->addWidget(scroll, 1);
    }
    m_root->addWidget(page, 1);
}
