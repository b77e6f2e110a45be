/*
 * Runs a scale connection from port to published weight. connect loads the line settings, ends the
 * old connection, opens the port and starts a SerialReader; its chunks arrive queued in onChunk,
 * feedReadings joins them into lines, and parseReading turns each line into a reading for
 * weightStream. detectScaleFast goes through the listed ports with probe, which uses a port and
 * reader of its own but the same line parsing. m_buffer holds the unfinished line between chunks
 * and is cleared before a new reader starts. A port is closed after its reader's thread has ended.
 */
#include "scale/weight_scale_service.h"
#include "model/bounded_json.h"

#include "helper/clock.h"
#include "database/key_const.h"
#include "model/record_rules.h"
#include "scale/serial_reader.h"

#include <QDebug>
#include <QPointer>
#include <QRegularExpression>
#include <qcoro/qcorosignal.h>

using namespace std::chrono_literals;

namespace {

// The reader looks at its stop flag after each wait, so this also bounds how long a cancel or the
// destructor has to wait for an idle port.
constexpr int kWaitMs = 500;
constexpr auto kProbeTime = 2000ms;
constexpr qsizetype kBufferCap = 4096;
constexpr qsizetype kBufferKeep = 512;

void say(const QString &line) { qInfo().noquote() << line; }

// Finishes once, with the first answer: a readable line or the time-out.
class ProbeState : public QObject {
    Q_OBJECT
public:
    bool finished = false;
    bool sending = false;
    void finish(bool ok)
    {
        // A readable line and the time-out can both arrive; the later one must not change the
        // answer or emit done again.
        if (finished)
            return;
        finished = true;
        sending = ok;
        emit done();
    }
signals:
    void done();
};

// Runs on by itself after probe has its answer. The state belongs to probe and may be gone when
// the delay ends, hence the QPointer.
QCoro::Task<void> probeTimeout(QPointer<ProbeState> state)
{
    co_await Clock::current().delay(kProbeTime);
    if (state)
        state->finish(false);
}

// A strict decimal integer, as the settings are written by hand.
std::optional<int> strictInt(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[-+]?\\d+$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    // The pattern sets no limit on length, so a number too large for an int, such as 99999999999,
    // is turned down here.
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    return ok ? std::optional<int>(v) : std::nullopt;
}

} // namespace

WeightScaleService::WeightScaleService(QObject *parent) : QObject(parent) {}

WeightScaleService::~WeightScaleService()
{
    // The reader goes first, as its thread still reads from the port; closing comes after the
    // join.
    if (m_reader) {
        QObject::disconnect(m_chunkConn);
        QObject::disconnect(m_failConn);
        m_reader.reset(); // joins its thread
    }
    if (m_port)
        m_port->close();
}

void WeightScaleService::loadCfg()
{
    // Starts from the defaults, so a member missing from the stored text does not keep its value
    // from an earlier load.
    m_cfg = SerialLineSettings{};
    QString raw;
    try {
        raw = KeyConst::retriveString(QStringLiteral("weigh_scale_cfg"));
    } catch (...) {
        return;
    }
    if (raw.isEmpty())
        return;
    try {
        const Json j = rec::parseBounded(raw.toStdString());
        if (!j.is_object())
            return;
        // The order matters when a value is bad: with an unreadable "bits", the baud already read
        // stays, while stop and parity keep their defaults.
        const std::pair<const char *, int *> members[] = {
            {"baud", &m_cfg.baud}, {"bits", &m_cfg.dataBits}, {"stop", &m_cfg.stopBits}, {"parity", &m_cfg.parity}};
        for (const auto &[key, field] : members) {
            const auto it = j.find(key);
            if (it == j.end() || it->is_null())
                continue;
            const auto v = strictInt(rec::textForm(*it));
            if (!v)
                return; // the members after a bad one keep their defaults
            *field = *v;
        }
    } catch (...) {
        // Not JSON: defaults.
    }
}

