/*
 * Asks for a kitchen comment during payment and hands it back to the caller without storing it.
 * The payment flow reaches it through the saledialogs opener table, where openExtraComment() turns
 * the dialog's result into an optional text.
 */
#include "ui/settings/extra_comment_dialog.h"

#include "database/key_const.h"
#include "flows/sale_dialogs.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <exception>

namespace {

QCoro::Task<std::optional<QString>> openExtraComment(QWidget *context)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new ExtraCommentDialog, true);
    // Only a closed dialog without a text gives nullopt. Skip carries an empty QString, which
    // passes this test and comes back as "".
    if (!r || r->typeId() != QMetaType::QString) co_return std::nullopt;
    co_return r->toString();
}

// The payment flow asks through its opener table.
const bool g_installed = saledialogs::install([](saledialogs::Openers &o) { o.extraComment = &openExtraComment; });

} // namespace

ExtraCommentDialog::ExtraCommentDialog(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("ExtraCommentDialog"), tr_("kot_extra_comment"), parent)
{
    Q_UNUSED(g_installed);
    TextFieldOpts opts;
    opts.textInputType = KeyboardKind::Name;
    opts.autofocus = true;
    m_field = new TrevkoTextField(tr_("enter_comment"), opts, this);
    m_field->setObjectName(QStringLiteral("comment"));
    body()->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *skipBtn = new TrevkoButtonRed(tr_("btn_skip"), [this] { skip(); });
    skipBtn->setObjectName(QStringLiteral("skip"));
    auto *saveBtn = new TrevkoButton(tr_("txt_save"), [this] { save(); });
    saveBtn->setObjectName(QStringLiteral("save"));
    row->addWidget(skipBtn, 1);
    row->addWidget(saveBtn, 1);
    body()->addLayout(row);
    getPrefilledData();
}

void ExtraCommentDialog::getPrefilledData()
{
    // If reading throws, this stays empty and the field starts with the blank alone.
    QString stored;
    try {
        stored = KeyConst::retriveString(QStringLiteral("print_extra_kot_comment_message"));
    } catch (const std::exception &e) {
        qInfo().noquote() << "ExtraCommentDialog:" << e.what();
    }
    // Typing goes on after a blank.
    m_field->setText(stored + QLatin1Char(' '));
}

void ExtraCommentDialog::skip() { trevkoNav::closeDialog(this, QVariant(QString())); }

void ExtraCommentDialog::save()
{
    const QString text = m_field->text();
    // Tests the untrimmed text, so the prefilled blank counts as content: an untouched field
    // without a standing comment passes and closes with "".
    if (text.isEmpty()) {
        toast(tr_("empty_value"));
        return;
    }
    trevkoNav::closeDialog(this, QVariant(text.trimmed()));
}
