#pragma once
// What online customers can order, on three tabs: the outlet's online
// platforms (on or off), the items of the online menu (in or out of stock,
// one by one or several at once, optionally with the time they come back)
// and the variations of the online menu. The states live on the outlet
// server; with the food aggregator (wera_food_order on) the platform list and
// every change go to the aggregator's endpoints.

#include "helper/request_ticket.h"
#include "model/record_rules.h"
#include "model/stock_records.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class ItemMasterChip;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TextController;
class TrevkoSearch;

class OnlineItemScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnlineItemScreen(QWidget *parent = nullptr);
    ~OnlineItemScreen() override;

    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    bool aggregatorMode() const { return m_aggregator; }
    bool expectedTimeMode() const { return m_expectedTime; }
    const std::optional<Json> &itemReply() const { return m_itemReply; }
    const std::optional<Json> &platformReply() const { return m_platformReply; }
    const std::optional<Json> &variationReply() const { return m_varReply; }
    const std::vector<OnlineItemsPojo> &allCategories() const { return m_all; }
    const std::vector<OnlineItemsPojo> &shownCategories() const { return m_shown; }
    const QStringList &selectedIds() const { return m_selected; }
    const Json &platforms() const { return m_platforms; }
    const Json &variations() const { return m_vars; }
    bool outOfStockOnly() const { return m_outOfStockOnly; }
    TextController *itemSearch() const { return m_itemSearch; }
    TextController *variationSearch() const { return m_varSearch; }

    QCoro::Task<void> fetchItem();
    QCoro::Task<void> fetchPlatform();
    QCoro::Task<void> fetchVar();
    void filterItems();
    void setOutOfStockOnly(bool on);
    void tapItem(const QString &id);
    void tapCategory(int shownIndex);
    QCoro::Task<void> markAvailable();
    QCoro::Task<void> markOutOfStock();
    QCoro::Task<void> toggleSingleItemStock(CategoryItem item);
    QCoro::Task<void> updateStatus(QString status, QString ids, std::optional<QString> time = std::nullopt);
    QCoro::Task<void> jumpToCategory();
    QCoro::Task<void> toggleVariationStock(int index);
    QCoro::Task<void> togglePlatform(int index);
    // The list position shown at the top after a category jump.
    int jumpedTo() const { return m_jumpedTo; }

signals:
    void itemsLoaded();
    void platformsLoaded();
    void variationsLoaded();
    void statusSent();

private:
    QCoro::Task<void> start();
    void redraw();
    void redrawTab(int tab);
    void fillItems();
    void fillVariations();
    void fillPlatforms();
    QCoro::Task<std::optional<QString>> expectedTime();

    QString m_tab = QStringLiteral("item");
    bool m_aggregator = false;
    bool m_expectedTime = false;
    std::optional<Json> m_itemReply;
    std::optional<Json> m_platformReply;
    std::optional<Json> m_varReply;
    // Only the newest load of each tab lands.
    LatestOnly m_itemLoads, m_platformLoads, m_varLoads;
    std::vector<OnlineItemsPojo> m_all;
    std::vector<OnlineItemsPojo> m_shown;
    QStringList m_selected;
    Json m_platforms = Json::array();
    Json m_vars = Json::array();
    bool m_outOfStockOnly = false;
    int m_jumpedTo = -1;
    TextController *m_itemSearch;
    TextController *m_varSearch;

    QPushButton *m_tabButtons[3] = {};
    QWidget *m_pages[3] = {};
    QWidget *m_status[3] = {};
    QWidget *m_ready[3] = {};
    QWidget *m_rows[3] = {};
    QScrollArea *m_scroll[3] = {};
    ItemMasterChip *m_outChip = nullptr;
};
