/*
 * Builds a titled warning in dark red with a plain "no" and a filled "yes" at the trailing edge;
 * both buttons close the dialog with a text, not a boolean, so callers compare strings.
 */
#include "ui/alertDialog/delete_alert.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DeleteAlert::DeleteAlert(const QString &title, const QString &message, QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("DeleteAlert"));
    column()->addWidget(AlertDialogStyle::title(this, title, QStringLiteral("delete_outline"),
                                                {.color = trevko::darkRed()}));
    addMessage(message, Qt::AlignLeading)->setMinimumWidth(320);
    auto *row = new QHBoxLayout;
    // The stretch takes up the spare width, which keeps both buttons at their natural size at the
    // end of the row.
    row->addStretch(1);
    auto *no = new QPushButton(trevko::tr(QStringLiteral("txt_no")), this);
    no->setObjectName(QStringLiteral("no"));
    // Qt lets Enter press an auto-default button in a dialog; with this off on both buttons, Enter
    // does not pick an answer that way, which matters when "yes" removes something.
    no->setAutoDefault(false);
    no->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::darkRed()));
    auto *yes = new QPushButton(trevko::tr(QStringLiteral("txt_yes")), this);
    yes->setObjectName(QStringLiteral("yes"));
    yes->setAutoDefault(false);
    yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px;"
                                      " font-weight: 700; font-size: 15px; padding: 8px 18px; }")
                           .arg(trevko::css(trevko::darkRed())));
    row->addWidget(no);
    row->addWidget(yes);
    column()->addLayout(row);
    connect(no, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("no"))); });
    connect(yes, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("yes"))); });
}
