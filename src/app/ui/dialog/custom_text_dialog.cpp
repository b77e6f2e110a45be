/*
 * Asks for a single value in a text field and closes with what stands in it when submit is
 * pressed. The two flags only shape the input; the result is a string in every mode, so the caller
 * converts it and handles an empty one.
 */
#include "ui/dialog/custom_text_dialog.h"

#include "helper/dimen_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CustomTextDialog::CustomTextDialog(const QString &value, const QString &title, bool decimal, bool digitsOnly,
                                   QWidget *parent)
    : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("CustomTextDialog"));
    column()->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("edit"), {.showClose = false}));
    TextFieldOpts opts;
    opts.hintTxt = trevko::tr(QStringLiteral("enter_value"));
    opts.val = value;
    opts.autofocus = true;
    // digitsOnly is tested first, so with both flags set the number keyboard is used and the
    // decimal formatter is not added. With neither, the field keeps its default text input.
    if (digitsOnly) {
        opts.textInputType = KeyboardKind::Number;
    } else if (decimal) {
        opts.textInputType = KeyboardKind::Decimal;
        opts.inputFormatters.push_back(std::make_shared<DecimalTextInputFormatter>());
    }
    m_field = new TrevkoTextField(QString(), opts, this);
    m_field->setObjectName(QStringLiteral("value"));
    column()->addWidget(m_field);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    auto *close = new TrevkoGRAYButton(trevko::tr(QStringLiteral("txt_close")), [this] { trevkoNav::closeDialog(this); });
    close->setObjectName(QStringLiteral("close"));
    // The field is read at the moment of the click, so the result includes the latest edits.
    auto *submit = new TrevkoButton(trevko::tr(QStringLiteral("btn_submit")),
                                    [this] { trevkoNav::closeDialog(this, QVariant(m_field->text())); },
                                    TrevkoButton::Opts{.curved = true});
    submit->setObjectName(QStringLiteral("submit"));
    row->addWidget(close, 1);
    row->addWidget(submit, 1);
    column()->addLayout(row);
}

void CustomTextDialog::fitToWindow(const QWidget *window)
{
    setMinimumWidth(int(DimenHelper::contextBoxWidth(window, QStringLiteral("min"))));
    // The maximum is never set below the minimum: box widths of 400 and 350 would give 400 for
    // both.
    setMaximumWidth(qMax(minimumWidth(), int(DimenHelper::contextBoxWidth(window, QStringLiteral("max")))));
}
