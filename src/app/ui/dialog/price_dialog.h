#pragma once
// Asks for an item's price; closes with the entered text (never empty), or
// with nothing when tapped beside. An empty field shows "empty_price".

#include "ui/common/alert_dialog_style.h"

class TrevkoTextField;

class PriceDialog : public AlertFrame {
    Q_OBJECT
public:
    PriceDialog(const QString &itemName, const QString &currentPrice, QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }

protected:
    void fitToWindow(const QWidget *window) override;

private:
    TrevkoTextField *m_field;
};
