/*
 * Edits the stored kitchen comment in place: the field is prefilled from the setting, and save()
 * writes it back under the same key before closing.
 */
#include "ui/settings/kot_comment_dialog.h"

#include "database/key_const.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>

KotCommentDialog::KotCommentDialog(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("KotCommentDialog"), tr_("kot_extra_comment"), parent)
{
    TextFieldOpts opts;
    opts.textInputType = KeyboardKind::Name;
    m_field = new TrevkoTextField(tr_("enter_comment"), opts, this);
    m_field->setObjectName(QStringLiteral("comment"));
    body()->addWidget(m_field);
    addCloseSaveRow([this] { save(); });
    getPrefilledData();
}

void KotCommentDialog::getPrefilledData()
{
    // A failed read is only logged and leaves the field empty, so the dialog can still be used to
    // enter a comment.
    try {
        m_field->setText(KeyConst::retriveString(QStringLiteral("print_extra_kot_comment_message")));
    } catch (const std::exception &e) {
        qInfo().noquote() << "KotCommentDialog:" << e.what();
    }
}

void KotCommentDialog::save()
{
    const QString text = m_field->text();
    // Refusing an empty field leaves the stored comment as it was and the dialog open.
    if (text.isEmpty()) {
        toast(tr_("empty_value"));
        return;
    }
    KeyConst::saveString(QStringLiteral("print_extra_kot_comment_message"), text.trimmed());
    trevkoNav::closeDialog(this);
}
