/*
 * Gives the dialogs that enter one document line their frame, header icons, fields and way of
 * closing. A subclass hands its form to setForm; the header icons then call deleteClick or the
 * subclass's doneClick. Both answers travel through trevkoNav::closeDialog as a QVariant, and its
 * type tells readLineAnswer which one it was: the line's own type, or a QString with the delete
 * text. The field builders work over a TextController the caller passes in, so a dialog can read
 * typed text there without keeping the widgets.
 */
#include "ui/inventory/line_dialog.h"

#include "ui/common/decimal_text_input_formatter.h"
#include "ui/common/trevko_drop_down.h"
#include "ui/common/trevko_radio.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/dialog/custom_list_dialog.h"
#include "ui/inventory/inventory_dialog_theme.h"
#include "ui/inventory/inventory_layout.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

// Only the pointer deleteText is kept, not its characters, so it must stay valid until deleteClick
// reads it; a string constant does.
LineDialog::LineDialog(bool isEdit, const char *deleteText, QWidget *parent)
    : QWidget(parent), m_isEdit(isEdit), m_deleteText(deleteText)
{
}

void LineDialog::setForm(QWidget *form, const QString &title, const QString &icon, int width)
{
    QList<QWidget *> header;
    if (m_isEdit) {
        QToolButton *del = lineDialog::headerIcon("deleteBtn", "delete", this);
        connect(del, &QToolButton::clicked, this, [this] { deleteClick(); });
        header << del;
    }
    QToolButton *done = lineDialog::headerIcon("doneBtn", "done", this);
    // doneClick is pure virtual here, but the lambda calls it only on a click. That lets a
    // subclass call setForm from its own constructor.
    connect(done, &QToolButton::clicked, this, [this] { doneClick(); });
    header << done;

    InventoryDialogFrame::Params p;
    p.title = title;
    p.icon = icon;
    p.child = form;
    p.headerActions = header;
    p.width = width;
    m_frame = InventoryDialogFrame::fill(this, std::move(p));
}

bool LineDialog::validated()
{
    // A failed check returns before the focus is dropped, so the user's cursor is not taken away
    // while the form still needs correcting.
    if (!trevkoForm::validate(this)) return false;
    lineDialog::dropKeyboardFocus();
    return true;
}

void LineDialog::closeWithLine(const QVariant &line) { trevkoNav::closeDialog(this, line); }

void LineDialog::deleteClick()
{
    // deleteClick is public and can be called without the icon, so a dialog for a new line ignores
    // it here as well.
    if (!m_isEdit) return;
    lineDialog::dropKeyboardFocus();
    // The text must go out as a QString: readLineAnswer checks for that type before it compares
    // the text, and a byte array would count as no answer.
    trevkoNav::closeDialog(this, QVariant(QString::fromLatin1(m_deleteText)));
}

