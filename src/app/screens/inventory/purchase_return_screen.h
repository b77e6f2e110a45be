#pragma once
// Goods returned to a supplier: the supplier, the returned items from the
// local catalogue with quantity and unit cost, an optional reason; the
// server stores the return and answers with the number of the debit note it
// issued, which is offered for printing. A page of its own over the
// inventory menu (no route); it closes with true after a stored return.
// Amounts follow the outlet's decimals, on screen and in what is sent.

#include "model/dish_pojo.h"
#include "rules/purchase_return.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class PurchaseReturnScreen : public QWidget {
    Q_OBJECT
public:
    explicit PurchaseReturnScreen(QWidget *parent = nullptr);

    // Shows the page over the window of `context`; true after a stored return.
    static QCoro::Task<bool> open(QWidget *context);

    const std::optional<Json> &supplier() const { return m_supplier; }
    const std::vector<preturn::Line> &lines() const { return m_lines; }
    int decimals() const { return m_decimals; }
    double total() const { return preturn::total(m_lines, m_decimals); }
    QString reason() const;

    QCoro::Task<void> pickSupplier();
    QCoro::Task<void> addItem();
    QCoro::Task<void> submit();
    // The line's buttons and field.
    void changeQty(int index, int delta);
    void setCost(int index, const QString &text);
    void removeLine(int index);

signals:
    void redrawn();
    void submitFinished(bool stored);

private:
    void redraw();
    void redrawAmounts();
    QString currency() const;
    void toast(const QString &text);

    std::optional<Json> m_supplier;
    std::vector<preturn::Line> m_lines;
    int m_decimals = 2;
    bool m_busy = false;
    QLabel *m_supplierText = nullptr;
    QVBoxLayout *m_lineList = nullptr;
    QLineEdit *m_reason = nullptr;
    QPushButton *m_submit = nullptr;
};

// The catalogue search of the purchase return: a search field, the items
// found by name; answers the DishPojo tapped, or nothing.
class ReturnItemSearchDialog : public QWidget {
    Q_OBJECT
public:
    explicit ReturnItemSearchDialog(QWidget *parent = nullptr);
    static QCoro::Task<std::optional<DishPojo>> open(QWidget *context);
    const std::vector<DishPojo> &results() const { return m_results; }
    void search(const QString &text);
    void pick(int index);

private:
    void redraw();
    std::vector<DishPojo> m_results;
    QVBoxLayout *m_list = nullptr;
};
