#pragma once
// The camera scanner page (route "ScanBarcode"): shows "Scanning...", runs
// the camera scan over the window as soon as it opens and closes with the
// code read, or with nothing when the scan was cancelled or no camera could
// be opened (the viewfinder says so).

#include <QWidget>
#include <qcoro/qcorotask.h>

class BarcodeScannerUI : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kScreenName = "BarcodeScannerUI";
    static constexpr const char *kLineColor = "#ff6666";

    explicit BarcodeScannerUI(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *e) override;

private:
    QCoro::Task<void> scan();
    bool m_started = false;
};