namespace lineDialog {

void dropKeyboardFocus()
{
    // The focus is looked up across the whole application, not just in one dialog; it is null when
    // no widget has it.
    if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
}

Validator translated(std::function<std::optional<QString>(const QString &)> check)
{
    // The closure owns the moved check, so the validator can outlive the caller's scope. The check
    // must hold a function, because calling an empty std::function throws.
    return [check = std::move(check)](const QString &t) -> std::optional<QString> {
        if (auto key = check(t)) return trevko::tr(*key);
        return std::nullopt;
    };
}

Validator commentNeeded()
{
    return [](const QString &t) -> std::optional<QString> {
        if (t.isEmpty()) return trevko::tr(QStringLiteral("empty_comment"));
        return std::nullopt;
    };
}

QToolButton *headerIcon(const char *name, const char *icon, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    const auto &t = trevko::theme();
    // The colour is picked once, when the button is made; a later theme change does not reach an
    // icon already built.
    b->setIcon(trevko::icon(QString::fromLatin1(icon), 24, t.dark ? QColor(Qt::white) : trevko::baseColor()));
    b->setIconSize(QSize(24, 24));
    return b;
}

namespace {
QString tr_(const char *key) { return trevko::tr(QString::fromLatin1(key)); }
} // namespace

TrevkoTextField *qtyField(TextController *ctrl, Validator check, const char *labelKey, const char *hintKey,
                          bool autofocus)
{
    TextFieldOpts o;
    o.hintTxt = tr_(hintKey);
    o.ctrl = ctrl;
    o.textInputType = KeyboardKind::Decimal;
    o.inputFormatters = {std::make_shared<DecimalTextInputFormatter>()};
    o.validatorFun = std::move(check);
    o.autofocus = autofocus;
    // Built without a parent here; the layout the caller adds it to places it under the form,
    // which then owns it.
    auto *qty = new TrevkoTextField(tr_(labelKey), std::move(o));
    qty->setObjectName(QStringLiteral("qtyField"));
    return qty;
}

TrevkoTextField *commentField(TextController *ctrl, Validator check, const char *labelKey, const char *hintKey,
                              int minLine, int maxLine)
{
    TextFieldOpts o;
    o.hintTxt = tr_(hintKey);
    o.ctrl = ctrl;
    o.textInputType = KeyboardKind::Multiline;
    o.minLine = minLine;
    o.maxLine = maxLine;
    o.validatorFun = std::move(check);
    auto *comment = new TrevkoTextField(tr_(labelKey), std::move(o));
    comment->setObjectName(QStringLiteral("commentField"));
    return comment;
}

TrevkoTextField *field(const char *name, const char *labelKey, const char *hintKey, TextController *ctrl, bool readOnly,
                       std::function<void()> onClick)
{
    TextFieldOpts o;
    o.hintTxt = tr_(hintKey);
    o.ctrl = ctrl;
    o.isReadOnly = readOnly;
    o.onClick = std::move(onClick);
    auto *f = new TrevkoTextField(tr_(labelKey), std::move(o));
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

QWidget *customUnitField(TextController *ctrl, std::function<void()> onTap)
{
    auto *unit = new TrevkoDropDown(trevko::tr(QStringLiteral("select_secondary_unit")), ctrl, std::move(onTap));
    unit->setObjectName(QStringLiteral("customUnitField"));
    return unit;
}

// The arguments are taken by value because the coroutine suspends while the picker is open, and
// texts is needed again afterwards for the range check.
QCoro::Task<std::optional<int>> pickIndex(QWidget *context, QStringList texts, int current, QString title)
{
    auto *picker = new CustomListDialog(texts, current, title);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, picker, true);
    if (!r || r->typeId() != QMetaType::Int) co_return std::nullopt;
    const int i = r->toInt();
    // With three texts the answers 0 to 2 pass, while -1 or 3 counts as nothing chosen, so callers
    // may index their list directly.
    if (i < 0 || i >= int(texts.size())) co_return std::nullopt;
    co_return i;
}

void drawUnitRadios(QWidget *holder, const QList<UnitRadio> &radios, UnitLook look,
                    std::function<void(const QString &)> onPick)
{
    // Clearing comes first because Qt does not install a second layout on a widget that already
    // has one.
    inventoryLayout::clear(holder);
    auto *col = new QVBoxLayout(holder);
    col->setContentsMargins(0, 0, 0, 0);
    // In a row this sets only the gap between caption and row; one under the other, it also
    // separates the radios.
    if (look.spacing >= 0) col->setSpacing(look.spacing);
    auto *caption = new QLabel(trevko::tr(QStringLiteral("select_unit")), holder);
    caption->setStyleSheet(QStringLiteral("font-weight: 700;"));
    col->addWidget(caption);
    QWidget *parent = holder;
    QBoxLayout *box = col;
    if (look.inRow) {
        parent = new QWidget(holder);
        auto *row = new QHBoxLayout(parent);
        row->setContentsMargins(0, 0, 0, 0);
        box = row;
    }
    for (const UnitRadio &u : radios) {
        // The id is copied into the tap's closure, since the radios list may be gone by the time a
        // radio is tapped.
        const QString id = u.id;
        auto *r = new TrevkoRadio(u.checked, u.label, look.fontSize, [onPick, id] { onPick(id); }, parent);
        r->setObjectName(QString::fromLatin1(u.name));
        box->addWidget(r);
    }
    if (look.inRow) {
        // The stretch takes the spare width, keeping the radios together at the start of the row.
        box->addStretch(1);
        col->addWidget(parent);
    }
}

} // namespace lineDialog
