#pragma once
// Pieces the item master's list screens and forms share: the page app bar,
// the portrait test, the scrolling soft panel, the add button, list rows,
// pills, the yes/no question, the form dialog frame, a list request's reply
// and the emptying of a redrawn layout.

#include "model/record_rules.h"
#include "ui/common/clear_layout.h"

#include <QAbstractButton>
#include <QFrame>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ItemMasterDialogBody;
class QLabel;
class QLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class TapFrame;

namespace masterUi {

QString tx(const char *key);
QString tx(const QString &key);

// Portrait unless the window is wider than tall.
bool isPortrait(const QWidget *w);

// A page's app bar: a back arrow that closes the route, the title (optionally
// over a small second line) and the actions.
QWidget *appBar(QWidget *owner, const QString &title, const QList<QWidget *> &actions = {},
                const QString &subtitle = {});
// A white icon button for an app bar.
QWidget *barAction(const QString &objectName, const QString &icon, std::function<void()> onTap, QWidget *owner);

// The scrolling panel of a list screen in the item master's soft style.
struct Panel {
    QScrollArea *scroll = nullptr;
    QFrame *frame = nullptr;
    QVBoxLayout *column = nullptr;
};
Panel softPanel(QWidget *parent, const QString &objectName, int margin = 10, int spacing = 10);

// A filled base-colour button with an icon; sized to its text.
QPushButton *filledButton(const QString &objectName, const QString &label, const QString &icon,
                          std::function<void()> onTap, QWidget *parent, const QColor &color = {});
// An outlined button with an icon.
QPushButton *outlinedButton(const QString &objectName, const QString &label, const QString &icon,
                            std::function<void()> onTap, QWidget *parent);
// The add button of a list, right-aligned in its own row.
QWidget *addRow(const QString &label, std::function<void()> onTap, QWidget *parent);

// An icon in a tinted square.
QLabel *iconTile(const QString &icon, int size, QWidget *parent, int iconPx = 20);
// A row: icon tile, bold title, optional grey subtitle, chevron; a tap runs onTap.
TapFrame *listRow(const QString &objectName, const QString &icon, const QString &title, const QString &subtitle,
                  std::function<void()> onTap, QWidget *parent);
// A small rounded label.
QLabel *pill(const QString &text, const QColor &color, QWidget *parent);
// A list request's reply: an object is kept as the failure to show, an
// array is the list (and the kept reply an empty object); anything else
// changes neither.
void takeListReply(const Json &reply, std::optional<Json> &kept, Json &list);
using trevko::clearLayout;
// A centred text (errors, hints).
QLabel *centredText(const QString &objectName, const QString &text, QWidget *parent);

// An on/off switch that shows the flag its owner gives; a click only emits
// clicked() (the owner changes the flag once the change is stored).
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(bool on, QWidget *parent = nullptr);
    bool isOn() const { return m_on; }
    void setOn(bool on);
    QSize sizeHint() const override { return QSize(44, 24); }

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    bool m_on;
};

// A section whose header (its title and an arrow) opens and closes its body.
class Expander : public QFrame {
    Q_OBJECT
public:
    Expander(const QString &objectName, const QString &icon, const QString &title, QWidget *parent = nullptr);
    QVBoxLayout *bodyColumn() const { return m_bodyColumn; }
    QWidget *body() const { return m_body; }
    QWidget *header() const { return m_header; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool on);
    // A tap on the header.
    void toggle();

signals:
    // After a tap on the header, with the new state.
    void toggled(bool expanded);

private:
    QWidget *m_header;
    QLabel *m_arrow;
    QWidget *m_body;
    QVBoxLayout *m_bodyColumn;
    bool m_expanded = false;
};

// Asks with the shared yes/no question; true on "yes".
QCoro::Task<bool> confirm(QWidget *context, QString title, QString message);

// The frame of an item master form dialog: the title bar (trevkoAP2) with
// its actions, the form inside an ItemMasterDialogBody in a scroll area.
class FormDialog : public QFrame {
    Q_OBJECT
public:
    FormDialog(const QString &objectName, QWidget *parent = nullptr);
    // Replaces the title bar.
    void setTitleBar(const QString &title, const QList<QWidget *> &actions);
    QWidget *form() const { return m_form; }
    QVBoxLayout *formColumn() const { return m_formColumn; }
    // A title-bar icon button.
    QWidget *action(const QString &objectName, const QString &icon, std::function<void()> onTap);
    // Takes the window's width and height again (now, and once more when
    // the rows just added are shown).
    void fitToWindow();

protected:
    void showEvent(QShowEvent *e) override;
    // Whether the window is no wider than high; none while it has no size.
    std::optional<bool> windowPortrait() const;

private:
    void fitNow();
    bool m_refitQueued = false;
    QVBoxLayout *m_column;
    QWidget *m_bar = nullptr;
    QScrollArea *m_scroll;
    ItemMasterDialogBody *m_body;
    QWidget *m_form;
    QVBoxLayout *m_formColumn;
};

} // namespace masterUi
