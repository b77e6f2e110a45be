#pragma once
// The progress dialog of server calls and the inline busy marker.
//
// One process-wide flag is set while a progress dialog is believed open.
// showProgress opens a new dialog even when the flag is set; hideProgress
// closes the topmost progress dialog only when the flag is set, and always
// clears it. A dialog's closing clears it too, unless a later showProgress
// has set it again. While the flag is set a progress dialog cannot be tapped
// away (its call is still running); once cleared, a leftover one can.

#include <QWidget>
#include <qcoro/qcorotask.h>

class QTimer;

// A centred circular busy indicator.
class TrevkoBusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TrevkoBusyIndicator(const QColor &color, int diameter = 40, QWidget *parent = nullptr);
    QSize sizeHint() const override { return QSize(m_d, m_d); }

protected:
    void paintEvent(QPaintEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    QColor m_color;
    int m_d;
    int m_angle = 0;
    QTimer *m_timer;
};

class TrevkoProgress {
public:
    // Opens the progress dialog; completes when it has closed. Callers start
    // it and do not wait for it.
    static QCoro::Task<void> showProgress(QWidget *context);
    static void hideProgress(QWidget *context);
    // An inline busy marker in the theme's secondary colour (no dialog, no flag).
    static QWidget *CustProgress(QWidget *context = nullptr);
    static bool isShowing();
};
