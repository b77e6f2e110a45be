#pragma once
// The orders taken on this device: the rows of the upload outbox tblorder,
// newest first, 500 a page, each with its upload state, searchable by order
// number or display token. In portrait a tap opens the order's detail as a
// page; in landscape the detail shows beside the list. The list only
// reads; the detail uploads and cancels. Route "LocalOrderList", and the
// body of the device orders screen.

#include "model/order_records.h"
#include "screens/orders/local_order_detail.h"
#include "screens/orders/paged_order_list.h"

#include <QPointer>

#include <cstdint>
#include <utility>
#include <vector>

class QLabel;

class LocalOrderScreen : public PagedOrderList<LocalOrderPojo, LocalOrderDetail> {
    Q_OBJECT
public:
    // withAppBar: a page of its own (the route) has a bar with a way back.
    explicit LocalOrderScreen(bool withAppBar = false, QWidget *parent = nullptr);
    ~LocalOrderScreen() override;

    // allow_dt, the pending count, then the current page again.
    void getData() override;

    int64_t pendingCount() const { return m_pending; }

protected:
    QWidget *emptyBody(QWidget *parent) override;
    void emptyPane(QVBoxLayout *pane) override;
    void addAboveSearch(QWidget *panel, QVBoxLayout *column, SearchOpts &opts) override;
    void refreshSelected() override;
    void beforeFill() override;
    void searchChanged() override;
    bool sameRow(const LocalOrderPojo &a, const LocalOrderPojo &b) const override;
    bool rowMatches(size_t index, const QString &search) const override;
    QColor rowColor(size_t index) const override;
    QString rowBackground(size_t index) const override;
    void fillRow(size_t index, QWidget *tile, QVBoxLayout *column) override;

private:
    bool m_withAppBar;
    int64_t m_pending = 0;
    bool m_allowDt = false;
    QPointer<QWidget> m_banner;
    QPointer<QLabel> m_bannerText;
    QPointer<QWidget> m_clear;
    // Each row's order, read once a fill, and its number and display token
    // for the search.
    std::vector<SendOrderPojo> m_decoded;
    std::vector<std::pair<OptText, OptText>> m_keys;
};
