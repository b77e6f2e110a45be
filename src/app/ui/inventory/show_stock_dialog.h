#pragma once
// The cashier's stock and price dialog, opened by a long press on an item of
// the billing screen's lists: the item's stock as this device holds it and,
// where the outlet allows it and the cart is empty, a new selling price or
// stock to add. A change goes to the server ("cashier_action"); its answer
// updates the item's row, and the dialog closes with "updated". When the row
// cannot be written the dialog says so and offers to write it again.

#include "model/dish_pojo.h"
#include "rules/cashier_stock.h"
#include "ui/common/dialog_helper.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class InventoryDialogFrame;
class QVBoxLayout;
class TextController;

class ShowStockDialog : public QWidget {
    Q_OBJECT
public:
    explicit ShowStockDialog(DishPojo item, QWidget *parent = nullptr);

    static QCoro::Task<DialogResult> open(QWidget *context, DishPojo item);

    const std::optional<DishPojo> &storedItem() const { return m_stored; }
    QString stockText() const { return m_stock.text; }
    bool conversionMissing() const { return m_stock.conversionMissing; }
    QString mode() const { return m_mode; }
    QString taxFlag() const { return m_taxFlag; }
    const cashierstock::Permissions &permissions() const { return m_perm; }

    void setMode(const QString &mode);
    // The field's button: validates, then sends the price or the stock.
    QCoro::Task<void> submitData(std::optional<QString> price, std::optional<QString> stock);
    void submitPrice();
    void submitStock();
    // The server's item of a stored change that this till could not write
    // yet; the dialog then offers to write it again instead of a new change.
    const std::optional<Json> &unstoredItem() const { return m_unstored; }
    // Writes the server's item over the item's row; closes with "updated"
    // once it is stored.
    void storeUpdated();

private:
    void getData();
    void build();

    DishPojo m_item;
    std::optional<DishPojo> m_stored;
    cashierstock::StockView m_stock;
    cashierstock::Permissions m_perm;
    QString m_mode;
    QString m_taxFlag;
    TextController *m_priceCtrl, *m_stockCtrl;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_col = nullptr;
    bool m_sending = false;
    std::optional<Json> m_unstored;
};
