#pragma once
// Tells the cashier that online orders are waiting; closes with "yes"
// (open them) or "no" (later), none by its close button; a tap beside it does not close it.

#include "ui/common/alert_dialog_style.h"

#include <QDateTime>

#include <chrono>

class OrderAlertDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit OrderAlertDialog(int count, QWidget *parent = nullptr);
    int count() const { return m_count; }
    // It opens by itself, often just as the cashier taps the screen beneath:
    // its buttons take no tap until this long after it opened.
    static constexpr std::chrono::milliseconds kSettle{700};
    bool takesTaps() const;

private:
    int m_count;
    QDateTime m_openedAt;
};
