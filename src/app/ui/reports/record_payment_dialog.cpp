/*
 * Builds a small form with one amount field and two buttons, and turns the pressed button into the
 * dialog's result. The constructor wires the buttons to cancel and pay, and both of these end in
 * trevkoNav::closeDialog. The amount is handed over as the raw text of the field, without parsing
 * or a range check here, so the receiver of the result has to do both.
 */
#include "ui/reports/record_payment_dialog.h"

#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_text_field.h"
#include "ui/common/trevko_theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

RecordPaymentDialog::RecordPaymentDialog(QWidget *parent) : AlertFrame(parent)
{
    setObjectName(QStringLiteral("RecordPaymentDialog"));
    setMinimumWidth(340);
    QVBoxLayout *col = column();
    AlertDialogStyle::TitleOpts opts;
    opts.showClose = false;
    col->addWidget(AlertDialogStyle::title(this, QStringLiteral("Record payment"), QStringLiteral("payments"), opts));
    TextFieldOpts f;
    f.textInputType = KeyboardKind::Decimal;
    f.autofocus = true;
    m_field = new TrevkoTextField(QStringLiteral("Amount"), f, this);
    m_field->setObjectName(QStringLiteral("amountField"));
    col->addWidget(m_field);
    auto *row = new QWidget(this);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 8, 0, 0);
    h->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), row);
    cancel->setObjectName(QStringLiteral("cancelPayment"));
    cancel->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::theme().hint));
    connect(cancel, &QPushButton::clicked, this, &RecordPaymentDialog::cancel);
    auto *pay = new QPushButton(QStringLiteral("Pay"), row);
    pay->setObjectName(QStringLiteral("payButton"));
    pay->setStyleSheet(AlertDialogStyle::textButtonStyle(trevko::baseColor()));
    connect(pay, &QPushButton::clicked, this, &RecordPaymentDialog::pay);
    h->addWidget(cancel);
    h->addWidget(pay);
    col->addWidget(row);
}

// Pressing Pay on an empty field still closes with a QVariant, one that holds the field's empty
// text, which is not the same as the std::nullopt passed by cancel.
void RecordPaymentDialog::pay() { trevkoNav::closeDialog(this, QVariant(m_field->text())); }

void RecordPaymentDialog::cancel() { trevkoNav::closeDialog(this, std::nullopt); }
