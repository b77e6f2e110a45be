#pragma once
// The frame of the lists of orders kept on this device (the upload outbox,
// the estimates): rows read a page at a time, a search over the rows
// loaded, pull-down and pull-up, and a tap that opens the row's detail as a
// page in portrait or beside the list in landscape. A list names its
// widgets and draws the inside of its rows; the frame does the rest.
//
// Detail is the row's detail widget, made as Detail(row, refresh, true, pane)
// for the landscape pane.

#include "rules/paged_rows.h"
#include "screens/orders/order_widgets.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_page_parts.h"
#include "ui/common/trevko_progress.h"
#include "ui/common/trevko_refresh_list.h"
#include "ui/common/trevko_search.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/tap_frame.h"

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

template <typename Row, typename Detail>
class PagedOrderList : public QWidget {
public:
    // The objectNames of the list's parts, and the route of a row's page.
    struct Names {
        QString body;        // the body under the app bar
        QString search;      // the search field
        QString list;        // the refresh list
        QString rows;        // the column of rows inside it
        QString rowPrefix;   // a row is rowPrefix + its index
        QString strip;       // the coloured strip at a row's left edge
        QString detailRoute; // the route a tap opens in portrait
    };

    // Settings, then the first page, or every page shown read again.
    virtual void getData() = 0;

    void loadData()
    {
        const bool wasEmpty = !m_pages.rows() || m_pages.rows()->empty();
        m_pages.loadData();
        const bool isEmpty = !m_pages.rows() || m_pages.rows()->empty();
        if (m_list) {
            m_list->refreshCompleted();
            m_list->loadComplete();
        }
        if (wasEmpty || isEmpty || !m_list)
            redraw();
        else
            fillRows();
    }

    // Pull-down and pull-up.
    void onRefresh()
    {
        if (m_pages.loading()) return;
        const bool hadRows = m_pages.rows() && !m_pages.rows()->empty();
        m_pages.refresh();
        if (m_list) m_list->refreshCompleted();
        const bool hasRows = m_pages.rows() && !m_pages.rows()->empty();
        if (hadRows && hasRows && m_list)
            fillRows(); // the detail pane stays as it is
        else
            redraw();
    }

    void onLoading()
    {
        if (m_pages.loading() || m_pages.noMore()) {
            if (m_list) m_list->loadComplete();
            return;
        }
        m_pages.loadMore();
        if (m_list) m_list->loadComplete();
        fillRows();
    }

    // What a tap on the index-th loaded row does.
    QCoro::Task<void> tapRow(int index)
    {
        if (!m_pages.rows() || index < 0 || index >= int(m_pages.rows()->size())) co_return;
        const Row row = (*m_pages.rows())[size_t(index)];
        QPointer<PagedOrderList> self(this);
        if (m_portrait) {
            const QString name = m_names.detailRoute;
            const QVariant arg = QVariant::fromValue(row);
            const DialogResult r = co_await trevkoNav::openRoute(this, name, arg);
            (void)r;
            if (self) self->getData();
            co_return;
        }
        // The pane starts afresh, also for the row already selected.
        const std::function<void(bool)> show = [this, row](bool on) {
            m_selected = on ? std::optional(row) : std::nullopt;
            redrawPane();
            if (on) fillRows();
        };
        co_await orderWidgets::reselect(this, show);
    }

    const std::optional<std::vector<Row>> &rows() const { return m_pages.rows(); }
    int page() const { return m_pages.page(); }
    bool noMore() const { return m_pages.noMore(); }
    bool isPortrait() const { return m_portrait; }
    const std::optional<Row> &selected() const { return m_selected; }
    TextController *searchController() const { return m_search; }
    // The rows shown for the search text (indexes into rows()).
    std::vector<int> visibleRows() const
    {
        std::vector<int> out;
        if (!m_pages.rows()) return out;
        const QString search = m_search->text();
        for (size_t i = 0; i < m_pages.rows()->size(); ++i)
            if (rowMatches(i, search)) out.push_back(int(i));
        return out;
    }
    Detail *detailPane() const { return m_detail; }
    TrevkoRefreshList *list() const { return m_list; }

protected:
    PagedOrderList(typename PagedRows<Row>::Reader reader, Names names, QWidget *parent)
        : QWidget(parent), m_pages(std::move(reader)), m_search(new TextController(QString(), this)),
          m_names(std::move(names))
    {
        m_root = new QVBoxLayout(this);
        m_root->setContentsMargins(0, 0, 0, 0);
        m_root->setSpacing(0);
    }

    // For the constructor of a list, once its app bar is in: the body, then the data.
    void start()
    {
        connect(m_search, &TextController::textChanged, this, [this] { applySearch(); });
        redraw();
        getData();
    }

    // The first page, or (back from a detail) every page shown read again in
    // place, so nothing is listed twice and a changed state shows.
    void readPages()
    {
        if (!m_pages.rows()) {
            loadData();
            return;
        }
        m_pages.reload();
        redraw();
    }

    // --- what a list adds -------------------------------------------------------
    // The body of a list without rows.
    virtual QWidget *emptyBody(QWidget *parent) = 0;
    // The landscape pane while no row is selected.
    virtual void emptyPane(QVBoxLayout *pane) = 0;
    // Whatever stands above the search, and the search's options.
    virtual void addAboveSearch(QWidget *, QVBoxLayout *, SearchOpts &) {}
    // The selected row as it should show in the pane (reset when gone).
    virtual void refreshSelected() {}
    // Before the rows are drawn afresh, and after the search text changed.
    virtual void beforeFill() {}
    virtual void searchChanged() {}
    virtual bool sameRow(const Row &a, const Row &b) const = 0;
    virtual bool rowMatches(size_t index, const QString &search) const = 0;
    // The row's colour (its strip) and its background when not selected.
    virtual QColor rowColor(size_t index) const = 0;
    virtual QString rowBackground(size_t) const { return QStringLiteral("transparent"); }
    // The inside of a row: its column right of the strip.
    virtual void fillRow(size_t index, QWidget *tile, QVBoxLayout *column) = 0;

