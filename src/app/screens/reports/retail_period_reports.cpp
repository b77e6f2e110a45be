/*
 * Registers six retail reports with ReportMaster and fills in, for each, the steps that
 * RetailReportScreen leaves open. The base's run() awaits request(), which passes the dates of the
 * range to retailAPI, and hands an accepted reply to takeIn(), which puts its list into m_rows and
 * its totals into the screen's own fields. The redraw that follows reads those fields through
 * columns(), rowUI() and, in the reports that have one, the totals card. The cells built in a
 * rowUI() must stand in the order of columns(), since cellsRow() matches the two by position
 * alone.
 */
#include "screens/reports/retail_period_reports.h"
#include "ui/common/base_text.h"

#include "apis/retail_api.h"
#include "helper/color_helper.h"
#include "provider/outlet_decimals.h"
#include "rules/report_rules.h"
#include "screens/reports/report_master.h"
#include "ui/common/trevko_theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace retailReports;
using reportRules::member;

namespace {

// The lambda is called on the spot, so the registrations happen while the static objects of the
// program are set up; the bool only gives them something to initialise. Each factory makes a new
// screen every time it is called.
const bool g_registered = [] {
    ReportMaster::registerDirectScreen(QStringLiteral("retail_gst_report"), [] { return std::make_unique<GstReportScreen>(); });
    ReportMaster::registerDirectScreen(QStringLiteral("retail_brand_report"),
                                       [] { return std::make_unique<BrandReportScreen>(); });
    ReportMaster::registerDirectScreen(QStringLiteral("retail_profit_report"),
                                       [] { return std::make_unique<ProfitMarginReport>(); });
    ReportMaster::registerDirectScreen(QStringLiteral("retail_grn_report"), [] { return std::make_unique<GrnReport>(); });
    // Two keys deal with returns: retail_returns_report opens the sale returns, and
    // retail_pret_report below opens the purchase returns.
    ReportMaster::registerDirectScreen(QStringLiteral("retail_returns_report"),
                                       [] { return std::make_unique<SaleReturnsReport>(); });
    ReportMaster::registerDirectScreen(QStringLiteral("retail_pret_report"),
                                       [] { return std::make_unique<PurchaseReturnsReport>(); });
    return true;
}();

QString css(const QColor &c) { return trevko::css(c); }
// Both fragments end in a semicolon so that more can be joined on, as rowUI() does when it adds a
// colour after kSemi or kBold.
const QString kBold = QStringLiteral("font-weight:700;");
const QString kSemi = QStringLiteral("font-weight:600;");
QString small() { return QStringLiteral("font-size:12px;"); }

// A cell of at most two lines.
QLabel *twoLineCap(QLabel *l)
{
    // The cap is two lines of the font the label has at this moment, plus 4 pixels: a line spacing
    // of 16 gives 16 * 2 + 4 = 36. Text past that height is clipped.
    l->setWordWrap(true);
    l->setMaximumHeight(l->fontMetrics().lineSpacing() * 2 + 4);
    return l;
}

// A text with a small second line in the base colour when that is not empty.
QWidget *withSub(QLabel *main, const QString &sub, QWidget *parent)
{
    // The wrapper takes over main as its child. cellsRow() then sees a plain QWidget and not a
    // QLabel, so it renames the wrapper only, leaving the names "main" and "sub" in place, and
    // applies no column alignment. That suits the leading columns this is used in; in a trailing
    // column the text would not move to the right.
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(1);
    main->setParent(w);
    main->setObjectName(QStringLiteral("main"));
    col->addWidget(main);
    // With an empty sub no second label is made, so the cell stays one line high.
    if (!sub.isEmpty()) {
        auto *s = new QLabel(w);
        // Without this QLabel would guess the format and could take a value that looks like markup
        // for rich text.
        s->setTextFormat(Qt::PlainText);
        s->setText(sub);
        s->setObjectName(QStringLiteral("sub"));
        s->setStyleSheet(QStringLiteral("font-size:11px; color:%1;").arg(css(trevko::baseText())));
        col->addWidget(s);
    }
    return w;
}

QString textOf(const Json &row, const char *key) { return reportRules::valueText(row, key); }

} // namespace

// --- GST ----------------------------------------------------------------------------------------

