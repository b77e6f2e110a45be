#pragma once
// A bank deposit against the cash taken over a range of days: the server's
// day rows (cash sale, cash expense), each day's cash and the cash
// available, the amount deposited (at most 200 either way from the cash
// available) and a note, sent as one JSON document. Route "AdvanceBankDeposite".

#include "model/record_rules.h"

#include <QDateTime>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class TextController;
class TrevkoLineEdit;

class AdvBankTransferScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdvBankTransferScreen(QWidget *parent = nullptr);

    const std::optional<Json> &reply() const { return m_reply; }
    const Json &dayRows() const { return m_rows; }
    double cashAvailable() const { return m_cashAvailable; }
    double difference() const { return m_difference; }
    QDateTime startDate() const { return m_start; }
    QDateTime endDate() const { return m_end; }
    void setRange(const QDateTime &start, const QDateTime &end);
    TrevkoLineEdit *depositField() const { return m_deposit; }
    QPlainTextEdit *noteField() const { return m_note; }

    QCoro::Task<void> load();
    QCoro::Task<void> search();
    QCoro::Task<void> pickDate(bool start);
    // The deposit's check; shows its message under the field.
    bool validate();
    QCoro::Task<void> submit();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *filterUI();
    QWidget *bodyUI();

    double m_cashAvailable = 0;
    double m_difference = 0;
    QDateTime m_start, m_end;
    bool m_portrait = true;
    std::optional<Json> m_reply;
    Json m_rows = Json::array();
    int m_loadSerial = 0;
    TextController *m_startText;
    TextController *m_endText;
    TrevkoLineEdit *m_deposit;
    QLabel *m_depositError;
    QPlainTextEdit *m_note;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