// Takes the first number in the line, then looks for a unit: kilograms, pounds, ounces, grams, and
// last the piece counts that rule the line out. "ST,GS,+001.250kg" has a point, so the match is
// "+001.250" and the reading 1.25 kg; "1,250kg" has none, so its comma becomes the point and gives
// the same. A number without a known unit is returned with unitGiven false, for the receiver to
// interpret.
std::optional<ScaleReading> WeightScaleService::parseReading(const QString &line)
{
    const QString t = line.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // A comma between digits is the decimal separator of scales that send
    // "1,250kg"; only when the line has no point, so "ST,GS,+001.250kg" keeps
    // its commas as field separators.
    static const QRegularExpression pointNum(QStringLiteral("[-+]?\\d+(?:\\.\\d+)?"));
    static const QRegularExpression commaNum(QStringLiteral("[-+]?\\d+(?:,\\d+)?"));
    const bool hasPoint = t.contains(QLatin1Char('.'));
    const QRegularExpressionMatch m = (hasPoint ? pointNum : commaNum).match(t);
    if (!m.hasMatch())
        return std::nullopt;
    QString num = m.captured(0);
    num.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = num.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QString lower = t.toLower();
    if (lower.contains(QLatin1String("kg")))
        return ScaleReading{v, true};
    // A scale set to pounds or ounces: kept in its unit beside the kilograms.
    static const QRegularExpression pounds(QStringLiteral("\\d\\s*lbs?\\b"));
    // Pounds and ounces must follow a digit, so the same letters elsewhere in a line do not set
    // the unit.
    static const QRegularExpression ounces(QStringLiteral("\\d\\s*oz\\b"));
    using weightunits::Unit;
    if (pounds.match(lower).hasMatch())
        return ScaleReading{weightunits::convert(v, Unit::Pound, Unit::Kilogram), true, Unit::Pound};
    if (ounces.match(lower).hasMatch())
        return ScaleReading{weightunits::convert(v, Unit::Ounce, Unit::Kilogram), true, Unit::Ounce};
    // The end of word after g or gr keeps the "gs" in "ST,GS" from counting as grams. "250 g"
    // gives 0.25 kg.
    static const QRegularExpression grams(QStringLiteral("(^|[^k])gr?\\b"));
    if (grams.match(lower).hasMatch())
        return ScaleReading{v / 1000.0, true};
    // A piece count ("1.000 Pic", "3 pcs") is no weight.
    static const QRegularExpression pieces(QStringLiteral("\\b(pic|pcs)\\b"));
    if (pieces.match(lower).hasMatch())
        return std::nullopt;
    return ScaleReading{v, false};
}

std::optional<double> WeightScaleService::parseLine(const QString &line)
{
    const auto r = parseReading(line);
    return r ? std::optional<double>(r->kg) : std::nullopt;
}

std::vector<ScaleReading> WeightScaleService::feedReadings(const QString &text)
{
    m_buffer += text;
    // Keeps input without line ends from growing without bound. The cut comes before the split, so
    // text past the cap loses its oldest part, whole lines included.
    if (m_buffer.size() > kBufferCap)
        m_buffer = m_buffer.right(kBufferKeep);
    static const QRegularExpression lineEnds(QStringLiteral("[\\r\\n]+"));
    QStringList pieces = m_buffer.split(lineEnds);
    // The last piece has no line end yet and waits for more text: "1.2" followed by "50kg\r\n"
    // yields one reading of 1.25 kg. When the text ends in a line end, this piece is empty. A
    // "\r\n" torn between two chunks leaves an empty line, which parseReading skips.
    m_buffer = pieces.takeLast();
    std::vector<ScaleReading> out;
    for (const QString &p : pieces) {
        if (const auto r = parseReading(p))
            out.push_back(*r);
    }
    return out;
}

std::vector<double> WeightScaleService::feed(const QString &text)
{
    std::vector<double> out;
    for (const auto &r : feedReadings(text))
        out.push_back(r.kg);
    return out;
}

bool WeightScaleService::isConnected() const
{
    if (!m_portName || !m_port || !m_port->isOpen())
        return false;
    try {
        // An open handle can outlast an unplugged device, so the name must still be listed. If
        // listing itself throws, the open port counts as connected.
        return SerialPortList::current().ports().contains(*m_portName);
    } catch (...) {
        return true;
    }
}