GstReportScreen::GstReportScreen(QWidget *parent) : RetailReportScreen(QStringLiteral("GstReportScreen"), parent) { start(); }

// Whole days are sent in both modes: date() drops the time of m_start and m_end. The mode is read
// before the first suspension, so it is the one the run was started in.
QCoro::Task<Json> GstReportScreen::request()
{
    const QDate from = m_start.date(), to = m_end.date();
    if (m_output) co_return co_await retailAPI::gstSummaryReport(from, to);
    co_return co_await retailAPI::gstInputReport(from, to);
}

bool GstReportScreen::takeIn(const Json &reply)
{
    // m_output still fits this reply although it is read only now. It changes in selectMode()
    // alone, which starts a new run straight after, and run() drops the reply of any run but the
    // newest. A change of mode without a run would break this and read a sales reply as purchases.
    m_figures = gstFigures(reply, m_output);
    // The frame builds its list from m_rows, so the rows are copied out of the figures; the lines
    // under the list use m_figures itself.
    m_rows = m_figures.rows;
    return true;
}

void GstReportScreen::selectMode(bool output)
{
    // The mode is set first because redraw() takes the title and the chips from it and run()
    // chooses the request by it. The redraw shows the new mode without waiting for the reply.
    m_output = output;
    redraw();
    run();
}

QWidget *GstReportScreen::buildTop()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("gstModes"));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(10, 10, 10, 0);
    h->setSpacing(10);
    QPointer<GstReportScreen> self(this);
    const QString base = css(trevko::baseColor());
    for (bool output : {true, false}) {
        auto *chip = new QPushButton(output ? QStringLiteral("Output (Sales)") : QStringLiteral("Input (Purchases)"), w);
        chip->setObjectName(output ? QStringLiteral("outputChip") : QStringLiteral("inputChip"));
        chip->setCheckable(true);
        // A checkable button flips its own state on a click, and the two chips are in no exclusive
        // group, so a click on the selected chip unchecks it. The redraw in selectMode() makes
        // both chips anew from m_output, which leaves exactly one checked.
        chip->setChecked(output == m_output);
        chip->setCursor(Qt::PointingHandCursor);
        // A single arg() replaces every %1, so the border, the text and the checked background
        // share one colour.
        chip->setStyleSheet(QStringLiteral("QPushButton { border:1px solid %1; border-radius:16px; padding:6px 14px;"
                                           " background:transparent; color:%1; }"
                                           " QPushButton:checked { background:%1; color:white; }")
                                .arg(base));
        connect(chip, &QPushButton::clicked, this, [self, output] {
            if (self) self->selectMode(output);
        });
        h->addWidget(chip, 1);
    }
    return w;
}

std::vector<RetailReportScreen::Column> GstReportScreen::columns() const
{
    // The widths are stretch factors: 2 and 1 give the label about two thirds of the row. The tax
    // lines under the list are laid out by the same two columns.
    return {{QStringLiteral("Component / Rate"), 2, Qt::AlignLeading}, {QStringLiteral("Tax collected"), 1, Qt::AlignTrailing}};
}

QWidget *GstReportScreen::rowUI(const Json &row, int index, QWidget *parent)
{
    const QString colour = gstIsCess(row) ? QStringLiteral("color:#E64A19;") : QString(); // deep orange
    // The cells are made without a parent on purpose: cellsRow() gives them the row as parent,
    // which then owns them.
    return cellsRow({cell(gstRateLabel(row), colour, nullptr), cell(fixedAmount(decimal(member(row, "tax")), outletAmountDecimals()), colour, nullptr)},
                    index, parent);
}

