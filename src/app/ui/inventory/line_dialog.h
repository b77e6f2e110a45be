#pragma once
// What the dialogs that enter one line of a stock document share: the answer
// an opener gets back (a line, a delete, nothing), the frame with the delete
// icon on an edit and the done icon, the quantity, comment and picker
// fields and the unit radios. The dialogs keep their own fields and rules.

#include "model/record_rules.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_form.h"

#include <QList>
#include <QMetaType>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class InventoryDialogFrame;
class QToolButton;
class TextController;
class TrevkoTextField;

// What an opener of a line dialog gets back.
template <typename T>
struct LineAnswer {
    enum class Kind { None, Line, Delete } kind = Kind::None;
    T line;
};

// The answer in a dialog's result: a T, the delete text, or anything else
// (nothing).
template <typename T>
LineAnswer<T> readLineAnswer(const DialogResult &r, const char *deleteText)
{
    LineAnswer<T> a;
    if (!r) return a;
    if (r->metaType() == QMetaType::fromType<T>()) {
        a.kind = LineAnswer<T>::Kind::Line;
        a.line = r->template value<T>();
    } else if (r->typeId() == QMetaType::QString && r->toString() == QLatin1String(deleteText)) {
        a.kind = LineAnswer<T>::Kind::Delete;
    }
    return a;
}

// A dialog for one line: the frame with its header icons, the delete and the
// close with a line.
class LineDialog : public QWidget {
    Q_OBJECT
public:
    bool isEdit() const { return m_isEdit; }
    InventoryDialogFrame *frame() const { return m_frame; }

    // The done icon: validates, then closes with the new line.
    virtual void doneClick() = 0;
    // The delete icon (edits only): closes with the delete text.
    void deleteClick();

protected:
    LineDialog(bool isEdit, const char *deleteText, QWidget *parent);

    // The form in the dialog's frame: the title bar carries the delete icon
    // on an edit, then the done icon.
    void setForm(QWidget *form, const QString &title, const QString &icon, int width);
    // Validates the form and drops the keyboard focus; false leaves it open.
    bool validated();
    void closeWithLine(const QVariant &line);

private:
    bool m_isEdit;
    const char *m_deleteText;
    InventoryDialogFrame *m_frame = nullptr;
};

namespace lineDialog {

// Takes the focus from the field that has it, so a dialog opens without it.
void dropKeyboardFocus();

// A validator whose check answers a translation key.
Validator translated(std::function<std::optional<QString>(const QString &)> check);

// A comment that must not be empty ("empty_comment"); blanks alone are one.
Validator commentNeeded();

// A title-bar icon of a line dialog (24 px, white on dark, base colour on light).
QToolButton *headerIcon(const char *name, const char *icon, QWidget *parent);

// The decimal quantity field ("qtyField").
TrevkoTextField *qtyField(TextController *ctrl, Validator check, const char *labelKey = "enter_qty",
                          const char *hintKey = "txt_qty", bool autofocus = true);
// The multi-line comment field ("commentField").
TrevkoTextField *commentField(TextController *ctrl, Validator check, const char *labelKey = "enter_comment",
                              const char *hintKey = "txt_comment", int minLine = 1, int maxLine = 3);
// A text field; a read-only one opens a picker when tapped (a date, a batch).
TrevkoTextField *field(const char *name, const char *labelKey, const char *hintKey, TextController *ctrl, bool readOnly,
                       std::function<void()> onClick = {});

// The secondary-unit drop-down ("customUnitField").
QWidget *customUnitField(TextController *ctrl, std::function<void()> onTap);

// The list picker over the dialog, opened on `current`: the row chosen, or
// nothing when closed.
QCoro::Task<std::optional<int>> pickIndex(QWidget *context, QStringList texts, int current, QString title);

struct UnitRadio {
    const char *name;
    QString id;
    QString label;
    bool checked;
};
struct UnitLook {
    int fontSize = 14;
    bool inRow = true;  // side by side, else one under the other
    int spacing = 4;    // under the caption; -1 the layout's own
};
// The purchased unit's radio ("unitPurchased"), then the used unit's
// ("unitUsed") when `withUsed`, for a record with the four unit members;
// the one whose id is `selected` is checked. With `transferRules` a unit
// without a name shows its id, and an empty `selected` checks none.
template <typename Item>
QList<UnitRadio> unitRadios(const Item &item, bool withUsed, const QString &selected, bool transferRules = false)
{
    auto radio = [&](const char *name, const OptText &id, const OptText &unitName) {
        const QString uid = id.value_or(QString());
        const bool unnamed = !unitName || unitName->isEmpty();
        const QString label = transferRules && unnamed ? uid : unitName.value_or(QString());
        const bool checked = (!transferRules || !selected.isEmpty()) && selected == uid;
        return UnitRadio{name, uid, label, checked};
    };
    QList<UnitRadio> out{radio("unitPurchased", item.purchasedUnitId, item.purchasedUnitName)};
    if (withUsed) out << radio("unitUsed", item.usedUnitId, item.usedUnitName);
    return out;
}
// Draws the holder again: the bold "select_unit" caption over the radios;
// a tap answers the radio's id.
void drawUnitRadios(QWidget *holder, const QList<UnitRadio> &radios, UnitLook look,
                    std::function<void(const QString &)> onPick);

} // namespace lineDialog
