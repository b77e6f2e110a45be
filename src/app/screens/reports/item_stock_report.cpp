/*
 * Shows stock movements as a table that grows page by page: a filter band, a header row that stays
 * put and a scrolling list under it. load(), search(), refresh() and loadMore() each ask m_pager
 * for a ticket, and without one no request is sent. With a ticket runPage() awaits the answer,
 * lets the pager accept or drop it, copies its rows and reply, and either appends the new rows or
 * redraws the body. buildBody() sets the guarded pointers to the parts of the list that the other
 * methods then update in place.
 */
#include "screens/reports/item_stock_report.h"

#include "apis/report_api.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_icon_field.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/custom_list_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The registration is a side effect of initialising this constant; nothing reads the value itself.
const bool g_registered = [] {
    ReportScreen::registerReport(QStringLiteral("ReportItemStockHistory"), QStringLiteral("ItemStockReport"),
                                 [](ReportScreen::Host h) { return std::make_unique<ItemStockReport>(std::move(h)); });
    return true;
}();

QString tk(const char *key) { return trevko::tr(QString::fromLatin1(key)); }

// One entry for each of the five columns. cellsRow() indexes it by column for data rows, so a row
// with a sixth cell needs an entry here first.
const Qt::Alignment kAlign[] = {Qt::AlignLeading, Qt::AlignLeading, Qt::AlignHCenter, Qt::AlignHCenter,
                                Qt::AlignHCenter};

// The header and every data row are separate grids. Their columns line up because each column has
// the same stretch and there are no margins or spacing; other values in one row would shift it
// against the rest.
QWidget *cellsRow(const QStringList &cells, bool title, QWidget *parent)
{
    auto *row = new QWidget(parent);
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
        l->setAlignment((title ? Qt::AlignHCenter : kAlign[c]) | Qt::AlignVCenter);
        // Columns 1 and 3 draw both of their sides, which gives the four inner rules of five
        // columns (0|1|2|3|4) without drawing any of them twice.
        const bool sides = c == 1 || c == 3;
        l->setStyleSheet(QStringLiteral("border-bottom:0.5px solid %1; %2 padding:6px; %3")
                             .arg(border, sides ? QStringLiteral("border-left:0.5px solid %1; border-right:0.5px solid %1;").arg(border)
                                                : QString(),
                                  title ? QStringLiteral("font-weight:700;") : QString()));
        g->addWidget(l, 0, c);
        g->setColumnStretch(c, 1);
    }
    return row;
}

} // namespace

ItemStockReport::ItemStockReport(Host host, QWidget *parent)
    : ReportScreen(QStringLiteral("ItemStockReport"), std::move(host), parent), m_typeText(new TextController(QString(), this))
{
    start();
}

QString ItemStockReport::stockTypeText() const { return m_typeText->text(); }

// Keeps m_labels in the order of stockTypes(), since pickStockType() uses one index for both. The
// field shows the first label while m_stockType is left alone, so the first type has to be the one
// that matches the initial "all", and the list must not be empty.
void ItemStockReport::lateStart()
{
    m_labels.clear();
    for (const auto &t : stockReports::stockTypes()) m_labels << tk(t.labelKey.toLatin1().constData());
    m_typeText->setText(m_labels.first());
}

QCoro::Task<Json> ItemStockReport::request()
{
    // Page 1 fixes the filter for the pages after it. If page 1 asked for 1 to 7 May and the end
    // date is then moved to 10 May, page 2 still asks for 1 to 7 May, so the list never mixes two
    // ranges.
    if (m_pager.page() <= 1) m_pagesQuery = {startDate(), endDate(), m_stockType};
    const Query q = m_pagesQuery;
    co_return co_await adminAPI::itemStockReport(requestDate(q.start), requestDate(q.end), m_pager.page(), q.stockType);
}

// Waits for the page to end, while search(), refresh() and loadMore() drop the task they get; a
// QCoro task starts at once and runs on without its handle.
QCoro::Task<void> ItemStockReport::load()
{
    const auto t = m_pager.begin();
    if (t) co_await runPage(*t);
}

