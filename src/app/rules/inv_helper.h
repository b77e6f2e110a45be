#pragma once
// Keeps the local item table's stock in step with the sales of this
// device: an order's lines are deducted after a sale and put back after a
// cancellation. Tracked composite piece items count pieces, combos pass
// the sale on to their components, weighed items count their used unit
// (a weight in the purchase unit is converted). Lines taken out of an
// order (status "3") move no stock. Everything else is left alone. Nothing is shown and nobody waits for the result.

#include "model/send_order_pojo.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class Invhelper {
public:
    QCoro::Task<void> addOrder(SendOrderPojo order);
    // The same, done before it returns: a stored sale takes its stock in
    // the transaction that stores it. Failures throw.
    void takeStock(const SendOrderPojo &order);
    // What cancelOrder puts back, done before it returns. Failures throw.
    void giveBackStock(const SendOrderPojo &order);
    QCoro::Task<void> cancelOrder(SendOrderPojo order);

    // One line, deducted or restored. weight and unitId may be absent.
    void minusInv(const QString &itemId, const QString &qty, const OptText &weight, const OptText &unitId);
    void addInv(const QString &itemId, const QString &qty, const OptText &weight, const OptText &unitId);

private:
    // sign -1 deducts, +1 restores; depth bounds combos that contain themselves.
    void change(const QString &itemId, const QString &qty, const OptText &weight, const OptText &unitId, int sign,
                int depth);
};
