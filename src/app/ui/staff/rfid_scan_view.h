#pragma once
// The card scan view: a pulsing card symbol and a masked card-number field
// that a keyboard-wedge card reader types into (or the user by hand). Enter
// in the field or the "Enter" button submits; after each accepted read the
// view ignores further reads for 400 ms, so a reader's doubled burst counts
// once, then empties the field. The card number is never shown.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;
class QVariantAnimation;

// The three growing, fading rings around the card disc.
class PulsePainter : public QWidget {
    Q_OBJECT
public:
    explicit PulsePainter(QWidget *parent = nullptr);
    void setProgress(double p);
    double progress() const { return m_progress; }
    QColor color() const { return m_color; }
    // Ring i: its radius and opacity for an area of width w at `progress`.
    static double ringT(int i, double progress);
    static double ringRadius(int i, double progress, double width);
    static double ringOpacity(int i, double progress);

protected:
    void paintEvent(QPaintEvent *e) override;

private:
    double m_progress = 0;
    QColor m_color;
};

class RfidScanView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBusyMs = 400;

    RfidScanView(std::function<void(const QString &)> onScanned, const QString &title, const QString &subtitle,
                 QWidget *parent = nullptr);
    // The view of the staff sign-in dialogs, which ask for the staff card.
    static RfidScanView *staffCard(std::function<void(const QString &)> onScanned, QWidget *parent);
    ~RfidScanView() override;

    QLineEdit *field() const { return m_field; }
    QPushButton *enterButton() const { return m_enter; }
    bool busy() const { return m_busy; }
    QVariantAnimation *pulse() const { return m_pulse; }

    // Trims; ignores an empty read or one while busy.
    void submit(const QString &code);

protected:
    void showEvent(QShowEvent *e) override;

private:
    std::function<void(const QString &)> m_onScanned;
    QLineEdit *m_field;
    QPushButton *m_enter;
    PulsePainter *m_painter;
    QVariantAnimation *m_pulse;
    bool m_busy = false;
};
