#pragma once
// The counter's quick stock screen: a code or a name typed or scanned finds
// items of the local item table with their price and stock; received stock
// is reported to the outlet server and, once the server took it, added to
// the local stock; an item can be sent to a label printer. A scanner that
// types a code and Enter leads straight to the add-stock dialog when the
// code finds exactly one item.

#include "model/dish_pojo.h"

#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class TrevkoTextField;

class ItemMasterStockScreen : public QWidget {
    Q_OBJECT
public:
    explicit ItemMasterStockScreen(QWidget *parent = nullptr);
    ~ItemMasterStockScreen() override;

    QLineEdit *searchField() const { return m_field; }
    const std::vector<DishPojo> &results() const { return m_results; }
    bool isLoading() const { return m_loading; }
    QString currentQuery() const { return m_query; }

    void _search(const QString &text);
    QCoro::Task<void> _onSubmit(QString text);
    QCoro::Task<void> _addStock(DishPojo item);
    QCoro::Task<void> _printBarcode(DishPojo item);
    static double _stockOf(const DishPojo &item);
    QString _cur() const;

signals:
    void stockSent();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void redraw();
    QWidget *_resultsUI();
    QWidget *_hint(const QString &icon, const QString &text);
    QWidget *_itemRow(const DishPojo &item, int index);

    std::vector<DishPojo> m_results;
    bool m_loading = false;
    QString m_query;
    bool m_focusedOnce = false;
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QVBoxLayout *m_area = nullptr;
    QWidget *m_shown = nullptr;
};

// Asks for the received quantity (and the batch number while batches are
// kept); closes with {"qty": number, "batch": text} or with nothing.
class AddStockDialog : public QFrame {
    Q_OBJECT
public:
    AddStockDialog(DishPojo item, bool batchWise, QWidget *parent = nullptr);
    TrevkoTextField *qtyField() const { return m_qty; }
    TrevkoTextField *batchField() const { return m_batch; }
    void add();

private:
    DishPojo m_item;
    TrevkoTextField *m_qty;
    TrevkoTextField *m_batch = nullptr;
};

// The two label printers offered for an item; closes with the route to open.
class StockPrintSheet : public QFrame {
    Q_OBJECT
public:
    explicit StockPrintSheet(QWidget *parent = nullptr);
};
