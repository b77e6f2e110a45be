/*
 * Asks for an address in one required field, whose validator is set at construction and run by
 * submit() before the dialog closes with the text.
 */
#include "ui/settings/ip_address_dialog.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/field_rules.h"

#include <QVBoxLayout>

IPAddressDialog::IPAddressDialog(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("IPAddressDialog"), tr_("txt_ip_address"), parent)
{
    TextFieldOpts opts;
    opts.hintTxt = tr_("txt_ip_address");
    opts.textInputType = KeyboardKind::Decimal;
    opts.validatorFun = trevko::requiredText(QStringLiteral("empty_ip_address"));
    opts.autofocus = true;
    m_field = new TrevkoTextField(tr_("txt_ip_address"), opts, this);
    m_field->setObjectName(QStringLiteral("address"));
    body()->addWidget(m_field);
    auto *submitBtn = new TrevkoButton(tr_("btn_submit"), [this] { submit(); }, TrevkoButton::Opts{.curved = true});
    submitBtn->setObjectName(QStringLiteral("submit"));
    body()->addWidget(submitBtn);
}

void IPAddressDialog::submit()
{
    // On failure the dialog stays open with the text kept, so the user can correct it. Only
    // emptiness is covered by the rule set above, not the form of the address.
    if (!trevkoForm::validate(this)) return;
    trevkoNav::closeDialog(this, QVariant(m_field->text()));
}