QCoro::Task<bool> WeightScaleService::connect(QString portName)
{
    loadCfg();
    // The same name is not enough: a port that has closed or left the list is opened again below.
    if (m_portName && *m_portName == portName && isConnected())
        co_return true;
    // The service may go (a closed dialog, the program's end) while a step
    // below waits; nothing of it is touched after that.
    const QPointer<WeightScaleService> self(this);
    co_await disconnect();
    if (!self)
        co_return false;
    co_await Clock::current().delay(200ms);
    if (!self)
        co_return false;

    // Kept outside the try block because a catch handler may not contain co_await, and the
    // clean-up below needs one.
    QString error;
    try {
        m_port = SerialPort::byName(portName);
        say(QStringLiteral("PORT ") + m_port->describe());
        if (!m_port->open()) {
            say(QStringLiteral("PORT OPEN FAILED"));
            co_return false;
        }
        m_port->apply(m_cfg);
        m_reader = std::make_unique<SerialReader>(m_port, kWaitMs);
        m_buffer.clear();
        // Both signals are connected before the reader starts, so its first chunk is not lost.
        m_chunkConn = QObject::connect(m_reader.get(), &SerialReader::chunk, this, &WeightScaleService::onChunk);
        m_failConn = QObject::connect(m_reader.get(), &SerialReader::failed, this,
                                      &WeightScaleService::onReaderFailed);
        m_reader->start();
        // Set last, so portName() stays empty if any step above throws or the port does not open.
        m_portName = portName;
        say(QStringLiteral("CONNECTED WINDOWS: ") + portName);
        co_return true;
    } catch (const SerialError &e) {
        error = e.text();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    say(QStringLiteral("CONNECT ERROR: ") + error);
    co_await disconnect();
    co_return false;
}

QCoro::Task<void> WeightScaleService::disconnect()
{
    // Everything of this connection is taken out at once: the service may be
    // gone, or connected anew, when the reader's thread has ended.
    QObject::disconnect(m_chunkConn);
    QObject::disconnect(m_failConn);
    // The reader and port move into locals, which live in the coroutine until it ends; after the
    // wait below no member is used.
    std::unique_ptr<SerialReader> reader = std::move(m_reader);
    std::shared_ptr<SerialPort> port = std::move(m_port);
    m_port.reset();
    m_portName.reset();
    if (reader)
        co_await reader->cancel();
    if (port && port->isOpen())
        port->close();
    say(QStringLiteral("PORT DISCONNECTED"));
}

void WeightScaleService::onChunk(const QByteArray &bytes)
{
    // A chunk queued before the reader was replaced belongs to no connection.
    if (!m_reader || sender() != m_reader.get())
        return;
    for (const auto &r : feedReadings(QString::fromUtf8(bytes)))
        emit weightStream(r.kg, r.unitGiven, r.unit);
}

void WeightScaleService::onReaderFailed(const QString &error)
{
    // A failure queued by a reader since replaced must not end the new connection.
    if (!m_reader || sender() != m_reader.get())
        return;
    // A dead reader would leave the service "connected" but silent: say so
    // and close the port, so the next connect opens it afresh.
    say(QStringLiteral("READ ERROR: ") + error);
    emit readError(error);
    // The pointer is passed as a parameter because parameters are copied into the coroutine, while
    // a capture would go with the temporary lambda at the end of this statement.
    [](QPointer<WeightScaleService> self) -> QCoro::Task<void> {
        if (self)
            co_await self->disconnect();
    }(this);
}

// Opens one port and waits for a line that parses as a weight or for the time-out, whichever is
// first. m_port, m_reader and m_portName are not touched. A port that cannot be opened, or throws,
// counts as not sending.
QCoro::Task<bool> WeightScaleService::probe(const QString &name)
{
    std::shared_ptr<SerialPort> port;
    std::unique_ptr<SerialReader> reader;
    std::unique_ptr<ProbeState> state;
    QMetaObject::Connection conn;
    bool sending = false;
    try {
        port = SerialPort::byName(name);
        if (port->open()) {
            port->apply(m_cfg);
            reader = std::make_unique<SerialReader>(port, kWaitMs);
            m_buffer.clear();
            state = std::make_unique<ProbeState>();
            ProbeState *st = state.get();
            // With the state as context, the handler runs on the state's thread, not the reader's,
            // and the connection ends when the state is destroyed.
            conn = QObject::connect(reader.get(), &SerialReader::chunk, st, [this, st](const QByteArray &bytes) {
                if (st->finished)
                    return;
                // A line that is no weight, such as "3 pcs", gives an empty result and the wait
                // goes on.
                if (!feed(QString::fromUtf8(bytes)).empty())
                    st->finish(true);
            });
            reader->start();
            probeTimeout(QPointer<ProbeState>(st));
            // done is emitted once, so awaiting it after the state has finished would not return.
            if (!st->finished)
                co_await qCoro(st, &ProbeState::done);
            sending = st->sending;
        }
    } catch (...) {
        sending = false;
    }
    // Clean-up stands after the try block so that it also runs after an exception and may await
    // the thread's end before the port closes.
    if (reader) {
        QObject::disconnect(conn);
        co_await reader->cancel();
    }
    if (port)
        port->close();
    co_return sending;
}

QCoro::Task<std::optional<QString>> WeightScaleService::detectScaleFast()
{
    // probe applies m_cfg to each port, so the settings are read first.
    loadCfg();
    QStringList ports;
    try {
        ports = SerialPortList::current().ports();
    } catch (...) {
        co_return std::nullopt;
    }
    // Ports are tried one after another, and each silent one takes the full time-out: two silent
    // ports ahead of the scale cost at least 4 s.
    for (const QString &name : ports) {
        if (co_await probe(name))
            co_return name;
    }
    co_return std::nullopt;
}

#include "weight_scale_service.moc"
