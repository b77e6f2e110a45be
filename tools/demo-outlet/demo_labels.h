#pragma once
// The demo shop's label printer: a raw printer on 127.0.0.1 that takes the
// label screens' TSPL and ESC/POS jobs over TCP (as a network label printer
// on port 9100 would) and writes one line per job to the outlet's log, so
// the designer's test print and bulk printing can be tried without a printer.

#include <QByteArray>
#include <QTcpServer>

#include <cstdint>

class DemoLabelPrinter : public QObject {
public:
    // 0: any free port.
    bool start(quint16 port = 0);
    quint16 port() const { return m_server.serverPort(); }

    // "TSPL, 2 rows, 50 mm x 25 mm, 1234 bytes" for the bytes of one job.
    static QByteArray describe(const QByteArray &job);

private:
    QTcpServer m_server;
};
