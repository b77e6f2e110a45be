#pragma once
// The small keypad the weight entry dialog opens for a custom weight (with a
// choice between the item's two units) or a custom money amount. It edits
// one number as text, by mouse or keyboard, and closes with a map of
// "value", "unitId" and "unitName", or with nothing when cancelled.
//   trevkoAlert::openAlertDialog(ctx, new NumpadDialog(title, true, pId, pNm, uId, uNm, unitId, value));

#include <QFrame>
#include <QString>

class QKeyEvent;
class QLabel;
class QPushButton;
class QHBoxLayout;

class NumpadDialog : public QFrame {
    Q_OBJECT
public:
    NumpadDialog(const QString &title, bool isWeight, const QString &purchasedUnitId,
                 const QString &purchasedUnitName, const QString &usedUnitId, const QString &usedUnitName,
                 const QString &unitId, const QString &value, QWidget *parent = nullptr);

    QString value() const { return m_value; }
    QString unitId() const { return m_unitId; }
    QString unitName() const { return m_unitName; }
    QString displayText() const;
    bool canConfirm() const;

    // One key: a digit, "." or "⌫".
    void press(const QString &key);
    // Closes with the value and unit when it may be confirmed.
    void confirm();

private:
    bool handleKey(QKeyEvent *e);
    void redraw();
    void selectUnit(const QString &id, const QString &name);

    bool m_isWeight;
    QString m_pId, m_pNm, m_uId, m_uNm;
    QString m_value;
    QString m_unitId, m_unitName;
    QLabel *m_display = nullptr;
    QPushButton *m_ok = nullptr;
    QHBoxLayout *m_unitRow = nullptr;
};
