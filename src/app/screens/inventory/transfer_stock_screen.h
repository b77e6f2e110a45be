#pragma once
// Stock sent from this outlet to another outlet of the brand: the receiving
// outlet's bar, the items it takes with a search (and, for items, barcode
// scanning), the lines with their total, the confirmation and the one
// request. TransferStockScreen (route "TransferStock") sends items and
// prints the transfer slip on the cash printer; TransferRecipeScreen (route
// "TransferRecipe") sends recipe items and prints nothing. A refused
// transfer keeps its lines and shows why.

#include "model/login_records.h"
#include "model/stock_records.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class BarcodeKeyboardListener;
class QLabel;
class QScrollArea;
class DocumentBody;
class QVBoxLayout;
class TextController;
class TransferItemRowUI;

class TransferScreen : public QWidget {
    Q_OBJECT
public:
    struct Config {
        const char *screenName;
        const char *route;
        const char *titleKey;
        const char *confirmTitleKey;
        bool scanning;      // keyboard-wedge listener over the item pane
        bool printerAction; // the cash printer's set-up in the app bar
        bool printsSlip;
        QCoro::Task<Json> (*getOutlets)();
        QCoro::Task<Json> (*getItems)(QString outletId);
        QCoro::Task<Json> (*send)(Json body, QWidget *context);
    };

    explicit TransferScreen(const Config &config, QWidget *parent = nullptr);
    ~TransferScreen() override;

    const std::vector<RestaurantPojo> &outlets() const { return m_outlets; }
    const std::optional<RestaurantPojo> &selectedOutlet() const { return m_selectedOutlet; }
    const std::vector<ItemPojo> &outletItems() const { return m_outletItems; }
    const std::vector<ItemPojo> &lines() const { return m_lines; }
    const std::optional<Json> &itemsReply() const { return m_itemsReply; }
    double totalQty() const;
    TextController *searchController() const { return m_search; }
    // The item pane is on screen (scans count only then).
    bool scanVisible() const;
    int loadsFinished() const { return m_loadsFinished; }
    bool isBusy() const { return m_running > 0; }
    // The item rows shown for the search text.
    QList<TransferItemRowUI *> shownItems() const;

    QCoro::Task<void> getData();
    QCoro::Task<void> getItems();
    QCoro::Task<void> changeOutlet();
    QCoro::Task<void> openItem(ItemPojo item);
    QCoro::Task<void> editLine(int index);
    void punchStockItem(const ItemPojo &line);
    void searchStockItem(const QString &code);
    QCoro::Task<void> done();
    QCoro::Task<void> sendData(QString comment, QString consume);

signals:
    void redrawn();
    void loadFinished();
    void sendFinished(bool stored);

private:
    void build();
    void redraw();
    void rebuildItems();
    void applySearch();
    void redrawLines();
    QWidget *itemPane();
    QWidget *linePane();
    QCoro::Task<void> printStock(Json slip);
    void toast(const QString &key);
    void startAfresh();

    struct Running {
        explicit Running(TransferScreen *s) : screen(s) { ++s->m_running; }
        ~Running()
        {
            if (screen) --screen->m_running;
        }
        QPointer<TransferScreen> screen;
    };

    const Config &m_cfg;
    std::vector<RestaurantPojo> m_outlets;
    std::optional<RestaurantPojo> m_selectedOutlet;
    std::vector<ItemPojo> m_outletItems;
    std::vector<ItemPojo> m_lines;
    std::optional<Json> m_itemsReply;
    int m_loadsFinished = 0;
    int m_running = 0;

    TextController *m_search;
    DocumentBody *m_body = nullptr;
    QWidget *m_loadedPage = nullptr;
    QWidget *m_outletBar = nullptr;
    QLabel *m_outletName = nullptr;
    QWidget *m_panes = nullptr;
    QWidget *m_items = nullptr;
    QScrollArea *m_itemScroll = nullptr;
    QList<TransferItemRowUI *> m_rows;
    QVBoxLayout *m_lineList = nullptr;
    QLabel *m_total = nullptr;
    BarcodeKeyboardListener *m_listener = nullptr;
};

class TransferStockScreen : public TransferScreen {
    Q_OBJECT
public:
    explicit TransferStockScreen(QWidget *parent = nullptr);
    static const Config &itemConfig();
};

class TransferRecipeScreen : public TransferScreen {
    Q_OBJECT
public:
    explicit TransferRecipeScreen(QWidget *parent = nullptr);
    static const Config &recipeConfig();
};
