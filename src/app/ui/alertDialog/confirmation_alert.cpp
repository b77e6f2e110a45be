/*
 * Builds a question with an optional title and two equally wide buttons whose labels the caller
 * may replace; the answer texts stay "yes" and "no" whatever the labels say.
 */
#include "ui/alertDialog/confirmation_alert.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ConfirmationAlert::ConfirmationAlert(const QString &title, const QString &message,
                                     std::optional<QString> yesText, std::optional<QString> noText,
                                     QWidget *parent)
    : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("ConfirmationAlert"));
    if (!title.isEmpty())
        column()->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("help_outline")));
    // Without a title the message stands alone and is centred; under a title it follows the
    // reading direction. The label is kept because fitToWindow sets its width later.
    m_message = addMessage(message, title.isEmpty() ? Qt::AlignCenter : Qt::AlignLeading);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // Only an absent label falls back to the translated default; an empty string is used as given.
    auto *no = new TrevkoGRAYButton(noText.value_or(trevko::tr(QStringLiteral("txt_no"))),
                                    [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("no"))); });
    no->setObjectName(QStringLiteral("no"));
    auto *yes = new TrevkoButton(yesText.value_or(trevko::tr(QStringLiteral("txt_yes"))),
                                 [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("yes"))); },
                                 TrevkoButton::Opts{.curved = true});
    yes->setObjectName(QStringLiteral("yes"));
    row->addWidget(no, 1);
    row->addWidget(yes, 1);
    column()->addLayout(row);
}

// A width of 1366 gives 546.4, cut to 546.
void ConfirmationAlert::fitToWindow(const QWidget *window)
{
    // At least 40 % of the screen width.
    m_message->setMinimumWidth(int(trevko::screenSize(window).width() / 2.5));
}
