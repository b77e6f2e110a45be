/*
 * Shows a payment QR code with the brand, the amount and the UPI id, and reports whether Continue
 * was pressed. The constructor draws the dialog with the code still missing, then starts load
 * after a short delay. load fills the members and calls redraw, which is the one place that copies
 * them into the labels.
 */
#include "ui/placeorder/upi_qr_dialog.h"

#include "helper/clock.h"
#include "database/key_const.h"
#include "rules/print_format.h"
#include "provider/place_order_provider.h"
#include "ui/common/dialog_helper.h"
#include "ui/common/trevko_theme.h"

#include <QDebug>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

UPIQRDialog::UPIQRDialog(QString amount, QWidget *parent) : AlertFrame(parent), m_amount(std::move(amount))
{
    setObjectName(QStringLiteral("UPIQRDialog"));
    setMinimumWidth(360);
    column()->addWidget(AlertDialogStyle::title(this, trevko::tr(QStringLiteral("scan_to_pay")), QStringLiteral("qr_code")));
    m_brandLabel = new QLabel(this);
    m_brandLabel->setObjectName(QStringLiteral("brand"));
    m_amountLabel = new QLabel(this);
    m_amountLabel->setObjectName(QStringLiteral("amount"));
    m_idLabel = new QLabel(this);
    m_idLabel->setObjectName(QStringLiteral("upiId"));
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("qr"));
    m_image->setFixedSize(300, 300);
    m_image->setScaledContents(true);
    // The code's picture has no ground of its own; a scanner needs a light one, in either theme.
    m_image->setStyleSheet(QStringLiteral("background: white;"));
    for (QLabel *l : {m_brandLabel, m_amountLabel, m_idLabel}) {
        l->setAlignment(Qt::AlignCenter);
        column()->addWidget(l);
    }
    column()->addWidget(m_image, 0, Qt::AlignHCenter);
    auto *btn = new QPushButton(trevko::tr(QStringLiteral("btn_continue")), this);
    btn->setObjectName(QStringLiteral("continue"));
    connect(btn, &QPushButton::clicked, this, [this] { trevkoNav::closeDialog(this, QVariant(QStringLiteral("continue"))); });
    column()->addWidget(btn);
    redraw();
    QPointer<UPIQRDialog> self(this);
    // The pointer is passed as a parameter and not captured: a coroutine keeps its parameters in
    // its own frame, while the captures would die with this temporary lambda at the first wait.
    [](QPointer<UPIQRDialog> d) -> QCoro::Task<void> {
        co_await Clock::current().delay(std::chrono::milliseconds(10));
        if (d) co_await d->load();
    }(self);
}

QCoro::Task<void> UPIQRDialog::load()
{
    QPointer<UPIQRDialog> self(this);
    m_brand = KeyConst::retriveString(QStringLiteral("brandname"));
    m_upiId = KeyConst::retriveString(QStringLiteral("upi_id"));
    PrintFormat pf(this);
    const QString qr = co_await pf.qrTxt(QString(), m_amount);
    // The dialog may have been destroyed during the wait, so no member may be touched before this
    // test.
    if (!self) co_return;
    m_qr = qr;
    redraw();
}

void UPIQRDialog::redraw()
{
    const PlaceOrderProvider *p = PlaceOrderProvider::current();
    PrintFormat pf(this);
    m_brandLabel->setText(m_brand);
    m_amountLabel->setText(trevko::tr(QStringLiteral("txt_amount")) + QStringLiteral(":") + (p ? p->currency : QString())
                           + pf.setFormat(m_amount));
    m_idLabel->setText(m_upiId);
    // Until the text is there the picture stays hidden and the drawing below is skipped.
    m_image->setVisible(!m_qr.isEmpty());
    if (m_qr.isEmpty()) return;
    // The folder is deleted at the end of this function; the pixmap has read the file by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upi.png"));
    try {
        PrintFormat::writeQrPng(m_qr, path, false);
        m_image->setPixmap(QPixmap(path));
    } catch (const std::exception &e) {
        // A code that cannot be written is logged, and the dialog stays open.
        qWarning().noquote() << "UPI QR:" << e.what();
    }
}

QCoro::Task<std::optional<QString>> UPIQRDialog::open(QWidget *context, QString amount)
{
    const DialogResult r = co_await trevkoAlert::openAlertDialog(context, new UPIQRDialog(amount), false);
    // Closing without a result gives none, which the caller can tell from "continue".
    if (!r) co_return std::nullopt;
    co_return r->toString();
}
