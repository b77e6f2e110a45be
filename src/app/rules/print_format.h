#pragma once
// Amount and weight formatting, the tax split of a price, fixed-width
// receipt text, the payment QR images and the card-terminal block.
//
// Receipt widths count UTF-16 code units (QString::size()), not how wide a
// character prints. Multi-line results join lines with "\n" and never end
// with one.

#include "model/record_rules.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QLabel;
class QObject;
class QWidget;

// Paper size for the ESC/POS command builder.
enum class EscPaper { mm58, mm80 };

class PrintFormat {
public:
    // context: the screen, dialog or print job that owns this object. While
    // it exists amounts take the outlet's form (outletAmountDecimals, from
    // any screen); while it is gone, 2 decimals and the whole-number switch off.
    explicit PrintFormat(QObject *context);

    // --- widths and font constants -------------------------------------------
    static constexpr int charsDefault = 37;
    static constexpr int chars58 = 30;
    int lineChars = 37; // the current line width; setPaperSize changes it
    static constexpr int chars79 = 41;
    static constexpr int chars80 = 48;
    static constexpr int chars72 = 42;
    static constexpr int fontSizeA = 22;
    static constexpr int fontSizeB = 35;
    static constexpr int weightA = 600; // semi-bold
    static constexpr int weightB = 900; // black

    // --- print-kind names (the printing subsystem selects jobs by these) -----
    static inline const QString pPlaceorder = QStringLiteral("p_placeorder");
    static inline const QString pDeliverydetail = QStringLiteral("p_deliverydetail");
    static inline const QString pLocaldetail = QStringLiteral("p_localdetail");
    static inline const QString pOrderdetail = QStringLiteral("p_orderdetail");
    static inline const QString pDevicesummary = QStringLiteral("p_devicesummary");
    static inline const QString pBalancesummary = QStringLiteral("p_balancesummary");
    static inline const QString pWallet = QStringLiteral("p_wallet");
    static inline const QString pStock = QStringLiteral("p_stock");
    static inline const QString tStock = QStringLiteral("t_stock");
    static inline const QString pCatitem = QStringLiteral("p_catitem");
    static inline const QString pSales = QStringLiteral("p_sales");
    static inline const QString pSalesSummary = QStringLiteral("p_sales_summary");
    static inline const QString pSalesSummaryCashier = QStringLiteral("p_sales_summary_cashier");
    static inline const QString pCancelItemSummary = QStringLiteral("p_cancel_item_summary");
    static inline const QString pExecutiveSummary = QStringLiteral("p_executive_summary");
    static inline const QString pItemSummary = QStringLiteral("p_item_summary");
    static inline const QString pQrReceipt = QStringLiteral("p_qr_receipt");
    static inline const QString pBarcode = QStringLiteral("p_barcode");

    // --- amounts, weights, tax split -----------------------------------------
    // An amount in the outlet's display form. Rounding follows the exact
    // binary value of the number (2.675 gives 2.67; an exact half such as
    // 0.125 goes away from zero). A text that is no number is returned as is.
    QString setFormat(const QString &text) const;
    // A worked amount the bill takes (a line's discount), in that form but
    // rounded as the bill calculator rounds (a worked tie such as 2 x 12.06875
    // goes up), so that a discount of a line's whole value is the whole line.
    QString billAmount(double amount) const;
    // The same with the outlet's decimals and whole-number switch given (a
    // window with no billing settings of its own, the customer display).
    static QString amountText(const QString &text, int decimals, bool wholeNumbers);
    // A weight: 3 decimals when it has a fraction, none when whole.
    QString setWeightFormat(const QString &text) const;
    // The tax split of one price: "cal_price", "cal_price_without_tax",
    // "cal_tax". taxType "1": price includes tax; "0": tax on top; "": no tax.
    static QMap<QString, double> priceCal(const QString &taxType, double rate, double price);

    // Fixed-point text of x with d decimals, from its exact binary value,
    // halves away from zero.
    static QString fixed(double x, int d);

    // --- receipt text ----------------------------------------------------------
    void setPaperSize(const QString &paper);
    static int dotsFor(const QString &paper);
    static EscPaper escPaper(const QString &paper);
    QString divider() const;
    static QString setLength(const QString &text, int n, const QString &align);
    QString padLine1(const QString &name, const QString &qty, const QString &rate, const QString &amount) const;
    QString padLine2(const QString &left, const QString &right) const;
    QString padLine3(const QString &label, const QString &value) const;
    QString padLine4(const QString &text) const;
    static QStringList splitTxt(const QString &text, int n);
    QStringList splitTxt1(const QString &text) const { return splitTxt(text, lineChars); }

    // Elements of a receipt printed as an image; the caller owns them.
    QLabel *row(QWidget *parent = nullptr) const;
    QLabel *rowDivider(QWidget *parent = nullptr) const;
    QWidget *rowSpace(QWidget *parent = nullptr) const;

    QCoro::Task<QString> defFooterTxt() const;

    // --- payment texts ---------------------------------------------------------
    // The UPI payment link; every query value is percent-encoded.
    QCoro::Task<QString> qrTxt(const QString &note, const QString &amount) const;
    // Each writes a 250x250 PNG into the application-support folder and
    // completes with its path ("upiqr.png", "qrImg.png", "ksaImg.png").
    QCoro::Task<QString> generateUPIQR(const QString &note, const QString &amount) const;
    QCoro::Task<QString> generateTextQRCode(const QString &text) const;
    QCoro::Task<QString> generateQRCode(const QString &time, const QString &vatAmount,
                                        const QString &invoiceAmount) const;
    // The card-terminal block printed after a TSYS card payment.
    QCoro::Task<QString> printTSYS(const Json &reply) const;

    // Draws text as a QR code (level L, smallest version) into a 250x250
    // PNG at path; throws std::runtime_error when it cannot be encoded or
    // written. gapped leaves a thin gap between data modules.
    static void writeQrPng(const QString &text, const QString &path, bool gapped);

private:
    int decimals() const;
    bool wholeNumberSwitch() const;

    QPointer<QObject> context_;
};
