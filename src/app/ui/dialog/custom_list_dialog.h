#pragma once
// Picks one entry of a list of texts; closes with its index (a whole
// number), or with nothing when closed, tapped beside, or submitted while no
// row is chosen.

#include "ui/common/alert_dialog_style.h"

#include <QStringList>

class QVBoxLayout;

class CustomListDialog : public AlertFrame {
    Q_OBJECT
public:
    CustomListDialog(QStringList items, int initialIndex, const QString &title, QWidget *parent = nullptr);
    // The chosen row, -1 for none.
    int selectedIndex() const { return m_selected; }
    void selectRow(int index); // as a tap on that row

private:
    void redraw();
    QStringList m_items;
    int m_selected;
    QVBoxLayout *m_rows;
    class QScrollArea *m_scroll = nullptr;
};
