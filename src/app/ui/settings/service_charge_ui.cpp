/*
 * Edits the label of the service charge, stores it and hands it back to whoever opened the dialog.
 * Both buttons end in closeDialog, but only submit() passes a result, so the caller can tell a new
 * label from a cancelled edit.
 */
#include "ui/settings/service_charge_ui.h"

#include "database/key_const.h"
#include "helper/dimen_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/field_rules.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ServiceChargeUI::ServiceChargeUI(const QString &current, QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("ServiceChargeUI"), tr_("custom_service_charge_label"), parent)
{
    TextFieldOpts opts;
    opts.val = current;
    // The rule is given the text key itself, unlike the labels here, which pass through tr_ first.
    opts.validatorFun = trevko::requiredText(QStringLiteral("empty_value"));
    m_field = new TrevkoTextField(tr_("enter_custom_label"), opts, this);
    m_field->setObjectName(QStringLiteral("label"));
    body()->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *cancelBtn = new TrevkoButtonRed(tr_("cancel"), [this] { trevkoNav::closeDialog(this); });
    cancelBtn->setObjectName(QStringLiteral("cancel"));
    auto *submitBtn = new TrevkoButton(tr_("btn_submit"), [this] { submit(); });
    submitBtn->setObjectName(QStringLiteral("submit"));
    row->addWidget(cancelBtn, 1);
    row->addWidget(submitBtn, 1);
    body()->addLayout(row);
}

void ServiceChargeUI::submit()
{
    // A failed check returns before anything is stored and leaves the dialog open for correction.
    if (!trevkoForm::validate(this)) return;
    trevkoForm::save(this);
    // No child may hold the focus, hence the null test.
    if (QWidget *f = focusWidget()) f->clearFocus();
    const QString label = m_field->text();
    KeyConst::saveString(QStringLiteral("custom_service_charge"), label);
    trevkoNav::closeDialog(this, QVariant(label));
}

// Replaces the base sizing altogether: a minimum width is set and no maximum, so a long label can
// widen the dialog.
void ServiceChargeUI::fitToWindow(const QWidget *window)
{
    setMinimumWidth(int(DimenHelper::minDialogWidth(window)));
}
