#pragma once
// Finds the scale's serial port, shows its live weight, lets the cashier
// pick and test another port, and saves the choice in `weigh_scale_info`.
// Route "WeighScaleSettingScreen"; closes with "added" after saving.

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;
class WeightScaleService;

class WeighScaleSettingScreen : public QWidget {
    Q_OBJECT
public:
    // `service` defaults to the program's one scale service.
    explicit WeighScaleSettingScreen(QWidget *parent = nullptr, WeightScaleService *service = nullptr);
    ~WeighScaleSettingScreen() override;

    static constexpr const char *kRouteName = "WeighScaleSettingScreen";

    // Started 200 ms after opening.
    QCoro::Task<void> detectScale();
    QCoro::Task<void> detectWindowsScale();
    QCoro::Task<void> testWeight();
    void save();

    const QStringList &ports() const { return m_ports; }
    std::optional<QString> selectedPort() const { return m_selected; }
    bool isSearching() const { return m_searching; }
    QString statusText() const { return m_status; }
    QString weightText() const { return m_weight; }

private:
    void listenWeight();
    void redraw();
    QWidget *windowsUsbUI();

    WeightScaleService *m_service;
    QStringList m_ports;
    std::optional<QString> m_selected;
    bool m_searching = false;
    QString m_status;
    QString m_weight = QStringLiteral("--");
    QMetaObject::Connection m_weightSub;
    QWidget *m_box = nullptr;
    QVBoxLayout *m_boxLayout = nullptr;
    QWidget *m_panel = nullptr;
};
