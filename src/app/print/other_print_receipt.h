#pragma once
// One print request to the cash printer: a sale receipt, a report slip or a
// drawer kick. The request reads every setting once, when it is made, into a
// snapshot; each call of createOtherReceiptData is one job with its own
// output (socket or byte list), builder and flags, so two jobs on one request
// never share a sink.

#include "database/db_save_pref.h"
#include "model/record_rules.h"
#include "platform/printer_transport.h"
#include "print/escpos_builder.h"
#include "print/printer_info.h"
#include "print/receipt_layout.h"
#include "print/slip_data.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

struct SendOrderPojo;
class OtherPrintReceipt;
class PrintFormat;

// The fixed-width lines of a PrintFormat set up for the job's paper.
class FormatPadder final : public LinePadder {
public:
    explicit FormatPadder(PrintFormat &format) : m_f(format) {}
    QString padLine1(const QString &name, const QString &qty, const QString &rate, const QString &amount) override;
    QString padLine2(const QString &left, const QString &right) override;
    QString padLine3(const QString &label, const QString &value) override;
    QString padLine4(const QString &text) override;

private:
    PrintFormat &m_f;
};

// The state of one job.
struct PrintJob {
    PosPaperSize paper = PosPaperSize::mm80;
    QString paperSize = QStringLiteral("78mm");
    int dotsWidth = 576;
    bool is58mm = false;
    int logoSize = 250;
    int dividerBarWidth = 512;
    bool imageMode = false;
    bool fixedWidthLines = true;
    bool duplicate = false;
    bool estimate = false; // the order was taken as an estimate
    bool cashBeep = false;
    bool currencyInTotal = false;
    QString totalCurrencySymbol;
    QString drawerPayMode;
    // The outlet's amount form when the job started (an AmountFormContext,
    // the context of the job's PrintFormat): the screen that asked for the
    // print may close before the job ends.
    std::shared_ptr<QObject> amountForm;
    std::optional<SlipData> data;
    std::shared_ptr<SendOrderPojo> order;

    // Exactly one of the two sinks is set while the job runs.
    NetworkPrinterConnection *networkPrinter = nullptr;
    std::unique_ptr<EscPosBuilder> generator; // byte-list transports
    std::unique_ptr<EscPosBuilder> netBuilder; // builder of the network printer
    QByteArray bytes;
    bool sendFailed = false;

    bool hasSink() const { return networkPrinter || generator; }
    // The layout's settings for this job's paper, rendering and sink.
    ReceiptLayoutConfig layoutConfig() const;
    EscPosBuilder *builder() const { return networkPrinter ? netBuilder.get() : generator.get(); }
    void send(const QByteArray &b);
};

class OtherPrintReceipt {
public:
    struct Args {
        // The slip data of a report kind (see print/report_slips.h).
        std::optional<SlipData> data;
        bool dupRec = false;
        bool openDrawer = false;
        std::shared_ptr<SendOrderPojo> orderJson;
        // The order being printed is an estimate: its number is labelled
        // "estimate_no" and no payment-mode row is printed. The payment-code
        // slip takes it for the sale it asks payment for.
        bool estimate = false;
    };
    // Builds the slip of one report kind into a job; the slip builders
    // (print/report_slips*.cpp) register theirs.
    using SlipBuilder = std::function<QCoro::Task<void>(OtherPrintReceipt &, PrintJob &)>;
    static void registerSlipBuilder(const QString &kind, SlipBuilder builder);

    OtherPrintReceipt(QWidget *context, QString printKind);
    ~OtherPrintReceipt();

    QCoro::Task<void> getInfo();
    // One job, run on its own copy of this request (settings, texts,
    // context) taken when it starts: the request may be freed by the
    // screen that owns it while the job waits on the printer. True when the content reached the printer (or nothing was to
    // be printed by design); false when it failed, after the failure toast.
    // A record that cannot be used (bad JSON, copies or port not a number)
    // shows the toast and throws PrinterInfoError.
    QCoro::Task<bool> createOtherReceiptData(Args args);
    QCoro::Task<void> readToPrint(PrintJob &job, bool openDrawer);
    void openDrawer(PrintJob &job);
    QCoro::Task<void> printReceipt(PrintJob &job);

    // The snapshot and what was loaded from it.
    QString setting(const QString &key) const;
    bool settingOn(const QString &key) const;
    QString printKind() const { return m_printKind; }
    QWidget *context() const { return m_context; }

    bool allowDisplayToken = false;
    QString brandname, businessType, brandId, restaurantName, restaurantAddress, restaurantPhone, gstno, username;
    QString copies = QStringLiteral("1");
    std::map<QString, bool> switches;
    bool imageMode = false;
    QString showPriceWithoutTax;
    QString serviceChargeLabel;
    QString receiptFooter;
    SettingsRows settingsRows;

    bool sw(const QString &key) const;

    // The print-language text of a key; the English text when no
    // translation is at hand.
    static QString translatePrint(const QString &key, const QString &english = {});
    // The same for the UI language (toasts).
    static QString uiText(const QString &key, const QString &english = {});

    // The order types of the online ordering platforms.
    static const QStringList &onlinePlatformTypes();

private:
    QCoro::Task<bool> runJob(Args args);
    QCoro::Task<bool> runNetwork(PrintJob &job, const PrinterInfo &info, int copies, bool openDrawerOnly);
    QCoro::Task<bool> runBluetooth(PrintJob &job, const PrinterInfo &info, int copies, bool openDrawerOnly);
    QCoro::Task<bool> runUsb(PrintJob &job, const PrinterInfo &info, bool openDrawerOnly);
    QCoro::Task<bool> runInstalled(PrintJob &job, const PrinterInfo &info, int copies, bool openDrawerOnly);
    void failureToast(const QString &printerName, const QString &reason = {});

    QPointer<QWidget> m_context;
    QString m_printKind;
};
