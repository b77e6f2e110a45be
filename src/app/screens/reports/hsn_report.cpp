/*
 * Draws a tax summary as a five-column table whose header stays fixed above a scrolling list.
 * columns() ties the parts together: buildBody() takes the header texts from it and also the keys
 * by which the cells are read from m_rows. request() asks for the chosen range of dates, and
 * pulling the list down refreshes it.
 */
#include "screens/reports/hsn_report.h"

#include "apis/report_api.h"
#include "rules/report_rules.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Registers the report's factory during static initialisation, so the route is known without other
// code naming this class.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportHSN"), QStringLiteral("HSNReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<HSNReport>(std::move(h)); });
    return true;
}();

// Alignment of the data cells by column, in the order of columns(). A sixth column needs a sixth
// entry here, or rowUI() reads past the end.
const Qt::Alignment kAlign[] = {Qt::AlignLeading, Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignTrailing,
                                Qt::AlignTrailing};

// One line of the table: five cells of equal width with thin borders.
QWidget *rowUI(const QStringList &cells, bool title, int index, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(title ? QStringLiteral("hsnHeader") : QStringLiteral("hsnRow%1").arg(index));
    auto *g = new QGridLayout(row);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    const QString border = trevko::css(trevko::dividerColor());
    for (int c = 0; c < cells.size(); ++c) {
        auto *l = new QLabel(row);
        l->setTextFormat(Qt::PlainText);
        l->setText(cells[c]);
        l->setWordWrap(true);
        l->setObjectName(QStringLiteral("cell%1").arg(c));
        // Header texts are centred whatever their column; for example "Sales Amount" is centred
        // while the amounts below it sit at the trailing edge.
        l->setAlignment((title ? Qt::AlignHCenter : kAlign[c]) | Qt::AlignVCenter);
        l->setStyleSheet(QStringLiteral("border:0.5px solid %1; padding:6px; %2")
                             .arg(border, title ? QStringLiteral("font-weight:700;") : QString()));
        g->addWidget(l, 0, c);
        // Header and rows are separate grids, so the equal stretch is what makes their columns
        // match in width.
        g->setColumnStretch(c, 1);
    }
    return row;
}

} // namespace

HSNReport::HSNReport(Host host, QWidget *parent) : ReportScreen(QStringLiteral("HSNReport"), std::move(host), parent)
{
    start();
}

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. The order of the pairs is the order on screen.
const std::vector<std::pair<QString, const char *>> &HSNReport::columns()
{
    static const std::vector<std::pair<QString, const char *>> c{{"HSN", "hsn"},
                                                                 {"GST Rate", "gst_rate"},
                                                                 {"Bill Qty", "sum_of_bill_qty"},
                                                                 {"Item Taxable Value", "item_taxable_value"},
                                                                 {"Sales Amount", "sales_amt"}};
    return c;
}

QCoro::Task<Json> HSNReport::request()
{
    co_return co_await adminAPI::hsnReport(requestDate(startDate()), requestDate(endDate()));
}

// With no rows the header still stands over an empty list.
QWidget *HSNReport::buildBody()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QStringList head;
    for (const auto &c : columns()) head << c.first;
    col->addWidget(rowUI(head, true, 0, w));
    // The header stays; the data rows scroll under it.
    auto *list = new TrevkoRefreshList(w);
    list->setObjectName(QStringLiteral("reportList"));
    // Lets the rows take the width of the list; without it the inner widget would keep its own
    // size.
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    // request() covers the whole range and takes no page, so pulling up has nothing further to
    // fetch.
    list->setPullUpEnabled(false);
    QPointer<HSNReport> self(this);
    list->onRefresh = [self] {
        if (self) self->refresh();
    };
    auto *rows = new QWidget;
    auto *rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    for (size_t i = 0; i < m_rows.size(); ++i) {
        QStringList cells;
        // Walks the same columns as the header, so a value cannot land under the wrong title.
        for (const auto &c : columns()) cells << reportRules::valueText(m_rows[i], c.second);
        rl->addWidget(rowUI(cells, false, int(i), rows));
    }
    rl->addStretch(1);
    list->setWidget(rows);
    col->addWidget(list, 1);
    return w;
}
