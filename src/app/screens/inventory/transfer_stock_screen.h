#pragma once
// Stock sent from this outlet to another outlet of the brand: the receiving
// outlet's bar, the items it takes with a search (and, for items, barcode
// scanning), the lines with their total, the confirmation and the one
// request. TransferStockScreen (route "TransferStock") sends items and
// prints the transfer slip on the cash printer; TransferRecipeScreen (route
// "TransferRecipe") sends recipe items and prints nothing. A refused
// transfer keeps its lines and shows why.

#include "helper/request_ticket.h"
#include "model/login_records.h"
#include "model/stock_records.h"
#include "screens/inventory/document_screen.h"

#include <optional>
#include <vector>

class QLabel;
class TransferItemRowUI;

class TransferScreen : public LinesDocumentScreen<ItemPojo> {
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
    const std::optional<Json> &itemsReply() const { return m_listReply; }
    double totalQty() const override;
    // The item pane is on screen (scans count only then).
    bool scanVisible() const { return itemPaneShown(); }
    // The item rows shown for the search text.
    QList<TransferItemRowUI *> shownItems() const;

    QCoro::Task<void> getData() override;
    QCoro::Task<void> getItems();
    QCoro::Task<void> changeOutlet();
    QCoro::Task<void> openItem(ItemPojo item);
    QCoro::Task<void> editLine(int index) override;
    void punchStockItem(const ItemPojo &line);
    void searchStockItem(const QString &code);
    QCoro::Task<void> sendData(QString comment, QString consume);

protected:
    QList<QWidget *> appBarActions() override;
    QCoro::Task<void> confirmSend() override;
    void redrawMore() override;
    int itemCount() const override { return int(m_outletItems.size()); }
    QWidget *itemRow(int index, QWidget *list) override;
    bool searchRow(QWidget *row, const QString &q) override;
    QWidget *lineRow(int index, std::function<void()> onTap) override;
    void scanned(const QString &code) override { searchStockItem(code); }

private:
    QWidget *outletBar();
    QCoro::Task<void> printStock(Json slip);
    void startAfresh();

    const Config &m_cfg;
    std::vector<RestaurantPojo> m_outlets;
    std::optional<RestaurantPojo> m_selectedOutlet;
    std::vector<ItemPojo> m_outletItems;
    LatestOnly m_itemLoads;

    QWidget *m_outletBar = nullptr;
    QLabel *m_outletName = nullptr;
    QWidget *m_panes = nullptr;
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