QCoro::Task<void> ItemStockReport::runPage(stockReports::StockHistoryPager::Ticket ticket)
{
    // The screen can be closed during the wait, so no member may be touched after it until this
    // pointer has been checked.
    QPointer<ItemStockReport> self(this);
    const Json answer = co_await request();
    if (!self) co_return;
    // Must be read before m_rows is replaced, as it is the index of the first new row. With 20
    // rows shown and 20 more in the page, m_rows grows to 40 and appendRows(20) adds rows 20 to
    // 39.
    const size_t before = m_rows.size();
    if (!m_pager.finish(ticket, answer)) co_return; // a search dropped this page
    m_reply = m_pager.reply();
    m_rows = m_pager.rows();
    if (m_historyList) {
        m_historyList->refreshCompleted();
        m_historyList->loadComplete();
    }
    // A later page joins the rows shown where the list stands.
    if (ticket.page > 1 && m_rowsBox && m_rows.size() >= before) {
        // When the page added no rows this creates none, but still hides the busy marker and
        // brings the pull-up and the failure line up to date.
        appendRows(before);
        co_return;
    }
    redraw();
}

// Empties the list before the page is asked, with or without a ticket, so rows of the old filter
// do not stand under the new one. refresh() differs in that it leaves the rows up until the answer
// is in.
void ItemStockReport::search()
{
    const auto t = m_pager.search();
    m_reply.reset();
    m_rows = Json::array();
    redraw();
    if (t) runPage(*t);
}

void ItemStockReport::refresh()
{
    const auto t = m_pager.refresh();
    // Without a ticket runPage() will not end the pull-down for this call, so it is ended here.
    // loadMore() does the same for its pull-up.
    if (t) runPage(*t);
    else if (m_historyList) m_historyList->refreshCompleted();
}

void ItemStockReport::loadMore()
{
    const auto t = m_pager.loadMore();
    if (!t) {
        if (m_historyList) m_historyList->loadComplete();
        return;
    }
    if (m_moreMarker) m_moreMarker->show();
    runPage(*t);
}

// Changes the choice only and asks nothing from the server. Until the next page 1, further pages
// still go out with the type kept in m_pagesQuery.
QCoro::Task<void> ItemStockReport::pickStockType()
{
    QPointer<ItemStockReport> self(this);
    const int current = stockReports::stockTypeIndex(m_stockType);
    auto *dialog = new CustomListDialog(m_labels, current, tk("stock_type"));
    const DialogResult r = co_await trevkoAlert::openAlertDialog(this, dialog);
    if (!self || !r) co_return;
    const int n = r->toInt();
    const auto &types = stockReports::stockTypes();
    // The dialog answers with a position in m_labels, which is also the position in stockTypes().
    // A position outside the list or the type already chosen changes nothing.
    if (n < 0 || n >= int(types.size()) || types[size_t(n)].key == m_stockType) co_return;
    m_stockType = types[size_t(n)].key;
    m_typeText->setText(m_labels.value(n));
    redraw();
}

QWidget *ItemStockReport::buildFilter()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("historyFilter"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *caption = new QLabel(tk("stock_type"), w);
    caption->setStyleSheet(QStringLiteral("color:white;"));
    col->addWidget(caption);
    QPointer<ItemStockReport> self(this);
    // m_typeText belongs to the screen and not to this field, so the shown label outlives a
    // rebuilt filter.
    auto *type = new TrevkoIconField(tk("stock_type"), QStringLiteral("keyboard_arrow_down"), [self] {
        if (self) self->pickStockType();
    }, m_typeText, w);
    type->setObjectName(QStringLiteral("stockTypeField"));
    col->addWidget(type);
    QWidget *dates = ReportScreen::buildFilter();
    dates->setParent(w);
    col->addWidget(dates);
    return w;
}

QWidget *ItemStockReport::rowUI(const Json &row, int index, QWidget *parent) const
{
    auto *w = new QWidget(parent);
    w->setObjectName(QStringLiteral("historyRow%1").arg(index));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QWidget *cells = cellsRow(stockReports::historyCells(row), false, w);
    col->addWidget(cells);
    if (const auto c = stockReports::historyComment(row, tk("txt_comment"))) {
        auto *l = new QLabel(w);
        l->setTextFormat(Qt::PlainText);
        l->setText(*c);
        l->setObjectName(QStringLiteral("historyComment"));
        l->setWordWrap(true);
        l->setStyleSheet(QStringLiteral("padding:4px 6px; border-bottom:0.5px solid %1;").arg(trevko::css(trevko::dividerColor())));
        col->addWidget(l);
    }
    return w;
}

