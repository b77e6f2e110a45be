#pragma once
// Binds this PC to one of the outlet's billing terminals: finds the
// terminal the server already knows for this device, or lets the cashier
// pick or add one and wait for its approval. Closes with the bound
// TerminalPojo (saved as this device's terminal first), or nothing when
// closed by its button or barrier (only when dismissible).

#include "model/login_records.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

class TerminalPairingDialog : public QFrame {
    Q_OBJECT
public:
    TerminalPairingDialog(QString outletId, bool dismissible, QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    bool binding() const { return m_binding; }
    bool creating() const { return m_creating; }
    bool checking() const { return m_checking; }
    const std::vector<TerminalPojo> &terminals() const { return m_terminals; }
    const std::optional<TerminalPojo> &pendingTerminal() const { return m_pending; }
    QString titleText() const;

    QCoro::Task<void> load();
    QCoro::Task<void> addNew();
    QCoro::Task<void> bind(TerminalPojo terminal);
    QCoro::Task<void> recheck();
    bool boundToOther(const TerminalPojo &terminal) const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void redraw();
    QWidget *listView();
    QWidget *pendingView();
    QWidget *terminalRow(const TerminalPojo &t, int index);
    void snack(const QString &text);
    void finish(const TerminalPojo &t);

    QString m_outletId;
    bool m_dismissible;
    bool m_loading = true;
    bool m_binding = false;
    bool m_creating = false;
    bool m_checking = false;
    bool m_started = false;
    bool m_closed = false;
    std::vector<TerminalPojo> m_terminals;
    QString m_savedTerminalId;
    QString m_deviceId;
    std::optional<TerminalPojo> m_pending;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_bodyHolder = nullptr;
    QPointer<QWidget> m_body;
};
