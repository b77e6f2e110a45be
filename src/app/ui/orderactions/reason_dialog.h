#pragma once
// The pick list behind the reason field of the cancel dialogs: one tappable
// row per reason; a tap closes with that text, the close icon or a tap
// outside with nothing.

#include "ui/common/alert_dialog_style.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class ReasonDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit ReasonDialog(QStringList reasons, QWidget *parent = nullptr);
    const QStringList &reasons() const { return m_reasons; }
    // As a tap on row `index`.
    void pick(int index);

    static QCoro::Task<std::optional<QString>> open(QWidget *ctx, QStringList reasons);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    QWidget *rowsUI();
    QStringList m_reasons;
};
