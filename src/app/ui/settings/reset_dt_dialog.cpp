/*
 * Takes a typed number, stores the display token derived from it together with the time of saving,
 * and closes. The save button runs save(), which writes nothing and leaves the dialog open while
 * the field is empty.
 */
#include "ui/settings/reset_dt_dialog.h"

#include "database/key_const.h"
#include "helper/clock.h"
#include "rules/settings_page.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

ResetDTDialog::ResetDTDialog(QWidget *parent)
    : SettingsDialogFrame(QStringLiteral("ResetDTDialog"), tr_("reset_display_token"), parent)
{
    TextFieldOpts opts;
    opts.textInputType = KeyboardKind::Number;
    // With digits as the only input, save() has to test for an empty field and for nothing else.
    opts.inputFormatters.push_back(std::make_shared<DigitsOnlyFormatter>());
    opts.autofocus = true;
    m_field = new TrevkoTextField(tr_("enter_value"), opts, this);
    m_field->setObjectName(QStringLiteral("token"));
    body()->addWidget(m_field);
    addCloseSaveRow([this] { save(); });
}

void ResetDTDialog::save()
{
    const QString typed = m_field->text();
    if (typed.isEmpty()) {
        toast(tr_("empty_value"));
        return;
    }
    KeyConst::saveString(QStringLiteral("display_token"), settingspage::displayTokenFor(typed));
    // Both values are written in the same call, so the date belongs to the token stored just
    // before it.
    KeyConst::saveString(QStringLiteral("dt_date"),
                         Clock::current().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    trevkoNav::closeDialog(this);
}
