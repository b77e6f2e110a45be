/*
 * Takes a copy count through one text field and hands it back as the dialog's result. Typing goes
 * through a digits-only formatter, and both the field's validator and submit() rely on countOf()
 * to decide what counts as a valid number. The dialog itself stores nothing.
 */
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
    // The present count is also the hint, which is separate from the text in the field.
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

namespace {

// Every print sends this many copies: a long run of digits would flood the
// printer, or fail every print once it no longer reads as a number.
std::optional<int> countOf(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,3}$"));
    const QString t = text.trimmed();
    // The length limit comes before the conversion, so toInt() sees three digits at most. "007"
    // passes and gives 7, "000" passes here but falls below kMin, and "1000" stops here.
    if (!digits.match(t).hasMatch()) return std::nullopt;
    const int n = t.toInt();
    if (n < NoOfPrintDialog::kMin || n > NoOfPrintDialog::kMax) return std::nullopt;
    return n;
}

} // namespace

std::optional<QString> NoOfPrintDialog::check(const QString &text)
{
    if (!countOf(text))
        return QStringLiteral("Enter a number from %1 to %2").arg(kMin).arg(kMax);
    return std::nullopt;
}

void NoOfPrintDialog::submit()
{
    if (!trevkoForm::validate(this)) return;
    // The text is parsed again to get the number itself; writing it back from the int drops
    // leading zeros, so "007" closes with "7".
    const std::optional<int> n = countOf(m_field->text());
    if (!n) return;
    trevkoNav::closeDialog(this, QVariant(QString::number(*n)));
}

void NoOfPrintDialog::fitToWindow(const QWidget *window)
{
    // The cast cuts the helper's width to whole pixels and gives std::max two ints; 320 is the
    // floor.
    setFixedWidth(std::max(320, int(DimenHelper::minDialogWidth(window))));
}
