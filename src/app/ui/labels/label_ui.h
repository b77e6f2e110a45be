#pragma once
// Shared parts of the label screens: their app bar (back, a one-line title,
// icon actions with tooltips), the frame of their dialogs, the 4-second snack
// bar, and closing a dialog on the next turn of the event loop.

#include "ui/common/dialog_helper.h"
#include "ui/placeorder/elided_label.h"

#include <QFrame>
#include <QLabel>
#include <QString>

#include <chrono>

class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

class LabelAppBar : public QFrame {
    Q_OBJECT
public:
    // The back button pops the page that holds `page`.
    LabelAppBar(const QString &title, QWidget *page);
    void setTitle(const QString &title);
    QString title() const;
    // An icon button at the end; objectName is `name`.
    QToolButton *addAction(const QString &icon, const QString &tooltip, const QString &name);

private:
    ElidedLabel *m_title;
    QHBoxLayout *m_row;
};

// A dialog's surface: a bold title, a body column and a row of text buttons
// at the end.
class LabelDialogFrame : public QFrame {
    Q_OBJECT
public:
    explicit LabelDialogFrame(const QString &title, QWidget *parent = nullptr);
    QVBoxLayout *body() const { return m_body; }
    QPushButton *addButton(const QString &text, const QString &name, bool primary = false);
    QString titleText() const;

private:
    QLabel *m_title;
    QVBoxLayout *m_body;
    QHBoxLayout *m_buttons;
};

namespace labelui {

constexpr std::chrono::milliseconds kSnackTime{4000};

// A snack bar over the window of `context` (the dialog holding it, else its window).
void snack(QWidget *context, const QString &text);
// The snack bar showing over that window, "" when none.
QString currentSnack(QWidget *context);

// Closes the dialog holding `from` on the next turn of the event loop, if it
// is still open then.
void closeLater(QWidget *from, DialogResult result = std::nullopt);

// A scroll area that shows its parent's background (call after setWidget).
void clearScrollBackground(QScrollArea *area);

// Style sheets of the label screens' buttons.
QString filledButtonStyle();
QString textButtonStyle();
QString outlinedButtonStyle();

} // namespace labelui
