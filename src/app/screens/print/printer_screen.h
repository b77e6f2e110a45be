#pragma once
// The printer set-up of one printer role ("cash", "label" or "barcode"):
// a network printer (IPv4 address and TCP port, with a scan of the own
// subnet) or an installed printer, the paper width and, for the cash
// printer, whether receipts print as images. Save writes the role's
// PrinterInfo record and closes the route with "added"; the test print
// uses what is chosen on the screen, saved or not.
// Route "PrinterScreen".

#include "model/record_rules.h"
#include "platform/printer_transport.h"
#include "platform/printer_transport_spooler.h"
#include "print/printer_scan.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class EscPosBuilder;
class NetworkPrinterConnection;
class QVBoxLayout;
class TextController;

class PrinterScreen : public QWidget {
    Q_OBJECT
public:
    // `screen`: the opener's "screen" argument; any non-empty one hides Test print.
    explicit PrinterScreen(QString roleTag, QString screen = {}, QWidget *parent = nullptr);
    ~PrinterScreen() override;

    static constexpr const char *kRouteName = "PrinterScreen";
    // Registers the screen's builder with the route table.
    static void registerRoute();

    // --- state -----------------------------------------------------------------
    QString roleTag() const { return m_tag; }
    QString deviceType() const { return m_deviceType; }
    QString paperSize() const { return m_paperSize; }
    bool imageFlag() const { return m_image; }
    QString portText() const;
    QString addressText() const;
    QStringList foundAddresses() const { return m_found; }
    QString chosenAddress() const { return m_chosenAddress; }
    bool isScanning() const { return m_scan->isScanning(); }
    int scanGeneration() const { return m_scan->generation(); }
    const std::vector<USBPrinter> &installedPrinters() const { return m_installed; }
    std::optional<USBPrinter> chosenInstalled() const { return m_chosenInstalled; }
    bool isListingInstalled() const { return m_listing; }
    bool loaded() const { return m_loaded; }
    bool testPrintShown() const { return m_screenArg.isEmpty(); }

    // --- actions ---------------------------------------------------------------
    QCoro::Task<void> discover();
    void stopWifiScan();
    QCoro::Task<void> selectScannedPrinter(QStringList found);
    void save();
    QCoro::Task<void> testPrintAction();

    // Demo receipts and their pieces.
    QString createDemoText() const;
    static std::optional<QByteArray> multilineTextImage(const QString &text);
    QCoro::Task<void> testPrint(QString address, std::optional<QString> imageFile);
    void printDemoReceipt(NetworkPrinterConnection &printer, EscPosBuilder &builder,
                          const std::optional<QString> &imageFile) const;
    QByteArray printUBDemoReceipt(const std::optional<QString> &imageFile) const;
    // The sample bill's part of a test print: its items and total.
    QByteArray sampleBytes(EscPosBuilder &builder) const;
    QCoro::Task<void> testInstalled(std::optional<QString> imageFile);
    QCoro::Task<void> testUsb(std::optional<QString> imageFile);
    QCoro::Task<void> printTestBT(std::optional<QString> imageFile);
    // The barcode role's test: the stored barcode printer, not the screen's choice.
    QCoro::Task<void> testBarcodePrinter();
    // The TSPL commands of the barcode role's test label, one job each.
    QStringList barcodeTestLabel() const;
    // Where the demo image of the current millisecond goes.
    static QString demoImageFile();

    // Messages (toasts) shown by this screen, for tests and the log.
    void showToast(const QString &text);

private:
    QCoro::Task<void> getData();
    QCoro::Task<void> usbScan();
    QCoro::Task<void> watchUsbThermal();
    QCoro::Task<void> loadBluetooth(QString remoteId);
    void redraw();
    QWidget *buildForm();
    QWidget *wifiUI(QWidget *parent);
    QWidget *installedUI(QWidget *parent);
    QWidget *bottomActionBar();
    // Field checks of the network section; false shows the errors.
    bool validateNetwork(bool forSave);
    QString tr_(const char *key) const;
    QString networkAddress() const;

    QString m_tag;
    QString m_screenArg;
    QString m_deviceType = QStringLiteral("1");
    QString m_paperSize = QStringLiteral("80mm");
    bool m_image = false;
    TextController *m_port;
    TextController *m_address;
    QStringList m_found;
    QString m_chosenAddress;
    PrinterScan *m_scan;
    std::vector<USBPrinter> m_installed;
    std::optional<USBPrinter> m_chosenInstalled;
    bool m_listing = false;
    // Stored records of types "2" and "3".
    std::optional<QString> m_btAddress, m_btName;
    std::optional<UsbDeviceRecord> m_chosenUsb;
    Json m_usbDeviceObject;
    QString m_restaurantName, m_brandname, m_restaurantAddress, m_restaurantPhone, m_gstno, m_username;
    bool m_loaded = false;
    bool m_checkPortNumber = false;

    QWidget *m_form = nullptr;
    QVBoxLayout *m_formLayout = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_bottom = nullptr;
    QVBoxLayout *m_root = nullptr;
};
