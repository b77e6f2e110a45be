#pragma once
// The entry screen of the catalogue editor: the list of the outlet's master
// data areas (online menu, items, categories, taxes, payment types,
// variations, income and expense categories, members, settings), each
// opening its own screen, and a one-time offer to fill an empty outlet with
// demo data. On a window wider than tall the chosen area's screen stands in
// a panel beside the list; otherwise a tap opens it as a route of its own.

#include "rules/item_master_lists.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <vector>

class QVBoxLayout;

class ItemMaster : public QWidget {
    Q_OBJECT
public:
    explicit ItemMaster(QWidget *parent = nullptr);
    ~ItemMaster() override;

    bool isPortrait() const { return m_portrait; }
    bool demoHidden() const { return m_demoHidden; }
    bool showOnlineMenu() const { return m_showOnlineMenu; }
    QString selectedRoute() const { return m_selectedRoute; }
    QWidget *detailScreen() const { return m_detail; }
    std::vector<itemmaster::HubEntry> entries() const { return itemmaster::hubEntries(m_showOnlineMenu); }

    QCoro::Task<void> getData();
    QCoro::Task<void> tapEntry(QString route);
    QCoro::Task<void> addDemo();

signals:
    void loaded();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *listUI(QWidget *parent);
    QWidget *listRow(const itemmaster::HubEntry &entry, QWidget *parent);

    bool m_portrait = true;
    bool m_demoHidden = true;
    bool m_showOnlineMenu = false;
    QString m_selectedRoute;
    QPointer<QWidget> m_detail;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
