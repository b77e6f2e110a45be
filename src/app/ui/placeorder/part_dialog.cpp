/*
 * Asks for one amount and hands back the raw text that was typed. open() creates the dialog and
 * waits; submit(), reached by the button or Enter, refuses an empty field and otherwise closes
 * with the text, which open() turns into an optional string. The amount is not parsed or compared
 * with the bill here, so the caller has to judge it.
 */
#include "ui/placeorder/part_dialog.h"

#include "rules/print_format.h"
#include "provider/place_order_provider.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"
#include "ui/placeorder/payment_dialog_widgets.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

PartialDialog::PartialDialog(QString payAmt, std::optional<QString> amount, QWidget *parent) : AlertFrame(parent)
{
    setObjectName(QStringLiteral("PartialDialog"));
    setMinimumWidth(340);
    column()->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("partial_payment")),
                                                QStringLiteral("payments")));
    auto *total = new QLabel(trevko::tr(QStringLiteral("txt_total")), this);
    total->setAlignment(Qt::AlignCenter);
    column()->addWidget(total);
    // Without a current provider the amount is shown with no currency in front of it.
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    PrintFormat pf(this);
    auto *amt = new QLabel((p ? p->currency : QString()) + pf.setFormat(payAmt), this);
    amt->setObjectName(QStringLiteral("payAmt"));
    amt->setAlignment(Qt::AlignCenter);
    amt->setFont(trevko::font(22, QFont::Bold));
    column()->addWidget(amt);
    m_field = paymentui::decimalEdit(this, trevko::tr(QStringLiteral("enter_amount")));
    m_field->setObjectName(QStringLiteral("amount"));
    // The starting value is ordinary text in the field: submitted unchanged, it is returned just
    // like a typed amount.
    if (amount) m_field->setText(*amount);
    column()->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setStyleSheet(QStringLiteral("color:#d32f2f;"));
    m_error->hide();
    column()->addWidget(m_error);
    auto *btn = new QPushButton(trevko::tr(QStringLiteral("btn_submit")), this);
    btn->setObjectName(QStringLiteral("submit"));
    connect(btn, &QPushButton::clicked, this, &PartialDialog::submit);
    connect(m_field, &QLineEdit::returnPressed, this, &PartialDialog::submit);
    // Any edit takes the message away, so it does not stay beside a text it no longer describes.
    connect(m_field, &QLineEdit::textChanged, m_error, &QLabel::hide);
    column()->addWidget(btn);
}

void PartialDialog::submit()
{
    // Only emptiness is tested: "0" closes the dialog with "0".
    if (m_field->text().isEmpty()) {
        m_error->setText(trevko::tr(QStringLiteral("empty_amount")));
        m_error->show();
        return;
    }
    m_field->clearFocus();
    trevkoNav::closeDialog(this, QVariant(m_field->text()));
}

QCoro::Task<std::optional<QString>> PartialDialog::open(QWidget *context, QString payAmt, std::optional<QString> amount)
{
    auto *d = new PartialDialog(payAmt, amount);
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, d, false);
    // Closed without a value, the dialog gives nullopt; submit() never sends an empty text, so the
    // two cannot be confused.
    if (!r || !r->canConvert<QString>()) co_return std::nullopt;
    co_return r->toString();
}
