#pragma once
// What a combo or package item contains, read-only: a heading with the
// host item's name and one row per component with its quantity tag.
// Rows are named "component<i>".

#include "model/item_option_records.h"

#include <QWidget>

#include <vector>

class ComboUI : public QWidget {
    Q_OBJECT
public:
    ComboUI(std::vector<ComboItem> items, const QString &title, QWidget *parent = nullptr);
    // The tag text of a component: "<txt_qty>: <qty>".
    static QString qtyTag(const ComboItem &item);
};
