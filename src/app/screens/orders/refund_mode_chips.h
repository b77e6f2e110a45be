#pragma once
// How a sale return is settled: three chips side by side, "Cash refund",
// "Store credit" and "Replace", exactly one selected. A tap selects its
// chip; tapping the selected one keeps it selected. The sale return screen
// keeps the mode (its submit settles by it) and redraws on a change.

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

class RefundModeChips : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *kCash = "cash";
    static constexpr const char *kStoreCredit = "store_credit";
    static constexpr const char *kReplace = "replace";

    explicit RefundModeChips(QString mode = QString::fromLatin1(kCash), std::function<void(QString)> onChange = {},
                             QWidget *parent = nullptr);

    QString mode() const { return m_mode; }
    void setMode(const QString &mode);

private:
    // One chip, an equal share of the row, its label centred.
    QPushButton *_modeChip(const QString &value, const QString &label);
    void restyle();

    QString m_mode;
    std::function<void(QString)> m_onChange;
};
