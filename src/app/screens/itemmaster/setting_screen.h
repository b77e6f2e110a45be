#pragma once
// The item master's setting of how many decimal places the outlet's amounts
// have (2 or 3). It is stored on the server and, once the server accepted
// it, in the setting dval, from which the billing settings reload so that
// every amount is formatted with the new count.

#include <QWidget>
#include <qcoro/qcorotask.h>

class ItemMasterChip;
class QVBoxLayout;

class SettingScreen : public QWidget {
    Q_OBJECT
public:
    explicit SettingScreen(QWidget *parent = nullptr);

    QString decimalValue() const { return m_decimalValue; }
    bool isPortrait() const { return m_portrait; }
    void choose(const QString &value);
    QCoro::Task<void> save();

signals:
    void loaded();
    void saved();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    QCoro::Task<void> start();
    void redraw();

    QString m_decimalValue;
    bool m_portrait = true;
    QVBoxLayout *m_root;
    QWidget *m_body = nullptr;
};