// Replaces the frame's layout of card, header and list: here the totals stand below the list,
// between the header and list at the top and the end of the page. The header is put in without
// asking headerRow().
QWidget *GstReportScreen::buildReport()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("retailBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(10, 0, 10, 10);
    col->setSpacing(6);
    auto divider = [w] {
        auto *line = new QFrame(w);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background:%1;").arg(css(trevko::dividerColor())));
        return line;
    };
    col->addWidget(headerUI(w));
    col->addWidget(divider());
    // Only the list has a stretch, so it takes the spare height and the tax lines stay at the
    // bottom while the rows scroll.
    col->addWidget(rowsList(w), 1);
    col->addWidget(divider());
    // Going through cellsRow() lines the totals up with the columns above. The index 0 would name
    // the line retailRow0, like the first row of the list, so the name is replaced right after.
    auto totalRow = [&](const QString &label, double value, bool bold, const char *name) {
        const QString style = bold ? QStringLiteral("font-size:17px; font-weight:800;") : QStringLiteral("font-size:14px;");
        QWidget *row = cellsRow({cell(label, style, nullptr), cell(fixedAmount(value, outletAmountDecimals()), style, nullptr)}, 0, w);
        row->setObjectName(QString::fromLatin1(name));
        return row;
    };
    col->addWidget(totalRow(m_output ? QStringLiteral("Output GST") : QStringLiteral("Input GST"), m_figures.gst, false, "gstLine"));
    col->addWidget(totalRow(QStringLiteral("Cess"), m_figures.cess, false, "cessLine"));
    col->addSpacing(6);
    // The total comes from gstFigures() and is not added up here from the two lines above.
    col->addWidget(totalRow(QStringLiteral("Total tax"), m_figures.totalTax, true, "totalTaxLine"));
    return w;
}

// --- brand-wise ------------------------------------------------------------------------------------

BrandReportScreen::BrandReportScreen(QWidget *parent) : RetailReportScreen(QStringLiteral("BrandReportScreen"), parent)
{
    // Called in this constructor and not in the base's, because start() draws the page through
    // virtual methods such as title(). While the base constructor runs, those calls would not yet
    // reach the overrides of this class.
    start();
}

QCoro::Task<Json> BrandReportScreen::request() { co_return co_await retailAPI::brandWiseReport(m_start.date(), m_end.date()); }

bool BrandReportScreen::takeIn(const Json &reply)
{
    // The rows are shown in the order in which the reply lists them; nothing here sorts them.
    m_rows = listOf(reply, "brands");
    return true;
}

std::vector<RetailReportScreen::Column> BrandReportScreen::columns() const
{
    // The factors add up to 9, so the brand gets about 3/9, a third of the width, and the items
    // and the stock 1/9 each.
    return {{QStringLiteral("Brand"), 3, Qt::AlignLeading},
            {QStringLiteral("Items"), 1, Qt::AlignTrailing},
            {QStringLiteral("Stock"), 1, Qt::AlignTrailing},
            {QStringLiteral("Stock val"), 2, Qt::AlignTrailing},
            {QStringLiteral("Sales"), 2, Qt::AlignTrailing}};
}

QWidget *BrandReportScreen::rowUI(const Json &row, int index, QWidget *parent)
{
    // Counts and quantities go through asReceived(), sums of money through amount(), which adds
    // the currency of the outlet. A new column needs its cell here at the same position as in
    // columns().
    return cellsRow({cell(asReceived(member(row, "brand")), kBold, nullptr), cell(asReceived(member(row, "items")), {}, nullptr),
                     cell(asReceived(member(row, "stock_qty")), {}, nullptr), cell(amount(member(row, "stock_value")), {}, nullptr),
                     cell(amount(member(row, "sales_amt")), kSemi + "color:" + css(ColorHelper::clr_complete()) + ";", nullptr)},
                    index, parent);
}

// --- profit / margin ----------------------------------------------------------------------------------

ProfitMarginReport::ProfitMarginReport(QWidget *parent) : RetailReportScreen(QStringLiteral("ProfitMarginReport"), parent)
{
    start();
}

QCoro::Task<Json> ProfitMarginReport::request()
{
    co_return co_await retailAPI::profitMarginReport(m_start.date(), m_end.date());
}

bool ProfitMarginReport::takeIn(const Json &reply)
{
    m_rows = listOf(reply, "items");
    // The totals are taken from the reply and are not summed from the rows, so the card and the
    // list can differ if the reply does.
    m_totals = objectOf(reply, "totals");
    return true;
}

