#pragma once
// The time an order is expected (delivery or pickup): 15, 30, 45 minutes or
// an hour from now, or a clock time. Given an order id it stores the time
// on the server and answers "updated"; without one it answers the time as
// "yyyy-MM-dd HH:mm:ss".

#include "ui/common/alert_dialog_style.h"

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QVBoxLayout;
class TextController;
class TrevkoTextField;

class DeliveryTimeDialog : public AlertFrame {
    Q_OBJECT
public:
    DeliveryTimeDialog(std::optional<QString> orderId, std::optional<QString> title, QWidget *parent = nullptr);
    int chosen() const { return m_chosen; }
    QDateTime held() const { return m_held; }
    TrevkoTextField *customField() const { return m_customField; }
    QString expectedText() const;
    void chooseRow(int minutes);
    QCoro::Task<void> pickTime();
    QCoro::Task<void> submit();

    static QCoro::Task<std::optional<QString>> open(QWidget *ctx, std::optional<QString> orderId,
                                                    std::optional<QString> title);

private:
    void redraw();
    std::optional<QString> m_orderId;
    int m_chosen = -1;
    QDateTime m_held;
    TextController *m_customText;
    TrevkoTextField *m_customField = nullptr;
    QLabel *m_expected = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

// The preparation time of an online order in minutes; Submit answers the
// chosen minutes or the typed ones, and nothing when no row was chosen.
class PreparationTimeDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit PreparationTimeDialog(QWidget *parent = nullptr);
    int chosen() const { return m_chosen; }
    TrevkoTextField *minutesField() const { return m_field; }
    void chooseRow(int minutes);
    void submit();

    static QCoro::Task<std::optional<QString>> open(QWidget *ctx);

private:
    void redraw();
    int m_chosen = -1;
    TrevkoTextField *m_field = nullptr;
    QVBoxLayout *m_rows = nullptr;
};

namespace timerows {
// The five rows of both dialogs: {label, minutes}.
std::vector<std::pair<QString, int>> rows();
} // namespace timerows
