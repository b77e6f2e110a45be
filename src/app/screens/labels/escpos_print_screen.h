#pragma once
// Price labels of one item on the ESC/POS printer (route "EscposPrint"):
// content ticks, a receipt width or a fixed label size, copies, and the
// printer set-up sheet that picks an installed printer.

#include "print/escpos_printer.h"
#include "screens/labels/label_print_screen.h"

#include <QFrame>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;

class EscposPrintScreen : public LabelPrintScreen {
    Q_OBJECT
public:
    explicit EscposPrintScreen(std::optional<DishPojo> item = std::nullopt, QWidget *parent = nullptr);
    ~EscposPrintScreen() override;

    EscposPrinter &printer() { return m_printer; }
    QString sizeKey() const { return m_sizeKey; }
    QString connectionKind() const { return m_connType; }

    void chooseSize(const QString &key);
    QCoro::Task<void> showPrinterSetup();
    QCoro::Task<void> initPrinter();

protected:
    void saveConfig() override;
    void buildSettings(QVBoxLayout *into) override;
    bool printerConnected() const override { return m_printer.isConnected(); }
    QString printerName() const override { return m_printer.selected().name.value_or(QString()); }
    void startPrint(const QVariantMap &values) override;
    void startTestPrint(const QString &dateComment) override;

private:
    EscposPrinter m_printer;
    QString m_sizeKey = QStringLiteral("80mm");
    QString m_connType = QStringLiteral("usb");
};

// The bottom sheet that lists the installed printers and connects the tapped one.
class EscposPrinterSetupSheet : public QFrame {
    Q_OBJECT
public:
    EscposPrinterSetupSheet(EscposPrinter *printer, QString sizeKey, QString connType,
                            std::function<void(const QString &)> onConnType, QWidget *parent = nullptr);
    QCoro::Task<void> scanUsb();
    void selectDevice(int index);
    QString status() const { return m_status; }
    const std::vector<USBPrinter> &devices() const { return m_devices; }

private:
    void redraw();
    EscposPrinter *m_printer;
    QString m_sizeKey, m_connType;
    std::function<void(const QString &)> m_onConnType;
    std::vector<USBPrinter> m_devices;
    QString m_status;
    bool m_scanning = false;
    QPushButton *m_scan = nullptr;
    QLabel *m_statusLabel = nullptr;
    class QVBoxLayout *m_list = nullptr;
};
