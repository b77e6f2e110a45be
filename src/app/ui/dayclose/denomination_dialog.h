#pragma once
// Counts the till note by note: one line per denomination the server sent,
// a keypad for the selected line's count, each line's amount and the
// total. Typed digits and Backspace count as the keypad's keys, Enter
// submits. Closes with {"list": the rows as JSON text, "total": the total as a
// number} on submit, with nothing when closed otherwise. The rows are the
// caller's fresh copy, so a dismissed count changes nothing.

#include "model/record_rules.h"

#include <QFrame>
#include <QPointer>

class QVBoxLayout;
class TrevkoKeyPad1;

class DenominationDialog : public QFrame {
    Q_OBJECT
public:
    explicit DenominationDialog(Json rows, QWidget *parent = nullptr);

    const Json &rows() const { return m_rows; }
    int selectedIndex() const { return m_selected; }
    double total() const { return m_total; }

    void select(int index);
    // The keypad's new text for the selected row.
    void keyChanged(const QString &text);
    void submit();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void redraw();
    QWidget *listUI();
    QWidget *footerUI();

    Json m_rows;
    int m_selected = 0;
    double m_total = 0;
    QString m_currency;
    bool m_portrait = true;
    bool m_started = false;
    QVBoxLayout *m_root;
    QPointer<TrevkoKeyPad1> m_pad;
};
