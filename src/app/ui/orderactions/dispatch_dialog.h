#pragma once
// How a delivery or online order leaves the outlet: dispatched by the
// outlet itself ("self") or handed to one of its drivers. Sends nothing.

#include "flows/order_dialogs.h"
#include "model/login_records.h"
#include "model/order_records.h"
#include "ui/common/alert_dialog_style.h"

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QLabel;
class QVBoxLayout;

class DispatchDialog : public AlertFrame {
    Q_OBJECT
public:
    DispatchDialog(std::vector<Waiter> drivers, Order_DetailPojo order, QWidget *parent = nullptr);
    bool selfChosen() const { return m_self; }
    bool choiceShown() const { return m_choiceShown; }
    const std::optional<Waiter> &chosenDriver() const { return m_driver; }
    void tapSelf();
    void tapViaDriver();
    void tapDriver(int index);
    void done();

    static QCoro::Task<std::optional<orderdialogs::DispatchAnswer>> open(QWidget *ctx, std::vector<Waiter> drivers,
                                                                         Order_DetailPojo order);

private:
    void redraw();
    void rowsUI();
    std::vector<Waiter> m_drivers;
    Order_DetailPojo m_order;
    bool m_self = false;
    bool m_choiceShown = true;
    bool m_selfOffered = true;
    std::optional<Waiter> m_driver;
    QVBoxLayout *m_body = nullptr;
    QLabel *m_hint = nullptr; // "choose a driver", after Done with none chosen
};

// The rider's health check on collecting a delivery: mask and temperature,
// stored with two requests on Submit; it closes once the temperature is in.
class TrevkoTextField;
class RiderDialog : public AlertFrame {
    Q_OBJECT
public:
    RiderDialog(QString orderRef, QString phone, QWidget *parent = nullptr);
    bool wearsMask() const { return m_mask; }
    void setMask(bool on);
    TrevkoTextField *temperatureField() const { return m_temp; }
    QCoro::Task<void> updateData();

    static QCoro::Task<void> open(QWidget *ctx, QString orderRef, QString phone);

private:
    void redraw();
    QString m_orderRef;
    QString m_phone;
    bool m_mask = false;
    TrevkoTextField *m_temp = nullptr;
    QVBoxLayout *m_switchRow = nullptr;
};
