#pragma once
// Where a stock request goes: answers "supplier", or "outlet" for the
// "location" button; nothing when closed.

#include "ui/common/dialog_helper.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

class ChoosePOSend : public QWidget {
    Q_OBJECT
public:
    explicit ChoosePOSend(QWidget *parent = nullptr);
    // The text answered, or none.
    static QCoro::Task<std::optional<QString>> open(QWidget *context);
    static std::optional<QString> read(const DialogResult &r);
};
