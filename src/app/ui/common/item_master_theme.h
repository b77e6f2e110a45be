#pragma once
// The look of the item-master forms and lists, which other forms (customer,
// wallet and card screens, the delivery payment) share: the chip, the
// section title, the fixed-width dialog body, the save and delete buttons,
// the dialog shape and the soft list panel. None keeps a chosen value: the
// owner passes what holds and changes it in its own state on a tap.

#include <QColor>
#include <QPushButton>
#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QVariantAnimation;

// A pill-shaped choice button. It shows the flag its owner gives; a tap
// only runs the owner's action.
class ItemMasterChip : public QPushButton {
    Q_OBJECT
public:
    ItemMasterChip(const QString &label, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);
    bool isSelectedChip() const { return m_selected; }
    // The owner's flag changed; a shown chip blends to the new colours over 160 ms.
    void setSelectedChip(bool selected);
    // The colours drawn now.
    QColor fillColor() const;
    QColor borderColor() const;
    QColor textColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_selected;
    double m_t; // 0 unselected .. 1 selected
    QVariantAnimation *m_anim;
};

// A heading over a group of fields: the icon in a tinted tile, the title.
class ItemMasterSectionTitle : public QWidget {
    Q_OBJECT
public:
    ItemMasterSectionTitle(const QString &title, const QString &icon, QWidget *parent = nullptr);
    QString title() const { return m_title; }

private:
    QString m_title;
};

// Holds a form dialog's content at one width: the dialog width of the
// window (all of it in portrait, 0.6 in landscape), at most 760.
class ItemMasterDialogBody : public QWidget {
    Q_OBJECT
public:
    explicit ItemMasterDialogBody(QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }
    static int widthFor(QSize window);
    // Takes the width for the window `context` shows in.
    void fitTo(const QWidget *context);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *m_child;
};

// The filled save and outlined delete buttons of the item-master forms.
class ItemMasterButton : public QPushButton {
    Q_OBJECT
public:
    enum class Kind { Save, Delete };
    ItemMasterButton(Kind kind, const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    QColor fill() const;          // transparent for Delete
    QColor foreground() const;    // text and icon
    QColor outline() const;       // transparent for Save
    double outlineWidth() const;  // 0 for Save

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    Kind m_kind;
};

namespace ItemMasterTheme {

// Full width, 46 high, a check icon; objectName "saveBtn".
QPushButton *saveBtn(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);
// Full width, 46 high, outlined red with a bin icon; objectName "deleteBtn".
QPushButton *deleteBtn(const QString &label, std::function<void()> onTap, QWidget *parent = nullptr);

// The item-master dialog outline: corners of radius 16, no border line.
struct Shape {
    int radius = 16;
    bool border = false;
};
Shape dialogShape();
// Gives `frame` the dialog outline over `background` (by its objectName).
void applyDialogShape(QFrame *frame, const QColor &background);

// The list panel's decoration for the theme in force when called.
struct Panel {
    QColor fill;   // 0xFF242628 dark, 0xFFF7FAF9 light
    QColor border; // the divider colour at 22 %
    int borderWidth = 1;
    int radius = 10;
    // A style sheet for the widget of that objectName.
    QString styleSheet(const QString &objectName) const;
};
Panel softPanel(const QWidget *context);

} // namespace ItemMasterTheme