// Needs the live m_rowsBox that buildBody() made, whose layout is a QVBoxLayout; runPage() checks
// the pointer before calling.
void ItemStockReport::appendRows(size_t from)
{
    auto *box = m_rowsBox.data();
    auto *l = static_cast<QVBoxLayout *>(box->layout());
    // Rows go before the busy marker, the failure line and the closing stretch.
    int at = l->count() - 3;
    // With 20 rows shown the layout holds 23 items, so the first new row goes in at 20, the next
    // at 21, and the last three items move down.
    for (size_t i = from; i < m_rows.size(); ++i) l->insertWidget(at++, rowUI(m_rows[i], int(i), box));
    if (m_moreMarker) m_moreMarker->hide();
    if (m_historyList) m_historyList->setPullUpEnabled(!m_pager.ended());
    showPageFailure();
}

void ItemStockReport::showPageFailure()
{
    if (!m_pageFailure) return;
    const std::optional<Json> &failure = m_pager.failure();
    // An accepted page without a failure clears the text and hides the line, so an old reason does
    // not linger.
    m_pageFailure->setText(failure ? failureReason(*failure) : QString());
    m_pageFailure->setVisible(failure.has_value());
}

QWidget *ItemStockReport::buildBody()
{
    // The old widgets may still exist while the new body is built. Clearing the pointers first
    // keeps later calls off them, above all on the empty path, which sets none of them again.
    m_historyList = nullptr;
    m_rowsBox = nullptr;
    m_moreMarker = nullptr;
    m_pageFailure = nullptr;
    if (m_rows.empty()) {
        QWidget *e = nullptr;
        if (m_pager.failure()) e = refusalBody(*m_pager.failure());
        // refusalBody() may give nothing, and then the plain "no data" text stands in. Either one
        // gets at least 40% of the screen height, 320 for a height of 800.
        if (!e) e = emptyText(tx("txt_no_data"));
        e->setMinimumHeight(int(trevko::screenSize(this).height() * 0.4));
        return e;
    }
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("reportBody"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QWidget *head = cellsRow({tk("item"), tk("txt_category"), tk("txt_stock"), tk("stock_type"), tk("txt_date")}, true, w);
    head->setObjectName(QStringLiteral("historyHeader"));
    col->addWidget(head);
    auto *list = new TrevkoRefreshList(w);
    list->setObjectName(QStringLiteral("historyList"));
    list->setWidgetResizable(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setPullUpEnabled(!m_pager.ended());
    QPointer<ItemStockReport> self(this);
    list->onRefresh = [self] {
        if (self) self->refresh();
    };
    list->onLoading = [self] {
        if (self) self->loadMore();
    };
    auto *rows = new QWidget;
    auto *rl = new QVBoxLayout(rows);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(0);
    for (size_t i = 0; i < m_rows.size(); ++i) rl->addWidget(rowUI(m_rows[i], int(i), rows));
    // The busy marker of a later page, at the end of the list.
    QWidget *more = TrevkoProgress::CustProgress(rows);
    more->setObjectName(QStringLiteral("loadingMore"));
    // A redraw during a later page, such as after a new stock type is picked, has to bring the
    // marker back in its busy state.
    more->setVisible(m_pager.loading() && m_pager.page() > 1);
    rl->addWidget(more, 0, Qt::AlignHCenter);
    // A later page that did not come says why; a pull-up asks it again.
    auto *failure = new QLabel(rows);
    failure->setObjectName(QStringLiteral("pageFailure"));
    failure->setTextFormat(Qt::PlainText);
    failure->setAlignment(Qt::AlignCenter);
    failure->setWordWrap(true);
    failure->setStyleSheet(QStringLiteral("padding:10px;"));
    rl->addWidget(failure);
    // The marker, the failure line and this stretch must stay the last three items, because
    // appendRows() counts back from the end to find its place.
    rl->addStretch(1);
    list->setWidget(rows);
    col->addWidget(list, 1);
    m_historyList = list;
    m_rowsBox = rows;
    m_moreMarker = more;
    m_pageFailure = failure;
    // Fills the new label, so it has to come after m_pageFailure is set.
    showPageFailure();
    return w;
}
