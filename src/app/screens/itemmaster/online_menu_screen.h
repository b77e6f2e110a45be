#pragma once
// The prices at which the outlet's items and variation options are offered
// on online ordering platforms, one price changed at a time. The prices live
// on the outlet server; with the food aggregator (wera_food_order on) a
// change goes to the aggregator's endpoints. The price typed is sent as it
// was typed.

#include "helper/request_ticket.h"
#include "model/record_rules.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class ItemMasterChip;
class QVBoxLayout;
class TextController;
class TrevkoSearch;

class OnlineMenuScreen : public QWidget {
    Q_OBJECT
public:
    explicit OnlineMenuScreen(QWidget *parent = nullptr);
    ~OnlineMenuScreen() override;

    QString tab() const { return m_tab; }
    void setTab(const QString &tab);
    bool aggregatorMode() const { return m_aggregator; }
    const std::optional<Json> &itemReply() const { return m_itemReply; }
    const std::optional<Json> &varReply() const { return m_varReply; }
    const Json &items() const { return m_items; }
    const Json &variations() const { return m_vars; }
    TextController *itemSearch() const { return m_itemSearch; }
    TextController *varSearch() const { return m_varSearch; }

    QCoro::Task<void> fetchItem();
    QCoro::Task<void> fetchVar();
    // A price change of one item ("item" tab) or option ("variation" tab).
    QCoro::Task<void> editDialog(QString title, QString price, QString id);

signals:
    void itemsLoaded();
    void variationsLoaded();
    void priceSent();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> start();
    void redraw();
    void redrawTab(const QString &tab);
    void fillItems();
    void fillVariations();

    QString m_tab = QStringLiteral("item");
    QString m_currency;
    bool m_aggregator = false;
    bool m_portrait = true;
    std::optional<Json> m_itemReply;
    std::optional<Json> m_varReply;
    // Only the newest load of each tab lands.
    LatestOnly m_itemLoads, m_varLoads;
    Json m_items = Json::array();
    Json m_vars = Json::array();
    QSet<QString> m_expanded; // category names opened
    TextController *m_itemSearch;
    TextController *m_varSearch;

    QVBoxLayout *m_root;
    QWidget *m_bar = nullptr;
    ItemMasterChip *m_itemChip = nullptr;
    ItemMasterChip *m_varChip = nullptr;
    QWidget *m_pages[2] = {nullptr, nullptr};
    QWidget *m_status[2] = {nullptr, nullptr};
    TrevkoSearch *m_search[2] = {nullptr, nullptr};
    QWidget *m_list[2] = {nullptr, nullptr};
    QWidget *m_scroll[2] = {nullptr, nullptr};
};
