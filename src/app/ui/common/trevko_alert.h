#pragma once
// Short messages and simple questions: the message bar, a one-button
// alert, a yes/no question, and the no-network body of screens.

#include "ui/common/dialog_helper.h"

#include <QFrame>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QLabel;

// A message bar (snack bar) holding one text.
class TrevkoToast : public QFrame {
    Q_OBJECT
public:
    explicit TrevkoToast(const QString &text, QWidget *parent = nullptr);
    // A bar shown for a time of its own (the label screens' 4-second snack bars).
    TrevkoToast(const QString &text, std::chrono::milliseconds displayTime, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    std::chrono::milliseconds displayTime() const { return m_displayTime; }

private:
    QString m_text;
    std::chrono::milliseconds m_displayTime{200};
};

// The yes/no question of TrevkoAlert::customAlertDialog. It never closes
// itself: its actions close it (or leave it open).
class TrevkoQuestionDialog : public QFrame {
    Q_OBJECT
public:
    TrevkoQuestionDialog(const QString &title, const QString &message, std::function<void()> yes,
                         std::function<void()> no, const std::optional<QString> &negTxt,
                         QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    std::function<void()> m_yes, m_no;
};

// The one-button alert of TrevkoAlert::customAlert.
class TrevkoSimpleAlert : public QFrame {
    Q_OBJECT
public:
    TrevkoSimpleAlert(const QString &title, const QString &message, QWidget *parent = nullptr);
};

class TrevkoAlert {
public:
    // A message bar with a 200 ms display time; show it with showMessageBar.
    static TrevkoToast *showToast(const QString &text);
    static QCoro::Task<void> customAlert(const QString &title, const QString &message, QWidget *context);
    static QCoro::Task<DialogResult> customAlertDialog(const QString &title, const QString &message,
                                                       std::function<void()> yes, std::function<void()> no,
                                                       QWidget *context,
                                                       std::optional<QString> negTxt = std::nullopt);
};

namespace trevko {
// Shows a message bar in the message area of `messenger`: the dialog that
// holds it, else its window. It goes after its display time (on the
// injectable clock); a new bar replaces the one showing.
void showMessageBar(QWidget *messenger, TrevkoToast *bar);
// The bar showing in that area, or null.
TrevkoToast *currentMessageBar(QWidget *messenger);
} // namespace trevko

// Shown in place of a screen's content when its data request found no
// network; the button runs the retry action (the screen's reload).
class NoInternetDialog : public QWidget {
    Q_OBJECT
public:
    explicit NoInternetDialog(std::function<void()> retry, QWidget *parent = nullptr);

private:
    std::function<void()> m_retry;
};
