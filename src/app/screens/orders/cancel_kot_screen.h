#pragma once
// The kitchen-order lines cancelled between two dates (route "CancelKOTs"),
// read from the outlet server.

#include "screens/orders/server_order_page.h"

#include <QDate>
#include <qcoro/qcorotask.h>

// The kitchen-order lines cancelled between two dates.
class CancelKOTScreen : public ServerOrderPage {
    Q_OBJECT
public:
    explicit CancelKOTScreen(QWidget *parent = nullptr);

    QCoro::Task<void> getData() override;
    // kind "start" or "end".
    QCoro::Task<void> _selectDate(QString kind);
    void search();

    QDate startDate() const { return m_start; }
    QDate endDate() const { return m_end; }
    const Json &rows() const { return m_rows; }

protected:
    void redraw() override;

private:
    QDate m_start, m_end;
    Json m_rows = Json::array();
};
