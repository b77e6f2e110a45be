#pragma once
// Asks for a quick discount: percent or amount, a value, or "Clear". Closes
// with {"mode": "per"|"amt", "value": v > 0}, {"mode": "clear"}, or nothing.

#include "ui/common/dialog_helper.h"

#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

class QLineEdit;
class QLabel;
class QPushButton;
class QHBoxLayout;

class QuickDiscountDialog : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Percent, Amount };

    QuickDiscountDialog(QString title, bool showClear, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind k);
    QLineEdit *field() const { return m_field; }
    // Reads the field and closes with the result (nothing for no value).
    void submit();
    // The currency text of the billing settings, followed by a blank ("" when unset).
    static QString currencyText();

    // Opens the dialog over context and waits for its result.
    static QCoro::Task<DialogResult> open(QWidget *context, QString title, bool showClear);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void rebuildChips();
    void relabel();

    Kind m_kind = Kind::Percent;
    QString m_currency;
    QPushButton *m_percent = nullptr;
    QPushButton *m_amount = nullptr;
    QLabel *m_fieldLabel = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_chips = nullptr;
    QHBoxLayout *m_chipsLayout = nullptr;
};
