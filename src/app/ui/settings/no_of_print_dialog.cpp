#include "ui/settings/no_of_print_dialog.h"

#include "helper/dimen_helper.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QRegularExpression>
#include <QVBoxLayout>

NoOfPrintDialog::NoOfPrintDialog(const QString &current, QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("NoOfPrintDialog"));
    const QString title = trevko::tr(QStringLiteral("print_no_of_time"));
    column()->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("print")));
    TextFieldOpts opts;
    opts.val = current;
    opts.hintTxt = current;
    opts.textInputType = KeyboardKind::Number;
    opts.inputFormatters.push_back(std::make_shared<DigitsOnlyFormatter>());
    opts.validatorFun = &NoOfPrintDialog::check;
    opts.autofocus = true;
    m_field = new TrevkoTextField(title, opts, this);
    m_field->setObjectName(QStringLiteral("count"));
    column()->addWidget(m_field);
    auto *submitBtn = new TrevkoButton(trevko::tr(QStringLiteral("btn_submit")), [this] { submit(); },
                                       TrevkoButton::Opts{.curved = true});
    submitBtn->setObjectName(QStringLiteral("submit"));
    column()->addWidget(submitBtn);
}

std::optional<QString> NoOfPrintDialog::check(const QString &text)
{
    // Any length of digits with one that is not 0.
    static const QRegularExpression count(QStringLiteral("^[0-9]*[1-9][0-9]*$"));
    if (!count.match(text.trimmed()).hasMatch()) return trevko::tr(QStringLiteral("empty_price"));
    return std::nullopt;
}

void NoOfPrintDialog::submit()
{
    if (!trevkoForm::validate(this)) return;
    trevkoNav::closeDialog(this, QVariant(m_field->text()));
}

void NoOfPrintDialog::fitToWindow(const QWidget *window)
{
    setFixedWidth(std::max(320, int(DimenHelper::minDialogWidth(window))));
}
