#pragma once
// The category of a cash-in or cash-out entry, picked from a searchable
// list. Closes with the tapped entry (a QVariantMap with "id" and
// "category_name"), or with nothing when dismissed. The callers' lists open
// with an entry of their own (a "select" placeholder or "all categories"),
// which is offered only with showFirst.

#include "ui/common/alert_dialog_style.h"

#include <QString>
#include <QVariantMap>

#include <vector>

class QVBoxLayout;
class TextController;

class CashFlowCategoryDialog : public AlertFrame {
    Q_OBJECT
public:
    CashFlowCategoryDialog(std::vector<QVariantMap> categories, bool showFirst, QWidget *parent = nullptr);

    // The indexes of the entries offered for a search text, in list order.
    static std::vector<int> offered(const std::vector<QVariantMap> &categories, bool showFirst, const QString &search);

    TextController *searchText() const { return m_search; }
    // The indexes shown now.
    std::vector<int> shown() const { return offered(m_categories, m_showFirst, m_searchText); }
    // A tap on the row of entry `index`.
    void choose(int index);

private:
    void rowsUI();

    std::vector<QVariantMap> m_categories;
    bool m_showFirst;
    QString m_searchText;
    TextController *m_search;
    QVBoxLayout *m_rows = nullptr;
};
