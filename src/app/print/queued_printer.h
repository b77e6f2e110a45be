#pragma once
// What the label printers of the print queue share (BarcodePrint,
// EscposPrinter): the printer their init found, the message when there is
// none, and the lane their jobs take turns on. A job outlives an object that
// goes while the job waits: it holds the lane and checks the object's token
// before touching the object again.

#include "platform/printer_transport_spooler.h"
#include "print/serial_lane.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QWidget;

class QueuedPrinter {
public:
    QueuedPrinter(const QueuedPrinter &) = delete;
    QueuedPrinter &operator=(const QueuedPrinter &) = delete;

    bool isConnected() const { return m_manager != nullptr; }

protected:
    // A job's turn on the lane, held until it goes.
    struct JobTurn {
        std::shared_ptr<SerialLane> lane;
        SerialLane::Turn turn;
        std::shared_ptr<bool> alive; // false once the object is gone
    };

    QueuedPrinter() = default;
    ~QueuedPrinter(); // waiting jobs end without touching the object

    // The toast "select_installed_printer" on init's context, while it exists.
    void showNotConnected();
    // The turn of a job started now: nothing when no printer is connected (the
    // message shows at once) or when the object went away while the job waited.
    QCoro::Task<std::optional<JobTurn>> jobTurn();

    QPointer<QWidget> m_context;
    std::shared_ptr<USBPrinterManager> m_manager;

private:
    std::shared_ptr<SerialLane> m_jobs = std::make_shared<SerialLane>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
