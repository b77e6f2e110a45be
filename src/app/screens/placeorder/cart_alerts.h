#pragma once
// The two alerts that offer to park the cart: ClearCart (the home screen's
// clear button) and ExitAppAlert (its close request). Both are opened with
// trevkoAlert::openAlertDialog; ExitAppAlert closes with "exit" when the
// program is to end.

#include "rules/outlet_helper.h"
#include "ui/common/dialog_helper.h"

#include <QFrame>
#include <QString>

// Why the current sale may not be parked (held, or left on its sale tab);
// empty when it may. A parked cart comes back as a new sale: a terminal
// payment approved for it would be taken again, and a hand-over to the LAN
// master still unanswered would be stored twice.
QString parkRefusal(const QWidget *context);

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
