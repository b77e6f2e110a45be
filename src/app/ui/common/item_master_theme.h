#pragma once
// The item-master forms' chip, section title and save button, which other
// forms (the checkout customer step, the card membership form) share.

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

// A selectable chip; it shows the flag its caller gives and runs the tap.
class ItemMasterChip : public QPushButton {
    Q_OBJECT
public:
    ItemMasterChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);
    bool isSelectedChip() const { return m_selected; }
    // Shows the chip selected or not (the caller's flag changed).
    void setSelectedChip(bool selected);

private:
    bool m_selected;
};

// A section heading: the icon in a tinted tile, then the title.
class ItemMasterSectionTitle : public QWidget {
    Q_OBJECT
public:
    ItemMasterSectionTitle(const QString &title, const QString &icon, QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

namespace ItemMasterTheme {
// The full-width filled save button with a check icon (objectName "saveBtn").
QPushButton *saveBtn(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);
} // namespace ItemMasterTheme
