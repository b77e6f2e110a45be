#pragma once
// The two alerts that offer to park the cart: ClearCart (the home screen's
// clear button) and ExitAppAlert (its close request). Both are opened with
// trevkoAlert::openAlertDialog; ExitAppAlert closes with "exit" when the
// program is to end.

#include "rules/outlet_helper.h"
#include "ui/common/dialog_helper.h"

#include <QFrame>
#include <QString>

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
