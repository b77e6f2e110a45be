#pragma once
// A single choice from a list of texts: it opens on the given index, a tap
// moves the choice without closing, "btn_submit" answers the index chosen
// and "txt_close" (or the close button) answers nothing.

#include "ui/common/dialog_helper.h"

#include <QList>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

class InventoryPickerTile;

class ChooseListDialog : public QWidget {
    Q_OBJECT
public:
    ChooseListDialog(QStringList items, int selected, const QString &title, QWidget *parent = nullptr);
    int selectedIndex() const { return m_selectedIndex; }
    QList<InventoryPickerTile *> tiles() const { return m_tiles; }
    // A tap on row `index`.
    void choose(int index);
    static QCoro::Task<std::optional<int>> open(QWidget *context, QStringList items, int selected, QString title);

private:
    void rowUI();
    QStringList m_items;
    int m_selectedIndex;
    QList<InventoryPickerTile *> m_tiles;
};
