#pragma once
// The strip under the item area in quick mode that shows the last sale
// stored without a success dialog: amount, token and order number, from the
// setting last_quick_order. It takes no input.

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QLabel;

class LastQuickModeUI : public QWidget {
    Q_OBJECT
public:
    using Reload = std::function<QCoro::Task<void>()>;
    // refreshLQMFun receives the strip's reload operation (the billing screen
    // keeps it and calls it after every cleared cart).
    explicit LastQuickModeUI(const std::function<void(Reload)> &refreshLQMFun, QWidget *parent = nullptr);

    // Reads last_quick_order and redraws.
    QCoro::Task<void> getData();

    QString amount() const { return m_amount; }
    QString token() const { return m_token; }
    QString orderNo() const { return m_orderNo; }

private:
    void redraw();

    QString m_amount = QStringLiteral("0");
    QString m_token;
    QString m_orderNo;
    QLabel *m_label = nullptr;
    QLabel *m_amountLabel = nullptr;
    QLabel *m_tokenChip = nullptr;
    QLabel *m_orderLabel = nullptr;
    QLabel *m_icon = nullptr;
};
