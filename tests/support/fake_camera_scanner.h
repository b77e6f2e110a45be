#pragma once
// A camera scanner that answers scripted codes ("-1" when none is left)
// and records what it was asked with. Installs itself while it lives.

#include "platform/camera_scanner.h"

#include <QColor>
#include <QStringList>

#include <deque>

class FakeCameraScanner final : public CameraScanner {
public:
    FakeCameraScanner() { CameraScanner::install(this); }
    ~FakeCameraScanner() override { CameraScanner::install(nullptr); }

    QCoro::Task<QString> scanBarcode(QWidget *, QColor lineColor, QString cancelLabel) override
    {
        lineColors.push_back(lineColor);
        cancelLabels.append(cancelLabel);
        QString code = QString::fromLatin1(kCancelled);
        if (!codes.empty()) {
            code = codes.front();
            codes.pop_front();
        }
        co_return code;
    }

    std::deque<QString> codes;
    std::vector<QColor> lineColors;
    QStringList cancelLabels;
};
