#pragma once
// Picks one variant child of a variant parent item: the children come from
// the item table with their stock, shown as a size-by-colour matrix when
// they carry both attributes, else as a list of chips. A child in stock
// closes the dialog with its id and is handed to onPick; out-of-stock
// children ignore taps. Closed otherwise, it answers nothing.
// Names: "loading", "empty", "list" with chips "child_<dishid>", "matrix"
// with head cells "head_<text>" and cells "cell_<size>_<colour>".

#include "model/dish_pojo.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;

class VariantPickerDialog : public QWidget {
    Q_OBJECT
public:
    explicit VariantPickerDialog(DishPojo item, std::function<void(const DishPojo &)> onPick = {},
                                 QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    const std::vector<DishPojo> &children() const { return m_children; }
    const QStringList &sizes() const { return m_sizes; }
    const QStringList &colours() const { return m_colours; }

    // The stock label of a child: "Out", "<stock> left" or "In stock".
    QString stockLabel(const DishPojo &child) const;
    bool _outOfStock(const DishPojo &child) const;
    const DishPojo *_find(const QString &size, const QString &colour) const;
    void _pick(const DishPojo *child);

private:
    void _load();
    void redraw();
    QWidget *_listView();
    QWidget *_matrixView();
    QWidget *_headCell(const QString &text, QWidget *parent);
    QWidget *_cell(const DishPojo *child, const QString &name, QWidget *parent);

    DishPojo m_item;
    std::function<void(const DishPojo &)> m_onPick;
    bool m_loading = true;
    std::vector<DishPojo> m_children;
    QMap<QString, QString> m_stock;
    QStringList m_sizes, m_colours;
    QVBoxLayout *m_content = nullptr;
};
