#pragma once
// Every stock item of the outlet with its actual stock as the server
// reports it (route "ItemStock"); read-only.

#include "model/stock_records.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class DocumentBody;

class ItemStockScreen : public QWidget {
    Q_OBJECT
public:
    explicit ItemStockScreen(QWidget *parent = nullptr);

    const std::optional<Json> &reply() const { return m_reply; }
    const std::vector<StockItemPojo> &items() const { return m_items; }
    int loadsFinished() const { return m_loadsFinished; }
    // "stock_item_name"'s value as a row shows it: actual stock and unit.
    static QString valueFor(const StockItemPojo &item);

    QCoro::Task<void> getData();

signals:
    void loadFinished();

private:
    void redraw();
    QWidget *fillData();

    std::optional<Json> m_reply;
    std::vector<StockItemPojo> m_items;
    int m_loadsFinished = 0;
    DocumentBody *m_body = nullptr;
    QWidget *m_content = nullptr;
};
