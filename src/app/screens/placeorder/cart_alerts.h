#pragma once
// The two alerts that offer to park the cart: ClearCart (the home screen's
// clear button) and ExitAppAlert (its close request). Both are opened with
// trevkoAlert::openAlertDialog; ExitAppAlert closes with "exit" when the
// program is to end.

#include "model/record_rules.h"
#include "rules/outlet_helper.h"
#include "ui/common/dialog_helper.h"

#include <QFrame>
#include <QString>

// Why the current sale may not be parked (held, or left on its sale tab);
// empty when it may. A parked cart comes back as a new sale: a terminal
// payment approved for it would be taken again, and a hand-over to the LAN
// master still unanswered would be stored twice.
QString parkRefusal(const QWidget *context);

// Holds the current cart: parks it in the queue with the bill's amount as
// shown, off the sale tab it was on. The caller starts the next sale.
void holdCurrentCart();

// A cart restored from a park (its parked lines `data`) is that sale again:
// still the estimate it was converted from, and sold at the time it is sold,
// not at the time its first line was rung up before it was parked.
void resumeParkedSale(const Json &data);

class ClearCart : public QFrame {
    Q_OBJECT
public:
    explicit ClearCart(const OutletHelper &outletHelper, QWidget *parent = nullptr);
    // Parks the cart in the queue, closes, and starts a new sale.
    void addCartToQueue();
    void yesTap();
    void noTap();

    static QCoro::Task<DialogResult> open(QWidget *context);
};

class ExitAppAlert : public QFrame {
    Q_OBJECT
public:
    explicit ExitAppAlert(const QString &orderType, QWidget *parent = nullptr);
    // Parks the cart in the queue, empties it, closes with "exit".
    void addCartToQueue();
    void yesTap();
    void noTap();

    static QCoro::Task<DialogResult> open(QWidget *context, QString orderType);
};
