#pragma once
// The one reader of a weighing scale on a serial port: opens the port with
// the line settings of `weigh_scale_cfg`, reads in the background, cuts the
// bytes into lines and publishes each weight (kilograms) on weightStream.
// Reach it through HardwareManager::instance().service().

#include "platform/serial_port.h"
#include "rules/weight_units.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

class SerialReader;

// One weight taken from a scale line. `unitGiven` says whether the line
// named its unit ("kg", "g", "gr", "lb", "oz"); a bare number leaves the
// unit open. `unit` is the unit the scale weighs in (kilograms for a line
// in grams or without a unit), so a pound scale's figure is kept as it read.
struct ScaleReading {
    double kg = 0;
    bool unitGiven = false;
    weightunits::Unit unit = weightunits::Unit::Kilogram;
    bool operator==(const ScaleReading &) const = default;
};

class WeightScaleService : public QObject {
    Q_OBJECT
public:
    explicit WeightScaleService(QObject *parent = nullptr);
    ~WeightScaleService() override;

    // Opens `portName` and starts reading; true when the port is open and
    // being read. Connecting to the port already connected does nothing.
    QCoro::Task<bool> connect(QString portName);
    // Stops the reader and closes the port.
    QCoro::Task<void> disconnect();
    bool isConnected() const;
    // The connected port's name; empty when disconnected.
    std::optional<QString> portName() const { return m_portName; }

    // The name of the first listed port on which a scale sends a readable
    // line within 2 s; none when no port does. The current connection is
    // left alone.
    QCoro::Task<std::optional<QString>> detectScaleFast();

    // Appends received text and yields the weights of the lines it
    // completed, in order.
    std::vector<double> feed(const QString &text);
    std::vector<ScaleReading> feedReadings(const QString &text);
    const QString &lineBuffer() const { return m_buffer; }

    // The weight of one line in kilograms, or none.
    static std::optional<double> parseLine(const QString &line);
    static std::optional<ScaleReading> parseReading(const QString &line);

    // Resets the line settings to 9600/8/1/none, then reads `weigh_scale_cfg`.
    void loadCfg();
    SerialLineSettings portCfg() const { return m_cfg; }

signals:
    // Every weight read on a connection, in kilograms, with the unit the
    // scale weighs in.
    void weightStream(double kg, bool unitGiven, weightunits::Unit unit);
    // The connection's reader failed; the service has disconnected.
    void readError(const QString &error);

private:
    QCoro::Task<bool> probe(const QString &name);
    void onChunk(const QByteArray &bytes);
    void onReaderFailed(const QString &error);
    QCoro::Task<void> stopReader(std::unique_ptr<SerialReader> reader, QMetaObject::Connection c1,
                                 QMetaObject::Connection c2);

    std::shared_ptr<SerialPort> m_port;
    std::unique_ptr<SerialReader> m_reader;
    QMetaObject::Connection m_chunkConn;
    QMetaObject::Connection m_failConn;
    std::optional<QString> m_portName;
    QString m_buffer;
    SerialLineSettings m_cfg;
};
