#pragma once
// The screen every stock document of inventory items is collected on:
// the outlet's category-wise inventory list with a search (and, where the
// document scans, the keyboard-wedge listener and the camera), the lines
// with their total, and the "done" button that sends them in one request.
// A document is a configuration (stockdoc::DocConfig); the stock-in and
// request screens add their supplier or location choice and confirmation
// through the protected hooks. Nothing of a document is stored: leaving the
// screen drops unsent lines.

#include "model/stock_records.h"
#include "rules/stock_document.h"
#include "screens/inventory/document_screen.h"

#include <optional>
#include <vector>

class ItemRow;

class StockDocumentScreen : public LinesDocumentScreen<StockItemPojo> {
    Q_OBJECT
public:
    explicit StockDocumentScreen(const stockdoc::DocConfig &config, QWidget *parent = nullptr);
    ~StockDocumentScreen() override;

    const stockdoc::DocConfig &config() const { return m_cfg; }

    // The state of the list load: none while loading, the reply when it
    // was a map, an empty map after a list.
    const std::optional<Json> &listReply() const { return m_listReply; }
    const std::vector<CatInventoryPojo> &categories() const { return m_categories; }
    const std::vector<StockItemPojo> &stockLines() const { return m_lines; }
    double totalQty() const override { return stockdoc::totalQty(m_lines); }
    QString searchText() const;
    // Whether the item panel is on screen (scans count only then).
    bool isPanelVisible() const { return itemPaneShown(); }

    // Loads the inventory list (and what the document loads after it).
    QCoro::Task<void> getData() override;
    // Adds a line or merges it into an equal one.
    void punchStockItem(const StockItemPojo &line);
    // A scanned code: one line per item carrying that barcode.
    void searchStockItem(const QString &code);
    // The line a scan of the item adds.
    virtual StockItemPojo getItemStock(const StockItemPojo &item) const;
    // A tap on an item of the list / on a line.
    QCoro::Task<void> openItem(StockItemPojo item);
    QCoro::Task<void> editLine(int index) override;
    // The camera icon: one scan through the camera scanner.
    QCoro::Task<void> cameraScan();

    // The shown category rows, in list order.
    QList<ItemRow *> shownCategories() const;

protected:
    // The app-bar actions (the camera icon on a scanning document).
    QList<QWidget *> appBarActions() override;
    // The "done" button's rule; by default: nothing to send is a toast,
    // otherwise the lines go at once.
    QCoro::Task<void> confirmSend() override;
    // The request body and its endpoint.
    virtual Json body(const QString &note);
    virtual QCoro::Task<Json> post(Json body);
    // After a stored send, before the reload: the lines go.
    virtual void afterSuccess();

    // Builds and sends the document; true when the server stored it.
    QCoro::Task<bool> setSendData(QString note);
    std::vector<StockItemPojo> &lines() { return m_lines; }

    bool isListEmpty() const override { return m_categories.empty(); }
    int itemCount() const override { return int(m_categories.size()); }
    QWidget *itemRow(int index, QWidget *list) override;
    bool searchRow(QWidget *row, const QString &q) override;
    QWidget *lineRow(int index, std::function<void()> onTap) override;
    void scanned(const QString &code) override { searchStockItem(code); }

private:
    const stockdoc::DocConfig &m_cfg;
    std::vector<CatInventoryPojo> m_categories;
};
