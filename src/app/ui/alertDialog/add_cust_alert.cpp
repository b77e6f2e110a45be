/*
 * Builds a centred message above two buttons of equal width, each closing the dialog with its own
 * boolean.
 */
#include "ui/alertDialog/add_cust_alert.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_button.h"
#include "ui/common/trevko_theme.h"
#include "ui/common/dialog_surface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AddCustAlert::AddCustAlert(QWidget *parent) : AlertFrame(parent)
{
    trevko::dialogSurface(this, QStringLiteral("AddCustAlert"));
    addMessage(trevko::tr(QStringLiteral("empty_cust_list")), Qt::AlignCenter)->setMinimumWidth(320);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    // "No" closes with a valid QVariant holding false, so a caller can tell it from a dismissal,
    // which gives no result; toBool() alone would read both as false.
    auto *no = new TrevkoGRAYButton(trevko::tr(QStringLiteral("txt_no")),
                                    [this] { trevkoNav::closeDialog(this, QVariant(false)); });
    no->setObjectName(QStringLiteral("no"));
    auto *yes = new TrevkoButton(trevko::tr(QStringLiteral("txt_yes")),
                                 [this] { trevkoNav::closeDialog(this, QVariant(true)); },
                                 TrevkoButton::Opts{.curved = true});
    yes->setObjectName(QStringLiteral("yes"));
    row->addWidget(no, 1);
    row->addWidget(yes, 1);
    column()->addLayout(row);
}