QWidget *ProfitMarginReport::_totalsCard(const QString &currencyText)
{
    // A null figure is drawn as zero instead of an empty value. The lambda returns a copy, so the
    // Json(0) made here does not end as a dangling reference.
    auto figure = [&](const char *key) {
        const Json &v = member(m_totals, key);
        return v.is_null() ? Json(0) : v;
    };
    // The namespace has to be written out: inside the class a bare amount finds the base's member,
    // which takes the value only and reads the currency itself.
    return totalsPanel({kv(QStringLiteral("Sales"), retailReports::amount(currencyText, figure("revenue")), nullptr),
                        kv(QStringLiteral("Cost"), retailReports::amount(currencyText, figure("cost")), nullptr),
                        kv(QStringLiteral("Profit"), retailReports::amount(currencyText, figure("profit")), nullptr),
                        kv(QStringLiteral("Margin"), asReceived(figure("margin")) + QLatin1Char('%'), nullptr)},
                       nullptr);
}

std::vector<RetailReportScreen::Column> ProfitMarginReport::columns() const
{
    return {{QStringLiteral("Item"), 3, Qt::AlignLeading},
            {QStringLiteral("Qty"), 1, Qt::AlignTrailing},
            {QStringLiteral("Sales"), 2, Qt::AlignTrailing},
            {QStringLiteral("Profit"), 2, Qt::AlignTrailing},
            {QStringLiteral("Mgn%"), 1, Qt::AlignTrailing}};
}

QWidget *ProfitMarginReport::rowUI(const Json &row, int index, QWidget *parent)
{
    // Only a profit below zero is a loss: -0.5 gets REDCLR(), while exactly 0 gets clr_complete()
    // like a gain.
    const bool loss = numberOrZero(member(row, "profit")) < 0;
    const QColor c = loss ? ColorHelper::REDCLR() : ColorHelper::clr_complete();
    // Only the name is capped, so that a long one cannot make its row much higher than the others.
    return cellsRow({twoLineCap(cell(asReceived(member(row, "name")), kSemi, nullptr)),
                     cell(asReceived(member(row, "qty")), {}, nullptr), cell(amount(member(row, "revenue")), {}, nullptr),
                     cell(amount(member(row, "profit")), kBold + "color:" + css(c) + ";", nullptr),
                     cell(asReceived(member(row, "margin")), {}, nullptr)},
                    index, parent);
}

// --- GRN ---------------------------------------------------------------------------------------------

GrnReport::GrnReport(QWidget *parent) : RetailReportScreen(QStringLiteral("GrnReport"), parent) { start(); }

QCoro::Task<Json> GrnReport::request() { co_return co_await retailAPI::grnReport(m_start.date(), m_end.date()); }

bool GrnReport::takeIn(const Json &reply)
{
    const Json rows = listOf(reply, "grns");
    const std::optional<Json> total = numberOf(reply, "total");
    const std::optional<long long> count = wholeOf(reply, "count", (long long)rows.size());
    // Both values are read and tested before a field is written, so a refused reply leaves the
    // rows, total and count as they were. run() then shows the failure and empties m_rows itself.
    if (!total || !count) return false;
    m_rows = rows;
    m_total = *total;
    m_count = *count;
    return true;
}

QWidget *GrnReport::totalsCard()
{
    // The count is the one taken from the reply and need not equal the number of rows listed,
    // unlike the debit notes of the purchase returns.
    return totalsPanel({kv(QStringLiteral("Received value"), amount(m_total), nullptr),
                        kv(QStringLiteral("GRNs"), QString::number(m_count), nullptr)},
                       nullptr);
}

std::vector<RetailReportScreen::Column> GrnReport::columns() const
{
    return {{QStringLiteral("Date"), 2, Qt::AlignLeading},
            {QStringLiteral("GRN No"), 2, Qt::AlignLeading},
            {QStringLiteral("PO No"), 2, Qt::AlignLeading},
            {QStringLiteral("Amount"), 2, Qt::AlignTrailing}};
}

QWidget *GrnReport::rowUI(const Json &row, int index, QWidget *parent)
{
    // The final true of a cell keeps it on one line, cut at its column, with the full text as
    // tooltip; the two document numbers use it, the date may wrap.
    return cellsRow({cell(textOf(row, "grn_date"), {}, nullptr), cell(textOf(row, "grn_no"), {}, nullptr, true),
                     cell(textOf(row, "purchase_order_no"), small(), nullptr, true),
                     cell(amount(member(row, "total_amount")), kBold, nullptr)},
                    index, parent);
}

// --- sale returns ---------------------------------------------------------------------------------------

SaleReturnsReport::SaleReturnsReport(QWidget *parent) : RetailReportScreen(QStringLiteral("SaleReturnsReport"), parent)
{
    start();
}

