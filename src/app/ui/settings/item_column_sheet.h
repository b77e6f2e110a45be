#pragma once
// The bottom sheet of the billing screen's item columns: four buttons "3"
// to "6", the current count marked. Closes with the tapped count, or with
// nothing by its close strip.

#include <QFrame>
#include <QString>

class ItemColumnSheet : public QFrame {
    Q_OBJECT
public:
    explicit ItemColumnSheet(const QString &current, QWidget *parent = nullptr);
    void choose(const QString &value);
};
