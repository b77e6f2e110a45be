#pragma once
// The confirmation after a brand has been registered: it thanks the user,
// names the e-mail address the verification link went to, and closes with
// its one button. Animated: the header fades in at once, the check badge
// scales in after 250 ms, the content slides up and fades in after 550 ms,
// and from 900 ms a ring pulses out of the badge for as long as it shows.
// It sends nothing and stores nothing.

#include <QFrame>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>

class QLabel;
class QPushButton;
class QVariantAnimation;
class QWidget;

class SignUpSuccess : public QFrame {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCheckStart{250};
    static constexpr std::chrono::milliseconds kContentStart{550};
    static constexpr std::chrono::milliseconds kPulseStart{900};

    explicit SignUpSuccess(QString email, QWidget *parent = nullptr);
    ~SignUpSuccess() override;

    // Shows it over the window of `context` and completes once it closed.
    static QCoro::Task<void> open(QWidget *context, QString email);

    QString email() const { return m_email; }
    QPushButton *okButton() const { return m_ok; }
    QLabel *emailLabel() const { return m_emailLabel; }

    // The four controllers, each running from 0 to 1.
    QVariantAnimation *headerCtrl() const { return m_headerCtrl; }
    QVariantAnimation *checkCtrl() const { return m_checkCtrl; }
    QVariantAnimation *pulseCtrl() const { return m_pulseCtrl; }
    QVariantAnimation *contentCtrl() const { return m_contentCtrl; }
    // The animations derived from them.
    double headerFade() const;
    double checkScale() const;
    double pulseScale() const;
    double pulseOpacity() const;
    double contentFade() const;
    // The content's offset downwards, as a part of its height (0.25 .. 0).
    double contentSlide() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QCoro::Task<void> startAfter(QVariantAnimation *ctrl, std::chrono::milliseconds after);
    void paintHeader(QWidget *header);
    void placeContent();

    QString m_email;
    QVariantAnimation *m_headerCtrl;
    QVariantAnimation *m_checkCtrl;
    QVariantAnimation *m_pulseCtrl;
    QVariantAnimation *m_contentCtrl;
    QWidget *m_page = nullptr;
    bool m_shadow = false;
    QFrame *m_card = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_holder = nullptr;
    QWidget *m_content = nullptr;
    QLabel *m_emailLabel = nullptr;
    QPushButton *m_ok = nullptr;
};