QCoro::Task<Json> SaleReturnsReport::request() { co_return co_await retailAPI::saleReturnsReport(m_start.date(), m_end.date()); }

bool SaleReturnsReport::takeIn(const Json &reply)
{
    const std::optional<Json> total = numberOf(reply, "total");
    // Tested before the fields are set, so a refused reply does not leave new rows beside the old
    // total.
    if (!total) return false;
    m_rows = listOf(reply, "returns");
    m_byMode = objectOf(reply, "by_mode");
    m_total = *total;
    return true;
}

QWidget *SaleReturnsReport::totalsCard()
{
    // Only the three keys asked for below are drawn, and a mode that is null shows as zero. The
    // rows play no part in these figures.
    auto mode = [&](const char *key) {
        const Json &v = member(m_byMode, key);
        return amount(v.is_null() ? Json(0) : v);
    };
    return totalsPanel({kv(QStringLiteral("Refunded"), amount(m_total), nullptr), kv(QStringLiteral("Cash"), mode("cash"), nullptr),
                        kv(QStringLiteral("Store credit"), mode("store_credit"), nullptr),
                        kv(QStringLiteral("Replace"), mode("replace"), nullptr)},
                       nullptr);
}

std::vector<RetailReportScreen::Column> SaleReturnsReport::columns() const
{
    return {{QStringLiteral("Date"), 2, Qt::AlignLeading},
            {QStringLiteral("Order"), 2, Qt::AlignLeading},
            {QStringLiteral("Mode"), 2, Qt::AlignLeading},
            {QStringLiteral("Amount"), 2, Qt::AlignTrailing}};
}

QWidget *SaleReturnsReport::rowUI(const Json &row, int index, QWidget *parent)
{
    // The credit note number becomes the second line under the order; the mode label is worked out
    // from the whole row, not from one field.
    return cellsRow({cell(textOf(row, "return_date"), {}, nullptr),
                     withSub(cell(textOf(row, "order_no"), {}, nullptr, true), textOf(row, "credit_note_no"), nullptr),
                     cell(refundModeLabel(row), small(), nullptr), cell(amount(member(row, "refund_amount")), kBold, nullptr)},
                    index, parent);
}

// --- purchase returns ------------------------------------------------------------------------------------

PurchaseReturnsReport::PurchaseReturnsReport(QWidget *parent)
    : RetailReportScreen(QStringLiteral("PurchaseReturnsReport"), parent)
{
    start();
}

QCoro::Task<Json> PurchaseReturnsReport::request()
{
    co_return co_await retailAPI::purchaseReturnsReport(m_start.date(), m_end.date());
}

bool PurchaseReturnsReport::takeIn(const Json &reply)
{
    const std::optional<Json> total = numberOf(reply, "total");
    if (!total) return false;
    m_rows = listOf(reply, "returns");
    m_total = *total;
    return true;
}

QWidget *PurchaseReturnsReport::totalsCard()
{
    // Each row counts as one debit note: two rows with the same number count as 2.
    return totalsPanel({kv(QStringLiteral("Refunded to supplier"), amount(m_total), nullptr),
                        kv(QStringLiteral("Debit notes"), QString::number(m_rows.size()), nullptr)},
                       nullptr);
}

std::vector<RetailReportScreen::Column> PurchaseReturnsReport::columns() const
{
    return {{QStringLiteral("Date"), 2, Qt::AlignLeading},
            {QStringLiteral("Debit Note"), 2, Qt::AlignLeading},
            {QStringLiteral("Supplier"), 3, Qt::AlignLeading},
            {QStringLiteral("Amount"), 2, Qt::AlignTrailing}};
}

QWidget *PurchaseReturnsReport::rowUI(const Json &row, int index, QWidget *parent)
{
    // The reason stands under the debit note number, and the supplier is cut to one line with a
    // tooltip in the widest column.
    return cellsRow({cell(textOf(row, "return_date"), {}, nullptr),
                     withSub(cell(textOf(row, "debit_note_no"), {}, nullptr, true), textOf(row, "reason"), nullptr),
                     cell(textOf(row, "supplier_name"), small(), nullptr, true),
                     cell(amount(member(row, "total_amount")), kBold, nullptr)},
                    index, parent);
}
