/*
 * Builds the message, the optional note field and the two buttons inside an InventoryDialogFrame.
 * A button goes through answer(), which saves the form into m_note and closes the dialog with a
 * map; open() waits for that result and read() turns it back into an Answer.
 */
#include "ui/inventory/add_inv_confirmation_dialog.h"

#include "ui/common/trevko_button.h"
#include "ui/common/trevko_form.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/inventory/inventory_dialog_theme.h"

#include <QLabel>
#include <QVBoxLayout>

AddInvDialog::AddInvDialog(const QString &message, const QString &noLabel, bool showNote, QWidget *parent)
    : QWidget(parent), m_showNote(showNote), m_noteCtrl(new TextController({}, this))
{
    setObjectName(QStringLiteral("AddInvDialog"));
    auto *content = new QWidget;
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    // No spacing here: the action bar brings its own 10 above the buttons, and the note adds its
    // 12 only when it is shown.
    col->setSpacing(0);
    auto *text = new QLabel(message);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: 700; color: %1;")
                            .arg(trevko::css(trevko::theme().onSurface)));
    col->addWidget(new InventoryInfoBox(text));
    if (m_showNote) {
        col->addSpacing(12);
        TextFieldOpts o;
        o.hintTxt = trevko::tr(QStringLiteral("add_a_note"));
        o.ctrl = m_noteCtrl;
        o.textInputType = KeyboardKind::Multiline;
        o.minLine = 1;
        o.maxLine = 4;
        // The one place that writes m_note. Without the field it stays "", and that is what note()
        // and the answer then give.
        o.savelVal = [this](const QString &t) { m_note = t; };
        auto *note = new TrevkoTextField(trevko::tr(QStringLiteral("txt_note")), std::move(o));
        note->setObjectName(QStringLiteral("noteField"));
        col->addWidget(note);
    }
    auto *no = new TrevkoButtonRed(noLabel, [this] { answer(QStringLiteral("no")); });
    no->setObjectName(QStringLiteral("noBtn"));
    auto *yes = new TrevkoButton(trevko::tr(QStringLiteral("txt_yes")), [this] { answer(QStringLiteral("yes")); });
    yes->setObjectName(QStringLiteral("yesBtn"));
    // The buttons are part of the content, not of p.actions, so on a low screen they scroll
    // together with the message and the note.
    col->addWidget(new InventoryDialogActionBar({no, yes}));
    InventoryDialogFrame::Params p;
    p.title = trevko::tr(QStringLiteral("btn_submit"));
    p.icon = inventoryTheme::inventoryIcon();
    p.child = content;
    p.width = 460;
    InventoryDialogFrame::fill(this, std::move(p));
}

void AddInvDialog::answer(const QString &btn)
{
    // The save must come before the map is built, as it is what brings the typed text into m_note.
    if (m_showNote) trevkoForm::save(this);
    QVariantMap m;
    m.insert(QStringLiteral("btn"), btn);
    m.insert(QStringLiteral("note"), m_note);
    trevkoNav::closeDialog(this, QVariant(m));
}

AddInvDialog::Answer AddInvDialog::read(const DialogResult &r)
{
    Answer a;
    // A dialog closed without an answer gives no value, and a value of another type is treated the
    // same: both strings stay empty. A caller therefore has to test for "yes", not for "anything
    // but no".
    if (!r || r->typeId() != QMetaType::QVariantMap) return a;
    const QVariantMap m = r->toMap();
    a.btn = m.value(QStringLiteral("btn")).toString();
    a.note = m.value(QStringLiteral("note")).toString();
    return a;
}

QCoro::Task<AddInvDialog::Answer> AddInvDialog::open(QWidget *context, QString message, QString noLabel, bool showNote)
{
    auto *dialog = new AddInvDialog(message, noLabel, showNote);
    // The strings are taken by value, so the coroutine owns them across the wait. Afterwards only
    // the result is used, not the dialog pointer.
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, dialog, true);
    co_return read(r);
}
