#pragma once
// The barcode label format form (route "BarcodeFormatConfig"): label size,
// resolution, gap, labels across and the texts a label shows. Nothing is
// stored until it is saved; saving writes all thirteen settings and closes
// with "saved".

#include "labels/label_print_rules.h"

#include <QWidget>

class QVBoxLayout;

class BarcodeFormatConfigScreen : public QWidget {
    Q_OBJECT
public:
    explicit BarcodeFormatConfigScreen(QWidget *parent = nullptr);

    const labelRules::BarcodeFormat &format() const { return m_format; }
    static const QStringList &paperSizes();

    void _load();
    void _save();

private:
    void redraw();
    QWidget *_card(const QString &title, QWidget *body);
    QWidget *_fieldToggle(const QString &title, labelRules::Tick tick);

    labelRules::BarcodeFormat m_format;
    QVBoxLayout *m_area = nullptr;
    QWidget *m_shown = nullptr;
};
