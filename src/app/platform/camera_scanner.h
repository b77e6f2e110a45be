#pragma once
// The camera barcode scanner: a full-window viewfinder with a moving scan
// line and a cancel button, decoding what the camera sees until a code is
// read. Tests install a double (tests/support/fake_camera_scanner.h).

#include <QColor>
#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

class CameraScanner {
public:
    virtual ~CameraScanner() = default;
    // The code read, or "-1" when the scan was cancelled or no camera could
    // be opened. `context` is the window the viewfinder covers.
    virtual QCoro::Task<QString> scanBarcode(QWidget *context, QColor lineColor, QString cancelLabel) = 0;

    static constexpr const char *kCancelled = "-1";

    static CameraScanner &current();
    // Installs a scanner (not owned); nullptr restores the system's.
    static void install(CameraScanner *scanner);
    // The system's scanner acts as on a machine without a camera (for the
    // tests of that path on machines that have one).
    static void setNoCamera(bool on);
};
