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

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class BarcodeKeyboardListener;
class ItemRow;
class QLabel;
class QScrollArea;
class DocumentBody;
class QVBoxLayout;
class TextController;
class TrevkoSearch;

class StockDocumentScreen : public QWidget {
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
    double totalQty() const { return stockdoc::totalQty(m_lines); }
    QString searchText() const;
    TextController *searchController() const { return m_search; }
    // Whether the item panel is on screen (scans count only then).
    bool isPanelVisible() const;
    // Loads finished so far, and whether a load or send is running.
    int loadsFinished() const { return m_loadsFinished; }
    bool isBusy() const { return m_running > 0; }

    // Loads the inventory list (and what the document loads after it).
    QCoro::Task<void> getData();
    // Adds a line or merges it into an equal one.
    void punchStockItem(const StockItemPojo &line);
    // A scanned code: one line per item carrying that barcode.
    void searchStockItem(const QString &code);
    // The line a scan of the item adds.
    virtual StockItemPojo getItemStock(const StockItemPojo &item) const;
    // A tap on an item of the list / on a line.
    QCoro::Task<void> openItem(StockItemPojo item);
    QCoro::Task<void> editLine(int index);
    // The "done" button.
    QCoro::Task<void> done();
    // The camera icon: one scan through the camera scanner.
    QCoro::Task<void> cameraScan();

    // The shown category rows, in list order.
    QList<ItemRow *> shownCategories() const;

signals:
    void redrawn();
    void loadFinished();
    void sendFinished(bool stored);

protected:
    // The app-bar actions (the camera icon on a scanning document).
    virtual QList<QWidget *> appBarActions();
    // Runs after every list load.
    virtual QCoro::Task<void> afterLoad();
    // The "done" button's rule; by default: nothing to send is a toast,
    // otherwise the lines go at once.
    virtual QCoro::Task<void> confirmSend();
    // The request body and its endpoint.
    virtual Json body(const QString &note);
    virtual QCoro::Task<Json> post(Json body);
    // After a stored send, before the reload: the lines go.
    virtual void afterSuccess();

    // Builds and sends the document; true when the server stored it.
    QCoro::Task<bool> setSendData(QString note);
    // Draws the app bar again (its actions show the screen's choices). A
    // document with actions of its own calls it at the end of its constructor.
    void rebuildAppBar();
    void redrawLines();
    void toast(const QString &key);
    // Counts a load for isBusy() that a helper of the screen runs (+1, -1).
    void countRunning(int delta) { m_running += delta; }
    std::vector<StockItemPojo> &lines() { return m_lines; }
    // Counts a running load or send for isBusy().
    struct Running {
        explicit Running(StockDocumentScreen *s);
        ~Running();
        QPointer<StockDocumentScreen> screen;
    };

private:
    void build();
    void redraw();
    void rebuildItems();
    void applySearch();
    QWidget *itemPanel();
    QWidget *linePanel();

    const stockdoc::DocConfig &m_cfg;
    std::optional<Json> m_listReply;
    std::vector<CatInventoryPojo> m_categories;
    std::vector<StockItemPojo> m_lines;
    int m_loadsFinished = 0;
    int m_running = 0;

    TextController *m_search;
    QVBoxLayout *m_root = nullptr;
    QWidget *m_appBar = nullptr;
    DocumentBody *m_body = nullptr;
    QWidget *m_panels = nullptr;
    QWidget *m_items = nullptr;
    QScrollArea *m_itemScroll = nullptr;
    QList<ItemRow *> m_rows;
    QVBoxLayout *m_lineList = nullptr;
    QLabel *m_total = nullptr;
    BarcodeKeyboardListener *m_listener = nullptr;
};
