#pragma once
// Has the outlet server e-mail a report: offers the outlet's reporting
// addresses (setting `emails`), lets the user drop some and type others
// (an address is taken when a blank follows it), and sends one "send_report"
// naming the report, its range or its day, and the addresses. Shows the
// server's answer and closes; returns nothing.

#include "ui/common/alert_dialog_style.h"

#include <QPointer>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class TextController;
class TrevkoTextField;

struct ReportEmailArgs {
    QString reportType; // "report_type"
    std::optional<QString> start, end, year, month, day, userId;
};

class SendEmailDialog : public AlertFrame {
    Q_OBJECT
public:
    explicit SendEmailDialog(ReportEmailArgs args, QWidget *parent = nullptr);

    const QStringList &addresses() const { return m_list; }
    const ReportEmailArgs &args() const { return m_args; }
    TextController *field() const { return m_field; }
    void removeAddress(int index);
    QCoro::Task<void> send();

    // Opens the dialog over `context` and waits until it closes.
    static QCoro::Task<void> open(QWidget *context, ReportEmailArgs args);

protected:
    void fitToWindow(const QWidget *window) override;

private:
    void typed(const QString &text);
    void redraw();

    ReportEmailArgs m_args;
    QStringList m_list;
    TextController *m_field;
    TrevkoTextField *m_input = nullptr;
    QVBoxLayout *m_rows = nullptr;
    bool m_sending = false;
    QPointer<QWidget> m_opener;
};
