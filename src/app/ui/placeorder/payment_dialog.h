#pragma once
// The checkout dialog: title bar, totals card, the body's sections (order
// photo, order type, tax switches, charges, payment modes, service charge,
// offers, discount, delivery choices, cash amounts) and the footer. A thin
// view over PaymentModel; the footer runs PaymentController's chain. Opened
// by the billing screen with the argument map; closes with "added" once the
// sale is stored, or with nothing.

#include "ui/placeorder/payment_controller.h"
#include "ui/placeorder/payment_model.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class PaymentDialog : public QWidget {
    Q_OBJECT
public:
    explicit PaymentDialog(std::shared_ptr<PaymentArgs> args, QWidget *parent = nullptr);
    ~PaymentDialog() override;

    // Opens it over the window of ctx; "added" or nothing.
    static QCoro::Task<std::optional<QString>> open(QWidget *ctx, std::shared_ptr<PaymentArgs> args);

    PaymentModel &model() { return *m_model; }
    PaymentController &controller() { return *m_controller; }
    bool ready() const { return m_ready; }
    // Runs the set-up now (it also runs by itself 10 ms after opening).
    QCoro::Task<void> start();

    void redraw();
    // The keypads (discount percentage/amount, custom cash amount).
    QCoro::Task<void> showDiscountNumpad(bool percentage);
    QCoro::Task<void> showCustomAmountKeypad();
    QCoro::Task<void> selectDate();
    QCoro::Task<void> selectImg();
    void playPayableAmountSound();
    // The amount in words as the invoice writes it (Indian numbering, paise).
    static QString amountInWords(double amount);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void build();
    QWidget *section(const QString &name);
    void clearBox(QWidget *box);
    void fillTotals();
    void fillOrderTypes();
    void fillTaxes();
    void fillPayModes();
    void fillService();
    void fillOffers();
    void fillDiscount();
    void fillDelivery();
    void fillCash();
    void fillFooter();
    void syncEdit(QLineEdit *edit, PaymentModel::Field f);
    QLineEdit *modelEdit(QWidget *parent, const QString &name, PaymentModel::Field f, const QString &hint);
    QCoro::Task<void> tapOffer(size_t index);
    QCoro::Task<void> pickFreeItem(size_t index);
    QCoro::Task<void> chooseState();
    QString money(double v) const;
    QString t(const QString &key) const;

    std::unique_ptr<PaymentModel> m_model;
    std::unique_ptr<PaymentController> m_controller;
    bool m_ready = false;
    bool m_started = false;
    bool m_scheduled = false;
    bool m_inRedraw = false;

    QLabel *m_title = nullptr;
    QPushButton *m_speaker = nullptr;
    QWidget *m_frame = nullptr;
    QWidget *m_quick = nullptr;
    QWidget *m_totals = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_body = nullptr;
    QWidget *m_footer = nullptr;
    QWidget *m_photo = nullptr, *m_orderTypes = nullptr, *m_taxes = nullptr, *m_charges = nullptr,
            *m_payModes = nullptr, *m_service = nullptr, *m_offers = nullptr, *m_discount = nullptr,
            *m_delivery = nullptr, *m_cash = nullptr;
    QLineEdit *m_packaging = nullptr, *m_deliveryCharge = nullptr, *m_scPer = nullptr, *m_scAmt = nullptr;
    QWidget *m_packagingBox = nullptr, *m_deliveryChargeBox = nullptr;
};
