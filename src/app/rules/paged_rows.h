#pragma once
// Rows of a local table read a page at a time (newest first), as the order
// lists show them: a pull-down starts again at page 1, a pull-up reads the
// next page, and a reload after a change reads every page shown so far
// again in place, so a row is never listed twice and a status changed
// elsewhere shows at once. Reads are synchronous (local SQLite); a read
// asked for while one runs is dropped.

#include <functional>
#include <optional>
#include <vector>

template <typename Row>
class PagedRows {
public:
    using Reader = std::function<std::vector<Row>(int page)>;

    explicit PagedRows(Reader reader) : m_reader(std::move(reader)) {}

    // None before the first read has finished.
    const std::optional<std::vector<Row>> &rows() const { return m_rows; }
    int page() const { return m_page; }
    bool loading() const { return m_loading; }
    bool noMore() const { return m_noMore; }
    // Whether a pull-up is offered.
    bool canLoadMore() const { return !m_noMore; }

    // Reads the current page: page 1 replaces the rows, a later one is
    // appended; a page without rows sets the no-more flag.
    void loadData()
    {
        if (m_loading || m_noMore) return;
        m_loading = true;
        std::vector<Row> got;
        try {
            got = m_reader(m_page);
        } catch (...) {
            m_loading = false;
            throw;
        }
        m_loading = false;
        if (m_page == 1 || !m_rows) m_rows.emplace();
        if (got.empty()) m_noMore = true;
        for (Row &r : got) m_rows->push_back(std::move(r));
    }

    // Pull-down: from page 1 again.
    void refresh()
    {
        if (m_loading) return;
        m_noMore = false;
        m_page = 1;
        m_rows.emplace();
        loadData();
    }

    // Pull-up: the next page.
    void loadMore()
    {
        if (m_loading || m_noMore) return;
        ++m_page;
        loadData();
    }

    // After a change elsewhere: pages 1 to the current one read again and
    // put in place of the rows shown. The no-more flag then follows the
    // last page read.
    void reload()
    {
        if (m_loading) return;
        m_loading = true;
        std::vector<Row> all;
        bool lastEmpty = false;
        try {
            for (int p = 1; p <= m_page; ++p) {
                std::vector<Row> got = m_reader(p);
                lastEmpty = got.empty();
                for (Row &r : got) all.push_back(std::move(r));
            }
        } catch (...) {
            m_loading = false;
            throw;
        }
        m_loading = false;
        m_noMore = lastEmpty;
        m_rows = std::move(all);
    }

private:
    Reader m_reader;
    std::optional<std::vector<Row>> m_rows;
    int m_page = 1;
    bool m_loading = false;
    bool m_noMore = false;
};
