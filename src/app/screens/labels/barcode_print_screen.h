#pragma once
// Barcode labels of one item on the TSPL barcode printer (route
// "BarcodePrint"): content ticks, the nine label sizes or a PRN template,
// one to three labels across, resolution, gap and copies. The print settings
// live in the barcode label format settings, stored after every change.

#include "labels/barcode_print.h"
#include "screens/labels/label_print_screen.h"

class BarcodePrintScreen : public LabelPrintScreen {
    Q_OBJECT
public:
    explicit BarcodePrintScreen(std::optional<DishPojo> item = std::nullopt, QWidget *parent = nullptr);
    ~BarcodePrintScreen() override;

    BarcodePrint &printer() { return m_printer; }
    QString sizeKey() const { return m_sizeKey; }
    int columns() const { return m_columns; }
    int dpi() const { return m_dpi; }
    double gap() const { return m_gap; }
    std::optional<QString> prnFile() const { return m_prnFile; }

    void chooseSize(const QString &key);
    void choosePrn();
    void chooseColumns(int n);
    void chooseDpi(int dpi);
    void stepGap(double by);
    QCoro::Task<void> openTemplates();
    QCoro::Task<void> openPrinterSetup();
    QCoro::Task<void> initPrinter();

protected:
    bool tileGreyed(labelRules::Tick tick) const override;
    void saveConfig() override;
    void buildSettings(QVBoxLayout *into) override;
    bool printerConnected() const override { return m_printer.isConnected(); }
    QString printerName() const override { return m_printer.printer().name.value_or(QString()); }
    void startPrint(const QVariantMap &values) override;
    void startTestPrint(const QString &dateComment) override;

private:
    void afterChange();
    std::optional<QString> jobTemplate() const;

    BarcodePrint m_printer;
    QString m_sizeKey = QStringLiteral("50 x 25");
    int m_columns = 1;
    int m_dpi = 203;
    double m_gap = 2;
    std::optional<QString> m_prnFile;
};
