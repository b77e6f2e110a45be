#pragma once
// The estimates stored on this device (tblestimateorder), newest first, 500
// a page, searchable by estimate number or display token among the rows
// loaded. In portrait a tap opens the estimate's detail as a page; in
// landscape it shows beside the list. The app bar leads to the estimate
// summary. Route "EstimateOrder"; reads the local database only.

#include "model/send_order_pojo.h"
#include "screens/orders/estimate_order_detail.h"
#include "screens/orders/paged_order_list.h"

#include <qcoro/qcorotask.h>

class EstimateOrderListScreen : public PagedOrderList<SendOrderPojo, EstimateOrderDetail> {
    Q_OBJECT
public:
    explicit EstimateOrderListScreen(QWidget *parent = nullptr);
    ~EstimateOrderListScreen() override;

    // allow_dt, then the first page, or every page shown read again.
    void getData() override;
    QCoro::Task<void> openSummary();

protected:
    QWidget *emptyBody(QWidget *parent) override;
    void emptyPane(QVBoxLayout *pane) override;
    bool sameRow(const SendOrderPojo &a, const SendOrderPojo &b) const override;
    bool rowMatches(size_t index, const QString &search) const override;
    QColor rowColor(size_t index) const override;
    void fillRow(size_t index, QWidget *tile, QVBoxLayout *column) override;

private:
    bool m_allowDt = false;
};
