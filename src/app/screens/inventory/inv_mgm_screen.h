#pragma once
// The inventory menu (route "InvMgm"): one tile per stock document the
// outlet's settings allow. A tile opens its screen by route name, through
// the stock-request destination choice, or behind the outlet PIN for
// reconcile and transfer.

#include "screens/login/dashboard_menu.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class InventoryActionTile;
class QVBoxLayout;

class InvMgmScreen : public QWidget {
    Q_OBJECT
public:
    explicit InvMgmScreen(QWidget *parent = nullptr);

    const std::vector<Model> &menu() const { return m_menu; }
    bool isMenuSet() const { return m_menuSet; }
    QList<InventoryActionTile *> tiles() const;

    // Builds the entries from the settings as they are now.
    void setMenu();
    // The outlet PIN, then the route.
    QCoro::Task<void> checkOutletPin(QString route);
    // The stock-request entry: ask where to when the outlet requests from both.
    QCoro::Task<void> requestStock();

    // The purchase return page is pushed as a page of its own; the screen
    // that builds it installs how. Until then the entry says it is not
    // available in this version.
    using PageOpener = std::function<QCoro::Task<void>(QWidget *context)>;
    static void setPurchaseReturnOpener(PageOpener opener);

signals:
    void menuReady();

private:
    void redraw();
    QCoro::Task<void> openRoute(QString route, QVariant argument = {});
    QCoro::Task<void> purchaseReturn();

    std::vector<Model> m_menu;
    bool m_menuSet = false;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_content = nullptr;
};
