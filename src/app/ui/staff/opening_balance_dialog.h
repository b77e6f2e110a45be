#pragma once
// The day's opening balance of the cash drawer: records it on the server,
// or (isChange) corrects the one recorded, with a note. Closes with "added"
// once the server accepted it; stays open after a refusal.

#include <QFrame>
#include <QString>
#include <qcoro/qcorotask.h>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class OpeningBalanceDialog : public QFrame {
    Q_OBJECT
public:
    explicit OpeningBalanceDialog(bool isChange, QWidget *parent = nullptr);

    bool isChange() const { return m_isChange; }
    QLineEdit *balanceField() const { return m_balance; }
    QPlainTextEdit *noteField() const { return m_note; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *submitButton() const { return m_submit; }

    QCoro::Task<void> updateBal();

private:
    bool m_isChange;
    QString m_amount = QStringLiteral("0");
    QString m_reason;
    QLineEdit *m_balance;
    QPlainTextEdit *m_note = nullptr;
    QLabel *m_error;
    QPushButton *m_submit;
    QString m_lastGood = QStringLiteral("0");
    bool m_sending = false;
};