    PagedRows<Row> m_pages;
    bool m_portrait = true;
    std::optional<Row> m_selected;
    TextController *m_search;
    QVBoxLayout *m_root = nullptr;

private:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        if (orderWidgets::isPortrait(this) != m_portrait) redraw();
    }

    void redraw()
    {
        m_portrait = orderWidgets::isPortrait(this);
        if (m_body) {
            m_body->hide();
            m_body->setParent(nullptr);
            m_body->deleteLater();
        }
        m_rowWidgets.clear();
        auto *body = new QWidget(this);
        body->setObjectName(m_names.body);
        auto *h = new QHBoxLayout(body);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(0);
        m_body = body;
        m_root->addWidget(body, 1);

        const auto &rows = m_pages.rows();
        if (!rows) {
            QWidget *p = TrevkoProgress::CustProgress(body);
            p->setObjectName(QStringLiteral("loading"));
            h->addWidget(p, 1, Qt::AlignCenter);
            return;
        }
        if (rows->empty()) {
            h->addWidget(emptyBody(body), 1);
            return;
        }

        auto *panel = new QWidget(body);
        panel->setObjectName(QStringLiteral("listPanel"));
        auto *col = new QVBoxLayout(panel);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        SearchOpts opts;
        addAboveSearch(panel, col, opts);
        auto *search = new TrevkoSearch(m_search, opts, panel);
        search->setObjectName(m_names.search);
        auto *searchBox = new QWidget(panel);
        auto *sl = new QVBoxLayout(searchBox);
        sl->setContentsMargins(10, 8, 10, 8);
        sl->addWidget(search);
        col->addWidget(searchBox);

        auto *list = trevkoParts::refreshList(this, m_names.list, panel);
        m_list = list;
        col->addWidget(list, 1);

        m_pane = orderWidgets::listWithPane(body, h, panel, m_portrait);
        m_detail = nullptr;
        redrawPane();
        fillRows();
    }

    void redrawPane()
    {
        if (!m_pane) return;
        auto *layout = static_cast<QVBoxLayout *>(m_pane->layout());
        orderWidgets::clearLayout(layout);
        m_detail = nullptr;
        refreshSelected();
        if (!m_selected) {
            emptyPane(layout);
            return;
        }
        QPointer<PagedOrderList> self(this);
        auto refresh = [self] {
            if (self) self->onRefresh();
        };
        auto *detail = new Detail(*m_selected, refresh, true, m_pane);
        m_detail = detail;
        layout->addWidget(detail);
    }

    void fillRows()
    {
        if (!m_list || !m_pages.rows()) return;
        beforeFill();
        m_list->setPullUpEnabled(m_pages.canLoadMore());
        auto *inner = new QWidget;
        inner->setObjectName(m_names.rows);
        auto *col = new QVBoxLayout(inner);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(0);
        m_rowWidgets.clear();
        const auto &rows = *m_pages.rows();
        QPointer<PagedOrderList> self(this);
        for (size_t i = 0; i < rows.size(); ++i) {
            const QColor color = rowColor(i);
            const int index = int(i);
            auto *tile = new TapFrame([self, index] {
                if (self) self->tapRow(index);
            });
            tile->setParent(inner);
            tile->setObjectName(m_names.rowPrefix + QString::number(index));
            const bool selected = !m_portrait && m_selected && sameRow(*m_selected, rows[i]);
            const QString bg = selected ? trevko::css(trevko::withOpacity(QColor(0x0D, 0x47, 0xA1), 0.15)) : rowBackground(i);
            tile->setStyleSheet(QStringLiteral("#%1 { background:%2; border-bottom:1px solid %3; }")
                                    .arg(tile->objectName(), bg, trevko::css(trevko::dividerColor())));
            auto *h = new QHBoxLayout(tile);
            h->setContentsMargins(0, 0, 10, 0);
            h->setSpacing(10);
            auto *strip = new QFrame(tile);
            strip->setObjectName(m_names.strip);
            strip->setFixedWidth(4);
            strip->setStyleSheet(QStringLiteral("background:%1;").arg(trevko::css(color)));
            h->addWidget(strip);
            auto *c = new QVBoxLayout;
            c->setContentsMargins(0, 8, 0, 8);
            c->setSpacing(4);
            fillRow(i, tile, c);
            h->addLayout(c, 1);
            col->addWidget(tile);
            m_rowWidgets.push_back(tile);
        }
        col->addStretch(1);
        m_list->setWidget(inner);
        applySearch();
    }

    void applySearch()
    {
        searchChanged();
        if (m_rowWidgets.empty()) return;
        std::vector<bool> shown(m_rowWidgets.size(), false);
        for (int i : visibleRows())
            if (size_t(i) < shown.size()) shown[size_t(i)] = true;
        for (size_t i = 0; i < m_rowWidgets.size(); ++i) m_rowWidgets[i]->setVisible(shown[i]);
    }

    Names m_names;
    QPointer<QWidget> m_body;
    QPointer<TrevkoRefreshList> m_list;
    QPointer<QWidget> m_pane;
    QPointer<Detail> m_detail;
    std::vector<QWidget *> m_rowWidgets;
};
