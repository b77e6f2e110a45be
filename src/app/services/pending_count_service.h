#pragma once
// Asks the outlet server every 45 seconds how many online orders wait and,
// while any do and the billing screen is shown, alerts the cashier: a
// desktop notification, the alarm sound (setting play_alarm), a reload of the
// open order lists, and either the toast "New Online Order" (a sale is being
// rung up) or the pending-orders dialog, whose "yes" opens the online order
// list with online ordering on, else the delivery order list. Runs for
// outlets with the customer app or online ordering.
//
// The timer waits through Clock: with a ManualClock, tests turn auto-advance
// off, or the timer ticks without end.

#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QWidget;

// What the poll reaches on the screens. The billing screen installs its side
// while it exists; without one the poll ends after its request.
class PendingOrderScreens {
public:
    virtual ~PendingOrderScreens() = default;
    // The billing screen while it is shown, else nullptr.
    virtual QWidget *billingScreen() const = 0;
    // True when nothing (screen or dialog) is on top of the billing screen.
    virtual bool billingOnTop() const = 0;
    // Opens the list the waiting orders are in: the online order list when
    // online ordering is on, else the delivery order list.
    virtual void openPendingOrders() = 0;
    // The delivery and online order lists that are shown reload from their
    // first page.
    virtual void reloadOrderLists() = 0;

    static PendingOrderScreens *current();
    static void install(PendingOrderScreens *screens);

    // The pending-orders dialog over the billing screen: true when the
    // cashier chose to open the orders. The dialog's own file installs it
    // (services hold no widgets); without one nothing opens.
    using AlertOpener = std::function<QCoro::Task<bool>(QWidget *billing, int count)>;
    static void installAlert(AlertOpener opener);
    static QCoro::Task<bool> openAlert(QWidget *billing, int count);
};

class PendingCountService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPeriod{45000};
    static constexpr const char *kDefaultSound = "neworder.mp3";

    // Starts the 45-second timer; the first poll comes one period later.
    explicit PendingCountService(QObject *parent = nullptr);
    ~PendingCountService() override;

    // Whether the outlet wants the poll (setting cust_app or online_order).
    static bool wanted();

    // One poll.
    QCoro::Task<void> getonlinecount();
    // The alert: notification, sound, list reload. Failures end up on the
    // console only.
    QCoro::Task<void> playSound();
    void stopService();

    bool dialogOpen() const { return m_dialogOpen; }
    bool isActive() const { return m_active; }

private:
    static QCoro::Task<void> timerLoop(QPointer<PendingCountService> self);
    bool m_active = true;
    bool m_dialogOpen = false;
};
