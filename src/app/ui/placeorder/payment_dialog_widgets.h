#pragma once
// Small pieces the payment dialogs share: the amount entry (digits with at
// most one point), chips and the section heading.

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace paymentui {

// The accent of chosen chips, bars and the main buttons.
inline constexpr const char *kAccent = "#1565C0";

// A line edit that takes only digits with at most one point.
QLineEdit *decimalEdit(QWidget *parent, const QString &hint);
// A checkable chip; `icon` is a Material icon name shown before the text.
QPushButton *chip(QWidget *parent, const QString &text, bool selected, const QString &objectName,
                  const QString &icon = QString());
// Takes a control out of the tree at once and deletes it later (safe from
// its own signal), so a redraw leaves no old copies to be found.
void discard(QWidget *w);
// A heading in capitals.
QLabel *heading(QWidget *parent, const QString &text);

} // namespace paymentui
