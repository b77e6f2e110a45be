#pragma once
// The prompts before a digital receipt goes out: the e-mail address of the
// bill (answered trimmed), and the customer's phone number next to the
// outlet's dialling code (answered as typed, without the code).

#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>

class TrevkoTextField;

class EmailDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit EmailDialog(const QString &email, QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    void submit();

    static QCoro::Task<std::optional<QString>> open(QWidget *ctx, QString email);

protected:
    void showEvent(QShowEvent *e) override;

private:
    TrevkoTextField *m_field;
    bool m_focusAtStart;
};

class PhoneDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit PhoneDialog(std::optional<QString> title, QWidget *parent = nullptr);
    TrevkoTextField *field() const { return m_field; }
    QString dialCode() const { return m_code; }
    void submit();

    static QCoro::Task<std::optional<QString>> open(QWidget *ctx, std::optional<QString> title = std::nullopt);

private:
    void fetchInfo();
    TrevkoTextField *m_field = nullptr;
    QString m_code;
};
