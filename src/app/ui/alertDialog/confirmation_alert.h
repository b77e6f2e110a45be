#pragma once
// A yes/no question that closes with the text "yes" or "no" (none by its
// close button or a tap beside it).

#include "ui/common/alert_dialog_style.h"

#include <optional>

class ConfirmationAlert : public AlertFrame {
    Q_OBJECT
public:
    ConfirmationAlert(const QString &title, const QString &message,
                      std::optional<QString> yesText = std::nullopt,
                      std::optional<QString> noText = std::nullopt, QWidget *parent = nullptr);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    QLabel *m_message;
};
