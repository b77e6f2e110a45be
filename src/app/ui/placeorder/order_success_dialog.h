#pragma once
// The full-screen card that ends a completed sale: check mark and amount,
// change to give back, stock deduction, the customer display's "order
// complete", an automatic reprint, and the receipt actions (print, messaging
// link, e-mail, SMS, server invoice, PDF invoice, share link, cash drawer).
// Closes by the new-order button or Enter, with no value.

#include "flows/sale_dialogs.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class OtherPrintReceipt;
class QLabel;
class QPushButton;
class QVariantAnimation;
class QVBoxLayout;

class OrderSuccessDialog : public QWidget {
    Q_OBJECT
public:
    explicit OrderSuccessDialog(saledialogs::OrderSuccessArgs args, QWidget *parent = nullptr);
    ~OrderSuccessDialog() override;

    // Opens it over the window of ctx and completes when it has closed.
    static QCoro::Task<void> open(QWidget *ctx, saledialogs::OrderSuccessArgs args);

    // The prints of this sale so far: the dialog's own and the sale's receipt.
    int printedCount() const { return m_printedCount + (m_args.receiptPrinted && *m_args.receiptPrinted ? 1 : 0); }
    bool settingsLoaded() const { return m_loaded; }
    const std::shared_ptr<SendOrderPojo> &record() const { return m_args.orderRecord; }
    // Background work of the opening (settings, reprint, display message).
    bool openingDone() const { return m_openingDone; }

    QCoro::Task<void> printAction();
    QCoro::Task<void> invoiceAction();
    QCoro::Task<void> pdfAction();
    QCoro::Task<void> emailAction();
    QCoro::Task<void> smsAction();
    QCoro::Task<void> whatsappAction();
    QCoro::Task<void> shareAction();
    QCoro::Task<void> drawerAction();
    void closeDialog();

    // The sparkle ring's geometry for progress t (0..1): distance, radius, opacity.
    struct Dot {
        double distance, radius, opacity;
    };
    static Dot sparkle(double t);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    QCoro::Task<void> loadSettings();
    QCoro::Task<bool> printReceipt(bool duplicate);
    void redraw();
    QString t(const QString &key) const;

    saledialogs::OrderSuccessArgs m_args;
    int m_printedCount = 0;
    bool m_loaded = false;
    bool m_openingDone = false;
    bool m_allowDrawer = true, m_voice = false, m_reprintRestrict = false, m_reprint = false, m_sms = false;
    OptText m_sendSmsAtOpen;
    std::unique_ptr<OtherPrintReceipt> m_printer;
    QVariantAnimation *m_anim = nullptr;
    double m_progress = 0;
    QWidget *m_header = nullptr;
    QVBoxLayout *m_actions = nullptr;
    QWidget *m_actionBox = nullptr;
};
