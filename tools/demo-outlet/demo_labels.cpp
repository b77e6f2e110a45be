/*
 * Listens on the loopback address and gathers what each connection sends until the sender closes
 * it, which marks the end of a job. The finished bytes go to describe, which tells the label
 * languages apart by their first bytes and counts rows by their print commands.
 */
#include "demo_labels.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <cstdio>
#include <memory>

bool DemoLabelPrinter::start(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port)) return false;
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *s = m_server.nextPendingConnection()) {
            auto job = std::make_shared<QByteArray>();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, job] { job->append(s->readAll()); });
            QObject::connect(s, &QTcpSocket::disconnected, s, [s, job] {
                // Bytes can still be waiting when the connection closes, so they are read before
                // the job is judged.
                job->append(s->readAll());
                // A connection that sent nothing is the connect dialog's check.
                if (!job->isEmpty()) {
                    std::printf("demo label printer: %s\n", describe(*job).constData());
                    std::fflush(stdout);
                }
                s->deleteLater();
            });
        }
    });
    return true;
}

QByteArray DemoLabelPrinter::describe(const QByteArray &job)
{
    QByteArray out;
    if (job.startsWith("SIZE ")) {
        out = "TSPL, " + QByteArray::number(job.count("\r\nPRINT 1,1\r\n")) + " rows";
        static const QRegularExpression size(QStringLiteral("^SIZE ([0-9.]+) mm, ([0-9.]+) mm"));
        // The size stands at the very start, so the first 64 bytes do and the bitmap data need not
        // be converted.
        const QRegularExpressionMatch m = size.match(QString::fromLatin1(job.left(64)));
        if (m.hasMatch()) out += ", " + m.captured(1).toLatin1() + " mm x " + m.captured(2).toLatin1() + " mm";
    } else if (job.startsWith(QByteArray("\x1b\x40", 2))) {
        out = "ESC/POS, " + QByteArray::number(job.count(QByteArray("\x1d\x76\x30", 3))) + " rows";
    } else {
        out = "unknown commands";
    }
    return out + ", " + QByteArray::number(job.size()) + " bytes";
}
