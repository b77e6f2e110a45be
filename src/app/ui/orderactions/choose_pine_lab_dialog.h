#pragma once
// Which kind of payment the Pine Labs terminal shall take: a tap on a row
// closes with its id (0 any, 1 card, 11 UPI); closing gives nothing.

#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <utility>
#include <vector>

class ChoosePineLabDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit ChoosePineLabDialog(QWidget *parent = nullptr);
    static const std::vector<std::pair<int, QString>> &choices();
    void pick(int row);

    static QCoro::Task<std::optional<int>> open(QWidget *ctx);
};
