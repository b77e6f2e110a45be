#pragma once
// Marks the lines of an online or delivery order that cannot be supplied
// and answers them in the order they were marked; sends nothing itself.

#include "model/order_records.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QVBoxLayout;

class Outofstockitemdialog : public AlertFrame {
    Q_OBJECT
public:
    Outofstockitemdialog(std::vector<OrderDetailPojo> lines, std::optional<std::vector<OrderDetailPojo>> marked,
                         QWidget *parent = nullptr);
    const std::vector<OrderDetailPojo> &marked() const { return m_marked; }
    void tapRow(int index);
    void submit();

    static QCoro::Task<std::optional<std::vector<OrderDetailPojo>>> open(
        QWidget *ctx, std::vector<OrderDetailPojo> lines, std::optional<std::vector<OrderDetailPojo>> marked);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void rowUI();
    std::vector<OrderDetailPojo> m_lines;
    std::vector<OrderDetailPojo> m_marked;
    QVBoxLayout *m_rows = nullptr;
    QWidget *m_area = nullptr;
};
