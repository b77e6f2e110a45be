#pragma once
// The item master's search page: the server's items whose name or code holds
// the typed text (three characters or more), shown as item tiles; a tile
// opens the item editor, and a stored change closes the page with true so
// that the item list reloads. The back arrow leaves it with nothing.

#include "model/record_rules.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class QVBoxLayout;
class TextController;
class TrevkoSearch;

class SearchItemScreen : public QWidget {
    Q_OBJECT
public:
    explicit SearchItemScreen(QWidget *parent = nullptr);

    TextController *searchCtrl() const { return m_searchCtrl; }
    const Json &results() const { return m_results; }
    QCoro::Task<void> filterDish();
    void clearSearch();

signals:
    void searched();

private:
    void redraw();

    TextController *m_searchCtrl;
    Json m_results = Json::array();
    TrevkoSearch *m_search = nullptr;
    QVBoxLayout *m_list = nullptr;
    QWidget *m_listBox = nullptr;
};
