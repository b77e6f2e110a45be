#pragma once
// How order lines, bill-summary rows and item tiles look on every screen.
// All are rebuilt from their arguments; amounts pass through PrintFormat and
// the currency text and price-without-tax switch come from PlaceOrderProvider.

#include "model/order_records.h"

#include <QFrame>
#include <QPointer>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class PrintFormat;
class QVBoxLayout;

// The lines of one order; no scrolling of its own (it sits in the screen's
// scrolling page), inset 10 on every side.
class OrderItemsUI : public QWidget {
    Q_OBJECT
public:
    OrderItemsUI(std::vector<OrderDetailPojo> lines, QString orderStatus, QWidget *parent = nullptr);
    ~OrderItemsUI() override;

    // What a line's row shows.
    struct LineView {
        bool isVoid = false;
        QString title;
        QString quantity;
        QString amount;    // currency text + formatted amount
        QString detail;    // quantity × unit price
        QString modifiers; // empty: none
        QString comment;   // empty: none
        QString saving;    // empty: no pill
    };
    LineView view(const OrderDetailPojo &line) const;
    QWidget *rowUI(const OrderDetailPojo &line);

private:
    std::vector<OrderDetailPojo> m_lines;
    QString m_status;
    QString m_showPriceWt;
    QString m_currency;
    std::unique_ptr<PrintFormat> m_format;
};

namespace trevkoOrder {
// A label and an amount; emphasised when the label says "grand" or "total".
QWidget *calRow(const QString &label, const QString &value);
bool isEmphasised(const QString &label);
// A label with a note under it, and an amount.
QWidget *calPointRow(const QString &label, const QString &value, const QString &note);
} // namespace trevkoOrder

// One tile of the item-master lists.
class ItemUI : public QFrame {
    Q_OBJECT
public:
    ItemUI(QVariantMap item, std::function<void(QString)> onChange, QWidget *parent = nullptr);

    // The item form (ItemScreen) as dialog content; set by its screen.
    static std::function<QWidget *(const QVariantMap &item)> &itemForm();

    // Opens the item form; a text result goes to the change callback.
    QCoro::Task<void> openForm();
    // The label-print sheet for the stored item.
    QCoro::Task<void> printLabel();
    QWidget *qrButton() const { return m_qr; }

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    QVariantMap m_item;
    std::function<void(QString)> m_onChange;
    QWidget *m_qr;
};

// The sheet that offers the two label printers; closes with "BarcodePrint"
// or "EscposPrint", nothing when dismissed.
class PrintLabelSheet : public QFrame {
    Q_OBJECT
public:
    explicit PrintLabelSheet(const QString &itemName, QWidget *parent = nullptr);
};
