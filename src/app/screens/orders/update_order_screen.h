#pragma once
// The first step of updating a placed order (route "UpdateOrder"): the
// cashier ticks the lines to take out, the bottom row keeps the total of
// those that stay. Ticking every line cancels the order (CancelOrderDialog);
// otherwise the remaining totals and summed taxes go to the re-pricing
// dialog, which sends the update. Closes with "cancelled", "updated", or
// nothing when left.

#include "model/order_records.h"
#include "rules/order_repricing.h"
#include "rules/server_order_rules.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <map>
#include <vector>

class QVBoxLayout;

class UpdateOrderScreen : public QWidget {
    Q_OBJECT
public:
    UpdateOrderScreen(Order_DetailPojo order, QString orderId, QWidget *parent = nullptr);

    // A tap on a row: ticks or unticks its line.
    void toggle(const QString &lineId);
    void cal();
    QCoro::Task<void> onContinue();

    // The update's argument map, with the taxes of the lines that stay.
    RepricingInput taxCal();

    const std::vector<OrderDetailPojo> &shown() const { return m_shown; }
    const QStringList &ticked() const { return m_ticked; }
    const updateorder::Totals &totals() const { return m_totals; }

private:
    void redraw();
    QWidget *orderRow(const OrderDetailPojo &line);

    Order_DetailPojo m_order;
    QString m_orderId;
    std::vector<OrderDetailPojo> m_shown;
    QStringList m_ticked;
    std::map<QString, int> m_returned; // units returned before, read at Continue
    updateorder::Totals m_totals;
    bool m_priceWt = false;
    QVBoxLayout *m_root = nullptr;
    QPointer<QWidget> m_content;
};
